#pragma once
namespace gh::lua {
class State;
}

namespace Game {

// The engine module for scripts: Engine.Application (Quit, targetFrameRate,
// version, platform, persistentDataPath, patchDirectory) and Engine.Time (time, deltaTime, unscaledTime,
// frameCount, realtimeSinceStartup).
void BindEngineLua(gh::lua::State& state);

}  // namespace Game
