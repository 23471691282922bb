/*
 * Turns contact with crowd members into growth. A trigger contact claims the member, raises the
 * count in PickupData, which rescales the body from a config table, and then announces the new
 * total. The controller decides whether the collector counts as player or enemy, and with it which
 * table applies, and it is told of damage so that it can react.
 */
#include "game/characters/character_game.h"

#include "core/game_config.h"
#include "game/characters/character_game_controller.h"
#include "game/characters/character_pickup.h"
#include "game/characters/renderer_bright_effect.h"
#include "game/values/tags.h"
#include "platform/engine/game_object.h"
#include "platform/physics/collider.h"

namespace QB::Game::Characters {

using engine::tween::Ease;

void CharacterGame::PickupData::Add(int i_Add, engine::GameObject& i_Root, bool i_IsPlayer, bool i_IsAnimation) {
  m_Count = std::max(0, m_Count + i_Add);
  // An earlier growth may still be running; left alive, it would go on writing the same scale as
  // the new tween or the direct assignment below.
  m_ScaleAnimation.Kill();
  const auto& settings = Data::GameConfig::Current().Settings;
  const auto& table = i_IsPlayer ? settings.PlayerCharacter.PickupScale : settings.EnemyCharacter.PickupScale;
  float s = table.GetScale(m_Count, i_Root.transform().localScale().x);
  if (i_IsAnimation) {
    m_ScaleAnimation = engine::tween::DOScale(i_Root.transform(), s, m_ScaleAnimationTime).SetEase(Ease::OutSine);
    if (RendererBrightEffect* bright = m_RendererBrightEffect.Get()) bright->StartEffect();
    if (m_Particles) {
      const auto& root = m_Particles->Root();
      engine::Instantiate(m_Particles, root.position, root.rotation, &i_Root.transform());
    }
  } else {
    i_Root.transform().SetLocalScale({s, s, s});
  }
}

void CharacterGame::PickupData::Reflect(engine::Reflector& r) {
  r.Field("m_RendererBrightEffect", m_RendererBrightEffect);
  r.Field("m_Particles", m_Particles);
  r.Field("m_ScaleAnimationTime", m_ScaleAnimationTime);
}

CharacterBase::eType CharacterGame::TypeCharacter() const {
  const CharacterGameControllerBase* c = m_CharacterGameController.Get();
  // Without a controller the character counts as crowd, and its growth then uses the enemy table.
  return c ? c->CharacterType() : eType::Crowd;
}

void CharacterGame::initRefs() {
  CharacterBase::initRefs();
  if (!m_CharacterGameController) m_CharacterGameController = GetComponent<CharacterGameControllerBase>();
}

void CharacterGame::Start() {
  CharacterBase::Start();
  // Adding 0 without animation puts the body at the table's size for an empty count, with no flash
  // or burst.
  m_PickupData.Add(0, gameObject(), TypeCharacter() == eType::Player, false);
}

void CharacterGame::Damage(int i_Damage, const engine::Vector3& i_Position, const engine::Vector3& i_Dir) {
  // The health drops first, so the controller sees the result of the hit: on a killing blow the
  // player's controller finds 0 health and starts no knock-back.
  CharacterBase::Damage(i_Damage, i_Position, i_Dir);
  if (CharacterGameControllerBase* c = m_CharacterGameController.Get()) c->OnDamaged(i_Damage, i_Position, i_Dir);
}

void CharacterGame::OnTriggerEnter(engine::physics::Collider& i_Other) {
  engine::GameObject& other = i_Other.gameObject();
  if (!other.CompareTag(Data::TagName(Data::eTags::CharacterCrowd))) return;
  CharacterPickup* member = other.GetComponent<CharacterPickup>();
  // No state check: any collector touching an available member takes it, first come first served.
  if (!member || !member->IsCanPickup()) return;
  member->StartPickupAnimation();
  m_PickupData.Add(1, gameObject(), TypeCharacter() == eType::Player, true);
  // Comes after Add, so listeners get the total that includes this member: 1 for the first.
  OnPickupCountUpdated.Raise(this, m_PickupData.Count());
}

void CharacterGame::Reflect(engine::Reflector& r) {
  CharacterBase::Reflect(r);
  r.Field("m_CharacterGameController", m_CharacterGameController);
  r.Field("m_PickupData", m_PickupData);
}

}  // namespace QB::Game::Characters

ENGINE_REGISTER_COMPONENT(QB::Game::Characters::CharacterGame);
