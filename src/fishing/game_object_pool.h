#pragma once
// A bounded pool of idle scene objects made from one template. The bound is
// on idle objects only; any number may be in use. Idle objects wait,
// inactive, under the factory's root object.
//
// Steps, as the factory's pools take them: create one (a copy of the
// template under the root, named exactly like the template so that a
// returned object finds its pool by its name), on create (deactivate),
// before get (detach from the root, keeping the world placement), before put
// (deactivate, back under the root), before drop (deactivate, destroy).
#include <string>
#include <vector>

#include "platform/engine/game_object.h"
#include "platform/engine/object.h"

namespace Game {

class GameObjectPool {
 public:
  GameObjectPool(std::string name, gh::Transform& root, int maxSize);
  GameObjectPool(const GameObjectPool&) = delete;
  GameObjectPool& operator=(const GameObjectPool&) = delete;

  const std::string& name() const { return name_; }
  int maxSize() const { return maxSize_; }
  int idleCount() const;

  // An idle object, or a new one; detached from the root, still inactive.
  gh::GameObject& Get();
  // Keeps the object when fewer than maxSize are idle, else destroys it.
  void Put(gh::GameObject& object);
  // Makes new idle objects until `amount` (never more than maxSize) are idle.
  void Prepare(int amount);
  // Destroys every idle object.
  void Clear();

 private:
  gh::GameObject& CreateOne();
  void Compact();

  std::string name_;
  gh::ObjectRef<gh::GameObject> root_;
  int maxSize_;
  std::vector<gh::ObjectRef<gh::GameObject>> idle_;
};

}  // namespace Game
