-- Events demo: scripts and host share Game.Events and its two dispatchers.
-- A global listener is a plain function, removed again by that function; UI
-- listeners receive the payload; DispatchGlobalAction makes an action that
-- dispatches each time it is called. Wherever the host takes a callback a
-- plain function will do; System factories add a self table, and without a
-- function make a callback that does nothing (answering false or 0).
--
-- Usage (from main.lua): require("events_demo").run(done)

local M = {}

local function say(...)
  print("events: " .. table.concat({...}, " "))
end

function M.run(done)
  local Events = Game.Events

  local scores = 0
  local function onScore() scores = scores + 1 end
  Events.AddGlobalEventListener("demo_score", onScore)
  Events.DispatchGlobalEvent("demo_score", 10)
  local again = Events.DispatchGlobalAction("demo_score")  -- nothing dispatched yet
  again()
  again()
  Events.RemoveGlobalEventListener("demo_score", onScore)
  Events.DispatchGlobalEvent("demo_score")  -- no listener any more
  say("global listener called", scores, "times")

  local seen = {}
  local function onPanel(data) seen[#seen + 1] = tostring(data) end
  Events.UIEvent:AddEventListener("demo_panel", onPanel)
  Events.DispatchUIEvent("demo_panel", 0.5)
  Events.DispatchUIEvent("demo_panel", "open")
  Events.UIEvent:RemoveEventListener("demo_panel", onPanel)
  say("ui payloads", table.concat(seen, " "))

  local multipleOf = System.Predicate_int(function(self, n) return n % self.step == 0 end, {step = 3})
  say("predicate with self", tostring(multipleOf(9)), tostring(multipleOf(4)))
  say("do-nothing callbacks", tostring(System.Predicate_int()(1)), System.Func_int_int()(1))
  done()
end

return M
