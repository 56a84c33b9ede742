/*
 * Encodes Lua tables as forms by turning them into string pairs and handing these to
 * HttpMapEncoder, so escaping and order match that encoder.
 */
#include "net/http/http_lua_table_encoder.h"

#include "net/http/http_map_encoder.h"
#include "net/http/lua_table_pairs.h"

namespace Game {

const HttpLuaTableEncoder& HttpLuaTableEncoder::Instance() {
  static const HttpLuaTableEncoder instance;
  return instance;
}

Bytes HttpLuaTableEncoder::Encode(gh::lua::TableRef data) const {
  // The form is scratch space here: this overload does not give its headers to the caller.
  gh::WebForm form;
  return HttpMapEncoder::EncodeInternal(LuaTableToPairs(data), form);
}

Bytes HttpLuaTableEncoder::Encode(const gh::lua::TableRef& data, StringMap& headers) const {
  return HttpMapEncoder::EncodeInternal(LuaTableToPairs(data), headers);
}

std::string HttpLuaTableEncoder::EncodeUrl(const gh::lua::TableRef& data) const {
  return HttpMapEncoder::EncodeUrlInternal(LuaTableToPairs(data));
}

}  // namespace Game
