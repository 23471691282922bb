/*
 * Reads and writes the description of a promoted game, and lists of such descriptions, which the
 * data holds as asset paths.
 */
#include "ads/ad_configuration.h"

namespace TovrinSDKSlim {

void AdConfiguration::Reflect(engine::Reflector& r) {
  r.Field("IOS", IOS);
  r.Field("IOSAppID", IOSAppID);
  r.Field("Android", Android);
  r.Field("AndroidAppID", AndroidAppID);
  r.Field("VideoClip", VideoClip);
  if (r.IsReading() && !VideoClip.empty())
    if (std::string problem = engine::Assets::CheckReference(VideoClip, "video clip"); !problem.empty())
      r.Fail("VideoClip", problem);
}

void ReflectAdConfigs(engine::Reflector& r, std::string_view i_Name,
                      std::vector<engine::Ref<AdConfiguration>>& i_List) {
  std::vector<std::string> paths;
  // Null entries are left out, so a written list can be shorter than the one in memory.
  for (const auto& config : i_List)
    if (config) paths.push_back(config->assetPath());
  r.Field(i_Name, paths);
  if (!r.IsReading()) return;
  i_List.clear();
  for (const std::string& path : paths) {
    // The cast gives null for an asset of another type, and the field then fails with the path
    // named.
    auto* config = dynamic_cast<AdConfiguration*>(engine::Assets::LoadReferenced(r, i_Name, path, "ad configuration"));
    if (!config) r.Fail(i_Name, "\"" + path + "\" is not an ad configuration");
    i_List.emplace_back(config);
  }
}

}  // namespace TovrinSDKSlim

ENGINE_REGISTER_ASSET(TovrinSDKSlim::AdConfiguration);
