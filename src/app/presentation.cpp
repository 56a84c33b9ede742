/*
 * Turns the presentation options into the object the frame loop drives, or into null when nothing
 * is to be drawn. StartPresentation asks OpensWindow which kind is wanted, fills a presenter
 * configuration and wraps the platform presenter in an adapter, so callers see only
 * FramePresenter. Without the presentation libraries the same functions still exist, but window
 * and screenshot requests end in RunError.
 */
#include "app/presentation.h"

#include <charconv>

#include "app/runner.h"

#if GAMEHOST_HAS_PRESENT
#include "platform/present/gl_context.h"
#include "platform/present/presenter.h"
#include "platform/present/sdl_window.h"
#endif

namespace Game {

std::optional<std::pair<int, int>> ParseSize(const std::string& text) {
  const auto x = text.find('x');
  if (x == std::string::npos) return std::nullopt;
  int w = 0, h = 0;
  const char* begin = text.data();
  const char* end = begin + text.size();
  auto a = std::from_chars(begin, begin + x, w);
  auto b = std::from_chars(begin + x + 1, end, h);
  // Each number must fill its whole side of the first 'x': "1280x720x2" fails because the second
  // parse stops at the next 'x', and "x720" because the first has no digits. A minus sign does
  // parse, so the range check below has to reject it.
  if (a.ec != std::errc() || a.ptr != begin + x || b.ec != std::errc() || b.ptr != end)
    return std::nullopt;
  if (w <= 0 || h <= 0 || w > 16384 || h > 16384) return std::nullopt;
  return std::pair{w, h};
}

#if GAMEHOST_HAS_PRESENT

namespace {

class Presentation : public FramePresenter {
 public:
  Presentation(gh::World& world, gh::present::PresenterConfig config)
      : presenter_(world, std::move(config)) {}
  bool PollEvents() override { return presenter_.PollEvents(); }
  bool ShouldTick() override { return presenter_.ShouldTick(); }
  void EndFrame() override { presenter_.EndFrame(); }
  void Finish() override {
    std::string error;
    if (!presenter_.Finish(&error)) throw RunError("screenshot: " + error);
  }

 private:
  gh::present::Presenter presenter_;
};

}  // namespace

bool OpensWindow(const PresentOptions& options) {
  if (options.mode == PresentOptions::Mode::Auto) return gh::present::DisplayAvailable();
  return options.mode == PresentOptions::Mode::Window;
}

std::unique_ptr<FramePresenter> StartPresentation(const PresentOptions& options, gh::World& world,
                                                  const std::filesystem::path& patch) {
  const bool window = OpensWindow(options);
  const bool screenshots = options.screenshot || options.screenshotEvery > 0;
  if (!window && !screenshots) return nullptr;
  // Only an explicit Window can get here without a display; Auto has already fallen back to
  // offscreen drawing or to null.
  if (window && options.mode == PresentOptions::Mode::Window && !gh::present::DisplayAvailable())
    throw RunError(
        "cannot open a window: no display (DISPLAY and WAYLAND_DISPLAY are unset, "
        "or the display refuses connections)");
  gh::present::PresenterConfig config;
  config.window = window;
  config.width = options.width;
  config.height = options.height;
  config.patch = patch;
  if (options.screenshot) config.screenshot = *options.screenshot;
  config.screenshotEvery = options.screenshotEvery;
  config.screenshotDir = options.screenshotDir;
  config.sound = window && !options.mute;
  try {
    return std::make_unique<Presentation>(world, std::move(config));
  } catch (const gh::present::GlContextError& e) {
    // Only context errors become RunError here, worded by what was attempted; other exceptions
    // pass through unchanged.
    throw RunError(std::string(window ? "cannot open a window: " : "cannot draw offscreen: ") +
                   e.what());
  }
}

#else

// Asking for one fails in StartPresentation.
bool OpensWindow(const PresentOptions& options) {
  return options.mode == PresentOptions::Mode::Window;
}

std::unique_ptr<FramePresenter> StartPresentation(const PresentOptions& options, gh::World&,
                                                  const std::filesystem::path&) {
  // Auto without screenshots is not refused: it runs headless, as it would where no display is
  // available.
  const bool wanted = options.mode == PresentOptions::Mode::Window || options.screenshot ||
                      options.screenshotEvery > 0;
  if (wanted)
    throw RunError(
        "this gamehost was built without its window and drawing libraries "
        "(run scripts/setup, then build again)");
  return nullptr;
}

#endif

}  // namespace Game
