/*
 * Checks what a store promises on a healthy file or purely in memory: values keep their type and
 * exact content, deletions last, and a group of writes stands or falls as a whole. Most tests
 * write through one store, let it go out of scope or reset it, and then open the same file again,
 * so the second look depends on what was saved. `ExpectHolds` makes that comparison for whole
 * stores, while `IntsInFile` looks at the file during an open transaction. `PlayerPrefs` keeps one
 * current store for the process, so tests that use it have to leave it in memory.
 */
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include <sqlite3.h>

#include "prefs_test_support.h"

namespace engine::prefs {
namespace {

namespace fs = std::filesystem;
using testing_support::TempDirTest;

// `type` says which of the three value fields counts; these helpers leave the other two at zero or
// empty, and `ExpectHolds` does not compare them.
Entry IntEntry(std::string key, int value) {
  return {std::move(key), ValueType::Int, value, 0, {}};
}
Entry FloatEntry(std::string key, float value) {
  return {std::move(key), ValueType::Float, 0, value, {}};
}
Entry StringEntry(std::string key, std::string value) {
  return {std::move(key), ValueType::String, 0, 0, value};
}

// Bitwise for floats, so -0 stays -0; any NaN matches NaN.
bool SameFloat(float a, float b) {
  // With == a lost sign would go unnoticed, as -0.0f == 0.0f is true, and a correctly stored NaN
  // would fail, as NaN never equals itself.
  return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0;
}

// Checks each entry twice, through `Entries()` and through the getter for its type. `expected`
// must be sorted by key bytes and complete, since entries are matched by index and an extra row
// fails the size check.
void ExpectHolds(const PrefsStore& store, const std::vector<Entry>& expected) {
  std::vector<Entry> actual = store.Entries();
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    const Entry& want = expected[i];
    SCOPED_TRACE("key \"" + want.key + "\"");
    EXPECT_EQ(actual[i].key, want.key);
    EXPECT_EQ(actual[i].type, want.type);
    EXPECT_TRUE(store.HasKey(want.key));
    switch (want.type) {
      case ValueType::Int:
        EXPECT_EQ(actual[i].intValue, want.intValue);
        // The defaults here and below differ from the values the tests expect, so a getter that
        // falls back to its default is noticed.
        EXPECT_EQ(store.GetInt(want.key, 12345), want.intValue);
        break;
      case ValueType::Float:
        EXPECT_TRUE(SameFloat(actual[i].floatValue, want.floatValue)) << actual[i].floatValue;
        EXPECT_TRUE(SameFloat(store.GetFloat(want.key, 12345.f), want.floatValue));
        break;
      case ValueType::String:
        EXPECT_EQ(actual[i].stringValue, want.stringValue);
        EXPECT_EQ(store.GetString(want.key, "default"), want.stringValue);
        break;
    }
  }
}

class PrefsStoreTest : public TempDirTest {};

TEST_F(PrefsStoreTest, ValuesOfEveryTypeSurviveReopen) {
  // Sorted by key bytes, which is the order Entries() promises.
  const std::vector<Entry> expected = {
      IntEntry("", 5),
      FloatEntry("float.denormal", std::numeric_limits<float>::denorm_min()),
      FloatEntry("float.inf", std::numeric_limits<float>::infinity()),
      FloatEntry("float.max", FLT_MAX),
      FloatEntry("float.minus-inf", -std::numeric_limits<float>::infinity()),
      FloatEntry("float.minus-zero", -0.0f),
      FloatEntry("float.nan", std::numeric_limits<float>::quiet_NaN()),
      FloatEntry("float.tenth", 0.1f),
      IntEntry("int.max", INT_MAX),
      IntEntry("int.min", INT_MIN),
      IntEntry("int.minus-one", -1),
      IntEntry("int.zero", 0),
      StringEntry(std::string("k\0ey", 4), "nul in the key"),
      StringEntry("str.big", std::string(300000, 'z')),
      StringEntry("str.empty", ""),
      StringEntry("str.nul", std::string("a\0b", 3)),
      StringEntry("str.utf8",
                  "Gr\xC3\xB6\xC3\x9F"
                  "e \xE2\x98\x83"),
      StringEntry("switched", "now a string"),
  };
  // Nested folders that do not exist yet.
  const fs::path file = m_Dir / "a" / "b" / "prefs.sqlite3";
  {
    auto store = OpenQuietly(file);
    // The key takes all three types in turn, Int, Float and then String from the list, and must
    // end up as one entry of the last type.
    store->SetInt("switched", 7);
    store->SetFloat("switched", 7.5f);
    // Gives the later empty strings something to overwrite: the one from the list first, then a
    // view without a data pointer.
    store->SetString("str.empty", "not empty yet");
    for (const Entry& e : expected) testing_support::Put(*store, e);
    store->SetString("str.empty", std::string_view{});
    // A default-constructed view has no data pointer and is still the empty key.
    store->SetInt("", 4);
    // Replaces the 4 written through "" just above, so both spellings must reach the same row,
    // listed once with the value 5.
    store->SetInt(std::string_view{}, 5);
    ExpectHolds(*store, expected);
  }
  // The first store closed with its block, so these entries come from the file.
  auto reopened = OpenQuietly(file);
  ExpectHolds(*reopened, expected);
}

TEST_F(PrefsStoreTest, GettersReturnTheDefaultForMissingKeysAndOtherTypes) {
  {
    auto store = OpenQuietly(m_File);
    store->SetInt("i", 3);
    store->SetFloat("f", 2.5f);
    store->SetString("s", "text");
  }
  // The same three values in a store that never had a file, so that both kinds go through
  // identical checks.
  auto fresh = PrefsStore::Open({});
  fresh->SetInt("i", 3);
  fresh->SetFloat("f", 2.5f);
  fresh->SetString("s", "text");
  auto reopened = OpenQuietly(m_File);
  for (const PrefsStore* store : {fresh.get(), reopened.get()}) {
    SCOPED_TRACE(store->Path().empty() ? "in memory" : "from file");
    // "f" and "s" exist with another type. Getters do not convert: `GetInt("f", 9)` gives 9, not 2
    // from the stored 2.5.
    for (const char* key : {"missing", "f", "s"}) {
      EXPECT_EQ(store->GetInt(key, 9), 9) << key;
      EXPECT_EQ(store->GetInt(key), 0) << key;
    }
    for (const char* key : {"missing", "i", "s"}) {
      EXPECT_EQ(store->GetFloat(key, 1.5f), 1.5f) << key;
      EXPECT_EQ(store->GetFloat(key), 0.f) << key;
    }
    for (const char* key : {"missing", "i", "f"}) {
      EXPECT_EQ(store->GetString(key, "fallback"), "fallback") << key;
      EXPECT_EQ(store->GetString(key), "") << key;
    }
    EXPECT_FALSE(store->HasKey("missing"));
    EXPECT_EQ(store->GetInt("i", 9), 3);
  }
}

TEST_F(PrefsStoreTest, DeletionsPersist) {
  {
    auto store = OpenQuietly(m_File);
    store->SetInt("a", 1);
    store->SetFloat("b", 2);
    store->SetString("c", "3");
    store->DeleteKey("b");
    // Deleting a key that does not exist must do nothing and leave the others alone.
    store->DeleteKey("never-there");
    EXPECT_FALSE(store->HasKey("b"));
    EXPECT_TRUE(store->HasKey("a"));
  }
  {
    auto store = OpenQuietly(m_File);
    ExpectHolds(*store, {IntEntry("a", 1), StringEntry("c", "3")});
    // The next block opens the file again to show that the rows are gone there too, and that an
    // emptied file still takes new ones.
    store->DeleteAll();
    EXPECT_TRUE(store->Entries().empty());
  }
  {
    auto store = OpenQuietly(m_File);
    EXPECT_TRUE(store->Entries().empty());
    store->SetInt("after", 4);
  }
  ExpectHolds(*OpenQuietly(m_File), {IntEntry("after", 4)});
}

TEST_F(PrefsStoreTest, EmptyPathKeepsEverythingInMemory) {
  auto store = PrefsStore::Open({});
  store->SetString("k", "v");
  EXPECT_EQ(store->GetString("k"), "v");
  EXPECT_TRUE(store->Path().empty());
  // Opened while the first store still holds "k": two stores without a path share nothing.
  EXPECT_TRUE(PrefsStore::Open({})->Entries().empty());
}

TEST_F(PrefsStoreTest, PlayerPrefsSwitchesStoresWithoutLosingTheFile) {
  // The current store outlives a single test, so this one starts from an empty store in memory and
  // returns to memory at the end.
  PlayerPrefs::UseInMemory();
  EXPECT_TRUE(PlayerPrefs::Store().Path().empty());
  PlayerPrefs::SetInt("scratch", 1);

  PlayerPrefs::Open(m_File);
  EXPECT_FALSE(PlayerPrefs::HasKey("scratch"));
  PlayerPrefs::SetInt("coins", 12);
  PlayerPrefs::SetFloat("volume", 0.25f);
  PlayerPrefs::SetString("name", "sumo");
  PlayerPrefs::DeleteKey("volume");

  // Opens the same file again while it is the current one; what was written or deleted before must
  // show.
  PlayerPrefs::Open(m_File);
  EXPECT_EQ(PlayerPrefs::GetInt("coins"), 12);
  EXPECT_EQ(PlayerPrefs::GetString("name"), "sumo");
  EXPECT_EQ(PlayerPrefs::GetFloat("volume", -1.f), -1.f);

  PlayerPrefs::UseInMemory();
  EXPECT_FALSE(PlayerPrefs::HasKey("coins"));
  // Empties just the current store in memory. Opening the file below still finds 12 coins.
  PlayerPrefs::DeleteAll();

  PlayerPrefs::Open(m_File);
  EXPECT_EQ(PlayerPrefs::GetInt("coins"), 12);
  PlayerPrefs::UseInMemory();
}

// What another connection sees in the file at this moment.
std::map<std::string, int> IntsInFile(const fs::path& file) {
  std::map<std::string, int> ints;
  for (const Entry& e : PrefsStore::Read(file).entries) {
    // Other types are left out, so callers can compare the whole map with the integers they
    // expect.
    if (e.type == ValueType::Int) ints[e.key] = e.intValue;
  }
  return ints;
}

TEST_F(PrefsStoreTest, ATransactionReachesTheFileOnlyAtCommitAndAllTogether) {
  auto store = OpenQuietly(m_File);
  store->SetInt("coins", 10);
  store->SetInt("level", 3);
  store->SetInt("gone", 1);
  {
    // Until the commit there are two views: this store's getters already give 60 coins and no
    // "gone", while another connection still reads 10 coins and "gone".
    PrefsStore::Transaction award(*store);
    store->SetInt("coins", 60);
    store->SetInt("level", 4);
    store->DeleteKey("gone");
    EXPECT_EQ(store->GetInt("coins"), 60);
    EXPECT_EQ(store->GetInt("level"), 4);
    EXPECT_FALSE(store->HasKey("gone"));
    EXPECT_EQ(IntsInFile(m_File), (std::map<std::string, int>{{"coins", 10}, {"gone", 1}, {"level", 3}}));
    EXPECT_TRUE(award.Commit());
    // The update of two keys and the deletion of a third appear together, with the transaction
    // object still alive.
    EXPECT_EQ(IntsInFile(m_File), (std::map<std::string, int>{{"coins", 60}, {"level", 4}}));
  }
  store.reset();
  ExpectHolds(*OpenQuietly(m_File), {IntEntry("coins", 60), IntEntry("level", 4)});
}

TEST_F(PrefsStoreTest, ATransactionLeftWithoutCommitIsUndone) {
  const std::vector<Entry> before = {IntEntry("coins", 10), StringEntry("name", "sumo")};
  auto store = OpenQuietly(m_File);
  for (const Entry& e : before) testing_support::Put(*store, e);
  // Variant 1 also wipes the store in the middle of the group, so undoing it must bring back rows
  // the group never named. The second round builds on whatever the first left behind.
  for (int variant = 0; variant < 2; ++variant) {
    // Destroyed at the end of each round without `Commit()`, which is what triggers the undo.
    PrefsStore::Transaction award(*store);
    store->SetInt("coins", 60);
    store->SetFloat("new", 1.5f);
    store->DeleteKey("name");
    if (variant == 1) store->DeleteAll();
    store->SetInt("after-all", 1);
  }
  ExpectHolds(*store, before);
  store.reset();
  ExpectHolds(*OpenQuietly(m_File), before);
}

// A foreign trigger that refuses one key: the file rejects the whole group, so none of it may stand.
TEST_F(PrefsStoreTest, ATransactionTheFileRefusesIsUndoneWithOneLine) {
  // This temporary store creates the table and closes at the end of the statement; the trigger
  // needs an existing `prefs` table to attach to.
  OpenQuietly(m_File)->SetInt("coins", 10);
  testing_support::Sql(m_File,
                       "CREATE TRIGGER refuse BEFORE INSERT ON prefs WHEN NEW.key = 'refused' "
                       "BEGIN SELECT RAISE(ABORT, 'not this one'); END");
  auto store = OpenQuietly(m_File);
  ::testing::internal::CaptureStderr();
  bool committed = true;
  {
    PrefsStore::Transaction award(*store);
    // An acceptable write comes first, so the check for 10 coins below shows that it is undone
    // along with the refused one.
    store->SetInt("coins", 60);
    store->SetInt("refused", 1);
    committed = award.Commit();
  }
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(committed);
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  // The text passed to RAISE must reach the message, so the line names the reason SQLite gave.
  EXPECT_NE(err.find("not this one"), std::string::npos) << err;
  ExpectHolds(*store, {IntEntry("coins", 10)});
  // The store goes on: the next group is written.
  {
    PrefsStore::Transaction award(*store);
    store->SetInt("coins", 70);
    EXPECT_TRUE(award.Commit());
  }
  store.reset();
  ExpectHolds(*OpenQuietly(m_File), {IntEntry("coins", 70)});
}

TEST_F(PrefsStoreTest, ATransactionOfAnInMemoryStoreKeepsItsWrites) {
  auto store = PrefsStore::Open({});
  {
    PrefsStore::Transaction award(*store);
    store->SetInt("coins", 5);
    EXPECT_TRUE(award.Commit());
  }
  EXPECT_EQ(store->GetInt("coins"), 5);
  {
    // Ends without `Commit()`: the undo has to work on a store in memory as well, where no
    // database can roll anything back.
    PrefsStore::Transaction award(PlayerPrefs::Store());
    PlayerPrefs::SetInt("coins", 6);
  }
  EXPECT_FALSE(PlayerPrefs::HasKey("coins"));
}

}  // namespace
}  // namespace engine::prefs
