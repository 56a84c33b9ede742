-- UI demo: builds a lobby from the Demo package (examples/patch/ui/Demo/Demo.json),
-- fills its list, clicks its button, which opens a window, closes the window
-- with its own button, shows a toast and asks twice in the host's confirm
-- popup, answering once with each button.
local M = {}

function M.run(done)
  UI.UIPackage.AddPackage("Demo")
  local lobby = UI.UIPackage.CreateObjectFromURL("ui://Demo/Lobby")
  UI.GRoot.inst:AddChildAt(lobby, 0)  -- beneath the UI module's layers: popups and toasts show over it
  lobby:GetTransition("fadeIn"):Play()

  local title = lobby:GetChild("title")
  title.text = "Lobby"
  local games = lobby:GetChild("games")
  games.itemRenderer = function(index, item) item.title = "game " .. (index + 1) end
  games.numItems = 5
  games:EnsureBoundsCorrect()
  local fifth = games:GetChildAt(4)
  print(string.format("ui demo: %s with %d games, the fifth '%s' at %g,%g", title.text, games.numItems,
                      fifth.title, fifth.x, fifth.y))

  UI.UIModule.RegisterWindow("hello", "ui://Demo/Hello", {"Demo"}, {
    OnUIInit = function(self, window)
      window:BindClick(window.contentPane:GetChild("close"), function() window:Hide() end)
    end,
    SetData = function(self, window, args) window.contentPane:GetChild("message").text = args[1] end,
    OnShown = function(self, window)
      print("ui demo: window shown saying '" .. window.contentPane:GetChild("message").text .. "'")
    end,
    OnHidden = function(self, window) print("ui demo: window hidden") end,
  }, false --[[opens in the next frame]], true --[[modal]])

  local start = lobby:GetChild("start")
  start.onClick:Add(function(context)
    print("ui demo: " .. start.title .. " clicked")
    UI.UIModule.Show("hello", UI.UILayer.Popup, {"welcome"})
  end)
  start:FireClick()

  UI.GTween.DelayedCall(0.2):OnComplete(function()
    local window = UI.UIModule.Find("hello")
    window.contentPane:GetChild("close"):FireClick()
    UI.UIModule.ShowToast("see you", 0.2)  -- the host's toast (ui://CommonView/Toast)
    print(string.format("ui demo: toast '%s'", UI.UIModule.currentToast.title))

    -- The host's confirm popup: a text, a confirm and a cancel action.
    local answers = {confirm = 0, cancel = 0}
    local function ask(press)
      UI.UIModule.Show("confirm", UI.UILayer.Popup, {"要开始游戏吗？",
        function() answers.confirm = answers.confirm + 1 end,
        function() answers.cancel = answers.cancel + 1 end})
      UI.GTween.DelayedCall(0.05):OnComplete(function()  -- it opens in the next frame
        UI.UIModule.Find("confirm").contentPane:GetChild(press):FireClick()
      end)
    end
    ask("btnConfirm")
    UI.GTween.DelayedCall(0.1):OnComplete(function() ask("btnCancel") end)

    UI.GTween.DelayedCall(0.4):OnComplete(function()
      UI.UIModule.Dispose("confirm")
      print(string.format("ui demo: confirm popup answered: confirm %d, cancel %d", answers.confirm,
                          answers.cancel))
      lobby:Dispose()
      local usable = pcall(function() return lobby.name end)
      print("ui demo: done, lobby usable after Dispose: " .. tostring(usable))
      done()
    end)
  end)
end

return M
