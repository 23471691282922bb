#include "app/window_game.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/bot.h"
#include "app/game_setup.h"
#include "app/screen_tapper.h"
#include "app/stop_signal.h"
#include "app/ui_dump.h"
#include "core/game_manager.h"
#include "game/arena/arena.h"
#include "game/balls/ball_base.h"
#include "game/balls/ball_player.h"
#include "game/characters/character_game.h"
#include "platform/audio/audio_system.h"
#include "platform/canvas/rect_transform.h"
#include "platform/canvas/screen.h"
#include "platform/engine/game_object.h"
#include "platform/engine/random.h"
#include "platform/render/camera.h"
#include "platform/render/gl/gl.h"
#include "platform/render/gl/gl_renderer.h"
#include "platform/render/gl/window.h"
#include "platform/services/haptics.h"

namespace app {

using QB::Game::Characters::CharacterBase;
using QB::Game::Characters::CharacterGame;
using QB::Game::Managers::GameManager;
using QB::Game::Objects::BallBase;
using TovrinSDKSlim::GameManagerV1::eGameState;

namespace {

constexpr int k_ExitNoWindow = 3;
constexpr double k_FrameSeconds = 1.0 / 60.0;
constexpr double k_BotTapWait = 0.6;  // real seconds a button is shown before the bot taps it, for a watcher

const char* typeName(CharacterBase::eType t) {
  switch (t) {
    case CharacterBase::eType::Player:
      return "player";
    case CharacterBase::eType::Enemy:
      return "enemy";
    default:
      return "other";
  }
}

// What a screenshot shows, as data, so a test can check the picture against the game: where each collector and ball
// is in the world and on the screen (pixels from the top-left, like the PNG), and how big.
nlohmann::ordered_json describeFrame(const engine::render::gl::FrameStats& stats, double launchMs) {
  using nlohmann::ordered_json;
  engine::render::Camera* cam = engine::render::Camera::main();
  int h = engine::canvas::Screen::height();
  auto screen = [&](const engine::Vector3& p) {
    engine::Vector3 s = engine::canvas::WorldToScreenPoint(cam, p);
    return ordered_json::array({s.x, float(h) - s.y});
  };
  auto world = [](const engine::Vector3& p) { return ordered_json::array({p.x, p.y, p.z}); };
  ordered_json j;
  j["time"] = engine::Time::time();
  j["launch_ms"] = std::round(launchMs * 10) / 10;  // wall time from the window's start-up to this frame drawn
  GameManager* gm = GameManager::Instance();
  j["state"] = gm ? int(gm->GameState) : -1;
  j["screen"] = {engine::canvas::Screen::width(), h};
  if (cam) j["camera"] = {{"position", world(cam->transform().position())}, {"field_of_view", cam->fieldOfView}};
  ordered_json collectors = ordered_json::array();
  for (CharacterGame* c : engine::FindObjectsOfType<CharacterGame>(false)) {
    engine::Vector3 p = c->transform().position();
    collectors.push_back({{"type", typeName(c->TypeCharacter())},
                          {"count", c->PickupCount()},
                          {"scale", c->transform().lossyScale().x},
                          {"world", world(p)},
                          {"screen", screen(p)}});
  }
  j["collectors"] = collectors;
  ordered_json balls = ordered_json::array();
  for (BallBase* b : engine::FindObjectsOfType<BallBase>(false)) {
    if (b->IsDie()) continue;
    engine::Vector3 p = b->transform().position();
    // The ball's silhouette radius on screen: the projected offset of a point one radius to the side.
    engine::Vector3 side = cam ? cam->transform().right() * b->Radius() : engine::Vector3{b->Radius(), 0, 0};
    engine::Vector3 a = engine::canvas::WorldToScreenPoint(cam, p),
                    e = engine::canvas::WorldToScreenPoint(cam, p + side);
    balls.push_back({{"type", typeName(b->TypeCharacter())},
                     {"radius", b->Radius()},
                     {"world", world(p)},
                     {"screen", screen(p)},
                     {"screen_radius", (engine::Vector2{e.x, e.y} - engine::Vector2{a.x, a.y}).magnitude()}});
  }
  j["balls"] = balls;
  j["ui"] = DumpInterface();
  j["render"] = {{"draw_calls", stats.drawCalls}, {"mesh_instances", stats.meshInstances},
                 {"shadows", stats.shadows},      {"particles", stats.particles},
                 {"ui_quads", stats.uiQuads},     {"build_ms", stats.buildMs},
                 {"submit_ms", stats.submitMs}};
  return j;
}

// A bot in the window: taps through the screens like a player, and steers while the level is played.
class BotPlayer {
 public:
  BotPlayer(Bot::Kind i_Kind, bool i_Claim) : m_Bot(i_Kind), m_Screens(i_Claim, k_BotTapWait) {}

  void BeforeFrame() {
    GameManager* gm = GameManager::Instance();
    bool playing = gm && gm->GameState == eGameState::Playing;
    if (m_Playing && !playing) m_Bot.Release();
    m_Playing = playing;
    if (!m_Screens.Act() && playing) m_Bot.Act();
  }

 private:
  Bot m_Bot;
  ScreenTapper m_Screens;
  bool m_Playing = false;
};

// A phone's tap as a controller's rumble: strength 0..1 and milliseconds by type.
void rumble(engine::render::gl::Window& window, const engine::services::HapticPlay& play) {
  using T = engine::services::HapticType;
  if (!play.alsoRumble) return;
  switch (play.type) {
    case T::Selection:
      window.Rumble(0.2f, 25);
      break;
    case T::LightImpact:
      window.Rumble(0.3f, 40);
      break;
    case T::SoftImpact:
      window.Rumble(0.35f, 60);
      break;
    case T::MediumImpact:
      window.Rumble(0.55f, 60);
      break;
    case T::RigidImpact:
      window.Rumble(0.7f, 40);
      break;
    case T::HeavyImpact:
      window.Rumble(0.9f, 90);
      break;
    case T::Success:
      window.Rumble(0.5f, 80);
      break;
    case T::Warning:
      window.Rumble(0.6f, 100);
      break;
    case T::Failure:
      window.Rumble(0.8f, 150);
      break;
    case T::None:
      break;
  }
}

bool saveShot(engine::render::gl::Window& window, const engine::render::gl::FrameStats& stats, const std::string& file,
              double launchMs) {
  std::string error;
  if (!window.SaveScreenshot(file, error)) {
    std::fprintf(stderr, "crowdsumo: %s\n", error.c_str());
    return false;
  }
  std::ofstream meta(file + ".json");
  meta << describeFrame(stats, launchMs).dump(2) << "\n";
  if (!meta) {
    std::fprintf(stderr, "crowdsumo: cannot write %s.json\n", file.c_str());
    return false;
  }
  return true;
}

// The frame just drawn, read back before the swap, rows turned top first and made opaque.
bool readFrame(engine::render::gl::Window& window, std::vector<uint8_t>& pixels, std::vector<uint8_t>& rows) {
  int w = window.drawableWidth(), h = window.drawableHeight();
  if (w < 1 || h < 1) return false;
  size_t row = size_t(w) * 4;
  pixels.resize(row * h);
  rows.resize(pixels.size());
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  for (int y = 0; y < h; ++y) std::memcpy(&rows[size_t(y) * row], &pixels[size_t(h - 1 - y) * row], row);
  for (size_t i = 3; i < rows.size(); i += 4) rows[i] = 255;
  return true;
}

bool allBlack(const std::vector<uint8_t>& rgba) {
  for (size_t i = 0; i < rgba.size(); i += 4)
    if (rgba[i] | rgba[i + 1] | rgba[i + 2]) return false;
  return true;
}

}  // namespace

int RunWindow(const Options& o, FrameCapture* capture) {
  const auto launched = std::chrono::steady_clock::now();
  engine::Application::SetBatchMode(false);
  engine::audio::AudioSystem::SetDevice(engine::audio::AudioSystem::eDevice::Real);  // SDL's dummy one without a device
  engine::Random::InitState(o.seed);
  // Made before the window (which sets the runtime's screen size) and ended before it, so nothing of the game
  // outlives SDL.
  std::optional<engine::Runtime> runtimeHolder;
  runtimeHolder.emplace();
  engine::Runtime& runtime = *runtimeHolder;
  engine::Application::SetTargetFrameRate(60);
  engine::render::gl::WindowOptions wo;
  wo.width = o.width;
  wo.height = o.height;
  wo.ignoreInput = o.botGiven;
  std::string error;
  engine::render::gl::GLRenderer::PrepareInBackground();
  auto window = engine::render::gl::Window::Open(wo, error);
  if (!window) {
    engine::render::gl::GLRenderer::AbandonPreparation();
    return NoWindow("cannot open the game window: " + error, o);
  }

  auto renderer = std::make_unique<engine::render::gl::GLRenderer>();
  runtime.AddSystem(renderer.get());
  engine::services::Haptics::Current().SetBackend(
      [w = window.get()](const engine::services::HapticPlay& play) { rumble(*w, play); });
  LoadGame();

  std::optional<BotPlayer> bot;
  if (o.botGiven) bot.emplace(*Bot::Parse(o.bot), o.claim);
  size_t nextShot = 0;
  // Screenshots are taken at game times: steps of exactly one 60th then, so the same command shows the same moment
  // however fast the machine draws.
  const bool fixedSteps = !o.screenshots.empty() || capture;
  double nextCapture = -1;  // from the first frame with anything on it: the first few come out black
  std::vector<uint8_t> readBack, captured;
  using Clock = std::chrono::steady_clock;
  auto last = Clock::now();
  int status = 0;
  // A signal closes the game as the window's close button does.
  while (!runtime.QuitRequested() && !StopSignal()) {
    auto frameStart = Clock::now();
    if (!window->PumpEvents()) break;
    double dt = fixedSteps ? k_FrameSeconds : std::chrono::duration<double>(frameStart - last).count();
    last = frameStart;
    if (bot) bot->BeforeFrame();
    runtime.RunFrame(float(dt));
    while (nextShot < o.screenshots.size() && engine::Time::time() + 1e-9 >= o.screenshots[nextShot].at) {
      double launchMs = std::chrono::duration<double, std::milli>(Clock::now() - launched).count();
      if (!saveShot(*window, renderer->lastFrame(), o.screenshots[nextShot].file, launchMs)) status = 1;
      ++nextShot;
    }
    if (capture && engine::Time::time() + 1e-9 >= nextCapture) {
      if (!readFrame(*window, readBack, captured)) {
        std::fprintf(stderr, "crowdsumo: the window has no pixels to read\n");
        capture->failed = true;
        break;
      }
      if (nextCapture >= 0 || !allBlack(captured)) {
        nextCapture = (nextCapture < 0 ? engine::Time::time() : nextCapture) + capture->every;
        if (!capture->take(captured.data(), window->drawableWidth(), window->drawableHeight())) break;
      }
    }
    if (!capture && fixedSteps && nextShot == o.screenshots.size()) break;
    window->Swap();
    if (capture) continue;  // as fast as it draws: the clip's time is the game's, not the clock's
    // Without a display that waits for its refresh (virtual displays, vsync off) the loop keeps to 60 frames a second.
    auto target =
        frameStart + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(k_FrameSeconds));
    if (Clock::now() < target) std::this_thread::sleep_until(target);
  }
  runtime.RemoveSystem(renderer.get());
  runtimeHolder.reset();
  renderer.reset();  // its GL objects go with the context, which the window holds
  return status;
}

std::string NoDisplay() {
  auto set = [](const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
  };
  if (!set("DISPLAY") && !set("WAYLAND_DISPLAY")) return "there is no display to open the game window on";
  // SDL's drivers that show nothing; named in the environment, they are chosen over any display.
  if (const char* drivers = std::getenv("SDL_VIDEODRIVER")) {
    std::string_view list = drivers;
    while (!list.empty()) {
      std::string_view d = list.substr(0, list.find(','));
      list.remove_prefix(std::min(list.size(), d.size() + 1));
      if (d == "offscreen" || d == "dummy" || d == "evdev")
        return "there is no display to open the game window on (SDL_VIDEODRIVER is " + std::string(drivers) + ")";
    }
  }
  return {};
}

int NoWindow(const std::string& why, const Options& o) {
  const char* p = o.program.c_str();
  std::fprintf(stderr,
               "crowdsumo: %s.\n"
               "  Run it on a virtual display (xvfb is installed by scripts/setup):\n"
               "    xvfb-run -a -s '-screen 0 1080x1920x24' %s --bot smart --screenshot shot.png --at 20\n"
               "  or let a bot play without a window:\n"
               "    %s --headless --levels 3 --bot smart\n",
               why.c_str(), p, p);
  return k_ExitNoWindow;
}

}  // namespace app
