#pragma once
// Global settings of the toolkit.
#include <string>

#include "platform/math/math.h"
#include "platform/ui/ui_types.h"

namespace gh::ui {

struct UIConfig {
  // Component URL shown over the whole root while the application waits.
  std::string globalModalWaiting;
  // Component URL shown over a window's content while the window waits.
  std::string windowModalWaiting;
  std::string defaultFont;
  // Text fields whose own direction is undetermined take this one.
  TextDirection baseTextDirection = TextDirection::Undetermined;
  // "ui://" sound played when a button is clicked (none when empty).
  std::string buttonSound;
  float buttonSoundVolumeScale = 1;
  // Component URL of the buttons of HTML texts (HtmlButton).
  std::string htmlButtonResource;
  // Colour of the layer under modal windows.
  Color modalLayerColor{0, 0, 0, 0.4f};
};

}  // namespace gh::ui
