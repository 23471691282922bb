#pragma once
// OpenGL 3.3 core entry points. Mesa and every desktop driver on Linux export them from libGL directly, so no loader
// is needed there.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
