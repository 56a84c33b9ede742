/*
 * Prepares the application when the entry behaviour wakes and hands control to the plug-in
 * framework. A missing framework service stops the start-up with std::logic_error before any
 * plug-in is registered.
 */
#include "startup/main.h"

#include <stdexcept>

#include "platform/engine/world.h"
#include "platform/framework/plugin_framework.h"
#include "startup/game_init.h"
#include "startup/game_language.h"
#include "startup/game_plugin.h"
#include "startup/game_ui_prepare.h"
#include "startup/plugin_corvane_web_pay.h"

namespace Game {

void Main::Awake() {
  auto& app = world().application();
  app.targetFrameRate = 60;
  app.sleepTimeout = gh::SleepTimeout::NeverSleep;
  auto* framework = world().Service<gh::PluginFramework>();
  if (!framework) throw std::logic_error("Main needs the plug-in framework");
  framework->Register<PluginCorvaneWebPay>();
  framework->Register<GameInit>();
  framework->Register<GameUIPrepare>();
  framework->Register<GamePlugin>();
  framework->Register<GameLanguage>();
  // The start view of the patch, listening before the start-up shows it.
  if (world().templates().Contains(kStartViewTemplate)) world().Instantiate(kStartViewTemplate);
  // Comes last, so that the five plug-ins are registered and the start view exists before the
  // framework is started.
  framework->StartAll();
}

}  // namespace Game
