#include "core/ads_mediation.h"

#include "platform/engine/runtime.h"

namespace TovrinSDKSlim {

bool AdsMediation::UseDummyAdsOnDevice() const {
  if (engine::Application::isEditor()) return m_UseDummyAdsOnDevice;
  return m_UseDummyAdsOnDevice && engine::Application::isDebugBuild();
}

void AdsMediation::SetForceUseDummyAdsOnDevice(bool i_Value) {
  m_UseDummyAdsOnDevice = i_Value;
  OnUseDummyAdsOnDeviceFromTestSuiteChangeEvent.Raise(i_Value);
}

void AdsMediation::ToggleForceUseDummyAdsOnDevice() {
  SetForceUseDummyAdsOnDevice(!m_UseDummyAdsOnDevice);
}

}  // namespace TovrinSDKSlim
