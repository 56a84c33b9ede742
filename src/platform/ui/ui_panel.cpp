/*
 * Creates a component from a package, adding the package if needed, and gives it to the toolkit's
 * root, keeping just a reference for disposal.
 */
#include "platform/ui/ui_panel.h"

#include "platform/ui/groot.h"
#include "platform/ui/package_error.h"
#include "platform/ui/toolkit.h"

namespace gh::ui {

void UIPanel::CreateUI() {
  if (ui_) return;
  Toolkit* toolkit = Toolkit::Instance();
  if (!toolkit) throw PackageError("UIPanel: no toolkit is running");
  PackageRegistry& packages = toolkit->packages();
  if (!packages.GetByName(packageName)) packages.AddPackage(packageName);
  auto made = packages.CreateObject(packageName, componentName);
  // Points into the object that is moved to the root below.
  auto* com = dynamic_cast<GComponent*>(made.get());
  if (!com)
    throw PackageError("UIPanel: ui://" + packageName + "/" + componentName +
                       " is not a component");
  com->SetSortingOrder(sortingOrder);
  toolkit->root().AddChild(std::move(made));
  // Set last, so after an exception CreateUI can be tried again.
  ui_ = com;
}

void UIPanel::OnDestroy() {
  if (GComponent* ui = ui_.Get()) ui->Dispose();
  ui_.Reset();
}

}  // namespace gh::ui
