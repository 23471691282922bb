#pragma once
// Position, rotation and scale of a GameObject, local to its parent; world values derive through the parent chain.
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/math.h"

namespace engine {

class Transform : public Component {
 public:
  const Vector3& localPosition() const { return m_LocalPosition; }
  const Quaternion& localRotation() const { return m_LocalRotation; }
  const Vector3& localScale() const { return m_LocalScale; }
  void SetLocalPosition(const Vector3& v) {
    m_LocalPosition = v;
    markDirty();
  }
  void SetLocalRotation(const Quaternion& q) {
    m_LocalRotation = q;
    markDirty();
  }
  void SetLocalScale(const Vector3& v) {
    m_LocalScale = v;
    markDirty();
  }
  Vector3 localEulerAngles() const { return m_LocalRotation.eulerAngles(); }
  void SetLocalEulerAngles(const Vector3& e) { SetLocalRotation(Quaternion::Euler(e)); }

  // World values are cached and recomputed only after a change here or above.
  const Vector3& position() const {
    if (m_WorldDirty) updateWorld();
    return m_WorldPosition;
  }
  const Quaternion& rotation() const {
    if (m_WorldDirty) updateWorld();
    return m_WorldRotation;
  }
  const Vector3& lossyScale() const {
    if (m_WorldDirty) updateWorld();
    return m_WorldScale;
  }
  Vector3 eulerAngles() const { return rotation().eulerAngles(); }
  void SetPosition(const Vector3& world);
  void SetRotation(const Quaternion& world);
  void SetEulerAngles(const Vector3& e) { SetRotation(Quaternion::Euler(e)); }
  void SetPositionAndRotation(const Vector3& p, const Quaternion& q) {
    SetPosition(p);
    SetRotation(q);
  }

  Vector3 forward() const { return rotation() * Vector3::forward(); }
  Vector3 right() const { return rotation() * Vector3::right(); }
  Vector3 up() const { return rotation() * Vector3::up(); }

  Vector3 TransformPoint(const Vector3& local) const;
  Vector3 InverseTransformPoint(const Vector3& world) const;
  Vector3 TransformDirection(const Vector3& local) const { return rotation() * local; }
  Vector3 InverseTransformDirection(const Vector3& world) const { return Quaternion::Inverse(rotation()) * world; }
  void Translate(const Vector3& worldDelta) { SetPosition(position() + worldDelta); }
  void Rotate(const Vector3& eulerDegrees) { SetLocalRotation(m_LocalRotation * Quaternion::Euler(eulerDegrees)); }
  void LookAt(const Vector3& worldTarget, const Vector3& up = Vector3::up());

  Transform* parent() const { return m_Parent; }
  // Keeps the world pose by default, as when an object is dragged to a new parent.
  void SetParent(Transform* parent, bool worldPositionStays = true);
  Transform* root();
  bool IsChildOf(const Transform* other) const;
  int childCount() const { return int(m_Children.size()); }
  Transform* GetChild(int i) const { return m_Children.at(size_t(i)); }
  const std::vector<Transform*>& children() const { return m_Children; }
  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsLastSibling();
  void SetAsFirstSibling() { SetSiblingIndex(0); }
  // A direct child by name, or a path of names separated by '/'.
  Transform* Find(std::string_view path) const;

  // Changes whenever the world pose may have changed (here or above) since it was last read: a reader that keeps the
  // count it saw may skip reading an unchanged transform.
  uint32_t Internal_Version() const { return m_Version; }

 private:
  friend class GameObject;
  friend class Runtime;
  void detachFromParent();
  // A dirty transform has dirty descendants, and a clean one a clean parent, so marking stops at the first dirty.
  void markDirty() {
    if (m_WorldDirty) return;
    markDirtySlow();
  }
  void markDirtySlow();
  void updateWorld() const;

  Vector3 m_LocalPosition;
  Quaternion m_LocalRotation;
  Vector3 m_LocalScale = Vector3::one();
  Transform* m_Parent = nullptr;
  std::vector<Transform*> m_Children;
  mutable bool m_WorldDirty = true;
  uint32_t m_Version = 0;
  mutable Vector3 m_WorldPosition;
  mutable Quaternion m_WorldRotation;
  mutable Vector3 m_WorldScale = Vector3::one();
};

}  // namespace engine
