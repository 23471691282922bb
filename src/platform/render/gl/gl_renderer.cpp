/*
 * Draws one frame with OpenGL: sky, opaque meshes, ground shadows, transparent meshes, trails,
 * particles and then the interface. The constructor compiles the programs and uploads textures
 * painted on worker threads. After that each Render rebuilds float arrays from the enabled
 * components, streams them into buffers and draws them. Render stores the camera in Impl before
 * gathering, because culling and the trails' orientation read it there. State kept per component
 * carries a frame stamp, and entries not seen in the current frame are dropped.
 */
#include "platform/render/gl/gl_renderer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <deque>
#include <future>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/canvas/canvas.h"
#include "platform/canvas/event_system.h"
#include "platform/canvas/font.h"
#include "platform/canvas/image.h"
#include "platform/canvas/raw_image.h"
#include "platform/canvas/text.h"
#include "platform/canvas/rect_transform.h"
#include "platform/canvas/screen.h"
#include "platform/engine/game_object.h"
#include "platform/render/art/procedural_mesh.h"
#include "platform/render/art/procedural_texture.h"
#include "platform/render/camera.h"
#include "platform/render/gl/gl.h"
#include "platform/render/particle_system.h"
#include "platform/render/renderer.h"

namespace engine::render::gl {

namespace {

// ---------------------------------------------------------------------------------------------------------------
// Small column-major matrix helpers; the engine's math has no 4x4 type of its own.

struct Mat4 {
  float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

// Returns a times b, which applies b first: Render passes the projection as a and the view as b.
// Column c, row r sits at index c * 4 + r, the layout glUniformMatrix4fv takes with its transpose
// flag off.
Mat4 mul(const Mat4& a, const Mat4& b) {
  Mat4 r;
  for (int c = 0; c < 4; ++c)
    for (int row = 0; row < 4; ++row) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += a.m[k * 4 + row] * b.m[c * 4 + k];
      r.m[c * 4 + row] = s;
    }
  return r;
}

// Rotation columns of q: the images of x, y and z.
void rotationColumns(const Quaternion& q, Vector3& cx, Vector3& cy, Vector3& cz) {
  // Expects a unit quaternion: the formula does not divide by the length, so another length would
  // distort the axes. A quarter turn about y (y = w = 0.7071) gives cx = (0, 0, -1) and cz = (1,
  // 0, 0).
  float x = q.x, y = q.y, z = q.z, w = q.w;
  cx = {1 - 2 * (y * y + z * z), 2 * (x * y + z * w), 2 * (x * z - y * w)};
  cy = {2 * (x * y - z * w), 1 - 2 * (x * x + z * z), 2 * (y * z + x * w)};
  cz = {2 * (x * z + y * w), 2 * (y * z - x * w), 1 - 2 * (x * x + y * y)};
}

// Scales, then rotates, then moves: each axis column is multiplied by its own scale, and the
// translation fills the last column. out needs room for 16 floats.
void writeTRS(float* out, const Vector3& t, const Quaternion& q, const Vector3& s) {
  Vector3 cx, cy, cz;
  rotationColumns(q, cx, cy, cz);
  float v[16] = {cx.x * s.x, cx.y * s.x, cx.z * s.x, 0, cy.x * s.y, cy.y * s.y, cy.z * s.y, 0,
                 cz.x * s.z, cz.y * s.z, cz.z * s.z, 0, t.x,        t.y,        t.z,        1};
  std::copy(v, v + 16, out);
}

// World to GL eye space. The world is left-handed (a camera looks along +z); GL's eye looks along -z, so z flips.
Mat4 viewMatrix(const Vector3& pos, const Quaternion& rot) {
  Vector3 cx, cy, cz;
  rotationColumns(rot, cx, cy, cz);
  Mat4 v;
  float rows[3][3] = {{cx.x, cx.y, cx.z}, {cy.x, cy.y, cy.z}, {-cz.x, -cz.y, -cz.z}};
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) v.m[c * 4 + r] = rows[r][c];
    // The rows above are the camera's axes, which undoes its rotation, so the translation is the
    // position measured along those axes, negated. A camera at (0, 0, -10) without rotation puts
    // the world origin at eye z = -10, ten units ahead of GL's eye.
    v.m[12 + r] = -(rows[r][0] * pos.x + rows[r][1] * pos.y + rows[r][2] * pos.z);
  }
  return v;
}

// Depth n ends up at -1 and depth f at 1 once GL divides by w, which m[11] sets to the distance
// ahead of the eye. With n = 1 and f = 3, m[10] is -2 and m[14] is -3: eye z = -3 gives 6 - 3 = 3,
// divided by w = 3 is 1. n must be above zero and differ from f.
Mat4 perspective(float fovYDeg, float aspect, float n, float f) {
  float t = 1.f / std::tan(fovYDeg * 0.5f * Mathf::Deg2Rad);
  Mat4 p;
  p.m[0] = t / aspect;
  p.m[5] = t;
  p.m[10] = (f + n) / (n - f);
  p.m[11] = -1;
  p.m[14] = 2 * f * n / (n - f);
  p.m[15] = 0;
  return p;
}

// ---------------------------------------------------------------------------------------------------------------
// Shaders

constexpr const char* k_MeshVS = R"(#version 330 core
layout(location=0) in vec3 aPos;
layout(location=1) in vec3 aNormal;
layout(location=2) in vec2 aUv;
layout(location=3) in vec4 iM0;
layout(location=4) in vec4 iM1;
layout(location=5) in vec4 iM2;
layout(location=6) in vec4 iM3;
layout(location=7) in vec4 iColor;
layout(location=8) in vec4 iParams;   // main texture layer, face layer, kind, spare
layout(location=9) in vec4 iInvScale;
uniform mat4 uViewProj;
out vec3 vWorldPos; out vec3 vNormal; out vec3 vObjNormal; out vec3 vObjPos; out vec2 vUv; out vec4 vColor;
flat out vec4 vParams;
void main() {
  mat4 m = mat4(iM0, iM1, iM2, iM3);
  vec4 wp = m * vec4(aPos, 1.0);
  vWorldPos = wp.xyz;
  vNormal = mat3(m) * (aNormal * iInvScale.xyz * iInvScale.xyz);
  vObjNormal = aNormal; vObjPos = aPos; vUv = aUv; vColor = iColor; vParams = iParams;
  gl_Position = uViewProj * wp;
})";

// The kind numbers must match eKind: 0 and 1 are lit, 2 and above keep their plain colour. A
// negative layer means no texture. The ground pattern is measured in object space, where r reaches
// 1 at 0.5 units from the centre, so it scales with the mesh. The face is projected from the
// object-space normal and therefore turns with the ball: a normal equal to d hits the middle of
// the image, (0.5, 0.5). Fog comes last and covers unlit kinds too.
constexpr const char* k_MeshFS = R"(#version 330 core
in vec3 vWorldPos; in vec3 vNormal; in vec3 vObjNormal; in vec3 vObjPos; in vec2 vUv; in vec4 vColor;
flat in vec4 vParams;
uniform sampler2DArray uTex;
uniform vec3 uLightDir; uniform vec3 uCamPos; uniform vec3 uSky; uniform vec3 uGroundAmb;
uniform vec3 uFogColor; uniform vec2 uFog;
out vec4 oColor;
void main() {
  vec4 base = vColor;
  int kind = int(vParams.z + 0.5);
  if (vParams.x >= 0.0) base *= texture(uTex, vec3(vUv.x, 1.0 - vUv.y, vParams.x));
  if (kind == 1) {
    // The arena: a bright top with a white rim line and faint rings, a darker side.
    if (vObjNormal.y > 0.5) {
      float r = length(vObjPos.xz) * 2.0;
      float rim = smoothstep(0.905, 0.915, r) * (1.0 - smoothstep(0.955, 0.965, r));
      base.rgb *= 0.9 + 0.1 * (1.0 - r * r);
      base.rgb *= 1.0 - 0.018 * step(0.5, fract(r * 4.0));
      base.rgb = mix(base.rgb, vec3(1.0), rim * 0.85);
      base.rgb = mix(base.rgb, base.rgb * 0.82, smoothstep(0.975, 0.99, r));
    } else {
      base.rgb *= 0.62;
    }
  }
  if (vParams.y >= 0.0) {
    // The face looks a little upwards, towards the camera above.
    vec3 n = normalize(vObjNormal);
    vec3 d = vec3(0.0, 0.5, -0.866);
    vec3 up = vec3(0.0, 0.866, 0.5);
    if (dot(n, d) > 0.0) {
      vec2 fuv = vec2(n.x, -dot(n, up)) * 0.62 + 0.5;
      if (fuv.x > 0.0 && fuv.x < 1.0 && fuv.y > 0.0 && fuv.y < 1.0) {
        vec4 f = texture(uTex, vec3(fuv, vParams.y));
        base.rgb = mix(base.rgb, f.rgb, f.a);
      }
    }
  }
  if (kind == 3 && vUv.x > 1.0 - vParams.w) base.rgb = vec3(0.16, 0.16, 0.2);  // a bar's emptied share
  vec3 col;
  if (kind >= 2) {
    col = base.rgb;
  } else {
    vec3 N = normalize(vNormal);
    vec3 L = normalize(uLightDir);
    vec3 V = normalize(uCamPos - vWorldPos);
    float ndl = dot(N, L);
    float diffuse = max(ndl, 0.0) * 0.8 + (ndl * 0.5 + 0.5) * 0.2;
    vec3 ambient = mix(uGroundAmb, uSky, N.y * 0.5 + 0.5);
    col = base.rgb * (ambient + vec3(1.0, 0.97, 0.9) * diffuse * 0.6);
    float rim = pow(1.0 - max(dot(N, V), 0.0), 3.0);
    col += rim * 0.16;
    col += pow(max(dot(reflect(-L, N), V), 0.0), 24.0) * 0.12;
  }
  float dist = length(uCamPos - vWorldPos);
  col = mix(col, uFogColor, smoothstep(uFog.x, uFog.y, dist));
  oColor = vec4(col, base.a);
})";

// Flat quads on the ground (blob shadows) or facing the camera (particles), built from the vertex index.
constexpr const char* k_SpriteVS = R"(#version 330 core
layout(location=0) in vec4 iPosSize;
layout(location=1) in vec4 iColor;
layout(location=2) in float iLayer;
uniform mat4 uViewProj;
uniform vec3 uRight; uniform vec3 uUp;
out vec2 vUv; out vec4 vColor; flat out float vLayer;
void main() {
  vec2 c = vec2(float(gl_VertexID & 1), float((gl_VertexID >> 1) & 1));
  vec2 o = (c - 0.5) * iPosSize.w;
  vec3 p = iPosSize.xyz + uRight * o.x + uUp * o.y;
  vUv = c; vColor = iColor; vLayer = iLayer;
  gl_Position = uViewProj * vec4(p, 1.0);
})";

// v is flipped because the layers store their top row first. Pixels under about one step of 8-bit
// alpha are discarded, as they would not show.
constexpr const char* k_SpriteFS = R"(#version 330 core
in vec2 vUv; in vec4 vColor; flat in float vLayer;
uniform sampler2DArray uTex;
out vec4 oColor;
void main() {
  vec4 t = texture(uTex, vec3(vUv.x, 1.0 - vUv.y, vLayer));
  oColor = vec4(vColor.rgb * t.rgb, vColor.a * t.a);
  if (oColor.a < 0.004) discard;
})";

// The vertices are already in world space: buildTrails turns the ribbon towards the camera on the
// CPU and puts the fade into each vertex's alpha.
constexpr const char* k_TrailVS = R"(#version 330 core
layout(location=0) in vec3 aPos;
layout(location=1) in vec4 aColor;
uniform mat4 uViewProj;
out vec4 vColor;
void main() { vColor = aColor; gl_Position = uViewProj * vec4(aPos, 1.0); })";

constexpr const char* k_TrailFS = R"(#version 330 core
in vec4 vColor; out vec4 oColor;
void main() { oColor = vColor; })";

// Screen pixels, y up, in the canvas's own draw order. aUvLayer.z picks the source: a layer of the texture array, -1
// none (a plain colour), -2 the glyph atlas, whose distances give the face below 0.5 and the outline down to aEdge.
constexpr const char* k_UiVS = R"(#version 330 core
layout(location=0) in vec2 aPos;
layout(location=1) in vec3 aUvLayer;
layout(location=2) in vec4 aColor;
layout(location=3) in vec4 aOutline;
layout(location=4) in float aEdge;
uniform vec2 uScreen;
out vec3 vUv; out vec4 vColor; out vec4 vOutline; out float vEdge;
void main() {
  vUv = aUvLayer; vColor = aColor; vOutline = aOutline; vEdge = aEdge;
  gl_Position = vec4(aPos / uScreen * 2.0 - 1.0, 0.0, 1.0);
})";

// The source also has the value -3, a raw image in uRaw. The tests sit halfway between the whole
// numbers, so small interpolation errors cannot pick another source. For glyphs, face and outline
// are weighted by their alphas and divided by the total, since blending multiplies by alpha again.
// At d = 0.5 the face is 0.5; with an opaque outline reaching well below that, the rest is outline
// and the pixel is a solid half-and-half mix. The discard also keeps the division away from zero.
constexpr const char* k_UiFS = R"(#version 330 core
in vec3 vUv; in vec4 vColor; in vec4 vOutline; in float vEdge;
uniform sampler2DArray uTex;
uniform sampler2D uGlyphs;
uniform sampler2D uRaw;
out vec4 oColor;
void main() {
  if (vUv.z < -2.5) {
    oColor = vColor * texture(uRaw, vUv.xy);
    return;
  }
  if (vUv.z > -1.5) {
    vec4 t = vUv.z < 0.0 ? vec4(1.0) : texture(uTex, vUv);
    oColor = vColor * t;
    return;
  }
  float d = texture(uGlyphs, vUv.xy).r;
  float w = max(fwidth(d) * 0.75, 1e-3);
  float face = smoothstep(0.5 - w, 0.5 + w, d);
  float outline = smoothstep(vEdge - w, vEdge + w, d) * (1.0 - face) * vOutline.a;
  float a = face * vColor.a + outline;
  if (a < 0.004) discard;
  oColor = vec4((vColor.rgb * face * vColor.a + vOutline.rgb * outline) / a, a);
})";

// One triangle covers the screen without a vertex buffer: vertex numbers 0, 1 and 2 give (-1, -1),
// (3, -1) and (-1, 3). vY runs from 0 at the bottom edge of the screen to 1 at the top.
constexpr const char* k_SkyVS = R"(#version 330 core
out float vY;
void main() {
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
  vY = p.y * 0.5 + 0.5;
  gl_Position = vec4(p, 0.9999, 1.0);
})";

constexpr const char* k_SkyFS = R"(#version 330 core
in float vY; uniform vec3 uTop; uniform vec3 uBottom; out vec4 oColor;
void main() { oColor = vec4(mix(uBottom, uTop, smoothstep(0.0, 1.0, vY)), 1.0); })";

// The built-in shaders only fail on a driver without OpenGL 3.3: say so once per shader, with the driver's reason.
void reportFailure(GLuint id, GLenum status, void (*getiv)(GLuint, GLenum, GLint*),
                   void (*getLog)(GLuint, GLsizei, GLsizei*, GLchar*), const char* name) {
  GLint ok = 0;
  // Shaders and programs are queried through functions of the same shape, so the caller passes the
  // matching pair. A failure is only printed; the caller keeps the id and carries on.
  getiv(id, status, &ok);
  if (ok) return;
  char log[2048] = {};
  getLog(id, sizeof log, nullptr, log);
  std::fprintf(stderr, "crowdsumo: shader %s: %s\n", name, log);
}

GLuint compile(GLenum type, const char* src, const char* name) {
  GLuint s = glCreateShader(type);
  glShaderSource(s, 1, &src, nullptr);
  glCompileShader(s);
  reportFailure(s, GL_COMPILE_STATUS, glGetShaderiv, glGetShaderInfoLog, name);
  return s;
}

GLuint program(const char* vs, const char* fs, const char* name) {
  GLuint p = glCreateProgram();
  GLuint v = compile(GL_VERTEX_SHADER, vs, name), f = compile(GL_FRAGMENT_SHADER, fs, name);
  glAttachShader(p, v);
  glAttachShader(p, f);
  glLinkProgram(p);
  // A shader marked for deletion lives on while it is attached, so the two go away together with
  // the program.
  glDeleteShader(v);
  glDeleteShader(f);
  reportFailure(p, GL_LINK_STATUS, glGetProgramiv, glGetProgramInfoLog, name);
  return p;
}

// ---------------------------------------------------------------------------------------------------------------

constexpr int k_TexSize = 256;  // every texture becomes a layer of one array of this size
// Seven vec4 attributes, at locations 3 to 9 of the mesh vertex shader. gatherMeshes fills them by
// index, and the loops over 7 in mesh() and drawBatch set them up, so all of these change
// together.
constexpr int k_InstanceFloats = 28;  // mat4, colour, params, inverse scale
// The sum of uiSizes in makeBuffers (2 + 3 + 4 + 4 + 1), and the length of the row that buildUi
// writes per vertex.
constexpr int k_UiFloats = 14;        // position, uv and source, colour, outline colour, outline edge

// An entry with indexCount 0 records a name for which no mesh could be built.
struct GpuMesh {
  GLuint vao = 0, vbo = 0, ibo = 0;
  GLsizei indexCount = 0;
  float radius = 0.5f;  // bounding sphere in object units, for culling
};

// Simulated in world space, so a particle does not follow its system once released. age and life
// are in seconds.
struct Particle {
  Vector3 position, velocity;
  float age = 0, life = 1, size = 0.3f;
  Color start, end;
};

struct TrailPoint {
  Vector3 position;
  double time;
};

// Oldest point at the front, newest at the back: points are added at one end and expire at the
// other.
struct TrailState {
  std::deque<TrailPoint> points;
  uint64_t seenFrame = 0;
};

// What the renderer remembers of a particle system between frames: the play count it last answered
// with a burst, and the fraction of a particle still owed by a looping one.
struct ParticleSeen {
  int playCount = 0;
  float emitDebt = 0;
  uint64_t seenFrame = 0;
};

// Shading by the material's shader name; "bar" is unlit and draws its "_Progress" share (from the right) dark.
enum class eKind { Lit = 0, Ground = 1, Unlit = 2, Bar = 3 };

// Bilinear resize to the array's layer size; textures are small and built once.
std::vector<uint8_t> resized(const art::TextureImage& img) {
  std::vector<uint8_t> out(size_t(k_TexSize) * k_TexSize * 4);
  for (int y = 0; y < k_TexSize; ++y)
    for (int x = 0; x < k_TexSize; ++x) {
      // Maps pixel centres to pixel centres, hence the halves. For a source 128 wide, x = 1 gives
      // fx = 0.25, a quarter of the way from pixel 0 to pixel 1. x = 0 gives -0.25, which the
      // clamps below turn into plain pixel 0.
      float fx = (x + 0.5f) * img.width / k_TexSize - 0.5f, fy = (y + 0.5f) * img.height / k_TexSize - 0.5f;
      int x0 = std::clamp(int(std::floor(fx)), 0, img.width - 1), y0 = std::clamp(int(std::floor(fy)), 0, img.height - 1);
      int x1 = std::min(x0 + 1, img.width - 1), y1 = std::min(y0 + 1, img.height - 1);
      float tx = std::clamp(fx - x0, 0.f, 1.f), ty = std::clamp(fy - y0, 0.f, 1.f);
      for (int c = 0; c < 4; ++c) {
        auto at = [&](int xx, int yy) { return float(img.rgba[(size_t(yy) * img.width + xx) * 4 + c]); };
        float v = (at(x0, y0) * (1 - tx) + at(x1, y0) * tx) * (1 - ty) + (at(x0, y1) * (1 - tx) + at(x1, y1) * tx) * ty;
        // Adding 0.5 before the cast rounds to the nearest value, as the cast alone would cut the
        // fraction off.
        out[(size_t(y) * k_TexSize + x) * 4 + c] = uint8_t(std::clamp(v + 0.5f, 0.f, 255.f));
      }
    }
  return out;
}

// The CPU half of the start-up: the painted textures at the array's size, and the glyph distances. Started on
// worker threads by GLRenderer::PrepareInBackground (or by the constructor), so it overlaps the window's and the
// driver's own start-up.
struct Prepared {
  // Empty pixels mark a name that gave no image; loadTextures skips it.
  std::vector<std::pair<std::string, std::vector<uint8_t>>> textures;  // in art::TextureNames() order
};

// Runs one task per texture and one for the glyphs, then waits for them all. Results are collected
// in the order of the names, whichever task ends first, so the layer numbers do not depend on
// timing.
Prepared paintEverything() {
  std::vector<std::string> names = art::TextureNames();
  // The pixels are not kept here: loadGlyphs asks the same atlas for them again.
  auto glyphs = std::async(std::launch::async, [] { canvas::FontAtlas::Default().pixels(); });
  std::vector<std::future<std::vector<uint8_t>>> jobs;
  for (const std::string& n : names)
    jobs.push_back(std::async(std::launch::async, [n] {
      art::TextureImage img = art::BuildTexture(n);
      if (img.width <= 0 || img.height <= 0) return std::vector<uint8_t>();
      return img.width == k_TexSize && img.height == k_TexSize ? std::move(img.rgba) : resized(img);
    }));
  Prepared out;
  for (size_t i = 0; i < names.size(); ++i) out.textures.emplace_back(names[i], jobs[i].get());
  glyphs.get();
  return out;
}

// One slot shared by the static functions and the constructor. The future is valid from the start
// of the work until someone calls get() on it, which is how the callers tell whether a result is
// pending.
std::future<Prepared>& preparing() {
  static std::future<Prepared> s_Preparing;
  return s_Preparing;
}

}  // namespace

// A second call while a result is pending starts nothing. Once loadTextures has taken the result,
// the next call paints again.
void GLRenderer::PrepareInBackground() {
  if (!preparing().valid()) preparing() = std::async(std::launch::async, paintEverything);
}

// Blocks until the workers are done, then throws the result away. Without pending work it returns
// at once.
void GLRenderer::AbandonPreparation() {
  if (preparing().valid()) preparing().get();
}

// Holds the GL objects, which last from frame to frame, next to the arrays that are refilled each
// frame. The float arrays are laid out exactly as the vertex attributes set up in makeBuffers and
// drawBatch read them.
struct GLRenderer::Impl {
  GLuint meshProgram = 0, spriteProgram = 0, trailProgram = 0, uiProgram = 0, skyProgram = 0;
  // Locations of the uniforms set every frame, looked up once; the constant ones are set once at start-up.
  struct {
    GLint meshViewProj, meshCamPos, meshFogColor, spriteViewProj, spriteRight, spriteUp, trailViewProj, skyTop,
        skyBottom, uiScreen;
  } loc{};
  void lookUpUniforms();
  GLuint textures = 0, glyphs = 0;
  // Texture name to layer in the array; names without an image are absent.
  std::unordered_map<std::string, int> layers;
  std::vector<canvas::UIVertex> uiMesh;
  std::unordered_map<std::string, GpuMesh> meshes;
  struct SpriteBuffer {
    GLuint vao = 0, vbo = 0;
  };
  SpriteBuffer shadowSprites, particleSprites;
  GLuint trailVao = 0, trailVbo = 0, uiVao = 0, uiVbo = 0, emptyVao = 0;

  // Per-frame scratch, kept to reuse its memory.
  // Each batch streams its instances through a buffer of its own, so refilling one never waits for draws that
  // still read another (software drivers serialise on a shared buffer).
  struct Batch {
    // Points into the meshes map. An unordered_map keeps its elements in place when it grows, and
    // nothing removes a mesh, so the pointer stays good.
    const GpuMesh* mesh = nullptr;
    std::vector<float> data;
    GLuint vbo = 0;
  };
  std::unordered_map<std::string, Batch> opaque, transparent;
  std::vector<float> shadows, particlesData, trailVerts, uiVerts;
  // The interface is one draw call, cut where a raw image needs its own texture bound.
  struct UiRun {
    // A run reaches up to the first vertex of the next one, or to the end of uiVerts for the last.
    size_t first = 0;  // vertex
    // 0 when the run needs no raw image.
    GLuint raw = 0;
  };
  std::vector<UiRun> uiRuns;
  // A texture per raw image on screen, refilled when the image has new pixels, dropped when it is gone.
  struct RawTexture {
    GLuint texture = 0;
    uint64_t version = 0;
    int width = 0, height = 0;
    uint64_t seenFrame = 0;
  };
  std::unordered_map<uint64_t, RawTexture> rawTextures;  // by the image's instance id
  GLuint rawTextureOf(const canvas::RawImage& image);

  std::vector<Particle> particles;
  std::unordered_map<const ParticleSystem*, ParticleSeen> particleSeen;
  std::unordered_map<const TrailRenderer*, TrailState> trails;
  std::mt19937 rng{12345};  // looks only: never the game's generator, so a window run plays like a headless one

  FrameStats stats;
  uint64_t frame = 0;

  // The camera of the frame being drawn. Render sets these fields before gatherMeshes and
  // buildTrails read them; without a main camera they keep their old values and the scene is not
  // drawn.
  Mat4 viewProj;
  Vector3 camPos, camRight, camUp, camForward;
  // Tangent of half the vertical field of view; times aspect it gives the horizontal one.
  float tanHalf = 0.5f, aspect = 1;
  float nearPlane = 0.3f, farPlane = 500.f;

  // Returns -1 for an empty or unknown name, which the mesh and interface shaders read as no
  // texture.
  int layer(const std::string& name) {
    if (name.empty()) return -1;
    auto it = layers.find(name);
    return it == layers.end() ? -1 : it->second;
  }
  const GpuMesh* mesh(const std::string& name);
  void loadTextures();
  void loadGlyphs();
  void makeBuffers();
  bool visible(const Vector3& center, float radius) const;
  void gatherMeshes();
  void drawBatch(Batch& b);
  void updateParticles(float dt);
  void buildTrails();
  void buildUi();
  void drawSprites(SpriteBuffer& buffer, const std::vector<float>& data, const Vector3& right, const Vector3& up);
};

// Builds and uploads a mesh the first time its name is asked for and serves it from the map
// afterwards. Returns null for a name without a mesh.
const GpuMesh* GLRenderer::Impl::mesh(const std::string& name) {
  auto it = meshes.find(name);
  if (it != meshes.end()) return it->second.indexCount ? &it->second : nullptr;
  // The entry goes in before the build, so a name that fails stays in the map with no indices:
  // later calls return null without building or printing again.
  GpuMesh& g = meshes[name];
  art::MeshData data = art::BuildMesh(name);
  if (data.indices.empty()) {
    std::fprintf(stderr, "crowdsumo: no mesh named \"%s\"; its renderers draw nothing\n", name.c_str());
    return nullptr;
  }
  float r2 = 0;
  // Measured from the object's origin, not from the middle of the mesh, because culling centres
  // the sphere on the transform's position. A cube reaching 0.5 along each axis gets 0.866.
  for (const art::Vertex& v : data.vertices) r2 = std::max(r2, v.position.sqrMagnitude());
  g.radius = std::sqrt(r2);
  glGenVertexArrays(1, &g.vao);
  glBindVertexArray(g.vao);
  glGenBuffers(1, &g.vbo);
  glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(data.vertices.size() * sizeof(art::Vertex)), data.vertices.data(),
               GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(art::Vertex), (void*)offsetof(art::Vertex, position));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(art::Vertex), (void*)offsetof(art::Vertex, normal));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(art::Vertex), (void*)offsetof(art::Vertex, uv));
  glGenBuffers(1, &g.ibo);
  // The index buffer binding is stored in the vertex array bound at this moment, so drawBatch need
  // not bind it again. Unbinding the vertex array at the end protects it from later binds.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(data.indices.size() * sizeof(uint32_t)), data.indices.data(),
               GL_STATIC_DRAW);
  g.indexCount = GLsizei(data.indices.size());
  // The instance attributes point into the batch's own buffer, set at each draw.
  for (int i = 0; i < 7; ++i) {
    glEnableVertexAttribArray(3 + i);
    // A divisor of 1 moves these attributes on once per instance instead of once per vertex.
    glVertexAttribDivisor(3 + i, 1);
  }
  glBindVertexArray(0);
  return &g;
}

void GLRenderer::Impl::loadTextures() {
  std::vector<std::string> names = art::TextureNames();
  glGenTextures(1, &textures);
  glBindTexture(GL_TEXTURE_2D_ARRAY, textures);
  // Reserves a layer for each name, at least one, without pixels; the loop below fills them.
  glTexImage3D(GL_TEXTURE_2D_ARRAY, 0, GL_RGBA8, k_TexSize, k_TexSize, GLsizei(std::max<size_t>(names.size(), 1)), 0,
               GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  // Makes sure there is a future to take: it starts the work if nobody has, and otherwise get()
  // waits for the work under way.
  PrepareInBackground();
  Prepared painted = preparing().get();
  int next = 0;
  for (const auto& [n, px] : painted.textures) {
    if (px.empty()) continue;
    glTexSubImage3D(GL_TEXTURE_2D_ARRAY, 0, 0, 0, next, k_TexSize, k_TexSize, 1, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    // The number moves on only for textures with pixels. If the second of three names has none,
    // the third gets layer 1.
    layers[n] = next++;
  }
  // Has to follow the uploads, since the smaller levels are computed from level 0 as it is now.
  glGenerateMipmap(GL_TEXTURE_2D_ARRAY);
  glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

// One single-channel texture beside the array: the text of the whole interface shares it and the sprites' array, so
// the interface stays one draw call.
void GLRenderer::Impl::loadGlyphs() {
  const canvas::FontAtlas& atlas = canvas::FontAtlas::Default();
  glGenTextures(1, &glyphs);
  glBindTexture(GL_TEXTURE_2D, glyphs);
  // Rows of one-byte pixels may have any length, while GL by default expects each to start on a
  // multiple of four bytes; an odd width would come out skewed. The default is restored after the
  // upload.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, atlas.width(), atlas.height(), 0, GL_RED, GL_UNSIGNED_BYTE,
               atlas.pixels().data());
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  // No mipmaps: distances average badly, and a glyph is never drawn much below the bake size.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

void GLRenderer::Impl::makeBuffers() {
  // The core profile refuses to draw without a vertex array bound, even when the shader reads no
  // attributes, as with the sky.
  glGenVertexArrays(1, &emptyVao);

  for (SpriteBuffer* sb : {&shadowSprites, &particleSprites}) {
    glGenVertexArrays(1, &sb->vao);
    glBindVertexArray(sb->vao);
    glGenBuffers(1, &sb->vbo);
    glBindBuffer(GL_ARRAY_BUFFER, sb->vbo);
    glEnableVertexAttribArray(0);
    // One row of nine floats per sprite: position and size, colour, layer. gatherMeshes and
    // updateParticles write this layout, and drawSprites divides by 9 to count sprites.
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 9 * sizeof(float), (void*)0);
    glVertexAttribDivisor(0, 1);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, 9 * sizeof(float), (void*)(4 * sizeof(float)));
    glVertexAttribDivisor(1, 1);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 1, GL_FLOAT, GL_FALSE, 9 * sizeof(float), (void*)(8 * sizeof(float)));
    glVertexAttribDivisor(2, 1);
  }

  glGenVertexArrays(1, &trailVao);
  glBindVertexArray(trailVao);
  glGenBuffers(1, &trailVbo);
  glBindBuffer(GL_ARRAY_BUFFER, trailVbo);
  glEnableVertexAttribArray(0);
  // Seven floats per vertex, three of position and four of colour, as buildTrails writes them.
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 7 * sizeof(float), (void*)0);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, 7 * sizeof(float), (void*)(3 * sizeof(float)));

  glGenVertexArrays(1, &uiVao);
  glBindVertexArray(uiVao);
  glGenBuffers(1, &uiVbo);
  glBindBuffer(GL_ARRAY_BUFFER, uiVbo);
  const GLsizei uiStride = k_UiFloats * sizeof(float);
  const int uiSizes[] = {2, 3, 4, 4, 1};
  // at is the offset in floats of attribute i and takes the values 0, 2, 5, 9 and 13. The step
  // reads the size at i and then raises i, so both move on together.
  for (int i = 0, at = 0; i < 5; at += uiSizes[i++]) {
    glEnableVertexAttribArray(GLuint(i));
    glVertexAttribPointer(GLuint(i), uiSizes[i], GL_FLOAT, GL_FALSE, uiStride, (void*)(size_t(at) * sizeof(float)));
  }
  glBindVertexArray(0);
}

// Sphere against the view frustum, with the screen's aspect; generous, so nothing pops at the edges.
bool GLRenderer::Impl::visible(const Vector3& c, float r) const {
  Vector3 d = c - camPos;
  float z = Vector3::Dot(d, camForward);
  // The radius widens the depth range at both ends, so a body cut by the near or far plane still
  // counts as visible.
  if (z < nearPlane - r || z > farPlane + r) return false;
  float x = Vector3::Dot(d, camRight), y = Vector3::Dot(d, camUp);
  // Distance from a side plane through the eye: the plane's normal is (1, -k) normalised in (x, z).
  auto outside = [&](float a, float k) { return (std::fabs(a) - k * z) / std::sqrt(1 + k * k) > r; };
  // With tanHalf 0.5, a centre 10 ahead and 6 up lies (6 - 5) / 1.118 = 0.89 outside the upper
  // plane: a radius of 0.5 is culled, a radius of 1 is kept.
  return !outside(y, tanHalf) && !outside(x, tanHalf * aspect);
}

// Sorts the enabled renderers into batches, one per mesh name and kind of blending, and collects
// the blob shadows on the way. Colour, texture layers and shading kind travel with each instance,
// so objects with different materials share a draw call as long as their mesh is the same.
void GLRenderer::Impl::gatherMeshes() {
  // Emptied, not erased: the batches keep their memory and their GL buffers for the next frame.
  for (auto& [k, b] : opaque) b.data.clear();
  for (auto& [k, b] : transparent) b.data.clear();
  shadows.clear();
  int blobLayer = layer("blob");
  for (MeshRenderer* r : MeshRenderer::Enabled()) {
    if (r->materials().empty()) continue;
    const GpuMesh* gm = mesh(r->mesh());
    if (!gm) continue;
    const Transform& t = r->transform();
    const Vector3& pos = t.position();
    const Vector3& scale = t.lossyScale();
    float maxScale = std::max({std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)});
    // Comes before the visibility test, because a body just outside the view can still cast a
    // shadow inside it. A body whose position is 0.6 or more below zero casts none.
    if (r->blobShadow() > 0 && blobLayer >= 0 && pos.y > -0.6f) {
      // Fainter as the body rises above the ground; the stencil keeps it on the arena.
      float fade = std::clamp(1.f - pos.y / (8.f * std::max(maxScale, 0.3f)), 0.f, 1.f);
      // At scale 1 and height 2 the fade is 1 - 2 / 8 = 0.75: the shadow grows by a factor of
      // 1.0375 and its alpha is 0.42 * 0.75 = 0.315. At height 8 it has faded out.
      float size = r->blobShadow() * std::fabs(scale.x) * 2.f * (1.f + 0.15f * (1 - fade));
      float s[9] = {pos.x, 0.015f, pos.z, size, 0.05f, 0.07f, 0.18f, 0.42f * fade, float(blobLayer)};
      shadows.insert(shadows.end(), s, s + 9);
    }
    if (!visible(pos, gm->radius * maxScale)) continue;
    // Only the first material counts; further ones are ignored.
    const Material& mat = r->materials().front();
    const Color& c = mat.color();
    bool clear = c.a < 0.999f;
    const std::string& shader = mat.shader();
    eKind kind = shader == "ground" ? eKind::Ground
                 : shader == "unlit" ? eKind::Unlit
                 : shader == "bar"   ? eKind::Bar
                                     : eKind::Lit;
    auto& batches = clear ? transparent : opaque;
    Batch& batch = batches[r->mesh()];
    batch.mesh = gm;
    std::vector<float>& d = batch.data;
    size_t at = d.size();
    d.resize(at + k_InstanceFloats);
    // Taken after the resize, which may move the array. The pointer holds until the next instance
    // is added.
    float* p = &d[at];
    writeTRS(p, pos, t.rotation(), scale);
    p[16] = c.r, p[17] = c.g, p[18] = c.b, p[19] = c.a;
    p[20] = float(layer(mat.GetTexture("_MainTex")));
    p[21] = float(layer(mat.GetTexture("_SecTex")));
    p[22] = float(int(kind));
    // Travels in the fourth parameter, which the shader reads for the bar kind alone.
    p[23] = mat.GetFloat("_Progress");
    // The vertex shader multiplies normals by this twice: once to cancel the scale inside the
    // matrix, once to apply the inverse that normals need. With a y scale of 2, the matrix gives 2
    // and the two factors 0.25, together 0.5. A scale of nearly zero gives 0 instead of an
    // infinite value.
    auto inv = [](float s) { return std::fabs(s) > 1e-6f ? 1.f / s : 0.f; };
    p[24] = inv(scale.x), p[25] = inv(scale.y), p[26] = inv(scale.z), p[27] = 0;
  }
}

void GLRenderer::Impl::drawBatch(Batch& b) {
  if (b.data.empty()) return;
  GLsizei count = GLsizei(b.data.size() / k_InstanceFloats);
  // Created at the first draw that has instances, and kept with the batch from then on.
  if (!b.vbo) glGenBuffers(1, &b.vbo);
  glBindBuffer(GL_ARRAY_BUFFER, b.vbo);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(b.data.size() * sizeof(float)), b.data.data(), GL_STREAM_DRAW);
  // The vertex array belongs to the mesh and is shared by its opaque and transparent batches, so
  // the instance attributes must be pointed at this batch's buffer before each draw.
  // glVertexAttribPointer takes the buffer bound to GL_ARRAY_BUFFER at the time of the call, which
  // is why that bind comes first.
  glBindVertexArray(b.mesh->vao);
  const GLsizei stride = k_InstanceFloats * sizeof(float);
  for (int i = 0; i < 7; ++i)
    glVertexAttribPointer(3 + i, 4, GL_FLOAT, GL_FALSE, stride, (void*)(size_t(i) * 4 * sizeof(float)));
  glDrawElementsInstanced(GL_TRIANGLES, b.mesh->indexCount, GL_UNSIGNED_INT, nullptr, count);
  ++stats.drawCalls;
  stats.meshInstances += count;
}

// Releases new particles, then moves and ages all of them, then writes the sprite rows. A new
// particle takes its first step in the same frame. All systems share one list, so particles live
// out their time even after their system is switched off.
void GLRenderer::Impl::updateParticles(float dt) {
  std::uniform_real_distribution<float> u(-1.f, 1.f), u01(0.f, 1.f);
  for (ParticleSystem* ps : ParticleSystem::Enabled()) {
    ParticleSeen& seen = particleSeen[ps];
    seen.seenFrame = frame;
    const auto& mm = ps->main();
    Vector3 at = ps->transform().position();
    float scale = std::fabs(ps->transform().lossyScale().x);
    auto spawn = [&](int n) {
      // The cap of 20000 is for all systems together; what does not fit is dropped, not released
      // later.
      for (int i = 0; i < n && particles.size() < 20000; ++i) {
        // The y part lies between 0.2 and 1.4, so particles start upwards and the vector is long
        // enough to normalise.
        Vector3 dir{u(rng), u01(rng) * 1.2f + 0.2f, u(rng)};
        dir = dir.normalized();
        float speed = mm.startSpeed * (0.5f + 0.7f * u01(rng)) * scale;
        particles.push_back({at, dir * speed, 0.f, mm.startLifetime * (0.6f + 0.6f * u01(rng)),
                             mm.startSize * scale * (0.6f + 0.8f * u01(rng)), mm.startColor, ps->endColor()});
      }
    };
    // A change of the count stands for a new Play. Several between two frames give one burst.
    if (ps->playCount() != seen.playCount) {
      seen.playCount = ps->playCount();
      spawn(ps->burstCount());
    }
    if (mm.loop && ps->isPlaying() && mm.duration > 0) {
      // Carries fractions over, so the rate holds at any frame rate. A burst count of 30 over 2
      // seconds owes 0.24 per frame of 0.016 s: the fifth frame reaches 1.2, releases one particle
      // and keeps 0.2.
      seen.emitDebt += dt * float(ps->burstCount()) / mm.duration;
      int n = int(seen.emitDebt);
      seen.emitDebt -= float(n);
      spawn(n);
    }
  }
  std::erase_if(particleSeen, [&](const auto& kv) { return kv.second.seenFrame != frame; });

  particlesData.clear();
  int particleLayer = layer("particle");
  for (Particle& p : particles) {
    p.age += dt;
    p.velocity.y -= 9.f * dt;
    // The inner limit stops the drag at a standstill: in a frame longer than two thirds of a
    // second the factor would otherwise turn negative and throw particles backwards.
    p.velocity = p.velocity * (1.f - std::min(1.f, 1.5f * dt));
    p.position = p.position + p.velocity * dt;
  }
  // Runs before the rows are written, so the division by life below sees a share under 1 and no
  // lifetime of zero.
  std::erase_if(particles, [](const Particle& p) { return p.age >= p.life; });
  for (const Particle& p : particles) {
    float k = p.age / p.life;
    Color c = Color::Lerp(p.start, p.end, k);
    // Shrinks to 40% of the starting size at the end of life; halfway through the factor is 0.7.
    float size = p.size * (1.f - 0.6f * k);
    float d[9] = {p.position.x, p.position.y, p.position.z, size, c.r, c.g, c.b, c.a, float(particleLayer)};
    particlesData.insert(particlesData.end(), d, d + 9);
  }
  stats.particles = int(particles.size());
}

// Records where each trail's object has been and builds a ribbon of triangles through those
// points, facing the camera. The stored points stay fixed in the world; the ribbon is rebuilt each
// frame because the camera and the newest end move.
void GLRenderer::Impl::buildTrails() {
  trailVerts.clear();
  double now = Time::time();
  for (TrailRenderer* tr : TrailRenderer::Enabled()) {
    TrailState& st = trails[tr];
    st.seenFrame = frame;
    Vector3 p = tr->transform().position();
    // Adds a point once the object is more than 0.2 units from the last one (0.04 is the square),
    // so a resting object adds none and its trail runs out.
    if (st.points.empty() || (st.points.back().position - p).sqrMagnitude() > 0.04f) st.points.push_back({p, now});
    while (!st.points.empty() && now - st.points.front().time > tr->time()) st.points.pop_front();
    if (st.points.size() < 2 || tr->materials().empty()) continue;
    Color c = tr->materials().front().color();
    float width = tr->widthMultiplier();
    // The newest point follows the object exactly, so the ribbon never lags behind it.
    std::vector<Vector3> pts;
    for (const TrailPoint& tp : st.points) pts.push_back(tp.position);
    // Changes the copy, not the stored points: the spacing test above still measures from where
    // the last point was recorded.
    pts.back() = p;
    for (size_t i = 0; i + 1 < pts.size(); ++i) {
      auto side = [&](size_t k) {
        // Direction from the previous to the next point; at the ends the point itself stands in
        // for the missing neighbour. Both segments that meet at a point compute the same side
        // there, so the ribbon has no gaps.
        Vector3 dir = pts[std::min(k + 1, pts.size() - 1)] - pts[k > 0 ? k - 1 : 0];
        Vector3 s = Vector3::Cross(dir, camPos - pts[k]);
        float m = s.magnitude();
        // A trail running straight at the camera leaves no perpendicular to use, and the camera's
        // right takes its place.
        return m > 1e-5f ? s * (1.f / m) : camRight;
      };
      // The share goes from 0 at the oldest point to 1 at the newest and scales both width and
      // alpha. With five points, the second segment runs from 0.25 to 0.5.
      float a0 = float(i) / float(pts.size() - 1), a1 = float(i + 1) / float(pts.size() - 1);
      Vector3 s0 = side(i) * (0.5f * width * a0), s1 = side(i + 1) * (0.5f * width * a1);
      Vector3 q[4] = {pts[i] - s0, pts[i] + s0, pts[i + 1] - s1, pts[i + 1] + s1};
      float al[4] = {a0, a0, a1, a1};
      // Two triangles over the four corners, sharing the edge between corners 1 and 2.
      for (int idx : {0, 1, 2, 2, 1, 3}) {
        float v[7] = {q[idx].x, q[idx].y, q[idx].z, c.r, c.g, c.b, c.a * al[idx]};
        trailVerts.insert(trailVerts.end(), v, v + 7);
      }
    }
  }
  std::erase_if(trails, [&](const auto& kv) { return kv.second.seenFrame != frame; });
}

// Turns the canvas graphics, in draw order, into one array of screen-space triangles plus the runs
// that cut it. The order of the array is the order on screen, so vertices must not be regrouped by
// texture.
void GLRenderer::Impl::buildUi() {
  uiVerts.clear();
  uiRuns.clear();
  stats.uiQuads = 0;
  stats.rawUploads = 0;
  stats.uploadMs = 0;
  // Asks without creating the service: a program with no event system has no interface to draw.
  if (!Runtime::Current().FindService<canvas::EventSystem>()) return;
  for (const canvas::RaycastResult& item : canvas::EventSystem::current().GraphicsInDrawOrder()) {
    canvas::Graphic* graphic = item.graphic;
    Color tint = canvas::Multiply(graphic->tintColor(), Color{1, 1, 1, item.alpha});
    if (tint.a <= 0.001f || graphic->color().a * tint.a <= 0.001f) continue;
    // The values the interface shader tells apart: -1 plain colour, -2 glyphs, -3 raw image, 0 and
    // up a sprite layer. An image whose sprite is unknown gets -1 from layer() and shows as a
    // plain rectangle of its colour.
    float source = -1;
    GLuint raw = 0;
    if (dynamic_cast<canvas::Text*>(graphic)) {
      source = -2;
    } else if (auto* picture = dynamic_cast<canvas::RawImage*>(graphic)) {
      if (!(raw = rawTextureOf(*picture))) continue;
      source = -3;
    } else if (auto* image = dynamic_cast<canvas::Image*>(graphic); image && !image->sprite().empty()) {
      source = float(layer(image->sprite()));
    }
    uiMesh.clear();
    graphic->PopulateMesh(uiMesh);
    if (uiMesh.empty()) continue;
    // Sprites, text and plain colours all have raw 0 and share a run. A sprite, a text, a raw
    // image and another sprite make three runs.
    if (uiRuns.empty() || uiRuns.back().raw != raw) uiRuns.push_back({uiVerts.size() / k_UiFloats, raw});
    render::Camera* cam = item.canvas ? item.canvas->eventCamera() : nullptr;
    const Transform& t = graphic->transform();
    for (const canvas::UIVertex& v : uiMesh) {
      // Each vertex is taken from the graphic's plane to the world and then to pixels here, so the
      // shader needs no matrix per canvas.
      Vector3 s = canvas::WorldToScreenPoint(cam, t.TransformPoint({v.position.x, v.position.y, 0}));
      Color c = canvas::Multiply(v.color, tint);
      Color o = canvas::Multiply(v.outlineColor, tint);
      // Texture rows start at the top; glyph uvs already count from there.
      float texV = source == -2 ? v.uv.y : 1 - v.uv.y;
      float f[k_UiFloats] = {s.x, s.y, v.uv.x, texV, source, c.r, c.g, c.b, c.a, o.r, o.g, o.b, o.a, v.outlineEdge};
      uiVerts.insert(uiVerts.end(), f, f + k_UiFloats);
    }
    // Six vertices to a quad, two triangles without shared corners.
    stats.uiQuads += int(uiMesh.size() / 6);
  }
}

// Returns the GL texture of a raw image, uploading its pixels when their version differs from the
// one last uploaded. Without pixels it returns 0 and buildUi leaves the image out.
GLuint GLRenderer::Impl::rawTextureOf(const canvas::RawImage& image) {
  if (!image.pixels()) return 0;
  RawTexture& t = rawTextures[image.GetInstanceID()];
  // Set before the early return, or the sweep at the end of Render would delete the texture of an
  // unchanged image.
  t.seenFrame = frame;
  if (t.texture && t.version == image.version()) return t.texture;
  auto started = std::chrono::steady_clock::now();
  // A new entry has size 0, so the size test below sends it to glTexImage2D, which allocates the
  // storage.
  if (!t.texture) {
    glGenTextures(1, &t.texture);
    glBindTexture(GL_TEXTURE_2D, t.texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  } else {
    glBindTexture(GL_TEXTURE_2D, t.texture);
  }
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  // Same size: refill in place, so a playing clip never reallocates its texture.
  if (t.width == image.width() && t.height == image.height())
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, image.width(), image.height(), GL_RGBA, GL_UNSIGNED_BYTE,
                    image.pixels()->data());
  else
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image.width(), image.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 image.pixels()->data());
  t.width = image.width();
  t.height = image.height();
  t.version = image.version();
  ++stats.rawUploads;
  stats.uploadMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
  return t.texture;
}

// right and up span the plane of the quads: shadows get the world's x and z to lie flat, particles
// the camera's axes to face it. Depth, stencil and blending are the caller's to set.
void GLRenderer::Impl::drawSprites(SpriteBuffer& buffer, const std::vector<float>& data, const Vector3& right,
                                   const Vector3& up) {
  if (data.empty()) return;
  glUseProgram(spriteProgram);
  glUniformMatrix4fv(loc.spriteViewProj, 1, GL_FALSE, viewProj.m);
  glUniform3f(loc.spriteRight, right.x, right.y, right.z);
  glUniform3f(loc.spriteUp, up.x, up.y, up.z);
  glBindVertexArray(buffer.vao);
  glBindBuffer(GL_ARRAY_BUFFER, buffer.vbo);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(data.size() * sizeof(float)), data.data(), GL_STREAM_DRAW);
  // Four vertices per instance, whose corners the shader takes from the vertex number.
  glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, GLsizei(data.size() / 9));
  ++stats.drawCalls;
}

void GLRenderer::Impl::lookUpUniforms() {
  auto at = [](GLuint p, const char* name) { return glGetUniformLocation(p, name); };
  loc.meshViewProj = at(meshProgram, "uViewProj");
  loc.meshCamPos = at(meshProgram, "uCamPos");
  loc.meshFogColor = at(meshProgram, "uFogColor");
  loc.spriteViewProj = at(spriteProgram, "uViewProj");
  loc.spriteRight = at(spriteProgram, "uRight");
  loc.spriteUp = at(spriteProgram, "uUp");
  loc.trailViewProj = at(trailProgram, "uViewProj");
  loc.skyTop = at(skyProgram, "uTop");
  loc.skyBottom = at(skyProgram, "uBottom");
  loc.uiScreen = at(uiProgram, "uScreen");
  // Values that never change: texture units, the light, the ambient colours and the fog's range.
  glUseProgram(meshProgram);
  glUniform1i(at(meshProgram, "uTex"), 0);
  // Points towards the light and need not have length 1, since the shader normalises it.
  glUniform3f(at(meshProgram, "uLightDir"), -0.45f, 1.f, -0.55f);
  glUniform3f(at(meshProgram, "uSky"), 0.5f, 0.53f, 0.6f);
  glUniform3f(at(meshProgram, "uGroundAmb"), 0.32f, 0.28f, 0.28f);
  glUniform2f(at(meshProgram, "uFog"), 90.f, 260.f);
  glUseProgram(spriteProgram);
  glUniform1i(at(spriteProgram, "uTex"), 0);
  glUseProgram(uiProgram);
  // Unit 0 holds the sprite array, 1 the glyphs and 2 the raw image of the current run. Render
  // binds them to these units.
  glUniform1i(at(uiProgram, "uTex"), 0);
  glUniform1i(at(uiProgram, "uGlyphs"), 1);
  glUniform1i(at(uiProgram, "uRaw"), 2);
  glUseProgram(0);
}

// Needs a current GL context. Uniforms can be looked up only after their programs are linked. The
// textures come late because loading them waits for the painters, who meanwhile work alongside the
// compiling.
GLRenderer::GLRenderer() : m(std::make_unique<Impl>()) {
  PrepareInBackground();  // paints while the shaders compile, unless the program started it earlier
  m->meshProgram = program(k_MeshVS, k_MeshFS, "mesh");
  m->spriteProgram = program(k_SpriteVS, k_SpriteFS, "sprite");
  m->trailProgram = program(k_TrailVS, k_TrailFS, "trail");
  m->uiProgram = program(k_UiVS, k_UiFS, "ui");
  m->skyProgram = program(k_SkyVS, k_SkyFS, "sky");
  m->lookUpUniforms();
  m->makeBuffers();
  m->loadTextures();
  m->loadGlyphs();
}

// Defined here because the unique_ptr can destroy Impl only where that type is complete.
GLRenderer::~GLRenderer() = default;

const FrameStats& GLRenderer::lastFrame() const {
  return m->stats;
}

void GLRenderer::Render() {
  auto started = std::chrono::steady_clock::now();
  Impl& s = *m;
  // Counted up first, so the first frame is 1 and differs from the 0 in fresh seenFrame fields.
  ++s.frame;
  s.stats = FrameStats{};
  int w = canvas::Screen::width(), h = canvas::Screen::height();
  glViewport(0, 0, w, h);
  glDisable(GL_CULL_FACE);
  // glClear obeys the depth and stencil write masks, so both must be open before the clear below.
  glDepthMask(GL_TRUE);
  glStencilMask(0xFF);
  Camera* cam = Camera::main();
  Color bg = cam ? cam->backgroundColor : Color{0.53f, 0.78f, 0.95f, 1};
  glClearColor(bg.r, bg.g, bg.b, 1);
  glClearStencil(0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);

  glActiveTexture(GL_TEXTURE0);
  // Stays bound on unit 0 for the whole frame. Raw image uploads use the same unit but the
  // separate GL_TEXTURE_2D target, so they leave it alone.
  glBindTexture(GL_TEXTURE_2D_ARRAY, s.textures);

  // Sky: the background colour at the horizon, a deeper blue above.
  glDisable(GL_DEPTH_TEST);
  glUseProgram(s.skyProgram);
  glUniform3f(s.loc.skyBottom, bg.r, bg.g, bg.b);
  // The default background (0.53, 0.78, 0.95) gives a top of about (0.29, 0.55, 0.97). The limit
  // keeps blue from passing 1.
  glUniform3f(s.loc.skyTop, bg.r * 0.55f, bg.g * 0.7f, std::min(1.f, bg.b * 1.02f));
  glBindVertexArray(s.emptyVao);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  ++s.stats.drawCalls;

  if (cam) {
    const Transform& ct = cam->transform();
    s.camPos = ct.position();
    Vector3 cx, cy, cz;
    rotationColumns(ct.rotation(), cx, cy, cz);
    s.camRight = cx, s.camUp = cy, s.camForward = cz;
    s.aspect = float(w) / float(h);
    s.tanHalf = std::tan(cam->fieldOfView * 0.5f * Mathf::Deg2Rad);
    s.nearPlane = cam->nearClipPlane, s.farPlane = cam->farClipPlane;
    s.viewProj = mul(perspective(cam->fieldOfView, s.aspect, cam->nearClipPlane, cam->farClipPlane),
                     viewMatrix(s.camPos, ct.rotation()));

    auto buildStart = std::chrono::steady_clock::now();
    s.gatherMeshes();
    s.updateParticles(Time::deltaTime());
    s.buildTrails();
    s.stats.buildMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - buildStart).count();

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glUseProgram(s.meshProgram);
    glUniformMatrix4fv(s.loc.meshViewProj, 1, GL_FALSE, s.viewProj.m);
    glUniform3f(s.loc.meshCamPos, s.camPos.x, s.camPos.y, s.camPos.z);
    glUniform3f(s.loc.meshFogColor, bg.r, bg.g, bg.b);

    // Opaque meshes; the arena's ground marks the stencil so shadows fall on it and nowhere else.
    glDisable(GL_BLEND);
    glEnable(GL_STENCIL_TEST);
    glStencilFunc(GL_ALWAYS, 0, 0xFF);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    // Batches are keyed by mesh name, so what marks the stencil is any opaque mesh named "disc",
    // whatever its material.
    auto ground = s.opaque.find("disc");
    if (ground != s.opaque.end()) {
      glStencilFunc(GL_ALWAYS, 1, 0xFF);
      // Writes the 1 where the disc passes the depth test. The other meshes keep the stencil as it
      // is, and the depth test hides shadows behind them.
      glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
      s.drawBatch(ground->second);
      glStencilFunc(GL_ALWAYS, 0, 0xFF);
      glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    }
    for (auto& [name, b] : s.opaque)
      if (name != "disc") s.drawBatch(b);

    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // From here on surfaces are tested against the depth of the opaque ones but write none, so a
    // see-through surface cannot cut holes into those drawn after it.
    glDepthMask(GL_FALSE);
    if (!s.shadows.empty()) {
      // Lets a shadow through only where the disc has left its 1, so it ends at the arena's edge.
      glStencilFunc(GL_EQUAL, 1, 0xFF);
      glUseProgram(s.spriteProgram);
      s.drawSprites(s.shadowSprites, s.shadows, Vector3{1, 0, 0}, Vector3{0, 0, 1});
      s.stats.shadows = int(s.shadows.size() / 9);
    }
    glDisable(GL_STENCIL_TEST);

    glUseProgram(s.meshProgram);
    for (auto& [name, b] : s.transparent) s.drawBatch(b);

    if (!s.trailVerts.empty()) {
      glUseProgram(s.trailProgram);
      glUniformMatrix4fv(s.loc.trailViewProj, 1, GL_FALSE, s.viewProj.m);
      glBindVertexArray(s.trailVao);
      glBindBuffer(GL_ARRAY_BUFFER, s.trailVbo);
      glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(s.trailVerts.size() * sizeof(float)), s.trailVerts.data(),
                   GL_STREAM_DRAW);
      glDrawArrays(GL_TRIANGLES, 0, GLsizei(s.trailVerts.size() / 7));
      ++s.stats.drawCalls;
    }
    glUseProgram(s.spriteProgram);
    s.drawSprites(s.particleSprites, s.particlesData, s.camRight, s.camUp);
    glDepthMask(GL_TRUE);
  }

  // The interface on top of everything.
  auto uiStart = std::chrono::steady_clock::now();
  // Runs without a camera too, so an interface shows even when there is no scene to draw.
  s.buildUi();
  s.stats.buildMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - uiStart).count();
  if (!s.uiVerts.empty()) {
    // Later quads simply cover earlier ones; the scene's depth values must not hide them.
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(s.uiProgram);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, s.glyphs);
    // Back to unit 0, where the rest of the code expects to bind.
    glActiveTexture(GL_TEXTURE0);
    glUniform2f(s.loc.uiScreen, float(w), float(h));
    glBindVertexArray(s.uiVao);
    glBindBuffer(GL_ARRAY_BUFFER, s.uiVbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(s.uiVerts.size() * sizeof(float)), s.uiVerts.data(), GL_STREAM_DRAW);
    size_t vertices = s.uiVerts.size() / k_UiFloats;
    for (size_t i = 0; i < s.uiRuns.size(); ++i) {
      // With runs starting at 0, 12 and 18 and 30 vertices in all, the draws take 12, 6 and 12
      // vertices.
      size_t end = i + 1 < s.uiRuns.size() ? s.uiRuns[i + 1].first : vertices;
      if (s.uiRuns[i].raw) {
        glActiveTexture(GL_TEXTURE2);
        glBindTexture(GL_TEXTURE_2D, s.uiRuns[i].raw);
        glActiveTexture(GL_TEXTURE0);
      }
      glDrawArrays(GL_TRIANGLES, GLint(s.uiRuns[i].first), GLsizei(end - s.uiRuns[i].first));
      ++s.stats.drawCalls;
    }
  }
  // Frees the textures of raw images that buildUi did not ask for in this frame. An image that was
  // merely hidden is uploaded again when it returns.
  for (auto it = s.rawTextures.begin(); it != s.rawTextures.end();) {
    if (it->second.seenFrame == s.frame) {
      ++it;
    } else {
      glDeleteTextures(1, &it->second.texture);
      it = s.rawTextures.erase(it);
    }
  }
  glBindVertexArray(0);
  // CPU time of the whole call, with the building and uploads included; the driver may still be
  // working on the commands afterwards.
  s.stats.submitMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
}

}  // namespace engine::render::gl
