#pragma once
namespace gh::lua {
class Binder;
}

namespace Game {

// ClickEvent at the root; its callback factory ClickEvent.VoidDelegate
// apart, as the last module of the binding.
void RegisterClickEventLua(gh::lua::Binder& b);
void RegisterClickEventDelegateLua(gh::lua::Binder& b);

}  // namespace Game
