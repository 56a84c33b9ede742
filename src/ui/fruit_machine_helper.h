#pragma once
// Item renderers for the reels of the slot game: each item of a reel list
// shows a block icon, "ui://Blocks/block_01" to "ui://Blocks/block_10".
// While the reels spin every item gets a random block (SlotsListItemRunning);
// for the final rendering a helper's RandomArea holds the result, by item
// index, 0 meaning "random" (ListItemRenderer).
//
// RandomArea is one array shared by the helper, its renderer and scripts
// (Lua sees it live: `helper.RandomArea[0] = 3` changes what the next
// rendering shows). Random blocks come from the engine's random source.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/log/logger.h"
#include "platform/ui/glist.h"

namespace gh::ui {
class GObject;
}

namespace Game {

class FruitMachineHelper {
 public:
  static constexpr int kBlockCount = 10;

  static const gh::Logger& Logger();
  // The renderer of spinning reels (SlotsListItemAllRandom unless scripts set another).
  static gh::ui::ListItemRenderer SlotsListItemRunning;

  // std::invalid_argument for a negative count.
  explicit FruitMachineHelper(int count);

  // Block numbers of the result area; the helper's own array, shared.
  const std::shared_ptr<std::vector<std::int32_t>>& RandomArea() const { return randomArea_; }
  // Replaces the blocks: the first areaCount values of `blocks` (extra ones
  // are dropped with a warning), 0 where `blocks` is shorter.
  void SetRandomArea(const std::vector<std::int32_t>& blocks);
  int areaCount() const { return areaCount_; }
  // RandomRender of this helper (the renderer keeps the area alive).
  const gh::ui::ListItemRenderer& ListItemRenderer() const { return listItemRenderer_; }

  static void SlotsListItemAllRandom(int index, gh::ui::GObject* item);
  void RandomRender(int index, gh::ui::GObject* item) const;

  static std::string BlockUrl(int block);

 private:
  static void Render(const std::vector<std::int32_t>& area, int areaCount, int index,
                     gh::ui::GObject* item);
  static int RandomBlock();

  int areaCount_;
  std::shared_ptr<std::vector<std::int32_t>> randomArea_;
  gh::ui::ListItemRenderer listItemRenderer_;
};

}  // namespace Game
