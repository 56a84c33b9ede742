-- A tour of the host's Lua API: one use of each module of the binding, in
-- the order they are bound (docs/lua-api.md lists all of them).
--
--   require("api_tour").run(done)
local Tour = {}

local function say(text)
  print("api tour: " .. text)
end

function Tour.run(done)
  -- The global table: ClickEvent, and its factory in the module ClickEvent.
  local go = Engine.GameObject.New("TourButton")
  local clicked
  ClickEvent.Get(go).onClick = ClickEvent.VoidDelegate(function(self, o) clicked = o == self end, go)
  ClickEvent.Get(go):InvokeClick()
  say("ClickEvent: clicked " .. tostring(clicked))

  -- The standard library: callback factories, collections, binary input/output.
  local even = System.Predicate_int(function(n) return n % 2 == 0 end)
  say("System: Predicate_int(4) is " .. tostring(even(4)) .. ", with no function " .. tostring(System.Predicate_int()(4)))
  local pair = System.Collections.Generic.KeyValuePair_string_string.New("lang", "zh")
  say("System.Collections.Generic: " .. pair.Key .. " = " .. pair.Value)
  local IO = System.IO
  local w = IO.BinaryWriter.New(IO.ByteOrder.BigEndian)
  w:WriteUInt16(513)
  w:WriteString16("tour")
  local r = IO.BinaryReader.New(w.BaseStream:ToArray(), IO.ByteOrder.BigEndian)
  say("System.IO: " .. w.BaseStream.Length .. " bytes read back as " .. r:ReadUInt16() .. " and " .. r:ReadString16())

  -- The engine: its classes and its callback factories.
  local rect = Engine.Rect.New(0, 0, Engine.Screen.width, Engine.Screen.height)
  say("Engine: the screen rectangle holds its centre: " .. tostring(Engine.Rect.Contains(rect, Engine.Rect.Center(rect))))
  local heard = 0
  Engine.Events.Action(function() heard = heard + 1 end)()
  Engine.Application.LowMemoryCallback(function() heard = heard + 1 end)()
  say("Engine.Events, Engine.Application: " .. heard .. " callbacks called")
  say("Engine.Camera: main camera " .. (Engine.Camera.main and Engine.Camera.main.gameObject.name or "none"))
  local tex = Engine.Texture2D.New(2, 2)
  tex:SetPixel(1, 1, {r = 1, g = 0, b = 0, a = 1})
  tex:Apply()
  local mat = Engine.Material.New(Engine.Shader.Find("Unlit/Texture"))
  say("Engine: texture pixel red " .. tex:GetPixel(1, 1).r .. ", material shader found again: " ..
      tostring(mat.shader == Engine.Shader.Find("Unlit/Texture")))
  say("Engine: resources loaded at once: " .. tostring(Engine.Resources.LoadAsync("languages").isDone))

  -- The UI toolkit, and the binding layer's own helpers.
  say("UI: ButtonMode.Check = " .. UI.ButtonMode.Check)
  say("UI.Utils: HTML buttons raise " .. UI.Utils.HtmlButton.CLICK_EVENT)
  gh.setpeer(go, {note = "from a peer"})
  say("gh: " .. go.note)

  -- The host's own modules.
  say("Game: HttpErrorCode.Success = " .. Game.HttpErrorCode.Success)
  say("Game.Billiards: camera view Top = " .. Game.Billiards.GameCameraViewType.Top)
  local photos = 0
  Game.FeedbackHelper.ChoosePhotoCallback(function(paths) photos = #paths end)({"a.png", "b.png"})
  say("Game.FeedbackHelper: a photo choice of " .. photos)

  -- The tweening library last: the tour ends when its tween does.
  Tweening.Tweens.Move(go.transform, {x = 2, y = 0, z = 0}, 0.25)
    :SetEase(Tweening.Ease.Linear)
    :OnComplete(function()
      say("Tweening: moved to x = " .. go.transform.position.x)
      Engine.GameObject.Destroy(go)
      say("done")
      done()
    end)
end

return Tour
