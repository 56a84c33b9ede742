-- Engine demo: scene objects from Lua.
--
--   1. A coin is made from the patch's "IconCoin" template and a tray as an
--      empty object; the coin is moved, turned and put on the tray.
--   2. The coin is found again by path, switched off (no longer found) and
--      on, and its transform converts points between the two spaces.
--   3. A click on the tray reaches its handler with the tray object itself;
--      both objects are destroyed at the end of the frame.
--
-- Usage (from main.lua):  require("engine_demo").run(function() ... end)
-- Lines start with "engine: ".

local M = {}

local G = Engine.GameObject

local function say(fmt, ...)
  print("engine: " .. string.format(fmt, ...))
end

function M.run(done)
  say("screen %dx%d, frame %d", Engine.Screen.width, Engine.Screen.height, Engine.Time.frameCount)

  local tray = G.New("Tray")
  tray.transform.position = {x = 0, y = 100, z = 0}
  local coin = G.Instantiate("IconCoin")
  local t = coin.transform
  t.position = {x = 40, y = 100, z = 0}
  t:Translate(0, 20, 0, Engine.Space.World)
  t:Rotate({x = 0, y = 0, z = 90})
  t:SetParent(tray.transform)
  local p = t.localPosition
  say("coin on %s at local %g %g, turned %g", t.parent.gameObject.name, p.x, p.y, t.localEulerAngles.z)

  assert(G.Find("Tray/IconCoin") == coin)
  coin:SetActive(false)
  say("switched off: found %s", tostring(G.Find("Tray/IconCoin") ~= nil))
  coin:SetActive(true)
  local w = t:TransformPoint({x = 10, y = 0, z = 0})
  say("coin's +10 x lies at world %g %g", w.x, w.y)

  local click = ClickEvent.Get(tray)
  click.onClick = function(go)
    say("clicked %s with %d child", go.name, go.transform.childCount)
  end
  click:InvokeClick()

  G.Destroy(tray)  -- takes the coin with it
  done()
end

return M
