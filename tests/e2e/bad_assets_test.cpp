// Broken data never takes the game down: each mutation of a copy of the assets ends the real program with exit
// status 2 and one clean line naming the file, and the object and field where the fault has them.
#include <functional>
#include <vector>

#include "e2e_support.h"

namespace {

using e2e::BinaryTest;
using e2e::Result;
using nlohmann::json;
namespace fs = std::filesystem;

// Binary mode keeps the bytes exactly as they are, so a case can carry invalid UTF-8 through a
// read and a write. A file that cannot be opened reads as an empty string, which makes replace()
// fail on its search.
std::string read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Opening for output empties an existing file first, so a shorter text leaves no tail of the old
// one. The stream is a temporary that closes at the end of the statement, which puts the whole
// text on disk before the program starts.
void write(const fs::path& file, const std::string& text) {
  std::ofstream(file, std::ios::binary) << text;
}

// The first occurrence; the case fails when the assets no longer hold the text.
void replace(const fs::path& file, const std::string& find, const std::string& with) {
  std::string text = read(file);
  size_t at = text.find(find);
  // ASSERT_NE returns from this function alone, not from the test. The test loop has to ask
  // HasFatalFailure() afterwards, or the program would run on undamaged assets and fail for a
  // misleading reason.
  ASSERT_NE(at, std::string::npos) << file << " no longer holds " << find;
  write(file, text.replace(at, find.size(), with));
}

// Parses the file, lets `change` alter the tree in place and writes it back, so the file must be
// valid JSON before and after. A number such as 1e400 or a raw bad byte cannot live in a parsed
// tree; those cases patch the text with replace() instead.
void edit(const fs::path& file, const std::function<void(json&)>& change) {
  json j = json::parse(read(file));
  change(j);
  write(file, j.dump(2));
}

// Returns a reference into the tree of `node`, so assigning to the result changes the document
// that edit() writes back. Only direct children are searched, and the first match wins. A node
// without "children" gains a null one here, which iterates as empty and ends in the failure below.
json& child(json& node, const std::string& name) {
  for (json& c : node["children"])
    if (c.value("name", "") == name) return c;
  // ADD_FAILURE marks the test failed but does not stop it, and the function still owes its caller
  // a reference. The static object outlives the call, so the caller has something valid to write
  // to while the change misses the document.
  ADD_FAILURE() << "no child " << name;
  static json none;
  return none;
}

// Works as child() does, with the same fallback, but matches on "type". With two components of one
// type on an object, the first is the one changed.
json& component(json& node, const std::string& type) {
  for (json& c : node["components"])
    if (c["type"] == type) return c;
  ADD_FAILURE() << "no component " << type;
  static json none;
  return none;
}

// Keeps the leading `share` of the file, from 0 to 1, rounded down to whole bytes: 0.5 of 1001
// bytes keeps 500, and 0 leaves an empty file. A case that wants a fixed length divides it by the
// file size.
void truncate(const fs::path& file, double share) {
  std::string text = read(file);
  write(file, text.substr(0, size_t(double(text.size()) * share)));
}

// Brackets balance, as in "[[[]]]" for 3, so the text is well-formed JSON and its depth is the
// only thing wrong with it.
std::string nested(int depth) {
  return std::string(size_t(depth), '[') + std::string(size_t(depth), ']');
}

struct Case {
  const char* name;
  // Damages the fresh copy of the assets it is given. It runs before the program starts and may
  // use replace(), edit(), truncate() or plain file operations.
  std::function<void(const fs::path& assets)> breakIt;
  // Each piece is searched for on its own, so their order in the line does not matter. File pieces
  // mostly begin with "/" because the folder in front of them differs from run to run.
  std::vector<std::string> expected;  // pieces of the error line
};

}  // namespace

// A table of mutations is played through one loop: each case gets a new copy of the assets,
// damages it, runs the program and checks the status and the error line. To add a case, add a row;
// the checks in the loop hold for all of them.
TEST_F(BinaryTest, EveryBrokenAssetEndsInExitTwoAndOneCleanLine) {
  const std::string level = "templates/Level.json", scene = "scenes/Game.json", config = "config/GameConfig.json";
  // The explicit json& return type matters: without it the lambda would return a copy, and edits
  // made through it would never reach the file.
  auto disc = [](json& j) -> json& { return child(child(j, "Ground"), "Disc"); };
  auto ground = [disc](json& j) -> json& { return component(disc(j), "NavMeshSurface"); };
  const std::vector<Case> cases = {
      // Numbers no double holds, in each kind of file.
      {"1e400 in a template",
       [&](auto a) { replace(a / level, "\"m_Density\": 1.8", "\"m_Density\": 1e400"); },
       {"/templates/Level.json: malformed JSON: number overflow parsing '1e400'"}},
      {"1e400 in the tuning",
       [&](auto a) { replace(a / config, "\"DelayToShowLevelComplete\": 1.5", "\"DelayToShowLevelComplete\": 1e400"); },
       {"/config/GameConfig.json: malformed JSON: number overflow"}},
      {"1e400 in a controller",
       [](auto a) { replace(a / "anim/Character.json", "\"m_Duration\": 0.08", "\"m_Duration\": -1e400"); },
       {"/anim/Character.json: malformed JSON: number overflow"}},
      {"1e400 in a clip",
       [](auto a) { replace(a / "audio/UIClick.json", "1800", "1e400"); },
       {"/audio/UIClick.json: malformed JSON: number overflow"}},
      // Nesting far beyond any file of the game.
      {"arrays 100,000 deep in a field",
       [&](auto a) { replace(a / level, "\"m_Density\": 1.8", "\"m_Density\": " + nested(100000)); },
       {"/templates/Level.json: arrays and objects nested more than 128 deep"}},
      {"objects 200 deep in the scene",
       [&](auto a) {
         // Each pass wraps the text in one object and one array, so 200 passes nest about 400
         // levels, well over the limit of 128 named in the expected line. The result goes in as
         // the children of an object that the scene already has.
         std::string deep = "{}";
         for (int i = 0; i < 200; ++i) deep = "{\"children\": [" + deep + "]}";
         // The name is kept and the new key follows it, so the object stays well-formed and the
         // depth alone is refused.
         replace(a / scene, "\"name\": \"ClearInRestart\"",
                 "\"name\": \"ClearInRestart\", \"children\": [" + deep + "]");
       },
       {"/scenes/Game.json: arrays and objects nested more than 128 deep"}},
      // The arena's navigation source, and numbers beyond what their fields take.
      {"ground centre 1e6",
       [&](auto a) { edit(a / level, [&](json& j) { ground(j)["m_Center"][0] = 1e6; }); },
       {"/templates/Level.json: Level/Ground/Disc: NavMeshSurface.m_Center[0]: the number 1000000 is outside"}},
      {"ground centre 1e7",
       [&](auto a) { edit(a / level, [&](json& j) { ground(j)["m_Center"][0] = 1e7; }); },
       {"Level/Ground/Disc: NavMeshSurface.m_Center[0]: "}},
      {"ground centre 1e39, beyond a float",
       [&](auto a) { edit(a / level, [&](json& j) { ground(j)["m_Center"][2] = -1e39; }); },
       {"Level/Ground/Disc: NavMeshSurface.m_Center[2]: the number -1e+39 is outside"}},
      {"ground radius 3e38",
       [&](auto a) { edit(a / level, [&](json& j) { ground(j)["m_Radius"] = 3e38; }); },
       {"Level/Ground/Disc: NavMeshSurface.m_Radius: the number 3e+38 is outside 0 to 100000"}},
      {"ground position that scales to infinity",
       [&](auto a) { edit(a / level, [&](json& j) {
                       // 3e38 still fits a float, whose largest value is about 3.4e38, so a check
                       // of the number's type alone would let it pass. The fault has to be
                       // reported on the position itself.
                       disc(j)["position"] = json::array({3e38, 0, 0});
                     }); },
       {"/templates/Level.json: Level/Ground/Disc: position[0]: "}},
      {"ground scale 1e30",
       [&](auto a) { edit(a / level, [&](json& j) {
                       // Again each number fits a float, but a product of two of them, 1e60, does
                       // not. The expected line names the first of the two large entries, index 0.
                       disc(j)["scale"] = json::array({1e30, 1, 1e30});
                     }); },
       {"/templates/Level.json: Level/Ground/Disc: scale[0]: "}},
      {"navigation slope",
       [&](auto a) { edit(a / level, [&](json& j) { ground(j)["m_Settings"]["maxSlope"] = 400; }); },
       {"Level/Ground/Disc: NavMeshSurface.m_Settings.maxSlope: the number 400 is outside 0 to 90"}},
      {"negative avoidance priority",
       [](auto a) {
         // The component sits on the root object of the template, so no child() is needed and the
         // object path in the expected line is just "Enemy".
         edit(a / "templates/Enemy.json", [](json& j) { component(j, "NavMeshAgent")["m_AvoidancePriority"] = -5; });
       },
       {"/templates/Enemy.json: Enemy: NavMeshAgent.m_AvoidancePriority: the integer -5 is outside 0 to 99"}},
      {"float beyond a float",
       [&](auto a) { replace(a / level, "\"m_Density\": 1.8", "\"m_Density\": 1e39"); },
       {"/templates/Level.json: Level: Arena.m_CrowdSpawnData.m_Density: the number 1e+39 is outside"}},
      {"integer beyond 64 bits",
       [&](auto a) { replace(a / scene, "\"DefaultStartlevel\": 1", "\"DefaultStartlevel\": 18446744073709551616"); },
       {"Game/Managers/Storage: StorageManager.DefaultStartlevel: the integer"}},
      {"integer written as 1e300",
       [&](auto a) { replace(a / scene, "\"DefaultStartlevel\": 1", "\"DefaultStartlevel\": 1e300"); },
       {"Game/Managers/Storage: StorageManager.DefaultStartlevel: the integer 1e+300 is outside"}},
      // What the scene and the game cannot do without.
      {"no manager registry",
       [&](auto a) { edit(a / scene, [](json& j) { child(j, "Managers") = json::object(); }); },
       {"/scenes/Game.json: the scene has no Managers component"}},
      {"the registry without storage",
       [&](auto a) {
         // The key stays and holds null, so this tests a field that is present but unset, not one
         // that is absent.
         edit(a / scene, [](json& j) { component(child(j, "Managers"), "Managers")["Storage"] = nullptr; });
       },
       {"/scenes/Game.json: Game/Managers: Managers.Storage: the game needs this field set"}},
      {"no level spawner",
       [&](auto a) { edit(a / scene, [](json& j) { child(j, "LevelSpawner") = json::object(); }); },
       {"/scenes/Game.json: the scene has no LevelSpawner component"}},
      {"no pool",
       [&](auto a) { edit(a / scene, [](json& j) { child(j, "PoolManager")["components"] = json::array(); }); },
       {"/scenes/Game.json: the scene has no PoolManager component"}},
      {"no GameConfig.json", [&](auto a) { fs::remove(a / config); }, {"/config/GameConfig.json: the file is missing"}},
      {"no GameSettings.json",
       [](auto a) { fs::remove(a / "config/GameSettings.json"); },
       {"/config/GameSettings.json: the file is missing"}},
      {"GameConfig.json holding the settings",
       [&](auto a) { fs::copy_file(a / "config/GameSettings.json", a / config, fs::copy_options::overwrite_existing); },
       {"/config/GameConfig.json: type: expected the GameConfig tuning asset"}},
      {"a type that is a number",
       [](auto a) { replace(a / "config/GameSettings.json", "\"GameSettings\"", "5"); },
       {"/config/GameSettings.json: type: expected the name of an asset type"}},
      // Files named by others: the referring file, object and field are named.
      {"no controller",
       [](auto a) { fs::remove(a / "anim/Giant.json"); },
       {"/templates/Giant.json: Giant: Animator.m_Controller: no animator controller file \"anim/Giant.json\""}},
      {"a clip for a controller",
       [](auto a) { replace(a / "templates/Giant.json", "\"anim/Giant.json\"", "\"audio/UIClick.json\""); },
       {"/templates/Giant.json: Giant: Animator.m_Controller: \"audio/UIClick.json\" is not an animator controller"}},
      {"no clip",
       [](auto a) { fs::remove(a / "audio/UIClick.json"); },
       {"/audio/SoundManager.json: SoundManager: SoundManager.UIClickSFX: no audio clip file \"audio/UIClick.json\""}},
      {"a directory for a template",
       [&](auto a) {
         // The file has to go first, since a directory cannot be created under a name already in
         // use. The path then exists but is no regular file, and it is to be reported like a
         // missing template.
         fs::remove(a / level);
         fs::create_directory(a / level);
       },
       {"/scenes/Game.json: Game/LevelSpawner: LevelSpawner.m_Template: no template file \"templates/Level.json\""}},
      // References stay inside the assets folder.
      {"a path out of the folder",
       [&](auto a) { replace(a / scene, "\"templates/Level.json\"", "\"../../../etc/passwd\""); },
       {"/scenes/Game.json: Game/LevelSpawner: LevelSpawner.m_Template: the template path \"../../../etc/passwd\" "
        "leads out of the assets folder"}},
      {"an absolute path",
       [&](auto a) { replace(a / scene, "\"templates/Level.json\"", "\"/etc/passwd\""); },
       {"LevelSpawner.m_Template: the template path \"/etc/passwd\" is absolute"}},
      {"a link out of the folder",
       [&](auto a) {
         // The link itself lies inside the assets folder and its name holds no "..", so the text
         // of the path gives nothing away. Only resolving the link shows that it leads outside.
         fs::create_symlink("/etc/passwd", a / "templates/Link.json");
         replace(a / scene, "\"templates/Level.json\"", "\"templates/Link.json\"");
       },
       {"LevelSpawner.m_Template: the template path \"templates/Link.json\" leads out of the assets folder through a "
        "link"}},
      {"a nested template out of the folder",
       [&](auto a) { replace(a / scene, "\"templates/HUD.json\"", "\"templates/../../HUD.json\""); },
       {"/scenes/Game.json: ", ": template: the template path \"templates/../../HUD.json\" leads out of the assets"}},
      {"a clip out of the folder",
       [](auto a) {
         // The path leaves the folder and comes back into one called assets. It is to be refused
         // for stepping out, even where it would end at the very clip it replaces.
         replace(a / "audio/SoundManager.json", "\"audio/UIClick.json\"", "\"../assets/audio/UIClick.json\"");
       },
       {"SoundManager.UIClickSFX: the audio clip path \"../assets/audio/UIClick.json\" leads out of the assets "
        "folder"}},
      {"a tuning file linked from outside",
       [&](auto a) { fs::create_symlink(a.parent_path() / "outside.json", a / "config/Extra.json"); },
       {"/config/Extra.json: "}},
      // Bytes that would break the line come out escaped.
      {"control characters in a reference",
       [&](auto a) { replace(a / scene, "\"templates/Level.json\"", "\"templates/\\u001b[31mRed\\u0007.json\""); },
       {"LevelSpawner.m_Template: no template file \"templates/\\x1B[31mRed\\x07.json\""}},
      {"control characters in an object name",
       [&](auto a) { replace(a / level, "\"name\": \"Disc\",", "\"name\": \"Di\\u000asc\", \"colour\": 1,"); },
       {"/templates/Level.json: Level/Ground/Di\\x0Asc: colour: unknown key"}},
      {"invalid UTF-8",
       [&](auto a) { replace(a / scene, "\"templates/Level.json\"", "\"templates/\xff\xfe.json\""); },
       {"/scenes/Game.json: malformed JSON: ", "\\xFF"}},
      // Cut short.
      {"half a scene", [&](auto a) { truncate(a / scene, 0.5); }, {"/scenes/Game.json: malformed JSON: "}},
      {"half the screens",
       [](auto a) { truncate(a / "templates/Screens.json", 0.5); },
       {"/templates/Screens.json: malformed JSON: "}},
      {"ten bytes of a level",
       [&](auto a) { truncate(a / level, 10.0 / double(read(a / level).size())); },
       {"/templates/Level.json: malformed JSON: "}},
      {"half a controller",
       [](auto a) { truncate(a / "anim/Character.json", 0.5); },
       {"/anim/Character.json: malformed JSON: "}},
      {"half the sound manager",
       [](auto a) { truncate(a / "audio/SoundManager.json", 0.5); },
       {"/audio/SoundManager.json: malformed JSON: "}},
      {"half the tuning", [&](auto a) { truncate(a / config, 0.5); }, {"/config/GameConfig.json: malformed JSON: "}},
      {"empty settings",
       [](auto a) { truncate(a / "config/GameSettings.json", 0); },
       {"/config/GameSettings.json: malformed JSON: "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Damage must not add up, so the previous case's assets are removed before the new copy is
    // made. The data folder goes too, so that no stored progress carries over from one run to the
    // next.
    fs::remove_all(dir / "assets");
    fs::remove_all(dir / "data");
    const fs::path assets = copyAssets();
    // This is the target of the link made by the case on a tuning file from outside. It is valid
    // JSON and has to exist before the program runs, so that the link does not dangle and its
    // target alone is not what gets refused.
    write(dir / "outside.json", R"({"type": "GameSettings"})");
    c.breakIt(assets);
    // Catches the ASSERT in replace(), which left only that function, and ends the whole test: the
    // table no longer fits the assets. A failure from child() or component() is not fatal and lets
    // the loop go on.
    if (HasFatalFailure()) return;

    // One level played by a bot gives the run an end of its own, so a mutation that is wrongly
    // accepted shows up as a wrong status and not as a game that waits for a player.
    Result r = e2e::run("--headless --levels 1 --bot smart --data-dir " + (dir / "data").string() + " --assets " +
                        assets.string());
    EXPECT_EQ(r.status, 2) << r.err;  // through the shell, a signal reads as 128 + its number
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    // rfind with position 0 can match only at the very start, so this is a test for a prefix.
    EXPECT_EQ(r.err.rfind("crowdsumo: ", 0), 0u) << r.err;
    for (const std::string& piece : c.expected)
      EXPECT_NE(r.err.find(piece), std::string::npos) << piece << "\n" << r.err;
    // The bound leaves out the last byte, which is the newline, and written as i + 1 it does not
    // wrap around when the output is empty. A byte from 0x80 up fails whether char is signed or
    // not: it is either negative or above 0x7F.
    for (size_t i = 0; i + 1 < r.err.size(); ++i)
      EXPECT_TRUE(r.err[i] >= 0x20 && r.err[i] < 0x7F) << "byte " << i << " of " << r.err;
  }
}
