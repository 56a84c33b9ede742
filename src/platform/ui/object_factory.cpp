/*
 * Turns package items and their JSON descriptions into trees of UI objects. Build makes an item's
 * object with its children; BuildChild makes one child, either from another item through Build or
 * as a new object of the given type, so the two call each other down the tree with a shared depth
 * count. Both get new objects from NewObject, where registered creators come before the built-in
 * classes. A PackageError raised while a component is filled gets the item's URL put in front.
 */
#include "platform/ui/object_factory.h"

#include <nlohmann/json.hpp>

#include "platform/ui/gbutton.h"
#include "platform/ui/gcomponent.h"
#include "platform/ui/gimage.h"
#include "platform/ui/glabel.h"
#include "platform/ui/glist.h"
#include "platform/ui/gloader.h"
#include "platform/ui/gprogressbar.h"
#include "platform/ui/gtextfield.h"
#include "platform/ui/gtextinput.h"
#include "platform/ui/json_fields.h"
#include "platform/ui/package_error.h"
#include "platform/ui/package_registry.h"
#include "platform/ui/package_url.h"
#include "platform/ui/transition.h"
#include "platform/ui/ui_package.h"

namespace gh::ui {

namespace {
// Build and BuildChild each add one, so items nested through src sit at depths 0, 2, 4 up to 32:
// 17 in a chain, the last with no children.
constexpr int kMaxDepth = 32;
}

// The key is the URL as written, and NewObject searches with item.url(), so a creator takes effect
// only under that exact spelling. An empty creator removes the entry.
void ObjectFactory::SetPackageItemExtension(std::string_view url, ObjectCreator creator) {
  if (!ParseURL(url)) throw std::invalid_argument("invalid UI URL '" + std::string(url) + "'");
  if (creator)
    extensions_[std::string(url)] = std::move(creator);
  else
    extensions_.erase(std::string(url));
}

void ObjectFactory::SetKindCreator(ObjectType kind, ObjectCreator creator) {
  if (creator)
    kinds_[kind] = std::move(creator);
  else
    kinds_.erase(kind);
}

void ObjectFactory::ClearOverrides() {
  extensions_.clear();
  kinds_.clear();
}

// A creator registered for the kind goes first; if it returns null, the built-in class is made
// instead.
std::unique_ptr<GObject> ObjectFactory::NewObject(ObjectType kind) const {
  if (auto it = kinds_.find(kind); it != kinds_.end())
    if (auto made = it->second()) return made;
  switch (kind) {
    case ObjectType::Image:
      return std::make_unique<GImage>();
    case ObjectType::Graph:
      return std::make_unique<GGraph>();
    case ObjectType::Text:
      return std::make_unique<GTextField>();
    case ObjectType::RichText:
      return std::make_unique<GRichTextField>();
    case ObjectType::InputText:
      return std::make_unique<GTextInput>();
    case ObjectType::Loader:
      return std::make_unique<GLoader>();
    case ObjectType::Component:
      return std::make_unique<GComponent>();
    case ObjectType::Button:
      return std::make_unique<GButton>();
    case ObjectType::Label:
      return std::make_unique<GLabel>();
    case ObjectType::ProgressBar:
      return std::make_unique<GProgressBar>();
    case ObjectType::List:
      return std::make_unique<GList>();
    case ObjectType::Root:
      break;
  }
  throw PackageError("a root cannot be made from a package");
}

// An extension for the item's URL comes before a creator for its kind, and one that returns null
// falls through to it.
std::unique_ptr<GObject> ObjectFactory::NewObject(const PackageItem& item) const {
  if (!extensions_.empty())
    if (auto it = extensions_.find(item.url()); it != extensions_.end())
      if (auto made = it->second()) return made;
  return NewObject(item.objectType);
}

std::unique_ptr<GObject> ObjectFactory::Build(const PackageItem& item,
                                              const PackageRegistry& registry) const {
  return Build(item, registry, 0);
}

std::unique_ptr<GObject> ObjectFactory::Build(const PackageItem& item,
                                              const PackageRegistry& registry, int depth) const {
  if (depth > kMaxDepth)
    throw PackageError("UI item '" + item.url() + "': components nest deeper than 32 (a cycle?)");
  if (item.type != PackageItemType::Component && item.type != PackageItemType::Image)
    throw PackageError("UI item '" + item.url() + "' is not a component or an image");
  std::unique_ptr<GObject> object = NewObject(item);
  // A plain pointer to the item, which therefore must outlive the object's use of it.
  object->packageItem = &item;
  object->sourceWidth = item.width, object->sourceHeight = item.height;
  object->name = item.name;
  object->SetSize(item.width, item.height);
  // Images end here, without Setup or ConstructFromXML. A creator may return something other than
  // a GImage, which then gets no image file.
  if (item.type == PackageItemType::Image) {
    if (auto* image = dynamic_cast<GImage*>(object.get())) image->SetImage(item.file);
    return object;
  }
  GComponent* com = object->asCom();
  if (!com) throw PackageError("UI item '" + item.url() + "': its class is not a component");
  try {
    const nlohmann::json& d = item.description;
    static constexpr std::string_view kKeys[] = {"children", "transitions"};
    const nlohmann::json* found[2];
    json_fields::Scan(d, kKeys, found);
    // Children go in before the transitions, as Parse is given the component, and ConstructFromXML
    // comes last so an override finds both in place.
    if (const nlohmann::json* children = found[0]) {
      if (!children->is_array()) json_fields::WrongType("children", "an array");
      for (const auto& child : *children)
        com->AddChild(BuildChild(child, *item.owner, registry, depth + 1));
    }
    if (const nlohmann::json* transitions = found[1]) {
      if (!transitions->is_array()) json_fields::WrongType("transitions", "an array");
      for (const auto& t : *transitions) com->AddTransition(Transition::Parse(t, *com));
    }
    com->Setup(d);
    // Set again after Setup(d), so the item's own name wins.
    com->name = item.name;
    com->ConstructFromXML(d);
  } catch (const PackageError& e) {
    // An error from a nested item already starts with "UI item", so the innermost item stays the
    // one named.
    if (std::string_view(e.what()).rfind("UI item", 0) == 0) throw;
    throw PackageError("UI item '" + item.url() + "': " + e.what());
  }
  return object;
}

// A full URL is looked up across the registry; other text is looked up in the given package, for
// the current branch. BuildChild treats null as not found.
const PackageItem* ObjectFactory::Resolve(std::string_view src, const UIPackage& package,
                                          const PackageRegistry& registry) const {
  if (src.substr(0, kURLPrefix.size()) == kURLPrefix) return registry.GetItemByURL(src);
  return package.GetItem(src, registry.branch());
}

std::unique_ptr<GObject> ObjectFactory::BuildChild(const nlohmann::json& d,
                                                   const UIPackage& package,
                                                   const PackageRegistry& registry,
                                                   int depth) const {
  if (!d.is_object()) throw PackageError("a child must be an object");
  if (depth > kMaxDepth) throw PackageError("children nest deeper than 32");
  static constexpr std::string_view kKeys[] = {"type", "src", "children", "items"};
  const nlohmann::json* found[4];
  json_fields::Scan(d, kKeys, found);
  const nlohmann::json* typeField = found[0];
  if (typeField && !typeField->is_string()) json_fields::WrongType("type", "a string");
  std::string_view type =
      typeField ? std::string_view(typeField->get_ref<const std::string&>()) : "component";
  // The type is checked even when src is given, though the item then decides the class.
  auto kind = ParseObjectType(type);
  if (!kind || *kind == ObjectType::Root)
    throw PackageError("unknown child type '" + std::string(type) + "'");
  std::unique_ptr<GObject> object;
  const nlohmann::json* srcField = found[1];
  if (srcField) {
    if (!srcField->is_string()) json_fields::WrongType("src", "a string");
    const std::string& src = srcField->get_ref<const std::string&>();
    const PackageItem* item = Resolve(src, package, registry);
    if (!item) throw PackageError("child source '" + src + "' not found");
    object = Build(*item, registry, depth + 1);
  } else {
    object = NewObject(*kind);
    // Lists are left out because their content comes from "items", below.
    if (GComponent* com = object->asCom(); com && *kind != ObjectType::List) {
      if (const nlohmann::json* children = json_fields::Find(d, "children")) {
        if (!children->is_array()) json_fields::WrongType("children", "an array");
        for (const auto& child : *children)
          com->AddChild(BuildChild(child, package, registry, depth + 1));
      }
    }
  }
  // Runs after Build has set up the item, so the child's own description is applied on top.
  object->Setup(d);
  if (auto* list =
          object->type() == ObjectType::List ? dynamic_cast<GList*>(object.get()) : nullptr) {
    // Must follow Setup, which reads the description; a bare name is then joined with this
    // package's name.
    if (!list->defaultItem.empty() && list->defaultItem.rfind(kURLPrefix, 0) != 0)
      list->defaultItem = MakeURL(package.name(), list->defaultItem);
    if (const nlohmann::json* items = found[3]) {
      if (!items->is_array()) json_fields::WrongType("items", "an array");
      for (const auto& entry : *items) {
        // A string entry "Row" becomes {"src": "Row"}; an object is copied, so a default src can
        // be added without touching the description.
        nlohmann::json desc = entry.is_string() ? nlohmann::json{{"src", entry}} : entry;
        if (!desc.is_object()) throw PackageError("a list item must be a URL or an object");
        if (!desc.contains("src")) {
          if (list->defaultItem.empty())
            throw PackageError("a list item needs 'src' or the list a 'defaultItem'");
          desc["src"] = list->defaultItem;
        }
        list->AddChild(BuildChild(desc, package, registry, depth + 1));
      }
    }
  }
  // For a component made from src, Build has already made this call with the item's description.
  if (GComponent* com = object->asCom(); com && !srcField) com->ConstructFromXML(d);
  return object;
}

}  // namespace gh::ui
