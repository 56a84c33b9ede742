/*
 * Loads a batch of short files into a native pool and plays them by name through a table from file
 * name to pool id. PrepareAllSounds comes first, OnSoundLoaded fills the table as loads finish,
 * and PlaySound looks the id up there. The id is copied out under the lock, so the pool is called
 * with the lock already released.
 */
#include "audio/ana_sound_play_helper.h"

namespace Game {

ANASoundPlayHelper::ANASoundPlayHelper(std::string filePrefix, bool usePersistent,
                                       NativeSoundPoolFactory factory)
    : _filePrefix(std::move(filePrefix)),
      _usePersistent(usePersistent),
      factory_(std::move(factory)) {}

ANASoundPlayHelper::~ANASoundPlayHelper() {
  ClearAllSounds();
}

void ANASoundPlayHelper::PrepareAllSounds(const std::vector<std::string>& fileList,
                                          int streamCountPerSound) {
  // The old pool's loads end before the new one starts, and its ids mean
  // nothing in the new pool: a sound would play another file.
  ClearAllSounds();
  if (!factory_) return;
  pool_ = factory_(streamCountPerSound * static_cast<int>(fileList.size()));
  if (!pool_) return;
  for (const std::string& file : fileList)
    pool_->Load(_filePrefix + file, _usePersistent,
                [this, file](int id) { OnSoundLoaded(file, id); });
}

void ANASoundPlayHelper::OnSoundLoaded(const std::string& fileName, int fileId) {
  std::lock_guard lock(mutex_);
  _fileIds.emplace(fileName, fileId);
}

std::optional<int> ANASoundPlayHelper::FileId(const std::string& fileName) const {
  std::lock_guard lock(mutex_);
  auto it = _fileIds.find(fileName);
  if (it == _fileIds.end()) return std::nullopt;
  return it->second;
}

void ANASoundPlayHelper::PlaySound(const std::string& file, float volume) {
  std::optional<int> id = FileId(file);
  if (!id || !pool_) return;
  pool_->Play(*id, volume, volume, 1, 0, 1.0f);
}

void ANASoundPlayHelper::ClearAllSounds() {
  // The pool goes before the lock is taken: its release may wait for a load callback that itself
  // needs mutex_, and a callback after the clear would put a stale id back.
  pool_.reset();
  std::lock_guard lock(mutex_);
  _fileIds.clear();
}

}  // namespace Game
