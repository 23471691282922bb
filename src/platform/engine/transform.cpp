// Through game_object.h: transform.h alone does not compile, as the object headers include one another.
#include "platform/engine/game_object.h"

#include <algorithm>

#include "platform/engine/runtime.h"
#include "platform/engine/transform.h"

namespace engine {

// Reached only when this transform was clean, so several writes between two reads raise the
// version once. Children go through markDirty, which skips subtrees already dirty.
void Transform::markDirtySlow() {
  m_WorldDirty = true;
  ++m_Version;
  for (Transform* c : m_Children) c->markDirty();
}

// Reading the parent's values refreshes the parent first, up the chain as far as needed, which
// keeps the rule that a clean transform has a clean parent.
void Transform::updateWorld() const {
  if (!m_Parent) {
    m_WorldPosition = m_LocalPosition;
    m_WorldRotation = m_LocalRotation;
    m_WorldScale = m_LocalScale;
  } else {
    const Vector3& pp = m_Parent->position();
    const Quaternion& pr = m_Parent->rotation();
    const Vector3& ps = m_Parent->lossyScale();
    // Scale, then rotate, then move: under an unrotated parent at x = 10 with scale 2, a local x
    // of 3 lands at 16.
    m_WorldPosition = pp + pr * Vector3::Scale(ps, m_LocalPosition);
    m_WorldRotation = pr * m_LocalRotation;
    m_WorldScale = Vector3::Scale(ps, m_LocalScale);
  }
  m_WorldDirty = false;
}

Vector3 Transform::TransformPoint(const Vector3& local) const {
  return position() + rotation() * Vector3::Scale(lossyScale(), local);
}

// Undoes TransformPoint in reverse order. An axis with zero scale cannot be undone and gives 0.
Vector3 Transform::InverseTransformPoint(const Vector3& world) const {
  Vector3 s = lossyScale();
  Vector3 p = Quaternion::Inverse(rotation()) * (world - position());
  auto div = [](float a, float b) { return b == 0 ? 0.f : a / b; };
  return {div(p.x, s.x), div(p.y, s.y), div(p.z, s.z)};
}

void Transform::SetPosition(const Vector3& world) {
  SetLocalPosition(m_Parent ? m_Parent->InverseTransformPoint(world) : world);
}

void Transform::SetRotation(const Quaternion& world) {
  SetLocalRotation(m_Parent ? Quaternion::Inverse(m_Parent->rotation()) * world : world);
}

void Transform::LookAt(const Vector3& target, const Vector3& up) {
  Vector3 dir = target - position();
  // A target closer than about 1e-6 units gives no usable direction, so the rotation is kept.
  if (dir.sqrMagnitude() > 1e-12f) SetRotation(Quaternion::LookRotation(dir, up));
}

// Leaves the local values alone, so the world pose may jump; SetParent restores it when asked to.
void Transform::detachFromParent() {
  if (!m_Parent) return;
  std::erase(m_Parent->m_Children, this);
  m_Parent = nullptr;
  markDirty();
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
  if (newParent == m_Parent) return;
  // IsChildOf counts the transform itself, so this also refuses making it its own parent.
  if (newParent && newParent->IsChildOf(this)) return;  // would make a cycle
  // Copies, not references: the cached world values are overwritten once the parent changes.
  Vector3 worldPos = position();
  Quaternion worldRot = rotation();
  Vector3 worldScale = lossyScale();
  GameObject& go = gameObject();
  bool wasActive = go.m_ActiveInHierarchy;
  detachFromParent();
  m_Parent = newParent;
  if (newParent) newParent->m_Children.push_back(this);
  markDirty();
  if (worldPositionStays) {
    SetPosition(worldPos);
    SetRotation(worldRot);
    Vector3 ps = newParent ? newParent->lossyScale() : Vector3::one();
    // On an axis where the parent's scale is 0 the world scale is kept as the local one. Otherwise
    // a world scale of 6 under a parent of 2 becomes 3.
    auto div = [](float a, float b) { return b == 0 ? a : a / b; };
    SetLocalScale({div(worldScale.x, ps.x), div(worldScale.y, ps.y), div(worldScale.z, ps.z)});
  }
  if (go.m_UnderConstruction || go.m_Destroying) return;
  // Moving between active and inactive parents changes the object's effective state, and the tree
  // is woken or put to sleep only if it really differs.
  bool nowActive = go.m_ActiveSelf && (!newParent || newParent->gameObject().m_ActiveInHierarchy);
  if (nowActive == wasActive) return;
  Runtime& rt = Runtime::Current();
  if (nowActive) {
    rt.activateTree(&go);
  } else {
    rt.deactivateTree(&go);
  }
}

Transform* Transform::root() {
  Transform* t = this;
  while (t->m_Parent) t = t->m_Parent;
  return t;
}

// True for the transform itself as well as for its ancestors.
bool Transform::IsChildOf(const Transform* other) const {
  for (const Transform* t = this; t; t = t->m_Parent)
    if (t == other) return true;
  return false;
}

int Transform::GetSiblingIndex() const {
  if (!m_Parent) return 0;
  auto& v = m_Parent->m_Children;
  return int(std::find(v.begin(), v.end(), this) - v.begin());
}

// The index applies to the list after removal: in A, B, C, moving A to 1 gives B, A, C.
// Out-of-range values are clamped, which SetAsLastSibling relies on. Without a parent nothing
// happens.
void Transform::SetSiblingIndex(int index) {
  if (!m_Parent) return;
  auto& v = m_Parent->m_Children;
  std::erase(v, this);
  index = std::clamp(index, 0, int(v.size()));
  v.insert(v.begin() + index, this);
}

void Transform::SetAsLastSibling() {
  if (m_Parent) SetSiblingIndex(int(m_Parent->m_Children.size()));
}

// Takes the first child of each name and never backtracks: "A/B" fails if the first A has no B,
// even if a second A has one. An empty path returns this transform.
Transform* Transform::Find(std::string_view path) const {
  const Transform* cur = this;
  while (!path.empty() && cur) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    const Transform* next = nullptr;
    for (Transform* c : cur->m_Children)
      if (c->gameObject().name() == part) {
        next = c;
        break;
      }
    cur = next;
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  return const_cast<Transform*>(cur);
}

}  // namespace engine
