#pragma once
// The ball's face, the second texture ("_SecTex") of its renderer's material: happy by default, crying for a moment
// after a hit much harder than its own, angry for a moment after winning an exchange, dead once the ball dies.
#include <string>
#include <vector>

#include "game/values/chance_value.h"
#include "game/values/range_value.h"
#include "platform/engine/component.h"
#include "platform/engine/event.h"
#include "platform/engine/object.h"
#include "platform/engine/reflect.h"

namespace engine::render {
class MeshRenderer;
}

namespace QB::Game::Objects {

class BallBase;

class BallFaceController : public engine::Component {
 public:
  enum class eEmojiType { Happy = 0, Angry = 1, Dead = 2, Cry = 3 };
  static constexpr const char* k_FaceTexture = "_SecTex";

  struct EmojiTextureData {
    eEmojiType EmojiType = eEmojiType::Happy;
    std::string Texture;  // texture asset name, e.g. "emoji.happy"
    void Reflect(engine::Reflector& r) {
      r.Field("EmojiType", EmojiType);
      r.Field("Texture", Texture);
    }
  };
  struct SetEmojiData {
    float PowerMult = 1;      // ratio of the two hit powers that allows the face
    Data::ChanceValue Chance;  // drawn only when the power ratio allows it
    Data::RangeValue Time;     // seconds of real time the face shows
    void Reflect(engine::Reflector& r) {
      r.Field("PowerMult", PowerMult);
      r.Field("Chance", Chance);
      r.Field("Time", Time);
    }
  };

  bool IsCanChangeEmoji() const { return m_IsCanChangeEmoji; }

  void Reflect(engine::Reflector& r) override;

 protected:
  void Awake() override;  // without m_Ball in the data: the ball this face sits on
  void OnEnable() override;
  void OnDisable() override;

 private:
  void setEmoji(eEmojiType i_Type);
  // A temporary face: no other face until it ends, then happy again unless the ball has died meanwhile.
  void setEmoji(eEmojiType i_Type, float i_Time);
  void ballDieCallback(BallBase* i_Ball);
  void ballGetDamagedCallback(BallBase* i_Ball, float i_Power, BallBase* i_Other, float i_OtherPower);

  engine::Ref<BallBase> m_Ball;
  engine::Ref<engine::render::MeshRenderer> m_MeshRenderer;
  std::vector<EmojiTextureData> m_EmojiTextureDatas;
  SetEmojiData m_CryEmojiData;
  SetEmojiData m_AngryEmojiData;
  bool m_IsCanChangeEmoji = true;
  engine::Subscriptions m_Subscriptions;
};

}  // namespace QB::Game::Objects

namespace engine {
template <>
struct EnumNames<QB::Game::Objects::BallFaceController::eEmojiType> {
  static constexpr const char* const k_Names[] = {"Happy", "Angry", "Dead", "Cry"};
  static constexpr const char* const* names = k_Names;
  static constexpr int count = 4;
};
}  // namespace engine
