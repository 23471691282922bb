#pragma once
// The key-value preference store: typed values (int, float, string) under string keys, kept in one SQLite file.
// Every Set and Delete is durable when it returns, so a crash or a killed process loses nothing that was reported
// as written. Two exceptions, each said once on stderr: a save that fails (full disk) leaves the key as it was;
// a save that finds the file locked by another process waits at most a few milliseconds, keeps the change in
// memory and writes it together with the next save that gets through, or on close. Reads come from an in-memory
// copy kept in step with the file. Not thread-safe: use it from the main thread.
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
  // Opens or creates the store file, creating missing parent folders. Never throws; each outcome but a clean
  // open says one stderr line.
  // - Corrupt (SQLite answers corrupt or not-a-database, or the quick check fails), and no other process has it
  //   open: the file is renamed to <name>.damaged-<YYYYMMDD-HHMMSS, UTC> beside it, with its -wal/-shm
  //   companions, and never deleted; every row that could still be read is copied into a fresh file.
  // - Unusable but not corrupt (an I/O error, a full disk, read-only, busy or locked, not a regular file, another
  //   program's database, a prefs table this version cannot write): the file is left as it is and the store runs
  //   in memory for the session, holding the rows that could be read.
  // - A row that cannot be read (a value of the wrong kind or out of range, an unknown type) is skipped and left
  //   in the file; its key reads the default until it is set again.
  // Additions to the file are tolerated: other tables, indexes, triggers, columns with defaults, another
  // user_version or application_id. The application id only tells a blank file from someone else's database: a
  // file with a usable prefs table is used whatever its id (a later version or a tool may have changed it), and
  // one without, that has other tables and no id or another id, is not ours to add a table to or to move.
  // An empty path means an in-memory store.
  static std::unique_ptr<PrefsStore> Open(const std::filesystem::path& file);

  // What a tool sees in a store file, read without changing it: no file is created, converted, renamed or
  // written, and no lock is taken that would hold up a game saving to it (beside a running game's -wal, SQLite may
  // add the -shm index if it is missing). `error` is empty when every row was read; otherwise it is one line, and
  // `entries` holds the rows that could be read.
  struct Contents {
    std::vector<Entry> entries;
    std::string error;
  };
  static Contents Read(const std::filesystem::path& file);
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

  // Groups writes: every Set and Delete until Commit reaches the file in one SQLite transaction, all or
  // nothing. Reads see the pending values at once. Destroyed without Commit: the pending writes are undone
  // in memory and in the file. Not nestable.
  // Nothing reaches the file before Commit. Commit's true means the writes stand: durable; or, while another
  // process holds the file's lock, kept in memory to be written all together with the next save that gets
  // through; or the store runs from memory. False always means undone. The store must outlive the transaction.
  class Transaction {
   public:
    explicit Transaction(PrefsStore& store);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    bool Commit();  // true when durable; false (and the writes undone, one stderr line) when the file refused

   private:
    PrefsStore& m_Store;
    bool m_Done = false;
  };

 private:
  struct Impl;
  explicit PrefsStore(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> m_Impl;
};

// The store the game's code uses: a shared service of the runtime (see RuntimeOptions). Until Open is called the
// process's is an in-memory store.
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
