#pragma once
// The root of the toolkit's tree: always on stage, as large as the screen
// (toolkit coordinates are screen pixels). Objects added to it are drawn
// and receive touches.
#include "platform/ui/gcomponent.h"

namespace gh::ui {

class GRoot : public GComponent {
 public:
  GRoot();

  // Shows the global modal-waiting component over everything (UIConfig);
  // nothing happens when none is set or it cannot be made.
  void ShowModalWait();
  void CloseModalWait();
  bool modalWaiting() const { return static_cast<bool>(modalWait_); }

  // The child at the top; the modal wait stays above whatever is added.
  GObject& AddChildAt(std::unique_ptr<GObject> child, int index) override;
  using GComponent::AddChildAt;

 private:
  ObjectRef<GObject> modalWait_;
};

}  // namespace gh::ui
