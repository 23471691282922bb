#pragma once
// Whether a text has a given shape, for ids and time stamps whose value a test cannot know. A shape is the text
// itself with '9' for any digit and 'x' for any lowercase hexadecimal digit. (std::regex would do, but it draws
// false warnings from the compiler in the sanitizer build.)
#include <cctype>
#include <string_view>

namespace test_support {

inline bool HasShape(std::string_view i_Text, std::string_view i_Shape) {
  if (i_Text.size() != i_Shape.size()) return false;
  for (std::size_t i = 0; i < i_Text.size(); ++i) {
    const unsigned char c = i_Text[i];
    switch (i_Shape[i]) {
      case '9':
        if (!std::isdigit(c)) return false;
        break;
      case 'x':
        if (!std::isdigit(c) && !(c >= 'a' && c <= 'f')) return false;
        break;
      default:
        if (c != i_Shape[i]) return false;
    }
  }
  return true;
}

// A random (version 4) UUID as the services write it: lowercase, with the version and variant digits.
inline bool IsUuidV4(std::string_view i_Text) {
  return HasShape(i_Text, "xxxxxxxx-xxxx-4xxx-xxxx-xxxxxxxxxxxx") && std::string_view("89ab").find(i_Text[19]) !=
                                                                           std::string_view::npos;
}

}  // namespace test_support
