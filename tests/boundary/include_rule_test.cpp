// The include rule on the real tree, and on small trees that show each kind of fault it must catch.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "include_rule.h"

namespace {

namespace fs = std::filesystem;
using boundary::eSide;

// Puts each violation on an indented line of its own for the failure message.
std::string joined(const std::vector<std::string>& i_Lines) {
  std::string out;
  for (const std::string& l : i_Lines) out += "  " + l + "\n";
  return out;
}

TEST(IncludeRule, TheTreeKeepsTheFrameworkFreeOfTheGame) {
  const std::vector<std::string> violations = boundary::Violations(CROWDSUMO_SOURCE_DIR);
  EXPECT_TRUE(violations.empty()) << "files that break the include rule:\n" << joined(violations);
}

TEST(IncludeRule, TheTreeHasBothSidesAndASample) {
  // Guards the classifier itself: a rule that sorts nothing into a side would pass vacuously.
  bool framework = false, game = false, sample = false;
  // The named paths pin files whose side is known. Each is compared only when the walk meets it,
  // so renaming one of them means changing it here too.
  for (const boundary::SourceFile& f : boundary::ReadTree(CROWDSUMO_SOURCE_DIR)) {
    if (f.path == "src/core/singleton.h") {
      EXPECT_EQ(f.side, eSide::Framework);
    }
    if (f.path == "src/core/game_manager.cpp") {
      EXPECT_EQ(f.side, eSide::Game);
    }
    if (f.path == "src/ui/screens/screen_welcome.h") {
      EXPECT_EQ(f.side, eSide::Game);
    }
    if (f.path == "src/ui/menu_manager_base.cpp") {
      EXPECT_EQ(f.side, eSide::Framework);
    }
    framework |= f.side == eSide::Framework;
    game |= f.side == eSide::Game;
    sample |= f.side == eSide::Sample;
  }
  // At least one file of each side has to turn up, whichever files they are.
  EXPECT_TRUE(framework && game && sample);
}

TEST(IncludeRule, MainNamespaceIsTheNamespaceOfTheClassNamedLikeTheFile) {
  // In each row c[0] holds the text and the stem, and c[1].first the expected namespace; the last
  // empty string only fills the pair. In order, the rows show a forward declaration being ignored,
  // a match across underscores and case, a fallback (eTags folds to etags, not tags) with a
  // commented-out namespace skipped, a file with functions but no class, and a file that opens no
  // namespace at all.
  const std::pair<const char*, const char*> cases[][2] = {
      // {text, stem}, expected
      {{"namespace QB::Game::Managers { class GameManager; }\n"
        "namespace TovrinSDKSlim::GameManagerV1 { class GameManagerBase : public X { void f() {} }; }",
        "game_manager_base"},
       {"TovrinSDKSlim::GameManagerV1", ""}},
      {{"namespace TovrinSDKSlim { class A; }\nnamespace QB::Game::UI {\nclass Screen_Welcome final : public B {};\n}",
        "screen_welcome"},
       {"QB::Game::UI", ""}},
      {{"// namespace TovrinSDKSlim { class Tags {}; }\nnamespace QB::Game::Data {\nenum class eTags { A };\n}",
        "tags"},
       {"QB::Game::Data", ""}},
      {{"namespace TovrinSDKSlim {\nnamespace {\nint helper() { return 1; }\n}\nvoid Thing::Run() {}\n}", "thing"},
       {"TovrinSDKSlim", ""}},
      {{"#include \"x.h\"\nENGINE_REGISTER_COMPONENT(QB::Game::Managers::Managers);", "managers"}, {"", ""}},
  };
  for (const auto& c : cases) EXPECT_EQ(boundary::MainNamespace(c[0].first, c[0].second), c[1].first) << c[0].first;
}

// Builds a small tree on disk that obeys the rule, with files on the platform, framework, game,
// program and sample sides. A test then adds files of its own and compares the whole report, so a
// violation in the base tree would fail every test here.
class SmallTree : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder carries the test's name, so tests of this fixture running at the same time do not
    // write into each other's tree.
    m_Root = fs::temp_directory_path() /
             ("boundary_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // Clears what an interrupted earlier run may have left, since stray files would show up in the
    // report.
    fs::remove_all(m_Root);
    write("src/platform/engine/event.h", "namespace engine { class Event {}; }");
    // Declares the game's class before defining its own. The forward declaration must not make
    // this a game file.
    write("src/core/game_manager_base.h",
          "#include \"platform/engine/event.h\"\n"
          "namespace QB::Game::Managers { class GameManager; }\n"
          "namespace TovrinSDKSlim { class GameManagerBase {}; }");
    write("src/core/game_manager.h",
          "#include \"core/game_manager_base.h\"\nnamespace QB::Game::Managers { class GameManager {}; }");
    // The program includes the game, which is allowed because program files are not checked.
    write("src/app/main.cpp", "#include \"core/game_manager.h\"\nint main() {}");
    write("samples/tiny/tiny_game.h", "#include \"core/game_manager_base.h\"\nnamespace Tiny { class TinyGame {}; }");
    // Reaches the same header in two ways: the first include resolves below samples/, the second
    // beside the including file.
    write("samples/tiny/tiny_game.cpp", "#include \"tiny/tiny_game.h\"\n#include \"tiny_game.h\"\n");
  }
  void TearDown() override { fs::remove_all(m_Root); }
  void write(const std::string& i_Path, const std::string& i_Text) {
    fs::create_directories((m_Root / i_Path).parent_path());
    // The temporary stream closes at the end of this statement, so the text is on disk before
    // Violations reads it.
    std::ofstream(m_Root / i_Path) << i_Text;
  }
  fs::path m_Root;
};

TEST_F(SmallTree, IncludesAlongTheLayersPass) {
  EXPECT_TRUE(boundary::Violations(m_Root).empty()) << joined(boundary::Violations(m_Root));
}

TEST_F(SmallTree, EachForbiddenIncludeIsNamedWithFileLineAndTarget) {
  const struct {
    const char* file;
    const char* text;
    const char* expected;
  } cases[] = {
      {"src/core/shortcuts_manager.cpp",
       "namespace TovrinSDKSlim { class ShortcutsManager {}; }\n#include \"core/game_manager.h\"\n",
       "src/core/shortcuts_manager.cpp:2: a framework file includes \"core/game_manager.h\", a game file "
       "(src/core/game_manager.h)"},
      {"src/core/singleton.h", "#include \"app/main.cpp\"\nnamespace TovrinSDKSlim { class Singleton {}; }",
       "src/core/singleton.h:1: a framework file includes \"app/main.cpp\", a program file (src/app/main.cpp)"},
      {"samples/tiny/tiny_screen.cpp", "#include \"core/game_manager.h\"\n",
       "samples/tiny/tiny_screen.cpp:1: a sample file includes \"core/game_manager.h\", a game file "
       "(src/core/game_manager.h)"},
      {"samples/other/other_game.cpp", "#include \"tiny/tiny_game.h\"\n",
       "samples/other/other_game.cpp:1: a sample file includes \"tiny/tiny_game.h\", a sample file "
       "(samples/tiny/tiny_game.h)"},
      {"src/platform/engine/runtime.cpp", "#include \"core/game_manager_base.h\"\n",
       "src/platform/engine/runtime.cpp:1: a platform file includes \"core/game_manager_base.h\", a framework file "
       "(src/core/game_manager_base.h)"},
      {"src/ui/orphan.h", "namespace Somewhere { class Orphan {}; }",
       "src/ui/orphan.h: neither framework nor game: its main class is in namespace \"Somewhere\"; name the file "
       "after a class in TovrinSDKSlim or QB::Game"},
  };
  for (const auto& c : cases) {
    write(c.file, c.text);
    // Comparing the whole vector also proves that the added file causes no second report.
    EXPECT_EQ(boundary::Violations(m_Root), std::vector<std::string>{c.expected}) << c.file;
    // Takes the file away again so that the next row starts from the base tree; an empty folder
    // left behind adds nothing to the walk.
    fs::remove(m_Root / c.file);
  }
}

TEST_F(SmallTree, AFrameworkCppTakesItsHeadersSideAndAnIncludeInACommentCountsAsCode) {
  // The .cpp defines nothing in a namespace of its own; its header makes it framework code, so its include of the
  // game is caught. Comments do not hide an include: the preprocessor reads it.
  write("src/core/storage_manager_base.h", "namespace TovrinSDKSlim { class StorageManagerBase {}; }");
  write("src/core/storage_manager_base.cpp",
        "#include \"core/storage_manager_base.h\"\n// why\n#include \"core/game_manager.h\" // needed?\n");
  EXPECT_EQ(boundary::Violations(m_Root),
            std::vector<std::string>{"src/core/storage_manager_base.cpp:3: a framework file includes "
                                     "\"core/game_manager.h\", a game file (src/core/game_manager.h)"});
}

}  // namespace
