// The toolkit's Lua face on a real Lua state.
#include <gtest/gtest.h>

#include "platform/lua/lua_fixture.h"
#include "platform/ui/lua_ui.h"
#include "ui_fixture.h"

namespace gh::ui {
namespace {

// The world is declared before the toolkit because the toolkit is built from it; members are
// destroyed in reverse order, so the world also outlives it.
class LuaUI : public lua::testing::LuaTest {
 protected:
  LuaUI() {
    world.application().screen = {800, 600, 320};
    lua::Binder b(state_);
    RegisterUILua(b);
    toolkit.packages().AddPackageFromText("P", R"({"items": {
      "Button": {"extension": "Button", "width": 80, "height": 30,
                 "children": [{"type": "text", "name": "title"}]},
      "Panel": {"width": 200, "height": 100, "children": [
        {"type": "button", "name": "ok", "src": "Button", "title": "OK"},
        {"type": "list", "name": "list", "defaultItem": "Button", "layout": "row", "columnGap": 5}]}}})");
  }
  World world;
  Toolkit toolkit{world};
};

// The handler is removed between the two clicks, so the count stays at 1. The renderer's index
// starts at 0, as in GetChildAt, so the third item is titled "#2".
TEST_F(LuaUI, ScriptsBuildFindClickAndDispose) {
  Run(R"(
    panel = UI.UIPackage.CreateObjectFromURL("ui://P/Panel")
    UI.GRoot.inst:AddChild(panel)
    ok = panel:GetChild("ok")
    clicks = 0
    handler = function(context) clicks = clicks + 1; sender = context.sender.name end
    ok.onClick:Add(handler)
    ok:FireClick()
    ok.onClick:Remove(handler)
    ok:FireClick()
    list = panel:GetChild("list")
    list.itemRenderer = function(i, item) item.title = "#" .. i end
    list.numItems = 3
    list:EnsureBoundsCorrect()
  )");
  EXPECT_EQ(Eval<int>("clicks"), 1);
  EXPECT_EQ(Eval<std::string>("sender"), "ok");
  EXPECT_EQ(Eval<std::string>("tostring(ok):match('^UI%.GButton')"), "UI.GButton");
  EXPECT_EQ(Eval<std::string>("list:GetChildAt(2).title"), "#2");
  // Two buttons of width 80, each followed by a gap of 5, come before it: 2 * 85 = 170.
  EXPECT_EQ(Eval<float>("list:GetChildAt(2).x"), 170);
  EXPECT_EQ(Eval<bool>("panel.onStage"), true);
  // The script keeps both the button and its listener object past the dispose. Using either must
  // raise a Lua error that says it is destroyed.
  Run("listener = ok.onClick; panel:Dispose()");
  EXPECT_THAT(ErrorOf("return ok.title"), lua::testing::HasSubstr("destroyed UI.GButton"));
  EXPECT_THAT(ErrorOf("listener:Add(function() end)"), lua::testing::HasSubstr("destroyed"));
  EXPECT_THAT(ErrorOf("UI.UIPackage.CreateObjectFromURL('ui://P/Nothing')"),
              lua::testing::HasSubstr("not found"));
}

// UIConfig.htmlButtonResource and HtmlButton.resource are one setting under two names: a value
// written through either is seen through the other, and the C++ config holds it too.
TEST_F(LuaUI, HtmlButtonsComeFromTheirResource) {
  EXPECT_THAT(ErrorOf("UI.Utils.HtmlButton.Create('OK')"),
              lua::testing::HasSubstr("HtmlButton.resource is not set"));
  Run(R"(
    UI.UIConfig.htmlButtonResource = "ui://P/Button"
    assert(UI.Utils.HtmlButton.resource == "ui://P/Button")
    assert(UI.Utils.HtmlButton.CLICK_EVENT == "OnHtmlButtonClick")
    button = UI.Utils.HtmlButton.Create("OK")
    assert(tostring(button):match("^UI%.GButton") and button.title == "OK")
    UI.Utils.HtmlButton.resource = "ui://P/Nothing"
  )");
  EXPECT_EQ(toolkit.config().htmlButtonResource, "ui://P/Nothing");
  EXPECT_THAT(ErrorOf("UI.Utils.HtmlButton.Create()"), lua::testing::HasSubstr("not found"));
}

// The completion stores the tween's value in place of false, so reading 1 shows both that it ran
// and that it was given the finished tween.
TEST_F(LuaUI, TweensChainAndCallBack) {
  Run(R"(
    img = UI.UIPackage.CreateObjectFromURL("ui://P/Button")
    UI.GRoot.inst:AddChild(img)
    done = false
    UI.GTween.To(0, 1, 0.5):SetTarget(img, UI.TweenPropType.Alpha):SetEase(UI.EaseType.Linear)
      :OnComplete(function(t) done = t.value end)
  )");
  // Forty ticks are about 0.67 s, enough to pass the end of the 0.5 s tween.
  for (int i = 0; i < 40; ++i) world.Tick(1.0 / 60);
  EXPECT_EQ(Eval<float>("img.alpha"), 1.0f);
  EXPECT_EQ(Eval<float>("done"), 1.0f);
  EXPECT_EQ(Eval<bool>("UI.GTween.IsTweening(img)"), false);
}

}  // namespace
}  // namespace gh::ui
