-- The sample patch. The host runs main() once the Lua state has started.
--
-- Each demo is a module of this folder returning { run = function(done) ... end };
-- it calls done() when it has finished, and the next demo starts. Demos whose
-- file is absent are skipped; the run quits when the last one is done.
-- SAMPLE_DEMOS="billiards_demo fish_demo" in the environment runs only those.
local demos = { "update_demo", "events_demo", "engine_demo", "ui_demo", "language_demo", "cards_demo", "slot_demo", "http_demo", "sockets_demo", "device_demo", "billiards_demo", "fish_demo", "sound_demo", "api_tour" }
local chosen = os and os.getenv and os.getenv("SAMPLE_DEMOS")
if chosen and chosen ~= "" then
  demos = {}
  for name in chosen:gmatch("[%w_]+") do demos[#demos + 1] = name end
end

local function exists(name)
  local file = io.open(Engine.Application.patchDirectory .. "/" .. name .. ".lua", "r")
  if file then file:close() end
  return file ~= nil
end

-- The host tells the scripts the language (40 Simplified Chinese, 65 Uyghur)
-- as they start and after every change; then it calls OnLanguageChanged,
-- which may return a routine (Engine.Routine.Start) that the change waits for.
function SetCurrentLanguage(language)
  print("sample patch: SetCurrentLanguage(" .. language .. ")")
end

function OnLanguageChanged()
  print("sample patch: OnLanguageChanged()")
end

function main()
  print("sample patch: main() on " .. tostring(Engine.Application.platform))
  UI.UIModule.Hide("loading")  -- an update's loading view, if one ran
  local index = 0
  local function nextDemo()
    index = index + 1
    local name = demos[index]
    if not name then
      print("sample patch: all demos done")
      -- SAMPLE_KEEP_OPEN=1 keeps the last scene (until --frames, --seconds or the window closes).
      if not (os and os.getenv and os.getenv("SAMPLE_KEEP_OPEN")) then Engine.Application.Quit(0) end
      return
    end
    if not exists(name) then return nextDemo() end
    print("sample patch: " .. name)
    require(name).run(nextDemo)
  end
  nextDemo()
end
