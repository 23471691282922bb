// A runtime made with options keeps its own assets, Random, preference store and flags: runtimes one after the other
// do not see each other's, and a plain runtime shares what it is made in.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/engine/assets.h"
#include "platform/engine/game_object.h"
#include "platform/engine/random.h"
#include "platform/engine/runtime.h"
#include "platform/engine/template.h"
#include "platform/prefs/prefs_store.h"

using namespace engine;
using engine::prefs::PlayerPrefs;

namespace {

struct Probe : Component {
  int m_Value = 0;
  void Reflect(Reflector& r) override { r.Field("m_Value", m_Value); }
};

struct ProbeTuning : Asset {
  int value = 0;
  void Reflect(Reflector& r) override { r.Field("value", value); }
};

}  // namespace

ENGINE_REGISTER_COMPONENT(Probe);
ENGINE_REGISTER_ASSET(ProbeTuning);

namespace {

// What one runtime saw.
struct Seen {
  uint32_t draws[3];
  int templateValue;
  int assetValue;
  size_t tuningFiles;
  int runsBefore;  // the store's count of earlier runs
  bool debugBuild;
  bool operator==(const Seen&) const = default;
};

// Reads and writes through the static facades only, as game code does.
Seen play() {
  Seen s{};
  for (uint32_t& d : s.draws) d = Random::NextUInt();
  s.templateValue = Instantiate(Assets::LoadTemplate("probe.json"))->GetComponent<Probe>()->m_Value;
  s.assetValue = static_cast<ProbeTuning*>(Assets::LoadAsset("config/tuning.json"))->value;
  s.tuningFiles = Assets::LoadAll<ProbeTuning>().size();
  s.runsBefore = PlayerPrefs::GetInt("runs");
  PlayerPrefs::SetInt("runs", s.runsBefore + 1);
  s.debugBuild = Application::isDebugBuild();
  Application::SetDebugBuild(!s.debugBuild);
  return s;
}

class RuntimeServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Both folders hold the same file names with different contents, so a cache shared between them would show.
    for (int i : {0, 1}) {
      dirs[i] = base / ("assets" + std::to_string(i));
      std::filesystem::create_directories(dirs[i] / "config");
      const std::string v = std::to_string(10 + i);
      std::ofstream(dirs[i] / "probe.json") << R"({"name": "Probe", "components": [{"type": "Probe", "m_Value": )" << v
                                            << "}]}";
      std::ofstream(dirs[i] / "config" / "tuning.json") << R"({"type": "ProbeTuning", "value": )" << v << "}";
    }
    std::ofstream(dirs[1] / "config" / "more.json") << R"({"type": "ProbeTuning", "value": 2})";
  }
  void TearDown() override { std::filesystem::remove_all(base); }

  const std::filesystem::path base =
      std::filesystem::temp_directory_path() / ("runtime_services_" + std::to_string(::getpid()));
  std::filesystem::path dirs[2];
};

TEST_F(RuntimeServicesTest, RuntimesOneAfterTheOtherSeeOnlyTheirOwnServices) {
  const RuntimeOptions a{.assetRoot = dirs[0], .seed = 5, .storeFile = {}};
  const RuntimeOptions b{.assetRoot = dirs[1], .seed = 9, .storeFile = {}};
  Seen firstA, firstB, againA, againB;
  {
    Runtime rt(a);
    firstA = play();
  }
  {
    Runtime rt(b);
    firstB = play();
  }
  {
    Runtime rt(b);
    againB = play();
  }
  {
    Runtime rt(a);
    againA = play();
  }
  EXPECT_EQ(firstA, againA);
  EXPECT_EQ(firstB, againB);
  EXPECT_EQ(firstA.templateValue, 10);
  EXPECT_EQ(firstA.assetValue, 10);
  EXPECT_EQ(firstA.tuningFiles, 1u);
  EXPECT_EQ(firstB.templateValue, 11);
  EXPECT_EQ(firstB.assetValue, 11);
  EXPECT_EQ(firstB.tuningFiles, 2u);
  EXPECT_EQ(firstA.runsBefore, 0);  // each in-memory store starts empty
  EXPECT_NE(firstA.draws[0], firstB.draws[0]);
  {
    // The generator a runtime starts with is the one InitState gives.
    Runtime rt(a);
    Random::InitState(5);
    for (uint32_t d : firstA.draws) EXPECT_EQ(Random::NextUInt(), d);
  }
}

TEST_F(RuntimeServicesTest, TheProcessServicesOutliveRuntimesWithTheirOwn) {
  // Set before any runtime, as the program does with --assets, --seed and --data-dir.
  const std::filesystem::path root = Assets::Root();
  Random::InitState(77);
  const uint32_t firstDraw = Random::NextUInt();
  Random::InitState(77);
  PlayerPrefs::UseInMemory();
  PlayerPrefs::SetInt("runs", 41);
  {
    Runtime own({.assetRoot = dirs[1], .seed = 3, .storeFile = {}});
    play();
    EXPECT_EQ(Assets::Root(), dirs[1]);
  }
  {
    // A plain runtime shares the process's services, as they were left.
    Runtime plain;
    EXPECT_EQ(Assets::Root(), root);
    EXPECT_EQ(Random::Seed(), 77u);
    EXPECT_EQ(Random::NextUInt(), firstDraw);
    EXPECT_EQ(PlayerPrefs::GetInt("runs"), 41);
  }
  PlayerPrefs::UseInMemory();
}

TEST_F(RuntimeServicesTest, APlainRuntimeInsideOneWithItsOwnSharesThem) {
  Runtime outer({.assetRoot = dirs[0], .seed = 5, .storeFile = {}});
  PlayerPrefs::SetInt("runs", 3);
  {
    Runtime inner;
    EXPECT_EQ(Assets::Root(), dirs[0]);
    EXPECT_EQ(Random::Seed(), 5u);
    EXPECT_EQ(PlayerPrefs::GetInt("runs"), 3);
    Random::InitState(6);
  }
  EXPECT_EQ(Random::Seed(), 6u);
}

TEST_F(RuntimeServicesTest, AStoreFileKeepsWhatTheRuntimeBeforeWrote) {
  const RuntimeOptions options{.assetRoot = dirs[0], .storeFile = base / "data" / "prefs.sqlite3"};
  {
    Runtime rt(options);
    EXPECT_EQ(play().runsBefore, 0);
  }
  ASSERT_TRUE(std::filesystem::exists(options.storeFile));
  Runtime rt(options);
  EXPECT_EQ(play().runsBefore, 1);
}

}  // namespace
