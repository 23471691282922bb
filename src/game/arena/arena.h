#pragma once
// The level's central object: spawns the collectors and the crowd on the round ground, tracks how much of the crowd
// is gone, decides when the crowd phase ends and the battle begins, switches the cameras, answers the ball AI's
// questions about where to attack, and reports when every enemy ball has died.
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/event.h"
#include "platform/engine/math.h"
#include "platform/engine/object.h"
#include "platform/engine/template.h"

namespace engine::render {
class VirtualCamera;
}
namespace QB::Game::Characters {
class CharacterBase;
class CharacterPickup;
}  // namespace QB::Game::Characters

namespace QB::Game::Objects {

class ArenaGround;
class BallBase;
class FollowPosition;

class Arena : public engine::Component {
 public:
  struct HoleData {
    engine::Vector3 Position;
    float Radius = 0;
    float RadiusSqr() const { return Radius * Radius; }
  };
  struct CharacterRadiusData {
    float Giant = 5, Enemy = 2, Player = 2, Crowd = 0.6f;
    void Reflect(engine::Reflector& r);
  };
  struct CrowdSpawnData {
    CharacterRadiusData m_CharacterRadiusData;
    float m_Density = 1;  // crowd members per 10 square units of ground
    // Most members a level spawns, whatever the ground's size: ten times the densest level the game is tuned for.
    static constexpr int k_MaxCrowdCount = 20000;
    std::vector<HoleData> m_HoleDatas;

    void AddHole(const engine::Vector3& i_Position, float i_Radius) { m_HoleDatas.push_back({i_Position, i_Radius}); }
    void AddHoleGiant(const engine::Vector3& p) { AddHole(p, m_CharacterRadiusData.Giant); }
    void AddHolePlayer(const engine::Vector3& p) { AddHole(p, m_CharacterRadiusData.Player); }
    void AddHoleEnemy(const engine::Vector3& p) { AddHole(p, m_CharacterRadiusData.Enemy); }
    void AddHoleCrowd(const engine::Vector3& p) { AddHole(p, m_CharacterRadiusData.Crowd); }
    void Clear() { m_HoleDatas.clear(); }
    int GetCrowdCount(float i_Radius) const;
    // A ground point within i_Radius that keeps clear of the holes; the best of 20 tries when none is clear.
    engine::Vector3 GetNewRandomPosition(float i_Radius) const;
    void Reflect(engine::Reflector& r);
  };
  struct SpawnCircleData {
    float Radius = 16;
    float AddAngle = 180;  // degrees; 180 faces the centre
    void Reflect(engine::Reflector& r);
  };
  struct SpawnData {
    std::vector<SpawnCircleData> m_SpawnCircleDatas;
    void Reflect(engine::Reflector& r) { r.Field("m_SpawnCircleDatas", m_SpawnCircleDatas); }
  };
  struct CamerasData {
    engine::Ref<engine::render::VirtualCamera> GameplayCharacter;
    engine::Ref<FollowPosition> GameplayCharacterFollow;
    engine::Ref<engine::render::VirtualCamera> GameplayBall;
    engine::Ref<FollowPosition> GameplayBallFollow;
    float DelayToActivateLevelWin = 0.4f;
    engine::Ref<engine::render::VirtualCamera> LevelWin;
    engine::Ref<FollowPosition> LevelWinFollow;
    void Reflect(engine::Reflector& r);
  };
  struct TemplatesData {
    engine::TemplateRef Enemy, Player, Crowd;
    void Reflect(engine::Reflector& r);
  };
  struct BallHitHelperData {
    engine::Ref<BallBase> Ball01, Ball02;
    double TimeHit = 0;
  };
  struct CloseCharacterData {
    Characters::CharacterPickup* Character;
    float DistanceSqr;
  };

  static constexpr int k_RandomCount = 3;
  static constexpr float k_HitWindow = 0.15f;  // seconds of game time: one contact counts as one hit

  inline static engine::Event<Arena*, float> OnProgressionUpdated;
  inline static engine::Event<Arena*> OnPickupCompleted;
  inline static engine::Event<Arena*> OnStartToBall;
  // After a ball death that leaves no enemy ball alive (again on every later ball death).
  inline static engine::Event<Arena*> OnAllEnemiesDied;

  static Arena* Instance() { return s_Instance.Get(); }

  int Count() const { return int(m_Pickups.size()); }
  int DieCount() const;
  int PickedupCount() const;
  float Progression() const;
  bool IsCompleted() const { return Count() == DieCount() + PickedupCount(); }
  // Members taken with no collector (the countdown's end, the debug pick-up-all).
  int VanishedCount() const { return m_VanishedCount; }
  bool IsBalls() const { return m_IsBalls; }
  ArenaGround* Ground() const { return m_Ground.Get(); }
  const std::vector<engine::Ref<Characters::CharacterPickup>>& Pickups() const { return m_Pickups; }
  const std::vector<engine::Ref<BallBase>>& Balls() const { return m_Balls; }
  engine::Transform* CharactersParent() const { return m_CharactersParent.Get(); }

  Characters::CharacterPickup* GetRandomCloseCharacter(const engine::Vector3& i_Position);
  engine::Vector3 GetRandomPoint(const engine::Vector3& i_HolePosition, float i_HoleRadius);
  engine::Vector3 GetAttackToPlayerPosition(BallBase* i_Ball);
  engine::Vector3 GetAttackToEnemyPosition(BallBase* i_Ball);
  bool IsCanHit(BallBase* i_Ball01, BallBase* i_Ball02) const;
  void AddBallHit(BallBase* i_Ball01, BallBase* i_Ball02);

  // Every crowd member still free is taken at once (the countdown ran out).
  void PickupAllCrowd();
  // A member leaves play as if collected, by no collector (the giant walked into it).
  void PickupWithoutCollector(Characters::CharacterPickup* i_Pickup);

  void Reflect(engine::Reflector& r) override;

 protected:
  void Awake() override { s_Instance = this; }
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  void spawn(int i_Count);
  void updateProgression();
  void activateBallsIfNeed();
  engine::Vector3 getAttackPosition(const engine::Vector3& i_BallPosition, const engine::Vector3& i_Target) const;
  float groundRadius() const;
  void stopCameraFollow();

  void pickupedCallback(Characters::CharacterPickup* i_Pickup);
  void characterDieCallback(Characters::CharacterBase* i_Character);
  void ballInitedCallback(BallBase* i_Ball);
  void ballDieCallback(BallBase* i_Ball);
  void levelCompletedCallback();
  void levelFailedCallback();
  void timerCompletedCallback();
  void pickupAllDebugCallback();

  inline static engine::Ref<Arena> s_Instance;

  engine::Ref<ArenaGround> m_Ground;
  engine::Ref<engine::Transform> m_CharactersParent;
  CrowdSpawnData m_CrowdSpawnData;
  CamerasData m_CamerasData;
  engine::Ref<engine::GameObject> m_Giant;
  SpawnData m_SpawnData;
  TemplatesData m_TemplatesData;
  bool m_IsBalls = false;
  std::vector<engine::Ref<Characters::CharacterPickup>> m_Pickups;
  std::vector<engine::Ref<BallBase>> m_Balls;
  std::vector<BallHitHelperData> m_BallHitHelperDatas;
  std::vector<CloseCharacterData> m_Closecharacters;
  CrowdSpawnData m_RandomPointHelper;
  int m_VanishedCount = 0;
  bool m_ForcingPickup = false;
  engine::Subscriptions m_Subscriptions;
};

}  // namespace QB::Game::Objects
