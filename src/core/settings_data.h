#pragma once
// The gameplay settings the characters and the haptics read (GameConfig.Settings).
#include <string>

#include "core/character_data.h"
#include "core/haptic_spawn_data.h"
#include "platform/engine/reflect.h"

namespace QB::Game::Data {

class SettingsData {
 public:
  struct SkinData {
    // One of the configuration's skin names (Templates.Skins.SkinNames).
    const std::string& PlayerSkinName() const { return m_PlayerSkinName; }
    void Reflect(engine::Reflector& r) { r.Field("m_PlayerSkinName", m_PlayerSkinName); }

   private:
    std::string m_PlayerSkinName;
  };

  HapticSpawnData Haptic;
  SkinData Skin;
  PlayerCharacterData PlayerCharacter;
  EnemyCharacterData EnemyCharacter;

  void Reflect(engine::Reflector& r) {
    r.Field("Haptic", Haptic);
    r.Field("Skin", Skin);
    r.Field("PlayerCharacter", PlayerCharacter);
    r.Field("EnemyCharacter", EnemyCharacter);
  }
};

}  // namespace QB::Game::Data
