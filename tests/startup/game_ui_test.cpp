// The host's UI set-up and the start view, with the sample patch's packages,
// on the virtual clock: the UI area from the safe area, what the two set-up
// groups install, windows left unregistered without their packages, when the
// start view shows and hides, and where the host's views land on screens of
// several sizes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "audio/sound_manager.h"
#include "platform/audio/audio_system.h"
#include "platform/engine/world.h"
#include "platform/framework/builtin_plugins.h"
#include "platform/framework/plugin_framework.h"
#include "platform/framework/ui_module.h"
#include "platform/log/logger.h"
#include "platform/ui/gbutton.h"
#include "platform/ui/groot.h"
#include "platform/ui/transition.h"
#include "platform/ui/ui_panel.h"
#include "startup/events.h"
#include "startup/game_ui_prepare.h"
#include "startup/game_ui_utils.h"
#include "startup/start_view.h"
#include "support/process.h"
#include "ui/gcustom_text_field.h"
#include "ui/package_loader_runtime.h"
#include "ui/screen_background.h"
#include "ui/ui_toast.h"

namespace Game {
namespace {

// The patch folder is found from the source tree, so the tests do not depend on the directory they
// are run from.
const std::string kSample = std::string(GAMEHOST_SOURCE_DIR) + "/examples/patch";

// The larger of the two side insets is used on both sides. With a safe area of x 80 and width
// 1800, the left inset is 80 and the right one 1920 - 80 - 1800 = 40, so the area starts at 80 and
// is 1920 - 2 * 80 = 1760 wide. Top and bottom are not evened out: 30 pixels cut at the bottom
// leave y at 0, because toolkit coordinates run down from the top, and only shorten the height to
// 1050.
TEST(GameUIUtils, TheUIAreaKeepsTheSameInsetOnBothSides) {
  struct Case {
    gh::SafeArea safe;  // screen pixels from the bottom-left
    gh::ui::Rect area;  // toolkit coordinates
  } cases[] = {
      {{0, 0, 1920, 1080}, {0, 0, 1920, 1080}},
      {{}, {0, 0, 1920, 1080}},                    // unset: the whole screen
      {{80, 0, 1800, 1080}, {80, 0, 1760, 1080}},  // 80 left, 40 right
      {{40, 0, 1800, 1080}, {80, 0, 1760, 1080}},  // 40 left, 80 right
      {{0, 30, 1920, 1050}, {0, 0, 1920, 1050}},   // a bottom inset
  };
  for (const Case& c : cases) {
    gh::ScreenInfo screen{1920, 1080, 320, c.safe};
    gh::ui::Rect area = GameUIUtils::UIArea(screen);
    EXPECT_EQ(area.x, c.area.x) << c.safe.x;
    EXPECT_EQ(area.y, c.area.y);
    EXPECT_EQ(area.width, c.area.width) << c.safe.x;
    EXPECT_EQ(area.height, c.area.height) << c.safe.y;
  }
}

// Puts a framework with a UI module on a fresh world, but runs neither set-up group: each test or
// derived fixture calls InitStart or InitGame itself. The screen size is set first, so whatever is
// created afterwards finds the size the test asked for.
class GameUI : public testing::Test {
 protected:
  explicit GameUI(const std::string& patch = kSample, int width = 1920, int height = 1080) {
    world.application().screen.width = width;
    world.application().screen.height = height;
    framework = std::make_unique<gh::PluginFramework>(world, gh::ConfigDataSet::Defaults(),
                                                      gh::FrameworkSettings{patch, {}});
    world.SetService(framework.get());
    auto& plugin = framework->Register<gh::UIModulePlugin>();
    plugin.CreateModule();
    ui = plugin.module();
  }
  // The world holds a plain pointer to the framework, which is destroyed before the world.
  // Clearing the service first keeps the world from being left with a dangling pointer.
  ~GameUI() override { world.SetService<gh::PluginFramework>(nullptr); }
  // Runs whole frames of 0.125 s, a step that binary floating point holds exactly, so sums such as
  // 16 * 0.125 = 2 carry no rounding error. Tick(0.5) is four frames; a time that is no multiple
  // is rounded up, so Tick(0.3) runs three.
  void Tick(double seconds) {
    for (double t = 0; t < seconds - 1e-9; t += 0.125) world.Tick(0.125);
  }

  // The order of these members matters: the log capture is built before the world and outlives it,
  // and the framework, which was given the world, is destroyed before it.
  gh::LogCapture log;
  gh::World world;
  std::unique_ptr<gh::PluginFramework> framework;
  // Borrowed from the UI plugin, not owned by the fixture.
  gh::UIModule* ui = nullptr;
};

// The safe area and the language are set before InitStart, which turns them into the UI area and
// the package branch.
TEST_F(GameUI, InitStartInstallsTheTextClassesTheAreaAndTheBranch) {
  world.application().screen.safeArea = {80, 0, 1800, 1080};
  framework->SetCurrentLanguage(gh::Language::Uyghur);
  GameUIUtils::InitStart(*framework);
  // Asks the factory for a plain Text object, as a layout would, and checks by the cast that the
  // host's own class comes out.
  EXPECT_NE(dynamic_cast<GCustomTextField*>(
                ui->toolkit().factory().NewObject(gh::ui::ObjectType::Text).get()),
            nullptr);
  EXPECT_EQ(ui->safeArea().x, 80);
  EXPECT_EQ(ui->safeArea().width, 1760);
  EXPECT_EQ(ui->toolkit().packages().branch(), "uy");
  EXPECT_NE(dynamic_cast<PackageLoaderRuntime*>(&ui->packageLoader()), nullptr);
}

// Goes through the plugin instead of calling InitGame directly. No frame is ticked after the
// routine starts, so the set-up has to be complete as soon as Start returns.
TEST_F(GameUI, InitGameSetsUpPackagesWindowsAndComponents) {
  GameUIPrepare& prepare = framework->Register<GameUIPrepare>();
  world.routines().Start(prepare.StartPlugin());
  EXPECT_TRUE(prepare.IsRunning);
  for (const char* package : GameUIUtils::kRetainedPackages)
    EXPECT_NE(ui->toolkit().packages().GetByName(package), nullptr) << package;
  for (const char* window : {"loading", "tips", "confirm"})
    EXPECT_TRUE(ui->IsRegistered(window)) << window;
  EXPECT_EQ(ui->toolkit().config().globalModalWaiting, "ui://CommonView/Network");
  EXPECT_EQ(ui->toolkit().config().windowModalWaiting, "ui://CommonView/Network");
  EXPECT_EQ(ui->modalFrameUrl, "ui://Common/ModalContent");
  EXPECT_EQ(ui->defaultToastUrl(), "ui://CommonView/Toast");
  // The object is made from its package URL, so this covers the link between the package item and
  // the host's class, not just the class.
  EXPECT_NE(dynamic_cast<ScreenBackground*>(
                ui->toolkit().packages().CreateObjectFromURL("ui://BackGround/BackGround").get()),
            nullptr);
  EXPECT_TRUE(ui->toolkit().soundPlayer);
  // A missing package or window is reported as a warning, so a count of zero also covers set-up
  // steps not checked one by one above.
  EXPECT_EQ(log.Count(gh::LogLevel::Warning), 0u);
  // The windows open with their layouts (the loading view at once).
  EXPECT_TRUE(ui->Show("loading", gh::UILayer::Loading).isShowing());
}

// Where a view's box lands on the screen: top-left and bottom-right corners.
struct Box {
  gh::Vec2 min, max;
};
// width() and height() are the view's own unscaled size; LocalToGlobal applies the scale and
// offsets. A 1920x1080 view scaled by 2/3 thus gives the corners (0, 0) and (1280, 720).
Box ScreenBox(gh::ui::GObject& o) {
  return {o.LocalToGlobal({0, 0}), o.LocalToGlobal({o.width(), o.height()})};
}

struct ScreenSize {
  int width, height;
};
// GoogleTest finds this by argument-dependent lookup and uses it to print the parameter; otherwise
// a failure would show the raw bytes of the struct.
void PrintTo(const ScreenSize& s, std::ostream* out) {
  *out << s.width << "x" << s.height;
}

// Runs both set-up groups, in the order InitStart then InitGame, on a screen of the parameter's
// size.
class GameUIOnScreen : public GameUI, public testing::WithParamInterface<ScreenSize> {
 protected:
  GameUIOnScreen() : GameUI(kSample, GetParam().width, GetParam().height) {
    GameUIUtils::InitStart(*framework);
    GameUIUtils::InitGame(*framework);
  }
  float width() const { return static_cast<float>(GetParam().width); }
  float height() const { return static_cast<float>(GetParam().height); }
  // Centred on the screen and inside it, touching two opposite edges when `fills`.
  void ExpectCentred(gh::ui::GObject& view, bool fills, const char* what) {
    // Centred means equal margins on opposite sides, within half a pixel. A 1920x1080 view on a
    // 1080x1920 screen is scaled by 0.5625 to 1080x607.5, which leaves 0 at the sides and 656.25
    // above and below. One zero margin is then enough for `fills`, since the opposite one must
    // match it.
    Box b = ScreenBox(view);
    EXPECT_NEAR(b.min.x, width() - b.max.x, 0.5f) << what;
    EXPECT_NEAR(b.min.y, height() - b.max.y, 0.5f) << what;
    EXPECT_GE(b.min.x, -0.5f) << what;
    EXPECT_GE(b.min.y, -0.5f) << what;
    if (fills) {
      EXPECT_TRUE(std::fabs(b.min.x) < 0.5f || std::fabs(b.min.y) < 0.5f) << what;
    }
  }
  void ExpectCoversTheScreen(gh::ui::GObject& background) {
    Box b = ScreenBox(background);
    EXPECT_NEAR(b.min.x, 0, 0.5f);
    EXPECT_NEAR(b.min.y, 0, 0.5f);
    EXPECT_NEAR(b.max.x, width(), 0.5f);
    EXPECT_NEAR(b.max.y, height(), 0.5f);
  }
};

// The packages are drawn for 1920x1080: full-screen views scale into any
// screen whole and centred over a background that covers the screen; a
// popup keeps its size where it fits and shrinks where it does not.
TEST_P(GameUIOnScreen, HostViewsFitTheScreen) {
  gh::GameObject& go = world.CreateGameObject("StartView");
  auto& panel = go.AddComponent<gh::ui::UIPanel>();
  panel.packageName = "AnimDragonLogo";
  panel.componentName = "StartView";
  go.AddComponent<StartView>();
  // The components get a frame before the event is sent, as in StartViewTest.
  world.Tick(0.125);
  Events::DispatchUIEvent(StartView::SHOW);
  ASSERT_NE(panel.ui(), nullptr);
  ExpectCentred(*panel.ui(), true, "start view");
  ExpectCoversTheScreen(*panel.ui()->GetChild("background"));

  gh::UIWindow& loading = ui->Show("loading", gh::UILayer::Loading);
  ExpectCentred(*loading.contentPane(), true, "loading view");
  ExpectCoversTheScreen(*loading.contentPane()->GetChild("background"));

  gh::UIWindow& confirm =
      ui->Show("confirm", gh::UILayer::Popup, {std::any(std::string("要开始游戏吗？"))});
  world.Tick(0.125);  // opens in the next frame
  gh::ui::GComponent& content = *confirm.contentPane();
  ExpectCentred(content, false, "confirm popup");
  // content.width() and height() do not include the scale, so this compares the popup's drawn size
  // with the screen. On 640x360 the height does not fit, and the expected scale is min(640 / 640,
  // 360 / 400) = 0.9; the other sizes leave it at 1.
  const bool fits = width() >= content.width() && height() >= content.height();
  EXPECT_EQ(content.scaleX(), fits ? 1.0f : std::min(width() / 640, height() / 400));
  EXPECT_EQ(log.Count(gh::LogLevel::Warning), 0u);
}

// Covers the drawn size, a smaller one of the same shape, one too low for the popup, a portrait
// screen and a wider one. The last argument names each case by its size, such as "1280x720", using
// only characters GoogleTest accepts in test names.
INSTANTIATE_TEST_SUITE_P(Sizes, GameUIOnScreen,
                         testing::Values(ScreenSize{1920, 1080}, ScreenSize{1280, 720},
                                         ScreenSize{640, 360}, ScreenSize{1080, 1920},
                                         ScreenSize{2400, 1080}),
                         [](const auto& info) {
                           return std::to_string(info.param.width) + "x" +
                                  std::to_string(info.param.height);
                         });

TEST_F(GameUI, ButtonClicksPlayTheirSoundThroughTheSoundManager) {
  // Sound clips are looked up under this root, so it has to point at the patch before the click.
  gh::AudioSystem::Of(world).SetClipRoot(kSample);
  SoundManager::GetInstance(world).SetSoundEnable(true);  // effects start switched off
  GameUIUtils::InitStart(*framework);
  GameUIUtils::InitGame(*framework);
  gh::UIWindow& confirm =
      ui->Show("confirm", gh::UILayer::Popup, {std::any(std::string("要开始游戏吗？"))});
  world.Tick(0.125);  // opens in the next frame
  auto* button = confirm.contentPane()->GetChild<gh::ui::GButton>("btnConfirm");
  ASSERT_NE(button, nullptr);
  button->FireClick();  // its sound "ui://Common/Click" names a clip of the patch
  // The silent audio output records what is played, so the test can count plays by clip name
  // without a sound device.
  EXPECT_EQ(gh::AudioSystem::Of(world).silent()->PlaysOf("hit_ball_1").size(), 1u);
}

class GameUIWithoutPackages : public GameUI {
 protected:
  GameUIWithoutPackages() : GameUI(empty.path().string()) {}
  // Static because the base class constructor needs its path: an ordinary member would not be
  // constructed yet at that point.
  static inline gh::test::TempDir empty;
};

// With an empty patch InitGame still returns. Four packages and the three windows are each
// reported by a warning, and no window is left registered that could not be opened.
TEST_F(GameUIWithoutPackages, WindowsThatCannotOpenAreNotRegistered) {
  GameUIUtils::InitGame(*framework);
  for (const char* window : {"loading", "tips", "confirm"})
    EXPECT_FALSE(ui->IsRegistered(window)) << window;
  EXPECT_EQ(log.Count(gh::LogLevel::Warning, "not kept loaded"), 4u);
  EXPECT_EQ(log.Count(gh::LogLevel::Warning, "not registered"), 3u);
}

// Runs only InitStart, so the start view has to work before the game's own packages and windows
// are set up. The panel is added and named before the StartView component, and one frame passes
// before a test sends events.
class StartViewTest : public GameUI {
 protected:
  StartViewTest() {
    GameUIUtils::InitStart(*framework);
    gh::GameObject& go = world.CreateGameObject("StartView");
    auto& panel = go.AddComponent<gh::ui::UIPanel>();
    panel.packageName = "AnimDragonLogo";
    panel.componentName = "StartView";
    view = &go.AddComponent<StartView>();
    world.Tick(0.125);  // its first frame
  }
  // The view is driven by the global events, not by calls on the component, so its subscription is
  // tested too.
  static void Show() { Events::DispatchUIEvent(StartView::SHOW); }
  static void Hide() { Events::DispatchUIEvent(StartView::HIDE); }

  StartView* view = nullptr;
};

// The show is at 0 s and the hide at 0.5 s. At 1.75 s the view is still up, and the frame that
// reaches 2 s takes it down without a second hide.
TEST_F(StartViewTest, AHideBeforeTheMinimumTimeWaitsForIt) {
  Show();
  EXPECT_TRUE(view->isVisible());
  Tick(0.5);
  Hide();
  EXPECT_TRUE(view->isVisible());
  Tick(1.25);
  EXPECT_TRUE(view->isVisible());
  Tick(0.25);  // 2 s after the show
  EXPECT_FALSE(view->isVisible());
  EXPECT_EQ(log.Count(gh::LogLevel::Info, "start view hidden after 2.00 s"), 1u);
}

// The end of the minimum time alone does not close the view. Once it has passed, a hide takes
// effect inside the dispatch, with no further frame.
TEST_F(StartViewTest, WithoutAHideItStays) {
  Show();
  Tick(5);
  EXPECT_TRUE(view->isViewTimeOut());
  EXPECT_TRUE(view->isVisible());
  Hide();
  EXPECT_FALSE(view->isVisible());
}

// The second show comes at 2 s, so its minimum ends at 4 s. If the time were still counted from
// the first show, the hide at 3 s would close the view at once.
TEST_F(StartViewTest, EachShowGetsTheWholeMinimumTime) {
  Show();
  auto* fadeIn = view->gameObject().GetComponent<gh::ui::UIPanel>()->ui()->GetTransition("fadeIn");
  ASSERT_NE(fadeIn, nullptr);
  EXPECT_TRUE(fadeIn->playing());
  Tick(2);
  Hide();
  EXPECT_FALSE(view->isVisible());
  Show();  // shown again: the hide asked for before still stands
  EXPECT_TRUE(view->isVisible());
  Tick(1);
  Hide();
  EXPECT_TRUE(view->isVisible());  // not before its own minimum time
  Tick(1);
  EXPECT_FALSE(view->isVisible());
}

// The time is counted from the show, not from the creation of the view: 3 s have already gone by
// here. The early hide is remembered and closes the view at the 16th frame after the show, 16 *
// 0.125 = 2 s.
TEST_F(StartViewTest, AShowLongAfterTheStartStillWaits) {
  Tick(3);
  Hide();  // nothing shown yet
  Show();
  EXPECT_TRUE(view->isVisible());
  Tick(1.875);
  EXPECT_TRUE(view->isVisible());
  Tick(0.125);
  EXPECT_FALSE(view->isVisible());
}

// One object has no panel at all, the other a panel whose package does not exist. The 3 s between
// the events exceed the minimum time, so the hide is handled as well, and each problem is still
// reported only once.
TEST_F(GameUI, AStartViewWithoutPanelOrLayoutOnlyWarns) {
  GameUIUtils::InitStart(*framework);
  gh::GameObject& bare = world.CreateGameObject("Bare");
  bare.AddComponent<StartView>();
  gh::GameObject& broken = world.CreateGameObject("Broken");
  broken.AddComponent<gh::ui::UIPanel>().packageName = "NoSuchPackage";
  broken.AddComponent<StartView>();
  world.Tick(0.125);
  Events::DispatchUIEvent(StartView::SHOW);
  Tick(3);
  Events::DispatchUIEvent(StartView::HIDE);
  EXPECT_EQ(log.Count(gh::LogLevel::Warning, "has no UI panel"), 1u);
  EXPECT_EQ(log.Count(gh::LogLevel::Warning, "NoSuchPackage"), 1u);
}

}  // namespace
}  // namespace Game
