// The UI module: windows and their hooks, layers, toasts, full-screen
// placement, branch switches and the package loader, on the virtual clock.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/engine/world.h"
#include "platform/framework/toast_label.h"
#include "platform/framework/ui_module.h"
#include "platform/ui/gbutton.h"
#include "platform/ui/groot.h"
#include "platform/ui/package_error.h"

namespace gh::ui_module_test {
namespace {

// Written by the fixture as ui/Common.json. The tests count on its sizes: Dialog's 200 by 100
// gives the centred position in the modal frame, and Toast and Full are narrower than the
// 1000-wide screen, so that stretching shows. It has no item named Missing or Only, which two
// tests rely on.
constexpr const char* kCommon = R"({"items": {
  "Dialog": {"width": 200, "height": 100, "children": [
    {"type": "text", "name": "content"},
    {"type": "button", "name": "btnConfirm", "src": "Button", "x": 10, "y": 60}
  ]},
  "Button": {"extension": "Button", "width": 80, "height": 30,
             "children": [{"type": "graph", "name": "bg", "width": 80, "height": 30}]},
  "Toast": {"extension": "Label", "width": 300, "height": 40,
            "children": [{"type": "text", "name": "title"}]},
  "Full": {"width": 10, "height": 10}
}})";

std::vector<std::string>* g_log = nullptr;

class Dialog : public UIModalWindow {
 public:
  explicit Dialog(const WindowArgs& args)
      : UIModalWindow({"ui://Common/Dialog", {"Common"}, WindowOpen::Async, false}) {
    g_log->push_back("create " + std::to_string(args.size()));
  }
  int clicks = 0;

 protected:
  void OnUIInit() override {
    g_log->push_back("init");
    BindClick(contentPane()->GetChild("btnConfirm"), [this] {
      ++clicks;
      Hide();
    });
    // Dialog has no child of this name. The call has to leave the opening undisturbed, so that
    // "data" and "shown" still follow "init".
    BindClick(contentPane()->GetChild("missing"), [] { g_log->push_back("never"); });
  }
  void SetData(const WindowArgs& args) override {
    // any_cast throws std::bad_any_cast unless the stored type matches exactly, which is why the
    // tests pass std::string("hello") and not a bare literal.
    g_log->push_back("data " +
                     (args.empty() ? std::string("-") : std::any_cast<std::string>(args[0])));
  }
  void OnShown() override { g_log->push_back("shown"); }
  void OnHidden() override { g_log->push_back("hidden"); }
  void OnDispose() override { g_log->push_back("dispose"); }
};

class Loading : public UIWindow {
 public:
  Loading() : UIWindow({"ui://Common/Full", {"Common"}, WindowOpen::Sync, false}) {
    g_log->push_back("create");
  }

 protected:
  void OnUIInit() override { g_log->push_back("init"); }
  void SetData(const WindowArgs&) override { g_log->push_back("data"); }
  void OnShown() override { g_log->push_back("shown"); }
};

class Toast : public ToastLabel {
 public:
  void OnToastInit() override {
    ToastLabel::OnToastInit();
    // The width is taken on entering the stage, when a root can be found; until then the toast has
    // the layout's 300.
    onAddedToStage().Add([this] {
      if (ui::GRoot* r = root()) SetWidth(r->width());
    });
  }
};

class UIModuleTest : public testing::Test {
 protected:
  UIModuleTest() {
    g_log = &log;
    world.application().screen = {1000, 500, 320};
    dir = std::filesystem::temp_directory_path() / ("gh_ui_module_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "ui");
    std::ofstream(dir / "ui" / "Common.json") << kCommon;
    module = std::make_unique<UIModule>(world, dir);
  }
  ~UIModuleTest() override {
    // Done by hand because log is declared after module and would be destroyed first, while
    // windows that still exist write "dispose" to it through g_log.
    module.reset();
    std::filesystem::remove_all(dir);
    g_log = nullptr;
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) world.Tick(1.0 / 60);
  }

  World world;
  std::filesystem::path dir;
  std::unique_ptr<UIModule> module;
  std::vector<std::string> log;
};

TEST_F(UIModuleTest, AsynchronousWindowsOpenInALaterFrameWithTheirHooksInOrder) {
  // Not a singleton (false), and carrying tag 99, by which DisposeByTag finds its instances below.
  module->RegisterWindow<Dialog>("confirm", false, 99);
  UIWindow& w = module->Show("confirm", UILayer::Popup, {std::string("hello")});
  EXPECT_EQ(log, (std::vector<std::string>{"create 1"}));
  EXPECT_FALSE(w.isShowing());
  Frames(1);
  EXPECT_EQ(log, (std::vector<std::string>{"create 1", "init", "data hello", "shown"}));
  ASSERT_TRUE(w.isShowing());
  // view() is the modal frame, so it is the frame, not the content, that sits in the layer.
  EXPECT_EQ(w.view()->parent(), &module->Layer(UILayer::Popup));
  EXPECT_EQ(w.contentPane()->parent(), w.view()) << "modal: the content sits in its frame";
  EXPECT_NE(module->toolkit().packages().GetByName("Common"), nullptr)
      << "dependent packages added";

  auto& dialog = static_cast<Dialog&>(w);
  // FireClick runs the handler before it returns: it counts, then hides the window, with no tick
  // in between.
  static_cast<ui::GButton*>(w.contentPane()->GetChild("btnConfirm"))->FireClick();
  EXPECT_EQ(dialog.clicks, 1);
  EXPECT_FALSE(w.isShowing());
  EXPECT_EQ(log.back(), "hidden");

  // Shown again: the hidden instance is reused with new data.
  UIWindow& again = module->Show("confirm", UILayer::Popup, {std::string("again")});
  // The content already exists, so even an Async window is shown within Show itself, with no tick
  // in between.
  EXPECT_EQ(&again, &w);
  EXPECT_EQ(log.back(), "shown");
  EXPECT_EQ(log[log.size() - 2], "data again");
  // A second one while the first shows: another instance.
  UIWindow& other = module->Show("confirm", UILayer::Popup, {});
  EXPECT_NE(&other, &w);
  Frames(1);
  module->DisposeByTag(99);
  EXPECT_EQ(std::count(log.begin(), log.end(), "dispose"), 2);
  EXPECT_TRUE(module->Windows().empty());
  EXPECT_EQ(module->toolkit().packages().GetByName("Common"), nullptr)
      << "released with the windows";
}

TEST_F(UIModuleTest, SynchronousSingletonsOpenAtOnceAndAreReused) {
  module->RegisterWindow<Loading>("loading", true, 0);
  UIWindow& first = module->Show("loading", UILayer::Loading);
  EXPECT_EQ(log, (std::vector<std::string>{"create", "init", "data", "shown"}));
  UIWindow& second = module->Show("loading", UILayer::Loading);
  EXPECT_EQ(&first, &second);
  // The second Show repeats SetData and OnShown on the open window but neither construction nor
  // OnUIInit.
  EXPECT_EQ(log, (std::vector<std::string>{"create", "init", "data", "shown", "data", "shown"}));
  // The loading layer is on top of every other layer.
  ui::GRoot& root = module->root();
  EXPECT_EQ(root.GetChildIndex(module->Layer(UILayer::Loading)), root.numChildren() - 1);
  EXPECT_GT(root.GetChildIndex(module->Layer(UILayer::Loading)),
            root.GetChildIndex(module->Layer(UILayer::Popup)));
  EXPECT_THROW(module->Show("nothing"), std::invalid_argument);
}

TEST_F(UIModuleTest, AWindowWhoseLayoutIsMissingFailsWithoutStaying) {
  struct Broken : UIWindow {
    Broken() : UIWindow({"ui://Common/Missing", {}, WindowOpen::Sync, false}) {}
  };
  module->RegisterWindow<Broken>("broken");
  EXPECT_THROW(module->Show("broken"), ui::PackageError);
  // The throw out of Show must not leave a half-opened entry in the window list.
  EXPECT_TRUE(module->Windows().empty());
}

TEST_F(UIModuleTest, ModalFrameClicksOutsideTheContentCloseWhenAsked) {
  struct Closable : UIModalWindow {
    // The layout of Dialog without its click handler, so the button closes nothing by itself; the
    // last argument, true, asks for closing on a click outside the content.
    Closable() : UIModalWindow({"ui://Common/Dialog", {"Common"}, WindowOpen::Sync, true}) {}
  };
  module->RegisterWindow<Closable>("closable");
  UIWindow& w = module->Show("closable");
  auto* frame = static_cast<UIModalWindow&>(w).frame();
  EXPECT_EQ(frame->width(), 1000);
  // (1000 - 200) / 2 = 400 and (500 - 100) / 2 = 200.
  EXPECT_EQ(w.contentPane()->xy(), Vec2(400, 200)) << "content centred in the frame";
  static_cast<ui::GButton*>(w.contentPane()->GetChild("btnConfirm"))->FireClick();
  EXPECT_TRUE(w.isShowing()) << "a click inside the content";
  auto context = std::make_shared<ui::EventContext>();
  // Naming the frame itself as initiator stands for a click that hit no part of the content.
  context->initiator = frame;
  frame->BubbleEvent(context);
  EXPECT_FALSE(w.isShowing());
}

TEST_F(UIModuleTest, ToastsQueueAndSpanTheRootWidth) {
  module->SetDefaultToast("ui://Common/Toast", [] { return std::make_unique<Toast>(); });
  module->AddPackage("Common");
  module->Init({50, 20, 900, 480});  // a safe area inset on both sides
  module->ShowToast("one", 1.0f);
  module->ShowToast("two", 1.0f);
  auto* toast = dynamic_cast<Toast*>(module->currentToast());
  ASSERT_NE(toast, nullptr);
  EXPECT_EQ(toast->title(), "one");
  EXPECT_EQ(toast->width(), 1000) << "the toast spans the UI root";
  EXPECT_EQ(toast->LocalToGlobal({0, 0}).x, 0);
  EXPECT_EQ(module->queuedToasts(), 1u);
  // 61 ticks of 1/60 s are just over the one second of the toast, so rounding in the sum does not
  // leave it a frame short.
  Frames(61);
  // The same object takes the second text, so the pointer fetched earlier stays in use.
  EXPECT_EQ(toast->title(), "two");
  EXPECT_TRUE(toast->onStage());
  Frames(61);
  EXPECT_FALSE(toast->onStage());
}

TEST_F(UIModuleTest, FullScreenPlacementIgnoresTheSafeArea) {
  // Leaves 50 free at the left and right and 20 at the top of the 1000 by 500 screen; an object
  // kept inside it could be at most 900 by 480.
  module->Init({50, 20, 900, 480});
  module->AddPackage("Common");
  ui::GObject& full =
      module->Layer(UILayer::Normal)
          .AddChild(module->toolkit().packages().CreateObjectFromURL("ui://Common/Full"));
  module->MakeFullScreen(full);
  // Compared in global coordinates, since the object's own position is relative to its layer.
  EXPECT_EQ(full.LocalToGlobal({0, 0}), Vec2(0, 0));
  EXPECT_EQ(full.width(), 1000);
  EXPECT_EQ(full.height(), 500);
}

TEST_F(UIModuleTest, ABranchSwitchNotifiesOnStageSubscribersOnly) {
  ui::GObject& onStage = module->root().Add<ui::GComponent>();
  auto offStage = std::make_unique<ui::GComponent>();
  std::vector<std::string> notified;
  module->SubscribeBranchChange(onStage, [&] { notified.push_back("on"); });
  // Has no parent and so is never on stage; its callback must stay silent in both switches.
  module->SubscribeBranchChange(*offStage, [&] { notified.push_back("off"); });
  module->SwitchBranch("uy");
  EXPECT_EQ(notified, (std::vector<std::string>{"on"}));
  EXPECT_EQ(module->toolkit().packages().branch(), "uy");
  module->UnsubscribeBranchChange(onStage);
  module->SwitchBranch("zh");
  EXPECT_EQ(notified.size(), 1u);
  EXPECT_EQ(module->BranchOf(Language::Uyghur), "uy");
  EXPECT_EQ(module->BranchOf(Language::ChineseSimplified), "zh");
}

TEST_F(UIModuleTest, PackageLoaderReadsNamedResourcesOfThePatch) {
  struct Nested : PackageLoader {
    // Turns "Common" into "Common/Common", so the nested file is read and not the flat
    // ui/Common.json of the fixture.
    std::string GetResourceName(std::string_view p) const override {
      return std::string(p) + "/" + std::string(p);
    }
  };
  std::filesystem::create_directories(dir / "ui" / "Common");
  std::ofstream(dir / "ui" / "Common" / "Common.json") << R"({"items": {"Only": {"width": 1}}})";
  module->SetPackageLoader(std::make_unique<Nested>());
  module->AddPackage("Common");
  // The item Only is in the nested file alone, so finding it proves which one was read.
  EXPECT_NE(module->toolkit().packages().GetItemByURL("ui://Common/Only"), nullptr);
  EXPECT_EQ(module->packageLoader().LoadPackage("Absent"), std::nullopt);
  struct Escaping : PackageLoader {
    // A name that climbs out of the package directory yields an empty result, as an absent package
    // does.
    std::string GetResourceName(std::string_view) const override { return "../../etc/passwd"; }
  };
  module->SetPackageLoader(std::make_unique<Escaping>());
  EXPECT_EQ(module->packageLoader().LoadPackage("X"), std::nullopt);
}

}  // namespace
}  // namespace gh::ui_module_test
