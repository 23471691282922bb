#pragma once
// Tuning of the collectors of the crowd phase (GameConfig.Settings.PlayerCharacter and .EnemyCharacter): how fast they
// walk and turn, and how their size and speed follow the crowd they have gathered.
#include <utility>
#include <vector>

#include "platform/engine/math.h"
#include "platform/engine/reflect.h"

namespace QB::Game::Data {

struct MovementData {
  float Velocity = 7;            // units per second, before the crowd factor
  float RotationVelocity = 630;  // degrees per second
  void Reflect(engine::Reflector& r) {
    r.Field("Velocity", Velocity);
    r.Field("RotationVelocity", RotationVelocity);
  }
};

// Body scale by crowd count; points sorted by ascending Count, linear between them, constant beyond the ends.
class PickupScaleData {
 public:
  struct PickupScaleOneData {
    int Count = 0;
    float Scale = 1;
    void Reflect(engine::Reflector& r) {
      r.Field("Count", Count);
      r.Field("Scale", Scale);
    }
  };

  PickupScaleData() = default;
  explicit PickupScaleData(std::vector<PickupScaleOneData> i_Datas) : m_PickupScaleOneDatas(std::move(i_Datas)) {}

  // i_ScaleDefault when the table is empty.
  float GetScale(int i_Count, float i_ScaleDefault) const;
  const std::vector<PickupScaleOneData>& PickupScaleOneDatas() const { return m_PickupScaleOneDatas; }

  void Reflect(engine::Reflector& r) { r.Field("m_PickupScaleOneDatas", m_PickupScaleOneDatas); }

 private:
  std::vector<PickupScaleOneData> m_PickupScaleOneDatas;
};

// A factor on the walking speed by crowd count, by the same rule as the scale; 1 when the table is empty.
class PickupVelocityKofData {
 public:
  struct PickupVelocityKofOneData {
    int Count = 0;
    float Scale = 1;  // the factor
    void Reflect(engine::Reflector& r) {
      r.Field("Count", Count);
      r.Field("Scale", Scale);
    }
  };

  PickupVelocityKofData() = default;
  explicit PickupVelocityKofData(std::vector<PickupVelocityKofOneData> i_Datas)
      : m_PickupVelocityKofOneDatas(std::move(i_Datas)) {}

  float GetVelocityKof(int i_Count) const;
  const std::vector<PickupVelocityKofOneData>& PickupVelocityKofOneDatas() const { return m_PickupVelocityKofOneDatas; }

  void Reflect(engine::Reflector& r) { r.Field("m_PickupVelocityKofOneDatas", m_PickupVelocityKofOneDatas); }

 private:
  std::vector<PickupVelocityKofOneData> m_PickupVelocityKofOneDatas;
};

class CharacterData {
 public:
  virtual ~CharacterData() = default;

  MovementData Movement;
  PickupScaleData PickupScale;
  PickupVelocityKofData PickupVelocityKof;

  virtual void Reflect(engine::Reflector& r) {
    r.Field("Movement", Movement);
    r.Field("PickupScale", PickupScale);
    r.Field("PickupVelocityKof", PickupVelocityKof);
  }
};

class PlayerCharacterData : public CharacterData {};

// The enemies' colours, handed out without repeats: within a level no two enemies share one until the pool runs out;
// then it refills and colours may repeat. The pool is run-time state: it lasts for the process and is never saved.
class EnemyColorsData {
 public:
  EnemyColorsData() = default;
  explicit EnemyColorsData(std::vector<engine::Color> i_Colors) : m_Colors(std::move(i_Colors)) {}

  // A colour not handed out since the last refill; pure green when there are no colours at all.
  engine::Color GetNewRandomColor();
  // Puts every colour back in the pool (the arena does this when it spawns a level).
  void InitNewFreeColors();
  const std::vector<engine::Color>& Colors() const { return m_Colors; }

  void Reflect(engine::Reflector& r) { r.Field("m_Colors", m_Colors); }

 private:
  std::vector<engine::Color> m_Colors;
  std::vector<engine::Color> m_FreeColors;  // not yet handed out
};

class EnemyCharacterData : public CharacterData {
 public:
  EnemyColorsData Colors;

  void Reflect(engine::Reflector& r) override {
    CharacterData::Reflect(r);
    r.Field("Colors", Colors);
  }
};

}  // namespace QB::Game::Data
