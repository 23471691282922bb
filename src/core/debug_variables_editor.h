#pragma once
#include "core/debug_variables_editor_base.h"

namespace QB::Game::Data {

// The game adds no debug switch of its own.
class DebugVariablesEditor : public TovrinSDKSlim::DebugVariablesEditorBase {};

}  // namespace QB::Game::Data
