#pragma once
// The platform's URL opening. The game opens only addresses it builds itself (the store page, the consent screen's
// terms and privacy links, a promoted game's store page), so the opener lets through exactly those shapes: http and
// https with a plain host, market://details?id=PACKAGE, and file:// of the game's own data folder (the developer
// tools' "open the data folder"). Anything else opens nothing and leaves one warning line.
//
// On a desktop no store application handles market://, so the store's web page for the same package opens instead.
// What would open is kept in a short list (headless runs and tests read it); only the application's URL backend
// really opens it, and the window installs one (the system's browser) when it starts. The backend sits in the
// engine so the window needs nothing of this library; nothing reaches it but through Open.
//
// One per runtime's shared services (UrlOpener::Current()), like the application flags whose OpenURL reaches it
// once Install has run.
#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

namespace engine::services {

// Where the program runs: only a phone has a store application behind market://.
enum class UrlHost { Desktop, Phone };

struct UrlResolution {
  std::string address;  // what to open; empty when refused
  std::string refusal;  // one line naming the address and why it was refused; empty when allowed
  bool allowed() const { return refusal.empty(); }
};

class UrlOpener {
 public:
  static constexpr std::size_t k_MaxRecorded = 64;
  static constexpr std::size_t k_MaxLength = 2048;

  static UrlOpener& Current();
  // Sends every Application::OpenURL of the current runtime's services through Current().
  static void Install();

  // The rules alone: the address to open for one the game built, or why none. A file:// address opens only when it
  // names `i_DataFolder` (absolute) exactly.
  static UrlResolution Resolve(std::string_view i_Url, UrlHost i_Host, std::string_view i_DataFolder = {});

  // Resolves on this program's host (a desktop), records what would open, and passes it to the application's URL
  // backend when there is one. True when the address was allowed and the backend, if any, opened it.
  bool Open(std::string_view i_Url);

  // Allowed addresses after the desktop mapping, oldest first.
  const std::deque<std::string>& Opened() const { return m_Opened; }
  void ClearOpened() { m_Opened.clear(); }

 private:
  std::deque<std::string> m_Opened;
};

}  // namespace engine::services
