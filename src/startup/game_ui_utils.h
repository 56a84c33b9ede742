#pragma once
// The set-up of the host's UI, in two groups:
//   InitStart (at start-up, once the language is known): the host's text
//     classes, the safe area, the package loader (the start view's packages
//     load like all others), the packages' language branch;
//   InitGame (by the plug-in GameUIPrepare): the package loader, the
//     packages kept loaded (BackGround, Common, Language, CommonView), the
//     modal waits and frame, the windows ("loading", "tips", "confirm"), the
//     background and toast classes and the buttons' click sound.
// Both do nothing (with a warning) when the framework runs no UI module.
#include "platform/ui/ui_types.h"

namespace gh {
class PluginFramework;
class UIModule;
struct ScreenInfo;
}  // namespace gh

namespace Game {

class GameUIUtils {
 public:
  static constexpr const char* kRetainedPackages[] = {"BackGround", "Common", "Language",
                                                      "CommonView"};
  static constexpr const char* kModalWaiting = "ui://CommonView/Network";
  static constexpr const char* kModalFrame = "ui://Common/ModalContent";
  static constexpr const char* kBackground = "ui://BackGround/BackGround";
  static constexpr const char* kToast = "ui://CommonView/Toast";
  static constexpr const char* kDefaultBundlePrefix = "ui/";

  static void InitStart(gh::PluginFramework& framework);
  static void InitGame(gh::PluginFramework& framework);
  // A window is registered only when the packages of its layout are there:
  // without them the host's prompts fall back to their logged answers
  // instead of waiting for a window that cannot open.
  static void RegisterWindows(gh::PluginFramework& framework);
  static void BindComponents(gh::UIModule& ui);
  // A PackageLoaderRuntime with the setting UI.BundlePrefix ("ui/" when unset).
  static void InstallPackageLoader(gh::PluginFramework& framework, gh::UIModule& ui);

  // The UI's area in toolkit coordinates (origin top-left): the same
  // horizontal inset on both sides (the larger of the two), from the top of
  // the screen down to the bottom inset.
  static gh::ui::Rect UIArea(const gh::ScreenInfo& screen);
};

}  // namespace Game
