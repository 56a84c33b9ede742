/*
 * Prepares the framework's UI module: its area and language branch in InitStart, then its
 * packages, windows, components and click sound in InitGame. The functions given the framework get
 * the module through UIOf, and those that need it for their work return early when it is null. The
 * package loader has to be installed before packages are retained or windows registered, because
 * both may load packages. Windows and components are registered as factories, so their objects are
 * built when the toolkit asks for them.
 */
#include "startup/game_ui_utils.h"

#include <algorithm>
#include <memory>

#include "audio/sound_manager.h"
#include "platform/engine/world.h"
#include "platform/framework/builtin_plugins.h"
#include "platform/framework/plugin_framework.h"
#include "platform/framework/ui_module.h"
#include "platform/log/logger.h"
#include "startup/game_language.h"
#include "ui/confirm_popup.h"
#include "ui/host_text_classes.h"
#include "ui/package_loader_runtime.h"
#include "ui/screen_background.h"
#include "ui/tips_popup.h"
#include "ui/ui_loading.h"
#include "ui/ui_toast.h"

namespace Game {
namespace {

const gh::Logger& GameUiLog() {
  // Built on first use, so it does not depend on the order in which static objects of other
  // sources are initialised.
  static const gh::Logger logger("Game");
  return logger;
}

gh::UIModule* UIOf(gh::PluginFramework& framework) {
  const auto* plugin = framework.Find<gh::UIModulePlugin>();
  gh::UIModule* ui = plugin ? plugin->module() : nullptr;
  // The warning is logged here, so callers can simply return on null.
  if (!ui) GameUiLog().Warning("no UI module: the host's UI is not set up");
  return ui;
}

// Loaded already, or there to be loaded.
bool PackageThere(gh::UIModule& ui, const std::string& name) {
  // The left side is tried first, so a package that is already loaded is not loaded again.
  return ui.toolkit().packages().GetByName(name) || ui.packageLoader().LoadPackage(name);
}

// Registers T under `name` when every package of its layout is there.
template <class T>
void RegisterWindow(gh::UIModule& ui, const char* name, bool singleton, int tag,
                    float autoConfirmSeconds) {
  // A throwaway instance, built just to read the package list from its layout. T therefore needs a
  // default constructor, even if the factory below uses the one with arguments.
  const T probe;
  for (const std::string& package : probe.spec().dependentPackages)
    if (!PackageThere(ui, package)) {
      GameUiLog().Warning("window \"{0}\" not registered: the UI package {1} is missing", name,
                          package);
      // One missing package is enough to leave the window out. WindowModule then finds the name
      // unregistered, and ShowConfirm takes its automatic yes.
      return;
    }
  ui.RegisterWindow(
      name,
      [autoConfirmSeconds](const gh::WindowArgs& args) -> std::unique_ptr<gh::UIWindow> {
        std::unique_ptr<T> window;
        // Chosen at compile time: a window type that can take the arguments receives them, and for
        // others they are dropped.
        if constexpr (std::is_constructible_v<T, const gh::WindowArgs&>)
          window = std::make_unique<T>(args);
        else
          window = std::make_unique<T>();
        // The member belongs to PromptPopup, so the assignment is compiled just for types derived
        // from it. A plain if would fail to build for a type without the member.
        if constexpr (std::is_base_of_v<PromptPopup, T>)
          window->autoConfirmSeconds = autoConfirmSeconds;
        return window;
      },
      singleton, tag);
}

}  // namespace

gh::ui::Rect GameUIUtils::UIArea(const gh::ScreenInfo& screen) {
  gh::SafeArea safe = screen.EffectiveSafeArea();
  const float w = static_cast<float>(screen.width), h = static_cast<float>(screen.height);
  // The right margin is what remains after x and width. On a 2400 by 1080 screen with x 100, width
  // 2260 and y 60, the margins are 100 and 40, so the inset is 100 and the result is {100, 0,
  // 2200, 1020}.
  const float inset = std::max(safe.x, w - safe.x - safe.width);
  // (inset, safe.y, w - 2 inset, h - safe.y) from the bottom-left of the screen.
  return {inset, 0, w - 2 * inset, h - safe.y};
}

void GameUIUtils::InitStart(gh::PluginFramework& framework) {
  gh::UIModule* ui = UIOf(framework);
  if (!ui) return;
  UseHostTextClasses(ui->toolkit().factory());
  ui->Init(UIArea(framework.world().application().screen));
  // The start view shows before InitGame: its packages come from the same place.
  InstallPackageLoader(framework, *ui);
  // The branch uses the same language flag that GamePlugin sends to the back end as the "lang"
  // header.
  ui->toolkit().packages().SetBranch(
      GameLanguage::GetCurrentLanguageFlag(framework.CurrentLanguage()));
}

void GameUIUtils::InstallPackageLoader(gh::PluginFramework& framework, gh::UIModule& ui) {
  // Ownership of the loader passes to the module. InitStart and InitGame both come here, so each
  // hands over a new loader.
  ui.SetPackageLoader(std::make_unique<PackageLoaderRuntime>(
      framework.config().Value<std::string>("UI", "BundlePrefix", kDefaultBundlePrefix)));
}

void GameUIUtils::InitGame(gh::PluginFramework& framework) {
  gh::UIModule* ui = UIOf(framework);
  if (!ui) return;
  InstallPackageLoader(framework, *ui);
  for (const char* package : kRetainedPackages) {
    // Caught per package, so that one failure does not keep the remaining packages from being
    // retained.
    try {
      ui->RetainPackage(package);
    } catch (const std::exception& e) {
      GameUiLog().Warning("UI package {0} not kept loaded: {1}", package, e.what());
    }
  }
  gh::ui::UIConfig& config = ui->toolkit().config();
  config.globalModalWaiting = kModalWaiting;
  config.windowModalWaiting = kModalWaiting;
  ui->modalFrameUrl = kModalFrame;
  // Runs after the loader is installed and the packages are retained, since registration checks
  // each window's packages.
  RegisterWindows(framework);
  BindComponents(*ui);
  // Buttons' "ui://" click sounds go through the sound manager.
  gh::World* world = &framework.world();
  // The lambda stays in the toolkit and holds a bare pointer, so the world must outlive the last
  // sound played through it.
  ui->toolkit().soundPlayer = [world](const std::string& url, float volumeScale) {
    SoundManager::GetInstance(*world).PlaySound(url, 0, volumeScale);
  };
}

void GameUIUtils::RegisterWindows(gh::PluginFramework& framework) {
  gh::UIModule* ui = UIOf(framework);
  if (!ui) return;
  // The setting reaches the two prompts; the loading window is given 0 regardless.
  float autoConfirm = framework.config().Value<float>("UI", "AutoConfirmSeconds", 0.0f);
  RegisterWindow<UILoading>(*ui, "loading", true, 0, 0);
  RegisterWindow<TipsPopup>(*ui, "tips", false, 99, autoConfirm);
  RegisterWindow<ConfirmPopup>(*ui, "confirm", false, 99, autoConfirm);
}

void GameUIUtils::BindComponents(gh::UIModule& ui) {
  // A factory is passed instead of an object, so each call yields a separate instance owned by
  // whoever receives it.
  ui.toolkit().factory().SetPackageItemExtension(
      kBackground, [] { return std::make_unique<ScreenBackground>(); });
  ui.SetDefaultToast(kToast, [] { return std::make_unique<UIToast>(); });
}

}  // namespace Game
