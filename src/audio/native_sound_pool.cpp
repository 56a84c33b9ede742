/*
 * Imitates a device pool with one worker thread and a job queue. Load queues a job and wakes the
 * worker, which tries the file, gives it the next id and reports that id through the job's
 * callback. Play checks the id and records the request. The queue, ids and records share one
 * mutex, which is released during file loading and callbacks.
 */
#include "audio/native_sound_pool.h"

#include "platform/audio/audio_clip.h"

namespace Game {

DesktopSoundPool::DesktopSoundPool(int maxStreams, std::filesystem::path persistentRoot,
                                   std::filesystem::path appRoot)
    : maxStreams_(maxStreams),
      persistentRoot_(std::move(persistentRoot)),
      appRoot_(std::move(appRoot)),
      worker_([this] { Run(); }) {}

DesktopSoundPool::~DesktopSoundPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    // Queued loads are dropped without a callback; the join below waits for the one in progress.
    jobs_.clear();
  }
  wake_.notify_all();
  worker_.join();
}

void DesktopSoundPool::Load(const std::string& path, bool persistent,
                            std::function<void(int)> loaded) {
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back({(persistent ? persistentRoot_ : appRoot_) / path, path, std::move(loaded)});
  }
  wake_.notify_one();
}

void DesktopSoundPool::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
    if (stopping_) return;
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    busy_ = true;
    lock.unlock();
    // Decoding runs unlocked, so Load and Play need not wait for a slow file.
    bool ok = gh::LoadAudioClip(job.file) != nullptr;
    lock.lock();
    int id = 0;
    if (ok) {
      // A failed load uses up no id, which keeps loadedPaths_ in step: if the second of three
      // files is missing, the others get 1 and 2.
      id = nextId_++;
      loadedPaths_.push_back(job.path);
    }
    if (ok && !stopping_) {
      // The callback runs on this thread, as a device pool's would.
      lock.unlock();
      job.loaded(id);
      lock.lock();
    }
    // Cleared after the callback, so WaitIdle also waits for the callback to return.
    busy_ = false;
    if (jobs_.empty()) idle_.notify_all();
  }
}

void DesktopSoundPool::WaitIdle() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [&] { return stopping_ || (jobs_.empty() && !busy_); });
}

int DesktopSoundPool::Play(int soundId, float leftVolume, float rightVolume, int priority, int loop,
                           float rate) {
  std::lock_guard lock(mutex_);
  if (soundId <= 0 || soundId > static_cast<int>(loadedPaths_.size())) return 0;
  // At 4096 records the oldest 2048 go at once, so the list shrinks to 2049 with the new play and
  // the next trim is far off.
  if (plays_.size() >= kRecordLimit)
    plays_.erase(plays_.begin(), plays_.begin() + static_cast<std::ptrdiff_t>(kRecordLimit / 2));
  plays_.push_back({soundId, loadedPaths_[static_cast<size_t>(soundId - 1)], leftVolume,
                    rightVolume, priority, loop, rate});
  return nextStream_++;
}

std::vector<DesktopSoundPool::PlayRecord> DesktopSoundPool::plays() const {
  std::lock_guard lock(mutex_);
  return plays_;
}

}  // namespace Game
