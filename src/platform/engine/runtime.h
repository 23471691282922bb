#pragma once
// The runtime: owns the scene's objects, runs the frame loop, keeps time, schedules routines and hosts the systems
// (physics, input, tweens, rendering) that plug into fixed points of the frame.
//
// One frame:
//   systems' EarlyUpdate (input, pointer events) -> pending Starts -> fixed steps (FixedUpdate, systems' FixedStep:
//   physics and its callbacks; WaitForFixedUpdate routines) -> Update -> routines -> systems' AfterUpdate (tweens)
//   -> LateUpdate -> systems' LateUpdate (camera rig) -> systems' Render -> end-of-frame routines
//   -> deferred destruction.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/engine/object.h"
#include "platform/engine/routine.h"

namespace engine {

class GameObject;
class Component;
class Transform;

// A subsystem that runs at fixed points of the frame. Lower priority runs first within a point.
class System {
 public:
  virtual ~System() = default;
  virtual int Priority() const { return 0; }
  virtual void EarlyUpdate() {}
  virtual void FixedStep(float dt) {}
  virtual void AfterUpdate() {}
  virtual void LateUpdate() {}
  virtual void Render() {}
  virtual void FrameEnd() {}
};

struct TimeState {
  double time = 0;                // game time, seconds, scaled
  double unscaledTime = 0;        // seconds since start, not scaled (the "real time" of timers)
  double fixedTime = 0;
  float deltaTime = 0;
  float unscaledDeltaTime = 0;
  float timeScale = 1;
  float fixedDeltaTime = 0.02f;   // the physics step
  float maximumDeltaTime = 1.f / 3.f;  // a stall never runs hundreds of fixed steps
  int targetFrameRate = -1;
  uint64_t frameCount = 0;
  uint64_t fixedStepCount = 0;
  bool inFixedStep = false;
  double fixedAccumulator = 0;
};

// What a runtime that keeps its own services starts with: its asset folder and an empty cache, Random seeded with
// seed, the preference store in storeFile (empty: in memory, nothing written), the application flags at their
// defaults. A test made of one such runtime needs no tear-down.
struct RuntimeOptions {
  std::filesystem::path assetRoot;
  uint64_t seed = 0;
  std::filesystem::path storeFile;
};

class Runtime {
 public:
  // Makes itself the current runtime; the previous one comes back when this one is destroyed.
  // This one shares the services of the runtime it is made in, or the process's own when there is none: the
  // program sets the asset root, seed and store before or after making it, and both reach the same services.
  Runtime();
  // This one keeps its own services (assets, the preference store, Random, the application flags), made from
  // options on first use and gone with it; a plain Runtime made inside it shares them.
  explicit Runtime(RuntimeOptions options);
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  static Runtime& Current();
  static bool HasCurrent();

  // Runs one whole frame that lasted dt seconds of real time.
  void RunFrame(float dt);
  // Runs n frames of 1/60 s (the headless clock).
  void RunFrames(int n, float dt = 1.f / 60.f);

  TimeState& time() { return m_Time; }

  // Objects in scene order (creation order of the live objects).
  const std::vector<GameObject*>& Objects();
  // Destroys every object not marked to survive scene loads, at once.
  void UnloadScene();
  // Destroys every object, survivors included; the runtime's destructor does this too.
  void DestroyAll();

  void AddSystem(System* system);
  void RemoveSystem(System* system);
  // One instance of T per runtime, created on first use and destroyed with the runtime. If T is a System it is
  // added to the frame.
  template <class T>
  T& Service() {
    auto it = m_Services.find(std::type_index(typeid(T)));
    if (it != m_Services.end()) return *static_cast<T*>(it->second.get());
    T* made;
    if constexpr (std::is_constructible_v<T, const RuntimeOptions&>)
      made = new T(m_Options ? *m_Options : RuntimeOptions{});
    else
      made = new T();
    auto holder = std::shared_ptr<void>(made, [](void* p) { delete static_cast<T*>(p); });
    T* raw = static_cast<T*>(holder.get());
    m_Services.emplace(std::type_index(typeid(T)), holder);
    m_ServiceOrder.push_back(holder);
    if constexpr (std::is_base_of_v<System, T>) AddSystem(raw);
    return *raw;
  }
  template <class T>
  T* FindService() {
    auto it = m_Services.find(std::type_index(typeid(T)));
    return it == m_Services.end() ? nullptr : static_cast<T*>(it->second.get());
  }

  // A shared service (the asset store, Random, ...): the one of the nearest runtime that keeps its own, else the
  // process's, which exists before any runtime and outlives them all. Made from the options on first use.
  template <class T>
  static T& Shared() {
    if (Runtime* owner = g_ServiceOwner) return owner->Service<T>();
    static T s_Process;
    return s_Process;
  }
  const RuntimeOptions* options() const { return m_Options.get(); }

  bool IsQuitting() const { return m_Quitting; }
  void Quit() { m_QuitRequested = true; }
  bool QuitRequested() const { return m_QuitRequested; }
  // Tells every active, enabled component once per change (OnApplicationPause); the window calls it.
  void SetApplicationPaused(bool i_Paused);
  bool IsApplicationPaused() const { return m_ApplicationPaused; }

  // Used by routine handles and waits.
  uint64_t Internal_RoutineStamp() const;
  bool Internal_RoutineAlive(uint64_t id) const;

 private:
  friend class GameObject;
  friend class Component;
  friend class Transform;
  friend class TemplateInstantiator;
  friend struct RoutineScheduler;
  friend void Destroy(Object*);
  friend void Destroy(GameObject*, float);
  friend void DestroyImmediate(Object*);

  void registerObject(GameObject* go);
  void unregisterObject(GameObject* go);
  void wake(std::vector<Component*>& batch);
  void queueStart(Component* c);
  void runStarts();
  void addToFrame(Component* c);
  void destroyNow(GameObject* go);
  void destroyNow(Component* c);
  void deactivateTree(GameObject* go);
  void removeFromFrame(Component* c);
  void activateTree(GameObject* go);
  void processDestroyQueue();
  void fixedSteps();
  void compactObjects();

  TimeState m_Time;
  std::vector<std::unique_ptr<GameObject>> m_Storage;  // owner; may hold nulls until compacted
  std::vector<GameObject*> m_Objects;
  bool m_ObjectsDirty = false;
  // Started components in execution order, one list per per-frame hook. A component whose class does not override
  // a hook drops out of that list the first time it runs, so empty hooks cost nothing frame after frame.
  struct HookEntry {
    Component* component;  // null once removed; the keys stay so the list remains searchable
    int order;
    uint64_t sequence;
  };
  struct HookList {
    std::vector<HookEntry> items;
    bool dirty = false;
    void merge(const std::vector<Component*>& started);
    void remove(Component* c);
    void compact();
  };
  enum Hook { k_FixedUpdate, k_Update, k_LateUpdate, k_HookCount };
  HookList m_Hooks[k_HookCount];
  template <class Call>
  void runHook(Hook hook, Call&& call);
  std::vector<Component*> m_StartQueue;
  std::vector<Ref<Object>> m_DestroyQueue;
  struct TimedDestroy {
    Ref<Object> target;
    double at;
  };
  std::vector<TimedDestroy> m_TimedDestroy;
  std::vector<System*> m_Systems;
  bool m_SystemsDirty = false;
  int m_SystemDepth = 0;
  std::vector<System*> m_PendingSystems;
  template <class Call>
  void forSystems(Call&& call);
  std::unordered_map<std::type_index, std::shared_ptr<void>> m_Services;
  std::vector<std::shared_ptr<void>> m_ServiceOrder;
  std::unique_ptr<struct RoutineScheduler> m_Routines;
  uint64_t m_NextSequence = 1;
  bool m_Quitting = false;
  bool m_QuitRequested = false;
  bool m_ApplicationPaused = false;
  Runtime* m_Previous = nullptr;
  std::unique_ptr<RuntimeOptions> m_Options;  // null: shares its services
  Runtime* m_PreviousOwner = nullptr;
  static inline Runtime* g_ServiceOwner = nullptr;
};

// Static views of the current runtime's clock, as gameplay code expects them.
namespace Time {
float deltaTime();
float unscaledDeltaTime();
float fixedDeltaTime();
double time();
double unscaledTime();
double realtimeSinceStartup();
float timeScale();
void SetTimeScale(float scale);
uint64_t frameCount();
}  // namespace Time

namespace Application {
int targetFrameRate();
void SetTargetFrameRate(int fps);
// Debug build of the game (the release preset keeps assertions but is not a debug build).
bool isDebugBuild();
void SetDebugBuild(bool value);  // tests and the command line
bool isEditor();
// Nothing is drawn (the headless runner, benchmarks): work whose only reader is a renderer may be left undone, as by
// an animator that culls its transforms. Off unless the program says so.
bool isBatchMode();
void SetBatchMode(bool value);
// The folder that holds the player's data (--data-dir); empty until the program sets it.
const std::string& persistentDataPath();
void SetPersistentDataPath(std::string path);
// Opens an address the game built in the system's browser. It goes to the installed opener, which checks it and
// hands it to the backend; with no opener it is only recorded.
void OpenURL(const std::string& url);
// The last address OpenURL was asked for, whether or not it opened (tests).
const std::string& LastOpenedURL();
// The checks in front of the backend (the services' URL opener installs itself); empty: record only.
void SetURLOpener(std::function<void(const std::string& url)> opener);
// What really opens an address (the window: the system's browser); false with the reason when it could not.
// OpenURL never calls it directly, only the opener does, so nothing unchecked reaches it.
using URLBackend = std::function<bool(const std::string& url, std::string& error)>;
void SetURLBackend(URLBackend backend);
const URLBackend& urlBackend();
}  // namespace Application

// The engine log: one line per message on stderr until switched off.
namespace Debug {
void Log(std::string_view message);
void LogWarning(std::string_view message);
void LogError(std::string_view message);
void SetLogEnabled(bool enabled);
bool IsLogEnabled();
}  // namespace Debug

}  // namespace engine
