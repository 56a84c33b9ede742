// The engine's classes inside the host's whole binding, as scripts use them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "platform/device/system_info.h"
#include "platform/engine/animation.h"
#include "platform/engine/async_operation.h"
#include "platform/engine/game_object.h"
#include "platform/engine/world.h"
#include "platform/framework/config_data_set.h"
#include "platform/framework/plugin_framework.h"
#include "platform/lua/lua_fixture.h"
#include "platform/render/camera.h"
#include "platform/render/sprite_renderer.h"
#include "platform/resources/resource_manager.h"
#include "scripting/registry/lua_binder.h"
#include "startup/host_setup.h"
#include "util/bundle_fixture.h"

namespace Game {
namespace {

// For tests that need a world and the binding but no plugin framework. Objects are mostly made
// from C++ in world_, found by name from the script, and then checked again from C++ through the
// references kept by the test.
class EngineClasses : public gh::lua::testing::LuaTest {
 protected:
  // Only the world is registered. The framework key that PatchResources also sets stays empty
  // here, and AssetBundlesAndTheirTextAssets relies on that when it expects Resources.Load to give
  // nil.
  EngineClasses() {
    lua_pushlightuserdata(L, &world_);
    lua_setfield(L, LUA_REGISTRYINDEX, "gamehost.world");
    LuaBinder::Bind(state_);
  }
  gh::World world_;
};

// A patch with text resources, and the framework that serves them.
class PatchResources : public gh::lua::testing::LuaTest {
 protected:
  // framework_ is already built when this body runs, so it is handed the path of a folder that
  // does not exist yet. The test therefore depends on the files being looked up after
  // construction, when a script asks for them.
  PatchResources() {
    // Creates the patch folder and both levels below it in one call. An ofstream does not create
    // missing folders, so without this step the writes below would fail silently.
    std::filesystem::create_directories(patch_ / "resources" / "levels");
    // The stream is a temporary: it is flushed and closed at the end of the statement, so the text
    // is on disk before any script runs.
    std::ofstream(patch_ / "resources" / "languages.json") << "{}";
    std::ofstream(patch_ / "resources" / "levels" / "1.json") << "one";
    // A different extension from 1.json on purpose: the script asks for "levels/2" and "levels/1"
    // alike, without naming either extension.
    std::ofstream(patch_ / "resources" / "levels" / "2.txt") << "two";
    lua_pushlightuserdata(L, &world_);
    lua_setfield(L, LUA_REGISTRYINDEX, "gamehost.world");
    // The second address the binding can look up. As with the world, Lua only holds a pointer, and
    // framework_ has to live as long as scripts run.
    lua_pushlightuserdata(L, &framework_);
    lua_setfield(L, LUA_REGISTRYINDEX, "gamehost.framework");
    LuaBinder::Bind(state_);
  }
  // Runs before the members are destroyed, so the folder disappears while framework_ still exists.
  // It also clears the path for the next test of the same process, which would use the same name.
  ~PatchResources() override { std::filesystem::remove_all(patch_); }

  // The order of these three members matters: framework_ is initialised from world_ and patch_, so
  // both have to be declared above it.
  gh::World world_;
  // The process id keeps test processes that run at the same time out of each other's folders.
  std::filesystem::path patch_ =
      std::filesystem::temp_directory_path() / ("gh_patch_resources_" + std::to_string(::getpid()));
  gh::PluginFramework framework_{world_, gh::ConfigDataSet::Defaults(), {patch_.string(), {}}};
};

// Resource names are paths below the patch's resources folder without an extension, and LoadAll
// returns them with the folder prefix, as in "levels/1". Missing names give nil from Load and an
// empty list from LoadAll.
TEST_F(PatchResources, LoadLoadAllAndLoadAsync) {
  // "../resources" would lead back to the same existing folder, so its empty result shows that
  // paths climbing out are refused rather than merely not found. LoadAsync hands back a request
  // that is already done with progress 1, which is why the listener added afterwards has raised
  // heard to 1 by the next line. A missing asset still yields a request, with a nil asset.
  Run(R"lua(
    local R = Engine.Resources
    assert(R.Load("languages").text == "{}" and R.Load("missing") == nil)
    local levels = R.LoadAll("levels")
    assert(#levels == 2 and levels[1].name == "levels/1" and levels[2].text == "two")
    assert(#R.LoadAll("../resources") == 0 and #R.LoadAll("missing") == 0)
    local req = R.LoadAsync("levels/2")
    assert(req.isDone and req.progress == 1 and req.asset.text == "two")
    heard = 0
    req:AddCompleted(function(op) heard = heard + 1 end)  -- done: told at once
    assert(heard == 1 and R.LoadAsync("missing").asset == nil)
    R.UnloadAsset(req.asset)
    assert(R.UnloadUnusedAssets().isDone)
  )lua");
}

TEST_F(EngineClasses, CamerasConvertPointsAndTakeRectanglesAndClearFlags) {
  // The screen size is set before any conversion, since pixel rectangles are derived from it.
  // Unequal sides make a swap of width and height visible.
  world_.application().screen.width = 1000;
  world_.application().screen.height = 500;
  gh::GameObject& go = world_.CreateGameObject("Main Camera");
  go.SetTag("MainCamera");
  gh::Camera& camera = go.AddComponent<gh::Camera>();
  // With rect x 0.5 and width 0.5 on 1000 x 500 pixels, the camera covers x 500 to 1000 and y 0 to
  // 500. Its own position projects to the middle of that area: 500 + 250 = 750 and 250. Converting
  // (750, 250) back has to give world x and y of 0 again, where the camera stands.
  Run(R"lua(
    local cam = Engine.Camera.main
    assert(cam == Engine.GameObject.Find("Main Camera"):GetComponent("Camera"))
    assert(tostring(cam):find("Engine.Camera", 1, true) == 1)
    cam.orthographic = true
    cam.clearFlags = Engine.CameraClearFlags.SolidColor
    cam.rect = {x = 0.5, y = 0, width = 0.5, height = 1}
    local pixels = cam.pixelRect
    assert(pixels.x == 500 and pixels.width == 500 and pixels.height == 500, pixels.x)
    local p = cam:WorldToScreenPoint(cam.transform.position)
    assert(math.abs(p.x - 750) < 1e-3 and math.abs(p.y - 250) < 1e-3, p.x .. " " .. p.y)
    local back = cam:ScreenToWorldPoint({x = 750, y = 250, z = 5})
    assert(math.abs(back.x) < 1e-3 and math.abs(back.y) < 1e-3)
  )lua");
  // Read from the component itself, so the script's assignments must have changed this camera and
  // not a copy.
  EXPECT_EQ(camera.clearFlags, gh::CameraClearFlags::SolidColor);
  EXPECT_TRUE(camera.orthographic);
  // The vector holds x, y, width and height in that order, matching the table the script assigned.
  EXPECT_EQ(camera.rect, gh::Vec4(0.5f, 0, 0.5f, 1));
}

TEST_F(EngineClasses, RectanglesAreTablesWithOperations) {
  // r covers x 10 to 110 and y 20 to 70. The MinMaxRect shares only the corner from (100, 60) to
  // (110, 70), which is enough to overlap, while a rectangle starting at x 110 merely touches. Add
  // moves the corner out by left and top, 10 - 1 = 9 and 20 - 3 = 17, and grows the size by both
  // sides, 100 + 1 + 2 = 103 and 50 + 3 + 4 = 57; Remove undoes it. The offset for Remove is a
  // plain table, so one made by New is not required.
  Run(R"lua(
    local R, O = Engine.Rect, Engine.RectOffset
    local r = R.New(10, 20, 100, 50)
    assert(r.x == 10 and r.y == 20 and r.width == 100 and r.height == 50)
    -- Minimum edges inside, maximum edges outside.
    assert(R.Contains(r, {x = 10, y = 20}) and not R.Contains(r, {x = 110, y = 30}))
    assert(R.Overlaps(r, R.MinMaxRect(100, 60, 200, 80)))
    assert(not R.Overlaps(r, R.New(110, 20, 5, 5)))
    local c = R.Center(r)
    assert(c.x == 60 and c.y == 45)
    local grown = O.Add(O.New(1, 2, 3, 4), r)
    assert(grown.x == 9 and grown.y == 17 and grown.width == 103 and grown.height == 57)
    local shrunk = O.Remove({left = 1, right = 2, top = 3, bottom = 4}, grown)
    assert(shrunk.x == 10 and shrunk.width == 100 and shrunk.height == 50)
  )lua");
  // Edges of a RectOffset are whole numbers, so 1.5 fits no form of New and raises an error
  // instead of being cut to 1.
  EXPECT_THAT(ErrorOf("Engine.RectOffset.New(1.5, 0, 0, 0)"),
              ::testing::HasSubstr("invalid arguments to method: Engine.RectOffset.New"));
}

TEST_F(EngineClasses, AsyncOperationsTellTheirCompletionOnce) {
  // Shared ownership lets the test complete the operation from C++ while the script holds the same
  // one in the global op.
  auto op = std::make_shared<gh::AsyncOperation>();
  gh::lua::Push(L, op);
  lua_setglobal(L, "op");
  // Shows two ways to listen: a bare function receives the operation, while a callback made with a
  // self table receives that table first. The function dropped is removed by identity, so the
  // second removal finds nothing and returns false. heard is a global because the later script
  // reads it.
  Run(R"lua(
    heard, dropped = {}, function() heard[#heard + 1] = "dropped" end
    op:AddCompleted(function(o) heard[#heard + 1] = tostring(o.isDone) .. " " .. o.progress end)
    op:AddCompleted(System.Action_AsyncOperation(function(self, o) heard[#heard + 1] = self.name end,
                                                 {name = "with self"}))
    op:AddCompleted(dropped)
    assert(op:RemoveCompleted(dropped) and not op:RemoveCompleted(dropped))
    assert(not op.isDone and op.progress == 0)
  )lua");
  // Leaves the progress at one half, so the "1" that the first listener records can only come from
  // Complete raising it before the listeners are told.
  op->SetProgress(0.5f);
  op->Complete();
  // A second completion must change nothing: the script below still expects exactly two entries.
  op->Complete();
  // Listeners are told in the order they were added. One added after completion is called from
  // within AddCompleted, so its entry is there on the next line.
  Run(R"lua(
    assert(#heard == 2 and heard[1] == "true 1" and heard[2] == "with self", table.concat(heard, ","))
    op:AddCompleted(function() heard[#heard + 1] = "late" end)   -- done: told at once
    assert(heard[3] == "late")
  )lua");
}

// Reading material and reading sharedMaterial differ in effect: the first gives the renderer a
// copy of its own, the second leaves the sharing intact.
TEST_F(EngineClasses, RenderersShareOrCopyTheirMaterials) {
  gh::GameObject& go = world_.CreateGameObject("Coin");
  auto& sprite = go.AddComponent<gh::SpriteRenderer>();
  sprite.SetSharedMaterial(std::make_shared<gh::Material>("Sprites/Default", "coin"));
  // GetComponent("Renderer") asks for the base type and still yields the object as a
  // SpriteRenderer. The copy is made at the first read of r.material and reused after that, hence
  // r.material == own. Setting _Blur on it must not reach shared. Assigning sharedMaterial at the
  // end replaces the copy too, which the C++ check of the shader name confirms.
  Run(R"lua(
    local r = Engine.GameObject.Find("Coin"):GetComponent("Renderer")
    assert(tostring(r):find("Engine.SpriteRenderer", 1, true) == 1)
    r.color = {r = 1, g = 1, b = 1, a = 0.5}
    r.sortingOrder = 3
    r.flipX = true
    shared = r.sharedMaterial
    assert(shared.name == "coin" and shared.shader == Engine.Shader.Find("Sprites/Default"))
    own = r.material                -- the renderer's own copy from now on
    own:SetFloat("_Blur", 2)
    assert(own ~= shared and r.material == own and own:GetFloat("_Blur") == 2)
    assert(not shared:HasProperty("_Blur"))
    local m = Engine.Material.New(Engine.Shader.Find("Unlit/Color"))
    m.color = {r = 0, g = 1, b = 0, a = 1}
    m.renderQueue = 3100
    r.sharedMaterial = m
    assert(r.sharedMaterial.renderQueue == 3100 and r.sharedMaterial.color.g == 1)
  )lua");
  // 0.5 is exact in a float, so no tolerance is needed.
  EXPECT_EQ(sprite.color.a, 0.5f);
  EXPECT_EQ(sprite.sortingOrder, 3);
  EXPECT_TRUE(sprite.flipX);
  EXPECT_EQ(sprite.sharedMaterial()->shader(), "Unlit/Color");
}

TEST_F(EngineClasses, RenderTexturesComeFromTheDevicePool) {
  // A temporary texture is usable at once, while one made with New stays uncreated until Create is
  // called. After ReleaseTemporary, a request for the same size gives back the same object, so a
  // script must not go on using a texture it has released: its next user holds the very same one.
  Run(R"lua(
    local rt = Engine.RenderTexture.GetTemporary(256, 128)
    assert(rt.width == 256 and rt.height == 128 and rt:IsCreated())
    rt.filterMode = Engine.FilterMode.Point
    Engine.RenderTexture.ReleaseTemporary(rt)
    assert(Engine.RenderTexture.GetTemporary(256, 128) == rt)   -- the pooled one again
    local own = Engine.RenderTexture.New(64, 64, 24)
    assert(own.depth == 24 and not own:IsCreated())
    own:Create()
    assert(own:IsCreated())
    own:Release()
  )lua");
}

TEST_F(EngineClasses, AssetBundlesAndTheirTextAssets) {
  // Declared before the resource manager, so the bundles are written before the manager starts and
  // outlast it at the end of the test.
  gh::testing::BundleFolder folder;
  folder.Add("lobby", "config.json", "{\"rooms\": 3}");
  folder.Add("lobby", "names.txt", "a\nb");
  // Nothing is pushed to Lua here: the manager is given the world, and the world is what the
  // script's calls can reach. The worker thread is switched off, and the script uses each asset
  // directly after asking for it.
  gh::ResourceManager resources(world_, folder.root(), {.workerThread = false});
  // The names are sorted first because the test does not count on their order. The text {"rooms":
  // 3} has 12 characters, so bytes has to have length 12. A missing asset is nil and not an error,
  // unlike a bad bundle path further down.
  Run(R"lua(
    bundle = Engine.AssetBundle.LoadFromFile("lobby")
    assert(bundle.name == "lobby" and bundle:Contains("names.txt"))
    local names = bundle:GetAllAssetNames()
    table.sort(names)
    assert(#names == 2 and names[1] == "config.json", table.concat(names, ","))
    local config = bundle:LoadAsset("config.json")
    assert(config.name == "config.json" and config.text == '{"rooms": 3}' and #config.bytes == 12)
    assert(bundle:LoadAsset("missing") == nil)
  )lua");
  // Loading assets from the bundle adds no references: the count is 1 for the one LoadFromFile,
  // and one Unload takes it to 0.
  EXPECT_EQ(resources.RefCount("lobby"), 1);
  EXPECT_TRUE(Eval<bool>("bundle:Unload()"));
  EXPECT_EQ(resources.RefCount("lobby"), 0);
  EXPECT_THAT(ErrorOf("Engine.AssetBundle.LoadFromFile('../lobby')"),
              ::testing::HasSubstr("lobby"));
  // Without a framework there are no patch resources to load.
  EXPECT_TRUE(Eval<bool>("Engine.Resources.Load('languages') == nil"));
}

// Clips play on the world's game time: once-clips stop and rewind at their
// end, loops run on, cross-fades move the weights and stop what faded out.
TEST_F(EngineClasses, AnimationsPlayTheirClipsOnGameTime) {
  // The component's fields are filled before the first Tick, because that is the frame in which it
  // starts and picks its default clip.
  gh::GameObject& go = world_.CreateGameObject("Gun");
  auto& animation = go.AddComponent<gh::Animation>();
  animation.clips = {"idle", "fire"};
  // Matched to clips by position: "idle" lasts 2 s and "fire" 0.5 s.
  animation.lengths = {2.0f, 0.5f};
  animation.clip = "idle";
  world_.Tick(0.25);  // Start: the default clip plays
  // GetState returns the same object for the same clip, so idle and fire can be kept as globals
  // and read after later ticks. An unknown clip gives a nil state, and Play answers false for it.
  Run(R"lua(
    anim = Engine.GameObject.Find("Gun"):GetComponent("Animation")
    assert(anim:IsPlaying("idle") and anim:GetClipCount() == 2)
    idle, fire = anim:GetState("idle"), anim:GetState("fire")
    assert(tostring(idle):find("Engine.AnimationState", 1, true) == 1)
    assert(idle == anim:GetState("idle") and idle ~= fire and anim:GetState("jump") == nil)
    assert(fire.length == 0.5 and not anim:Play("jump"))
    idle.wrapMode = Engine.WrapMode.Loop
    fire.speed = 2
  )lua");
  // With the Tick before the script, these bring idle to 3 x 0.25 = 0.75 s, and 0.75 / 2 s gives a
  // normalised time of 0.375.
  world_.Tick(0.25);
  world_.Tick(0.25);
  // Started and advanced in the first frame: three frames of 0.25 s.
  EXPECT_TRUE(Eval<bool>("math.abs(idle.time - 0.75) < 1e-4 and idle.normalizedTime == 0.375"));
  // The fade only starts here; weights move with the next Tick, so fire is enabled with weight 0
  // and idle still has 1.
  Run(R"lua(
    assert(anim:CrossFade("fire", 0.2))
    assert(fire.enabled and fire.weight == 0 and idle.weight == 1)
  )lua");
  // 0.1 s of a 0.2 s fade is half way, so both weights are 0.5. The fade runs on game time and
  // ignores fire's speed of 2.
  world_.Tick(0.1);
  EXPECT_TRUE(
      Eval<bool>("math.abs(fire.weight - 0.5) < 1e-4 and math.abs(idle.weight - 0.5) < 1e-4"));
  world_.Tick(0.1);  // faded: idle stopped and rewound; fire (0.5 s at speed 2) at 0.4 s
  EXPECT_TRUE(Eval<bool>("not anim:IsPlaying('idle') and idle.time == 0 and fire.weight == 1"));
  EXPECT_TRUE(Eval<bool>("math.abs(fire.time - 0.4) < 1e-4 and anim.isPlaying"));
  // The third 0.1 s at speed 2 would take fire from 0.4 s to 0.6 s, past its length of 0.5 s.
  world_.Tick(0.1);  // a once-clip at its end: stopped and rewound
  EXPECT_TRUE(Eval<bool>("not anim.isPlaying and fire.time == 0 and not fire.enabled"));
  Run(R"lua(
    local c = Engine.AnimationClip.New()
    c.length, c.wrapMode = 1, Engine.WrapMode.ClampForever
    anim:AddClip(c, "open")
    assert(anim:Play("open") and anim:GetClip("open").length == 1)
  )lua");
  // 2.5 s in total for a clip of 1 s. ClampForever holds it at its end, still counted as playing,
  // whereas a once-clip would have stopped. Small steps are used because a single frame's advance
  // is capped.
  for (int i = 0; i < 10; ++i) world_.Tick(0.25);
  EXPECT_TRUE(Eval<bool>("anim:IsPlaying('open') and anim:GetState('open').normalizedTime == 1"));
  // A disabled component is not advanced.
  Run("anim.enabled = false; anim:GetState('open').time = 0.5");
  world_.Tick(0.25);
  EXPECT_TRUE(Eval<bool>("anim:GetState('open').time == 0.5"));
  // The component is still disabled here, so Stop has to work without a frame being advanced.
  Run("anim:Stop()");
  EXPECT_FALSE(animation.isPlaying());
}

TEST_F(EngineClasses, AnimatorsRunStatesAndKeepParameters) {
  gh::GameObject& go = world_.CreateGameObject("Door");
  auto& animator = go.AddComponent<gh::Animator>();
  // The three lists belong together by index: Closed lasts 1 s and loops, Open lasts 2 s and does
  // not. The first one is the state the animator starts in.
  animator.states = {"Closed", "Open"};
  animator.lengths = {1.0f, 2.0f};
  animator.loops = {true, false};
  world_.Tick(0.25);  // a frame may advance 1/3 s at most
  world_.Tick(0.25);
  // The fade time given to CrossFade is a fraction of the current state: 0.5 of Closed's 1 s is
  // 0.5 s. At speed 0.5 that takes 1 s of game time, or four ticks of 0.25 s. A trigger is not
  // readable as a boolean, and a missing float reads as 0.
  Run(R"lua(
    a = Engine.GameObject.Find("Door"):GetComponent("Animator")
    local info = a:GetCurrentAnimatorStateInfo(0)
    assert(info:IsName("Closed") and info.loop and math.abs(info.normalizedTime - 0.5) < 1e-4)
    a:SetFloat("Speed", 2.5); a:SetInteger("Seat", 3); a:SetBool("Open", true); a:SetTrigger("Shoot")
    assert(a:GetFloat("Speed") == 2.5 and a:GetInteger("Seat") == 3 and a:GetBool("Open"))
    assert(a:GetFloat("Missing") == 0 and not a:GetBool("Shoot"))
    assert(not a:Play("Missing") and a:GetCurrentAnimatorStateInfo(0):IsName("Closed"))
    assert(a:CrossFade("Open", 0.5))   -- half the current state's length: 0.5 s
    assert(a:IsInTransition(0) and a:GetNextAnimatorStateInfo(0):IsName("Open"))
    a.speed = 0.5
  )lua");
  // Two of the four ticks: the fade is half done and must still be reported.
  world_.Tick(0.25);
  world_.Tick(0.25);  // 0.25 s of the animator's time
  EXPECT_TRUE(Eval<bool>("a:IsInTransition(0)"));
  world_.Tick(0.25);
  world_.Tick(0.25);
  // Open has run since the fade began, not since it ended: 0.5 s of 2 s is 0.25. Without a
  // transition the next state's info is an empty one of length 0. The third argument of Play is a
  // normalised start time, so Closed begins at its middle.
  Run(R"lua(
    assert(not a:IsInTransition(0) and a:GetNextAnimatorStateInfo(0).length == 0)
    local info = a:GetCurrentAnimatorStateInfo(0)
    assert(info:IsName("Open") and math.abs(info.normalizedTime - 0.25) < 1e-4 and not info.loop)
    a:Play("Closed", 0, 0.5)
    assert(math.abs(a:GetCurrentAnimatorStateInfo(0).normalizedTime - 0.5) < 1e-4)
  )lua");
  // Consuming reports that the trigger was set and clears it in the same step, which the next line
  // verifies.
  EXPECT_TRUE(animator.ConsumeTrigger("Shoot"));
  EXPECT_FALSE(animator.IsTriggerSet("Shoot"));
  EXPECT_EQ(animator.state(), "Closed");
  EXPECT_THAT(ErrorOf("a:GetCurrentAnimatorStateInfo(1)"),
              ::testing::HasSubstr("Invalid Layer Index '1'"));
  // Played backwards, a cross-fade still ends.
  Run("a.speed = -1 assert(a:CrossFade('Open', 0.5))");
  // 1 s of game time at speed -1 is more than the 0.5 s fade, which has to progress although the
  // states run backwards.
  for (int i = 0; i < 4; ++i) world_.Tick(0.25);
  EXPECT_TRUE(Eval<bool>("not a:IsInTransition(0)"));
  Run("a.speed = 1");
  // Rebind returns to the first state and also clears the parameters: Open was set to true by the
  // first script.
  Run("a:Rebind()");
  EXPECT_EQ(animator.state(), "Closed");
  EXPECT_FALSE(animator.GetBool("Open"));
}

// A gun's template names the animation of its model; scripts play it.
TEST_F(EngineClasses, AGunNamesTheAnimationOfItsModel) {
  // The templates below name GunScript, a component type of the host, so the host's types are
  // registered first.
  RegisterHostComponents(world_.components());
  // The reference "." means the object itself, and the field's type selects the Animation on it.
  // Unanimated has the same field but no such component; adding the template succeeds, and only
  // instantiating it fails.
  world_.templates().AddFromText(R"({"templates": [
    {"name": "Gun", "components": [
      {"type": "Animation", "fields": {"clips": ["idle", "fire"], "lengths": [1, 0.2]}},
      {"type": "GunScript", "fields": {"Animation": {"ref": "."}}}]},
    {"name": "Unanimated", "components": [
      {"type": "GunScript", "fields": {"Animation": {"ref": "."}}}]}]})");
  // 0.2 has no exact float form, hence the tolerance on the length.
  Run(R"lua(
    local gun = Engine.GameObject.Instantiate("Gun"):GetComponent("GunScript")
    assert(tostring(gun.Animation):find("Engine.Animation", 1, true) == 1)
    assert(gun.Animation:Play("fire") and math.abs(gun.Animation:GetState("fire").length - 0.2) < 1e-6)
  )lua");
  EXPECT_THAT(ErrorOf("Engine.GameObject.Instantiate('Unanimated')"),
              ::testing::HasSubstr("no component of the referenced type"));
}

TEST_F(EngineClasses, TexturesAreFilledByScriptsAndRenderTexturesAreTextures) {
  // Coordinates outside the texture follow the wrap mode: x = 3 repeats to 1 on a width of 2, and
  // with Clamp x = -5 becomes 0. Channels are stored as bytes, so alpha 0.5 reads back as 128/255.
  // A 2 x 2 RGBA32 texture holds 2 x 2 x 4 = 16 bytes. In the 1 x 2 RGB24 texture, pixel (0, 1) is
  // the second triple, with green 50; the format stores no alpha, so alpha reads as 1 even after 0
  // was set. The last argument of Apply gives up reading.
  Run(R"lua(
    local T = Engine.Texture2D
    local t = T.New(2, 2)
    assert(t.width == 2 and t.height == 2 and t.format == Engine.TextureFormat.RGBA32)
    assert(t.mipmapCount == 2 and t.isReadable)
    t:SetPixel(0, 0, {r = 1, g = 0, b = 0, a = 1})
    t:SetPixel(3, 1, {r = 0, g = 0, b = 1, a = 0.5})   -- repeats: (1, 1)
    local p = t:GetPixel(1, 1)
    assert(p.b == 1 and math.abs(p.a - 128 / 255) < 1e-6 and p.r == 0)
    t.wrapMode = Engine.TextureWrapMode.Clamp
    assert(t.wrapModeU == Engine.TextureWrapMode.Clamp and t:GetPixel(-5, 0).r == 1)
    local raw = t:GetRawTextureData()
    assert(#raw == 16 and raw:byte(1) == 255 and raw:byte(4) == 255)
    local rgb = T.New(1, 2, Engine.TextureFormat.RGB24, false)
    rgb:LoadRawTextureData(string.char(10, 20, 30, 40, 50, 60))
    assert(math.abs(rgb:GetPixel(0, 1).g - 50 / 255) < 1e-6 and rgb:GetPixel(0, 0).a == 1 and rgb.mipmapCount == 1)
    local px = rgb:GetPixels()
    assert(#px == 2 and math.abs(px[1].r - 10 / 255) < 1e-6)
    rgb:SetPixels({{r = 1, g = 1, b = 1, a = 0}, {r = 0, g = 0, b = 0, a = 0}})
    local mid = rgb:GetPixelBilinear(0.5, 0.5)           -- between the two rows
    assert(math.abs(mid.r - 0.5) < 0.01 and mid.a == 1, mid.r)
    rgb.name = "gradient"; rgb:Apply(false, true)
    assert(not rgb.isReadable and rgb.name == "gradient")
    local rt = Engine.RenderTexture.New(64, 32)
    assert(rt.width == 64 and rt.name:find("RenderTexture:", 1, true) == 1)
    rt.wrapMode = Engine.TextureWrapMode.Mirror
    local m = Engine.Material.New("Unlit/Texture")
    m:SetTexture("_MainTex", rt)
    assert(m.mainTexture == rt.name)
    m:SetTexture("_Mask", "mask")
    assert(m:GetTexture("_Mask") == "mask")
  )lua");
  // Sizes sit just outside both limits, 0 and 8193. Wrong amounts of data are refused with the
  // needed and the given number: a 2 x 2 texture takes 4 colours or 16 bytes. Each snippet makes
  // its own texture, so the cases do not depend on one another.
  const std::pair<const char*, const char*> errors[] = {
      {"Engine.Texture2D.New(0, 4)", "outside 1..8192"},
      {"Engine.Texture2D.New(8193, 1)", "outside 1..8192"},
      {"Engine.Texture2D.New(1, 1, 7, true)", "unsupported texture format 7"},
      {"Engine.Texture2D.New(2, 2):SetPixels({})", "needs 4 colours, got 0"},
      {"Engine.Texture2D.New(2, 2):LoadRawTextureData('abc')", "needs 16 bytes, got 3"},
      {"local t = Engine.Texture2D.New(1, 1); t:Apply(true, true); t:GetPixel(0, 0)",
       "is not readable"},
      {"Engine.Texture2D.New('1', {})",
       "invalid arguments to ctor method: "
       "Engine.Texture2D.New"},
  };
  for (const auto& [code, error] : errors)
    EXPECT_THAT(ErrorOf(code), ::testing::HasSubstr(error)) << code;
}

TEST_F(EngineClasses, ShadersAreObjectsThatMaterialsReadBack) {
  // Needed only for the SetReplacementShader calls at the end of the script, which finds the
  // camera by this name.
  gh::GameObject& go = world_.CreateGameObject("Main Camera");
  go.AddComponent<gh::Camera>();
  // Finding the same name twice gives equal shaders, so scripts may compare them. Material.New and
  // SetReplacementShader take either a shader object or its name.
  Run(R"lua(
    local S = Engine.Shader
    local unlit = S.Find("Unlit/Texture")
    assert(unlit.name == "Unlit/Texture" and unlit.isSupported and unlit == S.Find("Unlit/Texture"))
    assert(S.Find("") == nil and unlit ~= S.Find("Standard"))
    local m = Engine.Material.New(unlit)
    assert(m.shader == unlit)
    m.shader = S.Find("Sprites/Default")
    assert(m.shader.name == "Sprites/Default" and Engine.Material.New("Standard").shader.name == "Standard")
    local cam = Engine.GameObject.Find("Main Camera"):GetComponent("Camera")
    cam:SetReplacementShader(unlit, "RenderType")
    cam:SetReplacementShader("Unlit/Color", "")
  )lua");
  // The shader property is stricter than the constructor: it takes an object, and a name raises an
  // error.
  EXPECT_THAT(ErrorOf("Engine.Material.New('x').shader = 'Standard'"),
              ::testing::HasSubstr("Engine.Shader expected"));
}

TEST_F(EngineClasses, RandomNumbersTakeAnySeedAndRangeSafely) {
  // Integer ranges exclude the upper bound, so Range(1, 11) gives 1 to 10; an empty range such as
  // (5, 5) gives its lower bound. Seeding with 42 and 42.9 must give the same first number.
  Run(R"lua(
    Engine.Random.InitState(42)
    local a = Engine.Random.Range(1, 11)
    Engine.Random.InitState(42.9)             -- the whole part seeds
    assert(Engine.Random.Range(1, 11) == a and a >= 1 and a < 11)
    -- Beyond an int the range is one of numbers, not of integers.
    local big = Engine.Random.Range(1e300, 2e300)
    assert(big >= 1e300 and big <= 2e300)
    assert(Engine.Random.Range(5, 5) == 5)
  )lua");
  // Not a number, infinity, and a number that is finite but too large: all three are refused with
  // the same text instead of being converted to an integer.
  for (const char* seed : {"0/0", "1/0", "-2^70"})
    EXPECT_THAT(ErrorOf(std::string("Engine.Random.InitState(") + seed + ")"),
                ::testing::HasSubstr("finite seed"))
        << seed;
}

TEST_F(EngineClasses, SystemInformationLanguageAndPlatform) {
  // Values that depend on the machine are checked only by type or lower bound, so the test passes
  // on any host. The platform is reported as Android wherever it runs.
  Run(R"lua(
    local S = Engine.SystemInfo
    assert(S.processorCount >= 1 and S.systemMemorySize > 0 and #S.operatingSystem > 0)
    assert(Engine.Application.runtimePlatform == Engine.RuntimePlatform.Android)
    assert(type(Engine.Application.systemLanguage) == "number")
    assert(Engine.SystemLanguage.ChineseSimplified == 40 and Engine.SystemLanguage.Unknown == 42)
  )lua");
  using L = gh::SystemLanguage;
  // Covers the forms a locale may take: underscore or hyphen, an encoding suffix that is ignored,
  // a region or script that decides between the two Chinese variants, and a colon-separated list
  // whose first entry counts.
  const std::pair<const char*, L> locales[] = {
      {"zh_CN.UTF-8", L::ChineseSimplified},
      {"zh_TW", L::ChineseTraditional},
      {"zh-Hant", L::ChineseTraditional},
      {"en_US.UTF-8", L::English},
      {"fr:en", L::French},
      {"uk", L::Ukrainian},
      {"C", L::Unknown},
      {"", L::Unknown},
  };
  for (const auto& [locale, language] : locales)
    EXPECT_EQ(gh::SystemInfo::LanguageOfLocale(locale), language) << locale;
}

}  // namespace
}  // namespace Game
