#pragma once
// RawImage: a graphic showing pixels that code fills (a playing video, a picture made at run time) instead of a
// sprite of the art set. The pixels are shared, not copied: the writer hands over a finished buffer and never
// changes it again, so the renderer can upload it later in the frame. version() grows with every new buffer, which
// is how the window's renderer knows its texture is stale; headless nothing reads them.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/canvas/graphic.h"

namespace engine::canvas {

class RawImage : public Graphic {
 public:
  using Pixels = std::shared_ptr<const std::vector<uint8_t>>;

  // i_Rgba holds i_Width × i_Height pixels of four bytes, rows from the top. A buffer of the wrong size is refused
  // (returns false, the image keeps what it had).
  bool SetPixels(int i_Width, int i_Height, Pixels i_Rgba);
  void Clear();
  int width() const { return m_Width; }
  int height() const { return m_Height; }
  const Pixels& pixels() const { return m_Pixels; }
  uint64_t version() const { return m_Version; }

  // Fits the picture's aspect inside the rectangle, placed by the pivot.
  bool preserveAspect() const { return m_PreserveAspect; }
  void SetPreserveAspect(bool v) { m_PreserveAspect = v; }

  // Without pixels it draws nothing, so an unprepared video leaves no coloured box behind.
  void PopulateMesh(std::vector<UIVertex>& out) const override;
  void Reflect(Reflector& r) override;

 private:
  int m_Width = 0, m_Height = 0;
  Pixels m_Pixels;
  uint64_t m_Version = 0;
  bool m_PreserveAspect = false;
};

}  // namespace engine::canvas
