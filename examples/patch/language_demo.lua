-- Language demo: the start-up windows and texts of the host. Shows the
-- loading view's progress and a toast, then switches to Uyghur and back with
-- a popup on stage: the dictionary is rebuilt before the scripts hear of the
-- change, the texts on stage refresh translated, and the host waits for the
-- routine OnLanguageChanged returns.
local M = {}
local R = Engine.Routine

function M.run(done)
  R.Start(function()
    UI.UIModule.Show("loading", UI.UILayer.Loading)
    for _, progress in ipairs({0.25, 0.5, 1}) do
      Game.Events.DispatchUIEvent("START_PROGRESS_UPDATE", progress)
      R.WaitForSeconds(0.6)
    end
    UI.UIModule.Hide("loading")
    UI.UIModule.ShowToast("欢迎", 0.5)

    local tips = UI.UIModule.Show("tips", UI.UILayer.Popup, {"欢迎"})
    R.WaitUntil(function() return tips.isShowing end)  -- popups open in the next frame
    local content = tips.contentPane:GetChild("content")

    local setCurrentLanguage, onLanguageChanged = SetCurrentLanguage, OnLanguageChanged
    -- A patch need not define the two hooks; the demo chains to them when it does.
    SetCurrentLanguage = function(language)
      if setCurrentLanguage then setCurrentLanguage(language) end
      print(string.format("language demo: %d, the dictionary says %s, the stage still shows %s", language,
                          Game.GameLanguage.Get("欢迎"), content.shownText))
    end
    local waited
    OnLanguageChanged = function()
      if onLanguageChanged then onLanguageChanged() end
      waited = R.Start(function()
        R.WaitForSeconds(0.5)
        Engine.Debug.Log("language demo: the routine the host waits for ends")
      end)
      return waited
    end

    Game.GameLanguage.CurrentLanguage = 65
    print(string.format("language demo: Uyghur (%s, right to left %s) shows %s, its source %s",
                        Game.GameLanguage.GetCurrentLanguageFlag(), tostring(Game.GameLanguage.IsRightToLeft),
                        content.shownText, content.text))
    R.WaitFor(waited)
    OnLanguageChanged = onLanguageChanged
    Game.GameLanguage.CurrentLanguage = 40
    SetCurrentLanguage = setCurrentLanguage
    print("language demo: back to Chinese, the stage shows " .. content.shownText)
    tips.contentPane:GetChild("btnConfirm"):FireClick()
    done()
  end)
end

return M
