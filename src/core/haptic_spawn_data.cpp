#include "core/haptic_spawn_data.h"

#include "core/managers.h"
#include "core/storage_manager.h"

namespace QB::Game::Data {

// Asking must never create a registry (during teardown there may be none).
bool HapticSpawnData::IsWork() const {
  if (Managers::Managers::IsInstanceNull()) return false;
  auto& storage = Managers::Managers::Instance()->Storage;
  return storage && storage->IsVibrationOn();
}

void HapticSpawnData::SetIsWork(bool i_Value) {
  if (Managers::Managers::IsInstanceNull()) return;
  if (auto& storage = Managers::Managers::Instance()->Storage) storage->SetIsVibrationOn(i_Value);
}

}  // namespace QB::Game::Data
