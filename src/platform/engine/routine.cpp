/*
 * Runs coroutines side by side by polling them. Each co_await passes through an await_transform
 * overload, which notes in the promise what the routine waits for; Tick then asks Ready about the
 * entries and resumes those whose condition holds. The scheduler owns the frames from Start on,
 * and a routine may start or stop others, or stop itself, while it runs. So a frame on the stack
 * is destroyed only after it suspends, and entries are removed only while depth_ is 0.
 */
#include "platform/engine/routine.h"

#include <algorithm>

#include "platform/engine/time.h"
#include "platform/log/logger.h"

namespace gh {

Routine& Routine::operator=(Routine&& other) noexcept {
  if (this != &other) {
    if (handle_) handle_.destroy();
    handle_ = std::exchange(other.handle_, {});
  }
  return *this;
}

Routine::~Routine() {
  if (handle_) handle_.destroy();
}

// Rethrowing recovers the exception's type for the log. Returning normally lets the coroutine
// reach its final suspend point, so Resume sees it as done and other routines go on.
void Routine::promise_type::unhandled_exception() {
  static const Logger logger("Engine");
  try {
    throw;
  } catch (const std::exception& e) {
    logger.Error("routine failed: {0}", e.what());
  } catch (...) {
    logger.Error("routine failed with an unknown exception");
  }
}

using Awaiter = Routine::promise_type::Awaiter;

Awaiter Routine::promise_type::await_transform(NextFrame) {
  wait = Wait::Frame;
  // Remembering the frame number keeps a routine that begins to wait in frame 10, before that
  // frame's Tick, from being resumed by it: Ready wants a frameCount above 10.
  pass = scheduler->time_.frameCount;
  return {false};
}

Awaiter Routine::promise_type::await_transform(Seconds s) {
  if (s.value <= 0) return await_transform(NextFrame{});
  wait = Wait::GameTime;
  deadline = scheduler->time_.time + s.value;
  return {false};
}

Awaiter Routine::promise_type::await_transform(RealSeconds s) {
  if (s.value <= 0) return await_transform(NextFrame{});
  wait = Wait::RealTime;
  deadline = scheduler->time_.unscaledTime + s.value;
  return {false};
}

Awaiter Routine::promise_type::await_transform(Until&& u) {
  if (!u.predicate || u.predicate()) return {true};
  wait = Wait::Predicate;
  predicate = std::move(u.predicate);
  return {false};
}

Awaiter Routine::promise_type::await_transform(While&& w) {
  if (!w.predicate || !w.predicate()) return {true};
  wait = Wait::WhilePredicate;
  predicate = std::move(w.predicate);
  return {false};
}

Awaiter Routine::promise_type::await_transform(Routine&& childRoutine) {
  RoutineScheduler::Entry* self = scheduler->Find(id);
  // The child runs its first steps here, inside the parent's own resume. If it ends there, the
  // parent goes on without suspending. Otherwise its parent id is set, which lets Stop take it
  // down too; a routine awaited by handle gets no such link.
  RoutineHandle started = scheduler->Start(std::move(childRoutine), self ? self->owner : nullptr);
  if (!scheduler->IsRunning(started)) return {true};
  if (RoutineScheduler::Entry* c = scheduler->Find(started.id())) c->parent = id;
  wait = Wait::Child;
  child = started;
  return {false};
}

Awaiter Routine::promise_type::await_transform(RoutineHandle running) {
  if (!scheduler->IsRunning(running)) return {true};
  wait = Wait::Child;
  child = running;
  return {false};
}

RoutineScheduler::~RoutineScheduler() { StopEverything(); }

RoutineHandle RoutineScheduler::Start(Routine routine, const void* owner) {
  Routine::Handle handle = routine.Release();
  if (!handle) return {};
  auto entry = std::make_unique<Entry>(Entry{++nextId_, handle, owner});
  handle.promise().scheduler = this;
  handle.promise().id = entry->id;
  // Registered before the first Resume, because an await in that step may look the entry up by id.
  // The raw pointer stays good if nested starts grow entries_, since the Entry has its own heap
  // block.
  Entry* raw = entry.get();
  byId_[raw->id] = raw;
  entries_.push_back(std::move(entry));
  Resume(*raw);
  if (raw->finished) {
    Compact();
    return {};
  }
  return RoutineHandle(raw->id);
}

RoutineScheduler::Entry* RoutineScheduler::Find(std::uint64_t id) {
  auto it = byId_.find(id);
  return it != byId_.end() && !it->second->finished ? it->second : nullptr;
}

const RoutineScheduler::Entry* RoutineScheduler::Find(std::uint64_t id) const {
  auto it = byId_.find(id);
  return it != byId_.end() && !it->second->finished ? it->second : nullptr;
}

bool RoutineScheduler::IsRunning(RoutineHandle handle) const {
  const Entry* e = handle.valid() ? Find(handle.id()) : nullptr;
  return e && !e->stopped;
}

size_t RoutineScheduler::Count() const {
  return static_cast<size_t>(std::count_if(entries_.begin(), entries_.end(),
                                           [](const auto& e) { return !e->finished && !e->stopped; }));
}

bool RoutineScheduler::Stop(RoutineHandle handle) {
  Entry* e = handle.valid() ? Find(handle.id()) : nullptr;
  if (!e || e->stopped) return false;
  e->stopped = true;
  // Children die with their parent.
  if (e->handle && e->handle.promise().wait == Routine::Wait::Child) {
    // Read before Destroy, because the promise lives in the frame. The parent check spares a
    // routine that was only awaited by handle.
    RoutineHandle child = e->handle.promise().child;
    if (Entry* c = Find(child.id()); c && c->parent == e->id) Stop(child);
  }
  Destroy(*e);
  if (depth_ == 0) Compact();
  return true;
}

void RoutineScheduler::StopAll(const void* owner) {
  // Ids are gathered first: Stop may compact entries_ and would invalidate a running iteration. A
  // child already stopped with its parent just answers false.
  std::vector<std::uint64_t> ids;
  for (auto& e : entries_)
    if (e->owner == owner && !e->stopped && !e->finished) ids.push_back(e->id);
  for (auto id : ids) Stop(RoutineHandle(id));
}

void RoutineScheduler::StopEverything() {
  std::vector<std::uint64_t> ids;
  for (auto& e : entries_)
    if (!e->stopped && !e->finished) ids.push_back(e->id);
  for (auto id : ids) Stop(RoutineHandle(id));
  Compact();
}

bool RoutineScheduler::Ready(const Entry& entry) const {
  const auto& p = entry.handle.promise();
  switch (p.wait) {
    case Routine::Wait::None: return true;
    case Routine::Wait::Frame: return time_.frameCount > p.pass;
    // The small tolerance absorbs rounding in the clock: a time of 0.4999999999 meets a deadline
    // of 0.5 instead of costing one more frame.
    case Routine::Wait::GameTime: return time_.time + 1e-9 >= p.deadline;
    case Routine::Wait::RealTime: return time_.unscaledTime + 1e-9 >= p.deadline;
    case Routine::Wait::Predicate: return p.predicate();
    case Routine::Wait::WhilePredicate: return !p.predicate();
    // A child started by its waiting parent comes later in entries_, so when it ends in a Tick the
    // parent has already been passed over and resumes in the next one.
    case Routine::Wait::Child: return !IsRunning(p.child);
  }
  return true;
}

void RoutineScheduler::Resume(Entry& entry) {
  auto& p = entry.handle.promise();
  p.wait = Routine::Wait::None;
  p.predicate = nullptr;
  entry.running = true;
  ++depth_;
  entry.handle.resume();
  --depth_;
  entry.running = false;
  if (entry.handle.done()) entry.finished = true;
  if (entry.finished || entry.stopped) Destroy(entry);
}

void RoutineScheduler::Destroy(Entry& entry) {
  if (entry.running || !entry.handle) return;  // the frame is on the stack: done after it suspends
  entry.handle.destroy();
  entry.handle = {};
  entry.finished = true;
}

void RoutineScheduler::Tick() {
  size_t count = entries_.size();  // routines started during the pass wait for the next one
  ++depth_;
  // Indexed, not iterated, because a resumed routine may start others and make the vector
  // reallocate.
  for (size_t i = 0; i < count && i < entries_.size(); ++i) {
    Entry* e = entries_[i].get();
    if (e->finished || e->stopped || e->running || !e->handle) continue;
    if (!Ready(*e)) continue;
    Resume(*e);
  }
  --depth_;
  Compact();
}

void RoutineScheduler::Compact() {
  if (depth_ > 0) return;
  entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                [this](const auto& e) {
                                  if (!e->finished || e->handle) return false;
                                  byId_.erase(e->id);
                                  return true;
                                }),
                 entries_.end());
}

}  // namespace gh
