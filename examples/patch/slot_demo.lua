-- Slot demo: three reels of the Slots package (ui/Slots.json, block icons of
-- ui/Blocks.json). They spin with random blocks for a moment, then stop on
-- the result the "server" chose; a 0 in the result leaves that block random.
-- The engine's random source is seeded, so every run spins the same.
local M = {}

local function icons(reel)
  local names = {}
  for i = 0, reel.numItems - 1 do
    names[#names + 1] = string.match(reel:GetChildAt(i).icon, "block_(%d+)") or "?"
  end
  return table.concat(names, ",")
end

function M.run(done)
  local F = Game.FruitMachineHelper
  Engine.Random.InitState(2024)
  UI.UIPackage.AddPackage("Slots")
  local machine = UI.UIPackage.CreateObjectFromURL("ui://Slots/Machine")
  UI.GRoot.inst:AddChild(machine)
  local reels = { machine:GetChild("reel1"), machine:GetChild("reel2"), machine:GetChild("reel3") }

  -- Spinning: every frame of the spin gives the reels new random blocks.
  for _, reel in ipairs(reels) do
    reel.itemRenderer = F.SlotsListItemRunning
    reel.numItems = 3
  end
  local spins = 0
  local spin
  spin = function()
    spins = spins + 1
    for _, reel in ipairs(reels) do reel.numItems = 3 end
    if spins < 10 then
      UI.GTween.DelayedCall(0.03):OnComplete(spin)
      return
    end
    -- The result: the middle row is three sevens, the rest of reel 2 random.
    local result = { { 1, 7, 3 }, { 0, 7, 0 }, { 5, 7, 9 } }
    for r, reel in ipairs(reels) do
      local helper = F.New(3)
      helper.RandomArea = result[r]   -- copied into the helper's own array
      helper.RandomArea[0] = result[r][1]  -- which the view writes to directly
      reel.itemRenderer = helper.ListItemRenderer
      reel.numItems = 3
    end
    print(string.format("slot demo: %d spins, stopped on %s | %s | %s", spins, icons(reels[1]), icons(reels[2]),
                        icons(reels[3])))
    machine:Dispose()
    done()
  end
  print(string.format("slot demo: spinning %s | %s | %s", icons(reels[1]), icons(reels[2]), icons(reels[3])))
  spin()
end

return M
