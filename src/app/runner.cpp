#include "app/runner.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include <fmt/format.h>

#include "app/frame_stats.h"
#include "app/stop_signals.h"
#include "app/watchdog.h"
#include "devserver/dev_server.h"
#include "platform/audio/audio_system.h"
#include "platform/device/android_bridge.h"
#include "platform/engine/world.h"
#include "platform/framework/plugin_framework.h"
#include "platform/log/log_text.h"
#include "platform/lua/globals.h"
#include "platform/lua/state.h"
#include "platform/web/web_request_pump.h"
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

bool IsHttpUrl(std::string_view url) {
  if (std::any_of(url.begin(), url.end(), [](unsigned char c) { return c <= ' ' || c == 0x7f; }))
    return false;
  std::string lower(url.substr(0, 8));
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  size_t host = lower.rfind("http://", 0) == 0 ? 7 : lower.rfind("https://", 0) == 0 ? 8 : 0;
  if (host == 0) return false;
  size_t end = url.find_first_of("/?#", host);
  std::string_view authority =
      url.substr(host, end == std::string_view::npos ? url.npos : end - host);
  return !authority.empty() && authority.front() != ':' && authority.front() != '@';
}

// Without a usable back end the start-up could only fail later, inside a
// start routine; say so before anything starts.
void CheckBackEndUrl(const gh::ConfigDataSet& config) {
  const nlohmann::json* game = config.Find("Game");
  const char* expected = "the back end's http:// or https:// URL, or \"embedded\"";
  if (!game || !game->is_object() || !game->contains("WebServerUrl"))
    throw RunError(std::string("configuration: Game.WebServerUrl is missing (") + expected + ")");
  const nlohmann::json& value = (*game)["WebServerUrl"];
  if (!value.is_string())
    throw RunError(std::string("configuration: Game.WebServerUrl must be a string (") + expected +
                   ")");
  std::string url = value.get<std::string>();
  if (url != "embedded" && !IsHttpUrl(url))
    throw RunError("configuration: Game.WebServerUrl '" + gh::CutForLog(url, 200) + "' is not " +
                   expected);
}

// The caller prints a failure as one line.
std::string FailureLine(std::string_view text) {
  std::string line = gh::CutForLog(text, 1024);
  std::replace_if(
      line.begin(), line.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
  return line;
}

// Exit codes are one byte: anything else would wrap, 256 to a success.
int ExitCodeOf(int code) {
  return code >= 0 && code <= 255 ? code : 1;
}

// The watchdog's last resort: the main thread is stuck in a script, so no
// orderly shutdown is possible.
[[noreturn]] void ExitStuck(const std::string& message) {
  std::string line = "gamehost: error: " + FailureLine(message) + "\n";
  ssize_t written = write(STDERR_FILENO, line.data(), line.size());
  (void)written;
  _exit(2);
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
  gh::lua::SetGlobalRaw(L, "DEVSERVER");
}

// Prompts wait for the player in a window. Without one nobody could answer
// them, so unless told otherwise they press their confirm button after a
// short while of the world's clock, and say so in the log.
void SetAutoConfirm(const RunOptions& options, gh::ConfigDataSet& config, gh::Logger& logger) {
  constexpr double kUnattendedSeconds = 2;
  const nlohmann::json* ui = config.Find("UI");
  const bool configured = ui && ui->is_object() && ui->contains("AutoConfirmSeconds");
  std::optional<double> seconds = options.autoConfirmSeconds;
  if (!seconds && !configured && !OpensWindow(options.present)) seconds = kUnattendedSeconds;
  if (!seconds) return;
  nlohmann::json entry = ui && ui->is_object() ? *ui : nlohmann::json::object();
  entry["AutoConfirmSeconds"] = *seconds;
  config.Set("UI", std::move(entry));
  if (*seconds > 0)
    logger.Info("prompts press their confirm button after {0:g} s without an answer{1}", *seconds,
                options.autoConfirmSeconds ? "" : " (no window)");
}

}  // namespace

int Run(const RunOptions& options) {
  gh::SetLogLevel(options.logLevel);
  gh::Logger logger("Game");
  StopSignals signals;

  fs::path patch = options.patchDirectory;
  if (!fs::is_directory(patch)) throw RunError("patch directory '" + patch.string() + "' does not exist");
  if (!fs::is_regular_file(patch / "main.lua"))
    throw RunError("patch directory '" + patch.string() + "' has no main.lua");
  gh::ConfigDataSet config = LoadConfig(options, patch);
  CheckBackEndUrl(config);
  SetAutoConfirm(options, config, logger);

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

  // Outlives the framework, which closes the Lua state it watches.
  Watchdog::Settings watchdogSettings;
  watchdogSettings.callLimit = options.scriptTimeout;
  watchdogSettings.onStuck = &ExitStuck;
  Watchdog watchdog(watchdogSettings);

  gh::PluginFramework framework(world, config, {patch.string(), [&watchdog](gh::lua::State& s) {
                                                  watchdog.Attach(s);
                                                  BindHostLua(s);
                                                }});
  world.SetService(&framework);
  if (devServer) {
    // Scripts find the embedded servers in the global DEVSERVER.
    framework.AddListener(gh::FrameworkEvents::LuaStart, {devServer.get(), 0}, [&](const gh::EventContextPtr& context) {
      if (auto* state = std::any_cast<gh::lua::State*>(&context->data)) PublishDevServer(**state, *devServer);
    });
  }

  // The screen size is the drawn picture's from the start, before any script reads it.
  std::unique_ptr<FramePresenter> presenter = StartPresentation(options.present, world, patch);

  using Clock = std::chrono::steady_clock;
  const double kFrame = 1.0 / 60.0;
  // The frame and time limits count from the end of the start sequence, so the
  // scripts get them whole however long the back end takes to answer; the
  // start-up itself has a real-time bound of its own.
  const auto startupLimit = std::chrono::seconds(60);
  const auto begun = Clock::now();
  watchdog.SetDeadline(begun + startupLimit, "the start-up's time limit (60 s)");

  logger.Info("running patch {0}", fs::absolute(patch).string());
  // Web requests complete (and call back) during Update of this object.
  world.CreateGameObject("WebRequests").AddComponent<gh::WebRequestPump>();
  try {
    world.CreateGameObject("Main").AddComponent<Main>();
  } catch (const std::exception& e) {
    throw RunError(std::string("start-up failed: ") + e.what());
  }

  auto last = Clock::now();
  auto next = last;
  bool scriptsRunning = false;
  double scriptsBegan = 0;  // the world's real time when the start sequence finished
  std::int64_t frames = 0;  // frames since then
  int stopSignal = 0;
  FrameStats stats;
  const auto statsPeriod = std::chrono::duration_cast<Clock::duration>(
      std::chrono::duration<double>(options.statsEvery.value_or(1)));
  auto nextStats = Clock::now() + statsPeriod;
  while (!app.quitRequested) {
    if ((stopSignal = signals.Received()) != 0) {
      logger.Info("{0}: stopping", StopSignals::Name(stopSignal));
      break;
    }
    if (presenter && !presenter->PollEvents()) break;  // the window was closed
    if (framework.finished()) {
      if (!scriptsRunning) {
        scriptsRunning = true;
        scriptsBegan = world.time().unscaledTime;
        // Paced, the time limit is real time, and a script call that holds
        // the frame past it is ended; frame counts can only be checked between frames.
        if (options.seconds && !options.fast)
          watchdog.SetDeadline(
              Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                 std::chrono::duration<double>(*options.seconds)),
              fmt::format("the run's time limit (--seconds {:g})", *options.seconds));
        else
          watchdog.SetDeadline(std::nullopt);
      }
      if (options.frames && frames >= *options.frames) break;
      // Fast frames are exactly 1/60 s: count them, so --seconds 2 and
      // --frames 120 run the same frames.
      double elapsed = options.fast ? static_cast<double>(frames) * kFrame
                                    : world.time().unscaledTime - scriptsBegan;
      if (options.seconds && elapsed + 1e-9 >= *options.seconds) break;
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
      // Start-up waits on the network: back-to-back frames would only spin,
      // and the clock must not run faster than the real one meanwhile.
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      auto now = Clock::now();
      dt = std::min(kFrame, std::chrono::duration<double>(now - last).count());
      last = now;
    }
    if (!presenter || presenter->ShouldTick()) {
      auto work = Clock::now();
      world.Tick(dt);
      if (scriptsRunning) ++frames;
      if (options.statsEvery) {
        auto now = Clock::now();
        stats.Add(now - work);
        if (now >= nextStats) {
          logger.Info("{0}", stats.Report());
          nextStats = now + statsPeriod;
        }
      }
    }
    if (presenter) presenter->EndFrame();
  }
  std::string screenshotError;  // reported once the scripts have stopped cleanly
  try {
    if (presenter) presenter->Finish();
  } catch (const RunError& e) {
    screenshotError = e.what();
  }
  // What runs from here on (stop events, disposal) has only the per-call bound.
  watchdog.SetDeadline(std::nullopt);
  framework.DisposeAll(true);
  if (stopSignal) {
    logger.Info("stopped by {0} after {1} frames", StopSignals::Name(stopSignal), frames);
    return StopSignals::ExitCode(stopSignal);
  }
  if (!framework.failure().empty()) throw RunError(FailureLine(framework.failure()));
  if (!screenshotError.empty()) throw RunError(screenshotError);
  logger.Info("stopped after {0} frames", frames);
  return ExitCodeOf(app.exitCode);
}

}  // namespace Game
