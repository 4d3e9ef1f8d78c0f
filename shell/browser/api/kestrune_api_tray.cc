/*
 * Exposes a notification-area icon to script as the Tray class. Script calls enter through the
 * template table near the end, pass the alive check where they need the icon, have their arguments
 * converted, and are forwarded to the native TrayIcon. Desktop events travel the other way: the
 * icon notifies the Tray as its observer, and the Tray emits a named script event on its wrapper.
 * Both directions depend on tray_icon_, which is set from construction until destroy() and null
 * afterwards. Failures reach script as exceptions, so a native method that has thrown returns at
 * once or with a placeholder value.
 */
#include "shell/browser/api/kestrune_api_tray.h"

#include <algorithm>
#include <iterator>

#include "gin/object_template_builder.h"
#include "shell/browser/api/kestrune_api_menu.h"
#include "shell/browser/browser.h"
#include "shell/common/api/kestrune_api_native_image.h"
#include "shell/common/gin_converters/accelerator_converter.h"
#include "shell/common/gin_converters/gfx_converter.h"
#include "shell/common/gin_converters/image_converter.h"
#include "shell/common/gin_helper/dictionary.h"
#include "shell/common/gin_helper/error_thrower.h"
#include "shell/common/gin_helper/event_emitter_caller.h"
#include "shell/common/node_bindings.h"

namespace kestrune::api {

// gin tells wrapped types apart by the address of this object, so the class needs exactly one
// definition of it.
gin::WrapperInfo Tray::kWrapperInfo = {gin::kEmbedderNativeGin};

namespace {

// Sorted by name, for the lookup by bisection.
constexpr std::pair<std::string_view, TrayIcon::IconType> kBalloonIconTypes[] =
    {{"custom", TrayIcon::IconType::kCustom},
     {"error", TrayIcon::IconType::kError},
     {"info", TrayIcon::IconType::kInfo},
     {"none", TrayIcon::IconType::kNone},
     {"warning", TrayIcon::IconType::kWarning}};

// Leaves out untouched when the name is unknown, so the caller must choose its own fallback. For
// "info" the search stops at index 2 and matches; for "large" it stops at index 3, "none", which
// differs, so the result is false.
bool BalloonIconTypeFromString(const std::string& name,
                               TrayIcon::IconType* out) {
  // A new name must be inserted in its alphabetical place, or the bisection can miss entries that
  // are in the table.
  auto it = std::lower_bound(
      std::begin(kBalloonIconTypes), std::end(kBalloonIconTypes), name,
      [](const auto& entry, const std::string& key) { return entry.first < key; });
  // The end test has to come first: a name after "warning" yields the end iterator, which must not
  // be dereferenced.
  if (it == std::end(kBalloonIconTypes) || it->first != name)
    return false;
  *out = it->second;
  return true;
}

}  // namespace

// static
gin::Handle<Tray> Tray::New(gin::Arguments* args) {
  v8::Isolate* isolate = args->isolate();
  Browser* browser = Browser::Get();
  // Readiness, the argument and the image are all checked before the object is made, so a failed
  // construction leaves no icon behind.
  if (!browser || !browser->is_ready()) {
    gin_helper::ErrorThrower(isolate).ThrowError(
        "Cannot create Tray before app is ready");
    return gin::Handle<Tray>();
  }
  v8::Local<v8::Value> image_value;
  if (!args->GetNext(&image_value)) {
    args->ThrowError();
    return gin::Handle<Tray>();
  }
  gfx::Image image;
  if (!ReadImage(isolate, image_value, &image))
    return gin::Handle<Tray>();
  // A raw pointer, because gin ties the object's lifetime to the script wrapper made by
  // CreateHandle below.
  auto* tray = new Tray(isolate);
  tray->tray_icon_->SetImage(image);
  gin::Handle<Tray> handle = gin::CreateHandle(isolate, tray);
  // This strong reference stops the garbage collector from taking the wrapper, and the icon with
  // it, when script keeps no variable for the Tray. Destroy() drops it.
  if (!handle.IsEmpty())
    tray->self_.Reset(isolate, handle.ToV8());
  return handle;
}

Tray::Tray(v8::Isolate* isolate)
    : isolate_(isolate), tray_icon_(TrayIcon::Create(std::string())) {
  // Paired with RemoveObserver in Destroy() or, if that never ran, in the destructor.
  tray_icon_->AddObserver(this);
}

// After Destroy() the pointer is null and the observer already removed. Otherwise it is removed
// here, before the members go, so the icon cannot call back into a half-destroyed Tray.
Tray::~Tray() {
  if (tray_icon_)
    tray_icon_->RemoveObserver(this);
}

const char* Tray::GetTypeName() {
  return GetClassName();
}

// static
bool Tray::ReadImage(v8::Isolate* isolate,
                     v8::Local<v8::Value> value,
                     gfx::Image* out) {
  NativeImage* native_image = nullptr;
  if (!NativeImage::TryConvertNativeImage(isolate, value, &native_image))
    return false;
  *out = native_image->image();
  return true;
}

// On false an exception is already pending, so callers return without throwing a second one.
bool Tray::CheckAlive(v8::Isolate* isolate) {
  if (tray_icon_)
    return true;
  gin_helper::ErrorThrower(isolate).ThrowError("Tray is destroyed");
  return false;
}

// Does not use CheckAlive, so a repeated destroy() does nothing instead of throwing. Without self_
// the wrapper can be collected once script lets go of it; until then the object remains, and its
// other methods, except isDestroyed(), throw.
void Tray::Destroy() {
  self_.Reset();
  menu_.Reset();
  if (tray_icon_) {
    tray_icon_->RemoveObserver(this);
    tray_icon_.reset();
  }
}

bool Tray::IsDestroyed() {
  return !tray_icon_;
}

// An image that cannot be converted leaves the current one in place.
void Tray::SetImage(v8::Isolate* isolate, v8::Local<v8::Value> image) {
  if (!CheckAlive(isolate))
    return;
  gfx::Image converted;
  if (ReadImage(isolate, image, &converted))
    tray_icon_->SetImage(converted);
}

void Tray::SetPressedImage(v8::Isolate* isolate, v8::Local<v8::Value> image) {
  if (!CheckAlive(isolate))
    return;
  gfx::Image converted;
  if (ReadImage(isolate, image, &converted))
    tray_icon_->SetPressedImage(converted);
}

void Tray::SetToolTip(v8::Isolate* isolate, const std::string& tool_tip) {
  if (CheckAlive(isolate))
    tray_icon_->SetToolTip(tool_tip);
}

void Tray::SetTitle(v8::Isolate* isolate,
                    const std::string& title,
                    gin::Arguments* args) {
  CheckAlive(isolate);  // The desktop shows no title of an icon.
}

// CheckAlive is called only for its exception; the returned string is the same either way.
std::string Tray::GetTitle(v8::Isolate* isolate) {
  CheckAlive(isolate);
  return std::string();
}

void Tray::SetIgnoreDoubleClickEvents(v8::Isolate* isolate, bool ignore) {
  CheckAlive(isolate);
}

bool Tray::GetIgnoreDoubleClickEvents(v8::Isolate* isolate) {
  CheckAlive(isolate);
  return false;
}

// Everything is gathered into a BalloonOptions first and the icon is called last, so invalid
// required fields or a bad icon image show no balloon at all.
void Tray::DisplayBalloon(v8::Isolate* isolate, v8::Local<v8::Value> value) {
  if (!CheckAlive(isolate))
    return;
  gin_helper::Dictionary options;
  TrayIcon::BalloonOptions balloon;
  if (!gin::ConvertFromV8(isolate, value, &options) ||
      !options.Get("title", &balloon.title) ||
      !options.Get("content", &balloon.content)) {
    gin_helper::ErrorThrower(isolate).ThrowError(
        "'title' and 'content' must be defined");
    return;
  }
  v8::Local<v8::Value> icon;
  // A missing icon is fine, but one that is given and fails to convert ends the call with the
  // conversion's error.
  if (options.Get("icon", &icon) && !ReadImage(isolate, icon, &balloon.icon))
    return;
  std::string icon_type;
  // A missing and an unknown iconType are treated alike and raise no error: "info" gives kInfo,
  // while "large" falls back to kCustom.
  if (!options.Get("iconType", &icon_type) ||
      !BalloonIconTypeFromString(icon_type, &balloon.icon_type)) {
    balloon.icon_type = TrayIcon::IconType::kCustom;
  }
  // The results are ignored because these three are optional; failing to read one does not stop
  // the balloon.
  options.Get("largeIcon", &balloon.large_icon);
  options.Get("noSound", &balloon.no_sound);
  options.Get("respectQuietTime", &balloon.respect_quiet_time);
  tray_icon_->DisplayBalloon(balloon);
}

void Tray::RemoveBalloon(v8::Isolate* isolate) {
  if (CheckAlive(isolate))
    tray_icon_->RemoveBalloon();
}

void Tray::Focus(v8::Isolate* isolate) {
  if (CheckAlive(isolate))
    tray_icon_->Focus();
}

// Accepts no arguments, a menu, a menu and a position, or a position alone. With {x: 10, y: 20} as
// the first argument the menu conversion fails, the position conversion succeeds, and menu stays
// null.
void Tray::PopUpContextMenu(gin::Arguments* args) {
  if (!CheckAlive(args->isolate()))
    return;
  Menu* menu = nullptr;
  gfx::Point position;
  v8::Local<v8::Value> first;
  if (args->GetNext(&first)) {
    if (gin::ConvertFromV8(args->isolate(), first, &menu) && menu) {
      // The length test separates an omitted position, which keeps the default point, from one
      // that is given but invalid, which throws.
      if (args->Length() >= 2 && !args->GetNext(&position)) {
        args->ThrowError();
        return;
      }
    } else if (!gin::ConvertFromV8(args->isolate(), first, &position)) {
      args->ThrowError();
      return;
    }
  }
  // The model is passed as a weak pointer, so this call does not extend its life. A null one tells
  // the icon that the caller named no menu.
  tray_icon_->PopUpContextMenu(
      position, menu && menu->model() ? menu->model()->GetWeakPtr()
                                      : base::WeakPtr<KestruneMenuModel>());
}

void Tray::CloseContextMenu(v8::Isolate* isolate) {
  if (CheckAlive(isolate))
    tray_icon_->CloseContextMenu();
}

// The new value is validated before anything changes, so a TypeError leaves the previous menu set.
void Tray::SetContextMenu(v8::Isolate* isolate, v8::Local<v8::Value> value) {
  if (!CheckAlive(isolate))
    return;
  if (value->IsNull()) {
    menu_.Reset();
    tray_icon_->SetContextMenu(nullptr);
    return;
  }
  Menu* menu = nullptr;
  if (!gin::ConvertFromV8(isolate, value, &menu) || !menu) {
    gin_helper::ErrorThrower(isolate).ThrowTypeError("Must pass Menu or null");
    return;
  }
  // The icon is given only the model's pointer, so this reference keeps the Menu's script object
  // from being collected while it is set.
  menu_.Reset(isolate, value);
  tray_icon_->SetContextMenu(menu->model());
}

// The undefined result only accompanies the pending exception.
v8::Local<v8::Value> Tray::GetBounds(v8::Isolate* isolate) {
  if (!CheckAlive(isolate))
    return v8::Undefined(isolate);
  return gin::ConvertToV8(isolate, tray_icon_->GetBounds());
}

// Handlers get the event object built from the modifiers first, then args in order: a "click"
// handler is called with event, bounds, location.
template <typename... Args>
void Tray::EmitWithFlags(const char* name, int modifiers, Args&&... args) {
  // The observer calls come from native code, where no handle scope may be open yet.
  v8::HandleScope scope(isolate_);
  v8::Local<v8::Object> wrapper;
  // With no wrapper there is nothing to emit on, and the event is dropped.
  if (!GetWrapper(isolate_).ToLocal(&wrapper))
    return;
  gin_helper::EmitEvent(isolate_, wrapper, name,
                        CreateEventFromFlags(isolate_, modifiers),
                        std::forward<Args>(args)...);
}

void Tray::OnClicked(const gfx::Rect& bounds,
                     const gfx::Point& location,
                     int modifiers) {
  EmitWithFlags("click", modifiers, bounds, location);
}

void Tray::OnDoubleClicked(const gfx::Rect& bounds, int modifiers) {
  EmitWithFlags("double-click", modifiers, bounds);
}

void Tray::OnRightClicked(const gfx::Rect& bounds, int modifiers) {
  EmitWithFlags("right-click", modifiers, bounds);
}

void Tray::OnMiddleClicked(const gfx::Rect& bounds, int modifiers) {
  EmitWithFlags("middle-click", modifiers, bounds);
}

// The notifications without modifiers go through the mixin's Emit instead of EmitWithFlags.
void Tray::OnBalloonShow() {
  Emit("balloon-show");
}

void Tray::OnBalloonClicked() {
  Emit("balloon-click");
}

void Tray::OnBalloonClosed() {
  Emit("balloon-closed");
}

void Tray::OnDrop() {
  Emit("drop");
}

void Tray::OnDropFiles(const std::vector<std::string>& files) {
  Emit("drop-files", files);
}

void Tray::OnDropText(const std::string& text) {
  Emit("drop-text", text);
}

void Tray::OnDragEntered() {
  Emit("drag-enter");
}

// Script sees "drag-leave" here, and "mouse-leave" for OnMouseExited; the event strings, not the
// method names, are what scripts listen for.
void Tray::OnDragExited() {
  Emit("drag-leave");
}

void Tray::OnDragEnded() {
  Emit("drag-end");
}

void Tray::OnMouseUp(const gfx::Point& location, int modifiers) {
  EmitWithFlags("mouse-up", modifiers, location);
}

void Tray::OnMouseDown(const gfx::Point& location, int modifiers) {
  EmitWithFlags("mouse-down", modifiers, location);
}

void Tray::OnMouseEntered(const gfx::Point& location, int modifiers) {
  EmitWithFlags("mouse-enter", modifiers, location);
}

void Tray::OnMouseExited(const gfx::Point& location, int modifiers) {
  EmitWithFlags("mouse-leave", modifiers, location);
}

void Tray::OnMouseMoved(const gfx::Point& location, int modifiers) {
  EmitWithFlags("mouse-move", modifiers, location);
}

// static
void Tray::FillObjectTemplate(v8::Isolate* isolate,
                              v8::Local<v8::ObjectTemplate> prototype) {
  // gin fills in the Isolate and Arguments parameters itself, so script calls setToolTip with the
  // text alone.
  gin::ObjectTemplateBuilder(isolate, GetClassName(), prototype)
      .SetMethod("destroy", &Tray::Destroy)
      .SetMethod("isDestroyed", &Tray::IsDestroyed)
      .SetMethod("setImage", &Tray::SetImage)
      .SetMethod("setPressedImage", &Tray::SetPressedImage)
      .SetMethod("setToolTip", &Tray::SetToolTip)
      .SetMethod("setTitle", &Tray::SetTitle)
      .SetMethod("getTitle", &Tray::GetTitle)
      .SetMethod("setIgnoreDoubleClickEvents", &Tray::SetIgnoreDoubleClickEvents)
      .SetMethod("getIgnoreDoubleClickEvents", &Tray::GetIgnoreDoubleClickEvents)
      .SetMethod("displayBalloon", &Tray::DisplayBalloon)
      .SetMethod("removeBalloon", &Tray::RemoveBalloon)
      .SetMethod("focus", &Tray::Focus)
      .SetMethod("popUpContextMenu", &Tray::PopUpContextMenu)
      .SetMethod("closeContextMenu", &Tray::CloseContextMenu)
      .SetMethod("setContextMenu", &Tray::SetContextMenu)
      .SetMethod("getBounds", &Tray::GetBounds);
}

}  // namespace kestrune::api

namespace {

void Initialize(v8::Local<v8::Object> exports,
                v8::Local<v8::Value> unused,
                v8::Local<v8::Context> context,
                void* priv) {
  v8::Isolate* isolate = context->GetIsolate();
  // The constructor is exported only if this check passes; otherwise exports gets no Tray entry.
  if (!gin_helper::internal::CheckEventEmitterPrototype(isolate, "tray"))
    return;
  gin_helper::Dictionary dict(isolate, exports);
  dict.Set("Tray", kestrune::api::Tray::GetConstructor(isolate, context));
}

}  // namespace

KESTRUNE_LINKED_MODULE_CONTEXT_AWARE(kestrune_browser_tray, Initialize)
