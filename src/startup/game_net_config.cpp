/*
 * Converts back-end JSON into typed records and keeps them in one process-wide Store. Each public
 * setter picks a member of the data and passes it to ConvertTo, which reaches the from_json
 * overloads through nlohmann::json; nested records and lists recurse into further overloads. Field
 * does the work for each key.
 */
#include "startup/game_net_config.h"

namespace Game {
namespace {

using nlohmann::json;

// Reads `field` from `j` when the key is there; a missing key keeps the default.
template <class T>
void Field(const json& j, const char* name, T& field) {
  // Without this check find() on an array or number would report every key as missing, and a
  // malformed record would pass as defaults. ConvertTo catches this type_error and rethrows it as
  // GameNetConfigError.
  if (!j.is_object()) throw json::type_error::create(302, "a record must be a JSON object", &j);
  // A key that is present must convert: {} leaves exp at 0, but {"exp": null} and {"exp": "5"}
  // throw.
  if (auto it = j.find(name); it != j.end()) it->get_to(field);
}

void StoreMember(const json& data, std::string_view key, auto set) {
  const json* member = nullptr;
  // When data is not an object or lacks the key, set receives null, which ConvertTo turns into the
  // default. The earlier configuration is therefore replaced, not kept.
  if (data.is_object())
    if (auto it = data.find(std::string(key)); it != data.end()) member = &*it;
  set(member ? *member : json());
}

}  // namespace

GameNetConfig::Store& GameNetConfig::State() {
  // The getters return references into this object, so a kept reference to a whole configuration
  // sees later sets and Reset. References to list elements must not be held across them.
  static Store store;
  return store;
}

void GameNetConfig::SetVipConfig(const json& data, std::string_view key) {
  // Conversion finishes before the store is touched, so a throw leaves the previous configuration
  // in place. The other three setters work the same way.
  StoreMember(data, key, [](const json& j) { set_vip_config(ConvertTo<VipConfig>(j)); });
}
void GameNetConfig::SetGoodsConfig(const json& data, std::string_view key) {
  StoreMember(data, key, [](const json& j) { set_goods_config(ConvertTo<std::vector<GoodsConfig>>(j)); });
}
void GameNetConfig::SetLoginConfig(const json& data, std::string_view key) {
  StoreMember(data, key, [](const json& j) { set_login_config(ConvertTo<std::vector<LoginConfig>>(j)); });
}
void GameNetConfig::SetFruitMachineConfig(const json& data, std::string_view key) {
  StoreMember(data, key,
        [](const json& j) { set_fruitmachine_config(ConvertTo<FruitMachineConfig>(j)); });
}

void from_json(const json& j, VipConfig::UpgradeInfo& v) {
  Field(j, "exp", v.exp);
  // Keys match exactly as spelled; altering this one would leave the field at 0 without an error.
  Field(j, "nomarl", v.nomarl);
  Field(j, "dayred", v.dayred);
  Field(j, "extragold", v.extragold);
  Field(j, "special", v.special);
}
void from_json(const json& j, VipConfig& v) {
  Field(j, "decline", v.decline);
  Field(j, "showrankvip", v.showrankvip);
  // Every element goes through the UpgradeInfo overload, and one bad element fails the whole
  // VipConfig.
  Field(j, "upgrade", v.upgrade);
}
void from_json(const json& j, GoodsConfig& v) {
  Field(j, "id", v.id);
  Field(j, "name", v.name);
  Field(j, "describe", v.describe);
}
void from_json(const json& j, LoginConfig& v) {
  Field(j, "column", v.column);
  Field(j, "alias", v.alias);
  Field(j, "order", v.order);
  Field(j, "show", v.show);
}
void from_json(const json& j, FruitMachineConfig::ScoreInfo& v) {
  Field(j, "gold", v.gold);
  Field(j, "diamond", v.diamond);
}
void from_json(const json& j, FruitMachineConfig::PoolInfo& v) {
  Field(j, "idx", v.idx);
  Field(j, "cost", v.cost);
  // Has to be a JSON object with integer values; its key names are not checked but kept as map
  // keys.
  Field(j, "win", v.win);
}
void from_json(const json& j, FruitMachineConfig::PacketInfo& v) {
  // This field is 64 bits wide, so it can hold amounts above 2147483647, unlike the int reward.
  Field(j, "needWin", v.needWin);
  Field(j, "reward", v.reward);
}
void from_json(const json& j, FruitMachineConfig::RankRewardInfo& v) {
  Field(j, "rankstart", v.rankstart);
  Field(j, "rankend", v.rankend);
  Field(j, "reward", v.reward);
}
void from_json(const json& j, FruitMachineConfig::RankReward& v) {
  Field(j, "week", v.week);
  Field(j, "day", v.day);
  Field(j, "diamondweek", v.diamondweek);
  Field(j, "diamondday", v.diamondday);
}
void from_json(const json& j, FruitMachineConfig::LimitInfo& v) {
  Field(j, "time", v.time);
  Field(j, "win", v.win);
}
void from_json(const json& j, FruitMachineConfig::TipLimitInfo& v) {
  // A limit that is absent keeps time 0 and win 0.
  Field(j, "normal", v.normal);
  Field(j, "pool", v.pool);
  Field(j, "all", v.all);
  Field(j, "diamondnormal", v.diamondnormal);
  Field(j, "diamondpool", v.diamondpool);
  Field(j, "diamondall", v.diamondall);
}
void from_json(const json& j, FruitMachineConfig& v) {
  Field(j, "minScore", v.minScore);
  // A list of objects, each read as a map from string to int, so [{"a": 1}, {}] gives two maps,
  // the second empty.
  Field(j, "reward", v.reward);
  Field(j, "pool", v.pool);
  Field(j, "diamondpool", v.diamondpool);
  Field(j, "cost", v.cost);
  Field(j, "diamondcost", v.diamondcost);
  Field(j, "packet", v.packet);
  Field(j, "diamondpacket", v.diamondpacket);
  Field(j, "rankreward", v.rankreward);
  Field(j, "tiplimit", v.tiplimit);
}

}  // namespace Game
