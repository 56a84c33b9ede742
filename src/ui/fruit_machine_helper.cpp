/*
 * Picks the block icon for each item of a slot reel. Spinning reels take a random block for every
 * item; the final rendering goes through Render, which reads the shared result area and falls back
 * to a random block where it has no usable number.
 */
#include "ui/fruit_machine_helper.h"

#include <cstdio>
#include <stdexcept>

#include "platform/engine/engine_random.h"
#include "platform/ui/gobject.h"
#include "platform/ui/toolkit.h"

namespace Game {

gh::ui::ListItemRenderer FruitMachineHelper::SlotsListItemRunning{
    &FruitMachineHelper::SlotsListItemAllRandom};

const gh::Logger& FruitMachineHelper::Logger() {
  static const gh::Logger logger("FruitMachineHelper");
  return logger;
}

FruitMachineHelper::FruitMachineHelper(int count) : areaCount_(count) {
  if (count < 0) throw std::invalid_argument("FruitMachineHelper needs a block count >= 0");
  randomArea_ = std::make_shared<std::vector<std::int32_t>>(static_cast<size_t>(count), 0);
  // Captures the shared array and the count instead of this, so the renderer keeps working after
  // the helper is gone.
  listItemRenderer_ =
      gh::ui::ListItemRenderer([area = randomArea_, count](int index, gh::ui::GObject* item) {
        Render(*area, count, index, item);
      });
}

void FruitMachineHelper::SetRandomArea(const std::vector<std::int32_t>& blocks) {
  if (blocks.size() > randomArea_->size())
    Logger().Warning("RandomArea holds {0} blocks: {1} given, the last {2} are dropped",
                     randomArea_->size(), blocks.size(), blocks.size() - randomArea_->size());
  // Writes into the existing array, because the renderer and scripts hold the same one. With an
  // area of 5, the blocks {3, 7} give 3, 7, 0, 0, 0.
  for (size_t i = 0; i < randomArea_->size(); ++i)
    (*randomArea_)[i] = i < blocks.size() ? blocks[i] : 0;
}

std::string FruitMachineHelper::BlockUrl(int block) {
  char url[32];
  // Two digits with a leading zero: block 3 becomes "block_03" and block 10 "block_10".
  std::snprintf(url, sizeof url, "ui://Blocks/block_%02d", block);
  return url;
}

int FruitMachineHelper::RandomBlock() {
  gh::ui::Toolkit* toolkit = gh::ui::Toolkit::Instance();
  if (!toolkit) throw std::logic_error("slot reels need a running UI toolkit");
  return gh::EngineRandom::Of(toolkit->world()).Range(1, kBlockCount);
}

void FruitMachineHelper::SlotsListItemAllRandom(int index, gh::ui::GObject* item) {
  (void)index;
  if (item) item->SetIcon(BlockUrl(RandomBlock()));
}

void FruitMachineHelper::RandomRender(int index, gh::ui::GObject* item) const {
  Render(*randomArea_, areaCount_, index, item);
}

void FruitMachineHelper::Render(const std::vector<std::int32_t>& area, int areaCount, int index,
                                gh::ui::GObject* item) {
  if (!item) return;
  int block = 0;
  // The array is shared and its length can differ from areaCount, so both limits are checked; an
  // index outside either keeps 0 and gets a random block.
  if (index >= 0 && index < areaCount && static_cast<size_t>(index) < area.size())
    block = area[index];
  if (block != 0 && (block < 1 || block > kBlockCount)) {
    Logger().Warning("RandomArea[{0}] = {1} is not a block (1..{2}): a random one is shown", index,
                     block, kBlockCount);
    block = 0;
  }
  item->SetIcon(BlockUrl(block != 0 ? block : RandomBlock()));
}

}  // namespace Game
