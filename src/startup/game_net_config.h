#pragma once
// Typed configurations of the back end (VIP levels, goods, login entries,
// the fruit machine), filled from the JSON of the game configuration. Each
// is a static property holding its default until set; a setter replaces the
// whole value. Records map JSON keys to fields by name: a missing key leaves
// the field's default, a key of the wrong type is an error.
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace Game {

struct VipConfig {
  struct UpgradeInfo {
    int exp = 0;
    int nomarl = 0;
    std::string dayred;
    int extragold = 0;
    int special = 0;
    bool operator==(const UpgradeInfo&) const = default;
  };
  int decline = 0;
  int showrankvip = 0;
  std::vector<UpgradeInfo> upgrade;
  bool operator==(const VipConfig&) const = default;
};

struct GoodsConfig {
  int id = 0;
  std::string name;
  std::string describe;
  bool operator==(const GoodsConfig&) const = default;
};

struct LoginConfig {
  std::string column;
  std::string alias;
  int order = 0;
  bool show = false;
  bool operator==(const LoginConfig&) const = default;
};

struct FruitMachineConfig {
  struct ScoreInfo {
    int gold = 0;
    int diamond = 0;
    bool operator==(const ScoreInfo&) const = default;
  };
  struct PoolInfo {
    int idx = 0;
    int cost = 0;
    std::map<std::string, int> win;
    bool operator==(const PoolInfo&) const = default;
  };
  struct PacketInfo {
    std::int64_t needWin = 0;
    int reward = 0;
    bool operator==(const PacketInfo&) const = default;
  };
  struct RankRewardInfo {
    int rankstart = 0;
    int rankend = 0;
    std::string reward;
    bool operator==(const RankRewardInfo&) const = default;
  };
  struct RankReward {
    std::vector<RankRewardInfo> week, day, diamondweek, diamondday;
    bool operator==(const RankReward&) const = default;
  };
  struct LimitInfo {
    int time = 0;
    int win = 0;
    bool operator==(const LimitInfo&) const = default;
  };
  struct TipLimitInfo {
    LimitInfo normal, pool, all, diamondnormal, diamondpool, diamondall;
    bool operator==(const TipLimitInfo&) const = default;
  };

  ScoreInfo minScore;
  std::vector<std::map<std::string, int>> reward;
  std::vector<PoolInfo> pool;
  std::vector<PoolInfo> diamondpool;
  std::vector<int> cost;
  std::vector<int> diamondcost;
  std::vector<PacketInfo> packet;
  std::vector<PacketInfo> diamondpacket;
  RankReward rankreward;
  TipLimitInfo tiplimit;
  bool operator==(const FruitMachineConfig&) const = default;
};

class GameNetConfigError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class GameNetConfig {
 public:
  static const VipConfig& vip_config() { return State().vip; }
  static void set_vip_config(VipConfig value) { State().vip = std::move(value); }
  static const std::vector<GoodsConfig>& goods_config() { return State().goods; }
  static void set_goods_config(std::vector<GoodsConfig> value) { State().goods = std::move(value); }
  static const std::vector<LoginConfig>& login_config() { return State().login; }
  static void set_login_config(std::vector<LoginConfig> value) { State().login = std::move(value); }
  static const FruitMachineConfig& fruitmachine_config() { return State().fruitMachine; }
  static void set_fruitmachine_config(FruitMachineConfig value) {
    State().fruitMachine = std::move(value);
  }

  // Store the member `key` of `data`, converted (none: the default).
  static void SetVipConfig(const nlohmann::json& data, std::string_view key);
  static void SetGoodsConfig(const nlohmann::json& data, std::string_view key);
  static void SetLoginConfig(const nlohmann::json& data, std::string_view key);
  static void SetFruitMachineConfig(const nlohmann::json& data, std::string_view key);

  // Null gives T's default (an empty record or list); otherwise the JSON is
  // read into T by field name. Throws GameNetConfigError on a wrong type.
  template <class T>
  static T ConvertTo(const nlohmann::json& data);

  // Every configuration back to its default.
  static void Reset() { State() = {}; }

 private:
  struct Store {
    VipConfig vip;
    std::vector<GoodsConfig> goods;
    std::vector<LoginConfig> login;
    FruitMachineConfig fruitMachine;
  };
  static Store& State();
};

// Field mapping by name, found by nlohmann::json through argument lookup.
void from_json(const nlohmann::json& j, VipConfig::UpgradeInfo& v);
void from_json(const nlohmann::json& j, VipConfig& v);
void from_json(const nlohmann::json& j, GoodsConfig& v);
void from_json(const nlohmann::json& j, LoginConfig& v);
void from_json(const nlohmann::json& j, FruitMachineConfig::ScoreInfo& v);
void from_json(const nlohmann::json& j, FruitMachineConfig::PoolInfo& v);
void from_json(const nlohmann::json& j, FruitMachineConfig::PacketInfo& v);
void from_json(const nlohmann::json& j, FruitMachineConfig::RankRewardInfo& v);
void from_json(const nlohmann::json& j, FruitMachineConfig::RankReward& v);
void from_json(const nlohmann::json& j, FruitMachineConfig::LimitInfo& v);
void from_json(const nlohmann::json& j, FruitMachineConfig::TipLimitInfo& v);
void from_json(const nlohmann::json& j, FruitMachineConfig& v);

template <class T>
T GameNetConfig::ConvertTo(const nlohmann::json& data) {
  if (data.is_null()) return T{};
  try {
    return data.get<T>();
  } catch (const nlohmann::json::exception& e) {
    throw GameNetConfigError(std::string("game configuration of the wrong shape: ") + e.what());
  }
}

}  // namespace Game
