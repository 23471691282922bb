#include "platform/engine/runtime.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <unordered_map>

#include "platform/engine/game_object.h"

namespace engine {

// ---------------------------------------------------------------------------------------------------------------
// Routines

namespace detail {
struct RoutineState {
  uint64_t id = 0;
  std::coroutine_handle<Routine::promise_type> root;
  std::coroutine_handle<> current;
  Component* owner = nullptr;
  WaitKind kind = WaitKind::None;
  double until = 0;
  std::function<bool()> predicate;
  uint64_t frame = 0;
  uint64_t stamp = 0;
  bool running = false;
  bool stopped = false;
  bool finished = false;
};
}  // namespace detail

using detail::RoutineState;
using detail::WaitKind;

struct RoutineScheduler {
  explicit RoutineScheduler(Runtime& rt) : runtime(rt) {}
  Runtime& runtime;
  std::vector<std::unique_ptr<RoutineState>> states;
  std::unordered_map<uint64_t, RoutineState*> byId;
  uint64_t nextId = 1;
  uint64_t stamp = 1;
  bool dirty = false;

  RoutineHandle start(Component* owner, Routine routine) {
    auto h = routine.Release();
    if (!h) return {};
    auto st = std::make_unique<RoutineState>();
    st->id = nextId++;
    st->root = h;
    st->current = h;
    st->owner = owner;
    h.promise().state = st.get();
    RoutineState* raw = st.get();
    states.push_back(std::move(st));
    byId[raw->id] = raw;
    ++owner->m_RoutineCount;
    RoutineHandle handle{raw->id};
    resume(raw);
    return handle;
  }

  void resume(RoutineState* st) {
    st->kind = WaitKind::None;
    st->predicate = nullptr;
    st->running = true;
    st->current.resume();
    st->running = false;
    std::exception_ptr error = st->root.promise().exception;
    if (st->root.done() || st->stopped) finish(st);
    if (error) std::rethrow_exception(error);
  }

  void finish(RoutineState* st) {
    if (st->finished) return;
    st->finished = true;
    if (st->root) st->root.destroy();  // destroys awaited child routines with it
    st->root = {};
    if (st->owner) --st->owner->m_RoutineCount;
    st->owner = nullptr;
    byId.erase(st->id);
    dirty = true;
  }

  void stop(RoutineState* st) {
    if (st->finished) return;
    if (st->running) {
      st->stopped = true;  // destroyed as soon as it hands control back
    } else {
      finish(st);
    }
  }

  void stopAllOf(Component* owner) {
    if (owner->m_RoutineCount == 0) return;
    for (size_t i = 0; i < states.size(); ++i) {
      RoutineState* st = states[i].get();
      if (st->owner == owner) stop(st);
    }
  }

  template <class Ready>
  void runPhase(Ready&& ready) {
    uint64_t phaseStamp = ++stamp;
    size_t n = states.size();  // routines that start during the phase wait for the next one
    for (size_t i = 0; i < n; ++i) {
      RoutineState* st = states[i].get();
      if (st->finished || st->running || st->kind == WaitKind::None || st->stamp >= phaseStamp) continue;
      if (ready(*st)) resume(st);
    }
    compact();
  }

  void compact() {
    if (!dirty) return;
    bool anyRunning = false;
    for (auto& s : states) anyRunning |= s->running;
    if (anyRunning) return;  // a routine is mid-resume further up the stack
    std::erase_if(states, [](const std::unique_ptr<RoutineState>& s) { return s->finished; });
    dirty = false;
  }

  void destroyAll() {
    for (auto& s : states) {
      s->stopped = true;
      if (!s->running) finish(s.get());
    }
    compact();
  }
};

namespace detail {
void RecordWait(RoutineState* st, std::coroutine_handle<> h, WaitKind kind, double seconds,
                std::function<bool()> predicate) {
  TimeState& t = Runtime::Current().time();
  st->current = h;
  st->kind = kind;
  st->frame = t.frameCount;
  st->predicate = std::move(predicate);
  st->until = kind == WaitKind::Seconds ? t.time + seconds : t.unscaledTime + seconds;
  // Stamp so that a wait begun during a phase is not resumed by that same phase.
  st->stamp = Runtime::Current().Internal_RoutineStamp();
}
}  // namespace detail

bool RoutineHandle::IsRunning() const {
  if (!Runtime::HasCurrent() || id == 0) return false;
  return Runtime::Current().Internal_RoutineAlive(id);
}

// ---------------------------------------------------------------------------------------------------------------
// Runtime

namespace {
Runtime* g_Current = nullptr;
bool g_DebugBuild =
#ifdef CROWDSUMO_DEBUG_BUILD
    true;
#else
    false;
#endif
bool g_LogEnabled = true;
const auto g_ProcessStart = std::chrono::steady_clock::now();

bool frameOrder(const Component* a, const Component* b) {
  if (a->ExecutionOrder() != b->ExecutionOrder()) return a->ExecutionOrder() < b->ExecutionOrder();
  return a->Internal_Sequence() < b->Internal_Sequence();
}
}  // namespace

Runtime::Runtime() : m_Routines(std::make_unique<RoutineScheduler>(*this)), m_Previous(g_Current) {
  g_Current = this;
}

Runtime::~Runtime() {
  m_Quitting = true;
  DestroyAll();
  m_Routines->destroyAll();
  // Services go in reverse order of creation, after the objects that may still use them.
  m_Systems.clear();
  m_Services.clear();
  while (!m_ServiceOrder.empty()) m_ServiceOrder.pop_back();
  g_Current = m_Previous;
}

Runtime& Runtime::Current() {
  if (!g_Current) {
    std::fprintf(stderr, "fatal: no engine runtime is running\n");
    std::abort();
  }
  return *g_Current;
}

bool Runtime::HasCurrent() { return g_Current != nullptr; }

uint64_t Runtime::Internal_RoutineStamp() const { return m_Routines->stamp; }
bool Runtime::Internal_RoutineAlive(uint64_t id) const { return m_Routines->byId.count(id) != 0; }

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
  std::erase(m_PendingSystems, system);
  // Nulled rather than erased: a phase may be iterating the list right now.
  std::replace(m_Systems.begin(), m_Systems.end(), system, static_cast<System*>(nullptr));
  m_SystemsDirty = true;
}

template <class Call>
void Runtime::forSystems(Call&& call) {
  // By index, with no allocation per phase; a system added meanwhile joins when the phase ends.
  ++m_SystemDepth;
  for (size_t i = 0; i < m_Systems.size(); ++i)
    if (System* s = m_Systems[i]) call(s);
  if (--m_SystemDepth == 0 && !m_PendingSystems.empty()) {
    std::vector<System*> pending;
    pending.swap(m_PendingSystems);
    for (System* p : pending) AddSystem(p);
  }
}

const std::vector<GameObject*>& Runtime::Objects() {
  if (m_ObjectsDirty) compactObjects();
  return m_Objects;
}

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

void Runtime::registerObject(GameObject* go) {
  go->m_SceneIndex = m_Storage.size();
  m_Storage.emplace_back(go);
  if (!m_ObjectsDirty) m_Objects.push_back(go);
}

void Runtime::unregisterObject(GameObject* go) {
  size_t i = go->m_SceneIndex;
  if (i < m_Storage.size() && m_Storage[i].get() == go) {
    m_Storage[i].release();
    m_ObjectsDirty = true;
  }
}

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
  c->m_StartSlot = uint32_t(m_StartQueue.size());
  m_StartQueue.push_back(c);
}

void Runtime::runStarts() {
  if (m_StartQueue.empty()) return;
  std::vector<Component*> queue;
  queue.swap(m_StartQueue);
  std::erase(queue, nullptr);  // destroyed at once while queued (removeFromFrame)
  std::stable_sort(queue.begin(), queue.end(), frameOrder);
  std::vector<Ref<Component>> refs(queue.begin(), queue.end());
  std::vector<Component*> started;
  for (Ref<Component>& ref : refs) {
    Component* c = ref.Get();
    if (!c || c->m_Destroying) continue;
    c->m_StartQueued = false;
    if (!c->isActiveAndEnabled()) continue;  // queued again when it is enabled
    c->m_Started = true;
    c->Start();
    if ((c = ref.Get()) && !c->m_Destroying) started.push_back(c);
  }
  if (started.empty()) return;
  std::stable_sort(started.begin(), started.end(), frameOrder);
  for (HookList& list : m_Hooks) list.merge(started);
}

// Merge rather than insert one by one: a 500-object template would otherwise move the whole list 500 times.
void Runtime::HookList::merge(const std::vector<Component*>& started) {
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
  for (size_t i = 0; i < list.items.size(); ++i) {
    Component* c = list.items[i].component;
    if (!c || !c->m_Enabled || !c->m_GameObject->m_ActiveInHierarchy) continue;
    call(c);
    if (list.items[i].component == c && (c->m_MissingHooks & bit)) {
      list.items[i].component = nullptr;
      list.dirty = true;
    }
  }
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

void Runtime::activateTree(GameObject* root) {
  std::vector<Component*> batch;
  std::vector<GameObject*> stack{root};
  while (!stack.empty()) {
    GameObject* go = stack.back();
    stack.pop_back();
    if (!go->m_ActiveSelf || go->m_Destroying || go->m_ActiveInHierarchy) continue;
    go->m_ActiveInHierarchy = true;
    for (size_t i = 1; i < go->m_Components.size(); ++i) batch.push_back(go->m_Components[i].get());
    const auto& kids = go->m_Transform->m_Children;
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back(&(*it)->gameObject());
  }
  wake(batch);
}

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
    if (c->m_Awoken) c->OnDestroy();
  }
  root->m_Transform->detachFromParent();
  // Children first, so no object outlives its parent even for a moment.
  for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
    GameObject* go = *it;
    go->m_Transform->m_Children.clear();
    go->m_Transform->m_Parent = nullptr;
    unregisterObject(go);
    delete go;
  }
}

void Runtime::destroyNow(Component* c) {
  if (c->m_Destroying || c == c->m_GameObject->m_Transform) return;
  c->m_Destroying = true;
  Ref<Component> ref(c);
  m_Routines->stopAllOf(c);
  if (c->m_EnableDelivered) {
    c->m_EnableDelivered = false;
    c->OnDisable();
  }
  if (!ref) return;
  removeFromFrame(c);
  if (c->m_Awoken) c->OnDestroy();
  if (!ref) return;
  auto& list = c->m_GameObject->m_Components;
  auto it = std::find_if(list.begin(), list.end(), [c](const std::unique_ptr<Component>& p) { return p.get() == c; });
  if (it != list.end()) list.erase(it);
}

void Runtime::processDestroyQueue() {
  for (int round = 0; round < 64 && !m_DestroyQueue.empty(); ++round) {
    std::vector<Ref<Object>> queue;
    queue.swap(m_DestroyQueue);
    for (Ref<Object>& ref : queue) {
      Object* o = ref.Get();
      if (!o) continue;
      if (auto* go = dynamic_cast<GameObject*>(o)) {
        destroyNow(go);
      } else if (auto* c = dynamic_cast<Component*>(o)) {
        destroyNow(c);
      }
    }
  }
}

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

void Runtime::UnloadScene() {
  std::vector<Ref<GameObject>> roots;
  for (auto& go : m_Storage)
    if (go && !go->m_Transform->m_Parent && !go->m_DontDestroyOnLoad) roots.emplace_back(go.get());
  for (auto& r : roots)
    if (GameObject* go = r.Get()) destroyNow(go);
}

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
  if (dt > t.maximumDeltaTime) dt = t.maximumDeltaTime;
  ++t.frameCount;
  t.unscaledDeltaTime = dt;
  t.unscaledTime += dt;
  t.deltaTime = dt * t.timeScale;
  t.time += t.deltaTime;

  forSystems([&](System* s) { s->EarlyUpdate(); });
  runStarts();
  fixedSteps();
  runHook(k_Update, [](Component* c) { c->Update(); });
  m_Routines->runPhase([&t](RoutineState& st) {
    if (st.frame >= t.frameCount) return false;  // a wait begun this frame resumes next frame at the earliest
    switch (st.kind) {
      case WaitKind::NextFrame: return true;
      case WaitKind::Seconds: return t.time >= st.until;
      case WaitKind::Realtime: return t.unscaledTime >= st.until;
      case WaitKind::Until: return !st.predicate || st.predicate();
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
    for (auto& td : m_TimedDestroy)
      if (td.target && t.time >= td.at) {
        m_DestroyQueue.push_back(td.target);
        td.target.Reset();
      }
    std::erase_if(m_TimedDestroy, [](const TimedDestroy& td) { return !td.target; });
  }
  processDestroyQueue();
  for (HookList& list : m_Hooks) list.compact();
  if (m_SystemsDirty) {
    std::erase(m_Systems, nullptr);
    m_SystemsDirty = false;
  }
  if (m_ObjectsDirty) compactObjects();
}

void Runtime::RunFrames(int n, float dt) {
  for (int i = 0; i < n && !m_QuitRequested; ++i) RunFrame(dt);
}

// ---------------------------------------------------------------------------------------------------------------
// Objects, components, transforms

GameObject::GameObject() = default;
GameObject::~GameObject() {
  // Components go before the object; the Transform last.
  while (m_Components.size() > 1) m_Components.pop_back();
  m_Components.clear();
}

GameObject* GameObject::Create(std::string name, Transform* parent) {
  return createInternal(std::move(name), parent, false);
}

GameObject* GameObject::createInternal(std::string name, Transform* parent, bool underConstruction) {
  Runtime& rt = Runtime::Current();
  auto* go = new GameObject();
  go->m_Name = std::move(name);
  go->m_UnderConstruction = underConstruction;
  rt.registerObject(go);
  auto t = std::make_unique<Transform>();
  t->m_GameObject = go;
  t->m_Sequence = rt.m_NextSequence++;
  t->m_Awoken = true;
  go->m_Transform = t.get();
  go->m_Components.push_back(std::move(t));
  if (parent) go->m_Transform->SetParent(parent, false);
  go->m_ActiveInHierarchy = !underConstruction && (!parent || parent->gameObject().m_ActiveInHierarchy);
  return go;
}

Component* GameObject::AddComponent(std::unique_ptr<Component> c, int executionOrder) {
  Component* raw = c.get();
  addComponent(std::move(c), executionOrder);
  return raw;
}

void GameObject::addComponent(std::unique_ptr<Component> c, int executionOrder) {
  Runtime& rt = Runtime::Current();
  Component* raw = c.get();
  raw->m_GameObject = this;
  raw->m_ExecutionOrder = executionOrder;
  raw->m_Sequence = rt.m_NextSequence++;
  m_Components.push_back(std::move(c));
  if (!m_UnderConstruction && m_ActiveInHierarchy && !m_Destroying) {
    std::vector<Component*> batch{raw};
    rt.wake(batch);
  }
}

void GameObject::SetActive(bool value) {
  if (m_ActiveSelf == value) return;
  m_ActiveSelf = value;
  if (m_UnderConstruction || m_Destroying) return;
  Transform* p = m_Transform->parent();
  bool parentActive = !p || p->gameObject().m_ActiveInHierarchy;
  if (!parentActive) return;
  Runtime& rt = Runtime::Current();
  if (value) {
    rt.activateTree(this);
  } else {
    rt.deactivateTree(this);
  }
}

Component::~Component() = default;

Transform& Component::transform() const { return *m_GameObject->m_Transform; }
const std::string& Component::name() const { return m_GameObject->name(); }
const std::string& Component::tag() const { return m_GameObject->tag(); }
bool Component::CompareTag(std::string_view t) const { return m_GameObject->CompareTag(t); }

bool Component::isActiveAndEnabled() const {
  return m_Enabled && m_GameObject && m_GameObject->m_ActiveInHierarchy && !m_Destroying;
}

void Component::SetEnabled(bool value) {
  if (m_Enabled == value) return;
  m_Enabled = value;
  if (!m_GameObject || m_GameObject->m_UnderConstruction || !m_GameObject->m_ActiveInHierarchy || m_Destroying)
    return;
  Runtime& rt = Runtime::Current();
  if (value) {
    if (!m_EnableDelivered && m_Awoken) {
      m_EnableDelivered = true;
      OnEnable();
    }
    rt.queueStart(this);
  } else if (m_EnableDelivered) {
    m_EnableDelivered = false;
    OnDisable();
  }
}

RoutineHandle Component::StartCoroutine(Routine routine) {
  if (!m_GameObject || !m_GameObject->m_ActiveInHierarchy || m_Destroying) {
    Debug::LogWarning("a routine cannot start on an inactive object: " + m_GameObject->name());
    return {};
  }
  return Runtime::Current().m_Routines->start(this, std::move(routine));
}

void Component::StopCoroutine(RoutineHandle handle) {
  auto& sched = *Runtime::Current().m_Routines;
  auto it = sched.byId.find(handle.id);
  if (it != sched.byId.end() && it->second->owner == this) sched.stop(it->second);
}

void Component::StopAllCoroutines() { Runtime::Current().m_Routines->stopAllOf(this); }

void Destroy(Object* target) {
  if (!target || !Runtime::HasCurrent()) return;
  Runtime::Current().m_DestroyQueue.emplace_back(target);
}

void Destroy(GameObject* target, float delaySeconds) {
  if (!target) return;
  Runtime& rt = Runtime::Current();
  rt.m_TimedDestroy.push_back({Ref<Object>(target), rt.m_Time.time + delaySeconds});
}

void DestroyImmediate(Object* target) {
  if (!target) return;
  Runtime& rt = Runtime::Current();
  if (auto* go = dynamic_cast<GameObject*>(target)) {
    rt.destroyNow(go);
  } else if (auto* c = dynamic_cast<Component*>(target)) {
    rt.destroyNow(c);
  }
}

// Transform ---------------------------------------------------------------------------------------------------

void Transform::markDirtySlow() {
  m_WorldDirty = true;
  ++m_Version;
  for (Transform* c : m_Children) c->markDirty();
}

void Transform::updateWorld() const {
  if (!m_Parent) {
    m_WorldPosition = m_LocalPosition;
    m_WorldRotation = m_LocalRotation;
    m_WorldScale = m_LocalScale;
  } else {
    const Vector3& pp = m_Parent->position();
    const Quaternion& pr = m_Parent->rotation();
    const Vector3& ps = m_Parent->lossyScale();
    m_WorldPosition = pp + pr * Vector3::Scale(ps, m_LocalPosition);
    m_WorldRotation = pr * m_LocalRotation;
    m_WorldScale = Vector3::Scale(ps, m_LocalScale);
  }
  m_WorldDirty = false;
}

Vector3 Transform::TransformPoint(const Vector3& local) const {
  return position() + rotation() * Vector3::Scale(lossyScale(), local);
}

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
  if (dir.sqrMagnitude() > 1e-12f) SetRotation(Quaternion::LookRotation(dir, up));
}

void Transform::detachFromParent() {
  if (!m_Parent) return;
  std::erase(m_Parent->m_Children, this);
  m_Parent = nullptr;
  markDirty();
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
  if (newParent == m_Parent) return;
  if (newParent && newParent->IsChildOf(this)) return;  // would make a cycle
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
    auto div = [](float a, float b) { return b == 0 ? a : a / b; };
    SetLocalScale({div(worldScale.x, ps.x), div(worldScale.y, ps.y), div(worldScale.z, ps.z)});
  }
  if (go.m_UnderConstruction || go.m_Destroying) return;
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

// ---------------------------------------------------------------------------------------------------------------
// Static views

namespace Time {
float deltaTime() { return Runtime::Current().time().deltaTime; }
float unscaledDeltaTime() { return Runtime::Current().time().unscaledDeltaTime; }
float fixedDeltaTime() { return Runtime::Current().time().fixedDeltaTime; }
double time() { return Runtime::Current().time().time; }
double unscaledTime() { return Runtime::Current().time().unscaledTime; }
double realtimeSinceStartup() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - g_ProcessStart).count();
}
float timeScale() { return Runtime::Current().time().timeScale; }
void SetTimeScale(float scale) { Runtime::Current().time().timeScale = std::max(0.f, scale); }
uint64_t frameCount() { return Runtime::Current().time().frameCount; }
}  // namespace Time

namespace Application {
int targetFrameRate() { return Runtime::Current().time().targetFrameRate; }
void SetTargetFrameRate(int fps) { Runtime::Current().time().targetFrameRate = fps; }
bool isDebugBuild() { return g_DebugBuild; }
void SetDebugBuild(bool value) { g_DebugBuild = value; }
bool isEditor() { return false; }
namespace {
bool g_BatchMode = false;
std::string g_DataPath = ".";
std::string g_LastURL;
}  // namespace
bool isBatchMode() { return g_BatchMode; }
void SetBatchMode(bool value) { g_BatchMode = value; }
const std::string& persistentDataPath() { return g_DataPath; }
void SetPersistentDataPath(std::string path) { g_DataPath = std::move(path); }
void OpenURL(const std::string& url) { g_LastURL = url; }
const std::string& LastOpenedURL() { return g_LastURL; }
}  // namespace Application

namespace Debug {
namespace {
void write(const char* level, std::string_view m) {
  if (!g_LogEnabled) return;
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
