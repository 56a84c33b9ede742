/*
 * Builds a complete fishing world for a test and lets the test watch and steer the script hooks.
 * The fixture registers the recorders and components, loads the sample templates and adds twins
 * whose DelegateTypeName points to a recorder. A hook call then runs from a fish, bullet or gun
 * script to its recorder, which writes a line through Note into the fixture's log, where Take or
 * Count reads it. The log pointer, the answer functions and the farm's clock are global, so the
 * constructor sets them afresh and the destructor detaches the log and clock. Advance moves the
 * wall clock and the world together.
 */
#pragma once
// A fish tank for tests: the sample patch's fish templates, a farm made from
// them, and implementations of the hooks that write what they hear into a
// log (with answers the test chooses), named by DelegateTypeName.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "effects/small_behaviours.h"
#include "fishing/bullets/bullet_script.h"
#include "fishing/farm_factory.h"
#include "fishing/farms/farm_script.h"
#include "fishing/fishes/fish_script.h"
#include "fishing/fishing_components.h"
#include "fishing/game_constants.h"
#include "fishing/guns/gun_script.h"
#include "fishing/paths/fish_path_config.h"
#include "platform/engine/world.h"
#include "platform/physics2d/physics2d_components.h"
#include "platform/render/render_components.h"
#include "platform/render/sprite_renderer.h"
#include "scripting/delegate_factory_registry.h"

namespace Game::testing_scene {

// Points into the running fixture's log and is null outside a fixture; Note then drops its entry.
inline std::vector<std::string>* g_log = nullptr;
inline void Note(const std::string& entry) {
  if (g_log) g_log->push_back(entry);
}

// Answers of the recording bullets.
inline std::function<bool(FishScript*)> g_triggerFish;
inline std::function<bool(const std::string&)> g_collisionBound;

// OnSetUp still runs the Fish2D version after its note; the other overrides replace the inherited
// behaviour with the note alone.
class RecordingFish : public Fishes::Fish2D {
 public:
  void OnSetUp() override { Note(script->gameObject().name() + ".OnSetUp"), Fish2D::OnSetUp(); }
  void OnRemove() override { Note(script->gameObject().name() + ".OnRemove"); }
  void OnLock() override { Note(script->gameObject().name() + ".OnLock"); }
  void OnUnlock(bool outofscreen) override {
    Note(script->gameObject().name() + ".OnUnlock(" + (outofscreen ? "true" : "false") + ")");
  }
  void OnHit(BulletScript*) override { Note(script->gameObject().name() + ".OnHit"); }
  void OnDead() override { Note(script->gameObject().name() + ".OnDead"); }
};

class RecordingBullet : public Bullets::BulletDefault {
 public:
  void OnSetUp() override { Note("Bullet.OnSetUp"); }
  void OnRemove() override { Note("Bullet.OnRemove"); }
  // The bullet stays in place unless the test's function answers true; then it is removed a frame
  // later, once this hook has returned. The routine receives the script as a parameter because the
  // lambda object is gone by the time it resumes, and a capture would dangle.
  void OnCollisionBound(const std::string& boundName) override {
    Note("Bullet.OnCollisionBound(" + boundName + ")");
    if (g_collisionBound && g_collisionBound(boundName))
      script->StartRoutine([](BulletScript& b) -> gh::Routine {
        co_await gh::NextFrame{};
        b.Remove();
      }(*script));
  }
  // With no function set the answer is false, so a test must set g_triggerFish to get a hit.
  bool OnTriggerFish(FishScript* fish) override {
    Note("Bullet.OnTriggerFish(" + fish->gameObject().name() + ")");
    return g_triggerFish && g_triggerFish(fish);
  }
};

class RecordingGun : public Guns::Gun2D {
 public:
  void OnSetUp() override { Note("Gun.OnSetUp"); }
  void OnRemove() override { Note("Gun.OnRemove"); }
  // The cast drops the fraction of the angle, so 90.7 is logged as 90. The shot itself still gets
  // the built-in answer for the full angle.
  gh::Vec2 OnShoot(float fireRadius, float rotation) override {
    Note("Gun.OnShoot(" + std::to_string(static_cast<int>(rotation)) + ")");
    return GunDefault::OnShoot(fireRadius, rotation);
  }
};

// The sample patch's fish templates.
inline std::filesystem::path TemplateDir() {
  return std::filesystem::path(GAMEHOST_SOURCE_DIR) / "examples" / "patch" / "templates";
}

class FishScene : public ::testing::Test {
 protected:
  static constexpr double kFrame = 1.0 / 60.0;

  FishScene() {
    g_log = &log;
    g_triggerFish = nullptr;
    g_collisionBound = nullptr;
    auto& delegates = DelegateFactoryRegistry::Instance();
    delegates.Register<RecordingFish>("Test.RecordingFish");
    delegates.Register<RecordingBullet>("Test.RecordingBullet");
    delegates.Register<RecordingGun>("Test.RecordingGun");
    world.application().screen = {1334, 750, 320};
    auto& registry = world.components();
    gh::RegisterPhysics2DComponents(registry);
    gh::RegisterRenderComponents(registry);
    gh::RegisterSpriteRenderer(registry);
    RegisterSmallBehaviours(registry);
    RegisterFishingComponents(registry);
    for (const char* file :
         {"fish_farm.json", "fish_kinds.json", "fish_weapons.json", "fish_props.json"})
      world.templates().LoadFile(TemplateDir() / file);
    // Recording twins of the sample templates.
    Twin("FishSmall", "RecSmall", "Test.RecordingFish");
    Twin("FishBig", "RecBig", "Test.RecordingFish");
    Twin("FishDeep", "RecDeep", "Test.RecordingFish");
    Twin("Bullet", "RecBullet", "Test.RecordingBullet");
    Twin("Gun", "RecGun", "Test.RecordingGun");
    FarmFactory::Bind(world);
    FarmFactory::SetEnable(true);
    static int run = 0;
    // The static counter outlives the fixture, so successive tests in one process pass different
    // versions: scene-1, scene-2 and so on.
    FishPathConfig::CheckVersion("scene-" + std::to_string(++run));
    // The clock captures this fixture, so it must be uninstalled before the fixture dies.
    FarmScript::SetWallClock([this] { return wallClock; });
    FarmScript::TimeOffset = 0;
  }
  // Runs before the members are destroyed. The log goes before the world does, so a hook called
  // while the world is torn down must find g_log null.
  ~FishScene() override {
    FarmScript::SetWallClock(nullptr);
    g_log = nullptr;
  }

  // `to` is the template `from` with another implementation of its hooks.
  void Twin(const std::string& from, const std::string& to, const std::string& delegate) {
    // Works on a copy, so the sample template keeps its own delegate. Find's result is
    // dereferenced unchecked: `from` must be loaded already.
    nlohmann::json t = *world.templates().Find(from);
    t["name"] = to;
    for (auto& c : t["components"])
      if (c["type"].get<std::string>().find("Script") != std::string::npos)
        c["fields"]["DelegateTypeName"] = delegate;
    world.templates().Add(to, t);
  }

  FarmScript& Farm() {
    if (!farm) farm = FarmFactory::CreateFarm("FishFarm");
    return *farm;
  }

  // A straight 2D path (design units) from `from` to `to` taking `seconds`.
  static void PushLine(int id, gh::Vec2 from, gh::Vec2 to, float seconds) {
    FishPathConfig::StartPush(id);
    // With the control point halfway, the quadratic curve reduces to a straight line at constant
    // speed: a quarter of the time gives a quarter of the distance.
    gh::Vec2 mid = (from + to) * 0.5f;
    FishPathConfig::PushData(seconds, from.x, from.y, 0, mid.x, mid.y, 0, to.x, to.y, 0);
    FishPathConfig::EndPush(false, false);
  }

  void Advance(double seconds) {
    // The small margin keeps rounding in the summed frames from adding one more tick, so
    // Advance(kFrame) is exactly one frame.
    for (double t = 0; t < seconds - 1e-9; t += kFrame) {
      // The cast cuts 16.67 ms to 16, so the wall clock runs slightly behind the world: 60 frames
      // add 960 ms.
      wallClock += static_cast<std::int64_t>(kFrame * 1000);
      world.Tick(kFrame);
    }
  }
  std::vector<std::string> Take() { return std::exchange(log, {}); }
  size_t Count(const std::string& entry) const {
    return static_cast<size_t>(std::count(log.begin(), log.end(), entry));
  }

  gh::World world;
  FarmScript* farm = nullptr;
  std::vector<std::string> log;
  std::int64_t wallClock = 1'700'000'000'000;
};

}  // namespace Game::testing_scene
