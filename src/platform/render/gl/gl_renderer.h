#pragma once
// Draws the scene each frame from the runtime's own data: the main camera, every enabled MeshRenderer (instanced,
// a draw call per mesh), blob shadows on the ground, particle bursts, trails, then the canvases' images on top.
// A runtime system: it draws in the frame's render phase, after the camera rig's LateUpdate. Needs the window's
// OpenGL context to be current for its whole life.
#include <memory>

#include "platform/engine/runtime.h"

namespace engine::render::gl {

struct FrameStats {
  int drawCalls = 0;
  int meshInstances = 0;  // mesh renderers drawn
  int particles = 0;
  int shadows = 0;
  int uiQuads = 0;
  int rawUploads = 0;    // raw images (videos) whose new pixels went to their textures this frame
  double uploadMs = 0;   // CPU time of those uploads, inside buildMs
  double buildMs = 0;   // CPU time spent walking the scene and filling the instance, particle, trail and UI arrays
  // CPU time of the whole render phase: building, uploading and issuing the draws. With a software driver (Mesa's
  // llvmpipe under Xvfb) it also holds the vertex shading, which that driver runs inside the draw calls.
  double submitMs = 0;
};

class GLRenderer final : public System {
 public:
  GLRenderer();
  ~GLRenderer() override;
  // Starts painting the textures and the glyph atlas on worker threads; call it before opening the window so that
  // work overlaps the window's start-up. The constructor calls it too (when nothing is under way) and takes the result.
  static void PrepareInBackground();
  // Waits for that work when no renderer will take it (the window did not open): the workers use the font atlas,
  // which must not be destroyed at exit under them.
  static void AbandonPreparation();
  // After every other system's render work (there is none yet), before end-of-frame routines.
  int Priority() const override { return 1000; }
  void Render() override;
  const FrameStats& lastFrame() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> m;
};

}  // namespace engine::render::gl
