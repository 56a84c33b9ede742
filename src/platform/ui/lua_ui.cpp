// Lua bindings of the UI toolkit, module "UI": objects and widgets,
// packages, the root, events, tweens, transitions and their enumerations
// and callback kinds.
//
//   UI.UIPackage.AddPackage("Lobby")
//   local view = UI.UIPackage.CreateObjectFromURL("ui://Lobby/Main")
//   UI.GRoot.inst:AddChild(view)
//   local start = view:GetChild("start")          -- shown as its own class (GButton)
//   start.title = "Go"
//   start.onClick:Add(function(context) print(context.inputEvent.x) end)
//   start:FireClick()
//   UI.GTween.To(0, 1, 0.3):SetTarget(view, UI.TweenPropType.Alpha):SetEase(UI.EaseType.QuadOut)
//
// Objects a script makes belong to the toolkit until added to a component;
// a disposed object raises "attempt to use a destroyed UI.GButton".
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/lua/bind.h"
#include "platform/lua/payload.h"
#include "platform/ui/filter.h"
#include "platform/ui/gbutton.h"
#include "platform/ui/gimage.h"
#include "platform/ui/glabel.h"
#include "platform/ui/glist.h"
#include "platform/ui/gloader.h"
#include "platform/ui/gprogressbar.h"
#include "platform/ui/groot.h"
#include "platform/ui/gtextfield.h"
#include "platform/ui/gtextinput.h"
#include "platform/ui/gtween.h"
#include "platform/ui/html_button.h"
#include "platform/ui/lua_ui.h"
#include "platform/ui/toolkit.h"
#include "platform/ui/transition.h"

namespace gh::ui {
namespace {

// Called by the bindings when a script uses them, not while they are registered. Throwing here
// lets them chain calls such as Running().packages() without a null check.
Toolkit& Running() {
  Toolkit* toolkit = Toolkit::Instance();
  if (!toolkit) throw std::runtime_error("the UI toolkit is not running");
  return *toolkit;
}

// Moves the object into the toolkit's keeping and gives the binding a plain reference to return.
// Without it the unique_ptr would destroy the object at the end of the binding, just as the script
// receives it.
GObject& Held(std::unique_ptr<GObject> object) {
  return Running().Hold(std::move(object));
}

// Each pair ties the name a script writes to a C++ enumerator, so the values follow the enum if it
// is reordered. An enumerator added in C++ stays unknown to scripts until it gets a pair here.
void BindEnums(const lua::ModuleBuilder& ui) {
  ui.Enum<ButtonMode>(
      "ButtonMode",
      {{"Common", ButtonMode::Common}, {"Check", ButtonMode::Check}, {"Radio", ButtonMode::Radio}});
  // None is also what SetTarget on a tweener passes when a script leaves the property out.
  ui.Enum<TweenPropType>("TweenPropType", {{"None", TweenPropType::None},
                                           {"X", TweenPropType::X},
                                           {"Y", TweenPropType::Y},
                                           {"Width", TweenPropType::Width},
                                           {"Height", TweenPropType::Height},
                                           {"ScaleX", TweenPropType::ScaleX},
                                           {"ScaleY", TweenPropType::ScaleY},
                                           {"Scale", TweenPropType::Scale},
                                           {"Rotation", TweenPropType::Rotation},
                                           {"Alpha", TweenPropType::Alpha},
                                           {"Progress", TweenPropType::Progress}});
  ui.Enum<EaseType>("EaseType", {{"Linear", EaseType::Linear},
                                 {"SineIn", EaseType::SineIn},
                                 {"SineOut", EaseType::SineOut},
                                 {"SineInOut", EaseType::SineInOut},
                                 {"QuadIn", EaseType::QuadIn},
                                 {"QuadOut", EaseType::QuadOut},
                                 {"QuadInOut", EaseType::QuadInOut},
                                 {"CubicIn", EaseType::CubicIn},
                                 {"CubicOut", EaseType::CubicOut},
                                 {"CubicInOut", EaseType::CubicInOut},
                                 {"QuartIn", EaseType::QuartIn},
                                 {"QuartOut", EaseType::QuartOut},
                                 {"QuartInOut", EaseType::QuartInOut},
                                 {"QuintIn", EaseType::QuintIn},
                                 {"QuintOut", EaseType::QuintOut},
                                 {"QuintInOut", EaseType::QuintInOut},
                                 {"ExpoIn", EaseType::ExpoIn},
                                 {"ExpoOut", EaseType::ExpoOut},
                                 {"ExpoInOut", EaseType::ExpoInOut},
                                 {"CircIn", EaseType::CircIn},
                                 {"CircOut", EaseType::CircOut},
                                 {"CircInOut", EaseType::CircInOut},
                                 {"ElasticIn", EaseType::ElasticIn},
                                 {"ElasticOut", EaseType::ElasticOut},
                                 {"ElasticInOut", EaseType::ElasticInOut},
                                 {"BackIn", EaseType::BackIn},
                                 {"BackOut", EaseType::BackOut},
                                 {"BackInOut", EaseType::BackInOut},
                                 {"BounceIn", EaseType::BounceIn},
                                 {"BounceOut", EaseType::BounceOut},
                                 {"BounceInOut", EaseType::BounceInOut}});
  ui.Enum<ListLayoutType>("ListLayoutType", {{"SingleColumn", ListLayoutType::SingleColumn},
                                             {"SingleRow", ListLayoutType::SingleRow},
                                             {"FlowHorizontal", ListLayoutType::FlowHorizontal},
                                             {"FlowVertical", ListLayoutType::FlowVertical}});
  ui.Enum<ListSelectionMode>("ListSelectionMode",
                             {{"Single", ListSelectionMode::Single},
                              {"Multiple", ListSelectionMode::Multiple},
                              {"MultipleSingleClick", ListSelectionMode::MultipleSingleClick},
                              {"None", ListSelectionMode::None}});
  ui.Enum<TextDirection>("TextDirection", {{"Undetermined", TextDirection::Undetermined},
                                           {"LeftToRight", TextDirection::LeftToRight},
                                           {"RightToLeft", TextDirection::RightToLeft}});
}

// Registers the callback signatures first, then the event objects handed to listeners, and last
// the listener that takes such callbacks.
void BindEvents(const lua::ModuleBuilder& ui) {
  ui.CallbackKind<void()>("EventCallback0");
  // Add, Remove and Set of a listener take this kind, so a script function gets the EventContext
  // as its one argument.
  ui.CallbackKind<void(EventContextPtr)>("EventCallback1");
  ui.CallbackKind<void(int, GObject*)>("ListItemRenderer");
  ui.CallbackKind<void()>("GTweenCallback");
  // OnUpdate and OnComplete both take this kind, so one function can serve several tweens by
  // reading value from the tweener it is given.
  ui.CallbackKind<void(GTweenerPtr)>("GTweenCallback1");
  // A plain () callback is the engine's action kind; scripts pass functions.
  ui.Class<InputEvent>("InputEvent")
      .Property("x", &InputEvent::x)
      .Property("y", &InputEvent::y)
      .Property("touchId", &InputEvent::touchId)
      .Property("position", &InputEvent::position);
  // The type goes out as text, through ToString, so scripts compare strings rather than enum
  // values. Sender and initiator are unwrapped by Get() at each read, so a script gets the object
  // and not its handle.
  ui.Class<EventContext>("EventContext")
      .Property("type", [](EventContext& c) { return std::string(ToString(c.type)); })
      .Property("sender", [](EventContext& c) { return c.sender.Get(); })
      .Property("initiator", [](EventContext& c) { return c.initiator.Get(); })
      .Property("inputEvent", [](EventContext& c) { return c.inputEvent; })
      .Property("data", [](EventContext& c) { return c.data; })
      .Property("isDefaultPrevented", &EventContext::isDefaultPrevented)
      .Function("StopPropagation", &EventContext::StopPropagation)
      .Function("PreventDefault", &EventContext::PreventDefault);
  // Kept in a variable because the lifetime hook is set through info() before the members are
  // chained on.
  auto listener = ui.Class<EventListener>("EventListener");
  // A listener is part of the object that raises its events, and scripts get it by reference. This
  // hook gives the binder the owner's Lifetime, so a listener a script has kept, as in local l =
  // button.onClick, can be tied to the button rather than to itself.
  listener.info().ownerLifetime = [](const void* p) -> std::shared_ptr<Lifetime> {
    return static_cast<const EventListener*>(p)->ownerLifetime;
  };
  // Remove hands over only the callback's id(), not the callback itself. Passing the same function
  // again therefore removes it only when both wrappers carry the same id.
  listener.Function("Add", [](EventListener& l, EventCallback1 f) { l.Add(std::move(f)); })
      .Function("Remove", [](EventListener& l, EventCallback1 f) { return l.Remove(f.id()); })
      .Function("Set", [](EventListener& l, EventCallback1 f) { l.Set(std::move(f)); })
      .Function("Clear", &EventListener::Clear)
      .Property("isEmpty", &EventListener::isEmpty)
      .Function("Count", &EventListener::Count);
}

// Bases are registered before the classes that name them as second template argument: GObject,
// then GComponent, then GLabel, then GButton. A new widget goes after its base and inherits the
// members bound there, so GButton has title without binding it again.
void BindObjects(const lua::ModuleBuilder& ui) {
  // The event properties spell out -> EventListener& because a lambda's deduced return type would
  // drop the reference and try to copy the listener; a callback added to a copy would not reach
  // the object. SetXY and SetPosition are two names for one method, and Center() with no argument
  // passes false.
  ui.Class<GObject>("GObject")
      .Property(
          "name", [](GObject& o) { return o.name; },
          [](GObject& o, std::string n) { o.name = std::move(n); })
      .Property("x", &GObject::x, &GObject::SetX)
      .Property("y", &GObject::y, &GObject::SetY)
      .Property("width", &GObject::width, &GObject::SetWidth)
      .Property("height", &GObject::height, &GObject::SetHeight)
      .Property("alpha", &GObject::alpha, &GObject::SetAlpha)
      .Property("rotation", &GObject::rotation, &GObject::SetRotation)
      .Property("visible", &GObject::visible, &GObject::SetVisible)
      .Property("touchable", &GObject::touchable, &GObject::SetTouchable)
      .Property("sortingOrder", &GObject::sortingOrder, &GObject::SetSortingOrder)
      .Property("text", &GObject::text, [](GObject& o, std::string t) { o.SetText(t); })
      .Property("icon", &GObject::icon, [](GObject& o, std::string t) { o.SetIcon(t); })
      .Property("parent", &GObject::parent)
      .Property("onStage", &GObject::onStage)
      .Property("isDisposed", &GObject::isDisposed)
      .Property("resourceURL", &GObject::resourceURL)
      .Property("onClick", [](GObject& o) -> EventListener& { return o.onClick(); })
      .Property("onTouchBegin", [](GObject& o) -> EventListener& { return o.onTouchBegin(); })
      .Property("onTouchEnd", [](GObject& o) -> EventListener& { return o.onTouchEnd(); })
      .Property("onAddedToStage", [](GObject& o) -> EventListener& { return o.onAddedToStage(); })
      .Property("onRemovedFromStage",
                [](GObject& o) -> EventListener& { return o.onRemovedFromStage(); })
      .Function("SetXY", &GObject::SetPosition)
      .Function("SetPosition", &GObject::SetPosition)
      .Function("SetSize", &GObject::SetSize)
      .Function("SetScale", &GObject::SetScale)
      .Function("SetPivot", &GObject::SetPivot)
      .Function(
          "Center",
          [](GObject& o, std::optional<bool> restraint) { o.Center(restraint.value_or(false)); })
      .Function("LocalToGlobal", &GObject::LocalToGlobal)
      .Function("GlobalToLocal", &GObject::GlobalToLocal)
      .Function("RemoveFromParent", &GObject::RemoveFromParent)
      .Function("Dispose", &GObject::Dispose)
      .Function("SetBlur",
                [](GObject& o, float size) {
                  // Gives null both when there is no filter and when the filter is of another
                  // class, so one test covers the two cases.
                  auto blur = std::dynamic_pointer_cast<BlurFilter>(o.filter());
                  if (!blur) {
                    blur = std::make_shared<BlurFilter>();
                    // Replaces whatever filter was there. The pointer is shared, so the size
                    // written below reaches the filter just handed over.
                    o.SetFilter(blur);
                  }
                  // A second SetBlur changes the filter in place: SetBlur(4) then SetBlur(8)
                  // leaves one BlurFilter of size 8. SetBlur(0) leaves it installed with size 0;
                  // ClearFilter takes it off.
                  blur->blurSize = size;
                })
      .Function("ClearFilter", [](GObject& o) { o.SetFilter(nullptr); });

  ui.Class<GComponent, GObject>("GComponent")
      .Property("numChildren", &GComponent::numChildren)
      .Property("opaque", &GComponent::opaque, &GComponent::SetOpaque)
      .Function("GetChild", [](GComponent& c, std::string_view name) { return c.GetChild(name); })
      .Function("GetChildAt", &GComponent::GetChildAt)
      .Function("GetChildIndex",
                [](GComponent& c, GObject& child) { return c.GetChildIndex(child); })
      .Function("AddChild",
                [](GComponent& c, GObject& child) -> GObject& { return c.AddChild(child); })
      .Function("AddChildAt",
                [](GComponent& c, GObject& child, int index) -> GObject& {
                  return c.AddChildAt(child, index);
                })
      .Function("RemoveChild",
                [](GComponent& c, GObject& child, std::optional<bool> dispose) {
                  // RemoveChild gives ownership back as a unique_ptr. Letting it go here would
                  // destroy an object the script still refers to, since it passed that very child
                  // in.
                  auto owned = c.RemoveChild(child);
                  // Nothing came back, so there is nothing to hold, and the dispose flag has no
                  // effect either.
                  if (!owned) return;
                  GObject& held = Held(std::move(owned));
                  // Disposal comes after the hand-over, so the object is disposed while the
                  // toolkit holds it and is not deleted by this binding. A left-out dispose counts
                  // as false: after c:RemoveChild(x), x can be added elsewhere.
                  if (dispose.value_or(false)) held.Dispose();
                })
      .Function("RemoveChildren", [](GComponent& c) { c.RemoveChildren(); })
      .Function("GetTransition", &GComponent::GetTransition)
      .Function("EnsureBoundsCorrect", &GComponent::EnsureBoundsCorrect);

  auto transition = ui.Class<Transition>("Transition");
  // Scripts get transitions from GetTransition and do not own them. The hook asks owner() for its
  // LifetimeToken, so a transition kept by a script follows its component's lifetime, as a
  // listener follows its object's.
  transition.info().ownerLifetime = [](const void* p) -> std::shared_ptr<Lifetime> {
    return static_cast<const Transition*>(p)->owner().LifetimeToken();
  };
  transition.Property("name", [](Transition& t) { return t.name; })
      .Property("playing", &Transition::playing)
      .Function("Play",
                [](Transition& t, std::optional<Callback<void()>> done) {
                  // With no function given, Play gets an empty Callback, so it must accept one
                  // that cannot be called.
                  t.Play(done.value_or(Callback<void()>{}));
                })
      .Function("Stop", [](Transition& t, std::optional<bool> complete) {
        // Stop() counts as Stop(true), the opposite of Kill on tweens, where a left-out argument
        // means false.
        t.Stop(complete.value_or(true));
      });

  // inst asks for the root through Running() instead of keeping it, so it follows the current
  // toolkit and throws when there is none.
  ui.Class<GRoot, GComponent>("GRoot")
      .StaticProperty("inst", []() -> GRoot& { return Running().root(); })
      .Function("ShowModalWait", &GRoot::ShowModalWait)
      .Function("CloseModalWait", &GRoot::CloseModalWait);

  ui.Class<GImage, GObject>("GImage").Property(
      "image", &GImage::image, [](GImage& i, std::string s) { i.SetImage(std::move(s)); });
  ui.Class<GGraph, GObject>("GGraph").Property("color", &GGraph::color, &GGraph::SetColor);
  ui.Class<GTextField, GObject>("GTextField")
      .Property("ubbEnabled", &GTextField::ubbEnabled, &GTextField::SetUBBEnabled)
      .Property("maxWidth", &GTextField::maxWidth, &GTextField::SetMaxWidth)
      .Property(
          "fontSize", [](GTextField& t) { return t.textFormat().size; },
          [](GTextField& t, int size) {
            // The format is copied, changed and set as a whole: the other fields keep their
            // values, and the change passes through SetTextFormat instead of going around it.
            TextFormat f = t.textFormat();
            f.size = size;
            t.SetTextFormat(f);
          })
      .Function("SetVar",
                [](GTextField& t, std::string_view k, std::string_view v) -> GTextField& {
                  // Returns the field, so a script can write t:SetVar("a", "1"):SetVar("b",
                  // "2"):FlushVars().
                  return t.SetVar(k, v);
                })
      .Function("FlushVars", &GTextField::FlushVars);
  // Binds nothing of its own; the entry gives rich text its own class name in scripts, with the
  // members of GTextField.
  ui.Class<GRichTextField, GTextField>("GRichTextField");
  ui.Class<GTextInput, GTextField>("GTextInput")
      .Property("promptText", &GTextInput::promptText,
                [](GTextInput& t, std::string p) { t.SetPromptText(p); })
      .Property("editable", &GTextInput::editable, &GTextInput::SetEditable)
      .Property("maxLength", &GTextInput::maxLength, &GTextInput::SetMaxLength)
      .Property("onChanged", [](GTextInput& t) -> EventListener& { return t.onChanged(); })
      .Function("ReplaceText", [](GTextInput& t, std::string_view text) {
        // InputTextField::ReplaceText cuts the text to its maxLength and raises its onChanged only
        // if the text differs. Without an input field the call does nothing.
        if (InputTextField* input = t.inputTextField()) input->ReplaceText(text);
      });
  ui.Class<GLoader, GObject>("GLoader").Property("url", &GLoader::url,
                                                 [](GLoader& l, std::string u) { l.SetURL(u); });
  ui.Class<GLabel, GComponent>("GLabel")
      .Property("title", &GLabel::title, [](GLabel& l, std::string t) { l.SetTitle(t); })
      .Function("GetTextField", &GLabel::GetTextField);
  // changeStateOnClick is a plain field, so setting it only stores the flag; selected and mode go
  // through setters.
  ui.Class<GButton, GLabel>("GButton")
      .Property("selected", &GButton::selected, &GButton::SetSelected)
      .Property("mode", &GButton::mode, &GButton::SetMode)
      .Property(
          "changeStateOnClick", [](GButton& b) { return b.changeStateOnClick; },
          [](GButton& b, bool v) { b.changeStateOnClick = v; })
      .Property("onChanged", [](GButton& b) -> EventListener& { return b.onChanged(); })
      .Function("FireClick", &GButton::FireClick);
  ui.Class<GProgressBar, GComponent>("GProgressBar")
      .Property("value", &GProgressBar::value, &GProgressBar::SetValue)
      .Property("max", &GProgressBar::max, &GProgressBar::SetMax)
      .Property("min", &GProgressBar::min, &GProgressBar::SetMin)
      .Function("TweenValue", &GProgressBar::TweenValue);
  // itemRenderer, defaultItem and selectionMode are plain fields: assigning them stores the value
  // and starts no work in the list. The item count, layout, gaps and selected index go through
  // setters instead.
  ui.Class<GList, GComponent>("GList")
      .Property("numItems", &GList::numItems, &GList::SetNumItems)
      .Property(
          "itemRenderer", [](GList& l) { return l.itemRenderer; },
          [](GList& l, ListItemRenderer r) { l.itemRenderer = std::move(r); })
      .Property(
          "defaultItem", [](GList& l) { return l.defaultItem; },
          [](GList& l, std::string u) { l.defaultItem = std::move(u); })
      .Property("layout", &GList::layout, &GList::SetLayout)
      .Property("columnCount", &GList::columnCount, &GList::SetColumnCount)
      .Property("columnGap", &GList::columnGap, &GList::SetColumnGap)
      .Property("lineGap", &GList::lineGap, &GList::SetLineGap)
      .Property(
          "selectionMode", [](GList& l) { return l.selectionMode; },
          [](GList& l, ListSelectionMode m) { l.selectionMode = m; })
      .Property("selectedIndex", &GList::selectedIndex, &GList::SetSelectedIndex)
      .Property("onClickItem", [](GList& l) -> EventListener& { return l.onClickItem(); })
      .Function("AddSelection",
                [](GList& l, int i, std::optional<bool> scroll) {
                  // AddSelection(i) without the second argument passes scroll as false.
                  l.AddSelection(i, scroll.value_or(false));
                })
      .Function("RemoveSelection", &GList::RemoveSelection)
      .Function("ClearSelection", &GList::ClearSelection)
      .Function("GetSelection", &GList::GetSelection)
      .Function("AddItemFromPool",
                [](GList& l, std::optional<std::string> url) -> GObject& {
                  // A left-out url reaches the list as an empty string, so nil and "" mean the
                  // same. The temporary from value_or lives until the call returns.
                  return l.AddItemFromPool(url.value_or(""));
                })
      .Function("RemoveChildrenToPool", [](GList& l) { l.RemoveChildrenToPool(); })
      .Function("ChildIndexAt", &GList::ChildIndexAt);
}

// UIPackage and UIConfig have no object behind them: their functions go through Running() when
// called, so they work on the current toolkit's packages and config and throw when none runs. The
// GTween functions are bound without that check.
void BindPackagesAndTweens(const lua::ModuleBuilder& ui) {
  ui.StaticClass("UIPackage")
      .Function("AddPackage", [](std::string_view name) { Running().packages().AddPackage(name); })
      .Function("RemovePackage",
                [](std::string_view name) { return Running().packages().RemovePackage(name); })
      .Function(
          "IsLoaded",
          [](std::string_view name) { return Running().packages().GetByName(name) != nullptr; })
      .Function("CreateObject",
                [](std::string_view pkg, std::string_view item) -> GObject& {
                  // The new object goes to the toolkit at once, so one that a script never adds to
                  // a component still has an owner.
                  return Held(Running().packages().CreateObject(pkg, item));
                })
      .Function("CreateObjectFromURL",
                [](std::string_view url) -> GObject& {
                  return Held(Running().packages().CreateObjectFromURL(url));
                })
      .StaticProperty(
          "branch", [] { return Running().packages().branch(); },
          [](std::string b) { Running().packages().SetBranch(b); });
  // The setters write straight into the running toolkit's config, so a change counts for code that
  // reads the field afterwards. htmlButtonResource is the same field as
  // UI.Utils.HtmlButton.resource, and the last write through either name wins.
  ui.StaticClass("UIConfig")
      .StaticProperty(
          "globalModalWaiting", [] { return Running().config().globalModalWaiting; },
          [](std::string v) { Running().config().globalModalWaiting = std::move(v); })
      .StaticProperty(
          "windowModalWaiting", [] { return Running().config().windowModalWaiting; },
          [](std::string v) { Running().config().windowModalWaiting = std::move(v); })
      .StaticProperty(
          "buttonSound", [] { return Running().config().buttonSound; },
          [](std::string v) { Running().config().buttonSound = std::move(v); })
      .StaticProperty(
          "baseTextDirection", [] { return Running().config().baseTextDirection; },
          [](TextDirection d) { Running().config().baseTextDirection = d; })
      .StaticProperty(
          "htmlButtonResource", [] { return Running().config().htmlButtonResource; },
          [](std::string v) { Running().config().htmlButtonResource = std::move(v); });

  // Tweeners are shared with the tween that runs them: methods return the
  // tweener so calls chain.
  ui.Class<GTweener>("GTweener")
      .Property("value", &GTweener::value)
      .Property("startValue", &GTweener::startValue)
      .Property("endValue", &GTweener::endValue)
      .Property("duration", &GTweener::duration)
      .Property("isActive", &GTweener::isActive)
      .Function("SetEase",
                [](GTweenerPtr t, EaseType e) {
                  // t is a shared pointer taken by value, so the tweener stays alive for this call
                  // and the returned copy keeps it alive for the next one in the chain.
                  t->SetEase(e);
                  return t;
                })
      .Function("SetDelay",
                [](GTweenerPtr t, float d) {
                  t->SetDelay(d);
                  return t;
                })
      .Function("SetTarget",
                [](GTweenerPtr t, GObject* target, std::optional<TweenPropType> prop) {
                  // prop may be left out: SetTarget(view) ties the tween to view with None as its
                  // property.
                  t->SetTarget(target, prop.value_or(TweenPropType::None));
                  return t;
                })
      .Function("OnUpdate",
                [](GTweenerPtr t, GTweenCallback1 f) {
                  t->OnUpdate(std::move(f));
                  return t;
                })
      .Function("OnComplete",
                [](GTweenerPtr t, GTweenCallback1 f) {
                  // The callback gets the tweener, as in OnUpdate; a Lua function that declares no
                  // parameter simply ignores it.
                  t->OnComplete(std::move(f));
                  return t;
                })
      .Function("Kill", [](GTweenerPtr t, std::optional<bool> complete) {
        // Returns what Kill returns, not t, so it ends a chain. A left-out complete counts as
        // false.
        return t->Kill(complete.value_or(false));
      });
  ui.StaticClass("GTween")
      .Function("To", &GTween::To)
      .Function("DelayedCall", &GTween::DelayedCall)
      .Function("Kill",
                [](GObject* target, std::optional<bool> complete) {
                  // Works by target rather than by tweener: GTween.Kill(view) passes complete as
                  // false, GTween.Kill(view, true) as true.
                  return GTween::Kill(target, complete.value_or(false));
                })
      .Function("IsTweening", [](GObject* target) { return GTween::IsTweening(target); });
}

}  // namespace

// Builds the module in order of use: enumerations and callback kinds come before the widget
// classes whose properties and functions take them. Running() is called only inside the bound
// functions, not during this registration.
void RegisterUILua(lua::Binder& b) {
  lua::ModuleBuilder ui = b.Module("UI");
  lua::RegisterPayloadType<GObject*>(b.context());
  BindEnums(ui);
  BindEvents(ui);
  BindObjects(ui);
  BindPackagesAndTweens(ui);
  // The toolkit's utilities: the button of HTML texts.
  ui.Module("Utils")
      .StaticClass("HtmlButton")
      .Value("CLICK_EVENT", std::string(kHtmlButtonClick))
      .StaticProperty(
          "resource", [] { return Running().config().htmlButtonResource; },
          [](std::string url) { Running().config().htmlButtonResource = std::move(url); })
      .Function("Create", [](std::optional<std::string> value) -> GObject& {
        // A left-out value gives an empty title. CreateHtmlButton returns an owning pointer, so
        // the button goes through Held like the other created objects, and an unset or unsuitable
        // resource throws before anything is held.
        return Held(CreateHtmlButton(Running(), value.value_or("")));
      });
}

}  // namespace gh::ui
