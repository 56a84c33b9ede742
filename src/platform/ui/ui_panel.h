#pragma once
// A behaviour that shows a package component on the toolkit's root for as
// long as it lives: CreateUI makes the component (adding its package when
// it is not loaded yet), OnDestroy disposes it.
#include <string>

#include "platform/engine/component.h"
#include "platform/engine/object.h"

namespace gh::ui {

class GComponent;

class UIPanel : public Behaviour {
 public:
  std::string packageName;
  std::string componentName;
  int sortingOrder = 0;

  // Makes the component once (PackageError when it cannot); later calls keep it.
  void CreateUI();
  // The component, or null before CreateUI (or once disposed).
  GComponent* ui() const { return ui_.Get(); }

  void OnDestroy() override;

 private:
  ObjectRef<GComponent> ui_;
};

}  // namespace gh::ui
