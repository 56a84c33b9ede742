/*
 * Holds request paths as compile-time string views, so using one needs no object and no
 * allocation. HttpManagerBase::GetUrl puts the default URL in front of such a path. Each path
 * starts with a slash, so GetUrl adds none of its own, and none ends with one, which GetUrl would
 * cut off.
 */
#pragma once
// Paths of the back end, relative to the default request URL.
#include <string_view>

namespace Game {

struct HttpConfig {
  static constexpr std::string_view URI_IndexLogin = "/index/login";
  static constexpr std::string_view URI_UserLookCode = "/user/getYunCode";
  static constexpr std::string_view URI_UserRegister = "/user/register";
  static constexpr std::string_view URI_UserRecovery = "/user/recovery";
  static constexpr std::string_view URI_UserFeedback = "/user/note";
  static constexpr std::string_view URI_UserInit = "/user/userinit";
  static constexpr std::string_view URI_UserRealName = "/user/realName";
  static constexpr std::string_view URI_IndexBindMobile = "/index/bindMobile";
  static constexpr std::string_view URI_WechatCoinRecord = "/wechat/coinRecord";
  static constexpr std::string_view URI_MobileOnlineOrder = "/mobile/onlineorder";
  static constexpr std::string_view URI_UserChangeNick = "/user/changeNickname";
  static constexpr std::string_view URI_ShopPay = "/shop/pay";
  static constexpr std::string_view URI_GetMailList = "/msg/index";
  static constexpr std::string_view URI_CheckUpdate = "/index/check";
  static constexpr std::string_view URI_IndexTokenCheck = "/index/tokenCheck";
  static constexpr std::string_view URI_UserServer = "/user/server";
  // The capital B matters wherever the server tells case apart: GetUrl joins the path as spelled
  // and changes no letter.
  static constexpr std::string_view URI_BeforeloginGameConfig = "/Beforelogin/gameConfig";
  static constexpr std::string_view URI_ErrorReport = "/load/error";
  static constexpr std::string_view URI_BeforeloginLanguage = "/Beforelogin/languageInit";
};

}  // namespace Game
