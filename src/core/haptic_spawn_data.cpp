#include "core/haptic_spawn_data.h"

#include "core/managers.h"
#include "core/storage_manager.h"

namespace QB::Game::Data {

bool HapticSpawnData::IsWork() const {
  auto& storage = Managers::Managers::Instance()->Storage;
  return storage && storage->IsVibrationOn();
}

void HapticSpawnData::SetIsWork(bool i_Value) {
  if (auto& storage = Managers::Managers::Instance()->Storage) storage->SetIsVibrationOn(i_Value);
}

}  // namespace QB::Game::Data
