# cmake -DIN=clip.mp4 -DOUT=source.cpp -P embed_clip_source.cmake: the clip as a C++ source holding its base64 text.
execute_process(COMMAND base64 -w 0 ${IN} OUTPUT_VARIABLE text RESULT_VARIABLE status ERROR_VARIABLE error)
if(NOT status EQUAL 0 OR text STREQUAL "")
  message(FATAL_ERROR "cannot embed ${IN}: ${error}")
endif()
# Written beside and renamed, so a build stopped halfway never compiles a cut text.
file(WRITE ${OUT}.part "// Made at build time from ${IN}.
#include <string_view>

namespace TovrinSDKSlim {
std::string_view EmbeddedPromoClipBase64() {
  static constexpr char k_Text[] = R\"b64(${text})b64\";
  return {k_Text, sizeof k_Text - 1};
}
}  // namespace TovrinSDKSlim
")
file(RENAME ${OUT}.part ${OUT})
