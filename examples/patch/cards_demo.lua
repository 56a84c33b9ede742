-- Cards demo: a hand of cards from the Cards package (ui/Cards.json). A touch
-- on a card finds its index, a second touch selects the run between the two,
-- the selected cards are read back, and the hand plays its deal animation:
-- it tightens, then spreads out again.
local M = {}

function M.run(done)
  local P = Game.PokerUtils
  UI.UIPackage.AddPackage("Cards")
  local view = UI.UIPackage.CreateObjectFromURL("ui://Cards/Table")
  UI.GRoot.inst:AddChild(view)
  local hand = view:GetChild("hand")
  local ranks = { "3", "4", "5", "6", "7", "8", "9" }
  hand.itemRenderer = function(index, card) card.title = ranks[index + 1] end
  hand.numItems = #ranks

  -- A touch on a card gives its index; the second one selects the run.
  local first
  hand.onClick:Add(function(context)
    local index = P.FindHitTargetIndexInList(hand, context)
    if not first then
      first = index
    else
      P.SelectMultiInList(hand, first, index)
    end
  end)
  hand:GetChildAt(1):FireClick()
  hand:GetChildAt(4):FireClick()
  local picked = {}
  for _, card in ipairs(P.GetAllSelectedItemInList(hand)) do picked[#picked + 1] = card.title end
  print(string.format("cards demo: %d cards, picked %s (from card %d)", hand.numItems,
                      table.concat(picked, " "), first))

  local gap = hand.columnGap
  P.ShowCardListEasingAnimation(hand, gap, gap - 30, 0.2, 0.3,
    function() print(string.format("cards demo: tightened to %d with %d a row", hand.columnGap, hand.columnCount)) end,
    function()
      print(string.format("cards demo: spread to %d, column count %d again", hand.columnGap, hand.columnCount))
      view:Dispose()
      done()
    end,
    UI.EaseType.QuadOut, UI.EaseType.BackOut)
end

return M
