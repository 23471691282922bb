// Templates and reflection: nested templates, relative references, and every load error naming file, object, field.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/engine/assets.h"
#include "platform/engine/game_object.h"
#include "platform/engine/internal/json_reflect.h"
#include "platform/engine/template.h"

using namespace engine;

namespace {

// Loads JSON templates from a scratch folder, instantiates them and checks the resulting objects,
// references and error messages. Holder has a field for each kind of value under test, and its
// single Reflect serves both the reader that fills it and the writer that turns it back into JSON.
// The fixture copies the test data into the folder and gives the runtime that folder as its asset
// root, so tests can add files of their own by name. The error cases all reuse one file name,
// which is why the cache is cleared between them.
enum class eKind { Small, Big };

struct Point {
  int Count = 0;
  float Scale = 1;
  // Point is no component and this is no override: the reflector calls it for each element of
  // m_Points. An error inside carries the index, as in Holder.m_Points[1].Scale.
  void Reflect(Reflector& r) {
    r.Field("Count", Count);
    r.Field("Scale", Scale);
  }
};

struct Holder : Component {
  int m_Count = 0;
  float m_Ratio = 1;
  std::string m_Name = "default";
  eKind m_Kind = eKind::Small;
  Color m_Color;
  std::vector<Point> m_Points;
  Ref<GameObject> m_Self;
  Ref<GameObject> m_Root;
  Ref<Transform> m_Tip;
  Ref<Holder> m_Other;
  TemplateRef m_Spawn;
  // Left out of Reflect on purpose of the count: a template cannot set it, so it shows only how
  // often the instance woke.
  int awakeCount = 0;
  // The direction depends on the Reflector passed in, so one list of names covers reading and
  // writing. A key in the data that is not listed here, such as "m_Cuont", ends the load with an
  // unknown field error.
  void Reflect(Reflector& r) override {
    r.Field("m_Count", m_Count);
    r.Field("m_Ratio", m_Ratio);
    r.Field("m_Name", m_Name);
    r.Field("m_Kind", m_Kind);
    r.Field("m_Color", m_Color);
    r.Field("m_Points", m_Points);
    r.Field("m_Self", m_Self);
    r.Field("m_Root", m_Root);
    r.Field("m_Tip", m_Tip);
    r.Field("m_Other", m_Other);
    r.Field("m_Spawn", m_Spawn);
  }
  void Awake() override { ++awakeCount; }
};

}  // namespace

template <>
struct engine::EnumNames<eKind> {
  // Indexed by the enumerator's value, so the order has to follow eKind: Big is 1 and so is "Big".
  static constexpr const char* k_Names[] = {"Small", "Big"};
  static constexpr const char* const* names = k_Names;
  // Has to match the length of k_Names, as it bounds the valid values; with 2, a 7 in the data is
  // out of range.
  static constexpr int count = 2;
};

// Makes "Holder" usable as a "type" in the data. An unregistered name ends the load as "Nope" does
// in the error cases.
ENGINE_REGISTER_COMPONENT(Holder);

namespace {

class TemplateTest : public ::testing::Test {
 protected:
  // The runtime keeps its own asset cache, so nothing loaded here outlives the test.
  void SetUp() override {
    std::filesystem::create_directories(dir);
    // Tests write files next to the data, so they work on a copy. Overwriting lets the copy
    // succeed even if the folder is already filled.
    std::filesystem::copy(TEST_DATA_DIR, dir, std::filesystem::copy_options::overwrite_existing | std::filesystem::copy_options::recursive);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  // The stream is a temporary that closes at the end of the statement, so the text is on disk
  // before a load reads it.
  void write(const std::string& name, const std::string& text) { std::ofstream(dir / name) << text; }
  // Loads name and returns the error text, or "" when it loaded.
  std::string error(const std::string& name) {
    // Only LoadError is turned into text; an exception of another type leaves the helper and fails
    // the test.
    try {
      Assets::LoadTemplate(name);
    } catch (const LoadError& e) {
      return e.what();
    }
    return "";
  }
  // The process id keeps test processes that run side by side out of each other's folder.
  std::filesystem::path dir = std::filesystem::temp_directory_path() / ("tpl_" + std::to_string(::getpid()));
  // Has to be declared after dir, since members are initialised in order and this one reads it. It
  // is built before SetUp runs, so the folder need not exist at that point.
  Runtime rt{{.assetRoot = dir, .seed = 0, .storeFile = {}}};
};

}  // namespace

TEST_F(TemplateTest, NestedTemplatesWithRelativeReferencesAndFieldValues) {
  GameObject* whole = Instantiate(Assets::LoadTemplate("whole.json"));
  auto* h = whole->GetComponent<Holder>();
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(whole->tag(), "Player");
  EXPECT_EQ(h->m_Count, 3);
  EXPECT_FLOAT_EQ(h->m_Ratio, 0.25f);
  EXPECT_EQ(h->m_Name, "whole");
  EXPECT_EQ(h->m_Kind, eKind::Big);
  EXPECT_NEAR(h->m_Color.a, 128 / 255.f, 1e-6);
  ASSERT_EQ(h->m_Points.size(), 2u);
  EXPECT_EQ(h->m_Points[1].Count, 10);
  EXPECT_FLOAT_EQ(h->m_Points[0].Scale, 1.5f);

  Transform* left = whole->transform().Find("Left");
  Transform* right = whole->transform().Find("Right");
  ASSERT_TRUE(left && right);
  // The path leads from the outer template into an object that the nested one brought along, so it
  // can be resolved only once the children are built.
  EXPECT_EQ(h->m_Tip.Get(), left->Find("Tip"));
  EXPECT_EQ(h->m_Other.Get(), right->gameObject().GetComponent<Holder>());
  EXPECT_NEAR(h->m_Tip->position().x, -2, 1e-5);
  EXPECT_NEAR(h->m_Tip->position().y, 1, 1e-5);
  // Inside a nested template "/" is that template's own root.
  auto* leftHolder = left->gameObject().GetComponent<Holder>();
  EXPECT_EQ(leftHolder->m_Root.Get(), &left->gameObject());
  EXPECT_EQ(leftHolder->m_Self.Get(), &left->gameObject());
  EXPECT_EQ(leftHolder->m_Count, 7);
  EXPECT_EQ(h->m_Spawn, Assets::LoadTemplate("part.json"));
  // An inactive branch is built but sleeps.
  EXPECT_EQ(leftHolder->awakeCount, 1);
  EXPECT_EQ(right->gameObject().GetComponent<Holder>()->awakeCount, 0);
  EXPECT_EQ(Assets::LoadTemplate("whole.json")->ObjectCount(), 5u);
}

TEST_F(TemplateTest, InstantiatePlacesAndLoadingChecksWithoutWaking) {
  TemplateRef part = Assets::LoadTemplate("part.json");
  EXPECT_TRUE(rt.Objects().empty());  // the load-time check left nothing behind
  // The given pose goes to the root. Tip follows it to x = 5, having no x offset of its own.
  GameObject* p = Instantiate(part, Vector3{5, 0, 0}, Quaternion::identity());
  EXPECT_NEAR(p->transform().Find("Tip")->position().x, 5, 1e-5);
}

TEST_F(TemplateTest, EveryLoadErrorNamesFileObjectAndField) {
  struct Case {
    const char* text;
    // Searched for as a substring, so some rows leave out the "bad.json: A: " in front and check
    // only the end of the message.
    const char* expected;  // a piece of the one-line message
  } cases[] = {
      {R"({"name": "A", "components": [{"type": "Holder", "m_Count": }]})", "malformed JSON"},
      {R"({"name": "A", "children": [{"name": "B", "components": [{"type": "Nope"}]}]})",
       "bad.json: A/B: unknown component type \"Nope\""},
      {R"({"name": "A", "components": [{"type": "Holder", "m_Cuont": 1}]})", "bad.json: A: Holder.m_Cuont: unknown field"},
      {R"({"name": "A", "components": [{"type": "Holder", "m_Count": "three"}]})",
       "bad.json: A: Holder.m_Count: expected an integer, got a string"},
      {R"({"name": "A", "components": [{"type": "Holder", "m_Points": [{"Count": 1}, {"Scale": true}]}]})",
       "bad.json: A: Holder.m_Points[1].Scale: expected a number"},
      {R"({"name": "A", "components": [{"type": "Holder", "m_Kind": "Huge"}]})", "Holder.m_Kind: unknown value \"Huge\""},
      {R"({"name": "A", "components": [{"type": "Holder", "m_Kind": 7}]})",
       "bad.json: A: Holder.m_Kind: enumeration value 7 out of range"},
      {R"({"name": "A", "components": [{"type": "Holder", "m_Tip": "Missing/Tip"}]})",
       "bad.json: A: Holder.m_Tip: no object at \"Missing/Tip\""},
      {R"({"name": "A", "components": [{"type": "Holder", "m_Other": "B"}], "children": [{"name": "B"}]})",
       "Holder.m_Other: object \"B\" has no component of the field's type"},
      {R"({"name": "A", "components": [{"type": "Holder", "m_Root": ".."}]})", "Holder.m_Root: no object at \"..\""},
      {R"({"name": "A", "children": [{"template": "bad.json"}]})", "the template includes itself"},
      {R"({"name": "A", "components": [{"type": "Holder", "m_Spawn": "none.json"}]})",
       "Holder.m_Spawn: no template file \"none.json\""},
      {R"({"name": "A", "position": [1, 2]})", "bad.json: A: position: expected an array of 3 numbers"},
      {R"({"name": "A", "colour": 1})", "bad.json: A: colour: unknown key"},
  };
  for (const Case& c : cases) {
    // Each case puts new text under the same name, so whatever the cache holds for that name has
    // to go before the load.
    Assets::ClearCache();
    write("bad.json", c.text);
    // A text that loads by mistake gives "", in which no expected piece is found, so the case
    // fails with its input printed.
    std::string e = error("bad.json");
    EXPECT_NE(e.find(c.expected), std::string::npos) << "input: " << c.text << "\nerror: " << e;
    EXPECT_EQ(e.find('\n'), std::string::npos) << e;
    // Loading builds objects to check the template, so a load that throws halfway has to take them
    // down again.
    EXPECT_TRUE(rt.Objects().empty()) << "a failed load left objects behind: " << c.text;
  }
}

TEST_F(TemplateTest, ATemplateMayReferToItself) {
  // m_Spawn merely refers to a template and builds nothing, so the circle is harmless. The same
  // name under "children" would nest the template in itself without end, and is refused above.
  write("self.json", R"({"name": "S", "components": [{"type": "Holder", "m_Spawn": "self.json"}]})");
  TemplateRef t = Assets::LoadTemplate("self.json");
  GameObject* s = Instantiate(t);
  EXPECT_EQ(s->GetComponent<Holder>()->m_Spawn, t);
}

TEST_F(TemplateTest, WrittenFieldsReadBackTheSame) {
  GameObject* whole = Instantiate(Assets::LoadTemplate("whole.json"));
  Holder* h = whole->GetComponent<Holder>();
  internal::JsonWriter w;
  h->Reflect(w);
  nlohmann::json written = w.Result();
  // Enumerations are written by name, not as the number 1, which is a form the reader takes as
  // well.
  EXPECT_EQ(written["m_Kind"], "Big");
  EXPECT_EQ(written["m_Spawn"], "part.json") << "as the data names it, relative to the assets folder";
  EXPECT_TRUE(written["m_Tip"].is_null());  // object references have no path outside a template

  // Lives on the stack without a GameObject and so never wakes; only its reflected fields matter
  // here.
  Holder copy;
  // The copy stands outside any template and has nothing to resolve object references against, so
  // their keys are removed and those fields keep their defaults. m_Spawn stays in, because a file
  // name means the same anywhere.
  written.erase("m_Tip");
  written.erase("m_Other");
  written.erase("m_Self");
  written.erase("m_Root");
  internal::JsonReader reader(written, {"mem", "Holder", "Holder"}, nullptr);
  copy.Reflect(reader);
  reader.Finish();
  EXPECT_EQ(copy.m_Count, h->m_Count);
  EXPECT_EQ(copy.m_Name, h->m_Name);
  EXPECT_EQ(copy.m_Kind, h->m_Kind);
  EXPECT_EQ(copy.m_Color, h->m_Color);
  ASSERT_EQ(copy.m_Points.size(), 2u);
  EXPECT_EQ(copy.m_Points[1].Count, 10);
  EXPECT_EQ(copy.m_Spawn, h->m_Spawn);
}
