#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "prefs_test_support.h"

namespace engine::prefs {
namespace {

namespace fs = std::filesystem;
using testing_support::TempDirTest;

Entry IntEntry(std::string key, int value) {
  return {std::move(key), ValueType::Int, value, 0, {}};
}
Entry FloatEntry(std::string key, float value) {
  return {std::move(key), ValueType::Float, 0, value, {}};
}
Entry StringEntry(std::string key, std::string value) {
  return {std::move(key), ValueType::String, 0, 0, value};
}

void Store(PrefsStore& store, const Entry& e) {
  switch (e.type) {
    case ValueType::Int:
      store.SetInt(e.key, e.intValue);
      break;
    case ValueType::Float:
      store.SetFloat(e.key, e.floatValue);
      break;
    case ValueType::String:
      store.SetString(e.key, e.stringValue);
      break;
  }
}

// Bitwise for floats, so -0 stays -0; any NaN matches NaN.
bool SameFloat(float a, float b) {
  return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0;
}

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
    store->SetInt("switched", 7);
    store->SetFloat("switched", 7.5f);
    store->SetString("str.empty", "not empty yet");
    for (const Entry& e : expected) Store(*store, e);
    store->SetString("str.empty", std::string_view{});
    // A default-constructed view has no data pointer and is still the empty key.
    store->SetInt("", 4);
    store->SetInt(std::string_view{}, 5);
    ExpectHolds(*store, expected);
  }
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
  auto fresh = PrefsStore::Open({});
  fresh->SetInt("i", 3);
  fresh->SetFloat("f", 2.5f);
  fresh->SetString("s", "text");
  auto reopened = OpenQuietly(m_File);
  for (const PrefsStore* store : {fresh.get(), reopened.get()}) {
    SCOPED_TRACE(store->Path().empty() ? "in memory" : "from file");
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
    store->DeleteKey("never-there");
    EXPECT_FALSE(store->HasKey("b"));
    EXPECT_TRUE(store->HasKey("a"));
  }
  {
    auto store = OpenQuietly(m_File);
    ExpectHolds(*store, {IntEntry("a", 1), StringEntry("c", "3")});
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
  EXPECT_TRUE(PrefsStore::Open({})->Entries().empty());
}

TEST_F(PrefsStoreTest, PlayerPrefsSwitchesStoresWithoutLosingTheFile) {
  PlayerPrefs::UseInMemory();
  EXPECT_TRUE(PlayerPrefs::Store().Path().empty());
  PlayerPrefs::SetInt("scratch", 1);

  PlayerPrefs::Open(m_File);
  EXPECT_FALSE(PlayerPrefs::HasKey("scratch"));
  PlayerPrefs::SetInt("coins", 12);
  PlayerPrefs::SetFloat("volume", 0.25f);
  PlayerPrefs::SetString("name", "sumo");
  PlayerPrefs::DeleteKey("volume");

  PlayerPrefs::Open(m_File);
  EXPECT_EQ(PlayerPrefs::GetInt("coins"), 12);
  EXPECT_EQ(PlayerPrefs::GetString("name"), "sumo");
  EXPECT_EQ(PlayerPrefs::GetFloat("volume", -1.f), -1.f);

  PlayerPrefs::UseInMemory();
  EXPECT_FALSE(PlayerPrefs::HasKey("coins"));
  PlayerPrefs::DeleteAll();

  PlayerPrefs::Open(m_File);
  EXPECT_EQ(PlayerPrefs::GetInt("coins"), 12);
  PlayerPrefs::UseInMemory();
}

}  // namespace
}  // namespace engine::prefs
