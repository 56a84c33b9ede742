#include <gtest/gtest.h>

#include "platform/ui/gbutton.h"
#include "platform/ui/gimage.h"
#include "platform/ui/package_error.h"
#include "platform/ui/package_url.h"
#include "ui_fixture.h"

namespace gh::ui {
namespace {

using testing::UITest;

constexpr const char* kCommon = R"({
  "name": "Common",
  "items": {
    "Frame": {"type": "image", "file": "ui/common/frame.png", "width": 40, "height": 20},
    "Click": {"type": "sound", "file": "sounds/click.wav"},
    "Button": {"extension": "Button", "width": 100, "height": 40, "children": [
      {"type": "image", "name": "bg", "src": "Frame", "width": 100, "height": 40},
      {"type": "text", "name": "title", "text": "OK", "width": 100, "height": 40}
    ], "button": {"mode": "Check"}}
  }})";

// Main takes its button from another package by full URL, which works only because Common is
// listed as a dependency. Title maps branch uy to the sibling item Title@uy, which must exist in
// the same manifest.
constexpr const char* kLobby = R"({
  "dependencies": ["Common"],
  "items": {
    "Main": {"width": 800, "height": 600, "children": [
      {"type": "button", "name": "start", "src": "ui://Common/Button", "x": 10, "y": 20, "title": "Go"},
      {"type": "text", "name": "caption", "text": "hello"}
    ]},
    "Title": {"type": "image", "file": "ui/lobby/title_zh.png", "branches": {"uy": "Title@uy"}},
    "Title@uy": {"type": "image", "file": "ui/lobby/title_uy.png"}
  }})";

class Packages : public UITest {
 protected:
  // Only makes the manifests available; no package is loaded until a test asks, so source.loads
  // starts out empty.
  Packages() {
    source.files["Common"] = kCommon;
    source.files["Lobby"] = kLobby;
  }
};

TEST_F(Packages, DependenciesLoadFirstAndUnloadWithTheLastReference) {
  packages().AddPackage("Lobby");
  // The log holds requests, not finished loads: Lobby must be read before its dependency list is
  // known, so it comes ahead of Common.
  EXPECT_EQ(source.loads, (std::vector<std::string>{"Lobby", "Common"}));
  EXPECT_NE(packages().GetByName("Common"), nullptr);

  auto main = packages().CreateObjectFromURL("ui://Lobby/Main");
  // The cast is unchecked and relies on Main, an item with children, being built as a GComponent.
  auto* start = static_cast<GComponent*>(main.get())->GetChild<GButton>("start");
  ASSERT_NE(start, nullptr);
  // The title comes from the child entry in Lobby and replaces the OK in Common's template, while
  // the mode still comes from the template.
  EXPECT_EQ(start->title(), "Go");
  EXPECT_EQ(start->mode(), ButtonMode::Check);
  EXPECT_EQ(start->resourceURL(), "ui://Common/Button");

  packages().AddPackage("Common");  // a second holder of Common
  // Lobby's dependency is one reference to Common and the explicit add a second. Removing Lobby
  // leaves 1, removing Common leaves 0 and unloads it, and one more removal has nothing to release
  // and returns false.
  EXPECT_TRUE(packages().RemovePackage("Lobby"));
  EXPECT_EQ(packages().GetByName("Lobby"), nullptr);
  EXPECT_EQ(packages().RefCount("Common"), 1);
  EXPECT_TRUE(packages().RemovePackage("Common"));
  EXPECT_EQ(packages().GetByName("Common"), nullptr);
  EXPECT_FALSE(packages().RemovePackage("Common"));
}

TEST_F(Packages, RetainedPackagesStay) {
  // No AddPackage call comes first, so retaining has to load the package itself. The removal below
  // still returns true although the package stays registered.
  packages().RetainPackage("Common");
  packages().RetainPackage("Common");
  EXPECT_TRUE(packages().RemovePackage("Common"));
  EXPECT_NE(packages().GetByName("Common"), nullptr);
}

TEST_F(Packages, MissingDependencyOrCycleLeavesNothingLoaded) {
  // Common is listed first and does exist, so the check on it below would catch a dependency left
  // behind when Nowhere fails.
  source.files["Broken"] = R"({"dependencies": ["Common", "Nowhere"], "items": {}})";
  EXPECT_THROW(packages().AddPackage("Broken"), PackageError);
  EXPECT_EQ(packages().GetByName("Common"), nullptr);
  EXPECT_EQ(packages().GetByName("Broken"), nullptr);

  // A needs B and B needs A, so neither could ever be complete. The empty name list covers the
  // Broken attempt as well.
  source.files["A"] = R"({"dependencies": ["B"], "items": {}})";
  source.files["B"] = R"({"dependencies": ["A"], "items": {}})";
  EXPECT_THROW(packages().AddPackage("A"), PackageError);
  EXPECT_TRUE(packages().PackageNames().empty());
}

TEST_F(Packages, BadNamesAreRefused) {
  // The escapes yield one real backslash and one real tab. Both the loader and the predicate are
  // asked, so the two cannot drift apart.
  for (const char* name : {"", "..", ".", "../Common", "a/b", "a\\b", "Com\tmon"}) {
    EXPECT_THROW(packages().AddPackage(name), PackageError) << name;
    EXPECT_FALSE(IsValidPackageName(name)) << name;
  }
  EXPECT_TRUE(source.loads.empty()) << "an invalid name never reaches the loader";
  // Each manifest breaks one rule: an item key, file or child image that is absolute or climbs
  // upwards, a branch naming an absent item, a bad dependency name, a name that differs from the P
  // it is added under, a root that is not an object, and JSON that is cut short.
  const char* badItems[] = {
      R"({"items": {"../x": {"type": "misc"}}})",
      R"({"items": {"I": {"type": "image", "file": "../../etc/passwd"}}})",
      R"({"items": {"I": {"type": "image", "file": "/etc/passwd"}}})",
      R"({"items": {"I": {"type": "sound", "file": "a/../../b.wav"}}})",
      R"({"items": {"C": {"children": [{"type": "image", "image": "../secret.png"}]}}})",
      R"({"items": {"C": {"branches": {"uy": "Missing"}}}})",
      R"({"dependencies": ["../Up"], "items": {}})",
      R"({"name": "Other", "items": {}})",
      R"([1, 2])",
      R"({"items": )",
  };
  for (const char* text : badItems)
    EXPECT_THROW(packages().AddPackageFromText("P", text), PackageError) << text;
}

TEST_F(Packages, URLsAndItems) {
  packages().AddPackage("Lobby");
  // Only Lobby was added; Common's items can be found because the dependency came in with it.
  EXPECT_EQ(packages().GetItemByURL("ui://Common/Click")->type, PackageItemType::Sound);
  EXPECT_EQ(packages().GetItemByURL("ui://Common/Click")->file, "sounds/click.wav");
  // Looking up a well-formed URL with an unknown item or package gives null, whereas creating an
  // object from one throws, as shown further down.
  EXPECT_EQ(packages().GetItemByURL("ui://Common/None"), nullptr);
  EXPECT_EQ(packages().GetItemByURL("ui://Unknown/Click"), nullptr);
  // In turn: no scheme, no item part, an empty package, an empty item, and a package name that the
  // name rules refuse.
  for (const char* url :
       {"Common/Click", "ui://Common", "ui:///Click", "ui://Common/", "ui://../Click"})
    EXPECT_FALSE(ParseURL(url)) << url;
  // Click exists, but a sound has no display object to create, so this fails just like a missing
  // item.
  EXPECT_THROW(packages().CreateObjectFromURL("ui://Common/Click"), PackageError);
  EXPECT_THROW(packages().CreateObjectFromURL("ui://Common/Nothing"), PackageError);
  auto frame = packages().CreateObjectFromURL("ui://Common/Frame");
  EXPECT_EQ(static_cast<GImage*>(frame.get())->image(), "ui/common/frame.png");
  EXPECT_EQ(frame->width(), 40);
}

TEST_F(Packages, TheCurrentBranchPicksItemVariants) {
  packages().AddPackage("Lobby");
  int changes = 0;
  packages().onBranchChanged.Add([&] { ++changes; });
  // Creates a new Title on each call, so each expectation sees the branch in force at that moment.
  auto image = [&] {
    return static_cast<GImage*>(packages().CreateObjectFromURL("ui://Lobby/Title").get())->image();
  };
  EXPECT_EQ(image(), "ui/lobby/title_zh.png");
  packages().SetBranch("uy");
  EXPECT_EQ(image(), "ui/lobby/title_uy.png");
  // Setting the current branch again is not a change: uy, uy, zh raise the event twice, not three
  // times.
  packages().SetBranch("uy");
  packages().SetBranch("zh");  // no variant: the item itself
  EXPECT_EQ(image(), "ui/lobby/title_zh.png");
  EXPECT_EQ(changes, 2);
}

TEST_F(Packages, NestingTooDeepIsAnError) {
  // A component that contains itself.
  packages().AddPackageFromText("Loop", R"({"items": {"C": {"children": [{"src": "C"}]}}})");
  // Adding the package did not throw; the self-reference is met only while objects are being
  // created. Without a depth limit, that creation would recurse until the stack ran out.
  EXPECT_THROW(packages().CreateObjectFromURL("ui://Loop/C"), PackageError);
}

}  // namespace
}  // namespace gh::ui
