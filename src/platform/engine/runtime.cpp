/*
 * Drives a scene frame by frame: components pass from activation through Awake, OnEnable and Start
 * into sorted per-hook lists, which run between system phases until their objects are torn down.
 * activateTree hands a subtree to wake, which queues Starts; runStarts empties that queue and
 * merges the started components into the hook lists. Callbacks may destroy objects while a list is
 * being walked, so entries are nulled in place and compacted later, and batches hold Ref handles
 * that are read again after a callback. Runtimes nest as a stack: each must end before the one
 * made before it.
 */
#include "platform/engine/runtime.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "platform/engine/assert.h"
#include "platform/engine/game_object.h"
#include "platform/engine/internal/routine_scheduler.h"

namespace engine {

using detail::RoutineState;
using detail::WaitKind;

namespace {
// Innermost live runtime. Each runtime keeps the one before it in m_Previous, which makes a chain
// that the destructor unwinds.
Runtime* g_Current = nullptr;
bool g_LogEnabled = true;
const auto g_ProcessStart = std::chrono::steady_clock::now();

// Lower execution order first, then lower sequence: (order 0, sequence 9) comes before (order 10,
// sequence 3). HookList::merge and HookList::remove repeat this comparison on stored keys, so all
// three must change together or the sorted lists can no longer be searched.
bool frameOrder(const Component* a, const Component* b) {
  if (a->ExecutionOrder() != b->ExecutionOrder()) return a->ExecutionOrder() < b->ExecutionOrder();
  return a->Internal_Sequence() < b->Internal_Sequence();
}
}  // namespace

Runtime::Runtime() : m_Routines(std::make_unique<RoutineScheduler>(*this)), m_Previous(g_Current) {
  g_Current = this;
  m_PreviousOwner = g_ServiceOwner;
}

// The delegated constructor runs first and saves the old g_ServiceOwner in m_PreviousOwner; only
// then is the owner replaced. Setting it earlier would lose the value the destructor restores.
Runtime::Runtime(RuntimeOptions options) : Runtime() {
  m_Options = std::make_unique<RuntimeOptions>(std::move(options));
  g_ServiceOwner = this;
}

Runtime::~Runtime() {
  // Objects torn down below reach their runtime through Current().
  ENGINE_ASSERT(g_Current == this, "a runtime ended while one created after it was still running");
  // Set before any teardown callback, so OnDisable and OnDestroy handlers already see IsQuitting()
  // return true.
  m_Quitting = true;
  DestroyAll();
  m_Routines->destroyAll();
  // Services go in reverse order of creation, after the objects that may still use them.
  m_Systems.clear();
  // Each service is held by two shared pointers, one here and one in m_ServiceOrder. Clearing the
  // map therefore deletes nothing by itself; the pops that follow drop the last reference, newest
  // service first.
  m_Services.clear();
  while (!m_ServiceOrder.empty()) m_ServiceOrder.pop_back();
  g_ServiceOwner = m_PreviousOwner;
  g_Current = m_Previous;
}

Runtime& Runtime::Current() {
  if (!g_Current) ENGINE_FATAL("no engine runtime is running");
  return *g_Current;
}

bool Runtime::HasCurrent() { return g_Current != nullptr; }

uint64_t Runtime::Internal_RoutineStamp() const { return m_Routines->stamp; }
bool Runtime::Internal_RoutineAlive(uint64_t id) const { return m_Routines->byId.count(id) != 0; }

// Keeps the list sorted by priority; the stable sort leaves systems of equal priority in the order
// they were added.
void Runtime::AddSystem(System* system) {
  if (m_SystemDepth > 0) {
    m_PendingSystems.push_back(system);  // joins when the phase that is running ends
    return;
  }
  std::erase(m_Systems, nullptr);
  m_Systems.push_back(system);
  std::stable_sort(m_Systems.begin(), m_Systems.end(),
                   [](System* a, System* b) { return a->Priority() < b->Priority(); });
}

void Runtime::RemoveSystem(System* system) {
  // A system removed before the running phase ends must not join afterwards, so it leaves the
  // waiting list too.
  std::erase(m_PendingSystems, system);
  // Nulled rather than erased: a phase may be iterating the list right now.
  std::replace(m_Systems.begin(), m_Systems.end(), system, static_cast<System*>(nullptr));
  m_SystemsDirty = true;
}

template <class Call>
void Runtime::forSystems(Call&& call) {
  // By index, with no allocation per phase; a system added meanwhile joins when the phase ends.
  ++m_SystemDepth;
  // The list cannot change size during the loop: AddSystem defers while the depth is above zero
  // and RemoveSystem only writes nulls. The depth is a counter because a system may start another
  // phase from inside its call, and only the outermost one admits the waiting systems.
  for (size_t i = 0; i < m_Systems.size(); ++i)
    if (System* s = m_Systems[i]) call(s);
  if (--m_SystemDepth == 0 && !m_PendingSystems.empty()) {
    std::vector<System*> pending;
    pending.swap(m_PendingSystems);
    // The depth is back at zero here, so AddSystem inserts into the sorted list instead of
    // deferring again.
    for (System* p : pending) AddSystem(p);
  }
}

// Rebuilds the plain pointer list only when a removal has made it stale. The returned reference is
// to the member itself, so creating or destroying objects can change it under a caller that is
// still iterating.
const std::vector<GameObject*>& Runtime::Objects() {
  if (m_ObjectsDirty) compactObjects();
  return m_Objects;
}

// Closes the gaps while keeping creation order, and renumbers each object to match its slot. With
// A, null, C in storage, C moves from slot 2 to slot 1, its m_SceneIndex becomes 1, and the size
// drops to 2.
void Runtime::compactObjects() {
  size_t w = 0;
  for (size_t r = 0; r < m_Storage.size(); ++r) {
    if (!m_Storage[r]) continue;
    if (w != r) m_Storage[w] = std::move(m_Storage[r]);
    m_Storage[w]->m_SceneIndex = w;
    ++w;
  }
  m_Storage.resize(w);
  m_Objects.clear();
  m_Objects.reserve(w);
  for (auto& go : m_Storage) m_Objects.push_back(go.get());
  m_ObjectsDirty = false;
}

// Takes ownership of the raw pointer. While the pointer list is stale it is left alone, since the
// next compaction rebuilds it from storage with this object included.
void Runtime::registerObject(GameObject* go) {
  go->m_SceneIndex = m_Storage.size();
  m_Storage.emplace_back(go);
  if (!m_ObjectsDirty) m_Objects.push_back(go);
}

void Runtime::unregisterObject(GameObject* go) {
  size_t i = go->m_SceneIndex;
  if (i < m_Storage.size() && m_Storage[i].get() == go) {
    // Gives up ownership without deleting, because destroyNow deletes the object itself. The empty
    // slot stays, so the m_SceneIndex of later objects remains right until compaction.
    m_Storage[i].release();
    m_ObjectsDirty = true;
  }
}

// Delivers Awake once in a component's life, then OnEnable, then queues Start, finishing one
// component before the next begins. Flags are set ahead of each callback, so a nested activation
// or disable sees the callback as already delivered.
void Runtime::wake(std::vector<Component*>& batchIn) {
  std::stable_sort(batchIn.begin(), batchIn.end(), frameOrder);
  std::vector<Ref<Component>> batch(batchIn.begin(), batchIn.end());
  for (Ref<Component>& ref : batch) {
    Component* c = ref.Get();
    if (!c || c->m_Destroying || !c->m_GameObject->m_ActiveInHierarchy) continue;
    if (!c->m_Awoken) {
      c->m_Awoken = true;
      c->Awake();
      c = ref.Get();
      // Awake may have destroyed this component or deactivated its object; in both cases OnEnable
      // and Start must not follow.
      if (!c || c->m_Destroying || !c->m_GameObject->m_ActiveInHierarchy) continue;
    }
    if (c->m_Enabled && !c->m_EnableDelivered) {
      c->m_EnableDelivered = true;
      c->OnEnable();
      c = ref.Get();
      if (!c) continue;
    }
    if (c->m_Enabled) queueStart(c);
  }
}

void Runtime::queueStart(Component* c) {
  if (c->m_Started || c->m_StartQueued || c->m_Destroying) return;
  c->m_StartQueued = true;
  // Remembering the slot lets removeFromFrame null the entry without searching the queue.
  c->m_StartSlot = uint32_t(m_StartQueue.size());
  m_StartQueue.push_back(c);
}

void Runtime::runStarts() {
  if (m_StartQueue.empty()) return;
  std::vector<Component*> queue;
  // The queue is taken over whole, so a component activated by one of these Starts lands in the
  // emptied member queue and waits for the next runStarts.
  queue.swap(m_StartQueue);
  std::erase(queue, nullptr);  // destroyed at once while queued (removeFromFrame)
  std::stable_sort(queue.begin(), queue.end(), frameOrder);
  std::vector<Ref<Component>> refs(queue.begin(), queue.end());
  std::vector<Component*> started;
  for (Ref<Component>& ref : refs) {
    Component* c = ref.Get();
    if (!c || c->m_Destroying) continue;
    // Cleared before the active check; otherwise a component skipped as inactive would still count
    // as queued, and queueStart would refuse it when it is enabled later.
    c->m_StartQueued = false;
    if (!c->isActiveAndEnabled()) continue;  // queued again when it is enabled
    c->m_Started = true;
    c->Start();
    if ((c = ref.Get()) && !c->m_Destroying) started.push_back(c);
  }
  if (started.empty()) return;
  std::stable_sort(started.begin(), started.end(), frameOrder);
  // Components join the hook lists only after the whole batch has started, so none gets an update
  // before its own Start. Each goes into all three lists, and runHook later drops it from those it
  // does not need.
  for (HookList& list : m_Hooks) list.merge(started);
}

// Merge rather than insert one by one: a 500-object template would otherwise move the whole list 500 times.
void Runtime::HookList::merge(const std::vector<Component*>& started) {
  // Nulled entries go first, so they are not copied into the merged list. Both inputs must be
  // sorted: (0,5), (10,2) merged with (0,7) gives (0,5), (0,7), (10,2).
  compact();
  std::vector<HookEntry> add;
  add.reserve(started.size());
  for (Component* c : started) add.push_back({c, c->ExecutionOrder(), c->Internal_Sequence()});
  auto less = [](const HookEntry& a, const HookEntry& b) {
    return a.order != b.order ? a.order < b.order : a.sequence < b.sequence;
  };
  std::vector<HookEntry> merged;
  merged.reserve(items.size() + add.size());
  std::merge(items.begin(), items.end(), add.begin(), add.end(), std::back_inserter(merged), less);
  items.swap(merged);
}

void Runtime::HookList::remove(Component* c) {
  HookEntry key{c, c->ExecutionOrder(), c->Internal_Sequence()};
  auto it = std::lower_bound(items.begin(), items.end(), key, [](const HookEntry& a, const HookEntry& b) {
    return a.order != b.order ? a.order < b.order : a.sequence < b.sequence;
  });
  // The binary search still works after earlier removals because a nulled entry keeps its order
  // and sequence. Comparing the pointer covers a component that has already dropped out of this
  // list.
  if (it != items.end() && it->component == c) {
    it->component = nullptr;
    dirty = true;
  }
}

void Runtime::HookList::compact() {
  if (!dirty) return;
  std::erase_if(items, [](const HookEntry& e) { return !e.component; });
  dirty = false;
}

template <class Call>
void Runtime::runHook(Hook hook, Call&& call) {
  HookList& list = m_Hooks[hook];
  const uint8_t bit = uint8_t(1u << hook);
  // Index loop: the list may gain nulls (destroyed components) but never new entries while it runs.
  const size_t count = list.items.size();
  for (size_t i = 0; i < list.items.size(); ++i) {
    Component* c = list.items[i].component;
    // Disabled and inactive components are skipped but keep their place, so enabling them again
    // needs no new merge.
    if (!c || !c->m_Enabled || !c->m_GameObject->m_ActiveInHierarchy) continue;
    call(c);
    ENGINE_ASSERT(list.items.size() == count, "a hook list gained or lost entries while it ran");
    // The slot is compared first because the call may have destroyed c: removeFromFrame nulls the
    // slot, and the short circuit then avoids reading a dead component's m_MissingHooks.
    if (list.items[i].component == c && (c->m_MissingHooks & bit)) {
      list.items[i].component = nullptr;
      list.dirty = true;
    }
  }
}

void Runtime::SetApplicationPaused(bool i_Paused) {
  // Repeated values are ignored, and the new state is stored before any handler runs, so a handler
  // that sets the same value again does not cause a second round.
  if (i_Paused == m_ApplicationPaused) return;
  m_ApplicationPaused = i_Paused;
  // Handles: a handler may destroy or deactivate objects, and must not add to what this call reaches.
  std::vector<Ref<Component>> targets;
  for (auto& go : m_Storage)
    if (go && go->m_ActiveInHierarchy && !go->m_Destroying)
      for (auto& c : go->m_Components)
        if (c->m_Enabled && !c->m_Destroying) targets.emplace_back(c.get());
  for (auto& ref : targets)
    if (Component* c = ref.Get(); c && c->m_Enabled && c->m_GameObject->m_ActiveInHierarchy) c->OnApplicationPause(i_Paused);
}

void Runtime::removeFromFrame(Component* c) {
  if (c->m_Started)
    for (HookList& list : m_Hooks) list.remove(c);
  if (!c->m_StartQueued) return;
  // Not at its slot while runStarts works through the queue it took over (and then not in this one at all).
  if (c->m_StartSlot < m_StartQueue.size() && m_StartQueue[c->m_StartSlot] == c) {
    m_StartQueue[c->m_StartSlot] = nullptr;
  } else {
    std::replace(m_StartQueue.begin(), m_StartQueue.end(), c, static_cast<Component*>(nullptr));
  }
}

// Marks the whole subtree active before any callback runs, so an Awake sees its children's final
// state. A branch ends at an object that is switched off itself, being destroyed or already
// active. The root's parent is not examined here.
void Runtime::activateTree(GameObject* root) {
  std::vector<Component*> batch;
  std::vector<GameObject*> stack{root};
  while (!stack.empty()) {
    GameObject* go = stack.back();
    stack.pop_back();
    if (!go->m_ActiveSelf || go->m_Destroying || go->m_ActiveInHierarchy) continue;
    go->m_ActiveInHierarchy = true;
    // Starts at index 1: the component at index 0 gets none of the wake, disable or destroy
    // callbacks in the three tree walks.
    for (size_t i = 1; i < go->m_Components.size(); ++i) batch.push_back(go->m_Components[i].get());
    const auto& kids = go->m_Transform->m_Children;
    // Children are pushed in reverse so the first is popped first: a root with children A and B is
    // visited as root, A, A's descendants, B.
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back(&(*it)->gameObject());
  }
  wake(batch);
}

// Clears the active flag on the whole subtree first, then stops routines and delivers OnDisable.
// Hook entries remain, since runHook skips inactive objects. m_Awoken also remains, so a later
// activation delivers OnEnable without a second Awake.
void Runtime::deactivateTree(GameObject* root) {
  std::vector<GameObject*> nodes;
  std::vector<GameObject*> stack{root};
  while (!stack.empty()) {
    GameObject* go = stack.back();
    stack.pop_back();
    if (!go->m_ActiveInHierarchy) continue;
    go->m_ActiveInHierarchy = false;
    nodes.push_back(go);
    const auto& kids = go->m_Transform->m_Children;
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back(&(*it)->gameObject());
  }
  std::vector<Ref<Component>> comps;
  for (GameObject* go : nodes)
    for (size_t i = 1; i < go->m_Components.size(); ++i) comps.emplace_back(go->m_Components[i].get());
  for (Ref<Component>& ref : comps) {
    Component* c = ref.Get();
    if (!c) continue;
    m_Routines->stopAllOf(c);
    if (c->m_EnableDelivered) {
      c->m_EnableDelivered = false;
      c->OnDisable();
    }
  }
}

// Works in full passes over the subtree: mark, OnDisable, OnDestroy, then delete. No object is
// deleted until the callbacks of the whole subtree are done, so an OnDestroy can still reach its
// relatives. The mark set at the start makes a nested call for the same object return at once.
void Runtime::destroyNow(GameObject* root) {
  if (root->m_Destroying) return;
  std::vector<GameObject*> nodes;  // pre-order
  std::vector<GameObject*> stack{root};
  while (!stack.empty()) {
    GameObject* go = stack.back();
    stack.pop_back();
    go->m_Destroying = true;
    nodes.push_back(go);
    const auto& kids = go->m_Transform->m_Children;
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back(&(*it)->gameObject());
  }
  std::vector<Ref<Component>> comps;
  for (GameObject* go : nodes)
    for (size_t i = 1; i < go->m_Components.size(); ++i) comps.emplace_back(go->m_Components[i].get());
  for (GameObject* go : nodes) go->m_ActiveInHierarchy = false;
  for (Ref<Component>& ref : comps) {
    if (Component* c = ref.Get(); c && c->m_EnableDelivered) {
      c->m_EnableDelivered = false;
      m_Routines->stopAllOf(c);
      c->OnDisable();
    }
  }
  for (Ref<Component>& ref : comps) {
    Component* c = ref.Get();
    if (!c) continue;
    m_Routines->stopAllOf(c);
    c->m_Destroying = true;
    removeFromFrame(c);
    // A component that never woke gets no OnDestroy, which keeps Awake and OnDestroy paired.
    if (c->m_Awoken) c->OnDestroy();
  }
  root->m_Transform->detachFromParent();
  // Children first, so no object outlives its parent even for a moment.
  for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
    GameObject* go = *it;
    go->m_Transform->m_Children.clear();
    go->m_Transform->m_Parent = nullptr;
    // Ownership must be released before the delete, or the unique_ptr in m_Storage would delete
    // the object a second time.
    unregisterObject(go);
    delete go;
  }
}

void Runtime::destroyNow(Component* c) {
  // An object's transform cannot be destroyed alone, because the tree walks dereference it without
  // a check; it goes with its object.
  if (c->m_Destroying || c == c->m_GameObject->m_Transform) return;
  c->m_Destroying = true;
  Ref<Component> ref(c);
  m_Routines->stopAllOf(c);
  if (c->m_EnableDelivered) {
    c->m_EnableDelivered = false;
    c->OnDisable();
  }
  // OnDisable may have destroyed the whole object and this component with it, so the handle is
  // tested before c is touched again. The same holds after OnDestroy below.
  if (!ref) return;
  removeFromFrame(c);
  if (c->m_Awoken) c->OnDestroy();
  if (!ref) return;
  auto& list = c->m_GameObject->m_Components;
  auto it = std::find_if(list.begin(), list.end(), [c](const std::unique_ptr<Component>& p) { return p.get() == c; });
  if (it != list.end()) list.erase(it);
}

void Runtime::processDestroyQueue() {
  // Destroy requests made by teardown callbacks land in the emptied member queue and are handled
  // in the next round. After 64 rounds the rest waits for the next call, so callbacks that keep
  // queuing cannot hang the frame.
  for (int round = 0; round < 64 && !m_DestroyQueue.empty(); ++round) {
    std::vector<Ref<Object>> queue;
    queue.swap(m_DestroyQueue);
    for (Ref<Object>& ref : queue) {
      Object* o = ref.Get();
      // An object queued twice, or already gone with its parent, yields null here.
      if (!o) continue;
      if (auto* go = dynamic_cast<GameObject*>(o)) {
        destroyNow(go);
      } else if (auto* c = dynamic_cast<Component*>(o)) {
        destroyNow(c);
      }
    }
  }
}

// Repeats because OnDestroy may create new objects, which the next round collects, up to 64
// rounds. Only roots are gathered, since children fall with them. Pending requests are dropped
// first because their targets go anyway.
void Runtime::DestroyAll() {
  m_DestroyQueue.clear();
  for (int round = 0; round < 64; ++round) {
    std::vector<Ref<GameObject>> roots;
    for (auto& go : m_Storage)
      if (go && !go->m_Transform->m_Parent && !go->m_Destroying) roots.emplace_back(go.get());
    if (roots.empty()) break;
    for (auto& r : roots)
      if (GameObject* go = r.Get()) destroyNow(go);
  }
  compactObjects();
}

// The survival mark is read on roots only: a child stays or goes with its root, whatever its own
// mark says.
void Runtime::UnloadScene() {
  std::vector<Ref<GameObject>> roots;
  for (auto& go : m_Storage)
    if (go && !go->m_Transform->m_Parent && !go->m_DontDestroyOnLoad) roots.emplace_back(go.get());
  for (auto& r : roots)
    if (GameObject* go = r.Get()) destroyNow(go);
}

// Turns scaled frame time into whole steps and carries the remainder over. With steps of 0.02 s
// and frames of 1/60 s, frame 1 holds 0.0167 and runs none, frame 2 reaches 0.0333 and runs one,
// and frame 3 reaches 0.03 and runs one, leaving 0.01.
void Runtime::fixedSteps() {
  TimeState& t = m_Time;
  t.fixedAccumulator += t.deltaTime;
  const float frameDelta = t.deltaTime;
  // A tiny tolerance so that 3 frames of 1/60 s make one 0.05 s of steps despite rounding.
  while (t.fixedAccumulator + 1e-9 >= t.fixedDeltaTime && t.fixedDeltaTime > 0) {
    t.fixedAccumulator -= t.fixedDeltaTime;
    t.fixedTime += t.fixedDeltaTime;
    ++t.fixedStepCount;
    t.inFixedStep = true;
    // Time::deltaTime() reports the step length inside a fixed step; the frame's own value is put
    // back after each step, before Update reads it.
    t.deltaTime = t.fixedDeltaTime;
    runHook(k_FixedUpdate, [](Component* c) { c->FixedUpdate(); });
    forSystems([&](System* s) { s->FixedStep(t.fixedDeltaTime); });
    m_Routines->runPhase([](RoutineState& st) { return st.kind == WaitKind::FixedUpdate; });
    t.inFixedStep = false;
    t.deltaTime = frameDelta;
  }
}

void Runtime::RunFrame(float dt) {
  TimeState& t = m_Time;
  if (dt < 0) dt = 0;
  // The cap applies to both clocks: a stall of 1 s advances unscaledTime by 1/3 s, and time by 1/6
  // s at a timeScale of 0.5.
  if (dt > t.maximumDeltaTime) dt = t.maximumDeltaTime;
  ++t.frameCount;
  t.unscaledDeltaTime = dt;
  t.unscaledTime += dt;
  t.deltaTime = dt * t.timeScale;
  t.time += t.deltaTime;

  forSystems([&](System* s) { s->EarlyUpdate(); });
  // Runs before the fixed steps, so components started now take part in this frame's FixedUpdate
  // and Update.
  runStarts();
  fixedSteps();
  runHook(k_Update, [](Component* c) { c->Update(); });
  m_Routines->runPhase([&t](RoutineState& st) {
    if (st.frame >= t.frameCount) return false;  // a wait begun this frame resumes next frame at the earliest
    switch (st.kind) {
      case WaitKind::NextFrame: return true;
      // Compared with scaled time, so these waits stand still while timeScale is 0; Realtime waits
      // go on.
      case WaitKind::Seconds: return t.time >= st.until;
      case WaitKind::Realtime: return t.unscaledTime >= st.until;
      case WaitKind::Until: return !st.predicate || st.predicate();
      // FixedUpdate and EndOfFrame waits are resumed by their own phases.
      default: return false;
    }
  });
  forSystems([&](System* s) { s->AfterUpdate(); });
  runHook(k_LateUpdate, [](Component* c) { c->LateUpdate(); });
  forSystems([&](System* s) { s->LateUpdate(); });
  forSystems([&](System* s) { s->Render(); });
  m_Routines->runPhase([](RoutineState& st) { return st.kind == WaitKind::EndOfFrame; });
  forSystems([&](System* s) { s->FrameEnd(); });

  if (!m_TimedDestroy.empty()) {
    // A due target moves to the destroy queue, and its handle is reset to mark the entry for
    // erasure. The same erase drops entries whose target died some other way.
    for (auto& td : m_TimedDestroy)
      if (td.target && t.time >= td.at) {
        m_DestroyQueue.push_back(td.target);
        td.target.Reset();
      }
    std::erase_if(m_TimedDestroy, [](const TimedDestroy& td) { return !td.target; });
  }
  processDestroyQueue();
  // Compaction comes after destruction, so the nulls this frame's teardown left are gone before
  // the next frame.
  for (HookList& list : m_Hooks) list.compact();
  if (m_SystemsDirty) {
    std::erase(m_Systems, nullptr);
    m_SystemsDirty = false;
  }
  if (m_ObjectsDirty) compactObjects();
}

void Runtime::RunFrames(int n, float dt) {
  // The request is tested between frames: a frame that calls Quit() still finishes, and no further
  // one begins.
  for (int i = 0; i < n && !m_QuitRequested; ++i) RunFrame(dt);
}

// Static views

namespace Time {
float deltaTime() { return Runtime::Current().time().deltaTime; }
float unscaledDeltaTime() { return Runtime::Current().time().unscaledDeltaTime; }
float fixedDeltaTime() { return Runtime::Current().time().fixedDeltaTime; }
double time() { return Runtime::Current().time().time; }
double unscaledTime() { return Runtime::Current().time().unscaledTime; }
// Reads the steady clock directly, so it needs no current runtime and ignores both the frame cap
// and timeScale.
double realtimeSinceStartup() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - g_ProcessStart).count();
}
float timeScale() { return Runtime::Current().time().timeScale; }
void SetTimeScale(float scale) { Runtime::Current().time().timeScale = std::max(0.f, scale); }
uint64_t frameCount() { return Runtime::Current().time().frameCount; }
}  // namespace Time

namespace Application {
namespace {
struct Flags {
  Flags() = default;
  // This constructor makes Service build the flags through its options branch; nothing is taken
  // from the options. The default constructor serves the process-wide instance.
  explicit Flags(const RuntimeOptions&) {}
  bool debugBuild =
#ifdef CROWDSUMO_DEBUG_BUILD
      true;
#else
      false;
#endif
  bool batchMode = false;
  std::string dataPath;  // empty until the program names its data folder: nothing is written before that
  std::string lastURL;
  std::function<void(const std::string&)> urlOpener;
  URLBackend urlBackend;
};
// Looked up on every call, so a setter writes to the nearest runtime with its own services, or to
// the process's flags when there is none.
Flags& flags() { return Runtime::Shared<Flags>(); }
}  // namespace
int targetFrameRate() { return Runtime::Current().time().targetFrameRate; }
void SetTargetFrameRate(int fps) { Runtime::Current().time().targetFrameRate = fps; }
bool isDebugBuild() { return flags().debugBuild; }
void SetDebugBuild(bool value) { flags().debugBuild = value; }
bool isEditor() { return false; }
bool isBatchMode() { return flags().batchMode; }
void SetBatchMode(bool value) { flags().batchMode = value; }
const std::string& persistentDataPath() { return flags().dataPath; }
void SetPersistentDataPath(std::string path) { flags().dataPath = std::move(path); }
void OpenURL(const std::string& url) {
  Flags& f = flags();
  // Recorded before the opener runs, so the address is kept even if the opener rejects it.
  f.lastURL = url;
  // A copy: the opener may replace itself while it runs.
  if (auto opener = f.urlOpener) opener(url);
}
const std::string& LastOpenedURL() { return flags().lastURL; }
void SetURLOpener(std::function<void(const std::string&)> opener) { flags().urlOpener = std::move(opener); }
void SetURLBackend(URLBackend backend) { flags().urlBackend = std::move(backend); }
const URLBackend& urlBackend() { return flags().urlBackend; }
}  // namespace Application

namespace Debug {
namespace {
void write(const char* level, std::string_view m) {
  if (!g_LogEnabled) return;
  // A string_view need not end in a null character, so its length is passed as the precision.
  std::fprintf(stderr, "%s%.*s\n", level, int(m.size()), m.data());
}
}  // namespace
void Log(std::string_view m) { write("", m); }
void LogWarning(std::string_view m) { write("warning: ", m); }
void LogError(std::string_view m) { write("error: ", m); }
void SetLogEnabled(bool enabled) { g_LogEnabled = enabled; }
bool IsLogEnabled() { return g_LogEnabled; }
}  // namespace Debug

}  // namespace engine
