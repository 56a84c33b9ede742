#pragma once
// The base of toast classes: a label the UI module shows on the toast layer
// for a while. OnToastInit is the module's toast initialisation (the toast
// takes no touches); subclasses extend it.
#include "platform/ui/glabel.h"

namespace gh {

class ToastLabel : public ui::GLabel {
 public:
  virtual void OnToastInit() { SetTouchable(false); }
};

}  // namespace gh
