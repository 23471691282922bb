// Steering of the battle balls and their looks: the player's joystick control, the enemy AI's weighted choices and
// states on a real runtime (and a real arena for the targets), the faces, the win fireworks and the tween finisher.
// The balls are a small test body that records what the controllers ask of it, so these tests do not depend on the
// physical bodies.
#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "crowd_test_support.h"
#include "game/balls/ai/ball_ai_base.h"
#include "game/balls/ai/ball_ai_idle.h"
#include "game/balls/ai/ball_ai_move.h"
#include "game/balls/ball_base.h"
#include "game/balls/ball_enemy.h"
#include "game/balls/ball_face_controller.h"
#include "game/balls/ball_player.h"
#include "game/balls/level_win_effect.h"
#include "input/button_joystick_base.h"
#include "platform/render/particle_system.h"
#include "platform/render/renderer.h"
#include "platform/tween/tween.h"

namespace ball_ai_test {

using crowd_test::CrowdTest;
using crowd_test::ExpectNear;
using crowd_test::Flat;
using engine::GameObject;
using engine::Vector2;
using engine::Vector3;
using nlohmann::json;
using QB::Game::Characters::CharacterBase;
using QB::Game::Objects::Arena;
using QB::Game::Objects::BallAIBase;
using QB::Game::Objects::BallAIMove;
using QB::Game::Objects::BallBase;
using QB::Game::Objects::BallEnemy;
using QB::Game::Objects::BallPlayer;
using QB::Game::Objects::LevelWinEffect;
using eState = BallAIBase::eState;
using Joystick = QB::Game::Input::ButtonJoystickBase;
using GameManagerBase = TovrinSDKSlim::GameManagerV1::GameManagerBase;

// A ball body that records the steering it gets and, given a speed, drives itself along it.
class AITestBall : public BallBase {
 public:
  // Held false by a test to keep an enemy AI waiting for its ball to land, then set to true to let
  // it start.
  bool grounded = true;
  float speed = 0;  // units per second at power 1
  Vector3 dir;
  float power = 0;
  // The whole history of calls, beside the last value in dir. Comparing its size before and after
  // proves that no call came, even one that would have repeated the same value.
  std::vector<Vector3> dirs;
  std::vector<float> powers;

  bool IsGrounded() const override { return grounded; }
  void SetMoveDir(const Vector3& i_Dir) override {
    dir = i_Dir;
    dirs.push_back(i_Dir);
  }
  void SetMovePower(float i_Power) override {
    power = i_Power;
    powers.push_back(i_Power);
  }
  // What Init and SetDie do for the listeners, without the bodies' own work.
  void Bind(CharacterBase* i_Character) {
    // The character is stored before the event goes out, so a listener that asks the ball for its
    // character already gets the new one.
    m_Character = i_Character;
    OnInited.Raise(this);
  }
  void Kill() {
    // The flag is set before the event, so a listener that looks at the ball during OnDie sees it
    // dead.
    m_IsDie = true;
    OnDie.Raise(this);
  }
  void Reflect(engine::Reflector& r) override {
    // These names are what the tests write into the ball's component data, such as speed 6 for a
    // ball that has to travel.
    r.Field("grounded", grounded);
    r.Field("speed", speed);
  }

 protected:
  // The empty overrides keep whatever BallBase does in these callbacks out of the tests, so only
  // the calls of the controllers steer this ball.
  void Start() override {}
  void OnEnable() override {}
  void OnDisable() override {}
  // With speed 6 and power 0.8 the ball moves 4.8 units a second along dir. The default speed 0
  // keeps it in place whatever steering it gets, which suits tests that only look at the calls.
  void Update() override { transform().Translate(dir * (power * speed * engine::Time::deltaTime())); }
};

// The type is a plain field, so one class serves as the player's character and as an enemy's.
class AITestCharacter : public CharacterBase {
 public:
  eType type = eType::Enemy;
  eType TypeCharacter() const override { return type; }
};

}  // namespace ball_ai_test

// Registered so that templates can create the ball by name; enemyBall and the face tests both list
// it as a component.
ENGINE_REGISTER_COMPONENT(ball_ai_test::AITestBall);

namespace ball_ai_test {
namespace {

// The order has to match the types list in enemyBall and the numeric values of eState, because
// stateOf uses the state's number as the child index. A reordered entry would make the tests edit
// another state's data.
const char* const k_StateObjects[] = {"FirstIdle", "Idle", "GotoEnemy", "GotoPlayer", "GotoRandomPoint", "Die"};

json table(std::initializer_list<std::pair<const char*, int>> entries) {
  // Starts as an array, so an empty table is written as an empty list and not as null.
  json list = json::array();
  for (auto& [state, chance] : entries) list.push_back({{"State", state}, {"Chance", chance}});
  return {{"m_StartAIChanceDatas", list}};
}

// An enemy ball laid out as on the enemy template: the six states on inactive objects under "AI". By default both
// idles decide at once and every table is empty (so everything ends in Idle); moves last 10 s at power 0.8.
json enemyBall(Vector3 at = {0, 0.5f, 0}) {
  json ai = json::array();
  // Same order as k_StateObjects: the loop below pairs a component type with an object name by
  // index.
  const char* types[] = {"BallAIFirstIdle", "BallAIIdle", "BallAIMoveToRandomEnemy", "BallAIMoveToPlayer",
                         "BallAIMoveToRandomPoint", "BallAIDie"};
  for (int i = 0; i < 6; ++i) {
    // From a state object the path "../.." climbs past "AI" to the ball itself, where both the
    // BallEnemy and the ball body sit.
    json c = {{"type", types[i]}, {"m_BallEnemy", "../.."}, {"m_BallBase", "../.."}, {"m_StartAIChancesData", table({})}};
    if (i <= 1) c["m_DelayToStartNewState"] = {{"Min", 0}, {"Max", 0}};
    // Indices 2 to 4 are the three moves. Die, at index 5, gets neither a delay nor move data,
    // just the references and an empty table.
    if (i >= 2 && i <= 4) {
      c["m_TimeToNewPoint"] = {{"Min", 10}, {"Max", 10}};
      c["m_MovePower"] = {{"Min", 0.8}, {"Max", 0.8}};
    }
    // Inactive from the start, so no state runs until the BallEnemy switches one on. StatesOn
    // counts on this when it expects 0 before the start.
    ai.push_back({{"name", k_StateObjects[i]}, {"active", false}, {"components", {c}}});
  }
  json refs = json::array();
  for (const char* name : k_StateObjects) refs.push_back(std::string("AI/") + name);
  return {{"name", "EnemyBall"},
          {"position", {at.x, at.y, at.z}},
          {"components", {{{"type", "AITestBall"}}, {{"type", "BallEnemy"}, {"m_Ball", "."}, {"m_BallAIs", refs}}}},
          {"children", {{{"name", "AI"}, {"children", ai}}}}};
}

// Returns a reference into the data, so edits must be made before SpawnEnemy builds the ball from
// it. Child 0 of the ball is "AI", and its children follow the order of eState.
json& stateOf(json& ball, eState s) { return ball["children"][0]["children"][int(s)]["components"][0]; }

class BallAITest : public CrowdTest {
 protected:
  // Two views of one spawned object: the body that records the steering and the controller that
  // sends it. The pointers do not own it.
  struct Enemy {
    AITestBall* ball;
    BallEnemy* ai;
  };
  Enemy SpawnEnemy(const json& data) {
    GameObject* go = engine::Instantiate(engine::ParseTemplate(data, "enemy_ball.json"));
    return {go->GetComponent<AITestBall>(), go->GetComponent<BallEnemy>()};
  }
  static eState StateOf(const Enemy& e) {
    BallAIBase* current = e.ai->Current();
    EXPECT_NE(current, nullptr) << "no state is on";
    // The failure is already recorded when no state is on. Idle is returned merely to spare the
    // caller a null pointer, so a later match with Idle cannot make the test pass.
    return current ? current->State() : eState::Idle;
  }
  static int StatesOn(const Enemy& e) {
    int n = 0;
    // Counts the state objects that are switched on themselves, independently of Current(), so a
    // state left on after a hand-over shows up as a count of 2.
    for (auto& ai : e.ai->AIs()) n += ai->gameObject().activeSelf();
    return n;
  }
  AITestCharacter* Character(CharacterBase::eType type) {
    GameObject* go = GameObject::Create("Character");
    auto* c = go->AddComponent<AITestCharacter>();
    c->type = type;
    return c;
  }
  AITestBall* Ball(Vector3 at, CharacterBase::eType type) {
    GameObject* go = GameObject::Create("Ball");
    // The ball is put in place before Bind raises OnInited, so a listener that reacts to the event
    // finds it at its final position.
    go->transform().SetPosition(at);
    auto* b = go->AddComponent<AITestBall>();
    b->Bind(Character(type));
    return b;
  }
};

// ---------------------------------------------------------------------------------------------------------------
// Weighted choice

TEST_F(BallAITest, WeightedChoiceGivesEachEntryExactlyItsShareOfTheDraws) {
  BallAIBase::StartAIChancesData data;
  data.m_StartAIChanceDatas = {{eState::Idle, 2}, {eState::GotoPlayer, 3}, {eState::GotoEnemy, 5}};
  // Which of the 10 equally likely draws each seed makes, and what the table answers to it.
  std::map<int, eState> byDraw;
  // Tries seeds until each draw from 0 to 9 has turned up once. The limit of 10000 keeps the loop
  // from running for ever if some draw never comes.
  for (uint64_t seed = 1; byDraw.size() < 10 && seed < 10000; ++seed) {
    engine::Random::InitState(seed);
    int r = engine::Random::Range(0, 10);
    // Seeding again with the same value makes GetNewRandom see the very draw just stored in r.
    // This holds as long as it makes one draw over the total weight, here 2 + 3 + 5 = 10.
    engine::Random::InitState(seed);
    eState s = data.GetNewRandom();
    // emplace keeps the first answer stored for a draw, so the check below compares later seeds
    // with the same draw against it.
    auto [it, fresh] = byDraw.emplace(r, s);
    ASSERT_EQ(it->second, s) << "draw " << r << " answered two ways";
  }
  ASSERT_EQ(byDraw.size(), 10u);
  for (int r = 0; r < 10; ++r) {
    // The running totals of the weights are 2, 5 and 10. Draws 0 and 1 fall to Idle, 2 to 4 to
    // GotoPlayer and 5 to 9 to GotoEnemy, which are shares of exactly 2, 3 and 5.
    eState expected = r < 2 ? eState::Idle : r < 5 ? eState::GotoPlayer : eState::GotoEnemy;
    EXPECT_EQ(byDraw[r], expected) << "draw " << r;
  }

  // When the weights add up to nothing, because the table is empty or holds zeros, the choice
  // falls back to Idle. Otherwise an entry of zero or negative weight must never come up.
  struct Case {
    const char* name;
    std::vector<BallAIBase::StartAIChanceData> entries;
    std::set<eState> possible;
  } cases[] = {
      {"empty", {}, {eState::Idle}},
      {"all zero", {{eState::GotoPlayer, 0}, {eState::GotoEnemy, 0}}, {eState::Idle}},
      {"a zero weight is never drawn", {{eState::GotoPlayer, 0}, {eState::GotoRandomPoint, 4}}, {eState::GotoRandomPoint}},
      {"a negative weight counts as zero", {{eState::GotoPlayer, -5}, {eState::GotoEnemy, 1}}, {eState::GotoEnemy}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    data.m_StartAIChanceDatas = c.entries;
    // Each case allows a single state, so one wrong answer in the 50 draws is enough to fail.
    for (int i = 0; i < 50; ++i) EXPECT_TRUE(c.possible.count(data.GetNewRandom()));
  }
}

// ---------------------------------------------------------------------------------------------------------------
// The player's ball

TEST_F(BallAITest, DragSteersAlongTheGroundAsSeenByTheMainCamera) {
  GameObject* camera = MainCamera();  // looking along +z, tilted down 55 degrees
  GameObject* go = GameObject::Create("PlayerBall");
  auto* ball = go->AddComponent<AITestBall>();
  go->AddComponent<BallPlayer>();
  // Gives the diagonal drag a length of 1, like the other non-zero drags.
  const float h = std::sqrt(0.5f);
  // The expected directions have full length although the camera is tilted: flattening its forward
  // at 55 degrees alone would leave about 0.57. Looking straight down, its forward has no ground
  // part at all, yet the drag must still map to the ground.
  struct Case {
    const char* name;
    Vector3 cameraEuler;
    Vector2 drag;
    Vector3 expected;
  } cases[] = {
      {"up is away from the camera", {55, 0, 0}, {0, 1}, {0, 0, 1}},
      {"right is right", {55, 0, 0}, {1, 0}, {1, 0, 0}},
      {"down is towards the camera", {55, 0, 0}, {0, -1}, {0, 0, -1}},
      {"camera straight down: down-left", {90, 0, 0}, {-h, -h}, {-h, 0, -h}},
      {"camera turned a quarter: up is +x", {55, 90, 0}, {0, 1}, {1, 0, 0}},
      {"no drag: no direction", {55, 0, 0}, {0, 0}, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    camera->transform().SetEulerAngles(c.cameraEuler);
    Joystick::OnDrag.Raise(c.drag, 0.7f, Vector2{100, 200});
    ExpectNear(ball->dir, c.expected);
    // The power goes through unchanged in each case, even when the drag gives no direction.
    EXPECT_FLOAT_EQ(ball->power, 0.7f);
  }
}

TEST_F(BallAITest, TapsStopTheDriveAndALevelWonEndsInputForGood) {
  MainCamera();
  GameObject* go = GameObject::Create("PlayerBall");
  auto* ball = go->AddComponent<AITestBall>();
  auto* player = go->AddComponent<BallPlayer>();

  Joystick::OnDrag.Raise({0, 1}, 1.f, {});
  Joystick::OnTapDown.Raise();
  EXPECT_EQ(ball->power, 0);
  ExpectNear(ball->dir, {0, 0, 1});  // touching down keeps the heading
  Joystick::OnDrag.Raise({1, 0}, 0.5f, {});
  Joystick::OnTapUp.Raise();
  EXPECT_EQ(ball->power, 0);
  ExpectNear(ball->dir, {0, 0, 0});  // lifting the finger brakes

  // Switched off it does not listen.
  go->SetActive(false);
  // The two lists are counted together, so a single call of either setter changes the sum.
  size_t calls = ball->dirs.size() + ball->powers.size();
  Joystick::OnDrag.Raise({1, 0}, 0.5f, {});
  EXPECT_EQ(ball->dirs.size() + ball->powers.size(), calls);
  go->SetActive(true);

  // Gives the ball a heading and power again after the switch back on. Without it the zeros
  // checked after the win could simply be left over from the tap above.
  Joystick::OnDrag.Raise({1, 0}, 0.5f, {});
  GameManagerBase::OnLevelCompleted.Raise();
  EXPECT_EQ(ball->power, 0);
  ExpectNear(ball->dir, {0, 0, 0});
  EXPECT_FALSE(player->IsInputWorks());
  // Counted after the win has sent its own stop, so the three inputs that follow must add nothing
  // at all.
  calls = ball->dirs.size() + ball->powers.size();
  Joystick::OnTapDown.Raise();
  Joystick::OnDrag.Raise({0, 1}, 1.f, {});
  Joystick::OnTapUp.Raise();
  EXPECT_EQ(ball->dirs.size() + ball->powers.size(), calls) << "input after the win";
}

// ---------------------------------------------------------------------------------------------------------------
// Enemy AI

TEST_F(BallAITest, EnemyAIStartsWithFirstIdleOneFrameAfterTheBallIsGrounded) {
  json data = enemyBall();
  // With the default delay of 0 the state would decide at once and already be Idle when the test
  // looks. Five seconds keep FirstIdle on.
  stateOf(data, eState::FirstIdle)["m_DelayToStartNewState"] = {{"Min", 5}, {"Max", 5}};
  for (bool groundedAtOnce : {true, false}) {
    SCOPED_TRACE(groundedAtOnce ? "grounded at the hand-over" : "lands later");
    // Component 0 of the template is the AITestBall. The value is overwritten in each pass, so one
    // data object serves both.
    data["components"][0]["grounded"] = groundedAtOnce;
    Enemy e = SpawnEnemy(data);
    EXPECT_EQ(StatesOn(e), 0) << "nothing runs before the start";
    if (!groundedAtOnce) {
      Frames(0.5f);
      EXPECT_EQ(StatesOn(e), 0) << "still in the air";
      e.ball->grounded = true;
    }
    Frame();
    EXPECT_EQ(StateOf(e), eState::FirstIdle);
    EXPECT_EQ(StatesOn(e), 1);
    // Has to stop the test on failure, because back() on an empty vector is undefined.
    ASSERT_FALSE(e.ball->powers.empty());
    EXPECT_EQ(e.ball->powers.back(), 0);  // idle brakes
    ExpectNear(e.ball->dir, {0, 0, 0});
  }
}

TEST_F(BallAITest, IdleWaitsItsDrawnDelayThenHandsOverByItsTable) {
  struct Case {
    const char* name;
    float delay;
    float stillIdleAt;  // seconds after the start; negative: decided in the start frame
  } cases[] = {
      {"delay (0, 0) decides in the same frame", 0, -1},
      {"delay 0.5 s", 0.5f, 0.45f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    json data = enemyBall({3, 0.5f, 0});  // away from the move's target
    stateOf(data, eState::FirstIdle)["m_DelayToStartNewState"] = {{"Min", c.delay}, {"Max", c.delay}};
    // A table with a single entry makes the choice certain without seeding the random generator.
    stateOf(data, eState::FirstIdle)["m_StartAIChancesData"] = table({{"GotoPlayer", 1}});
    Enemy e = SpawnEnemy(data);
    // In the zero delay case this one frame holds the start, the decision and the beginning of the
    // move.
    Frame();
    // The waiting state is seen 0.45 s after the start, ahead of its 0.5 s. The further 0.1 s
    // brings the time to 0.55 s, when the hand-over must be done.
    if (c.stillIdleAt >= 0) {
      Frames(c.stillIdleAt);
      EXPECT_EQ(StateOf(e), eState::FirstIdle);
      Frames(0.1f);
    }
    EXPECT_EQ(StateOf(e), eState::GotoPlayer);
    EXPECT_EQ(StatesOn(e), 1);
    EXPECT_FLOAT_EQ(e.ball->power, 0.8f);  // the move's power, drawn once
  }
}

TEST_F(BallAITest, ZeroDelayIdlesThatNameEachOtherDoNotRecurseForEver) {
  json data = enemyBall();
  // Both idles have a delay of 0 and name each other, so a hand-over that ran straight into the
  // next one would never return.
  stateOf(data, eState::FirstIdle)["m_StartAIChancesData"] = table({{"Idle", 1}});
  stateOf(data, eState::Idle)["m_StartAIChancesData"] = table({{"FirstIdle", 1}});
  Enemy e = SpawnEnemy(data);
  Frames(0.1f);  // returns: the chain pauses a frame every few switches
  EXPECT_EQ(StatesOn(e), 1);
  // Holds the running total so far, not a count per frame. An idle sends power 0 when it starts,
  // so a total that grows in the next frame shows that the switching goes on.
  size_t perFrame = e.ball->powers.size();
  Frame();
  EXPECT_GT(e.ball->powers.size(), perFrame) << "the idles keep handing over";
}

TEST_F(BallAITest, MoveEndsOnArrivalOrWhenItsTimeIsUp) {
  struct Case {
    const char* name;
    float speed;
    float time;
    // The two bounds enclose the expected end: 0.55 < 0.625 < 0.75 for the arrival and 0.45 < 0.5
    // < 0.6 for the timeout. The move must still run at the lower one and be over at the upper.
    float endsBefore, notBefore;  // seconds after the move began
  } cases[] = {
      // No arena: the target is the origin at the ball's height, 3 units away; at 6 units/s x 0.8 that is 0.625 s.
      {"arrives long before its 10 s", 6, 10, 0.75f, 0.55f},
      {"stands still until its 0.5 s are up", 0, 0.5f, 0.6f, 0.45f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    json data = enemyBall({3, 0.5f, 0});
    data["components"][0]["speed"] = c.speed;
    stateOf(data, eState::FirstIdle)["m_StartAIChancesData"] = table({{"GotoPlayer", 1}});
    // A minute of idling keeps Idle from deciding again within the test.
    stateOf(data, eState::Idle)["m_DelayToStartNewState"] = {{"Min", 60}, {"Max", 60}};
    stateOf(data, eState::GotoPlayer)["m_TimeToNewPoint"] = {{"Min", c.time}, {"Max", c.time}};
    stateOf(data, eState::GotoPlayer)["m_StartAIChancesData"] = table({{"Idle", 1}});
    Enemy e = SpawnEnemy(data);
    Frame();
    ASSERT_EQ(StateOf(e), eState::GotoPlayer);
    // The cast is valid because the check above has stopped the test unless GotoPlayer, which is a
    // move, is on.
    auto* move = static_cast<BallAIMove*>(e.ai->Current());
    ExpectNear(move->Target(), {0, 0.5f, 0});
    Frames(c.notBefore);
    EXPECT_EQ(StateOf(e), eState::GotoPlayer);
    if (c.speed > 0) {
      ExpectNear(e.ball->dir, {-1, 0, 0});
    }
    // Waits just the difference, so the total since the move began is endsBefore: 0.55 + 0.2 =
    // 0.75 s in the first case.
    Frames(c.endsBefore - c.notBefore);
    EXPECT_EQ(StateOf(e), eState::Idle);
    if (c.speed > 0) {
      // At 4.8 units a second a frame covers 0.08 units, so the bound leaves room for a couple of
      // frames at most.
      EXPECT_LT(Flat(e.ball->transform().position(), {}), 0.2f) << "stopped on arrival";
    }
  }
}

TEST_F(BallAITest, RechoosingTheRunningStateDoesNotRestartIt) {
  json data = enemyBall({3, 0.5f, 0});
  stateOf(data, eState::FirstIdle)["m_StartAIChancesData"] = table({{"GotoPlayer", 1}});
  stateOf(data, eState::GotoPlayer)["m_TimeToNewPoint"] = {{"Min", 0.2}, {"Max", 0.2}};
  // A real range, unlike the fixed 0.8 of the other tests. Starting the move again would draw from
  // it and send the ball another power.
  stateOf(data, eState::GotoPlayer)["m_MovePower"] = {{"Min", 0.1}, {"Max", 1}};
  stateOf(data, eState::GotoPlayer)["m_StartAIChancesData"] = table({{"GotoPlayer", 1}});
  Enemy e = SpawnEnemy(data);
  Frame();
  ASSERT_EQ(StateOf(e), eState::GotoPlayer);
  auto* move = static_cast<BallAIMove*>(e.ai->Current());
  // Taken once the move has started, so the one power it sends at its start is already counted.
  size_t powerCalls = e.ball->powers.size();
  Frames(1);  // its time ran out long ago: it draws itself every frame
  EXPECT_EQ(StateOf(e), eState::GotoPlayer);
  // After one second a timer that began at 0.2 s stands near -0.8. A restart would have put it
  // back to 0.2.
  EXPECT_LT(move->TimeToNewPointNow(), 0) << "the timer was not drawn again";
  EXPECT_EQ(e.ball->powers.size(), powerCalls) << "the power was not drawn again";
  // The same rule holds for a request from outside, not just for a choice from the state's own
  // table.
  e.ai->StartAIState(eState::GotoPlayer);
  EXPECT_EQ(e.ball->powers.size(), powerCalls);
}

TEST_F(BallAITest, MoveTargetsComeFromTheArena) {
  Arena* arena = SpawnLevel();  // ground of radius 16
  ASSERT_NE(arena, nullptr);
  AITestBall* player = Ball({4, 0.5f, 3}, CharacterBase::eType::Player);
  Ball({2, 0.5f, -6}, CharacterBase::eType::Enemy);
  json data = enemyBall({-5, 0.5f, -2});
  // A minute in FirstIdle keeps the AI from choosing for itself while the test switches states by
  // hand.
  stateOf(data, eState::FirstIdle)["m_DelayToStartNewState"] = {{"Min", 60}, {"Max", 60}};
  Enemy e = SpawnEnemy(data);
  e.ball->Bind(Character(CharacterBase::eType::Enemy));
  Frame();

  auto target = [&](eState s) {
    // Choosing the running state again does not restart it, so the AI goes through Idle first.
    // That way each call makes the move pick a new target.
    e.ai->StartAIState(eState::Idle);
    e.ai->StartAIState(s);
    return static_cast<BallAIMove*>(e.ai->Current())->Target();
  };
  // Moves aim at the ball's own height, so the arena's answer is compared with its y replaced by
  // 0.5.
  auto atBallHeight = [](Vector3 v) { return Vector3{v.x, 0.5f, v.z}; };
  ExpectNear(target(eState::GotoPlayer), atBallHeight(arena->GetAttackToPlayerPosition(e.ball)));
  // The other enemy is the only candidate, so the arena's answer is the same every time.
  Vector3 enemyTarget = target(eState::GotoEnemy);
  ExpectNear(enemyTarget, atBallHeight(arena->GetAttackToEnemyPosition(e.ball)));
  Frame();
  Vector3 flat = enemyTarget - e.ball->transform().position();
  // The height is dropped before normalizing, because the drive is compared as a direction along
  // the ground.
  flat.y = 0;
  ExpectNear(e.ball->dir, flat.normalized());  // the move steers straight at it

  // The point is random, so 20 draws are tested against both limits: at least 5 units from the
  // ball and no farther than the ground's radius of 16 from the centre.
  for (int i = 0; i < 20; ++i) {
    Vector3 t = target(eState::GotoRandomPoint);
    EXPECT_GE(Flat(t, e.ball->transform().position()), 5.f) << "outside the default m_RadiusMove";
    EXPECT_LE(Flat(t, {}), 16.f);
    EXPECT_FLOAT_EQ(t.y, 0.5f);
  }

  player->Kill();
  ExpectNear(target(eState::GotoPlayer), {0, 0.5f, 0});  // no live player: the centre
}

TEST_F(BallAITest, DeathStopsTheDriveAndIsFinal) {
  for (bool beforeLanding : {false, true}) {
    SCOPED_TRACE(beforeLanding ? "died before it landed" : "died while moving");
    json data = enemyBall({3, 0.5f, 0});
    // In the second pass the ball is still in the air, so no state has started when it dies and
    // Die is the first one to come on.
    data["components"][0]["grounded"] = !beforeLanding;
    stateOf(data, eState::FirstIdle)["m_StartAIChancesData"] = table({{"GotoPlayer", 1}});
    Enemy e = SpawnEnemy(data);
    Frame();
    e.ai->Died();  // what the ball calls when it dies
    EXPECT_EQ(StateOf(e), eState::Die);
    EXPECT_EQ(StatesOn(e), 1);
    EXPECT_EQ(e.ball->power, 0);
    // For the ball that died in the air, landing is what would otherwise start FirstIdle. It must
    // no longer wake the AI.
    e.ball->grounded = true;
    Frames(0.2f);
    e.ai->StartAIState(eState::GotoEnemy);
    EXPECT_EQ(StateOf(e), eState::Die);
    EXPECT_EQ(e.ball->power, 0);
  }
}

// ---------------------------------------------------------------------------------------------------------------
// Faces

class BallFaceTest : public BallAITest {
 protected:
  AITestBall* ball = nullptr;
  AITestBall* other = nullptr;
  QB::Game::Objects::BallFaceController* face = nullptr;
  engine::render::MeshRenderer* renderer = nullptr;

  void SetUp() override {
    BallAITest::SetUp();
    // Chance 1 for both faces leaves the ratio of powers as the sole condition, and equal Min and
    // Max fix the time at exactly 0.5 s. Crying needs more than 2 times the own power, anger less
    // than 0.5 times.
    GameObject* go = Make(R"({"name": "Ball",
      "components": [ { "type": "AITestBall" },
        { "type": "BallFaceController", "m_Ball": ".", "m_MeshRenderer": "Jump/Root",
          "m_EmojiTextureDatas": [ { "EmojiType": "Happy", "Texture": "emoji.happy" },
                                   { "EmojiType": "Angry", "Texture": "emoji.angry" },
                                   { "EmojiType": "Dead", "Texture": "emoji.dead" },
                                   { "EmojiType": "Cry", "Texture": "emoji.cry" } ],
          "m_CryEmojiData": { "PowerMult": 2, "Chance": { "Chance": 1 }, "Time": { "Min": 0.5, "Max": 0.5 } },
          "m_AngryEmojiData": { "PowerMult": 0.5, "Chance": { "Chance": 1 }, "Time": { "Min": 0.5, "Max": 0.5 } } } ],
      "children": [ { "name": "Jump", "children": [ { "name": "Root", "components": [ { "type": "MeshRenderer",
        "m_Mesh": "sphere", "m_Materials": [ { "shader": "ball", "textures": { "_SecTex": "emoji.happy" } } ] } ] } ] } ] })");
    ball = go->GetComponent<AITestBall>();
    face = go->GetComponent<QB::Game::Objects::BallFaceController>();
    renderer = go->transform().Find("Jump/Root")->gameObject().GetComponent<engine::render::MeshRenderer>();
    // Has no face of its own. It is the partner in the hits, and the sender of events that the
    // face under test has to ignore.
    other = GameObject::Create("Other")->AddComponent<AITestBall>();
  }
  std::string Face() const { return renderer->material().GetTexture("_SecTex"); }
  // Raises the event directly, without any contact. The arguments are the ball that is hit, its
  // own power, the other ball and that one's power.
  void Hit(float own, float others) { BallBase::OnGetDamaged.Raise(ball, own, other, others); }
};

TEST_F(BallFaceTest, HitsShowCryOrAngryByTheRatioOfPowersForTheirTime) {
  struct Case {
    const char* name;
    float own, others;
    const char* face;
  } cases[] = {
      {"hit 3 while hitting 1 cries", 1, 3, "emoji.cry"},
      {"hit 2 while hitting 1 never cries", 1, 2, "emoji.happy"},
      {"hit 0.4 while hitting 1 is angry", 1, 0.4f, "emoji.angry"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A known seed lets the happy case check that the hit used up no random number.
    engine::Random::InitState(7);
    Hit(c.own, c.others);
    EXPECT_EQ(Face(), c.face);
    if (std::string(c.face) == "emoji.happy") {
      // If the hit drew nothing, this is the first value of seed 7 and equals the one read after
      // seeding again.
      float next = engine::Random::value();
      engine::Random::InitState(7);
      EXPECT_EQ(next, engine::Random::value()) << "a chance is drawn only when its ratio holds";
      continue;
    }
    EXPECT_FALSE(face->IsCanChangeEmoji());
    // A ratio of 0.1 would bring the angry face if the ball were free to change.
    Hit(1, 0.1f);
    EXPECT_EQ(Face(), c.face) << "a temporary face takes no other";
    // With game time standing still, a face timed by it would never go away. Together the waits
    // below make 0.55 s of real time, just past its 0.5 s.
    engine::Time::SetTimeScale(0);  // the face's time is real time
    Frames(0.45f);
    EXPECT_EQ(Face(), c.face);
    Frames(0.1f);
    EXPECT_EQ(Face(), "emoji.happy");
    EXPECT_TRUE(face->IsCanChangeEmoji());
    engine::Time::SetTimeScale(1);
  }
  // The ratio of 3 to 1 would make the ball cry, but here it is the second party. A face answers
  // to events whose first ball is its own.
  BallBase::OnGetDamaged.Raise(other, 1, ball, 3);
  EXPECT_EQ(Face(), "emoji.happy") << "another ball's hit";
}

TEST_F(BallFaceTest, DyingWhileCryingKeepsTheDeadFace) {
  Hit(1, 3);
  ASSERT_EQ(Face(), "emoji.cry");
  Frames(0.2f);
  other->Kill();
  EXPECT_EQ(Face(), "emoji.cry") << "another ball's death";
  ball->Kill();
  EXPECT_EQ(Face(), "emoji.dead");
  // The crying began 0.2 s before the death, so its 0.5 s run out during this wait. The return to
  // the happy face that would end it must not replace the dead one.
  Frames(1);
  EXPECT_EQ(Face(), "emoji.dead");
  // One hit fits the crying ratio and the next the angry one, so neither may get through after
  // death.
  Hit(1, 3);
  Hit(1, 0.1f);
  EXPECT_EQ(Face(), "emoji.dead");
}

// ---------------------------------------------------------------------------------------------------------------
// Win effect

TEST_F(BallAITest, WinOrderIsAShuffleThatAlwaysEndsWithTheFirstEffect) {
  // Index 0 stays last and the others are shuffled, which leaves just two orders for three
  // effects. Forty seeds must produce both and nothing else.
  std::set<std::vector<int>> seen;
  for (uint64_t seed = 1; seed <= 40; ++seed) {
    engine::Random::InitState(seed);
    std::vector<int> order = LevelWinEffect::BuildOrder(3);
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(order.back(), 0);
    seen.insert(order);
  }
  EXPECT_EQ(seen, (std::set<std::vector<int>>{{1, 2, 0}, {2, 1, 0}}));
  EXPECT_EQ(LevelWinEffect::BuildOrder(1), std::vector<int>{0});
  EXPECT_TRUE(LevelWinEffect::BuildOrder(0).empty());
}

class WinEffectTest : public BallAITest {
 protected:
  // The particle systems become children in index order, which lets a test translate a position in
  // Particles() back to an entry of the shuffle.
  LevelWinEffect* Effect(int particles, float delayToStart, float delayPer) {
    json children = json::array();
    for (int i = 0; i < particles; ++i)
      children.push_back({{"name", "Burst" + std::to_string(i)}, {"components", {{{"type", "ParticleSystem"}}}}});
    json data = {{"name", "LevelWinEffect"},
                 {"components", {{{"type", "LevelWinEffect"}, {"m_DelayToStart", delayToStart}, {"m_DelayPer", delayPer}}}},
                 {"children", children}};
    return engine::Instantiate(engine::ParseTemplate(data, "win.json"))->GetComponent<LevelWinEffect>();
  }
  static int Plays(LevelWinEffect* effect) {
    int n = 0;
    for (auto& p : effect->Particles()) n += p->playCount();
    return n;
  }
};

TEST_F(WinEffectTest, BurstsCycleThroughTheShuffleFromItsSecondEntryAtThePlayersBall) {
  LevelWinEffect* effect = Effect(3, 0.2f, 0.1f);
  Frame();
  // Both balls appear after the effect, so it has to pick up the player's ball as it is bound and
  // tell it from the enemy's by the character type.
  AITestBall* player = Ball({3, 0.5f, -4}, CharacterBase::eType::Player);
  Ball({-6, 0.5f, 1}, CharacterBase::eType::Enemy);
  EXPECT_EQ(effect->PlayerBall(), player);

  // Seeding alike before BuildOrder and before the event makes the effect shuffle into the same
  // order. This holds while nothing else draws a number between the seeding and its shuffle.
  engine::Random::InitState(99);
  std::vector<int> order = LevelWinEffect::BuildOrder(3);
  engine::Random::InitState(99);
  GameManagerBase::OnLevelCompleted.Raise();
  Frames(0.15f);
  EXPECT_EQ(Plays(effect), 0) << "before its delay";

  std::vector<int> bursts;
  // Six bursts at 0.1 s intervals fit easily into 60 frames, which are one second. The limit ends
  // the loop if the bursts stop coming.
  for (int frame = 0; frame < 60 && bursts.size() < 6; ++frame) {
    std::vector<int> before;
    for (auto& p : effect->Particles()) before.push_back(p->playCount());
    Frame();
    // The order of the bursts is rebuilt from how much each play count rose in this frame.
    for (size_t i = 0; i < before.size(); ++i)
      for (int k = before[i]; k < effect->Particles()[i]->playCount(); ++k) bursts.push_back(int(i));
  }
  // The walk starts at the second entry and wraps round. For the order {1, 2, 0} the bursts are 2,
  // 0, 1, 2, 0, 1.
  EXPECT_EQ(bursts, (std::vector<int>{order[1], order[2], order[0], order[1], order[2], order[0]}));
  ExpectNear(effect->transform().position(), {3, 0.5f, -4});
}

TEST_F(WinEffectTest, OneBurstEveryDelayPerWithAFloorOfAMillisecond) {
  // Fifty-five frames are about 0.92 s, so bursts at 0, 0.25, 0.5 and 0.75 s make 4. With DelayPer
  // 0 there is one at once and one in each of 10 frames, which makes 11.
  struct Case {
    const char* name;
    int particles;
    float delayPer;
    int frames;
    int plays;  // the first burst comes at once
  } cases[] = {
      {"one effect every 0.25 s", 1, 0.25f, 55, 4},
      {"DelayPer 0: one per frame", 1, 0, 10, 11},
      {"no effect: nothing to play", 0, 0, 10, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LevelWinEffect* effect = Effect(c.particles, 0, c.delayPer);
    GameManagerBase::OnLevelCompleted.Raise();
    for (int i = 0; i < c.frames; ++i) Frame();
    EXPECT_EQ(Plays(effect), c.plays);
    // Removed so that it does not answer the OnLevelCompleted of the next case.
    engine::DestroyImmediate(&effect->gameObject());
  }
}

// ---------------------------------------------------------------------------------------------------------------
// Tween finisher

TEST_F(BallAITest, TweenDisablerCompletesTheTransformsTweensWhenSwitchedOffOrDestroyed) {
  for (bool destroy : {false, true}) {
    SCOPED_TRACE(destroy ? "destroyed" : "switched off");
    GameObject* go = Make(R"({"name": "Panel", "components": [ { "type": "TweenDisabler" } ]})");
    // Its tween runs beside the other one and shows that just the tweens of the switched-off
    // object are completed.
    GameObject* bystander = GameObject::Create("Bystander");
    int completed = 0;
    Vector3 last;
    // The callbacks read the position through this reference. In the destroyed pass the completion
    // therefore has to run while the transform still exists, or the end position could not be
    // seen.
    engine::Ref<engine::Transform> t(&go->transform());
    engine::tween::DOMove(go->transform(), {5, 0, 0}, 1.f).OnUpdate([&] { last = t->position(); }).OnComplete([&] {
      last = t->position();
      ++completed;
    });
    engine::tween::DOMove(bystander->transform(), {0, 0, 5}, 1.f);
    Frames(0.2f);
    // Makes sure the tween is still under way after 0.2 of its 1 s, so the completion counted
    // below comes from the switch-off.
    ASSERT_LT(last.x, 5.f);
    if (destroy) {
      engine::DestroyImmediate(go);
    } else {
      go->SetActive(false);
      // Asked in this branch alone, because after DestroyImmediate the object's transform is gone.
      EXPECT_FALSE(engine::tween::IsTweeningTarget(&go->transform()));
    }
    // Exactly 1: a tween that was merely dropped would give 0, and one that was finished but left
    // running could give 2.
    EXPECT_EQ(completed, 1);
    ExpectNear(last, {5, 0, 0});
    EXPECT_TRUE(engine::tween::IsTweeningTarget(&bystander->transform())) << "another object's tween runs on";
    // Ends the one-second tween before the next pass sets up its own objects.
    engine::DestroyImmediate(bystander);
  }
}

}  // namespace
}  // namespace ball_ai_test
