// Arbitrary bytes as the remote service's answer, read and then applied to an in-memory store. Beyond not crashing,
// the reader keeps its word: an unusable answer gives no values and one message; a usable one gives only known keys,
// each once and with a value of its key's type, and every message is one line. What it gives then reads back.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "fuzz_input.h"
#include "platform/prefs/prefs_store.h"
#include "remote/firebase_remote_config.h"

namespace {

using Base = TovrinSDKSlim::FirebaseRemoteConfigBase;

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "fuzz_remote: %s\n", what.c_str());
  std::abort();
}

// Key to the index of its type in ConfigValue, from the defaults map.
const std::map<std::string, std::size_t>& keyTypes() {
  static const std::map<std::string, std::size_t> s_Types = [] {
    QB::Game::Data::FirebaseRemoteConfig values;
    values.SetDefaults();
    std::map<std::string, std::size_t> types;
    for (const auto& [key, value] : values.ConfigDefaults) types[key] = value.index();
    return types;
  }();
  return s_Types;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static QB::Game::Data::FirebaseRemoteConfig s_Values;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const Base::RemoteAnswer answer = s_Values.ReadAnswer(text);

  for (const std::string& message : answer.messages)
    if (message.empty() || message.find('\n') != std::string::npos) fail("a message that is not one line");
  if (!answer.ok) {
    if (!answer.values.empty()) fail("values from an unusable answer");
    if (answer.messages.size() != 1) fail("an unusable answer not said in exactly one line");
    fuzz::Rejected(answer.messages[0].c_str());
    return 0;
  }
  std::set<std::string> seen;
  for (const auto& [key, value] : answer.values) {
    auto type = keyTypes().find(key);
    if (type == keyTypes().end()) fail("an unknown key kept: " + key);
    if (type->second != value.index()) fail("a value of another type kept for " + key);
    if (!seen.insert(key).second) fail("a key kept twice: " + key);
  }

  engine::prefs::PlayerPrefs::DeleteAll();
  s_Values.ApplyValues(answer.values);
  s_Values.ConfigDefaults.clear();
  s_Values.SetDefaults();
  for (const auto& [key, value] : answer.values)
    for (const auto& [current, now] : s_Values.ConfigDefaults)
      if (current == key && !(now == value)) fail("an applied value does not read back: " + key);
  return 0;
}
