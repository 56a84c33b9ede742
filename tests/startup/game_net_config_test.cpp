// Typed back-end configurations read from JSON by field name.
#include <gtest/gtest.h>

#include "startup/game_net_config.h"

namespace Game {
namespace {

using nlohmann::json;

TEST(GameNetConfig, RecordsFromTheBackEndsJson) {
  // The configurations are reached through static functions and outlive a test, so each run starts
  // from the defaults.
  GameNetConfig::Reset();
  // The "unknown" member of the goods entry must be ignored. "dayred" is text while "nomarl"
  // beside it is a number, and 5000000000 exceeds the 32-bit limit of 2147483647.
  json data = json::parse(R"({
    "vip_config": {"decline": 1, "showrankvip": 3,
                   "upgrade": [{"exp": 100, "nomarl": 1, "dayred": "1", "extragold": 5, "special": 2}]},
    "goods_config": [{"id": 1, "name": "gold", "describe": "1000 gold", "unknown": true}],
    "login_config": [{"column": "guest", "alias": "Guest", "order": 1, "show": true}],
    "fruit": {"minScore": {"gold": 10, "diamond": 2}, "reward": [{"a": 1}], "cost": [1, 2],
              "pool": [{"idx": 0, "cost": 5, "win": {"7": 100}}],
              "packet": [{"needWin": 5000000000, "reward": 3}],
              "rankreward": {"week": [{"rankstart": 1, "rankend": 3, "reward": "gold"}]},
              "tiplimit": {"diamondall": {"time": 60, "win": 9}}}
  })");
  GameNetConfig::SetVipConfig(data, "vip_config");
  GameNetConfig::SetGoodsConfig(data, "goods_config");
  GameNetConfig::SetLoginConfig(data, "login_config");
  GameNetConfig::SetFruitMachineConfig(data, "fruit");
  EXPECT_EQ(GameNetConfig::vip_config(), (VipConfig{1, 3, {{100, 1, "1", 5, 2}}}));
  EXPECT_EQ(GameNetConfig::goods_config(), (std::vector<GoodsConfig>{{1, "gold", "1000 gold"}}));
  EXPECT_EQ(GameNetConfig::login_config(), (std::vector<LoginConfig>{{"guest", "Guest", 1, true}}));
  const auto& fruit = GameNetConfig::fruitmachine_config();
  EXPECT_EQ(fruit.minScore.gold, 10);
  EXPECT_EQ(fruit.reward, (std::vector<std::map<std::string, int>>{{{"a", 1}}}));
  EXPECT_EQ(fruit.pool.at(0).win.at("7"), 100);
  EXPECT_EQ(fruit.packet.at(0).needWin, 5000000000LL);  // 64-bit
  EXPECT_EQ(fruit.rankreward.week.at(0).reward, "gold");
  EXPECT_EQ(fruit.tiplimit.diamondall.time, 60);
  // "diamondpool" is absent from the JSON, so the list keeps its empty default.
  EXPECT_TRUE(fruit.diamondpool.empty());

  // A missing member or none: the default; each setter replaces the whole value.
  GameNetConfig::SetGoodsConfig(data, "missing");
  // The goods list was filled above, so an empty one proves that a missing member clears the old
  // value.
  EXPECT_TRUE(GameNetConfig::goods_config().empty());
  // A null value and an empty object both count as nothing given and convert without an error.
  EXPECT_EQ(GameNetConfig::ConvertTo<VipConfig>(json()), VipConfig{});
  EXPECT_EQ(GameNetConfig::ConvertTo<VipConfig>(json::object()), VipConfig{});
}

TEST(GameNetConfig, AMemberOfTheWrongTypeIsAnError) {
  // In order: text for a number, an object for a list, an array for the whole record, and a number
  // as a list element. The last shows that nested records are checked too.
  for (const char* text :
       {R"({"decline": "1"})", R"({"upgrade": {}})", R"([1])", R"({"upgrade": [3]})"}) {
    SCOPED_TRACE(text);
    EXPECT_THROW(GameNetConfig::ConvertTo<VipConfig>(json::parse(text)), GameNetConfigError);
  }
}

}  // namespace
}  // namespace Game
