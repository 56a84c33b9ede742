-- Sound demo: the sound manager as scripts use it. Music and effects start
-- switched off; effects play on channels named by integer tags, and the
-- mutex form drops a play while its channel still sounds.
--
-- Usage (from main.lua): require("sound_demo").run(done)

local M = {}

local function say(...)
  print("sound: " .. table.concat({...}, " "))
end

function M.run(done)
  local sound = Game.SoundManager.GetInstance()
  sound:PlaySound("sounds/billiards/pot.wav")  -- effects are off: nothing
  sound:SetSoundEnable(true)
  sound:SetMusicEnable(true)
  sound:SetSoundVolume(0.8)
  sound:PlayMusic("sounds/billiards/pot.wav")  -- any clip loops as music
  sound:PlaySound("sounds/billiards/pot.wav", 1, 0.5)
  sound:PlaySoundMutex("sounds/billiards/hit_rail.wav", 2)
  sound:PlaySoundMutex("sounds/billiards/hit_rail.wav", 2)  -- channel 2 busy: dropped
  sound:RandomPlaySound({"sounds/billiards/hit_ball_1.wav", "sounds/billiards/hit_ball_2.wav"}, 0.7)
  sound:RandomPlaySound({"sounds/billiards/hit_ball_1.wav"}, {x = 1, y = 0, z = 2}, 1.0, 3)
  sound:PauseMusic()
  sound:ResumeMusic()  -- from the start
  sound:PrepareANASounds({"/coin.ogg"})  -- native pool: plays once loaded, else nothing
  sound:PlaySoundANA("/coin.ogg")
  say("same manager", tostring(sound == Game.SoundManager.GetInstance()))
  sound:SetMusicEnable(false)
  say("done")
  done()
end

return M
