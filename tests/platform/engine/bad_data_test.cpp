// What loading refuses, and how it says so: numbers beyond their field, nesting beyond the limits, references that
// leave the assets folder, and bytes that would break the one-line message.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/engine/assets.h"
#include "platform/engine/game_object.h"
#include "platform/engine/internal/json_reflect.h"
#include "platform/engine/template.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// Covers each shape a limit can apply to: a single number, the parts of a vector, an integer and
// the elements of a list. The last two fields name no limit and show the range that holds by
// default.
struct Limited {
  float position = 0;
  Vector3 center;
  int count = 0;
  std::vector<float> sizes;
  float free = 0;
  double wide = 0;
  // A record may leave fields out, as most cases below do; a missing one is not an error.
  void Reflect(Reflector& r) {
    // Coordinate allows -100000 to 100000. For a vector each part is checked by itself and the
    // message carries its index, as in center[2].
    r.Field("position", position, Limit::Coordinate);
    r.Field("center", center, Limit::Coordinate);
    r.Field("count", count, Limit::NonNegative);
    // Extent allows 0 to 100000 and applies to each element, so [1, -0.5] is refused at sizes[1].
    r.Field("sizes", sizes, Limit::Extent);
    r.Field("free", free);
    r.Field("wide", wide);
  }
};

// Gives the data a component field that holds a template reference, so a bad path can be met there
// as well as under the nesting key.
struct Spawns : Component {
  TemplateRef m_Spawn;
  void Reflect(Reflector& r) override { r.Field("m_Spawn", m_Spawn); }
};

struct Tuning : Asset {
  float m_Speed = 1;
  void Reflect(Reflector& r) override { r.Field("m_Speed", m_Speed); }
};

}  // namespace

// The JSON texts below use these two names as "type" values, so renaming a class means changing
// those texts as well.
ENGINE_REGISTER_COMPONENT(Spawns);
ENGINE_REGISTER_ASSET(Tuning);

namespace {

// The error of reading text into a Limited, or "" when it reads.
std::string readError(const std::string& text, Limited& out) {
  // Parsed outside the try, so a malformed test text throws out of the helper instead of passing
  // for a load error.
  const nlohmann::json j = nlohmann::json::parse(text);
  try {
    // The three names become the start of each message: "mem.json: Obj: Limited", followed by the
    // field.
    internal::JsonReader reader(j, {"mem.json", "Obj", "Limited"}, nullptr);
    out.Reflect(reader);
    // Comes after Reflect, once the fields have been asked for, and inside the try so that an
    // error raised here is returned too.
    reader.Finish();
  } catch (const LoadError& e) {
    return e.what();
  }
  return "";
}

}  // namespace

TEST(Limits, NumbersOutsideTheirFieldAreErrorsNamingTheElement) {
  struct Case {
    const char* text;
    const char* error;  // the whole message; "" when the record reads
  } cases[] = {
      {R"({"position": 100000, "center": [-100000, 0, 5], "count": 0, "sizes": [0, 100000]})", ""},
      {R"({"position": 100000.5})",
       "mem.json: Obj: Limited.position: the number 100000.5 is outside -100000 to 100000"},
      {R"({"center": [0, 0, -2e5]})",
       "mem.json: Obj: Limited.center[2]: the number -200000 is outside -100000 to 100000"},
      {R"({"count": -1})", "mem.json: Obj: Limited.count: the integer -1 is outside 0 to 2147483647"},
      {R"({"count": 3e9})", "mem.json: Obj: Limited.count: the integer 3000000000 is outside 0 to 2147483647"},
      {R"({"count": 18446744073709551615})",
       "mem.json: Obj: Limited.count: the integer 1.844674407e+19 is outside 0 to 2147483647"},
      {R"({"sizes": [1, -0.5]})", "mem.json: Obj: Limited.sizes[1]: the number -0.5 is outside 0 to 100000"},
      // Every float, limited or not, is finite and within a million; doubles too.
      {R"({"free": -1000000, "wide": 1000000})", ""},
      {R"({"free": 1e7})", "mem.json: Obj: Limited.free: the number 10000000 is outside -1000000 to 1000000"},
      {R"({"free": 1e39})", "mem.json: Obj: Limited.free: the number 1e+39 is outside -1000000 to 1000000"},
      {R"({"wide": -1e300})", "mem.json: Obj: Limited.wide: the number -1e+300 is outside -1000000 to 1000000"},
      // A field's limit ends with it.
      {R"({"position": 5e4, "free": -5e5})", ""},
  };
  // The check sees the number as written, before it is narrowed: 1e39 is beyond what a float can
  // hold, yet the message still shows 1e+39. Likewise 18446744073709551615, the largest unsigned
  // 64-bit value, is reported with ten digits instead of wrapping round to a small integer.
  for (const Case& c : cases) {
    // A new record for each case, so values left by a refused read cannot leak into the next one.
    Limited l;
    EXPECT_EQ(readError(c.text, l), c.error) << c.text;
  }
  Limited l;
  // A whole number written as 3.0 is accepted for an integer field.
  ASSERT_EQ(readError(R"({"count": 3.0, "center": [1, 2, 3], "sizes": [2.5]})", l), "");
  EXPECT_EQ(l.count, 3);
  EXPECT_EQ(l.center, Vector3(1, 2, 3));
  EXPECT_EQ(l.sizes, std::vector<float>{2.5f});
}

// Malformed sequences are escaped byte by byte: a cut-off \xe2\x82 gives two escapes. The overlong
// forms would decode to a slash, \xed\xa0\x80 to a surrogate, and \xf4\x90\x80\x80 to a value past
// U+10FFFF. \xc2\x85 is well-formed UTF-8 but encodes a control character, so it is escaped as
// well.
TEST(LoadErrorText, IsOnePrintableLineWithOtherBytesEscaped) {
  struct Case {
    const char* message;
    const char* shown;
  } cases[] = {
      {"plain text", "plain text"},
      {"a\nb\tc\rd", "a\\x0Ab\\x09c\\x0Dd"},
      {"\x1b[31mred\x07", "\\x1B[31mred\\x07"},
      {"del \x7f", "del \\x7F"},
      {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"},  // valid UTF-8 stays
      {"stray \xff\xfe", "stray \\xFF\\xFE"},
      {"cut \xc3", "cut \\xC3"},
      {"cut \xe2\x82", "cut \\xE2\\x82"},
      {"overlong \xc0\xaf \xe0\x80\xaf", "overlong \\xC0\\xAF \\xE0\\x80\\xAF"},
      {"surrogate \xed\xa0\x80", "surrogate \\xED\\xA0\\x80"},
      {"beyond \xf4\x90\x80\x80", "beyond \\xF4\\x90\\x80\\x80"},
      {"C1 \xc2\x85 and \xc2\x9b", "C1 \\xC2\\x85 and \\xC2\\x9B"},
  };
  for (const Case& c : cases) {
    // The file and object names hold control bytes too, which shows that the whole line is escaped
    // and not just the message. The empty third argument adds nothing between the object and the
    // message.
    EXPECT_EQ(LoadError("f\x01.json", "A\nB", "", c.message).what(), std::string("f\\x01.json: A\\x0AB: ") + c.shown)
        << c.message;
  }
}

namespace {

class BadDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The cache is static and outlives a test, so a template loaded earlier under the same name
    // could stand in for the file written here.
    Assets::ClearCache();
    // The process id keeps test processes running side by side out of each other's folder. An old
    // folder left under the same id is removed first.
    root = fs::temp_directory_path() / ("bad_data_" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "assets" / "sub");
    fs::create_directories(root / "assets" / "config");
    // The assets folder sits one level below root, which leaves room for files that are outside it
    // but still cleaned up with the rest.
    Assets::SetRoot(root / "assets");
  }
  void TearDown() override {
    Assets::ClearCache();
    fs::remove_all(root);
  }
  // The temporary stream closes at the end of the statement, so the file is complete before
  // anything loads it. The parent folder must already exist; SetUp makes sub and config.
  void write(const fs::path& relative, const std::string& text) { std::ofstream(root / "assets" / relative) << text; }
  // Returns "" when the template loads. Exceptions other than LoadError pass through and fail the
  // test.
  std::string error(const std::string& name) {
    try {
      Assets::LoadTemplate(name);
    } catch (const LoadError& e) {
      return e.what();
    }
    return "";
  }
  Runtime rt;
  fs::path root;
};

// An object with `depth` objects below it, one per level.
std::string chain(int depth, const std::string& innermost = R"({"name": "End"})") {
  std::string s = innermost;
  // Each pass wraps the text in one more object and one more children array. The result is depth +
  // 1 objects and 2 * depth + 1 JSON levels.
  for (int i = 0; i < depth; ++i) s = R"({"name": "L", "children": [)" + s + "]}";
  return s;
}

}  // namespace

TEST_F(BadDataTest, NestingStopsAtTheLimitsBeforeAnyWalkOverIt) {
  write("deep60.json", chain(59));
  EXPECT_EQ(error("deep60.json"), "") << "60 objects deep, 119 JSON levels: well within both limits";
  // 70 objects make 139 JSON levels. That is past the object limit of 64 too, but the JSON limit
  // is the one reported.
  write("deep70.json", chain(69));
  EXPECT_NE(error("deep70.json").find("deep70.json: arrays and objects nested more than 128 deep"), std::string::npos);
  // The brackets sit inside a field value, so counting nested objects would not catch them; the
  // limit has to hold for plain arrays too.
  write("arrays.json", R"({"name": "A", "components": [{"type": "Spawns", "m_Spawn": )" + std::string(100000, '[') +
                           std::string(100000, ']') + "}]}");
  EXPECT_NE(error("arrays.json").find("arrays.json: arrays and objects nested more than 128 deep"), std::string::npos);

  // Each file within the JSON limit, the chain of them beyond the object limit.
  write("c3.json", chain(29));
  write("c2.json", chain(20, R"({"template": "c3.json"})"));
  // The references add up to 20 + 20 + 30 = 70 objects, while the JSON of this file alone is only
  // 41 levels deep.
  write("c1.json", chain(20, R"({"template": "c2.json"})"));
  EXPECT_EQ(error("c2.json"), "") << "50 deep";
  const std::string e = error("c1.json");
  EXPECT_NE(e.find("c1.json: "), std::string::npos) << e;
  EXPECT_NE(e.find(": template: objects nested more than 64 deep"), std::string::npos) << e;
  // Neither the loads that worked nor the one refused part way leave an object in the runtime.
  EXPECT_TRUE(rt.Objects().empty());
}

TEST_F(BadDataTest, ReferencesStayInsideTheAssetsFolder) {
  write("part.json", R"({"name": "P"})");
  write("sub/inner.json", R"({"name": "I"})");
  // A valid template, so its location is the only ground for refusing it.
  std::ofstream(root / "secret.json") << R"({"name": "S"})";
  // One link ends inside the folder and the next outside, so being a link is not enough to be
  // refused; the target decides.
  fs::create_symlink(root / "assets" / "part.json", root / "assets" / "sub" / "link_in.json");
  fs::create_symlink(root / "secret.json", root / "assets" / "sub" / "link_out.json");
  struct Case {
    const char* reference;
    const char* problem;  // a piece of it; "" when the reference is fine
  } cases[] = {
      {"part.json", ""},
      {"sub/../part.json", ""},
      {"sub/inner.json", ""},
      {"sub/link_in.json", ""},
      {"", "an empty template path"},
      {"none.json", "no template file \"none.json\""},
      {"sub", "no template file \"sub\""},
      {"../secret.json", "the template path \"../secret.json\" leads out of the assets folder"},
      {"sub/../../secret.json", "leads out of the assets folder"},
      {"sub/link_out.json", "the template path \"sub/link_out.json\" leads out of the assets folder through a link"},
  };
  // Kept out of the table because the temporary folder is known only at run time.
  const std::string absolute = (root / "secret.json").string();
  for (const Case& c : cases) {
    const std::string problem = Assets::CheckReference(c.reference, "template");
    // An empty expectation needs an equality check, since find("") succeeds on any string and
    // would hide a problem.
    if (*c.problem == 0) {
      EXPECT_EQ(problem, "") << c.reference;
    } else {
      EXPECT_NE(problem.find(c.problem), std::string::npos) << c.reference << ": " << problem;
    }
  }
  EXPECT_NE(Assets::CheckReference(absolute, "template").find("is absolute"), std::string::npos);

  // As the data writes them: the nesting key and a template field, named with file, object and field.
  write("nests.json", R"({"name": "N", "children": [{"template": "../secret.json"}]})");
  // The child has no name of its own, so the message gives its index under the parent: N/[0].
  EXPECT_NE(error("nests.json").find("nests.json: N/[0]: template: the template path \"../secret.json\" leads out"),
            std::string::npos);
  write("field.json", R"({"name": "F", "components": [{"type": "Spawns", "m_Spawn": "sub/link_out.json"}]})");
  EXPECT_NE(error("field.json").find("through a link"), std::string::npos) << error("field.json");
  EXPECT_TRUE(rt.Objects().empty());
}

TEST_F(BadDataTest, TuningOfEveryTypeLoadsPastAFileWhoseTypeIsNoName) {
  write("config/a.json", R"({"type": 5})");
  // Speed 2 differs from the default of 1, so finding 2 proves that the value came from the file.
  write("config/b.json", R"({"type": "Tuning", "m_Speed": 2})");
  std::vector<Tuning*> all;
  // The file whose type is the number 5 must be passed over quietly: no exception, and no entry in
  // the result.
  ASSERT_NO_THROW(all = Assets::LoadAll<Tuning>());
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0]->m_Speed, 2.f);
}
