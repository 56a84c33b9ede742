#pragma once
// The process-wide store of fish paths that the scripts push, segment by
// segment, keyed by path id: a flat "2D" set and a "3V" set whose points carry
// depth. Stored arrays are never changed once added; callers of GetPath share
// them read-only. The store is emptied when the installed resources change
// (CheckVersion) and is never persisted.
//
// Push protocol of one path:
//   FishPathConfig::StartPush(7);
//   FishPathConfig::PushData(4, 0,0,0, 50,80,0, 100,0,0);   // first segment, with its start
//   FishPathConfig::PushData(3, 150,-80,0, 200,0,0);         // starts where the last one ended
//   FishPathConfig::EndPush(false, false);
// Note the argument order: duration, (start,) control point, end point.
#include <functional>
#include <map>
#include <string>

#include "fishing/paths/fish_path.h"

namespace Game {

class FishPathConfig {
 public:
  using PathMap = std::map<int, FishPathArray>;

  // One 20-second segment far below the screen, for unknown ids.
  static const FishPathArray& DefaultPath();

  // CheckVersion(v) with the version of the installed resources.
  static bool CheckVersion();
  // False when `version` is the one pushed for; otherwise empties the sets,
  // remembers `version` and answers true.
  static bool CheckVersion(const std::string& version);
  // Where CheckVersion() reads the installed resources' version; the host
  // sets it at start-up (without one, every process counts as one version).
  static void SetResourceVersionSource(std::function<std::string()> source);
  static void Clear();

  static void StartPush(int id);
  static void PushData(float duration, float startX, float startY, float startZ, float ctrlX,
                       float ctrlY, float ctrlZ, float endedX, float endedY, float endedZ);
  static void PushData(float duration, float ctrlX, float ctrlY, float ctrlZ, float endedX,
                       float endedY, float endedZ);
  // Stores the pushed segments under the current id. A 2D id pushed twice
  // throws std::invalid_argument (the first set stays); a 3V id pushed twice
  // is replaced when `isconver`, else kept silently.
  static void EndPush(bool is3v, bool isconver);

  // The stored array for the id (2D set first), setting `is3v`; DefaultPath()
  // for an unknown id, leaving `is3v` as it was.
  static const FishPathArray& GetPath(int id, bool& is3v);

  static const PathMap& ALLPaths() { return State().paths; }
  static const PathMap& ALLPaths3V() { return State().paths3V; }
  static const FishPathArray& TempList() { return State().tempList; }

 private:
  struct Store {
    PathMap paths;
    PathMap paths3V;
    FishPathArray tempList;
    std::string version;
    int currentId = 0;
    gh::Vec3 startPoint{0};
    std::function<std::string()> versionSource;
  };
  static Store& State();
};

}  // namespace Game
