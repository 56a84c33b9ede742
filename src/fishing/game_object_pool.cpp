/*
 * Keeps deactivated copies of one template under a root object and hands them out again before
 * making new ones. Get takes from the back of the idle list, Put appends to it and Prepare fills
 * it in advance. The list holds object references, so an idle object can vanish from outside;
 * entries are therefore checked before they are used or counted.
 */
#include "fishing/game_object_pool.h"

#include <algorithm>
#include <stdexcept>

#include "platform/engine/world.h"

namespace Game {

// A negative maxSize counts as 0. Nothing is then kept idle, and Put destroys each object it
// receives.
GameObjectPool::GameObjectPool(std::string name, gh::Transform& root, int maxSize)
    : name_(std::move(name)), root_(root.gameObject()), maxSize_(std::max(0, maxSize)) {
  idle_.reserve(static_cast<size_t>(maxSize_));
}

void GameObjectPool::Compact() {
  // Idle objects destroyed from outside (a cleared root, say) are forgotten.
  idle_.erase(std::remove_if(idle_.begin(), idle_.end(),
                             [](const gh::ObjectRef<gh::GameObject>& r) {
                               // The second test catches an object that still resolves although
                               // its destruction has been requested.
                               return !r || r->destroyRequested();
                             }),
              idle_.end());
}

// Skips dead entries while counting, since a const method cannot compact the list.
int GameObjectPool::idleCount() const {
  int n = 0;
  for (const auto& r : idle_)
    if (r && !r->destroyRequested()) ++n;
  return n;
}

gh::GameObject& GameObjectPool::CreateOne() {
  gh::GameObject* root = root_.Get();
  if (!root) throw std::logic_error("the pool of '" + name_ + "' has lost its root object");
  gh::GameObject& object = root->world().Instantiate(name_, &root->transform());
  object.SetName(name_);
  object.SetActive(false);  // on create
  return object;
}

gh::GameObject& GameObjectPool::Get() {
  gh::GameObject* object = nullptr;
  // Dead entries are dropped on the way, until a usable object turns up or the list is empty.
  while (!idle_.empty() && !object) {
    gh::GameObject* candidate = idle_.back().Get();
    idle_.pop_back();
    if (candidate && !candidate->destroyRequested()) object = candidate;
  }
  if (!object) object = &CreateOne();
  object->transform().SetParent(nullptr, true);  // before get
  return *object;
}

void GameObjectPool::Put(gh::GameObject& object) {
  // Dead entries must not use up the bound: with maxSize 2 and one of two idle objects destroyed,
  // the size falls to 1 and this object is kept.
  Compact();
  if (static_cast<int>(idle_.size()) < maxSize_ && root_) {
    object.SetActive(false);  // before put
    object.transform().SetParent(&root_->transform(), false);
    idle_.emplace_back(object);
    return;
  }
  object.SetActive(false);  // before drop: nothing of it runs again
  object.world().Destroy(object);
}

void GameObjectPool::Prepare(int amount) {
  Compact();
  // Objects already idle count towards the target: with maxSize 20, 5 idle and 50 asked for, 15
  // are made.
  int target = std::min(amount, maxSize_);
  while (static_cast<int>(idle_.size()) < target) idle_.emplace_back(CreateOne());
}

void GameObjectPool::Clear() {
  for (auto& r : idle_)
    if (gh::GameObject* o = r.Get(); o && !o->destroyRequested()) o->world().Destroy(*o);
  idle_.clear();
}

}  // namespace Game
