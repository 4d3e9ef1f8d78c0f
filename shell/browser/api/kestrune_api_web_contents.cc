/*
 * Backs the script object of a web page: it makes or adopts an engine contents, turns engine
 * callbacks into script events, and script calls into navigation and state requests. New and
 * CreateAndTake own the page, while FromOrCreate only attaches to one; they link page and object
 * through user data and the message delegate before Wrap runs the script's _init. A registry finds
 * live objects by id. Renderer messages become events, with a reply channel where an answer is
 * due. WebContentsDestroyed cuts the links and clears the wrapper, whichever side goes first.
 */
#include "shell/browser/extensions/extension_tab_events.h"
#include "shell/browser/printing/print_view_manager_kestrune.h"
#include "shell/browser/kestrune_autofill_driver.h"
#include "shell/browser/ui/inspectable_web_contents.h"
#include "shell/browser/api/kestrune_api_web_contents.h"
#include "shell/browser/web_view_guest_delegate.h"

#include <limits>
#include <map>
#include <utility>

#include "base/check.h"
#include "base/functional/bind.h"
#include "base/no_destructor.h"
#include "base/strings/utf_string_conversions.h"
#include "base/supports_user_data.h"
#include "base/task/single_thread_task_runner.h"
#include "content/public/browser/navigation_controller.h"
#include "content/public/browser/navigation_entry.h"
#include "content/public/browser/navigation_handle.h"
#include "content/public/browser/render_frame_host.h"
#include "content/public/browser/render_process_host.h"
#include "content/public/browser/web_contents.h"
#include "gin/converter.h"
#include "mojo/public/cpp/bindings/transferable_message.h"
#include "net/base/net_errors.h"
#include "shell/browser/api/frame_subscriber.h"
#include "shell/browser/api/kestrune_api_base_window.h"
#include "shell/browser/api/kestrune_api_session.h"
#include "shell/browser/api/kestrune_api_web_frame_main.h"
#include "shell/browser/browser.h"
#include "shell/browser/kestrune_browser_context.h"
#include "shell/browser/session_preferences.h"
#include "shell/browser/file_select_helper.h"
#include "shell/browser/kestrune_javascript_dialog_manager.h"
#include "shell/browser/osr/osr_web_contents_view.h"
#include "shell/browser/web_contents_permission_helper.h"
#include "shell/browser/web_contents_preferences.h"
#include "shell/common/api/message_port.h"
#include "shell/common/gin_converters/blink_converter.h"
#include "shell/common/gin_converters/content_converter.h"
#include "shell/common/gin_converters/net_converter.h"
#include "services/network/public/cpp/resource_request_body.h"
#include "base/files/file_util.h"
#include "base/threading/thread_restrictions.h"
#include "shell/common/gin_converters/frame_converter.h"
#include "shell/common/gin_converters/gurl_converter.h"
#include "shell/common/gin_converters/std_converter.h"
#include "shell/common/gin_converters/value_converter.h"
#include "shell/common/gin_helper/arguments.h"
#include "shell/common/gin_helper/destroyable.h"
#include "shell/common/gin_helper/dictionary.h"
#include "shell/common/gin_helper/event.h"
#include "shell/common/gin_helper/event_emitter_caller.h"
#include "shell/common/gin_helper/object_template_builder.h"
#include "shell/common/gin_helper/promise.h"
#include "shell/common/node_bindings.h"
#include "shell/common/node_includes.h"
#include "shell/common/process_memory.h"
#include "shell/common/v8_value_serializer.h"
#include "ui/views/view.h"
#include "ui/views/widget/widget.h"

namespace node::errors {
// Exported by libnode though not declared in its public headers: hands an
// exception to the process's uncaught-exception handling.
void TriggerUncaughtException(v8::Isolate* isolate,
                              const v8::TryCatch& try_catch);
}  // namespace node::errors

namespace kestrune::api {

namespace {

// Longest URL the engine loads (2 MiB of canonical text).
constexpr size_t kMaxURLChars = 2 * 1024 * 1024;

// ui::PAGE_TRANSITION_TYPED | ui::PAGE_TRANSITION_FROM_ADDRESS_BAR.
constexpr int kTypedFromAddressBar = 1 | 0x02000000;

// Pairs a value of the `type` option with its kind. "window" and "remote" are not in the table
// below, so asking for them by name leaves New with its default, a browser window.
struct TypeName {
  const char* name;
  WebContents::Type type;
};

// The kinds the `type` option may ask for, sorted by name.
constexpr TypeName kOptionTypes[] = {
    {"backgroundPage", WebContents::Type::kBackgroundPage},
    {"browserView", WebContents::Type::kBrowserView},
    {"offscreen", WebContents::Type::kOffScreen},
    {"webview", WebContents::Type::kWebView},
};

// Names by kind value.
constexpr const char* kTypeNames[] = {"backgroundPage", "window",
                                      "browserView",    "remote",
                                      "webview",        "offscreen"};

// The objects whose pages are alive, by id. The pointers are raw: the constructor enters an object
// and WebContentsDestroyed takes it out, which the destructor sees to if it has not happened yet.
// Ids count up from 1 and are not given twice, so a stale id finds nothing rather than another
// page.
struct Registry {
  std::map<int32_t, WebContents*> by_id;
  int32_t next_id = 1;
};

Registry& GetRegistry() {
  // Never destructed, so an object that goes late in the process's exit can still take itself out
  // of the map.
  static base::NoDestructor<Registry> registry;
  return *registry;
}

int32_t RegisterId(WebContents* object) {
  Registry& registry = GetRegistry();
  // Stops the process instead of letting the counter overflow: the largest id handed out is
  // 2147483646, after which next_id equals the maximum and the next call fails here.
  CHECK_LT(registry.next_id, std::numeric_limits<int32_t>::max())
      << "out of WebContents ids";
  const int32_t id = registry.next_id++;
  registry.by_id[id] = object;
  return id;
}

// The user-data key of the link from an engine contents to its object.
const char kLinkKey[] = "kestrune-web-contents";

// Boolean options count as their value's truthiness; a key present with
// the value undefined counts as false.
bool ReadTruthiness(const gin_helper::Dictionary& options,
                    std::string_view key,
                    bool* out) {
  v8::Local<v8::Value> value;
  // A false return leaves `out` untouched, so callers preset the default: with no `show` key New
  // keeps its own choice, while `show: 0` stores false and `show: "no"` stores true.
  if (!options.Has(key) || !options.Get(key, &value))
    return false;
  *out = value->BooleanValue(options.isolate());
  return true;
}

// The framework's reply to an `invoke` or `sendSync` that nobody answered:
// {error: message}, serialized in the current context.
mojo::CloneableMessage ErrorReply(v8::Isolate* isolate,
                                  const std::string& message) {
  // Stays empty when no context is entered, since the error object cannot be built without one.
  // Callers run their callback with it either way.
  mojo::CloneableMessage reply;
  v8::HandleScope handle_scope(isolate);
  if (!isolate->InContext())
    return reply;
  auto error = gin_helper::Dictionary::CreateEmpty(isolate);
  error.Set("error", message);
  // A failed conversion must not leave an exception pending in the caller, which may be a
  // destructor run by the collector.
  v8::TryCatch try_catch(isolate);
  ConvertCloneableMessageFromJS(isolate, error.GetHandle(), &reply);
  return reply;
}

// Warns through `process.emitWarning(message, type)` of the current
// context, when there is such a function.
void EmitProcessWarning(v8::Isolate* isolate,
                        const std::string& message,
                        const std::string& type) {
  // Without an entered context there is no global to look `process` up on, so the warning is
  // dropped.
  if (!isolate->InContext())
    return;
  v8::HandleScope handle_scope(isolate);
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  v8::Local<v8::Value> process;
  if (!context->Global()
           ->Get(context, gin::StringToV8(isolate, "process"))
           .ToLocal(&process) ||
      !process->IsObject()) {
    return;
  }
  gin_helper::CallMethod(isolate, process.As<v8::Object>(), "emitWarning",
                         message, type);
}

}  // namespace

// The reply callback of one `invoke` or `sendSync`, usable once. A reply
// channel collected while its callback is still pending answers "reply was
// never sent", so the renderer never waits for ever.
class ReplyChannel : public gin::Wrappable<ReplyChannel> {
 public:
  static gin::WrapperInfo kWrapperInfo;
  using Callback = FrameMessageDelegate::InvokeCallback;

  static gin::Handle<ReplyChannel> Create(v8::Isolate* isolate,
                                          Callback callback) {
    // The wrapper owns the channel: the native object is deleted once script can no longer reach
    // it, which is what brings about the destructor's answer.
    return gin::CreateHandle(isolate,
                             new ReplyChannel(isolate, std::move(callback)));
  }

  // gin::Wrappable:
  gin::ObjectTemplateBuilder GetObjectTemplateBuilder(
      v8::Isolate* isolate) override {
    return gin::Wrappable<ReplyChannel>::GetObjectTemplateBuilder(isolate)
        .SetMethod("sendReply", &ReplyChannel::SendReply);
  }
  const char* GetTypeName() override { return "ReplyChannel"; }

 private:
  ReplyChannel(v8::Isolate* isolate, Callback callback)
      : isolate_(isolate), callback_(std::move(callback)) {}
  ~ReplyChannel() override {
    // Collected unanswered: the sender hears so rather than wait for ever
    // (an empty reply when no context is there to build the error in).
    if (!callback_.is_null())
      std::move(callback_).Run(ErrorReply(isolate_, "reply was never sent"));
  }

  // Answers the sender and tells whether the value went out. A value that cannot be serialized
  // returns false with the callback still pending, so script may try again with another one, and
  // the destructor answers if it does not.
  bool SendReply(v8::Isolate* isolate, v8::Local<v8::Value> value) {
    if (callback_.is_null())
      return false;
    mojo::CloneableMessage message;
    if (!ConvertCloneableMessageFromJS(isolate, value, &message))
      return false;
    const size_t num_bytes = message.encoded_message.size();
    if (num_bytes > mojo::kMaxEncodedValueBytes) {
      // The page hears why at once rather than wait for the collection of
      // the event (a sendSync blocks it until then); the error is built
      // before one is thrown here.
      std::move(callback_).Run(
          ErrorReply(isolate, mojo::MessageTooLargeError(num_bytes)));
      // The sender has its answer by now; this reports the same problem to the script that
      // replied.
      return CheckMessageSize(isolate, num_bytes);
    }
    // Running a OnceCallback empties it, so a second sendReply returns false and the destructor
    // stays silent.
    std::move(callback_).Run(std::move(message));
    return true;
  }

  v8::Isolate* const isolate_;
  Callback callback_;
};

gin::WrapperInfo ReplyChannel::kWrapperInfo = {gin::kEmbedderNativeGin};

// On the engine contents: the weak link back to its object.
class WebContents::UserDataLink : public base::SupportsUserData::Data {
 public:
  explicit UserDataLink(base::WeakPtr<WebContents> object)
      : object(std::move(object)) {}
  // Weak, since the engine contents owns this link and can outlive the object; a link whose object
  // is gone reads as null in From().
  base::WeakPtr<WebContents> object;
};

gin::WrapperInfo WebContents::kWrapperInfo = {gin::kEmbedderNativeGin};

// `owned` is null for an adopted page and otherwise holds the same contents as `web_contents`; the
// destructor tells the two cases apart by it. The object can be found by id from here on, but
// From() and the message delegate know it only after InitWithOptions or FromOrCreate has set the
// links.
WebContents::WebContents(v8::Isolate* isolate,
                         std::unique_ptr<content::WebContents> owned,
                         content::WebContents* web_contents,
                         Type type)
    : content::WebContentsObserver(web_contents),
      isolate_(isolate),
      type_(type),
      id_(RegisterId(this)),
      owned_contents_(std::move(owned)) {
  // These helpers live on the engine contents and are looked up through it, as
  // RequestMediaAccessPermission does with the permission helper.
  if (web_contents) {
    WebContentsPermissionHelper::CreateForWebContents(web_contents);
    PrintViewManagerKestrune::CreateForWebContents(web_contents);
    KestruneAutofillDriverFactory::CreateForWebContents(web_contents);
  }
  InitEvents();
  if (web_contents) ObserveTabForExtensions(this);
  InitDevTools();
}

// Ends the object in one of two ways. An adopted page is only let go of. An owned page is
// announced with "will-destroy" while the wrapper still works and is then deleted, and
// WebContentsDestroyed does the shared cleanup from inside this destructor.
WebContents::~WebContents() {
  // Set first, because WebContentsDestroyed runs from below and must not delete this object again.
  // unique_ptr::reset empties owned_contents_ before it deletes the page, so the null test there
  // cannot tell and this flag has to. It also makes a listener's call to destroy() return at once.
  deleting_ = true;
  ResetDevTools();
  // SetOwnerWindow entered this object as a throttling source of the window; it comes off before
  // the object is gone.
  if (owner_window_)
    owner_window_->RemoveBackgroundThrottlingSource(this);
  if (!owned_contents_) {
    // An adopted page stays with whoever made it.
    if (web_contents())
      WebContentsDestroyed();
    return;
  }
  Emit("will-destroy");
  EmitCurrentRenderViewDeleted();
  // Destroying the page makes the engine call WebContentsDestroyed.
  owned_contents_.reset();
  // WebContentsDestroyed ends with web_contents() null, so this runs only if the engine's call did
  // not come.
  if (web_contents())
    WebContentsDestroyed();
}

// static
gin::Handle<WebContents> WebContents::New(gin::Arguments* args) {
  v8::Local<v8::Value> value = args->PeekNext();
  if (value.IsEmpty() || !value->IsObject()) {
    // Past the argument (or out of them), so that the error names it.
    args->Skip();
    args->ThrowError();
    return gin::Handle<WebContents>();
  }
  // Read whole before the page is made: a read that throws makes none.
  gin_helper::Dictionary options;
  if (!gin_helper::CopyOptions(args->isolate(), value.As<v8::Object>(),
                               &options)) {
    return gin::Handle<WebContents>();
  }
  return New(args->isolate(), options);
}

// static
gin::Handle<WebContents> WebContents::New(
    v8::Isolate* isolate,
    const gin_helper::Dictionary& options) {
  // Builds an owned page in a fixed order: kind, visibility and session settle how the engine
  // contents is created, then the object is made around it, linked, and given its guest or
  // offscreen parts. An unknown `type` name leaves the kind a browser window.
  Type type = Type::kBrowserWindow;
  std::string type_name;
  if (options.Get("type", &type_name)) {
    for (const TypeName& entry : kOptionTypes) {
      if (type_name == entry.name)
        type = entry.type;
    }
  }
  // A true `offscreen` wins over `type`, but a false one does not undo it: {type: "offscreen",
  // offscreen: false} is still offscreen.
  bool offscreen = false;
  if (ReadTruthiness(options, "offscreen", &offscreen) && offscreen)
    type = Type::kOffScreen;

  // A page made for a window that is not shown yet starts hidden (its
  // window asks for that with `show: false` when it should not paint).
  bool initially_shown = type != Type::kBrowserView;
  ReadTruthiness(options, "show", &initially_shown);
  content::WebContents::CreateParams params;
  // Offscreen pages do not start hidden, whatever `show` says. A browserView without `show` has
  // initially_shown false and starts hidden; with `show: true` it starts shown, as a browser
  // window does without the option.
  params.initially_hidden = type != Type::kOffScreen && !initially_shown;
  // A `session` object wins over a `partition` name.
  gin::Handle<Session> session;
  v8::Local<v8::Value> session_value;
  Session* given = nullptr;
  // A session object without a browser context counts as not given, and the partition name decides
  // instead.
  if (options.Get("session", &session_value) &&
      gin::ConvertFromV8(isolate, session_value, &given) && given &&
      given->browser_context()) {
    session = gin::CreateHandle(isolate, given);
  } else {
    std::string partition;
    options.Get("partition", &partition);
    session = Session::FromPartition(isolate, partition);
  }
  params.browser_context = session->browser_context();
  std::unique_ptr<content::WebContents> contents =
      content::WebContents::Create(params);
  // Taken before the move below: arguments are evaluated in no fixed order, so contents.get()
  // written inside the call could read null.
  content::WebContents* raw = contents.get();
  auto* object = new WebContents(isolate, std::move(contents), raw, type);
  // Kept so that the `session` property returns this same object; GetSession builds one only when
  // this is empty.
  object->session_.Reset(isolate, session.ToV8());
  ReadTruthiness(options, "backgroundThrottling",
                 &object->background_throttling_);
  object->InitWithOptions(isolate, options);
  if (type == Type::kWebView)
    object->InitGuest(isolate, options);
  if (type == Type::kOffScreen)
    object->InitOffScreen(options);
  // Comes last because it runs the script's _init, which must find the preferences, the links and
  // the guest or offscreen state in place.
  return Wrap(isolate, object, /*run_init=*/true);
}

// static
gin::Handle<WebContents> WebContents::CreateFromWebPreferences(
    v8::Isolate* isolate,
    const gin_helper::Dictionary& web_preferences) {
  // Web preferences may carry a ready page under the private key "webContents", which ordinary
  // property access in script does not reach. Such a page is reused, with these preferences merged
  // into its own. Without one, or when its engine contents is gone, a new page is made with the
  // preferences as its options.
  v8::Local<v8::Object> object = web_preferences.GetHandle();
  v8::Local<v8::Value> hidden;
  WebContents* existing = nullptr;
  if (!object.IsEmpty() &&
      object
          ->GetPrivate(isolate->GetCurrentContext(),
                       v8::Private::ForApi(
                           isolate, gin::StringToV8(isolate, "webContents")))
          .ToLocal(&hidden) &&
      gin::ConvertFromV8(isolate, hidden, &existing) && existing &&
      existing->web_contents()) {
    if (WebContentsPreferences* preferences =
            WebContentsPreferences::From(existing->web_contents())) {
      preferences->Merge(isolate, object);
    }
    return gin::CreateHandle(isolate, existing);
  }
  return New(isolate, web_preferences);
}

// static
gin::Handle<WebContents> WebContents::FromOrCreate(
    v8::Isolate* isolate,
    content::WebContents* web_contents) {
  // Gives the object of a page that somebody else owns. Repeated calls for one contents return the
  // same object, since From() finds the link set below; a null contents gives an empty handle.
  if (!web_contents)
    return gin::Handle<WebContents>();
  if (WebContents* existing = From(web_contents))
    return gin::CreateHandle(isolate, existing);
  // The null owner marks the page as adopted: the destructor leaves it alone, and the object
  // deletes itself once the page is gone.
  auto* object =
      new WebContents(isolate, nullptr, web_contents, Type::kRemote);
  // Set by hand because InitWithOptions is not run here: an adopted page gets no preferences and
  // no zoom setup from this object.
  FrameMessageDelegate::Set(web_contents, object);
  web_contents->SetUserData(
      kLinkKey,
      std::make_unique<UserDataLink>(object->weak_factory_.GetWeakPtr()));
  return Wrap(isolate, object, /*run_init=*/true);
}

// static
gin::Handle<WebContents> WebContents::CreateAndTake(
    v8::Isolate* isolate,
    std::unique_ptr<content::WebContents> web_contents,
    Type type) {
  // Takes over a contents that exists already. As preferences, the empty options count only if
  // that contents has none yet, since InitWithOptions leaves existing ones alone.
  content::WebContents* raw = web_contents.get();
  auto* object = new WebContents(isolate, std::move(web_contents), raw, type);
  object->InitWithOptions(isolate,
                          gin_helper::Dictionary::CreateEmpty(isolate));
  return Wrap(isolate, object, /*run_init=*/true);
}

// static
WebContents* WebContents::From(content::WebContents* web_contents) {
  // Null for a null contents, for one without a link, and for one whose object is gone.
  if (!web_contents)
    return nullptr;
  auto* link =
      static_cast<UserDataLink*>(web_contents->GetUserData(kLinkKey));
  return link ? link->object.get() : nullptr;
}

// static
WebContents* WebContents::FromID(int32_t id) {
  const auto& by_id = GetRegistry().by_id;
  auto it = by_id.find(id);
  return it == by_id.end() ? nullptr : it->second;
}

// static
std::vector<WebContents*> WebContents::GetAll() {
  // A copy in ascending id order, which is the order of creation. Copying lets a caller loop while
  // the registry changes, but it does not keep the objects alive: a pointer is good only until its
  // page ends.
  std::vector<WebContents*> all;
  for (const auto& [id, object] : GetRegistry().by_id)
    all.push_back(object);
  return all;
}

// static
gin::Handle<WebContents> WebContents::Wrap(v8::Isolate* isolate,
                                           WebContents* object,
                                           bool run_init) {
  // Gives the object its script wrapper and, if asked, calls the wrapper's _init without
  // arguments. A missing _init is no error.
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  // The wrapper is made from the constructor's instance template, so that
  // every page's object is an instance of WebContents.
  GetConstructor(isolate, context);
  gin::Handle<WebContents> handle = gin::CreateHandle(isolate, object);
  if (handle.IsEmpty() || !run_init)
    return handle;
  // Holds what _init throws, so that the caller still gets the handle and goes on without a
  // pending exception.
  v8::TryCatch try_catch(isolate);
  v8::Local<v8::Value> init;
  v8::Local<v8::Object> wrapper = handle.ToV8().As<v8::Object>();
  if (wrapper->Get(context, gin::StringToV8(isolate, "_init")).ToLocal(&init) &&
      init->IsFunction()) {
    v8::MaybeLocal<v8::Value> result =
        init.As<v8::Function>()->Call(context, wrapper, 0, nullptr);
    (void)result;
  }
  if (try_catch.HasCaught()) {
    // The object stays created; the exception is the application's to
    // hear of, as any uncaught one.
    if (gin_helper::GetNodeEnvironment(isolate))
      node::errors::TriggerUncaughtException(isolate, try_catch);
    else
      try_catch.Reset();
  }
  return handle;
}

void WebContents::InitWithOptions(v8::Isolate* isolate,
                                  const gin_helper::Dictionary& options) {
  content::WebContents* contents = web_contents();
  // Preferences are made once for an engine contents, and the engine is then told to apply them. A
  // contents that arrives with preferences keeps them, and `options` does not change them.
  if (!WebContentsPreferences::From(contents)) {
    WebContentsPreferences::Create(contents, isolate, options.GetHandle());
    contents->OnWebPreferencesChanged();
  }
  // The two directions of the link: renderer messages find this object through the delegate, and
  // From() finds it through the user data. WebContentsDestroyed clears both.
  FrameMessageDelegate::Set(contents, this);
  contents->SetUserData(
      kLinkKey, std::make_unique<UserDataLink>(weak_factory_.GetWeakPtr()));
  InitZoomController(options);
}

v8::Local<v8::Value> WebContents::GetSession(v8::Isolate* isolate) {
  // Empty for pages that came through FromOrCreate or CreateAndTake, so the session object is
  // built from the page's browser context at the first read and then kept. If the page is gone
  // before that, the answer is null.
  if (session_.IsEmpty()) {
    content::BrowserContext* context =
        web_contents() ? web_contents()->GetBrowserContext() : nullptr;
    if (!context) return v8::Null(isolate);
    session_.Reset(isolate,
                   Session::CreateFrom(
                       isolate, static_cast<KestruneBrowserContext*>(context))
                       .ToV8());
  }
  return session_.Get(isolate);
}

const char* WebContents::GetTypeName() {
  return GetClassName();
}

bool WebContents::GetBackgroundThrottling() const {
  return background_throttling_;
}

void WebContents::SetOwnerWindow(NativeWindow* owner_window) {
  // Giving the same window twice changes nothing, so this object is not entered twice as a
  // throttling source.
  if (owner_window_.get() == owner_window)
    return;
  if (owner_window_)
    owner_window_->RemoveBackgroundThrottlingSource(this);
  // Held weakly, so a window that closes first reads as null here and in the methods that use it.
  // The old window is told before this changes and the new one after it.
  owner_window_ =
      owner_window ? owner_window->GetWeakPtr() : base::WeakPtr<NativeWindow>();
  if (owner_window_)
    owner_window_->AddBackgroundThrottlingSource(this);
  OnOwnerWindowChanged();
}

void WebContents::Destroy() {
  // Ends the object on behalf of script or CloseContents. The deletion is normally posted, because
  // the call may come from a method or an event of this very object that is still on the stack.
  if (deleting_)
    return;
  Browser* browser = Browser::Get();
  // Three cases delete before returning: while the browser shuts down, for a webview guest, and
  // where there is no task runner to post to. A caller must therefore not touch the object after
  // this call.
  if ((browser && browser->is_shutting_down()) || type_ == Type::kWebView ||
      !base::SingleThreadTaskRunner::HasCurrentDefault()) {
    DeleteThisIfAlive();
    return;
  }
  // The weak pointer drops the task if the object goes before it runs.
  base::SingleThreadTaskRunner::GetCurrentDefault()->PostTask(
      FROM_HERE, base::BindOnce(&WebContents::DeleteThisIfAlive,
                                weak_factory_.GetWeakPtr()));
}

void WebContents::DeleteThisIfAlive() {
  // Once the collector has begun on the wrapper, it deletes this object.
  v8::HandleScope handle_scope(isolate_);
  v8::Local<v8::Object> wrapper;
  if (!GetWrapper(isolate_).ToLocal(&wrapper))
    return;
  delete this;
}

// The shared cleanup for both ends: it runs when the engine contents goes, and from the destructor
// when the object goes first. The steps that need the page come first, then the links are cut, and
// the wrapper is cleared before "destroyed" is emitted, so listeners hear it from an object that
// already reads as destroyed.
void WebContents::WebContentsDestroyed() {
  EmitCurrentRenderViewDeleted();
  ResetDevTools();
  content::WebContents* contents = web_contents();
  if (contents) {
    if (content::RenderWidgetHostView* view = contents->GetRenderWidgetHostView())
      view->RemoveInputEventObserver(this);
  }
  // From here on fromId and getAllWebContents no longer find the page.
  GetRegistry().by_id.erase(id_);
  if (guest_delegate_)
    guest_delegate_->WillDestroy();
  if (contents) {
    // Lookups through the page (fromFrame, converters) no longer find this
    // object, also while the page's last events run.
    if (From(contents) == this)
      contents->SetUserData(kLinkKey, nullptr);
    // Removed only if it is still this object; a delegate that has replaced it stays.
    if (FrameMessageDelegate::From(contents) == this)
      FrameMessageDelegate::Set(contents, nullptr);
  }
  ResetEvents();
  // Makes web_contents() null, which MainFrame and others test for, and keeps the destructor from
  // running this cleanup again.
  Observe(nullptr);
  v8::HandleScope handle_scope(isolate_);
  v8::Local<v8::Object> wrapper;
  if (!GetWrapper(isolate_).ToLocal(&wrapper))
    return;
  // The wrapper no longer unwraps: every method but isDestroyed() throws.
  wrapper->SetAlignedPointerInInternalField(gin::kWrapperInfoIndex, nullptr);
  Emit("destroyed");
  // An adopted page's object has nothing more to do once its page is gone.
  if (!owned_contents_ && !deleting_)
    delete this;
}

// Page events ---------------------------------------------------------------

void WebContents::DidStartLoading() {
  Emit("did-start-loading");
}

void WebContents::DidStopLoading() {
  MaybeEnablePreferredSizeMode();
  Emit("did-stop-loading");
}

// Emits a navigation event that carries its facts twice: as properties of the event and as
// arguments after it. Returns whether a listener prevented it; DidStartNavigation and
// DidRedirectNavigation ignore the result, so preventing those two events has no effect.
bool WebContents::EmitNavigationEvent(const char* name,
                                      content::NavigationHandle* handle) {
  v8::HandleScope handle_scope(isolate_);
  v8::Local<v8::Object> wrapper;
  if (!GetWrapper(isolate_).ToLocal(&wrapper))
    return false;
  gin::Handle<gin_helper::Event> event = gin_helper::Event::Create(isolate_);
  if (event.IsEmpty())
    return false;
  const std::string url = handle->GetURL().possibly_invalid_spec();
  const bool is_same_document = handle->IsSameDocument();
  const bool is_main_frame = handle->IsInMainFrame();
  // The host that runs the navigation: the one it commits in once it is
  // committing (a new process's for another site), else the frame's
  // current one; none when the frame is gone.
  content::RenderFrameHost* frame = handle->GetRenderFrameHost();
  // Without a host of its own, the navigation is matched by frame tree node id, which stays with a
  // frame when its host changes.
  if (!frame && web_contents()) {
    const int frame_tree_node_id = handle->GetFrameTreeNodeId();
    web_contents()->ForEachRenderFrameHost(
        [&](content::RenderFrameHost* host) {
          if (host->GetFrameTreeNodeId() == frame_tree_node_id)
            frame = host;
        });
  }
  // Stays -1 for both ids when no frame is found, in step with the null `frame` property.
  int process_id = -1;
  int routing_id = -1;
  if (frame) {
    process_id = frame->GetProcess()->GetID();
    routing_id = frame->GetRoutingID();
  }
  gin_helper::Dictionary dict(isolate_, event.ToV8().As<v8::Object>());
  dict.Set("url", url);
  dict.Set("isSameDocument", is_same_document);
  dict.Set("isMainFrame", is_main_frame);
  dict.Set("frame", frame ? WebFrameMain::From(isolate_, frame).ToV8()
                          : v8::Null(isolate_).As<v8::Value>());
  // No frame has these ids: a navigation the browser started reads null.
  const content::GlobalRenderFrameHostId initiator =
      handle->GetInitiatorFrameId().value_or(
          content::GlobalRenderFrameHostId(-1, -1));
  SetFrameAccessor(isolate_, event.ToV8().As<v8::Object>(), "initiator",
                   initiator.child_id, initiator.frame_routing_id);
  gin_helper::EmitEvent(isolate_, wrapper, name, event, url, is_same_document,
                        is_main_frame, process_id, routing_id);
  return event->GetDefaultPrevented();
}

void WebContents::DidStartNavigation(content::NavigationHandle* handle) {
  EmitNavigationEvent("did-start-navigation", handle);
}

void WebContents::DidRedirectNavigation(content::NavigationHandle* handle) {
  EmitNavigationEvent("did-redirect-navigation", handle);
}

// Sorts a finished navigation into outcomes: committed within the same document, committed with a
// new document, or not committed. A new document in the main frame emits "did-frame-navigate" and
// then "did-navigate"; one in a subframe emits only the first.
void WebContents::DidFinishNavigation(content::NavigationHandle* handle) {
  const bool is_main_frame = handle->IsInMainFrame();
  const std::string url = handle->GetURL().possibly_invalid_spec();
  content::RenderFrameHost* frame = handle->GetRenderFrameHost();
  const int process_id = frame ? frame->GetProcess()->GetID() : -1;
  const int routing_id = frame ? frame->GetRoutingID() : -1;
  if (handle->HasCommitted()) {
    if (handle->IsSameDocument()) {
      Emit("did-navigate-in-page", url, is_main_frame, process_id,
           routing_id);
    } else {
      // Documents come from files, archives and data here: no HTTP status.
      Emit("did-frame-navigate", url, -1, std::string(), is_main_frame,
           process_id, routing_id);
      if (is_main_frame)
        Emit("did-navigate", url, -1, std::string());
    }
    // A webview element keeps its src in step with its guest.
    if (type_ == Type::kWebView)
      Emit("load-commit", url, is_main_frame);
    return;
  }
  // This engine keeps no error page: a navigation that failed ends without
  // committing and names its error.
  const int error_code = handle->GetNetErrorCode();
  // Ended without a commit and without an error: nothing is emitted.
  if (error_code == net::OK)
    return;
  const std::string description = net::ErrorToShortString(error_code);
  Emit("did-fail-provisional-load", error_code, description, url,
       is_main_frame, process_id, routing_id);
  // An aborted load, such as one stopped by script or replaced by another, emits the provisional
  // event only. Other errors go on to the process warning and then to "did-fail-load" with the
  // same arguments.
  if (error_code == net::ERR_ABORTED)
    return;
  EmitProcessWarning(isolate_,
                     "Failed to load URL: " + url + " with error: " +
                         description,
                     "kestrune");
  Emit("did-fail-load", error_code, description, url, is_main_frame,
       process_id, routing_id);
}

void WebContents::DOMContentLoaded(content::RenderFrameHost* frame) {
  // A frame without a parent is the main one; subframes emit nothing here.
  if (!frame->GetParent())
    Emit("dom-ready");
}

void WebContents::DidFinishLoad(content::RenderFrameHost* frame,
                                const GURL& validated_url) {
  const bool is_main_frame = !frame->GetParent();
  // Tells after the first event whether this object still exists. The web_contents() test beside
  // it covers an object that has outlived its page.
  base::WeakPtr<WebContents> self = weak_factory_.GetWeakPtr();
  Emit("did-frame-finish-load", is_main_frame, frame->GetProcess()->GetID(),
       frame->GetRoutingID());
  // A handler may have destroyed the page.
  if (is_main_frame && self && web_contents())
    Emit("did-finish-load");
}

void WebContents::PrimaryMainFrameRenderProcessGone(
    base::TerminationStatus status) {
  v8::HandleScope handle_scope(isolate_);
  auto details = gin_helper::Dictionary::CreateEmpty(isolate_);
  details.Set("reason", TerminationStatusName(status));
  // The exit code is asked of the main frame's process host, which outlasts the process it ran;
  // with no frame it is given as 0.
  content::RenderFrameHost* frame = MainFrame();
  details.Set("exitCode",
              frame ? frame->GetProcess()->GetTerminationInfo().exit_code : 0);
  Emit("render-process-gone", details);
}

// Framework messages --------------------------------------------------------

v8::Local<v8::Object> WebContents::MakeEventWithReply(
    v8::Isolate* isolate,
    content::RenderFrameHost* frame,
    InvokeCallback callback) {
  // Builds the event that renderer messages are emitted with. The callback moves into a
  // ReplyChannel held by the event itself, so an event that script lets go of takes its channel
  // along, and the channel's destructor answers the waiting sender. Without a frame the two ids
  // are left off.
  gin::Handle<gin_helper::Event> event = gin_helper::Event::Create(isolate);
  if (event.IsEmpty())
    return v8::Local<v8::Object>();
  v8::Local<v8::Object> object = event.ToV8().As<v8::Object>();
  gin_helper::Dictionary dict(isolate, object);
  if (!callback.is_null())
    dict.Set("_replyChannel", ReplyChannel::Create(isolate, std::move(callback)));
  if (frame) {
    dict.Set("frameId", frame->GetRoutingID());
    dict.Set("processId", frame->GetProcess()->GetID());
  }
  return object;
}

// Asks the script object's own listenerCount. A missing function, a throw or a result that is not
// a number counts as nobody listening, and an exception goes no further than the try-catch here.
bool WebContents::HasListeners(v8::Local<v8::Context> context,
                               const char* name) {
  v8::Local<v8::Object> wrapper;
  if (!GetWrapper(isolate_).ToLocal(&wrapper))
    return false;
  v8::TryCatch try_catch(isolate_);
  v8::Local<v8::Value> count_function;
  v8::Local<v8::Value> argv[] = {gin::StringToV8(isolate_, name)};
  v8::Local<v8::Value> count;
  return wrapper->Get(context, gin::StringToV8(isolate_, "listenerCount"))
             .ToLocal(&count_function) &&
         count_function->IsFunction() &&
         count_function.As<v8::Function>()
             ->Call(context, wrapper, 1, argv)
             .ToLocal(&count) &&
         count->IsNumber() && count.As<v8::Number>()->Value() > 0;
}

// The common path of the message methods below: builds the event, emits it with `args` after it,
// and returns whether a listener prevented it. `callback` is null for messages that want no
// answer. The caller has to have a context entered, as the message scope macro does.
bool WebContents::EmitWithSender(
    std::string_view name,
    content::RenderFrameHost* frame,
    InvokeCallback callback,
    std::initializer_list<v8::Local<v8::Value>> args) {
  v8::Local<v8::Object> wrapper;
  // With the wrapper gone no listener can be reached, so a waiting sender gets an error reply at
  // once.
  if (!GetWrapper(isolate_).ToLocal(&wrapper)) {
    if (!callback.is_null())
      std::move(callback).Run(ErrorReply(isolate_, "WebContents was destroyed"));
    return false;
  }
  v8::Local<v8::Object> event =
      MakeEventWithReply(isolate_, frame, std::move(callback));
  if (event.IsEmpty())
    return false;
  std::vector<v8::Local<v8::Value>> all;
  all.reserve(args.size() + 1);
  all.push_back(event);
  all.insert(all.end(), args.begin(), args.end());
  // Mends a use after free: a listener may end the page, and an adopted
  // page's object goes with it, so nothing of this object is read after.
  v8::Isolate* const isolate = isolate_;
  gin_helper::EmitEventValue(isolate, wrapper, name, all);
  gin_helper::Event* native = nullptr;
  // Works from local handles alone: they keep the event alive, so the verdict can be read even if
  // a listener has ended this object.
  return gin::ConvertFromV8(isolate, event, &native) && native &&
         native->GetDefaultPrevented();
}

namespace {

// The context events of `object` are emitted in.
v8::Local<v8::Context> ContextOf(v8::Isolate* isolate,
                                 v8::MaybeLocal<v8::Object> object) {
  // A message may arrive with no script context entered, so the one the wrapper was created in is
  // used. The current context, which may be empty, is only the fallback.
  v8::Local<v8::Object> wrapper;
  v8::Local<v8::Context> context;
  if (object.ToLocal(&wrapper) && wrapper->GetCreationContext().ToLocal(&context))
    return context;
  return isolate->GetCurrentContext();
}

}  // namespace

// A macro because both scopes have to last until the end of the method that uses it, and because
// its return has to leave that method. It also declares `context`, which MessageSync reads.
#define KESTRUNE_MESSAGE_SCOPE()                                     \
  v8::HandleScope handle_scope(isolate_);                            \
  v8::Local<v8::Context> context = ContextOf(isolate_, GetWrapper(isolate_)); \
  if (context.IsEmpty())                                             \
    return;                                                          \
  v8::Context::Scope context_scope(context)

// A one-way message from a renderer. The null callback means that its event has no _replyChannel.
void WebContents::Message(bool internal,
                          const std::string& channel,
                          mojo::CloneableMessage arguments,
                          content::RenderFrameHost* sender) {
  KESTRUNE_MESSAGE_SCOPE();
  EmitWithSender("-ipc-message", sender, InvokeCallback(),
                 {gin::ConvertToV8(isolate_, internal),
                  gin::ConvertToV8(isolate_, channel),
                  ConvertCloneableMessageToJS(isolate_, arguments)});
}

// Like Message, but the sender expects an answer. Nothing waits here: the callback travels inside
// the event, and script may call _replyChannel.sendReply long after this has returned.
void WebContents::Invoke(bool internal,
                         const std::string& channel,
                         mojo::CloneableMessage arguments,
                         InvokeCallback callback,
                         content::RenderFrameHost* sender) {
  KESTRUNE_MESSAGE_SCOPE();
  EmitWithSender("-ipc-invoke", sender, std::move(callback),
                 {gin::ConvertToV8(isolate_, internal),
                  gin::ConvertToV8(isolate_, channel),
                  ConvertCloneableMessageToJS(isolate_, arguments)});
}

void WebContents::ReceivePostMessage(const std::string& channel,
                                     mojo::TransferableMessage message,
                                     content::RenderFrameHost* sender) {
  KESTRUNE_MESSAGE_SCOPE();
  // Only the ports are moved out of the message; the rest is left whole for the conversion that
  // follows.
  std::vector<gin::Handle<MessagePort>> ports =
      MessagePort::EntanglePorts(isolate_, std::move(message.ports));
  v8::Local<v8::Value> value = ConvertCloneableMessageToJS(isolate_, message);
  // Passes a fixed false where Message and Invoke pass `internal`, so that listeners get their
  // arguments in the same places; the ports come last.
  EmitWithSender("-ipc-ports", sender, InvokeCallback(),
                 {v8::False(isolate_), gin::ConvertToV8(isolate_, channel),
                  value, gin::ConvertToV8(isolate_, ports)});
}

void WebContents::MessageSync(bool internal,
                              const std::string& channel,
                              mojo::CloneableMessage arguments,
                              MessageSyncCallback callback,
                              content::RenderFrameHost* sender) {
  KESTRUNE_MESSAGE_SCOPE();
  // The page's renderer waits for the answer: with nobody listening it is
  // given at once, not when the unanswered event is collected.
  if (!HasListeners(context, "-ipc-message-sync")) {
    std::move(callback).Run(
        ErrorReply(isolate_, "No handler for the synchronous message"));
    return;
  }
  EmitWithSender("-ipc-message-sync", sender, std::move(callback),
                 {gin::ConvertToV8(isolate_, internal),
                  gin::ConvertToV8(isolate_, channel),
                  ConvertCloneableMessageToJS(isolate_, arguments)});
}

// Carries neither an `internal` flag nor a way to reply: listeners get the event, the channel and
// the arguments.
void WebContents::MessageHost(const std::string& channel,
                              mojo::CloneableMessage arguments,
                              content::RenderFrameHost* sender) {
  KESTRUNE_MESSAGE_SCOPE();
  EmitWithSender("ipc-message-host", sender, InvokeCallback(),
                 {gin::ConvertToV8(isolate_, channel),
                  ConvertCloneableMessageToJS(isolate_, arguments)});
}

#undef KESTRUNE_MESSAGE_SCOPE

// Script methods ------------------------------------------------------------

content::RenderFrameHost* WebContents::MainFrame() {
  // Null once the page is gone. Methods that start from it turn that into an answer of their own,
  // such as 0 for the process ids or a rejected promise.
  return web_contents() ? web_contents()->GetPrimaryMainFrame() : nullptr;
}

// Closes the page, by default without asking it. With `waitForBeforeUnload` and a page that has
// unload handlers, only the question is sent: this returns at once, and the page's answer arrives
// through BeforeUnloadFired. A page without such handlers is closed directly even then.
void WebContents::Close(gin_helper::Arguments* args) {
  content::WebContents* contents = web_contents();
  if (!contents)
    return;
  bool wait_for_before_unload = false;
  gin_helper::Dictionary options;
  v8::Local<v8::Value> value = args->PeekNext();
  if (!value.IsEmpty() && value->IsObject() &&
      gin::ConvertFromV8(isolate_, value, &options)) {
    options.Get("waitForBeforeUnload", &wait_for_before_unload);
  }
  if (wait_for_before_unload &&
      contents->NeedToFireBeforeUnloadOrUnloadEvents()) {
    contents->DispatchBeforeUnload(/*auto_cancel=*/false);
    return;
  }
  contents->ClosePage();
}

// Closing with the page's consent -------------------------------------------

void WebContents::BeforeUnloadFired(content::WebContents* source,
                                    bool proceed,
                                    bool* proceed_to_fire_unload) {
  // Only pages people look at can refuse to go.
  const bool shown = type_ == Type::kBrowserWindow ||
                     type_ == Type::kBrowserView ||
                     type_ == Type::kOffScreen;
  *proceed_to_fire_unload = shown ? proceed : true;
  // Reports the page's own answer, also where it was overruled above: a webview page that refuses
  // gives false here and still goes on to unload.
  Emit("before-unload-fired", proceed);
}

void WebContents::RunBeforeUnloadDialog(
    content::WebContents* source,
    base::OnceCallback<void(bool leave)> callback) {
  // The application, not a dialog, decides: preventing the event lets the
  // page go.
  const bool leave = Emit("will-prevent-unload");
  // With no listener Emit gives false and the page stays. The callback is run in both cases, since
  // the engine holds the page until it has an answer.
  std::move(callback).Run(leave);
}

void WebContents::RunFileChooser(
    content::RenderFrameHost* frame,
    scoped_refptr<content::FileSelectListener> listener,
    const blink::mojom::FileChooserParams& params) {
  FileSelectHelper::RunFileChooser(frame, std::move(listener), params);
}

void WebContents::EnumerateDirectory(
    content::WebContents* source,
    scoped_refptr<content::FileSelectListener> listener,
    const base::FilePath& path) {
  FileSelectHelper::EnumerateDirectory(source, std::move(listener), path);
}

content::JavaScriptDialogManager* WebContents::GetJavaScriptDialogManager(
    content::WebContents* source) {
  // Made when a dialog is first needed and then kept, so later dialogs share one manager.
  if (!dialog_manager_)
    dialog_manager_ = std::make_unique<KestruneJavaScriptDialogManager>(this);
  return dialog_manager_.get();
}

void WebContents::RequestMediaAccessPermission(
    content::WebContents* source,
    const content::MediaStreamRequest& request,
    content::MediaResponseCallback callback) {
  auto* helper = WebContentsPermissionHelper::FromWebContents(source);
  if (!helper) {
    // A request without a helper is still answered, with no devices and no stream UI, since the
    // asking page waits for the callback.
    std::move(callback).Run(
        blink::mojom::StreamDevicesSet(),
        blink::mojom::MediaStreamRequestResult::FAILED_DUE_TO_SHUTDOWN,
        nullptr);
    return;
  }
  helper->RequestMediaAccessPermission(request, std::move(callback));
}

bool WebContents::CheckMediaAccessPermission(
    content::RenderFrameHost* frame,
    const GURL& security_origin,
    blink::mojom::MediaStreamType type) {
  // Looks the helper up on the contents that the frame belongs to. Having none counts as no
  // permission.
  auto* helper = WebContentsPermissionHelper::FromWebContents(
      content::WebContents::FromRenderFrameHost(frame));
  return helper && helper->CheckMediaAccessPermission(security_origin, type);
}

// Emits "close" first, while the page still exists, then closes its popups and ends the object. A
// webview guest only reports: it is not destroyed here.
void WebContents::CloseContents(content::WebContents* source) {
  base::WeakPtr<WebContents> self = weak_factory_.GetWeakPtr();
  Emit("close");
  if (auto* autofill = KestruneAutofillDriverFactory::FromWebContents(source))
    autofill->CloseAllPopups();
  // Mends a use after free: a listener may have destroyed this object.
  if (self && type_ != Type::kWebView)
    Destroy();
}

void WebContents::SetBackgroundThrottling(bool allowed) {
  // Stored before the window is told, so that a window reading it back sees the new value.
  background_throttling_ = allowed;
  if (owner_window_)
    owner_window_->UpdateBackgroundThrottlingState();
}

// The engine's own number for the renderer; GetOSProcessID gives the operating system's. Both are
// 0 without a main frame.
int32_t WebContents::GetProcessID() const {
  content::RenderFrameHost* frame =
      const_cast<WebContents*>(this)->MainFrame();
  return frame ? frame->GetProcess()->GetID() : 0;
}

int32_t WebContents::GetOSProcessID() const {
  content::RenderFrameHost* frame =
      const_cast<WebContents*>(this)->MainFrame();
  if (!frame)
    return 0;
  return static_cast<int32_t>(frame->GetProcess()->GetProcessId());
}

bool WebContents::Equal(WebContents* other) const {
  // Ids are unique among the objects, so equal ids mean the same object. A null argument is simply
  // unequal.
  return other && other->id_ == id_;
}

// Turns the script options into one navigation. Problems with the load itself are reported as
// "did-fail-load", not thrown: a bad URL before any option is applied, and a clash with a starting
// load only at the end, when a given user agent has already been set.
void WebContents::LoadURL(const GURL& url,
                          const gin_helper::Dictionary& given) {
  // Read whole before anything loads: a read that throws loads nothing.
  gin_helper::Dictionary options;
  if (!gin_helper::CopyOptions(given.isolate(), given.GetHandle(), &options))
    return;
  const std::string text = url.possibly_invalid_spec();
  // Measures the canonical text, so escapes added by parsing count too. A text of exactly 2097152
  // characters still loads.
  if (!url.is_valid() || text.size() > kMaxURLChars) {
    Emit("did-fail-load", static_cast<int>(net::ERR_INVALID_URL),
         net::ErrorToShortString(net::ERR_INVALID_URL), text, true);
    return;
  }
  content::NavigationController::LoadURLParams params(url);
  content::Referrer referrer;
  std::string referrer_text;
  // The option may be a referrer object or a plain string. The object form is tried first and
  // taken as it is; a string that is not a valid URL leaves the load without a referrer.
  if (options.Get("httpReferrer", &referrer)) {
    params.referrer = referrer;
  } else if (options.Get("httpReferrer", &referrer_text)) {
    // The referrer form of the URL: no fragment, user name or password.
    GURL referrer_url(referrer_text);
    if (referrer_url.is_valid()) {
      std::string spec = referrer_url.spec();
      spec = spec.substr(0, spec.find('#'));
      if (referrer_url.has_username() || referrer_url.has_password()) {
        const size_t start = spec.find("//") + 2;
        const size_t at = spec.find('@', start);
        if (at != std::string::npos)
          spec.erase(start, at + 1 - start);
      }
      params.referrer.url = GURL(spec);
    }
  }
  // The page keeps it for its later loads too.
  std::string user_agent;
  if (options.Get("userAgent", &user_agent))
    SetUserAgent(user_agent);
  std::string extra_headers;
  if (options.Get("extraHeaders", &extra_headers))
    params.extra_headers = extra_headers;
  scoped_refptr<network::ResourceRequestBody> body;
  // The body is flattened into one string in the order of its elements. Elements other than bytes
  // and files are passed over, and a file that cannot be read adds nothing.
  if (options.Get("postData", &body) && body) {
    std::string data;
    for (const network::DataElement& element : *body->elements()) {
      if (element.type() == network::DataElement::Tag::kBytes) {
        const auto& bytes = element.As<network::DataElementBytes>().bytes();
        data.append(bytes.begin(), bytes.end());
      } else if (element.type() == network::DataElement::Tag::kFile) {
        const auto& file = element.As<network::DataElementFile>();
        std::string contents;
        // The file is read right here, on a thread where blocking calls may otherwise be
        // forbidden.
        base::ScopedAllowBlocking allow_blocking;
        if (base::ReadFileToString(file.path(), &contents)) {
          // Offset and length are both cut to what was read. Of a 10-byte file, offset 8 with
          // length 5 adds the last 2 bytes; offset 20 becomes 10 and adds none.
          const size_t offset =
              std::min<uint64_t>(file.offset(), contents.size());
          data.append(contents.substr(
              offset, std::min<uint64_t>(file.length(), contents.size() - offset)));
        }
      }
    }
    params.post_data = std::move(data);
    params.load_type = content::NavigationController::LOAD_TYPE_HTTP_POST;
  }
  GURL base_url;
  if (options.Get("baseURLForDataURL", &base_url)) {
    // Comes after the post data, so if both options are given the load type ends up as data.
    params.base_url_for_data_url = base_url;
    params.load_type = content::NavigationController::LOAD_TYPE_DATA;
  }
  bool reload_ignoring_cache = false;
  if (ReadTruthiness(options, "reloadIgnoringCache", &reload_ignoring_cache) &&
      reload_ignoring_cache) {
    params.reload_type =
        content::NavigationController::ReloadType::BYPASSING_CACHE;
  }
  params.transition_type = kTypedFromAddressBar;
  params.override_user_agent = content::NavigationController::UA_OVERRIDE_TRUE;

  content::NavigationController& controller = web_contents()->GetController();
  // Tested before anything is discarded: the outer load is still working on its pending entry,
  // which must not be pulled away under it. The inner load fails and the outer one goes on.
  if (controller.IsNavigatingToPendingEntry()) {
    // A load asked for from inside another load's start.
    Emit("did-fail-load", static_cast<int>(net::ERR_FAILED),
         net::ErrorToShortString(net::ERR_FAILED), text, true);
    return;
  }
  // Drops the entry of an earlier load that has not committed, so the new load does not reuse it.
  controller.DiscardNonCommittedEntries();
  controller.LoadURLWithParams(params);
}

void WebContents::Reload() {
  web_contents()->GetController().Reload(
      content::NavigationController::ReloadType::NORMAL,
      /*check_for_repost=*/true);
}

void WebContents::ReloadIgnoringCache() {
  web_contents()->GetController().Reload(
      content::NavigationController::ReloadType::BYPASSING_CACHE,
      /*check_for_repost=*/true);
}

std::string WebContents::GetURL() {
  // The last committed address: while another page is loading this is still the old one.
  return web_contents()->GetLastCommittedURL().possibly_invalid_spec();
}

std::u16string WebContents::GetTitle() {
  return web_contents()->GetTitle();
}

bool WebContents::IsLoading() {
  return web_contents()->IsLoading();
}

bool WebContents::IsLoadingMainFrame() {
  return web_contents()->ShouldShowLoadingUI();
}

bool WebContents::IsWaitingForResponse() {
  return web_contents()->IsWaitingForResponse();
}

void WebContents::Stop() {
  web_contents()->Stop();
}

bool WebContents::CanGoBack() {
  return web_contents()->GetController().CanGoBack();
}

void WebContents::GoBack() {
  // Going back, forward, by offset or to an index is checked first, so a step outside the history
  // does nothing instead of reaching the controller.
  if (CanGoBack())
    web_contents()->GetController().GoBack();
}

bool WebContents::CanGoForward() {
  return web_contents()->GetController().CanGoForward();
}

void WebContents::GoForward() {
  if (CanGoForward())
    web_contents()->GetController().GoForward();
}

bool WebContents::CanGoToOffset(int32_t offset) {
  // The offset counts from the current entry: with 3 entries and the second one shown, 1 and -1
  // can be reached and 2 cannot.
  return web_contents()->GetController().CanGoToOffset(offset);
}

void WebContents::GoToOffset(int32_t offset) {
  if (CanGoToOffset(offset))
    web_contents()->GetController().GoToOffset(offset);
}

bool WebContents::CanGoToIndex(int32_t index) {
  // Indexes count from 0: with 3 entries, 0 to 2 pass while -1 and 3 are refused.
  return index >= 0 && index < GetHistoryLength();
}

void WebContents::GoToIndex(int32_t index) {
  if (CanGoToIndex(index))
    web_contents()->GetController().GoToIndex(index);
}

int32_t WebContents::GetActiveIndex() {
  return web_contents()->GetController().GetCurrentEntryIndex();
}

void WebContents::ClearHistory() {
  content::NavigationController& controller = web_contents()->GetController();
  // Keeps only the page that is committed now. While the controller cannot prune, the history is
  // left as it is.
  if (controller.CanPruneAllButLastCommitted())
    controller.PruneAllButLastCommitted();
}

int32_t WebContents::GetHistoryLength() {
  return web_contents()->GetController().GetEntryCount();
}

bool WebContents::IsCrashed() {
  return web_contents()->IsCrashed();
}

void WebContents::ForcefullyCrashRenderer() {
  content::RenderFrameHost* frame = MainFrame();
  // Only a live process is crashed. Its end comes back through PrimaryMainFrameRenderProcessGone
  // as "render-process-gone".
  if (frame && frame->GetProcess() &&
      frame->GetProcess()->IsInitializedAndNotDead()) {
    frame->GetProcess()->ForceCrash();
  }
}

void WebContents::SetIgnoreMenuShortcuts(bool ignore) {
  // An adopted page may have no preferences, and the setting is then ignored.
  if (WebContentsPreferences* preferences =
          WebContentsPreferences::From(web_contents())) {
    preferences->SetIgnoreMenuShortcuts(ignore);
  }
}

void WebContents::Focus() {
  // The window comes first, since focus inside it is of use only when the window itself has it. A
  // page without a window just asks for the focus of its view.
  if (owner_window_)
    owner_window_->Focus(true);
  if (views::View* view = web_contents()->GetPageView())
    view->RequestFocus();
}

bool WebContents::IsFocused() {
  views::View* view = web_contents()->GetPageView();
  if (!view)
    return false;
  views::Widget* widget = view->GetWidget();
  if (!widget)
    return false;
  // A background page is let off the visibility test. For the other kinds, a view that holds the
  // focus of a hidden window does not count as focused.
  if (type_ != Type::kBackgroundPage && !widget->IsVisible())
    return false;
  return view->HasFocus();
}

std::string WebContents::GetTypeString() const {
  const auto value = static_cast<int32_t>(type_);
  // The kind is an index into kTypeNames, so that table has to follow the values of the enum: 4
  // gives "webview". A value outside the table gives an empty string instead of a read past its
  // end.
  if (value < 0 || value >= static_cast<int32_t>(std::size(kTypeNames)))
    return std::string();
  return kTypeNames[value];
}

std::vector<std::string> WebContents::GetPreloadPaths() const {
  // The session's preloads run before the page's own.
  std::vector<std::string> paths;
  if (web_contents()) {
    for (const base::FilePath& preload : SessionPreferences::GetValidPreloads(
             web_contents()->GetBrowserContext())) {
      paths.push_back(preload.value());
    }
  }
  base::FilePath path;
  WebContentsPreferences* preferences =
      WebContentsPreferences::From(web_contents());
  // The page's own preload is added only if there is one: two from the session and one of its own
  // give three paths, its own last.
  if (preferences && preferences->GetPreloadPath(&path))
    paths.push_back(path.value());
  return paths;
}

v8::Local<v8::Value> WebContents::GetLastWebPreferences(
    v8::Isolate* isolate) const {
  WebContentsPreferences* preferences =
      WebContentsPreferences::From(web_contents());
  // Adopted pages can be without preferences, and script then reads null.
  if (!preferences)
    return v8::Null(isolate);
  return gin::ConvertToV8(isolate, preferences->last_web_preferences());
}

v8::Local<v8::Value> WebContents::GetOwnerBrowserWindow(
    v8::Isolate* isolate) const {
  // The window is held weakly, so this also covers one that has closed since.
  if (!owner_window_)
    return v8::Null(isolate);
  return BaseWindow::From(isolate, owner_window_.get());
}

void WebContents::SetImageAnimationPolicy(const std::string& policy) {
  WebContentsPreferences* preferences =
      WebContentsPreferences::From(web_contents());
  if (!preferences)
    return;
  preferences->SetImageAnimationPolicy(policy);
  // Has the engine take up the stored policy now; without it the change would wait for some later
  // update of the preferences.
  web_contents()->OnWebPreferencesChanged();
}

v8::Local<v8::Promise> WebContents::GetProcessMemoryInfo(
    v8::Isolate* isolate) {
  gin_helper::Promise<gin_helper::Dictionary> promise(isolate);
  // Taken before the promise is settled. The measuring is done before the return, so script
  // receives a promise that is already resolved or rejected.
  v8::Local<v8::Promise> handle = promise.GetHandle();
  content::RenderFrameHost* frame = MainFrame();
  const base::ProcessId pid =
      frame ? frame->GetProcess()->GetProcessId() : base::kNullProcessId;
  // Covers both a page without a main frame and a renderer host without a process.
  if (pid == base::kNullProcessId) {
    promise.RejectWithErrorMessage("Failed to create memory dump");
    return handle;
  }
  const std::optional<OsMemoryDump> dump = DumpProcessMemory(pid);
  if (!dump) {
    promise.RejectWithErrorMessage(
        "Failed to find current process memory details in memory dump");
    return handle;
  }
  auto record = gin_helper::Dictionary::CreateEmpty(isolate);
  // Sizes in kilobytes, converted to double because that is what script numbers are.
  record.Set("residentSet", static_cast<double>(dump->resident_set_kb));
  record.Set("private", static_cast<double>(dump->private_footprint_kb));
  record.Set("shared", static_cast<double>(dump->shared_footprint_kb));
  promise.Resolve(record);
  return handle;
}

namespace {

// A raw callback rather than a bound method, because a bound one would throw on a destroyed page,
// the very case this has to answer. Only a receiver that is not an object throws here.
void IsDestroyedCallback(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Local<v8::Value> receiver = info.This();
  if (!receiver->IsObject()) {
    info.GetIsolate()->ThrowException(v8::Exception::TypeError(gin::StringToV8(
        info.GetIsolate(),
        "Illegal invocation: Function must be called on an object of type "
        "WebContents")));
    return;
  }
  info.GetReturnValue().Set(
      gin_helper::Destroyable::IsDestroyed(receiver.As<v8::Object>()));
}

}  // namespace

// static
void WebContents::FillObjectTemplate(v8::Isolate* isolate,
                                     v8::Local<v8::ObjectTemplate> prototype) {
  // isDestroyed judges any object receiver, whatever its class: one
  // without internal fields (a plain object) or with its first one cleared
  // reads as destroyed.
  prototype->Set(gin::StringToSymbol(isolate, "isDestroyed"),
                 v8::FunctionTemplate::New(isolate, &IsDestroyedCallback));
  // A method of the class reaches script only through an entry here or in the Fill functions
  // below, which add to the same prototype. A call on an ended page throws before it enters the
  // native method, which is why many of these methods use web_contents() without a null test;
  // native callers have to see to that themselves.
  gin_helper::ObjectTemplateBuilder(isolate, prototype,
                                    gin_helper::ReadEveryArgument)
      .SetMethod("destroy", &WebContents::Destroy)
      .SetMethod("close", &WebContents::Close)
      .SetMethod("getBackgroundThrottling",
                 &WebContents::GetBackgroundThrottling)
      .SetMethod("setBackgroundThrottling",
                 &WebContents::SetBackgroundThrottling)
      .SetMethod("getProcessId", &WebContents::GetProcessID)
      .SetMethod("getOSProcessId", &WebContents::GetOSProcessID)
      .SetMethod("equal", &WebContents::Equal)
      .SetMethod("_loadURL", &WebContents::LoadURL)
      .SetMethod("downloadURL", &WebContents::DownloadURL)
      .SetMethod("savePage", &WebContents::SavePage)
      .SetMethod("reload", &WebContents::Reload)
      .SetMethod("reloadIgnoringCache", &WebContents::ReloadIgnoringCache)
      .SetMethod("getURL", &WebContents::GetURL)
      .SetMethod("getTitle", &WebContents::GetTitle)
      .SetMethod("isLoading", &WebContents::IsLoading)
      .SetMethod("isLoadingMainFrame", &WebContents::IsLoadingMainFrame)
      .SetMethod("isWaitingForResponse", &WebContents::IsWaitingForResponse)
      .SetMethod("stop", &WebContents::Stop)
      .SetMethod("canGoBack", &WebContents::CanGoBack)
      .SetMethod("goBack", &WebContents::GoBack)
      .SetMethod("canGoForward", &WebContents::CanGoForward)
      .SetMethod("goForward", &WebContents::GoForward)
      .SetMethod("canGoToOffset", &WebContents::CanGoToOffset)
      .SetMethod("goToOffset", &WebContents::GoToOffset)
      .SetMethod("canGoToIndex", &WebContents::CanGoToIndex)
      .SetMethod("goToIndex", &WebContents::GoToIndex)
      .SetMethod("getActiveIndex", &WebContents::GetActiveIndex)
      .SetMethod("clearHistory", &WebContents::ClearHistory)
      .SetMethod("length", &WebContents::GetHistoryLength)
      .SetMethod("isCrashed", &WebContents::IsCrashed)
      .SetMethod("forcefullyCrashRenderer",
                 &WebContents::ForcefullyCrashRenderer)
      .SetMethod("setIgnoreMenuShortcuts", &WebContents::SetIgnoreMenuShortcuts)
      .SetMethod("focus", &WebContents::Focus)
      .SetMethod("isFocused", &WebContents::IsFocused)
      .SetMethod("isOffscreen", &WebContents::IsOffScreenMethod)
      .SetMethod("setZoomLevel", &WebContents::SetZoomLevel)
      .SetMethod("getZoomLevel", &WebContents::GetZoomLevel)
      .SetMethod("setZoomFactor", &WebContents::SetZoomFactor)
      .SetMethod("getZoomFactor", &WebContents::GetZoomFactor)
      .SetMethod("getType", &WebContents::GetTypeString)
      .SetMethod("_getPreloadPaths", &WebContents::GetPreloadPaths)
      .SetMethod("getLastWebPreferences", &WebContents::GetLastWebPreferences)
      .SetMethod("getOwnerBrowserWindow", &WebContents::GetOwnerBrowserWindow)
      .SetMethod("showDefinitionForSelection", &WebContents::ShowDefinition)
      .SetMethod("setImageAnimationPolicy",
                 &WebContents::SetImageAnimationPolicy)
      .SetMethod("_getProcessMemoryInfo", &WebContents::GetProcessMemoryInfo)
      .SetProperty("id", &WebContents::GetID)
      .SetProperty("mainFrame", &WebContents::MainFrame)
      .SetProperty("opener", &WebContents::Opener)
      .SetMethod("_setNextChildWebPreferences",
                 &WebContents::SetNextChildWebPreferences)
      .SetProperty("session", &WebContents::GetSession)
      .SetProperty("debugger", &WebContents::GetDebugger);
  FillPageOperations(isolate, prototype);
  FillDevToolsOperations(isolate, prototype);
  FillPageEvents(isolate, prototype);
  FillGuestMethods(isolate, prototype);
  FillMediaMethods(isolate, prototype);
  FillSurfaceOperations(isolate, prototype);
  FillPrintingOperations(isolate, prototype);
}

}  // namespace kestrune::api

namespace {

using kestrune::api::WebContents;

// Undefined both for a value that does not convert to an id and for an id whose page has ended, so
// script needs only one test.
v8::Local<v8::Value> FromId(v8::Isolate* isolate, v8::Local<v8::Value> id) {
  int32_t value = 0;
  if (!gin::ConvertFromV8(isolate, id, &value))
    return v8::Undefined(isolate);
  WebContents* object = WebContents::FromID(value);
  if (!object)
    return v8::Undefined(isolate);
  return gin::CreateHandle(isolate, object).ToV8();
}

v8::Local<v8::Value> FromFrame(v8::Isolate* isolate,
                               v8::Local<v8::Value> value) {
  kestrune::api::WebFrameMain* frame = nullptr;
  if (!gin::ConvertFromV8(isolate, value, &frame) || !frame)
    return v8::Undefined(isolate);
  // Goes from the frame object to its host, from there to the engine contents, and by the
  // user-data link to the object. A contents without an object gives undefined; unlike
  // FromOrCreate, this makes none.
  content::RenderFrameHost* host = frame->render_frame_host();
  WebContents* object =
      WebContents::From(content::WebContents::FromRenderFrameHost(host));
  if (!object)
    return v8::Undefined(isolate);
  return gin::CreateHandle(isolate, object).ToV8();
}

std::vector<v8::Local<v8::Value>> GetAllWebContentsAsV8(v8::Isolate* isolate) {
  std::vector<v8::Local<v8::Value>> all;
  for (WebContents* object : WebContents::GetAll()) {
    gin::Handle<WebContents> handle = gin::CreateHandle(isolate, object);
    // An object that no wrapper can be had for is left out of the list.
    if (!handle.IsEmpty())
      all.push_back(handle.ToV8());
  }
  return all;
}

void Initialize(v8::Local<v8::Object> exports,
                v8::Local<v8::Value> unused,
                v8::Local<v8::Context> context,
                void* priv) {
  v8::Isolate* isolate = context->GetIsolate();
  // Checked before the constructor is made; if it fails, `exports` stays empty.
  if (!gin_helper::internal::CheckEventEmitterPrototype(isolate,
                                                        "web contents")) {
    return;
  }
  gin_helper::Dictionary dict(isolate, exports);
  dict.Set("WebContents", WebContents::GetConstructor(isolate, context));
  dict.SetMethod("fromId", &FromId);
  dict.SetMethod("fromFrame", &FromFrame);
  dict.SetMethod("getAllWebContents", &GetAllWebContentsAsV8);
}

}  // namespace

KESTRUNE_LINKED_MODULE_CONTEXT_AWARE(kestrune_browser_web_contents, Initialize)
