#pragma once
// Registry of the component and asset classes that data files may name, and the per-class execution order.
//
// In a header:   class GameManager : public ... { ENGINE_EXECUTION_ORDER(-70) ... };   (optional; default 0)
// In the .cpp:   ENGINE_REGISTER_COMPONENT(QB::Game::Managers::GameManager)
//
// Data files name a class by its short name ("GameManager"); the full dotted name
// ("QB.Game.Managers.GameManager") names objects created on demand.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>

namespace engine {

class Component;
class Asset;

struct ExecutionOrderAttribute {
  constexpr explicit ExecutionOrderAttribute(int order) : ExecutionOrder(order) {}
  const int ExecutionOrder;
};

// Start-up and per-frame hooks of a lower order run before those of a higher one. Subclasses inherit their base's
// order unless they declare their own.
#define ENGINE_EXECUTION_ORDER(value) \
 public:                              \
  static constexpr ::engine::ExecutionOrderAttribute k_ExecutionOrderAttribute{value};

template <class T>
constexpr int ExecutionOrderOf() {
  if constexpr (requires { T::k_ExecutionOrderAttribute; }) {
    return T::k_ExecutionOrderAttribute.ExecutionOrder;
  } else {
    return 0;
  }
}

struct TypeEntry {
  std::string shortName;
  std::string fullName;
  std::type_index type;
  int executionOrder = 0;
  bool isAsset = false;
  std::function<std::unique_ptr<Component>()> makeComponent;
  std::function<std::unique_ptr<Asset>()> makeAsset;
};

class TypeRegistry {
 public:
  static const TypeEntry* FindByName(std::string_view shortName);
  static const TypeEntry* Find(std::type_index type);
  // Full dotted name of a class: the registered one, else a readable form of the compiler's name.
  static std::string FullName(std::type_index type);
  static void Add(TypeEntry entry);  // fatal on a duplicate short name: data files must be unambiguous
  template <class T>
  static std::string FullName() {
    return FullName(std::type_index(typeid(T)));
  }
};

namespace detail {
std::string ShortNameOf(std::string_view qualified);
std::string DottedNameOf(std::string_view qualified);

template <class T>
struct ComponentRegistrar {
  explicit ComponentRegistrar(const char* qualified) {
    TypeRegistry::Add(TypeEntry{ShortNameOf(qualified), DottedNameOf(qualified), std::type_index(typeid(T)),
                                ExecutionOrderOf<T>(), false, [] { return std::unique_ptr<Component>(new T()); },
                                nullptr});
  }
};
template <class T>
struct AssetRegistrar {
  explicit AssetRegistrar(const char* qualified) {
    TypeRegistry::Add(TypeEntry{ShortNameOf(qualified), DottedNameOf(qualified), std::type_index(typeid(T)), 0, true,
                                nullptr, [] { return std::unique_ptr<Asset>(new T()); }});
  }
};
}  // namespace detail

#define ENGINE_CONCAT_INNER(a, b) a##b
#define ENGINE_CONCAT(a, b) ENGINE_CONCAT_INNER(a, b)
#define ENGINE_REGISTER_COMPONENT(Type) \
  static const ::engine::detail::ComponentRegistrar<Type> ENGINE_CONCAT(s_Registrar_, __LINE__)(#Type)
#define ENGINE_REGISTER_ASSET(Type) \
  static const ::engine::detail::AssetRegistrar<Type> ENGINE_CONCAT(s_Registrar_, __LINE__)(#Type)

}  // namespace engine
