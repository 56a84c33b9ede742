-- The game configuration of the back end reaches the scripts here: the host
-- loads this module and calls InitGameConfig(channel, json) when the Lua
-- state starts, before main(). `json` is the JSON text of the configuration.
local GameNetConfig = { channel = nil, json = nil }

function InitGameConfig(channel, json)
  GameNetConfig.channel = channel
  GameNetConfig.json = json
  print(("game config: channel %d, %d bytes of configuration"):format(channel, #json))
end

return GameNetConfig
