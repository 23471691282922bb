#pragma once
// The key-value preference store: typed values (int, float, string) under string keys, kept in one SQLite file.
// Every Set and Delete is durable when it returns, so a crash or a killed process loses nothing that was reported
// as written. A save that fails (full disk) leaves the key as it was and says so on stderr. Reads come from an
// in-memory copy kept in step with the file. Not thread-safe: use it from the main thread.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine::prefs {

enum class ValueType { Int, Float, String };

struct Entry {
  std::string key;
  ValueType type;
  int intValue = 0;
  float floatValue = 0;
  std::string stringValue;
};

class PrefsStore {
 public:
  // Opens or creates the store file, creating missing parent folders. Never throws. A damaged or unusable file
  // (not a database, failed quick check, foreign schema, unreadable) is renamed to <name>.damaged-<YYYYMMDD-HHMMSS,
  // UTC> beside it, with its -wal/-shm companions, one stderr line says so, and the store starts empty; the damaged
  // file is never deleted. If no fresh file can be created either, the store lives in memory (one stderr line).
  // An empty path means an in-memory store.
  static std::unique_ptr<PrefsStore> Open(const std::filesystem::path& file);
  ~PrefsStore();
  PrefsStore(const PrefsStore&) = delete;
  PrefsStore& operator=(const PrefsStore&) = delete;

  // Getters return the default when the key is missing or holds another type; values are never converted.
  int GetInt(std::string_view key, int defaultValue = 0) const;
  float GetFloat(std::string_view key, float defaultValue = 0) const;
  std::string GetString(std::string_view key, std::string_view defaultValue = "") const;
  // A Set replaces the key's value and its type.
  void SetInt(std::string_view key, int value);
  void SetFloat(std::string_view key, float value);
  void SetString(std::string_view key, std::string_view value);
  bool HasKey(std::string_view key) const;
  void DeleteKey(std::string_view key);
  void DeleteAll();
  // Every stored key, sorted by its bytes.
  std::vector<Entry> Entries() const;
  // The file behind the store; empty for an in-memory store (including the fallback when no file could be made).
  const std::filesystem::path& Path() const;

 private:
  struct Impl;
  explicit PrefsStore(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> m_Impl;
};

// The process-wide store the game's code uses. Until Open is called it is an in-memory store.
class PlayerPrefs {
 public:
  // Replaces the current store; the previous one is closed first, so reopening the same file is safe.
  static void Open(const std::filesystem::path& file);
  static void UseInMemory();
  static PrefsStore& Store();

  static int GetInt(std::string_view key, int defaultValue = 0) { return Store().GetInt(key, defaultValue); }
  static float GetFloat(std::string_view key, float defaultValue = 0) { return Store().GetFloat(key, defaultValue); }
  static std::string GetString(std::string_view key, std::string_view defaultValue = "") {
    return Store().GetString(key, defaultValue);
  }
  static void SetInt(std::string_view key, int value) { Store().SetInt(key, value); }
  static void SetFloat(std::string_view key, float value) { Store().SetFloat(key, value); }
  static void SetString(std::string_view key, std::string_view value) { Store().SetString(key, value); }
  static bool HasKey(std::string_view key) { return Store().HasKey(key); }
  static void DeleteKey(std::string_view key) { Store().DeleteKey(key); }
  static void DeleteAll() { Store().DeleteAll(); }
};

}  // namespace engine::prefs
