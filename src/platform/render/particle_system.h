#pragma once
// A particle effect: bursts of particles with a start colour and colour over life. Headless it keeps its state
// (playing, start colour, how often it played) so gameplay and tests can see what would be shown.
#include <string>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/math.h"

namespace engine::render {

class ParticleSystem : public Component {
 public:
  struct MainModule {
    Color startColor = Color::white();
    float duration = 1.f;  // seconds
    bool loop = false;
    float startSize = 0.3f;
    float startSpeed = 4.f;
    float startLifetime = 0.8f;
    void Reflect(Reflector& r) {
      r.Field("startColor", startColor);
      r.Field("duration", duration);
      r.Field("loop", loop);
      r.Field("startSize", startSize);
      r.Field("startSpeed", startSpeed);
      r.Field("startLifetime", startLifetime);
    }
  };

  MainModule& main() { return m_Main; }
  const MainModule& main() const { return m_Main; }
  int burstCount() const { return m_BurstCount; }
  Color endColor() const { return m_EndColor; }

  void Play();
  void Stop();
  bool isPlaying() const;
  double startTime() const { return m_StartTime; }
  int playCount() const { return m_PlayCount; }

  void Reflect(Reflector& r) override;

  static const std::vector<ParticleSystem*>& Enabled();
  void Internal_SetSlot(size_t slot) { m_Slot = slot; }

 protected:
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  MainModule m_Main;
  int m_BurstCount = 20;
  Color m_EndColor = Color::clear();
  bool m_PlayOnAwake = false;
  bool m_Playing = false;
  double m_StartTime = -1;
  int m_PlayCount = 0;
  size_t m_Slot = size_t(-1);
};

}  // namespace engine::render
