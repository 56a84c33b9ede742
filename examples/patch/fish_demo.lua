-- Fish demo: the sample tank driven from Lua.
--
--   1. The paths are pushed (when the installed resources are new), the farm
--      is made, its clock set an hour ahead (the game server's), a bottom is
--      laid and a gun put on the only seat.
--   2. Seven fish are born on the server clock: one two seconds ago (it
--      starts two seconds along its path), the others over the next seconds.
--      Every fish that appears is shot at; bullets bounce off the walls and
--      end after three bounces; a fish hit twice dies with a splash and a
--      camera shake. The big fish is locked when it comes in and shows a lock
--      mark; the first fish a bullet reaches is locked by a click on its
--      screen point.
--   3. When the last fish has gone, the bottom changes behind the wave; a
--      fish with a short life far below the screen serves as the timer for
--      the end; then the scene is cleared and destroyed.
--
-- Usage (from main.lua):  require("fish_demo").run(function() ... end)
-- Lines start with "fish: "; the last ones count every hook heard.

local M = {}

local function say(...)
  print("fish: " .. table.concat({...}, " "))
end

local hooks = {}
local function heard(name)
  hooks[name] = (hooks[name] or 0) + 1
end

local HOOK_NAMES = {
  "fish.OnSetUp", "fish.OnRemove", "fish.OnHit", "fish.OnLock", "fish.OnUnlock", "fish.OnDead",
  "bullet.OnSetUp", "bullet.OnRemove", "bullet.OnCollisionBound", "bullet.OnTriggerFish",
  "gun.OnSetUp", "gun.OnRemove", "gun.OnShoot",
}

local function pushPaths()
  local P = Game.FishPathConfig
  if not P.CheckVersion() then return end
  -- 1: a slow arc from the left edge to the right one (design area 1024 x 576).
  P.StartPush(1)
  P.PushData(9, -100, 260, 0, 512, 520, 0, 1124, 300, 0)
  P.EndPush(false, false)
  -- 2: two segments from the right edge back to the left.
  P.StartPush(2)
  P.PushData(5, 1124, 420, 0, 800, 120, 0, 512, 260, 0)
  P.PushData(5, 220, 420, 0, -100, 330, 0)
  P.EndPush(false, false)
  -- 3: a deep path (hundredths of a unit, depth in z) coming forward.
  P.StartPush(3)
  P.PushData(9, -700, -60, 2400, 0, 160, 1200, 700, -60, 600)
  P.EndPush(true, false)
end

function M.run(done)
  pushPaths()
  local F = Game.FarmFactory
  F.PrepareFish("FishSmall", 6)
  F.PrepareFish("FishBig", 2)
  F.PrepareBullet("Bullet", 12)
  F.PrepareGun("Gun", 1)

  local farm = F.CreateFarm("FishFarm", {})
  local Farm = Game.FarmScript
  Farm.SetTimeOffset(Farm.NowD + 3600 * 1000, 0)  -- the server's clock, an hour ahead
  farm:SetBottom("BottomReef")
  farm:SetSeats({{x = 960, y = 60}})
  local seatScreen = {x = 960, y = 60}

  local gun = {}
  function gun.OnSetUp(g) heard("gun.OnSetUp"); say("gun ready, fire radius", string.format("%.2f", g.FireRadius)) end
  function gun.OnRemove(g) heard("gun.OnRemove") end
  function gun.OnShoot(g, rotation) heard("gun.OnShoot") end
  farm:SetGun(0, "Gun", gun)

  local shots, clicked, finished = 0, false, false
  local alive, total = 0, 0
  local finish

  local function fire(rotation, speed)
    shots = shots + 1
    local bullet = {bounces = 0}
    function bullet.OnSetUp(b) heard("bullet.OnSetUp") end
    function bullet.OnRemove(b) heard("bullet.OnRemove") end
    function bullet.OnCollisionBound(b, wall)
      heard("bullet.OnCollisionBound")
      bullet.bounces = bullet.bounces + 1
      return bullet.bounces >= 3
    end
    function bullet.OnTriggerFish(b, fish)
      heard("bullet.OnTriggerFish")
      if not clicked and not fish.IsDead then
        clicked = farm:LockFish(fish.ScreenPoint)  -- a click on the fish
        say("click lock", tostring(clicked))
      end
      return not fish.IsDead
    end
    farm:FireBullet(0, "Bullet", bullet, rotation, speed)
  end

  -- Aims at a fish's screen point from the seat.
  local function fireAt(fish)
    local p = fish.ScreenPoint
    fire(math.deg(math.atan2(p.y - seatScreen.y, p.x - seatScreen.x)), 12)
  end

  local function newFish(prefab, pathId, pathType, bornOffsetMs, options)
    options = options or {}
    local peer = {hp = options.hp or 2}
    if not options.timer then total = total + 1 end
    function peer.OnSetUp(fish)
      heard("fish.OnSetUp")
      if options.timer then return end
      alive = alive + 1
      -- A click on the fish (in a window) locks it and shoots at it.
      for _, collider in ipairs(fish.FishColliders) do
        ClickEvent.Get(collider.gameObject).onClick = function()
          if not fish.IsDead and farm:LockDirectFish(fish) then fireAt(fish) end
        end
      end
      if options.lock and farm:LockDirectFish(fish) then say("locked the big fish") end
      if options.icon then fish:SetIcon("Badge", "IconCoin") end
      if fish.ScreenPoint.x > 0 then fireAt(fish) else fire(60 + 10 * total, 12) end
    end
    function peer.OnLock(fish) heard("fish.OnLock"); fish:SetLockMark("LockMark") end
    function peer.OnUnlock(fish, out) heard("fish.OnUnlock"); fish:SetLockMark("") end
    function peer.OnHit(fish, bullet)
      heard("fish.OnHit")
      peer.hp = peer.hp - 1
      if peer.hp <= 0 then fish:Dead() else fireAt(fish) end
    end
    function peer.OnDead(fish)
      heard("fish.OnDead")
      farm:ShowEffect("Splash", 0.4, fish.Position)
      farm:Shake(0.15, 0.3)
      say("a fish died at z-order", fish.ZOrder)
    end
    function peer.OnRemove(fish)
      heard("fish.OnRemove")
      if options.timer then return finish() end
      alive = alive - 1
      if alive == 0 and total >= 7 and not finished then
        finished = true
        say("the sea is empty after", shots, "shots")
        farm:ChangeBottom("BottomCave", 1.0)
        -- An unknown path lies far below the screen: a fish with a short
        -- life there is the timer of the end.
        newFish("FishSmall", 99, 1, 0, {timer = true, lifeTime = 1.5})
      end
    end
    farm:CreateFish(prefab, peer, pathId, pathType, 0, Farm.NowD + bornOffsetMs, options.lifeTime or 60)
  end

  function finish()
    farm:ClearAll()  -- the gun goes back to its pool too
    farm:Destroy()
    F.ClearAll()
    for _, name in ipairs(HOOK_NAMES) do say("hook", name, hooks[name] or 0) end
    say("done")
    done()
  end

  newFish("FishSmall", 1, 2, -2000)                 -- born two seconds ago
  newFish("FishBig", 1, 2, 600, {lock = true, icon = true, hp = 3})
  newFish("FishSmall", 2, 2, 1200)
  newFish("FishDeep", 3, 1, 1800)
  newFish("FishSmall", 2, 2, 2400)
  newFish("FishSmall", 1, 1, 3000)
  newFish("FishBig", 2, 2, 3600)
end

return M
