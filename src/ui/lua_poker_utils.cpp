// Lua binding of PokerUtils (static, module "Game").
//
//   local P = Game.PokerUtils
//   hand.onTouchBegin:Add(function(context) first = P.FindHitTargetIndexInList(hand, context) end)
//   P.SelectMultiInList(hand, first, current)
//   for _, card in ipairs(P.GetAllSelectedItemInList(hand)) do print(card.name) end
//   P.ShowCardListEasingAnimation(hand, 20, -60, 0.2, 0.4, onTight, onDone,
//                                 UI.EaseType.QuadOut, UI.EaseType.BackOut)
#include "platform/lua/bind.h"
#include "platform/ui/glist.h"
#include "ui/poker_utils.h"

namespace Game {

void RegisterPokerUtilsLua(gh::lua::Binder& b) {
  b.Module("Game")
      .StaticClass("PokerUtils")
      .Function("FindHitTargetIndexInList",
                [](gh::ui::GList& list, gh::ui::EventContext& context) {
                  return PokerUtils::FindHitTargetIndexInList(list, context);
                })
      .Function("SelectMultiInList", &PokerUtils::SelectMultiInList)
      .Function("GetAllSelectedItemInList", &PokerUtils::GetAllSelectedItemInList)
      .Function("ShowCardListEasingAnimation", &PokerUtils::ShowCardListEasingAnimation);
}

}  // namespace Game
