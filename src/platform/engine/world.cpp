/*
 * Owns the game objects and drives them through time. A tick runs pending Starts, then the fixed
 * steps that fit into the frame, then Update, routines, tweens and LateUpdate, and last the
 * destroy queue. Behaviours sit in per-hook lists of raw pointers; a removed one is nulled and
 * swept out later, so an index walk in progress keeps its place. Destroying an object runs the
 * hooks over its whole subtree before any of it is freed.
 */
#include "platform/engine/world.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "platform/engine/prefetch.h"
#include "platform/engine/template_instantiator.h"
#include "platform/engine/walk_stack.h"

namespace gh {

World::World() = default;

World::~World() {
  tearingDown_ = true;
  routines_.StopEverything();
  tweens_.KillAll(false);
  // Hooks first, while every object still exists; then free them.
  std::vector<GameObject*> roots;
  for (auto& o : objects_)
    if (!o->transform().parent()) roots.push_back(o.get());
  for (GameObject* root : roots) CallDestroyHooks(*root);
  // Catches routines that a destroy hook started after the first stop.
  routines_.StopEverything();
  // All links are cut before any object is freed, so no transform points at a freed parent or
  // child while the vector is cleared.
  for (auto& o : objects_) o->transform_.children_.clear(), o->transform_.parent_ = nullptr;
  objects_.clear();
}

GameObject& World::CreateGameObject(std::string name, Transform* parent) {
  objects_.push_back(std::make_unique<GameObject>(*this, std::move(name)));
  GameObject& object = *objects_.back();
  // Must match the object's slot in objects_: DestroyNow uses it to remove the object without a
  // search.
  object.worldIndex_ = objects_.size() - 1;
  if (parent) object.transform().SetParent(parent, false);
  return object;
}

GameObject& World::Instantiate(std::string_view templateName, Transform* parent) {
  return TemplateInstantiator(*this).Instantiate(templateName, parent);
}

void World::Register(Behaviour& behaviour) {
  behaviour.registered_ = true;
  // Bit h of hooks_ selects list h (0 Update, 1 FixedUpdate, 2 LateUpdate): a value of 5 joins
  // lists 0 and 2.
  for (int h = 0; h < 3; ++h)
    if (behaviour.hooks_ & (1 << h)) behaviours_[h].push_back(&behaviour);
  unstarted_.push_back(&behaviour);
}

void World::Unregister(Behaviour& behaviour) {
  if (!behaviour.registered_) return;
  behaviour.registered_ = false;
  for (int h = 0; h < 3; ++h)
    if (behaviour.hooks_ & (1 << h)) {
      auto& list = behaviours_[h];
      auto it = std::find(list.begin(), list.end(), &behaviour);
      // Erasing would shift the later entries and make a running pass skip one;
      // ProcessDestroyQueue removes the nulls.
      if (it != list.end()) *it = nullptr;
    }
  if (!behaviour.started_)  // nulled, not erased: RunStarts may be walking the list
    std::replace(unstarted_.begin(), unstarted_.end(), &behaviour,
                 static_cast<Behaviour*>(nullptr));
  behavioursDirty_ = true;
}

template <class F>
void World::ForEachBehaviour(int hook, F&& f) {
  auto& list = behaviours_[hook == Behaviour::kUpdate        ? 0
                           : hook == Behaviour::kFixedUpdate ? 1
                                                             : 2];
  size_t count = list.size();  // added during the pass: next frame
  for (size_t i = 0; i < count; ++i) {
    // Prefetching has two stages: the far one asks for the behaviour and its owner pointer, the
    // near one follows that pointer, by then likely in cache.
    if (i + kPrefetchAhead < count)
      if (const Behaviour* ahead = list[i + kPrefetchAhead]) {
        Prefetch(ahead);  // its class's hooks
        Prefetch(&ahead->owner_);
      }
    if (i + kPrefetchAhead / 2 < count)
      if (const Behaviour* ahead = list[i + kPrefetchAhead / 2]; ahead && ahead->owner_)
        Prefetch(&ahead->owner_->hierarchyActive_);
    // Read by index each time, since a hook that registers behaviours can reallocate the list.
    Behaviour* b = list[i];
    if (b && b->isActiveAndEnabled()) f(*b);
  }
}

void World::RunStarts() {
  // Only behaviours not started yet, in the order they came (a pass over
  // all of them twice a frame cost as much as an Update pass).
  if (unstarted_.empty()) return;
  size_t count = unstarted_.size();  // added during the pass: next pass
  for (size_t i = 0; i < count; ++i) {
    Behaviour* b = unstarted_[i];
    // An inactive behaviour keeps its entry and is tried again on later passes until it is active.
    if (!b || !b->isActiveAndEnabled()) continue;
    unstarted_[i] = nullptr;
    b->started_ = true;
    b->Start();
  }
  std::erase(unstarted_, nullptr);
}

void World::SetTimeScale(float scale) {
  // NaN compares false with both limits, so it needs the finite test.
  if (!std::isfinite(scale) || scale < 0 || scale > Time::kMaxTimeScale)
    throw std::invalid_argument("time scale must be from 0 to 100");
  time_.timeScale = scale;
}

void World::Tick(double dt) {
  if (!std::isfinite(dt) || dt < 0) dt = 0;
  time_.unscaledDeltaTime = static_cast<float>(dt);
  time_.unscaledTime += dt;
  const double maxDelta = time_.maximumDeltaTime;
  // Clipped before and after scaling. With a maximum of 1/3, dt 1 at scale 0.5 gives 1/6, where
  // clipping only afterwards would give 1/3; dt 0.5 at scale 2 gives 2/3, cut to 1/3.
  double delta = std::min(std::min(dt, maxDelta) * time_.timeScale, maxDelta);
  ++time_.frameCount;

  RunStarts();

  double frameTime = time_.time + delta;
  double fixed = time_.fixedDeltaTime;
  // From fixedTime 0 with a step of 0.02, a frame ending at 0.05 runs steps at 0.02 and 0.04; the
  // remaining 0.01 counts towards the next frame. The 1e-9 lets a step due right at the frame's
  // end run despite rounding.
  while (fixed > 0 && time_.fixedTime + fixed <= frameTime + 1e-9) {
    time_.fixedTime += fixed;
    time_.time = time_.fixedTime;
    time_.deltaTime = static_cast<float>(fixed);
    time_.inFixedTimeStep = true;
    ForEachBehaviour(Behaviour::kFixedUpdate, [](Behaviour& b) {
      // A behaviour registered during a fixed step has no Start yet and is passed over until the
      // RunStarts after the loop.
      if (b.started_) b.FixedUpdate();
    });
    // Walks a copy, because Simulate may change the list: one removed meanwhile fails the search
    // below, one added waits for the next step.
    auto simulations = simulations_;
    for (Simulation* s : simulations)
      if (std::find(simulations_.begin(), simulations_.end(), s) != simulations_.end())
        s->Simulate(static_cast<float>(fixed));
    time_.inFixedTimeStep = false;
  }
  time_.time = frameTime;
  time_.deltaTime = static_cast<float>(delta);

  // Gives behaviours that came during the fixed steps their Start before this frame's Update.
  RunStarts();
  ForEachBehaviour(Behaviour::kUpdate, [](Behaviour& b) {
    if (b.started_) b.Update();
  });
  routines_.Tick();
  tweens_.Tick(time_);
  ForEachBehaviour(Behaviour::kLateUpdate, [](Behaviour& b) {
    if (b.started_) b.LateUpdate();
  });
  ProcessDestroyQueue();
}

void World::AddSimulation(Simulation* simulation) {
  if (std::find(simulations_.begin(), simulations_.end(), simulation) == simulations_.end())
    simulations_.push_back(simulation);
}

void World::RemoveSimulation(Simulation* simulation) {
  simulations_.erase(std::remove(simulations_.begin(), simulations_.end(), simulation),
                     simulations_.end());
}

void World::Destroy(GameObject& object, float delay) {
  if (delay <= 0) object.destroyRequested_ = true;
  // Due in game time: a delay of 2 requested at 10 falls due at 12, and a time scale of 0 holds it
  // back. A negative delay counts as 0.
  pendingObjects_.push_back({ObjectRef<GameObject>(object), time_.time + std::max(0.0f, delay)});
}

void World::Destroy(Component& component) {
  pendingComponents_.push_back(ObjectRef<Component>(component));
}

void World::DestroyImmediate(GameObject& object) {
  DestroyNow(object);
}

void World::DestroyImmediate(Component& component) {
  DestroyComponentNow(component);
}

void World::ProcessDestroyQueue() {
  // The queue is moved out first, so a component queued by a hook during this pass lands in the
  // emptied list and waits for the next one.
  auto components = std::move(pendingComponents_);
  pendingComponents_.clear();
  for (auto& ref : components)
    if (Component* c = ref.Get()) DestroyComponentNow(*c);

  std::vector<PendingDestroy> later;
  auto objects = std::move(pendingObjects_);
  pendingObjects_.clear();
  for (auto& p : objects) {
    GameObject* o = p.object.Get();
    if (!o) continue;
    if (p.at > time_.time + 1e-9) {
      later.push_back(std::move(p));
      continue;
    }
    DestroyNow(*o);
  }
  for (auto& p : pendingObjects_) later.push_back(std::move(p));  // requested by destroy hooks
  pendingObjects_ = std::move(later);

  // Tick gets here after its last behaviour pass, so erasing shifts no entries under a walk.
  if (behavioursDirty_) {
    for (auto& list : behaviours_) std::erase(list, nullptr);
    behavioursDirty_ = false;
  }
}

void World::CallDestroyHooks(GameObject& object) {
  // A loop over the subtree (any depth is safe), in depth-first order.
  WalkStack<GameObject*> stack;
  stack.push(&object);
  while (!stack.empty()) {
    GameObject* o = stack.pop();
    bool wasActive = o->activeInHierarchy();
    // Makes DestroyNow return at once if a hook destroys this object again.
    o->destroying_ = true;
    // The size is read anew each round, as a hook may add components. Every component is disabled
    // and its routines stopped before the second loop calls the first OnDestroy.
    for (size_t i = 0; i < o->components_.size(); ++i) {
      Component* c = o->components_[i].get();
      if (c->destroyed_) continue;
      if (wasActive) c->RunDisable();
      routines_.StopAll(c);
      tweens_.Kill(c, false);
    }
    for (size_t i = 0; i < o->components_.size(); ++i) {
      Component* c = o->components_[i].get();
      if (c->destroyed_) continue;
      c->destroyed_ = true;
      ++componentChanges_;
      if (auto* b = dynamic_cast<Behaviour*>(c)) Unregister(*b);
      if (c->awoken_) c->OnDestroy();
    }
    tweens_.Kill(&o->transform(), false);
    const auto& children = o->transform().children();
    // Pushed last to first, so the first child is popped, and its subtree finished, before the
    // second.
    for (size_t i = children.size(); i-- > 0;) stack.push(&children[i]->gameObject());
  }
}

void World::DestroyNow(GameObject& object) {
  if (object.destroying_) return;
  CallDestroyHooks(object);
  if (object.transform().parent()) object.transform().parent()->DetachChild(&object.transform());
  object.transform().parent_ = nullptr;
  // Free the subtree.
  std::vector<GameObject*> doomed;
  // The subtree is listed before anything is freed, since the walk reads each transform's
  // children.
  std::vector<Transform*> stack{&object.transform()};
  while (!stack.empty()) {
    Transform* t = stack.back();
    stack.pop_back();
    doomed.push_back(&t->gameObject());
    for (Transform* c : t->children()) stack.push_back(c);
  }
  for (GameObject* d : doomed) {
    d->transform_.children_.clear();
    size_t i = d->worldIndex_;
    if (i < objects_.size() && objects_[i].get() == d) {
      // The last object fills the gap: removing slot 1 of 5 moves slot 4 there and updates its
      // index. The order of objects_ is therefore not creation order, and searches returning the
      // first match follow it.
      std::swap(objects_[i], objects_.back());
      objects_[i]->worldIndex_ = i;
      objects_.pop_back();
    }
  }
}

void World::DestroyComponentNow(Component& component) {
  if (component.destroyed_) return;
  GameObject& owner = component.gameObject();
  component.RunDisable();
  routines_.StopAll(&component);
  tweens_.Kill(&component, false);
  // Set before OnDestroy, so destroying the component again from there returns early.
  component.destroyed_ = true;
  ++componentChanges_;
  if (auto* b = dynamic_cast<Behaviour*>(&component)) Unregister(*b);
  if (component.awoken_) component.OnDestroy();
  owner.ForgetLookup(component);
  auto& list = owner.components_;
  list.erase(std::remove_if(list.begin(), list.end(),
                            [&](const auto& p) { return p.get() == &component; }),
             list.end());
}

GameObject* World::Find(std::string_view nameOrPath) const {
  size_t slash = nameOrPath.find('/');
  if (slash == std::string_view::npos) {
    // A bare name matches an active object at any depth, while a path must start at a root.
    for (const auto& o : objects_)
      if (o->name() == nameOrPath && o->activeInHierarchy()) return o.get();
    return nullptr;
  }
  std::string_view rootName = nameOrPath.substr(0, slash);
  for (const auto& o : objects_) {
    if (o->transform().parent() || o->name() != rootName) continue;
    // If this root lacks the path or its match is inactive, the search goes on to other roots of
    // the same name.
    if (Transform* t = o->transform().Find(nameOrPath.substr(slash + 1)))
      if (t->gameObject().activeInHierarchy()) return &t->gameObject();
  }
  return nullptr;
}

GameObject* World::FindWithTag(std::string_view tag) const {
  for (const auto& o : objects_)
    if (o->tag() == tag && o->activeInHierarchy()) return o.get();
  return nullptr;
}

std::vector<GameObject*> World::FindGameObjectsWithTag(std::string_view tag) const {
  std::vector<GameObject*> out;
  for (const auto& o : objects_)
    if (o->tag() == tag && o->activeInHierarchy()) out.push_back(o.get());
  return out;
}

}  // namespace gh
