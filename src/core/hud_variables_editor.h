#pragma once
#include "core/hud_variables_editor_base.h"

namespace QB::Game::Data {

// The game adds no HUD tuning of its own.
class HUDVariablesEditor : public TovrinSDKSlim::HUDVariablesEditorBase {};

}  // namespace QB::Game::Data
