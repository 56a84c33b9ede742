#pragma once
// What the engine knows about the running application: frame rate, screen
// sleep, quit requests, version and folders.
#include <string>

namespace gh {

struct SleepTimeout {
  static constexpr int NeverSleep = -1;
  static constexpr int SystemSetting = -2;
};

// The part of the screen not covered by notches and rounded corners, in
// screen pixels (origin bottom-left). Width or height 0: the whole screen.
struct SafeArea {
  float x = 0, y = 0, width = 0, height = 0;
};

struct ScreenInfo {
  int width = 1920;
  int height = 1080;
  float dpi = 320;
  SafeArea safeArea{};

  // The safe area with the whole screen standing in for an unset one.
  SafeArea EffectiveSafeArea() const {
    if (safeArea.width <= 0 || safeArea.height <= 0)
      return {0, 0, static_cast<float>(width), static_cast<float>(height)};
    return safeArea;
  }
};

struct Application {
  int targetFrameRate = -1;
  int sleepTimeout = SleepTimeout::SystemSetting;
  std::string version = "1.0.0";
  std::string platform = "Android";  // name of the runtime platform value
  std::string persistentDataPath;    // writable folder kept between runs
  std::string temporaryCachePath;
  ScreenInfo screen;
  bool quitRequested = false;
  int exitCode = 0;

  void Quit(int code = 0) {
    quitRequested = true;
    exitCode = code;
  }
};

}  // namespace gh
