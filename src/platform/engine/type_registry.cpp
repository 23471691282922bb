/*
 * Keeps the registered classes in two tables, one from short name to entry and one from C++ type
 * to short name. Registrars fill them through Add during static initialisation, and lookups by
 * type go through the name table, so each entry is stored once. Entries are not removed here and
 * map nodes do not move, so returned pointers stay valid.
 */
#include "platform/engine/type_registry.h"

#include <cxxabi.h>

#include <cstdlib>
#include <map>
#include <unordered_map>

#include "platform/engine/assert.h"

namespace engine {

namespace {
struct Tables {
  std::map<std::string, TypeEntry, std::less<>> byName;
  std::unordered_map<std::type_index, std::string> nameOfType;
};
Tables& tables() {
  static Tables t;  // function-local: registrars in other files run before main in any order
  return t;
}
}  // namespace

namespace detail {
// "QB::Game::Door" gives "Door"; a name without "::" comes back whole, minus leading spaces.
std::string ShortNameOf(std::string_view qualified) {
  size_t p = qualified.rfind("::");
  std::string_view s = p == std::string_view::npos ? qualified : qualified.substr(p + 2);
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  return std::string(s);
}
// "QB::Game::Door" gives "QB.Game.Door". Spaces are dropped, and a leading "::" adds no dot.
std::string DottedNameOf(std::string_view qualified) {
  std::string out;
  for (size_t i = 0; i < qualified.size(); ++i) {
    if (qualified[i] == ' ') continue;
    if (qualified[i] == ':' && i + 1 < qualified.size() && qualified[i + 1] == ':') {
      if (!out.empty()) out += '.';
      ++i;
    } else {
      out += qualified[i];
    }
  }
  return out;
}
}  // namespace detail

const TypeEntry* TypeRegistry::FindByName(std::string_view shortName) {
  auto& t = tables();
  auto it = t.byName.find(shortName);
  return it == t.byName.end() ? nullptr : &it->second;
}

const TypeEntry* TypeRegistry::Find(std::type_index type) {
  auto& t = tables();
  auto it = t.nameOfType.find(type);
  return it == t.nameOfType.end() ? nullptr : FindByName(it->second);
}

std::string TypeRegistry::FullName(std::type_index type) {
  if (const TypeEntry* e = Find(type)) return e->fullName;
  int status = 0;
  // The buffer comes from malloc, so it is copied into a string and then freed; on failure the raw
  // type name is used.
  char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string name = status == 0 && demangled ? demangled : type.name();
  std::free(demangled);
  return detail::DottedNameOf(name);
}

void TypeRegistry::Add(TypeEntry entry) {
  auto& t = tables();
  if (auto it = t.byName.find(entry.shortName); it != t.byName.end()) {
    // Registering the same class again is harmless and keeps the first entry; only a different
    // class under that name is fatal.
    if (it->second.type == entry.type) return;
    ENGINE_FATAL("two classes registered under the name " + entry.shortName + " (" + it->second.fullName + ", " +
                 entry.fullName + ")");
  }
  t.nameOfType.emplace(entry.type, entry.shortName);
  // The key is copied first, because the entry holding the name is moved in the same call.
  std::string key = entry.shortName;
  t.byName.emplace(std::move(key), std::move(entry));
}

}  // namespace engine
