/*
 * Exposes desktop notifications to the main script. The constructor copies the script's options
 * into fields, the property accessors change those fields, and a show packs them into
 * NotificationOptions for a new platform notification made by the presenter. The platform
 * notification reports back through the delegate methods, which emit events on the script object.
 * Closing or destroying the object detaches it as delegate, so late reports are not emitted.
 * Initialize puts the class and the support check on the module's exports.
 */
#include "shell/browser/api/kestrune_api_notification.h"

#include "base/uuid.h"
#include "gin/object_template_builder.h"
#include "shell/browser/browser.h"
#include "shell/browser/kestrune_browser_client.h"
#include "shell/browser/notifications/notification_presenter.h"
#include "shell/common/gin_converters/image_converter.h"
#include "shell/common/gin_helper/dictionary.h"
#include "shell/common/gin_helper/error_thrower.h"
#include "shell/common/node_bindings.h"

namespace gin {

// Lets actions pass between script and native code, both one by one and as the elements of a
// std::vector.
template <>
struct Converter<kestrune::NotificationAction> {
  static bool FromV8(v8::Isolate* isolate,
                     v8::Local<v8::Value> val,
                     kestrune::NotificationAction* out) {
    gin_helper::Dictionary dict;
    if (!ConvertFromV8(isolate, val, &dict))
      return false;
    // The type is required and the text is not: {type: "button"} converts, {text: "Open"} does
    // not. One action that fails makes the conversion of the whole array fail.
    if (!dict.Get("type", &out->type))
      return false;
    dict.Get("text", &out->text);
    return true;
  }
  static v8::Local<v8::Value> ToV8(v8::Isolate* isolate,
                                   const kestrune::NotificationAction& val) {
    auto dict = gin_helper::Dictionary::CreateEmpty(isolate);
    dict.Set("text", val.text);
    dict.Set("type", val.type);
    return dict.GetHandle();
  }
};

}  // namespace gin

namespace kestrune::api {

gin::WrapperInfo Notification::kWrapperInfo = {gin::kEmbedderNativeGin};

namespace {

// Null when there is no browser client yet or when the client has no presenter, which is what
// IsSupported reports as false.
NotificationPresenter* Presenter() {
  KestruneBrowserClient* client = KestruneBrowserClient::Get();
  return client ? client->GetNotificationPresenter() : nullptr;
}

}  // namespace

// static
bool Notification::IsSupported() {
  return Presenter() != nullptr;
}

// static
gin::Handle<Notification> Notification::New(gin::Arguments* args) {
  Browser* browser = Browser::Get();
  // Comes before construction because the constructor looks the presenter up once and keeps the
  // result. The empty handle goes with the pending exception.
  if (!browser || !browser->is_ready()) {
    gin_helper::ErrorThrower(args->isolate())
        .ThrowError("Cannot create Notification before app is ready");
    return gin::Handle<Notification>();
  }
  return gin::CreateHandle(args->isolate(), new Notification(args));
}

Notification::Notification(gin::Arguments* args) : presenter_(Presenter()) {
  gin_helper::Dictionary options;
  // Without an options object the notification is still created, with empty texts and both flags
  // false.
  if (!args->GetNext(&options))
    return;
  // Values that do not convert leave their field as it was.
  options.Get("title", &title_);
  options.Get("subtitle", &subtitle_);
  options.Get("body", &body_);
  options.Get("icon", &icon_);
  options.Get("silent", &silent_);
  options.Get("replyPlaceholder", &reply_placeholder_);
  options.Get("urgency", &urgency_);
  options.Get("hasReply", &has_reply_);
  options.Get("timeoutType", &timeout_type_);
  options.Get("actions", &actions_);
  options.Get("sound", &sound_);
  options.Get("closeButtonText", &close_button_text_);
  options.Get("toastXml", &toast_xml_);
}

Notification::~Notification() {
  // Left on screen: only its later reports are dropped.
  if (notification_)
    notification_->set_delegate(nullptr);
}

const char* Notification::GetTypeName() {
  return GetClassName();
}

void Notification::Show() {
  // Showing again replaces the earlier platform notification instead of adding a second one.
  Close();
  if (!presenter_)
    return;
  // A new random id on each show keeps this notification distinct from the one just closed. The
  // presenter owns the result, and only a weak pointer is kept here.
  notification_ = presenter_->CreateNotification(
      this, base::Uuid::GenerateRandomV4().AsLowercaseString());
  if (!notification_)
    return;
  // A snapshot of the fields: a property set after this call takes effect at the next show.
  NotificationOptions options;
  options.title = title_;
  options.subtitle = subtitle_;
  options.message = body_;
  // The icon is passed at scale factor 1. An empty image is skipped, as it has no representation
  // to give.
  if (!icon_.IsEmpty())
    options.icon = icon_.AsImageSkia().GetRepresentation(1.0f);
  options.silent = silent_;
  options.has_reply = has_reply_;
  options.timeout_type = timeout_type_;
  options.reply_placeholder = reply_placeholder_;
  options.actions = actions_;
  options.sound = sound_;
  options.close_button_text = close_button_text_;
  options.urgency = urgency_;
  options.toast_xml = toast_xml_;
  notification_->Show(options);
}

void Notification::Close() {
  if (!notification_)
    return;
  // One that is already dismissed is removed; one that is not is dismissed first.
  if (notification_->is_dismissed())
    notification_->Remove();
  else
    notification_->Dismiss();
  // A failed dismissal destroyed it; otherwise its closing report is no
  // longer ours.
  if (notification_)
    notification_->set_delegate(nullptr);
  // Forgets the platform notification, so a second close returns at once.
  notification_.reset();
}

// This and the reports below become events of the script object, with a reply, an action index or
// an error text as the event's argument.
void Notification::NotificationDisplayed() {
  Emit("show");
}

void Notification::NotificationClick() {
  Emit("click");
}

void Notification::NotificationClosed() {
  Emit("close");
}

void Notification::NotificationReplied(const std::string& reply) {
  Emit("reply", reply);
}

void Notification::NotificationActionInvoked(int index) {
  Emit("action", index);
}

void Notification::NotificationFailed(const std::string& error) {
  Emit("failed", error);
}

// static
void Notification::FillObjectTemplate(v8::Isolate* isolate,
                                      v8::Local<v8::ObjectTemplate> prototype) {
  // The icon has no accessor here, so it can only be given through the constructor's options.
  gin::ObjectTemplateBuilder(isolate, GetClassName(), prototype)
      .SetMethod("show", &Notification::Show)
      .SetMethod("close", &Notification::Close)
      .SetProperty("title", &Notification::title, &Notification::set_title)
      .SetProperty("subtitle", &Notification::subtitle,
                   &Notification::set_subtitle)
      .SetProperty("body", &Notification::body, &Notification::set_body)
      .SetProperty("silent", &Notification::silent, &Notification::set_silent)
      .SetProperty("hasReply", &Notification::has_reply,
                   &Notification::set_has_reply)
      .SetProperty("timeoutType", &Notification::timeout_type,
                   &Notification::set_timeout_type)
      .SetProperty("replyPlaceholder", &Notification::reply_placeholder,
                   &Notification::set_reply_placeholder)
      .SetProperty("urgency", &Notification::urgency,
                   &Notification::set_urgency)
      .SetProperty("sound", &Notification::sound, &Notification::set_sound)
      .SetProperty("actions", &Notification::actions,
                   &Notification::set_actions)
      .SetProperty("closeButtonText", &Notification::close_button_text,
                   &Notification::set_close_button_text)
      .SetProperty("toastXml", &Notification::toast_xml,
                   &Notification::set_toast_xml);
}

}  // namespace kestrune::api

namespace {

void Initialize(v8::Local<v8::Object> exports,
                v8::Local<v8::Value> unused,
                v8::Local<v8::Context> context,
                void* priv) {
  v8::Isolate* isolate = context->GetIsolate();
  // Checked before anything is exported: if the emitter prototype is not in place, the exports
  // stay as they were.
  if (!gin_helper::internal::CheckEventEmitterPrototype(isolate,
                                                        "notification"))
    return;
  gin_helper::Dictionary dict(isolate, exports);
  dict.Set("Notification",
           kestrune::api::Notification::GetConstructor(isolate, context));
  // A function of the module, not of the class, so support can be asked about without creating a
  // notification.
  dict.SetMethod("isSupported", &kestrune::api::Notification::IsSupported);
}

}  // namespace

KESTRUNE_LINKED_MODULE_CONTEXT_AWARE(kestrune_browser_notification, Initialize)
