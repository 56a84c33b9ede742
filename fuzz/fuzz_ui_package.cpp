// UI packages come with patches: whatever a package file holds must load
// as a package or be refused with a PackageError, and every item it offers
// must build (or be refused) into objects that lay out, draw and hit-test
// without crashing.
#include <cstdint>
#include <exception>
#include <string_view>

#include "platform/engine/world.h"
#include "platform/ui/display_list.h"
#include "platform/ui/groot.h"
#include "platform/ui/package_error.h"
#include "platform/ui/toolkit.h"

namespace {

struct Fixture {
  gh::World world;
  gh::ui::Toolkit toolkit{world};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Fixture* fixture = new Fixture();  // one toolkit for the whole run
  gh::ui::Toolkit& toolkit = fixture->toolkit;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  gh::ui::UIPackage* package = nullptr;
  try {
    package = &toolkit.packages().AddPackageFromText("Fuzz", text);
  } catch (const gh::ui::PackageError&) {
    return 0;
  }
  for (const auto& item : package->items()) {
    try {
      auto object = toolkit.packages().CreateObject("Fuzz", item->name);
      gh::ui::GObject& shown = toolkit.root().AddChild(std::move(object));
      toolkit.root().EnsureBoundsCorrect();
      std::size_t drawn = 0;
      gh::ui::DisplayList::Walk(toolkit.root().displayObject(),
                                [&](const gh::ui::DrawItem&) { ++drawn; });
      if (drawn == 0) __builtin_trap();  // the root itself is always drawn
      toolkit.root().displayObject().HitTest({shown.width() / 2, shown.height() / 2});
      shown.Dispose();
    } catch (const std::exception&) {
      // Refused items are fine; anything else must not happen.
    }
  }
  toolkit.Update();
  toolkit.packages().RemoveAllPackages();
  return 0;
}
