/*
 * Registers a creator for each of the three text kinds, so objects the factory makes of those
 * kinds are the host's classes; creators of other kinds are not touched here.
 */
#include "ui/host_text_classes.h"

#include <memory>

#include "platform/ui/object_factory.h"
#include "ui/gcustom_text_field.h"
#include "ui/gcustom_text_input.h"

namespace Game {

void UseHostTextClasses(gh::ui::ObjectFactory& factory) {
  factory.SetKindCreator(gh::ui::ObjectType::Text,
                         [] { return std::make_unique<GCustomTextField>(); });
  factory.SetKindCreator(gh::ui::ObjectType::RichText,
                         [] { return std::make_unique<GCustomRichTextField>(); });
  factory.SetKindCreator(gh::ui::ObjectType::InputText,
                         [] { return std::make_unique<GCustomTextInput>(); });
}

}  // namespace Game
