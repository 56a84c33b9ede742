// The engine's classes inside the host's whole binding, as scripts use them.
#include <gtest/gtest.h>

#include <memory>

#include "platform/device/system_info.h"
#include "platform/engine/animation.h"
#include "platform/engine/async_operation.h"
#include "platform/engine/game_object.h"
#include "platform/engine/world.h"
#include "platform/lua/lua_fixture.h"
#include "platform/render/camera.h"
#include "platform/render/sprite_renderer.h"
#include "platform/resources/resource_manager.h"
#include "scripting/registry/lua_binder.h"
#include "util/bundle_fixture.h"

namespace Game {
namespace {

class EngineClasses : public gh::lua::testing::LuaTest {
 protected:
  EngineClasses() {
    lua_pushlightuserdata(L, &world_);
    lua_setfield(L, LUA_REGISTRYINDEX, "gamehost.world");
    LuaBinder::Bind(state_);
  }
  gh::World world_;
};

TEST_F(EngineClasses, CamerasConvertPointsAndTakeRectanglesAndClearFlags) {
  world_.application().screen.width = 1000;
  world_.application().screen.height = 500;
  gh::GameObject& go = world_.CreateGameObject("Main Camera");
  go.SetTag("MainCamera");
  gh::Camera& camera = go.AddComponent<gh::Camera>();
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
  EXPECT_EQ(camera.clearFlags, gh::CameraClearFlags::SolidColor);
  EXPECT_TRUE(camera.orthographic);
  EXPECT_EQ(camera.rect, gh::Vec4(0.5f, 0, 0.5f, 1));
}

TEST_F(EngineClasses, RectanglesAreTablesWithOperations) {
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
  EXPECT_THAT(ErrorOf("Engine.RectOffset.New(1.5, 0, 0, 0)"),
              ::testing::HasSubstr("invalid arguments to method: Engine.RectOffset.New"));
}

TEST_F(EngineClasses, AsyncOperationsTellTheirCompletionOnce) {
  auto op = std::make_shared<gh::AsyncOperation>();
  gh::lua::Push(L, op);
  lua_setglobal(L, "op");
  Run(R"lua(
    heard, dropped = {}, function() heard[#heard + 1] = "dropped" end
    op:AddCompleted(function(o) heard[#heard + 1] = tostring(o.isDone) .. " " .. o.progress end)
    op:AddCompleted(System.Action_AsyncOperation(function(self, o) heard[#heard + 1] = self.name end,
                                                 {name = "with self"}))
    op:AddCompleted(dropped)
    assert(op:RemoveCompleted(dropped) and not op:RemoveCompleted(dropped))
    assert(not op.isDone and op.progress == 0)
  )lua");
  op->SetProgress(0.5f);
  op->Complete();
  op->Complete();
  Run(R"lua(
    assert(#heard == 2 and heard[1] == "true 1" and heard[2] == "with self", table.concat(heard, ","))
    op:AddCompleted(function() heard[#heard + 1] = "late" end)   -- done: told at once
    assert(heard[3] == "late")
  )lua");
}

TEST_F(EngineClasses, RenderersShareOrCopyTheirMaterials) {
  gh::GameObject& go = world_.CreateGameObject("Coin");
  auto& sprite = go.AddComponent<gh::SpriteRenderer>();
  sprite.SetSharedMaterial(std::make_shared<gh::Material>("Sprites/Default", "coin"));
  Run(R"lua(
    local r = Engine.GameObject.Find("Coin"):GetComponent("Renderer")
    assert(tostring(r):find("Engine.SpriteRenderer", 1, true) == 1)
    r.color = {r = 1, g = 1, b = 1, a = 0.5}
    r.sortingOrder = 3
    r.flipX = true
    shared = r.sharedMaterial
    assert(shared.name == "coin" and shared.shader == "Sprites/Default")
    own = r.material                -- the renderer's own copy from now on
    own:SetFloat("_Blur", 2)
    assert(own ~= shared and r.material == own and own:GetFloat("_Blur") == 2)
    assert(not shared:HasProperty("_Blur"))
    local m = Engine.Material.New("Unlit/Color")
    m.color = {r = 0, g = 1, b = 0, a = 1}
    m.renderQueue = 3100
    r.sharedMaterial = m
    assert(r.sharedMaterial.renderQueue == 3100 and r.sharedMaterial.color.g == 1)
  )lua");
  EXPECT_EQ(sprite.color.a, 0.5f);
  EXPECT_EQ(sprite.sortingOrder, 3);
  EXPECT_TRUE(sprite.flipX);
  EXPECT_EQ(sprite.sharedMaterial()->shader(), "Unlit/Color");
}

TEST_F(EngineClasses, RenderTexturesComeFromTheDevicePool) {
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
  gh::testing::BundleFolder folder;
  folder.Add("lobby", "config.json", "{\"rooms\": 3}");
  folder.Add("lobby", "names.txt", "a\nb");
  gh::ResourceManager resources(world_, folder.root(), {.workerThread = false});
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
  EXPECT_EQ(resources.RefCount("lobby"), 1);
  EXPECT_TRUE(Eval<bool>("bundle:Unload()"));
  EXPECT_EQ(resources.RefCount("lobby"), 0);
  EXPECT_THAT(ErrorOf("Engine.AssetBundle.LoadFromFile('../lobby')"),
              ::testing::HasSubstr("lobby"));
  // Without a framework there are no patch resources to load.
  EXPECT_TRUE(Eval<bool>("Engine.Resources.Load('languages') == nil"));
}

TEST_F(EngineClasses, AnimationsAndAnimatorsKeepWhatScriptsAsk) {
  gh::GameObject& go = world_.CreateGameObject("Gun");
  auto& animation = go.AddComponent<gh::Animation>();
  animation.clips = {"idle", "fire"};
  animation.clip = "idle";
  auto& animator = go.AddComponent<gh::Animator>();
  world_.Tick(1.0 / 60);  // Start: the default clip plays
  Run(R"lua(
    local go = Engine.GameObject.Find("Gun")
    anim = go:GetComponent("Animation")
    assert(anim:IsPlaying("idle"))
    assert(anim:Play("fire") and anim:IsPlaying("fire") and not anim:Play("jump"))
    anim:Stop("idle")                 -- not the one playing: nothing changes
    assert(anim.isPlaying)
    local a = go:GetComponent("Animator")
    a:SetFloat("Speed", 2.5); a:SetInteger("Seat", 3); a:SetBool("Open", true)
    a:SetTrigger("Shoot"); a:Play("Reload"); a.speed = 0.5
    assert(a:GetFloat("Speed") == 2.5 and a:GetInteger("Seat") == 3 and a:GetBool("Open"))
    assert(a:GetFloat("Missing") == 0 and not a:GetBool("Shoot"))
  )lua");
  EXPECT_EQ(animation.playing(), "fire");
  EXPECT_TRUE(animator.ConsumeTrigger("Shoot"));
  EXPECT_FALSE(animator.IsTriggerSet("Shoot"));
  EXPECT_EQ(animator.state(), "Reload");
  EXPECT_EQ(animator.speed, 0.5f);
  Run("anim:Stop()");
  EXPECT_FALSE(animation.isPlaying());
}

TEST_F(EngineClasses, RandomNumbersTakeAnySeedAndRangeSafely) {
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
  for (const char* seed : {"0/0", "1/0", "-2^70"})
    EXPECT_THAT(ErrorOf(std::string("Engine.Random.InitState(") + seed + ")"),
                ::testing::HasSubstr("finite seed"))
        << seed;
}

TEST_F(EngineClasses, SystemInformationLanguageAndPlatform) {
  Run(R"lua(
    local S = Engine.SystemInfo
    assert(S.processorCount >= 1 and S.systemMemorySize > 0 and #S.operatingSystem > 0)
    assert(Engine.Application.runtimePlatform == Engine.RuntimePlatform.Android)
    assert(type(Engine.Application.systemLanguage) == "number")
    assert(Engine.SystemLanguage.ChineseSimplified == 40 and Engine.SystemLanguage.Unknown == 42)
  )lua");
  using L = gh::SystemLanguage;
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
