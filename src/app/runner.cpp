#include "app/runner.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "devserver/dev_server.h"
#include "platform/audio/audio_system.h"
#include "platform/device/android_bridge.h"
#include "platform/engine/world.h"
#include "platform/framework/plugin_framework.h"
#include "platform/web/web_request_pump.h"
#include "platform/lua/state.h"
#include "startup/host_setup.h"
#include "startup/main.h"
#include "startup/plugin_corvane_web_pay.h"
#include "util/device_services.h"

namespace Game {
namespace fs = std::filesystem;

namespace {

gh::ConfigDataSet LoadConfig(const RunOptions& options, const fs::path& patch) {
  try {
    if (options.configFile) {
      if (!fs::is_regular_file(*options.configFile))
        throw RunError("configuration file '" + *options.configFile + "' does not exist");
      return gh::ConfigDataSet::FromFile(*options.configFile);
    }
    if (fs::is_regular_file(patch / "config.json")) return gh::ConfigDataSet::FromFile(patch / "config.json");
    return gh::ConfigDataSet::Defaults();
  } catch (const gh::ConfigError& e) {
    throw RunError(e.what());
  }
}

std::string DataDirectory() {
  if (const char* dir = std::getenv("GAMEHOST_DATA_DIR"); dir && *dir) return dir;
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return (fs::path(xdg) / "gamehost").string();
  if (const char* home = std::getenv("HOME"); home && *home)
    return (fs::path(home) / ".local" / "share" / "gamehost").string();
  return (fs::temp_directory_path() / "gamehost").string();
}

// The embedded back end offers the signed sample update to the sample patch only.
std::string SampleUpdateFor(const fs::path& patch) {
#if defined(GAMEHOST_SAMPLE_PATCH) && defined(GAMEHOST_SAMPLE_UPDATE)
  std::error_code ec;
  if (fs::equivalent(patch, GAMEHOST_SAMPLE_PATCH, ec) && fs::is_directory(GAMEHOST_SAMPLE_UPDATE, ec))
    return GAMEHOST_SAMPLE_UPDATE;
#endif
  (void)patch;
  return {};
}

void PublishDevServer(gh::lua::State& state, const gh::dev::DevServer& server) {
  lua_State* L = state.L();
  lua_newtable(L);
  auto setString = [L](const char* key, const std::string& value) {
    lua_pushlstring(L, value.data(), value.size());
    lua_setfield(L, -2, key);
  };
  setString("http", server.httpUrl());
  setString("ws", server.wsUrl());
  setString("host", server.address());
  lua_pushinteger(L, server.tcpPort());
  lua_setfield(L, -2, "tcpPort");
  lua_setglobal(L, "DEVSERVER");
}

}  // namespace

int Run(const RunOptions& options) {
  gh::SetLogLevel(options.logLevel);
  gh::Logger logger("Game");

  fs::path patch = options.patchDirectory;
  if (!fs::is_directory(patch)) throw RunError("patch directory '" + patch.string() + "' does not exist");
  if (!fs::is_regular_file(patch / "main.lua"))
    throw RunError("patch directory '" + patch.string() + "' has no main.lua");
  gh::ConfigDataSet config = LoadConfig(options, patch);

  // "embedded": a local back end and game server for this run, on free loopback ports.
  std::unique_ptr<gh::dev::DevServer> devServer;
  if (config.Value<std::string>("Game", "WebServerUrl", "") == "embedded") {
    gh::dev::DevServerOptions serverOptions;
    serverOptions.updateDirectory = SampleUpdateFor(patch);
    devServer = std::make_unique<gh::dev::DevServer>(serverOptions);
    devServer->Start();
    nlohmann::json game = config.Get("Game");
    game["WebServerUrl"] = devServer->httpUrl();
    config.Set("Game", game);
  }

  gh::World world;
  auto& app = world.application();
  app.persistentDataPath = DataDirectory();
  app.temporaryCachePath = (fs::temp_directory_path() / "gamehost-cache").string();
  std::error_code ec;
  fs::create_directories(app.persistentDataPath, ec);

  RegisterHostComponents(world.components());
  // Clips named by templates load from the patch, also before the Lua state exists.
  gh::AudioSystem::Of(world).SetClipRoot(patch);
  try {
    world.templates().LoadDirectory(patch / "templates");
  } catch (const std::exception& e) {
    throw RunError(e.what());
  }

  gh::AndroidBridge bridge;
  bridge.RegisterClass(config.Value<std::string>("Payment", "JavaClass", PluginCorvaneWebPay::kDefaultJavaClass),
                       std::make_shared<gh::RecordingJavaClass>());
  world.SetService(&bridge);

  // Preferences, gallery and asset bundles; they outlive the Lua state below.
  std::unique_ptr<DeviceServices> device;
  try {
    device = std::make_unique<DeviceServices>(world, config, patch);
  } catch (const std::exception& e) {
    throw RunError(e.what());
  }

  gh::PluginFramework framework(world, config, {patch.string(), [](gh::lua::State& s) { BindHostLua(s); }});
  world.SetService(&framework);
  if (devServer) {
    // Scripts find the embedded servers in the global DEVSERVER.
    framework.AddListener(gh::FrameworkEvents::LuaStart, {devServer.get(), 0}, [&](const gh::EventContextPtr& context) {
      if (auto* state = std::any_cast<gh::lua::State*>(&context->data)) PublishDevServer(**state, *devServer);
    });
  }

  // The screen size is the drawn picture's from the start, before any script reads it.
  std::unique_ptr<FramePresenter> presenter = StartPresentation(options.present, world, patch);

  logger.Info("running patch {0}", fs::absolute(patch).string());
  // Web requests complete (and call back) during Update of this object.
  world.CreateGameObject("WebRequests").AddComponent<gh::WebRequestPump>();
  try {
    world.CreateGameObject("Main").AddComponent<Main>();
  } catch (const std::exception& e) {
    throw RunError(std::string("start-up failed: ") + e.what());
  }

  using Clock = std::chrono::steady_clock;
  const double kFrame = 1.0 / 60.0;
  auto last = Clock::now();
  auto next = last;
  std::int64_t frames = 0;
  // The frame and time limits count from the end of the start sequence, so the
  // scripts get them whole however long the back end takes to answer; the
  // start-up itself has a real-time bound of its own.
  const auto startupLimit = std::chrono::seconds(60);
  const auto begun = Clock::now();
  double scriptTimeStart = -1;
  while (!app.quitRequested) {
    if (presenter && !presenter->PollEvents()) break;  // the window was closed
    if (framework.finished()) {
      if (scriptTimeStart < 0) scriptTimeStart = world.time().unscaledTime;
      if (options.frames && frames >= *options.frames) break;
      if (options.seconds && world.time().unscaledTime - scriptTimeStart + 1e-9 >= *options.seconds) break;
    } else if (Clock::now() - begun > startupLimit) {
      framework.Fail("start-up did not finish within 60 seconds");
      break;
    }
    double dt = kFrame;
    if (!options.fast) {
      int rate = app.targetFrameRate > 0 ? app.targetFrameRate : 60;
      next += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / rate));
      std::this_thread::sleep_until(next);
      auto now = Clock::now();
      dt = std::chrono::duration<double>(now - last).count();
      last = now;
      if (now - next > std::chrono::milliseconds(250)) next = now;  // fell behind: do not race to catch up
    } else if (!framework.finished()) {
      // Back-to-back frames would only spin while start-up waits on the network.
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!presenter || presenter->ShouldTick()) {
      world.Tick(dt);
      if (framework.finished()) ++frames;
    }
    if (presenter) presenter->EndFrame();
  }
  std::string screenshotError;  // reported once the scripts have stopped cleanly
  try {
    if (presenter) presenter->Finish();
  } catch (const RunError& e) {
    screenshotError = e.what();
  }
  framework.DisposeAll(true);
  if (!framework.failure().empty()) throw RunError(framework.failure());
  if (!screenshotError.empty()) throw RunError(screenshotError);
  logger.Info("stopped after {0} frames", frames);
  return app.exitCode;
}

}  // namespace Game
