// The host's popups, loading view and toast in the UI module, with the
// sample patch's layouts, on the virtual clock: what each button runs and how
// often, argument errors, unattended confirms, progress payloads, the toast's
// width, and the toast made from Lua.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/framework/lua_ui_module.h"
#include "platform/lua/bind.h"
#include "platform/lua/state.h"
#include "platform/ui/gbutton.h"
#include "platform/ui/gloader.h"
#include "platform/ui/gprogressbar.h"
#include "platform/ui/lua_ui.h"
#include "startup/events.h"
#include "support/process.h"
#include "ui/confirm_popup.h"
#include "ui/tips_popup.h"
#include "ui/ui_loading.h"
#include "ui/ui_toast.h"
#include "ui_host_fixture.h"

namespace Game {

// Has to stay outside the unnamed namespace; inside it, this would declare a different function,
// local to this source.
void RegisterUIWindowsLua(gh::lua::Binder& b);

namespace {

using gh::UILayer;
using gh::WindowArgs;

struct Counts {
  int confirm = 0, cancel = 0;
};

class UIWindows : public testing::UIHostTest {
 protected:
  explicit UIWindows(std::string patch = testing::SamplePatch()) : UIHostTest(std::move(patch)) {
    // The factory reads `autoConfirm` when a popup is built. A hidden popup is reused, so a test
    // sets the value before it first opens one.
    ui->RegisterWindow(
        "confirm",
        [this](const WindowArgs& args) {
          auto popup = std::make_unique<ConfirmPopup>(args);
          popup->autoConfirmSeconds = autoConfirm;
          return popup;
        },
        false, 99);
    ui->RegisterWindow<TipsPopup>("tips", false, 99);
    ui->RegisterWindow<UILoading>("loading", true, 0);
  }

  // The order is text, confirm action, cancel action. Each std::any holds exactly a std::string or
  // a std::function<void()>, because the popup casts to those types; a bare lambda would be
  // another type. The actions refer to `counts`, which must outlive every call of them.
  WindowArgs Args(std::string content, Counts& counts) {
    return {std::any(std::move(content)),
            std::any(std::function<void()>([&] { ++counts.confirm; })),
            std::any(std::function<void()>([&] { ++counts.cancel; }))};
  }
  // Shows a window and lets it open (asynchronous ones open in the next frame).
  gh::UIWindow& Open(const char* name, WindowArgs args) {
    gh::UIWindow& window = ui->Show(name, UILayer::Popup, std::move(args));
    world.Tick(1.0 / 60);
    EXPECT_TRUE(window.isShowing());
    return window;
  }
  // A failed ASSERT leaves only this function; the calling test goes on.
  static void Press(gh::UIWindow& window, const char* button) {
    auto* b = window.contentPane()->GetChild<gh::ui::GButton>(button);
    ASSERT_NE(b, nullptr) << button;
    b->FireClick();
  }
  // Reads the text after translation, not the source text that the field keeps.
  static std::string Content(gh::UIWindow& window) {
    return static_cast<GCustomTextField*>(window.contentPane()->GetChild("content"))->shownText();
  }

  float autoConfirm = 0;
};

// A popup disposed without an answer counts as cancelled. After a press, the disposal must not add
// a second answer: the confirm case stays at 1 and 0.
TEST_F(UIWindows, EachConfirmShowAnswersOnce) {
  struct Case {
    const char* press;  // null: disposed unanswered
    int confirms, cancels;
  } cases[] = {{"btnConfirm", 1, 0}, {"btnCancel", 0, 1}, {nullptr, 0, 1}};
  for (const Case& c : cases) {
    Counts counts;
    gh::UIWindow& popup = Open("confirm", Args("要开始游戏吗？", counts));
    if (c.press) {
      Press(popup, c.press);
      EXPECT_FALSE(popup.isShowing());
    }
    ui->Dispose(popup);
    // One more frame, so that an answer put off to the next frame would be counted too.
    world.Tick(1.0 / 60);
    EXPECT_EQ(counts.confirm, c.confirms) << (c.press ? c.press : "disposed");
    EXPECT_EQ(counts.cancel, c.cancels) << (c.press ? c.press : "disposed");
  }
}

// Without actions there is nothing to run, and either button still closes the popup.
TEST_F(UIWindows, AConfirmWithATextOnlyJustHides) {
  for (const char* button : {"btnConfirm", "btnCancel"}) {
    gh::UIWindow& popup = Open("confirm", {std::any(std::string("只有文字"))});
    Press(popup, button);
    EXPECT_FALSE(popup.isShowing()) << button;
  }
}

TEST_F(UIWindows, ConfirmShowsItsTextTranslatedAndKeepsAnEarlierTitle) {
  SetLanguage(gh::Language::Uyghur);
  Counts counts;
  gh::UIWindow& popup = Open("confirm", Args("确定", counts));
  EXPECT_EQ(Content(popup), "ماقۇل");
  // Stays valid over the later shows, because the same popup and its content are used again.
  auto* title = popup.contentPane()->GetChild<gh::ui::GLoader>("title");
  Press(popup, "btnConfirm");
  // Shown again (the hidden popup is reused) with a title and no content.
  EXPECT_EQ(
      &ui->Show("confirm", UILayer::Popup,
                {std::any(), std::any(), std::any(), std::any(std::string("ui://Common/Panel"))}),
      &popup);
  // The fourth argument is the address of the title image.
  EXPECT_EQ(title->url(), "ui://Common/Panel");
  // An empty std::any as the content clears the text of the earlier show. It still counts as an
  // argument, unlike an empty list, which raises an error.
  EXPECT_EQ(Content(popup), "");
  Press(popup, "btnConfirm");
  ui->Show("confirm", UILayer::Popup,
           {std::any(std::string("x")), std::any(), std::any(), std::any(std::string())});
  EXPECT_EQ(title->url(), "ui://Common/Panel");  // an empty title keeps the image
}

// Arguments are counted from 1 in the messages. The cases are a missing text, a text of the wrong
// type, and an action of the wrong type after a good text.
TEST_F(UIWindows, WrongArgumentsRaiseIntoTheCallerOfShow) {
  struct Case {
    const char* window;
    WindowArgs args;
    const char* error;
  } cases[] = {
      {"confirm", {}, "ConfirmPopup except one string at least"},
      {"confirm", {std::any(42)}, "ConfirmPopup: argument 1 is not a text (invalid cast)"},
      {"confirm",
       {std::any(std::string("x")), std::any(std::string("no action"))},
       "ConfirmPopup: argument 2 is not an action (invalid cast)"},
      {"tips", {}, "TipsPopup except one string at least"},
  };
  for (const Case& c : cases) {
    // Caught by hand instead of with EXPECT_THROW, to compare the whole message.
    try {
      ui->Show(c.window, UILayer::Popup, c.args);
      ADD_FAILURE() << "no error: " << c.error;
    } catch (const std::invalid_argument& e) {
      EXPECT_EQ(std::string(e.what()), c.error);
    }
  }
  // A hidden popup shown again checks its new arguments too.
  gh::UIWindow& popup = Open("confirm", {std::any(std::string("x"))});
  Press(popup, "btnConfirm");
  // Reusing the popup does not let the arguments of the first show stand in for missing ones.
  EXPECT_THROW(ui->Show("confirm", UILayer::Popup, {}), std::invalid_argument);
}

TEST_F(UIWindows, UnattendedRunsConfirmByThemselves) {
  autoConfirm = 2;
  Counts counts;
  gh::UIWindow& popup = Open("confirm", Args("自动", counts));
  // Open() has already run one frame, so this ends at 115 frames, about 1.92 s. The next 12 frames
  // end at about 2.12 s, which puts the limit of 2 s between the two checks.
  RunFor(1.9);
  EXPECT_EQ(counts.confirm, 0);
  RunFor(0.2);
  EXPECT_EQ(counts.confirm, 1);
  EXPECT_FALSE(popup.isShowing());
  // Answered by hand first: nothing more later.
  Counts manual;
  // The new show gets its own counters, so an answer meant for the first one cannot be mistaken
  // for this one.
  gh::UIWindow& again = Open("confirm", Args("手动", manual));
  Press(again, "btnCancel");
  // Longer than the 2 s limit: a timer still running after the press would confirm here.
  RunFor(3);
  EXPECT_EQ(manual.cancel, 1);
  EXPECT_EQ(manual.confirm, 0);
}

TEST_F(UIWindows, TipsRunTheirActionAtThePressOnly) {
  int confirms = 0;
  gh::UIWindow& tips = Open("tips", {std::any(std::string("提示")),
                                     std::any(std::function<void()>([&] { ++confirms; }))});
  Press(tips, "btnConfirm");
  EXPECT_EQ(confirms, 1);
  EXPECT_FALSE(tips.isShowing());
  // Disposal after the press must not run the action a second time.
  ui->Dispose(tips);
  EXPECT_EQ(confirms, 1);
}

class LoadingView : public UIWindows {
 protected:
  gh::ui::GProgressBar& Bar(gh::UIWindow& window) {
    return *window.contentPane()->GetChild<gh::ui::GProgressBar>("progress");
  }
  static std::string Shown(gh::ui::GProgressBar& bar) { return bar.GetChild("title")->text(); }
  // Sends the payload as the UI event, the way the loading view receives its progress; std::any
  // lets a case choose the number's type.
  static void Progress(std::any payload) {
    Events::DispatchUIEvent(EventNames::StartProgressUpdate, payload);
  }
};

// A payload is a fraction, whatever its type: the int 1 is 100%, not 1%. Values are held within 0
// and 1, and the percentage is cut, not rounded, so 0.999f shows 99%.
TEST_F(LoadingView, ProgressPayloadsBecomeWholePercentages) {
  gh::UIWindow& loading = ui->Show("loading", UILayer::Loading);
  gh::ui::GProgressBar& bar = Bar(loading);
  EXPECT_EQ(Shown(bar), "0%");
  struct Case {
    std::any payload;
    const char* shown;
  } cases[] = {
      {0.5, "50%"},
      {0.999f, "99%"},
      {1, "100%"},
      {0.2f, "20%"},
      {1.7, "100%"},
      {-0.3, "0%"},
      {std::string("half"), "0%"},  // not a number: ignored
  };
  for (const Case& c : cases) {
    Progress(c.payload);
    // Long enough for the bar's tween to end. The cases share one bar, so the text payload leaves
    // the 0% that -0.3 produced.
    RunFor(0.6);
    EXPECT_EQ(Shown(bar), c.shown);
  }
  EXPECT_EQ(log_.Count(gh::LogLevel::Warning, "not a number"), 1u);
}

TEST_F(LoadingView, ANewProgressReplacesARunningTweenAndHiddenViewsFollowToo) {
  gh::UIWindow& loading = ui->Show("loading", UILayer::Loading);
  gh::ui::GProgressBar& bar = Bar(loading);
  Progress(0.2);
  RunFor(0.1);
  // Sent while the bar is still moving to 20%. Ending at 80% shows that the older tween no longer
  // writes to it.
  Progress(0.8);
  RunFor(0.6);
  EXPECT_EQ(Shown(bar), "80%");
  ui->Hide(loading);
  // Hiding does not end the subscription; only the disposal further down removes the listener.
  Progress(0.4);
  RunFor(0.6);
  EXPECT_EQ(Shown(bar), "40%");
  ui->Show("loading", UILayer::Loading);  // each show starts at 0
  EXPECT_EQ(Shown(bar), "0%");
  ui->Dispose(loading);
  // The events are reached through static calls, not through the window, so a listener left behind
  // could outlive it.
  EXPECT_EQ(Events::UIEvent().ListenerCount(EventNames::StartProgressUpdate), 0u);
}

TEST_F(UIWindows, TheToastSpansTheUIWidth) {
  // The factory makes the host's class for this address; the dynamic_cast below checks that the
  // toast shown is one.
  ui->SetDefaultToast("ui://CommonView/Toast", [] { return std::make_unique<UIToast>(); });
  ui->toolkit().packages().AddPackage("CommonView");
  ui->ShowToast("已保存", 1);
  world.Tick(1.0 / 60);
  auto* toast = dynamic_cast<UIToast*>(ui->currentToast());
  ASSERT_NE(toast, nullptr);
  // The full width of the fixture's screen; the title has to be widened along with the toast.
  EXPECT_EQ(toast->width(), 1920);
  EXPECT_EQ(toast->GetChild("title")->width(), 1920);
  EXPECT_EQ(log_.Count(gh::LogLevel::Info, "toast: 已保存"), 1u);
}

TEST_F(UIWindows, ScriptsMakeToastsWithoutArguments) {
  ui->SetDefaultToast("ui://CommonView/Toast", [] { return std::make_unique<UIToast>(); });
  ui->toolkit().packages().AddPackage("CommonView");
  gh::lua::State state;
  gh::lua::Binder b(state);
  // The script needs both sets of bindings: UI.GRoot from the toolkit and Game.UIToast from the
  // host.
  gh::ui::RegisterUILua(b);
  gh::RegisterUIModuleLua(b);
  RegisterUIWindowsLua(b);
  std::string error;
  // A failed assert in the script makes DoString return false with its message in `error`, which
  // the test prints. The pcall checks that the constructor refuses an extra argument with an error
  // the script can catch.
  ASSERT_TRUE(state.DoString(R"lua(
    local toast = Game.UIToast.New()
    assert(tostring(toast):find("Game.UIToast"), tostring(toast))
    toast.title = "saved"
    UI.GRoot.inst:AddChild(toast)
    assert(toast.width == UI.GRoot.inst.width and toast.onStage)
    local ok, e = pcall(Game.UIToast.New, 1)
    assert(not ok and e:find("invalid arguments to ctor method: Game.UIToast.New"), e)
  )lua",
                             "test", error))
      << error;
}

// A patch whose layouts lack their children: warnings, and the popup still
// answers.
class BareLayouts : public UIWindows {
 protected:
  // Patch() is static because it runs before the base class, and so before this object, is
  // constructed.
  BareLayouts() : UIWindows(Patch()) {}
  static std::string Patch() {
    // Static, so the folder outlives each fixture that is given its path; the files are written
    // again for each one.
    static gh::test::TempDir dir;
    dir.Write("ui/Common/Common.json", R"({"items": {}})");
    dir.Write(
        "ui/CommonView/CommonView.json",
        R"({"dependencies": ["Common"], "items": {"ConfirmModal": {"width": 10, "height": 10}}})");
    return dir.path().string();
  }
};

// The layout has a size but no children. Each missing part gives one warning, the popup still
// opens, and the disposal still runs the cancel action.
TEST_F(BareLayouts, MissingChildrenAreWarnings) {
  Counts counts;
  gh::UIWindow& popup = Open("confirm", Args("x", counts));
  EXPECT_EQ(log_.Count(gh::LogLevel::Warning, "has no button \"btnConfirm\""), 1u);
  EXPECT_EQ(log_.Count(gh::LogLevel::Warning, "has no text \"content\""), 1u);
  ui->Dispose(popup);
  EXPECT_EQ(counts.cancel, 1);
}

}  // namespace
}  // namespace Game
