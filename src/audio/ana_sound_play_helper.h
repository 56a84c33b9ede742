#pragma once
// Short sounds through the device's native sound pool: every file is
// preloaded once, and a sound plays only after its load has finished. Loads
// may finish on the pool's own thread, so the table of loaded sounds is
// guarded; everything else runs on the main thread.
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "audio/native_sound_pool.h"

namespace Game {

class ANASoundPlayHelper {
 public:
  // `filePrefix` goes in front of every file name as it stands (no separator is added).
  ANASoundPlayHelper(std::string filePrefix, bool usePersistent, NativeSoundPoolFactory factory);
  ~ANASoundPlayHelper();
  ANASoundPlayHelper(const ANASoundPlayHelper&) = delete;
  ANASoundPlayHelper& operator=(const ANASoundPlayHelper&) = delete;

  // Releases the old pool with its table of loaded sounds, then makes a new
  // pool with room for streamCountPerSound streams per file and loads every
  // file into it.
  void PrepareAllSounds(const std::vector<std::string>& fileList, int streamCountPerSound = 10);
  // A load finished: the first id of a name in this preparation is kept.
  void OnSoundLoaded(const std::string& fileName, int fileId);
  // Plays the file when it has loaded; nothing otherwise.
  void PlaySound(const std::string& file, float volume = 1.0f);
  // Releases the pool and forgets its sounds.
  void ClearAllSounds();

  const std::string& filePrefix() const { return _filePrefix; }
  bool usePersistent() const { return _usePersistent; }
  std::optional<int> FileId(const std::string& fileName) const;
  NativeSoundPool* pool() const { return pool_.get(); }
  void SetFactory(NativeSoundPoolFactory factory) { factory_ = std::move(factory); }

 private:
  mutable std::mutex mutex_;  // guards _fileIds
  std::map<std::string, int> _fileIds;
  std::string _filePrefix;
  bool _usePersistent;
  NativeSoundPoolFactory factory_;
  std::unique_ptr<NativeSoundPool> pool_;  // last: released before the table
};

}  // namespace Game
