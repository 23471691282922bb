/*
 * Keeps pooled objects in two lists per type, available and active, and moves them between the
 * two. Waking fills the available lists, by building objects or by adopting nodes from the scene.
 * A dequeue takes from the available list, or builds one more when it is empty, and records the
 * object as active; Queue reverses that and parks it under the type's holder. A game reset sends
 * the active ones back through Queue. References go null when an object is destroyed elsewhere, so
 * dequeuing and resetting sweep out dead entries.
 */
#include "ui/pool_manager_base.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "core/game_manager_base.h"
#include "platform/engine/game_object.h"
#include "platform/engine/random.h"
#include "platform/engine/template.h"

namespace TovrinSDKSlim {

using engine::GameObject;
using engine::Ref;
using engine::TemplateRef;
using engine::Transform;

namespace {

// A value outside the names falls back to its number: 0 gives CoinUI, 7 gives 7. Holder nodes are
// both created and searched for by this text.
std::string typeName(ePoolType i_Type) {
  using Names = engine::EnumNames<ePoolType>;
  int i = int(i_Type);
  return i >= 0 && i < Names::count ? Names::k_Names[i] : std::to_string(i);
}

// The data names each type by its enumeration name; a name that is no type fails the load as an unknown field.
struct DefinitionsField {
  std::map<ePoolType, PoolConfig>& map;

  // Wraps one config so the caller learns whether the data held it: present turns true only when
  // the reflector enters Reflect.
  struct Entry {
    PoolConfig* config;
    bool present = false;
    void Reflect(engine::Reflector& r) {
      present = true;
      config->Reflect(r);
    }
  };

  void Reflect(engine::Reflector& r) {
    using Names = engine::EnumNames<ePoolType>;
    for (int i = 0; i < Names::count; ++i) {
      ePoolType type = ePoolType(i);
      auto it = map.find(type);
      // When writing, a type without a definition leaves no field behind.
      if (!r.IsReading() && it == map.end()) continue;
      // Works on a copy that starts from the current definition and is stored only if the field
      // was there, so reading creates no empty definitions.
      PoolConfig config = it == map.end() ? PoolConfig{} : it->second;
      Entry entry{&config};
      r.Field(Names::k_Names[i], entry);
      if (entry.present) map[type] = std::move(config);
    }
  }
};

// Built under a switched-off staging node, so nothing in the copy wakes or enables before it is first handed out.
GameObject* makeInactive(const TemplateRef& i_Template, Transform* i_Parent) {
  if (!i_Template) return nullptr;
  GameObject* staging = GameObject::Create("Pool Staging");
  staging->SetActive(false);
  GameObject* go = engine::Instantiate(i_Template, &staging->transform());
  if (go) {
    // The copy must be off itself before it leaves the staging node, or it would wake under an
    // active holder.
    go->SetActive(false);
    go->transform().SetParent(i_Parent, false);  // the template's local pose, as under its holder
  }
  // Comes after the move, since destroying the node takes its children with it.
  engine::DestroyImmediate(staging);
  return go;
}

// Searches depth first in child order: the first match wins, and the root itself isn't tested.
Transform* findDescendant(const Transform& i_Root, std::string_view i_Name) {
  for (Transform* child : i_Root.children()) {
    if (child->gameObject().name() == i_Name) return child;
    if (Transform* found = findDescendant(*child, i_Name)) return found;
  }
  return nullptr;
}

}  // namespace

// The strings are the keys of the scene data, so renaming one cuts it off from existing
// definitions.
void PoolConfig::Reflect(engine::Reflector& r) {
  r.Field("UseList", UseList);
  r.Field("Template", Template);
  r.Field("TemplateList", TemplateList);
  r.Field("InitialQuantity", InitialQuantity);
}

void PoolManagerBase::Reflect(engine::Reflector& r) {
  Singleton::Reflect(r);
  DefinitionsField definitions{PoolItemsDefinition};
  r.Field("PoolItemsDefinition", definitions);
  r.Field("PoolHolder", PoolHolder);
}

void PoolManagerBase::OnAwakeEvent() {
  Singleton::OnAwakeEvent();
  // Only the counts are compared, not the names: one definition and one holder child adopts the
  // scene's nodes, while two definitions and one child rebuilds. With no definitions the other
  // branch runs and just leaves the lists empty.
  if (!PoolItemsDefinition.empty() && (!PoolHolder || PoolItemsDefinition.size() != size_t(PoolHolder->childCount()))) {
    Prebake();
  } else {
    CreateFromExistingTransforms();
  }
}

void PoolManagerBase::OnEnable() {
  Singleton::OnEnable();
  // Undone in OnDisable, so a disabled pool doesn't react to resets.
  m_Subscriptions.Add(GameManagerV1::GameManagerBase::OnGameReset, this, &PoolManagerBase::OnCoreLoop_Reset);
}

void PoolManagerBase::OnDisable() {
  Singleton::OnDisable();
  m_Subscriptions.Clear();
}

void PoolManagerBase::Prebake() {
  Transform& self = transform();
  // Goes backwards, because destroying a child shifts the indexes of those after it.
  for (int i = self.childCount() - 1; i >= 0; --i) engine::DestroyImmediate(&self.GetChild(i)->gameObject());
  PoolHolderType.clear();
  ActiveObjects.clear();
  AvailableObjects.clear();

  PoolHolder = &GameObject::Create("Pool Holder", &self)->transform();
  for (const auto& [type, config] : PoolItemsDefinition) {
    const std::string name = typeName(type);
    Transform* holder = &GameObject::Create(name, PoolHolder.Get())->transform();
    PoolHolderType[type] = holder;
    std::vector<Ref<GameObject>> list;
    // With UseList, three templates and an InitialQuantity of 2 make six objects, and the three of
    // one pass share a number in their names. An empty template adds nothing.
    for (int i = 0; i < config.InitialQuantity; ++i) {
      auto make = [&](const TemplateRef& t) {
        if (GameObject* go = makeInactive(t, holder)) {
          go->SetName(name + " Pool " + std::to_string(i));
          list.emplace_back(go);
        }
      };
      if (config.UseList) {
        for (const TemplateRef& t : config.TemplateList) make(t);
      } else {
        make(config.Template);
      }
    }
    AvailableObjects[type] = PooledObjectList(std::move(list));
    ActiveObjects[type] = PooledObjectList();
  }
}

void PoolManagerBase::CreateFromExistingTransforms() {
  PoolHolderType.clear();
  ActiveObjects.clear();
  AvailableObjects.clear();
  for (const auto& [type, config] : PoolItemsDefinition) {
    Transform* holder = findDescendant(transform(), typeName(type));
    PoolHolderType[type] = holder;
    std::vector<Ref<GameObject>> list;
    // A type without a holder node starts with an empty list, so its first dequeue has to build an
    // object.
    if (holder)
      for (Transform* child : holder->children())
        if (child != PoolHolder.Get()) list.emplace_back(&child->gameObject());
    AvailableObjects[type] = PooledObjectList(std::move(list));
    ActiveObjects[type] = PooledObjectList();
  }
}

GameObject* PoolManagerBase::Dequeue(ePoolType i_type) {
  GameObject* go = DequeueObject(i_type);
  if (go) go->SetActive(true);
  return go;
}

GameObject* PoolManagerBase::Dequeue(ePoolType i_type, const engine::Vector3& i_Position) {
  GameObject* go = DequeueObject(i_type);
  if (go) {
    go->transform().SetPosition(i_Position);
    go->SetActive(true);
  }
  return go;
}

GameObject* PoolManagerBase::DequeueObject(ePoolType i_type) {
  auto def = PoolItemsDefinition.find(i_type);
  const bool useList = def != PoolItemsDefinition.end() && def->second.UseList;
  std::vector<Ref<GameObject>>& available = AvailableObjects[i_type].List;
  // A pooled object that someone destroyed cannot be handed out again.
  std::erase_if(available, [](const Ref<GameObject>& o) { return !o; });

  GameObject* go = nullptr;
  if (!available.empty()) {
    // A list pool picks at random, so its templates mix. A single-template pool takes the last
    // entry, where Queue puts the latest return, and erasing there shifts nothing.
    size_t index = useList ? size_t(engine::Random::Range(0, int(available.size()))) : available.size() - 1;
    go = available[index].Get();
    available.erase(available.begin() + std::ptrdiff_t(index));
  } else {
    // A type without a definition can still hand out objects queued under it, but can't build new
    // ones.
    if (def == PoolItemsDefinition.end()) return nullptr;
    const PoolConfig& config = def->second;
    TemplateRef t = config.Template;
    if (config.UseList)
      t = config.TemplateList.empty()
              ? nullptr
              : config.TemplateList[size_t(engine::Random::Range(0, int(config.TemplateList.size())))];
    go = makeInactive(t, PoolHolderType[i_type].Get());
    if (!go) return nullptr;
    go->SetName(typeName(i_type) + " Pool ");
  }
  // Recorded before the caller activates the object, so a reset in between still finds it.
  ActiveObjects[i_type].List.emplace_back(go);
  return go;
}

void PoolManagerBase::Queue(ePoolType i_Type, GameObject* i_Object) {
  if (!i_Object) return;
  std::vector<Ref<GameObject>>& active = ActiveObjects[i_Type].List;
  auto same = [i_Object](const Ref<GameObject>& o) { return o.Get() == i_Object; };
  // Removed from active even if the object is already available, so it can't stay in both lists.
  if (auto it = std::find_if(active.begin(), active.end(), same); it != active.end()) active.erase(it);

  std::vector<Ref<GameObject>>& available = AvailableObjects[i_Type].List;
  // A repeated return stops here; listing the object twice would let two callers receive it.
  if (std::any_of(available.begin(), available.end(), same)) return;
  available.emplace_back(i_Object);
  Transform& t = i_Object->transform();
  t.SetParent(PoolHolderType[i_Type].Get(), true);
  t.SetPosition(engine::Vector3::zero());
  t.SetRotation(engine::Quaternion::identity());
  i_Object->SetName(typeName(i_Type) + " Pool ");
  i_Object->SetActive(false);  // stops its routines and animations: a coin taken back never lands
}

// Queue ignores null entries, so the sweep after the walk removes them. The size test inside the
// loop covers a return whose deactivation shortens the list further.
void PoolManagerBase::OnCoreLoop_Reset() {
  for (auto& [type, pooled] : ActiveObjects) {
    std::vector<Ref<GameObject>>& list = pooled.List;
    // From the end, so that each return removes the last entry and the walk never skips one.
    for (size_t i = list.size(); i-- > 0;)
      if (i < list.size()) Queue(type, list[i].Get());
    std::erase_if(list, [](const Ref<GameObject>& o) { return !o; });
  }
}

}  // namespace TovrinSDKSlim
