#pragma once
// Ready-made, inactive copies of object templates, grouped by pool type, so that short-lived objects (the HUD's
// flying coins) are reused instead of created and destroyed. Filled ahead of time, from holder nodes already in the
// scene or made at start-up, grows by one object whenever a request finds a type dry, and takes back everything
// still out when the game resets.
#include <map>
#include <vector>

#include "core/singleton.h"
#include "platform/engine/event.h"
#include "platform/engine/math.h"
#include "platform/engine/object.h"
#include "platform/engine/reflect.h"

namespace QB::Game::Managers {
class PoolManager;
}

namespace TovrinSDKSlim {

enum class ePoolType {
  CoinUI = 0,
};

struct PoolConfig {
  bool UseList = false;  // make objects from TemplateList instead of Template
  engine::TemplateRef Template;
  std::vector<engine::TemplateRef> TemplateList;
  int InitialQuantity = 0;  // passes made ahead of time; with UseList a pass makes one object per template

  void Reflect(engine::Reflector& r);
};

struct PooledObjectList {
  PooledObjectList() = default;
  explicit PooledObjectList(std::vector<engine::Ref<engine::GameObject>> i_List) : List(std::move(i_List)) {}

  std::vector<engine::Ref<engine::GameObject>> List;
};

class PoolManagerBase : public Singleton<QB::Game::Managers::PoolManager> {
 public:
  // From the scene, keyed by the type's name: { "CoinUI": { "Template": ..., "InitialQuantity": 10 } }.
  std::map<ePoolType, PoolConfig> PoolItemsDefinition;
  std::map<ePoolType, PooledObjectList> ActiveObjects;     // handed out, not yet returned
  std::map<ePoolType, PooledObjectList> AvailableObjects;  // inactive, under their holder, ready to hand out
  engine::Ref<engine::Transform> PoolHolder;               // "Pool Holder" under the manager's object
  std::map<ePoolType, engine::Ref<engine::Transform>> PoolHolderType;  // one per type under PoolHolder

  // Active; null when nothing could be made (no template).
  engine::GameObject* Dequeue(ePoolType i_type);
  // Placed at the world position before it activates, so its OnEnable already sees it there.
  engine::GameObject* Dequeue(ePoolType i_type, const engine::Vector3& i_Position);
  // Still inactive: the caller sets it up and activates it.
  engine::GameObject* DequeueObject(ePoolType i_type);
  // Back under its holder, at the origin, inactive. An object that was never handed out joins the available list.
  void Queue(ePoolType i_Type, engine::GameObject* i_Object);

  // Throws away every child of the manager's object and makes InitialQuantity passes of each definition.
  void Prebake();
  // Adopts the holder nodes already under the manager's object and their children as the available objects.
  void CreateFromExistingTransforms();

  void Reflect(engine::Reflector& r) override;

 protected:
  void OnAwakeEvent() override;
  void OnDisable() override;
  void OnEnable() override;
  virtual void OnCoreLoop_Reset();

 private:
  engine::Subscriptions m_Subscriptions;
};

}  // namespace TovrinSDKSlim

namespace engine {
template <>
struct EnumNames<TovrinSDKSlim::ePoolType> {
  static constexpr const char* const k_Names[] = {"CoinUI"};
  static constexpr const char* const* names = k_Names;
  static constexpr int count = 1;
};
}  // namespace engine
