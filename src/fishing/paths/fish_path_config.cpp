/*
 * Gathers path segments in one scratch list of the process-wide Store and files a copy of it under
 * the current id, in the flat or the 3V map. StartPush, PushData and EndPush are linked only by
 * that shared state, so the pushes of two paths must not be interleaved. GetPath returns
 * references into the maps, which end with the next Clear or change of version.
 */
#include "fishing/paths/fish_path_config.h"

#include <stdexcept>

namespace Game {

FishPathConfig::Store& FishPathConfig::State() {
  static Store store;
  return store;
}

const FishPathArray& FishPathConfig::DefaultPath() {
  static const FishPathArray path{FishPath{{0, -10000, 0}, {0, 0, 0}, {0, 0, 0}, 20}};
  return path;
}

bool FishPathConfig::CheckVersion() {
  const auto& source = State().versionSource;
  return CheckVersion(source ? source() : std::string("installed"));
}

bool FishPathConfig::CheckVersion(const std::string& version) {
  Store& s = State();
  // The stored version starts empty, so the first check with a non-empty one clears both maps and
  // returns true.
  if (version == s.version) return false;
  Clear();
  s.version = version;
  return true;
}

void FishPathConfig::SetResourceVersionSource(std::function<std::string()> source) {
  State().versionSource = std::move(source);
}

void FishPathConfig::Clear() {
  State().paths.clear();
  State().paths3V.clear();
}

void FishPathConfig::StartPush(int id) {
  State().currentId = id;
  State().tempList.clear();
}

void FishPathConfig::PushData(float duration, float startX, float startY, float startZ, float ctrlX,
                              float ctrlY, float ctrlZ, float endedX, float endedY, float endedZ) {
  State().startPoint = {startX, startY, startZ};
  PushData(duration, ctrlX, ctrlY, ctrlZ, endedX, endedY, endedZ);
}

void FishPathConfig::PushData(float duration, float ctrlX, float ctrlY, float ctrlZ, float endedX,
                              float endedY, float endedZ) {
  Store& s = State();
  gh::Vec3 ended{endedX, endedY, endedZ};
  s.tempList.push_back(FishPath{s.startPoint, ended, {ctrlX, ctrlY, ctrlZ}, duration});
  // This is what lets the shorter overload omit the start. StartPush doesn't reset it, so a path's
  // first segment needs the overload with a start point.
  s.startPoint = ended;
}

void FishPathConfig::EndPush(bool is3v, bool isconver) {
  Store& s = State();
  if (!is3v) {
    if (s.paths.count(s.currentId))
      throw std::invalid_argument("An item with the same key has already been added. Key: " +
                                  std::to_string(s.currentId));
    // The list is copied, so TempList() still shows these segments until the next StartPush.
    s.paths.emplace(s.currentId, s.tempList);
    return;
  }
  auto it = s.paths3V.find(s.currentId);
  if (it != s.paths3V.end()) {
    if (isconver) it->second = s.tempList;
    return;
  }
  s.paths3V.emplace(s.currentId, s.tempList);
}

const FishPathArray& FishPathConfig::GetPath(int id, bool& is3v) {
  Store& s = State();
  if (auto it = s.paths.find(id); it != s.paths.end()) {
    is3v = false;
    return it->second;
  }
  if (auto it = s.paths3V.find(id); it != s.paths3V.end()) {
    is3v = true;
    return it->second;
  }
  return DefaultPath();
}

}  // namespace Game
