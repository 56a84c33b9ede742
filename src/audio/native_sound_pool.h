#pragma once
// The device's native pool of short, preloaded sounds: a pool with room for
// N simultaneous streams, loads that report a sound id when they finish (on
// a thread of the pool's choosing), and plays by id. Destroying the pool
// releases it; no load callback runs after that.
//
// DesktopSoundPool stands in where no device pool exists: it loads files on
// a worker thread of its own (a file that is missing or not a sound never
// finishes loading) and keeps a record of the plays instead of sounding them.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Game {

class NativeSoundPool {
 public:
  virtual ~NativeSoundPool() = default;
  // Starts loading `path` (below the persistent data folder when
  // `persistent`, else below the app's own files); `loaded` gets the id.
  virtual void Load(const std::string& path, bool persistent,
                    std::function<void(int soundId)> loaded) = 0;
  // A stream id, or 0 when nothing plays.
  virtual int Play(int soundId, float leftVolume, float rightVolume, int priority, int loop,
                   float rate) = 0;
};

// Makes a pool with room for `maxStreams` streams.
using NativeSoundPoolFactory = std::function<std::unique_ptr<NativeSoundPool>(int maxStreams)>;

class DesktopSoundPool : public NativeSoundPool {
 public:
  struct PlayRecord {
    int soundId;
    std::string path;
    float leftVolume, rightVolume;
    int priority, loop;
    float rate;
  };

  DesktopSoundPool(int maxStreams, std::filesystem::path persistentRoot,
                   std::filesystem::path appRoot);
  ~DesktopSoundPool() override;

  void Load(const std::string& path, bool persistent, std::function<void(int)> loaded) override;
  int Play(int soundId, float leftVolume, float rightVolume, int priority, int loop,
           float rate) override;

  // The newest plays, at most kRecordLimit: the pool hears nothing on the
  // desktop, and a long run must not keep every play it was asked for.
  static constexpr std::size_t kRecordLimit = 4096;

  int maxStreams() const { return maxStreams_; }
  std::vector<PlayRecord> plays() const;
  // Waits until every load asked for so far has been tried.
  void WaitIdle();

 private:
  struct Job {
    std::filesystem::path file;
    std::string path;
    std::function<void(int)> loaded;
  };
  void Run();

  const int maxStreams_;
  const std::filesystem::path persistentRoot_, appRoot_;
  mutable std::mutex mutex_;  // guards everything below
  std::condition_variable wake_, idle_;
  std::deque<Job> jobs_;
  bool busy_ = false;
  bool stopping_ = false;
  int nextId_ = 1;
  std::vector<std::string> loadedPaths_;  // by id - 1
  std::vector<PlayRecord> plays_;
  int nextStream_ = 1;
  std::thread worker_;  // last: started after, joined before, the state above
};

}  // namespace Game
