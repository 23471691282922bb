#pragma once
// A promotional clip carried inside the program as base64 text, written to the data folder and played from there;
// and the developer tools that cut such text into pieces small enough for a text field of the data.
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/engine/component.h"
#include "platform/engine/object.h"

namespace engine::video {
class VideoPlayer;
}

namespace TovrinSDKSlim {

class VideoAdPlayerChunks : public engine::Component {
 public:
  static constexpr const char* k_FileName = "videoad.mp4";
  static constexpr int k_ChunkSize = 10176;

  engine::Ref<engine::video::VideoPlayer> VideoPlayer;
  // Empty in the data: the clip the program carries, when it was built with one.
  std::string base64video;

  // Asks the platform to open the data folder ("file://" and the folder).
  void OpenPersistentPath();
  // Cuts base64video into k_ChunkSize pieces in the data folder.
  std::string CreateBase64Chunks();
  // Writes consecutive i_ChunkSize-character pieces of i_Base64Video (the last shorter) as part_0.txt, part_1.txt,
  // ... in the data folder. Empty on success, else why not.
  static std::string ConvertToStringChunks(const std::string& i_Base64Video, int i_ChunkSize);
  // The clip the program carries; empty in a build made without one.
  static std::string_view EmbeddedBase64();
  // The same into any folder, for the command line.
  static std::string WriteStringChunks(const std::string& i_Base64Video, int i_ChunkSize,
                                       const std::filesystem::path& i_Dir);

  // The address the player was pointed at; empty while nothing was written.
  const std::string& PlayerUrl() const { return m_PlayerUrl; }

  void Reflect(engine::Reflector& r) override;

 protected:
  void Start() override;
  void Update() override;

 private:
  std::string m_PlayerUrl;
};

}  // namespace TovrinSDKSlim
