#pragma once
#include "remote/firebase_remote_config_base.h"

namespace QB::Game::Data {

// The game's remote values; it adds none to the SDK's.
class FirebaseRemoteConfig : public TovrinSDKSlim::FirebaseRemoteConfigBase {};

}  // namespace QB::Game::Data
