/*
 * Shows one thing at a time. SetURL clears the old content, then sends package URLs through the
 * registry to an image or a component, and takes other text as a texture name; failures are logged
 * and leave the loader empty. The display is a container whose first child is an image, hidden
 * unless a texture is shown, with a component placed after it. image_ is made together with the
 * container, so SetURL and SetColor call displayObject() before they use it.
 */
#include "platform/ui/gloader.h"

#include "platform/log/logger.h"
#include "platform/ui/gcomponent.h"
#include "platform/ui/json_fields.h"
#include "platform/ui/package_item.h"
#include "platform/ui/package_registry.h"
#include "platform/ui/package_url.h"
#include "platform/ui/toolkit.h"

namespace gh::ui {

namespace {
const Logger& LoaderLog() {
  static const Logger logger("UI");
  return logger;
}
}  // namespace

GLoader::GLoader() : GObject(ObjectType::Loader) {}

GLoader::~GLoader() {
  ClearContent();
}

std::unique_ptr<DisplayObject> GLoader::CreateDisplayObject() {
  return std::make_unique<DisplayObject>(DisplayKind::Container);
}

void GLoader::OnDisplayObjectCreated(DisplayObject& display) {
  image_ = std::make_unique<DisplayObject>(DisplayKind::Image);
  image_->SetOwner(this);
  image_->visible = false;
  image_->color = color_;
  image_->width = width(), image_->height = height();
  display.AddChildAt(*image_, 0);
}

const std::string& GLoader::image() const {
  static const std::string kNone;
  return image_ && image_->visible ? image_->image : kNone;
}

void GLoader::SetColor(Color color) {
  color_ = color;
  displayObject();
  image_->color = color;
}

void GLoader::ClearContent() {
  if (image_) image_->visible = false, image_->image.clear();
  if (component_) {
    // Moved out first, so code that runs during Dispose already sees no component.
    auto old = std::move(component_);
    old->Dispose();
  }
}

void GLoader::SetURL(std::string_view url) {
  // An unchanged URL is not loaded again, even after a failure, because url_ keeps it; set an
  // empty one in between to retry.
  if (url == url_) return;
  url_ = url;
  displayObject();
  ClearContent();
  if (url_.empty()) return;
  if (url_.rfind(kURLPrefix, 0) == 0) {
    Toolkit* toolkit = Toolkit::Instance();
    const PackageItem* item = toolkit ? toolkit->packages().GetItemByURL(url_) : nullptr;
    if (!item) {
      LoaderLog().Warning("loader: UI item {0} not found", url_);
      return;
    }
    if (item->type == PackageItemType::Image) {
      image_->image = item->file;
      image_->visible = true;
    } else if (item->type == PackageItemType::Component) {
      try {
        auto made = toolkit->packages().CreateObjectFromURL(url_);
        if (auto* com = dynamic_cast<GComponent*>(made.get())) {
          // Ownership passes over once the cast has succeeded; an object of another kind is
          // destroyed with made.
          made.release();
          component_.reset(com);
          displayObject().AddChildAt(com->displayObject(), 1);
          com->SetSize(width(), height());
        }
      } catch (const std::exception& e) {
        LoaderLog().Warning("loader: {0}", e.what());
      }
    }
    return;
  }
  if (!IsValidResourceName(url_)) {
    LoaderLog().Warning("loader: invalid resource name {0}", url_);
    return;
  }
  image_->image = url_;
  image_->visible = true;
}

void GLoader::HandleSizeChanged() {
  // A size may be set before any display exists; OnDisplayObjectCreated then takes the current
  // size.
  if (image_) image_->width = width(), image_->height = height();
  if (component_) component_->SetSize(width(), height());
}

void GLoader::HandleDispose() {
  ClearContent();
}

void GLoader::Setup(const nlohmann::json& d) {
  GObject::Setup(d);
  using namespace json_fields;
  if (Has(d, "color")) {
    auto c = ParseColor(String(d, "color"));
    if (!c) throw PackageError("field 'color' must be #rrggbb or #aarrggbb");
    SetColor(*c);
  }
  if (Has(d, "url")) SetURL(String(d, "url"));
}

}  // namespace gh::ui
