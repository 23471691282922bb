#pragma once
// What the promotional components need from the disk: strict base64, and a file written whole or not at all.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace TovrinSDKSlim {

class AdVideo {
 public:
  // The bytes of standard base64 text (line breaks and spaces between groups allowed); nothing when any other
  // character, a misplaced '=' or a cut group appears, and for empty text, which is no video.
  static std::optional<std::string> DecodeBase64(std::string_view i_Text);

  // Writes i_Bytes to i_Dir / i_Name through a temporary name in the same folder and a rename, so a reader finds the
  // old file or the whole new one, never part of it. Empty on success, else why not (nothing is left behind then).
  static std::string WriteWhole(const std::filesystem::path& i_Dir, const std::string& i_Name,
                                std::string_view i_Bytes);
};

}  // namespace TovrinSDKSlim
