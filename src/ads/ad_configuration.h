#pragma once
// One promoted game: where its store pages are and the clip that shows it. A data asset in the config folder.
#include <string>
#include <vector>

#include "platform/engine/assets.h"
#include "platform/engine/object.h"

namespace TovrinSDKSlim {

class AdConfiguration : public engine::Asset {
 public:
  bool IOS = false;
  std::string IOSAppID;
  bool Android = false;
  std::string AndroidAppID;
  // A video file inside the assets folder, relative to it; checked when the asset loads.
  std::string VideoClip;

  void Reflect(engine::Reflector& r) override;
};

// A list of configuration assets named by path in the data, each loaded and checked as the field is read.
void ReflectAdConfigs(engine::Reflector& r, std::string_view i_Name, std::vector<engine::Ref<AdConfiguration>>& i_List);

}  // namespace TovrinSDKSlim
