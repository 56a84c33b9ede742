#pragma once
// The form encoder for Lua tables: each operation turns the table into
// string pairs (traversal order, see lua_table_pairs.h) and encodes them as
// HttpMapEncoder does. For host code; no front end uses it.
#include <string>

#include "net/http/http_codec.h"
#include "platform/lua/ref.h"

namespace Game {

class HttpLuaTableEncoder final : public IHttpEncoder<gh::lua::TableRef> {
 public:
  static const HttpLuaTableEncoder& Instance();

  using IHttpEncoder<gh::lua::TableRef>::Encode;
  Bytes Encode(gh::lua::TableRef data) const override;
  Bytes Encode(const gh::lua::TableRef& data, StringMap& headers) const override;
  std::string EncodeUrl(const gh::lua::TableRef& data) const override;
};

}  // namespace Game
