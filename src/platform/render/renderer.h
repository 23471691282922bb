#pragma once
// Renderers: what an object looks like. Headless they are plain data; the window's renderer draws them.
#include <string>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/runtime.h"
#include "platform/render/material.h"

namespace engine::render {

class Renderer : public Component {
 public:
  // The first material; adds one when there is none.
  Material& material();
  std::vector<Material>& materials() { return m_Materials; }
  const std::vector<Material>& materials() const { return m_Materials; }
  void SetMaterials(std::vector<Material> m) { m_Materials = std::move(m); }
  bool castShadows() const { return m_CastShadows; }
  // Radius, in the object's own units, of the soft round shadow drawn under it on the ground; 0 draws none. One per
  // character or ball (on its body), not per limb.
  float blobShadow() const { return m_BlobShadow; }

  void Reflect(Reflector& r) override;

 protected:
  std::vector<Material> m_Materials;
  bool m_CastShadows = true;
  float m_BlobShadow = 0.f;
};

// Enabled instances of a class, kept by the instances themselves: the window's renderer walks them every frame and
// must not search the scene. Removal swaps with the last, so the order is not creation order. Each runtime keeps its
// own; with no runtime there is nothing enabled.
template <class T>
class EnabledList {
 public:
  static const std::vector<T*>& All() {
    static const std::vector<T*> s_None;
    return Runtime::HasCurrent() ? list() : s_None;
  }
  static void Add(T* t, size_t& slot) {
    slot = list().size();
    list().push_back(t);
  }
  static void Remove(size_t& slot) {
    auto& l = list();
    if (slot >= l.size()) return;
    l[slot] = l.back();
    l[slot]->Internal_SetSlot(slot);
    l.pop_back();
    slot = size_t(-1);
  }

 private:
  struct Items {
    std::vector<T*> items;
  };
  static std::vector<T*>& list() { return Runtime::Current().Service<Items>().items; }
};

// A procedural mesh by name ("sphere", "capsule", "cylinder", "box", "disc", "humanoid.body", ...), scaled by the
// object's transform.
class MeshRenderer : public Renderer {
 public:
  const std::string& mesh() const { return m_Mesh; }
  void SetMesh(std::string mesh) { m_Mesh = std::move(mesh); }
  void Reflect(Reflector& r) override;

  static const std::vector<MeshRenderer*>& Enabled() { return EnabledList<MeshRenderer>::All(); }
  void Internal_SetSlot(size_t slot) { m_Slot = slot; }

 protected:
  void OnEnable() override { EnabledList<MeshRenderer>::Add(this, m_Slot); }
  void OnDisable() override { EnabledList<MeshRenderer>::Remove(m_Slot); }

 private:
  std::string m_Mesh = "box";
  size_t m_Slot = size_t(-1);
};

// A motion trail behind a moving object: a ribbon time seconds long, widthMultiplier wide, in its material's colour.
class TrailRenderer : public Renderer {
 public:
  float time() const { return m_Time; }
  void SetTime(float seconds) { m_Time = seconds; }
  float widthMultiplier() const { return m_WidthMultiplier; }
  void SetWidthMultiplier(float w) { m_WidthMultiplier = w; }
  void Reflect(Reflector& r) override;

  static const std::vector<TrailRenderer*>& Enabled() { return EnabledList<TrailRenderer>::All(); }
  void Internal_SetSlot(size_t slot) { m_Slot = slot; }

 protected:
  void OnEnable() override { EnabledList<TrailRenderer>::Add(this, m_Slot); }
  void OnDisable() override { EnabledList<TrailRenderer>::Remove(m_Slot); }

 private:
  float m_Time = 0.3f;
  float m_WidthMultiplier = 1.f;
  size_t m_Slot = size_t(-1);
};

}  // namespace engine::render
