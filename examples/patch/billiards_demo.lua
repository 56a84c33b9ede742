-- Billiards demo: two whole turns on the standard table.
--
--   1. Local physics: a break with the ball in hand (placed, aimed at the
--      apex ball, follow spin, power, strike); the physics engine plays the
--      shot and the script hears every hook, then syncs the positions.
--   2. Server replay: the same table, a plain shot whose ball motion comes
--      from server key frames handed over with AddBallState, then the
--      positions are synced to the server's final ones.
--
-- Usage (from main.lua):  require("billiards_demo").run(function() ... end)
-- Every hook prints one line "billiards: <hook> ..." so a run shows their order.

local M = {}

local Billiards = Game.Billiards
local CueState = Billiards.CueState

local function say(...)
  print("billiards: " .. table.concat({...}, " "))
end

local function vec(v)
  return string.format("(%.2f, %.2f, %.2f)", v.x, v.y, v.z)
end

-- What a game server would send for a shot straight up the table: the cue
-- ball rolls to the apex ball and stops there, the apex ball runs on and
-- stops 5 units later. Each row: ball id, time, x, y (world z), velocity x,
-- velocity y, spin, spin angle, linear damping, angular damping,
-- acceleration x, acceleration y, acceleration damping, pocket id, hit ball
-- id, hit rail id.
local serverShot = {
  {0, 0.0, 0, -13.25, 0, 25, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
  {0, 1.0, 0, 11.75, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0},
  {1, 0.0, 0, 13.25, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
  {1, 1.0, 0, 13.25, 0, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
  {1, 2.0, 0, 18.25, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
}
local serverFinal = {[0] = {x = 0, y = 0, z = 11.75}, [1] = {x = 0, y = 0, z = 18.25}}

function M.run(onDone)
  local peer = {physics = true, phase = "local", rails = 0}
  local game
  -- A table left set from an earlier run goes first: a game lives until Destroy().
  if M.game then
    M.game:Destroy()
    M.game = nil
  end
  -- The shots are heard (in a window); effects go off again when the demo ends.
  local sound = Game.SoundManager and Game.SoundManager.GetInstance()
  if sound then sound:SetSoundEnable(true) end

  -- The nine hooks. Each gets the peer table first.
  function peer:EnablePhysics()
    say("EnablePhysics", tostring(self.physics))
    return self.physics
  end
  function peer:ApplySpinX()
    say("ApplySpinX")
    return true
  end
  function peer:ResetAim()
    say("ResetAim")
  end
  function peer:CheckEnableFirstTouchBall(id)
    say("CheckEnableFirstTouchBall", id)
    return id ~= 8 -- the black ball may not be hit first
  end
  function peer:OnCueHit()
    say("OnCueHit")
  end
  function peer:OnShotFirstTouchBall(id)
    say("OnShotFirstTouchBall", id)
  end
  function peer:OnRailHitBall(id)
    self.rails = self.rails + 1
    say("OnRailHitBall", id)
  end
  function peer:OnBallPot(id)
    say("OnBallPot", id)
  end
  function peer:OnAllBallsStand()
    say("OnAllBallsStand", self.phase)
    if self.phase == "local" then
      -- Sync with where the balls came to rest (a server would send these).
      local positions = {}
      for _, ball in ipairs(game:GetAllActiveBallPositions()) do
        positions[ball.id] = ball.position
      end
      game:SyncAllBallPositions(positions)
      say("synced", "cue ball at", vec(positions[0] or {x = 0, y = 0, z = 0}))
      M.ReplayTurn(game, self)
    else
      game:SyncAllBallPositions(serverFinal)
      local positions = game:GetAllActiveBallPositions()
      say("synced", "balls", #positions)
      say("done")
      M.SetUpNextTurn(game)
      if sound then sound:SetSoundEnable(false) end
      if onDone then onDone() end
    end
  end

  game = Billiards.BilliardsGame.CreateBilliardsGame("BilliardsGame", peer)
  M.game = game
  say("created", tostring(game ~= nil))
  M.LocalTurn(game)
  return game
end

-- A break in local physics.
function M.LocalTurn(game)
  game:ResetGame()
  game:SetRandomSeed(7)
  local invalid, position = game:SetTurn("default", CueState.Break)
  say("SetTurn", "in hand", vec(position), "invalid", tostring(invalid))
  invalid, position = game:MoveCueBallTo({x = 1.5, y = 0, z = -10})
  say("MoveCueBallTo", vec(position), "invalid", tostring(invalid))
  local blocked
  blocked, position = game:PutDownCueBall()
  say("PutDownCueBall", vec(position), "blocked", tostring(blocked))
  local clear, target = game:GetEnableHitBall(1, 15)
  say("GetEnableHitBall", tostring(clear), target)
  local aim = game:AimToTarget(target)
  say("AimToTarget", target, string.format("%.2f", aim))
  game:SetSpin(0, 0.3)
  game:SetPower(0.9)
  game:HitBall(0.9)
end

-- The same table, a shot replayed from the server's key frames.
function M.ReplayTurn(game, peer)
  peer.phase = "replay"
  peer.physics = false
  game:ResetGame()
  game:SetTurn("gold", CueState.Normal)
  game:SetCameraViewType(Billiards.GameCameraViewType.Top)
  game:SetAim(game:AimToTarget(1), false)
  game:HitBall(0.5)
  for _, row in ipairs(serverShot) do
    game:AddBallState(unpack(row))
  end
  say("key frames", #serverShot)
end

-- The table left set for a next turn: the cue behind the cue ball and the
-- guides on the first ball, seen from behind the cue ball.
function M.SetUpNextTurn(game)
  game:ResetGame()
  game:SetCameraViewType(Billiards.GameCameraViewType.Normal)
  game:SetTurn("default", CueState.Normal)
  game:SetAim(game:AimToTarget(1), false)
end

return M
