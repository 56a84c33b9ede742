#pragma once
namespace gh::lua {
class Binder;
}

namespace Game {

// ClickEvent at the root, and its callback factory ClickEvent.VoidDelegate.
void RegisterClickEventLua(gh::lua::Binder& b);

}  // namespace Game
