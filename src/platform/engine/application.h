#pragma once
// What the engine knows about the running application: frame rate, screen
// sleep, quit requests, version and folders.
#include <string>

namespace gh {

struct SleepTimeout {
  static constexpr int NeverSleep = -1;
  static constexpr int SystemSetting = -2;
};

struct ScreenInfo {
  int width = 1920;
  int height = 1080;
  float dpi = 320;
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
