// What every character shares: health, damage, the fall and death with its ragdoll push, skins, the health bar and
// its pop-in, and the pickup flash, on small fixture characters in the real runtime with real physics.
#include "crowd_test_support.h"
#include "game/characters/health_bar.h"
#include "game/characters/renderer_bright_effect.h"
#include "game/characters/simple_show_hide_object.h"
#include "game/characters/skin_base.h"
#include "platform/anim/animator.h"
#include "platform/anim/ragdoll.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/renderer.h"

using namespace crowd_test;
using QB::Game::Characters::HealthBar;
using QB::Game::Characters::RendererBrightEffect;
using QB::Game::Characters::SimpleShowHideObject;
using QB::Game::Characters::SkinSimple;

namespace {

// A character of 5 health at (3, 0, 4) with a health bar that pops out at death; with a ragdoll of one limb when
// pushTime is given.
std::string hero(const char* pushTime = nullptr) {
  // Each optional fragment starts with its own comma and is empty without pushTime, so the JSON
  // stays valid whether or not it is pasted in.
  std::string skin = pushTime ? R"(, "m_Skin": "Skin")" : "";
  std::string force = pushTime ? std::string(R"(, "m_DieForceData": {"m_Force": 100, "m_ForceY": 0, "Time": )") +
                                     pushTime + "}"
                               : "";
  std::string rig = pushTime ? R"(, { "name": "Skin", "components": [ { "type": "SkinSimple", "m_Puppet": "Rig" } ],
      "children": [ { "name": "Rig", "components": [ { "type": "Ragdoll" } ],
        "children": [ { "name": "Limb", "position": [0, 1, 0],
                        "components": [ { "type": "BoxCollider", "m_Size": [0.4, 0.4, 0.4] } ] } ] } ] })"
                             : "";
  // The bar's "." points at the Bar object itself, which carries the SimpleShowHideObject, while
  // Fill is both what gets drawn and what gets popped out. The character reaches the bar by the
  // name "Bar", so renaming either child breaks the fixture and Progress().
  return R"({ "name": "Hero", "position": [3, 0, 4], "components": [
      { "type": "CharacterBase", "m_HealthData": { "m_Now": 5, "m_HealthBar": "Bar" })" +
         skin + force + R"( } ],
    "children": [
      { "name": "Bar", "components": [
          { "type": "HealthBar", "ShowHideObject": ".", "m_MeshRenderer": "Fill" },
          { "type": "SimpleShowHideObject", "m_Root": "Fill", "m_Time": 0.2 } ],
        "children": [ { "name": "Fill", "components": [ { "type": "MeshRenderer" } ] } ] })" +
         rig + "] }";
}

// Builds the hero, records its events as text and reads results back from the scene. The log and
// hitAt belong to the fixture and outlast a single case, so tests that loop over cases must clear
// the log themselves.
class CharactersTest : public CrowdTest {
 protected:
  // Its events go to log while listen lives.
  CharacterBase* Hero(Subscriptions& listen, const char* pushTime = nullptr) {
    GameObject* go = Make(hero(pushTime));
    Frame();  // start: health initialised, bar full
    // Subscribing comes after the first frame, so the log holds only what the test itself causes.
    // The handlers capture the fixture and must not outlive it.
    listen.On(CharacterBase::OnDamaged, [this](CharacterBase* c, int damage, Vector3 at) {
      log.push_back(c->name() + " damaged " + std::to_string(damage));
      hitAt = at;
    });
    listen.On(CharacterBase::OnDie, [this](CharacterBase* c) { log.push_back(c->name() + " died"); });
    return go->GetComponent<CharacterBase>();
  }
  // Reads the emptied share from the bar's material: 0 is a full bar, 1 an empty one. Find also
  // reaches an inactive Fill, so the value can still be read after the bar has popped out.
  static float Progress(GameObject& character) {
    return character.transform().Find("Bar/Fill")->gameObject().GetComponent<engine::render::Renderer>()->material().GetFloat(
        HealthBar::k_Progress);
  }
  // Looks only at direct children and their own active flag, in sibling order, so expected lists
  // must follow the order of the children in the JSON.
  static std::vector<std::string> Shown(GameObject& skin) {
    std::vector<std::string> out;
    for (engine::Transform* t : skin.transform().children())
      if (t->gameObject().activeSelf()) out.push_back(t->gameObject().name());
    return out;
  }

  std::vector<std::string> log;
  Vector3 hitAt;
};

TEST_F(CharactersTest, DamageTakesHealthAndKillsOnceReportingTheDamageAsDealt) {
  // The bar value is the share of the 5 health that is gone: 2 damage leaves 3, so 2 / 5 = 0.4.
  // The 7 case overshoots: health stops at 0 and the bar at 1, yet the event still reports 7.
  struct Case {
    int damage, left;
    float bar;
    std::vector<std::string> log;
  } cases[] = {
      {2, 3, 0.4f, {"Hero damaged 2"}},
      {5, 0, 1, {"Hero damaged 5", "Hero died"}},
      {7, 0, 1, {"Hero damaged 7", "Hero died"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.damage);
    // Scoped to one case, so its handlers end with it. Subscriptions kept across cases would log
    // each later event more than once.
    Subscriptions listen;
    CharacterBase* hero = Hero(listen);
    GameObject& go = hero->gameObject();
    EXPECT_EQ(Progress(go), 0.f) << "full at start";
    hero->Damage(c.damage, {1, 2, 3}, {0, 0, 1});
    EXPECT_EQ(hero->Health().Now(), c.left);
    EXPECT_EQ(hero->IsDie(), c.left == 0);
    EXPECT_EQ(log, c.log);
    ExpectNear(hitAt, {1, 2, 3});
    EXPECT_EQ(Progress(go), 0.f) << "the bar animates";
    // Longer than the 0.15 s the bar takes to move, so the value has settled.
    Frames(0.2f);
    EXPECT_NEAR(Progress(go), c.bar, 1e-5f);
    // With the 0.2 s above this makes 0.3 s since the hit, past the pop-out's m_Time of 0.2.
    Frames(0.1f);
    EXPECT_EQ(go.transform().Find("Bar/Fill")->gameObject().activeSelf(), c.left > 0) << "the bar pops out at death";

    if (hero->IsDie()) {  // death is final
      // A dead character ignores both ways of being hurt: no second event, and health stays at 0
      // rather than going to -1.
      hero->Damage(1, {}, {});
      hero->SetFall();
      EXPECT_EQ(log, c.log);
      EXPECT_EQ(hero->Health().Now(), 0);
    }
    engine::DestroyImmediate(&go);
    log.clear();
  }
}

// Falling empties the health at once and pushes the ragdoll away from the arena's centre: (3, 0, 4) gives
// (0.6, 0, 0.8) x 0.05, times m_Force 100, for DieForceData.Time seconds of physics steps.
TEST_F(CharactersTest, AFallKillsAtOnceAndPushesTheRagdollOutwardsOncePerPhysicsStep) {
  // The time is text because it is pasted into the JSON. A push lands on each 0.02 s step begun
  // before the time runs out: 0.01 gives one, 0.05 gives three (at 0, 0.02 and 0.04), and 0 gives
  // none.
  struct Case {
    const char* time;
    int pushes;
  } cases[] = {{"0", 0}, {"0.01", 1}, {"0.05", 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.time);
    Subscriptions listen;
    CharacterBase* hero = Hero(listen, c.time);
    // The JSON gives the limb only a collider, so its rigidbody has to come from the ragdoll
    // setup. The pointer is checked before the fall because everything below reads through it.
    auto* limb = hero->transform().Find("Skin/Rig/Limb")->gameObject().GetComponent<engine::physics::Rigidbody>();
    ASSERT_NE(limb, nullptr);
    hero->SetFall();
    EXPECT_TRUE(hero->IsDie());
    EXPECT_EQ(log, std::vector<std::string>{"Hero died"}) << "a fall raises no damage";
    EXPECT_FALSE(limb->isKinematic()) << "the puppet is dead";
    // Ten physics steps, well past the longest push of 0.05 s, so an extra push would show up in
    // the velocity. Three pushes should leave 0.18 along x and 0.24 along z.
    Frames(0.2f);
    // Each push is 3 N along x and 4 N along z for one 0.02 s step on a 1 kg limb.
    EXPECT_NEAR(limb->velocity().x, 0.06f * float(c.pushes), 1e-4f);
    EXPECT_NEAR(limb->velocity().z, 0.08f * float(c.pushes), 1e-4f);
    Frames(0.2f);
    EXPECT_NEAR(Progress(hero->gameObject()), 1, 1e-5f);
    engine::DestroyImmediate(&hero->gameObject());
    log.clear();
  }
}

// Names match by exact case and an unknown one falls back to the first look, while an index is
// clamped to the list: -3 becomes 0 and 99 becomes 2.
TEST_F(CharactersTest, ASimpleSkinShowsOneLookByNameOrClampedIndex) {
  GameObject* go = Make(R"({ "name": "Skin", "components": [ { "type": "SkinSimple", "m_SkinDatas": [
      { "Name": "Red", "Objects": ["RedBody", "RedHat"] }, { "Name": "Blue", "Objects": ["BlueBody"] },
      { "Name": "Green", "Objects": ["GreenBody"] } ] } ],
    "children": [ { "name": "RedBody" }, { "name": "RedHat" }, { "name": "BlueBody" }, { "name": "GreenBody" } ] })");
  auto* skin = go->GetComponent<SkinSimple>();
  EXPECT_EQ(skin->SkinNames(), (std::vector<std::string>{"Red", "Blue", "Green"}));
  EXPECT_TRUE(skin->IsHaveSkin("Blue"));
  EXPECT_FALSE(skin->IsHaveSkin("blue"));
  using Shows = std::vector<std::string>;
  // The order matters: "blue" follows "Blue", so a lookup that ignored unknown names would leave
  // BlueBody showing and fail.
  struct ByName {
    const char* name;
    Shows shown;
  } names[] = {{"Blue", {"BlueBody"}}, {"blue", {"RedBody", "RedHat"}}, {"Nope", {"RedBody", "RedHat"}},
               {"Green", {"GreenBody"}}};
  for (const ByName& c : names) {
    skin->SetSkinName(c.name);
    EXPECT_EQ(Shown(*go), c.shown) << c.name;
  }
  struct ByIndex {
    int index;
    Shows shown;
  } indices[] = {{-3, {"RedBody", "RedHat"}}, {1, {"BlueBody"}}, {99, {"GreenBody"}}};
  for (const ByIndex& c : indices) {
    skin->setSkinIndex(c.index);
    EXPECT_EQ(Shown(*go), c.shown) << c.index;
  }

  // One look per child of a parent, named after it.
  skin->initInEditor(go->transform());
  // The three configured looks are replaced, not added to. RedHat, until now half of the Red look,
  // can therefore be shown alone.
  EXPECT_EQ(skin->SkinNames(), (Shows{"RedBody", "RedHat", "BlueBody", "GreenBody"}));
  skin->SetSkinName("RedHat");
  EXPECT_EQ(Shown(*go), Shows{"RedHat"});

  // One child is on and one off, so switching everything on or everything off would be noticed.
  GameObject* bare = Make(R"({ "name": "Bare", "components": [ { "type": "SkinSimple" } ],
                               "children": [ { "name": "A" }, { "name": "B", "active": false } ] })");
  bare->GetComponent<SkinSimple>()->SetSkinName("A");
  bare->GetComponent<SkinSimple>()->setSkinIndex(0);
  EXPECT_EQ(Shown(*bare), Shows{"A"}) << "no looks: nothing changes";
}

TEST_F(CharactersTest, SetSkinSwitchesTheLookOrReplacesTheBodyFromTheConfiguration) {
  // The skin sits under Body rather than directly under the hero, and the hero is moved and
  // turned, so a replacement with the wrong parent or pose shows up.
  const char* character = R"({ "name": "Hero", "position": [2, 0, 1], "rotation": [0, 90, 0], "components": [
      { "type": "CharacterBase", "m_Animator": ".", "m_Skin": "Body/Skin" },
      { "type": "Animator", "m_Controller": "anim/Character.json" } ],
    "children": [ { "name": "Body", "children": [ { "name": "Skin",
      "components": [ { "type": "SkinSimple", "m_SkinDatas": [ { "Name": "Red", "Objects": ["Red"] },
                                                               { "Name": "Blue", "Objects": ["Blue"] } ] } ],
      "children": [ { "name": "Red" }, { "name": "Blue" } ] } ] } ] })";
  engine::TemplateRef gold = engine::ParseTemplate(nlohmann::json::parse(R"({ "name": "GoldSkin",
      "components": [ { "type": "SkinSimple", "Avatar": "gold-rig",
                        "m_SkinDatas": [ { "Name": "Plain", "Objects": ["Plain"] }, { "Name": "Gold", "Objects": ["Gold"] } ] } ],
      "children": [ { "name": "Plain" }, { "name": "Gold" } ] })"),
                                                   "gold.json");
  // Pairs the template with the look names it offers, which is how a name missing from the current
  // body leads to this one.
  GameConfig::Current().Templates.Skins = QB::Game::Data::TemplatesSkinsData({{gold, {"Plain", "Gold"}}});
  CharacterBase* hero = Make(character)->GetComponent<CharacterBase>();
  Frame();
  // A Ref turns false once its object is destroyed, whereas a plain pointer would dangle when the
  // old body is checked below.
  engine::Ref<SkinSimple> first(dynamic_cast<SkinSimple*>(hero->Skin()));
  ASSERT_TRUE(first);

  hero->SetSkin("Blue");  // the body has that look
  EXPECT_EQ(hero->Skin(), first.Get());
  EXPECT_EQ(Shown(first->gameObject()), std::vector<std::string>{"Blue"});

  hero->SetSkin("Gold");  // it has not: a new body from the configuration, where the old one was
  Frame();
  EXPECT_FALSE(first) << "the old body is gone";
  auto* replaced = dynamic_cast<SkinSimple*>(hero->Skin());
  ASSERT_NE(replaced, nullptr);
  EXPECT_EQ(replaced->transform().parent(), hero->transform().Find("Body"));
  ExpectNear(replaced->transform().position(), {2, 0, 1});
  // A quarter turn about y takes forward from +z to +x, so the new body has the hero's rotation
  // too.
  ExpectNear(replaced->transform().forward(), {1, 0, 0});
  // Gold is the template's second look, so the name was also applied to the new body and not just
  // used to find it.
  EXPECT_EQ(Shown(replaced->gameObject()), std::vector<std::string>{"Gold"});
  // The skin's Avatar is handed to the character's own animator, which sits on the hero and
  // survives the swap.
  EXPECT_EQ(hero->animator()->avatar(), "gold-rig");
}

TEST_F(CharactersTest, TheHealthBarWritesTheEmptiedShareAtOnceOrOverAFifteenthOfASecond) {
  CharacterBase* hero = Hero(on);
  GameObject& go = hero->gameObject();
  HealthBar* bar = hero->Health().healthBar();
  ASSERT_NE(bar, nullptr);
  bar->SetHealth(0.25f, false);
  EXPECT_FLOAT_EQ(Progress(go), 0.75f);
  bar->SetHealth(0.5f, true);
  // 0.0667 / 0.15 is about 0.44 of the way from 0.75 to 0.5, so the bar should read about 0.64.
  for (int i = 0; i < 4; ++i) Frame();  // 0.067 s of 0.15, linear
  EXPECT_NEAR(Progress(go), 0.75f - 0.25f * (4.f / 60) / 0.15f, 0.01f);
  Frames(0.1f);
  EXPECT_FLOAT_EQ(Progress(go), 0.5f);

  bar->SetHealth(0, true);
  Frame();
  bar->SetHealth(1, false);  // kills the running animation
  // Longer than the whole 0.15 s animation: had the emptying survived, it would have driven the
  // value to 1 by now.
  Frames(0.2f);
  EXPECT_FLOAT_EQ(Progress(go), 0.f);
}

TEST_F(CharactersTest, TheShowHideObjectPopsInFromZeroAndOutToOff) {
  // Fill starts inactive but at full scale, so the zero read after Show must have been set by
  // Show.
  GameObject* go = Make(R"({ "name": "Bar", "components": [ { "type": "SimpleShowHideObject", "m_Root": "Fill", "m_Time": 0.2 } ],
                             "children": [ { "name": "Fill", "active": false, "scale": [1, 1, 1] } ] })");
  auto* pop = go->GetComponent<SimpleShowHideObject>();
  GameObject& root = *pop->Root();
  auto scale = [&] { return root.transform().localScale().x; };

  pop->Show(true);
  EXPECT_TRUE(root.activeSelf());
  EXPECT_EQ(scale(), 0.f) << "an inactive root starts from nothing";
  // Half of the 0.2 s. Linear motion would stand at 0.5, so anything above that shows the easing.
  Frames(0.1f);
  EXPECT_GT(scale(), 0.5f) << "eases out";
  EXPECT_LT(scale(), 1.f);
  Frames(0.15f);
  EXPECT_EQ(scale(), 1.f);

  pop->Hide(true);
  Frames(0.1f);
  // The root is switched off only when the hide ends, so halfway through it is smaller but still
  // active.
  EXPECT_TRUE(root.activeSelf());
  EXPECT_LT(scale(), 1.f);
  pop->Show(true);  // cancels the hide on its way out
  // Long enough for the cancelled hide to have finished as well; if it were still running it would
  // have switched the root off.
  Frames(0.3f);
  EXPECT_TRUE(root.activeSelf());
  EXPECT_EQ(scale(), 1.f);

  pop->Hide(true);
  Frames(0.25f);
  EXPECT_FALSE(root.activeSelf());
  // Without animation the full scale has to come back at once, although the hide before it shrank
  // the root.
  pop->Show(false);
  EXPECT_TRUE(root.activeSelf());
  EXPECT_EQ(scale(), 1.f);
  pop->Hide(false);
  EXPECT_FALSE(root.activeSelf());

  pop->Show(true);
  Frames(0.05f);
  float reached = scale();
  pop->SetEnabled(false);  // the running pop stops where it is
  Frames(0.3f);
  EXPECT_EQ(scale(), reached);
}

// The resting colours are taken once, so a second flash during the first still ends on them, not on the flash.
TEST_F(CharactersTest, TheBrightEffectFlashesEachMaterialAndAlwaysReturnsToItsRestingColour) {
  GameObject* go = Make(R"({ "name": "Body", "components": [ { "type": "RendererBrightEffect", "m_TimeToBright": 0.06,
        "m_TimeToNormal": 0.25, "m_Color": { "AddH": 0, "AddS": -0.3, "AddV": 0.3 } } ],
      "children": [
        { "name": "Torso", "components": [ { "type": "MeshRenderer",
            "m_Materials": [ { "color": "#2060A0" }, { "color": "#A04020" } ] } ] },
        { "name": "Head", "components": [ { "type": "MeshRenderer", "m_Materials": [ { "color": "#406020" } ] } ] } ] })");
  auto* effect = go->GetComponent<RendererBrightEffect>();
  auto* torso = go->transform().Find("Torso")->gameObject().GetComponent<engine::render::Renderer>();
  // A copy taken before the first flash, so it keeps the resting colours while the renderer's own
  // change.
  const std::vector<engine::render::Material> resting = torso->materials();

  effect->StartEffect();
  // Still inside the 0.06 s rise, so the next StartEffect lands in the middle of a flash.
  Frames(0.05f);
  for (size_t i = 0; i < resting.size(); ++i) EXPECT_NE(torso->materials()[i].color(), resting[i].color()) << i;
  effect->StartEffect();
  engine::DestroyImmediate(&go->transform().Find("Head")->gameObject());
  effect->StartEffect();  // a renderer that went away is dropped
  EXPECT_EQ(effect->RendererDatas().size(), 1u);
  // Rise and return take 0.06 + 0.25 = 0.31 s, so the last flash is over. Colours are compared
  // exactly: the effect must end on the stored colour, not merely near it.
  Frames(0.5f);
  for (size_t i = 0; i < resting.size(); ++i) EXPECT_EQ(torso->materials()[i].color(), resting[i].color()) << i;
}

}  // namespace
