#pragma once
// The interface as data: the open screens and every visible text and button with its rectangle on the screen
// (pixels from the top-left corner, like a screenshot), so tests and tools can read the interface without pixels.
#include <nlohmann/json.hpp>

namespace app {

nlohmann::ordered_json DumpInterface();

}  // namespace app
