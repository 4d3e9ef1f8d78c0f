/*
 * Builds and tears down one page frame: window, view, event handler and loader, plus a script
 * context per world made on demand. A navigation goes through CommitNewDocument, which drops the
 * old document's contexts and window, then InstallDocument, which settles the origin that
 * SecurityToken and CanAccess read. Scripts enter through ExecuteScript, which takes its context
 * from GetScriptState and hands failures to ReportException. Notices from the document are passed
 * on to the view, the loader or the client. Once Detach has set detached_, no new document or
 * context is made.
 */
#include "blink/public/web/web_autofill_client.h"
#include "blink/renderer/core/html/forms/html_form_controls.h"
#include "blink/renderer/core/editing/spell_checker.h"
#include "blink/renderer/core/frame/local_frame.h"
#include "blink/renderer/core/frame/remote_window.h"

#include <algorithm>

#include "base/check.h"
#include "blink/bindings/wrapper_type_infos.h"
#include "blink/renderer/bindings/core/dom_wrapper_world.h"
#include "blink/renderer/bindings/core/script_state.h"
#include "blink/renderer/bindings/core/v8_binding.h"
#include "blink/renderer/bindings/core/v8_per_isolate_data.h"
#include "blink/renderer/bindings/core/window_proxy.h"
#include "blink/renderer/bindings/core/wrapper_store.h"
#include "blink/renderer/core/dom/dom_exception.h"
#include "blink/renderer/core/events/event.h"
#include "blink/renderer/core/frame/frame_client.h"
#include "blink/renderer/core/frame/local_dom_window.h"
#include "blink/renderer/core/frame/local_frame_view.h"
#include "blink/renderer/core/html/html_element.h"
#include "blink/renderer/core/indexeddb/indexed_db_bindings.h"
#include "blink/renderer/core/streams/streams_bindings.h"
#include "blink/renderer/modules/bluetooth/bluetooth_bindings.h"
#include "blink/renderer/modules/hid/hid_bindings.h"
#include "blink/renderer/modules/serial/serial_bindings.h"
#include "blink/renderer/core/html/parser/html_parser.h"
#include "blink/renderer/core/input/event_handler.h"
#include "blink/renderer/core/loader/document_loader.h"
#include "blink/renderer/core/loader/frame_loader.h"

namespace blink {

namespace {

// The main-world token of file: documents that reach each other: no
// serialized origin has this form ("scheme://host" or "null").
constexpr char kFileAccessToken[] = "file:";

}  // namespace

// The order matters: the tree and owner links come first, then the window, then the helpers that
// take the frame by reference. The loader comes last because it loads the initial empty document
// at once, and installing a document uses window_, view_ and event_handler_.
LocalFrame::LocalFrame(v8::Isolate* isolate, FrameClient* client,
                       LocalFrame* parent, HTMLIFrameElement* owner)
    : isolate_(isolate), client_(client), parent_(parent), owner_(owner) {
  V8PerIsolateData::Ensure(isolate);
  if (parent_) {
    parent_->children_.push_back(this);
    // A copy, not a reference: later changes to the parent's settings do not reach this child.
    settings_ = parent_->settings_;
  }
  if (owner_)
    owner_->SetContentFrame(this);
  window_ = LocalDOMWindow::Create(this);
  view_ = std::make_unique<LocalFrameView>(*this);
  event_handler_ = std::make_unique<EventHandler>(*this);
  spell_checker_ = std::make_unique<SpellChecker>(*this);
  V8PerIsolateData::Ensure(isolate).AddRoot(window_.get());
  loader_ = std::make_unique<FrameLoader>(*this);
  loader_->LoadInitialEmptyDocument();
}

LocalFrame::~LocalFrame() {
  Detach();
}

void LocalFrame::Detach() {
  // The destructor calls Detach too, so a frame detached earlier passes through here a second
  // time.
  if (detached_)
    return;
  // Set before the teardown starts, so that code called back during it cannot commit a document or
  // make a new context.
  detached_ = true;
  for (auto& [id, remote] : remote_windows_) remote->FrameGone();
  remote_windows_.clear();
  // The loader first: it owns the frames of the document's iframes and
  // holds script values of its contexts.
  loader_->Detach();
  // Children first: their contexts may refer to ours.
  std::vector<LocalFrame*> children = children_;
  // Walks the copy because each child's Detach erases that child from children_.
  for (LocalFrame* child : children)
    child->Detach();
  ReleaseContexts();
  view_->Detach();
  event_handler_->DocumentChanged();
  // children_ holds raw pointers, so the parent must drop this one before the frame is freed.
  if (parent_) {
    auto& siblings = parent_->children_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this),
                   siblings.end());
    // A detached frame may outlive its parent (until a task frees it).
    parent_ = nullptr;
  }
  if (owner_)
    owner_->SetContentFrame(nullptr);
  // From may give null, when there is no root list left to leave; the constructor uses Ensure
  // because it needs the data to exist.
  if (V8PerIsolateData* data = V8PerIsolateData::From(isolate_))
    data->RemoveRoot(window_.get());
  if (Document* document = GetDocument())
    document->SetClient(nullptr);
  // window_ is told but not reset, so DomWindow() and GetDocument() keep working on a detached
  // frame.
  window_->FrameDestroyed();
  main_world_token_.Reset();
}

LocalFrame* LocalFrame::FromContext(v8::Local<v8::Context> context) {
  ScriptState* state = ScriptState::From(context);
  return state ? state->frame() : nullptr;
}

// window_ is still null while the constructor links the owner and creates the window, hence the
// test.
Document* LocalFrame::GetDocument() const {
  return window_ ? window_->document() : nullptr;
}

// Needs a document in the window, since the reference returned belongs to it.
const GURL& LocalFrame::url() const {
  return GetDocument()->url();
}

bool LocalFrame::HasFileAccess() const {
  Document* document = GetDocument();
  if (!document || !document->url().SchemeIsFile())
    return false;
  // Either setting is enough. With both off, a file: document reaches others only by the
  // same-origin test in CanAccess.
  return settings_.allow_universal_access_from_file_urls ||
         settings_.allow_file_access_from_file_urls;
}

bool LocalFrame::CanAccess(const LocalFrame& other) const {
  if (origin_.IsSameOriginWith(other.origin_))
    return true;
  // Both ends must allow it: a page whose settings keep file: documents
  // apart is not reached from one whose settings do not.
  return HasFileAccess() && other.HasFileAccess();
}

// A detached frame has lost its parent_, so it counts as its own top.
LocalFrame* LocalFrame::Top() {
  LocalFrame* frame = this;
  while (frame->parent_)
    frame = frame->parent_;
  return frame;
}

// Swaps the document into the current window. The client, origin_ and fallback base URL are in
// place before the window takes the document, and the view and event handler are told last, when
// GetDocument() already gives the new one.
void LocalFrame::InstallDocument(scoped_refptr<Document> document) {
  if (Document* old = GetDocument())
    old->SetClient(nullptr);
  document->SetClient(this);
  const GURL& url = document->url();
  // about:blank and srcdoc documents of child frames take their parent's
  // origin, and its base URL.
  bool inherits = url.is_empty() || url.spec() == "about:blank" ||
                  url.spec() == "about:srcdoc";
  // Inheriting needs a parent: a child at about:blank gets its parent's origin, while a main frame
  // at about:blank goes to the other branch, where Origin::Create makes an opaque one.
  if (inherits && parent_) {
    origin_ = parent_->origin();
    if (Document* parent_document = parent_->GetDocument())
      document->SetFallbackBaseURL(parent_document->BaseURL());
  } else {
    origin_ = url::Origin::Create(url);
  }
  window_->SetDocument(std::move(document));
  view_->DocumentChanged();
  event_handler_->DocumentChanged();
}

Document* LocalFrame::CommitNewDocument(const GURL& url) {
  if (detached_)
    return nullptr;
  // Without an old document the window made by the constructor is kept and just receives its first
  // document.
  if (Document* old = GetDocument()) {
    // Scripts may keep the old document: what they do to it no longer
    // reaches this frame (which may be gone by then).
    old->SetClient(nullptr);
    // Has to come before window_ is replaced: the contexts were made for the old window, and
    // GetScriptState would otherwise go on returning them for the new document.
    ReleaseContexts();
    // A new document gets a new window (its globals start afresh).
    V8PerIsolateData& data = V8PerIsolateData::Ensure(isolate_);
    // The root list holds the raw pointer, so it is removed before the assignment below lets go of
    // this frame's reference.
    data.RemoveRoot(window_.get());
    window_->FrameDestroyed();
    window_ = LocalDOMWindow::Create(this);
    if (!opened_name_.empty()) window_->setName(opened_name_);
    data.AddRoot(window_.get());
    // The token derives from the origin of the old document; the next main-world context computes
    // it again from the new one.
    main_world_token_.Reset();
  }
  InstallDocument(Document::CreateHTML(url));
  return GetDocument();
}

void LocalFrame::LoadHTMLString(std::string_view markup, const GURL& url,
                                DocumentParserClient* parser_client) {
  if (!detached_)
    loader_->LoadBare(markup, url, parser_client);
}

// Looks up without creating, for callers that must not bring a context into being as a side
// effect.
ScriptState* LocalFrame::ExistingScriptState(int world_id) const {
  auto it = script_states_.find(world_id);
  return it == script_states_.end() ? nullptr : it->second.get();
}

v8::Local<v8::Value> LocalFrame::SecurityToken(int world_id) {
  // Same-origin frames share the main world's token (their scripts reach
  // each other directly); isolated worlds and opaque origins get their
  // own, so V8 keeps their objects, and their stack frames, apart.
  if (world_id == DOMWrapperWorld::kMainWorldId) {
    // Computed on first use and kept until a commit over an old document or Detach clears it, so a
    // change of settings_ in between does not alter the token.
    if (main_world_token_.IsEmpty()) {
      v8::Local<v8::Value> token;
      // Tested before the origin, so a file: document with access gets the common file token
      // whatever its origin is.
      if (HasFileAccess())
        token = bindings::V8AtomicString(isolate_, kFileAccessToken);
      else if (origin_.opaque())
        token = v8::Object::New(isolate_);
      else
        token = bindings::V8String(isolate_, origin_.Serialize());
      main_world_token_.Reset(isolate_, token);
    }
    return main_world_token_.Get(isolate_);
  }
  // A fresh object on each call equals no other token, so two frames' contexts of the same
  // isolated world stay apart as well.
  return v8::Object::New(isolate_);
}

// The world belongs to the per-isolate data, not to this frame, so the name shows in other frames
// that use the same id.
void LocalFrame::SetIsolatedWorldInfo(int world_id, const std::string& name) {
  world_names_[world_id] = name;
  V8PerIsolateData::Ensure(isolate_).EnsureWorld(world_id).set_name(name);
}

// Returns the world's state, building it on first use. Null means the frame is detached or V8
// could not make a context, so callers must test it. During Detach, states that already exist are
// still returned until ReleaseContexts takes them out.
ScriptState* LocalFrame::GetScriptState(int world_id) {
  if (ScriptState* existing = ExistingScriptState(world_id))
    return existing;
  if (detached_)
    return nullptr;
  v8::EscapableHandleScope scope(isolate_);
  DOMWrapperWorld& world = V8PerIsolateData::Ensure(isolate_).EnsureWorld(world_id);
  v8::Local<v8::Context> context =
      WindowProxy::CreateContext(isolate_, window_.get(), &world);
  if (context.IsEmpty())
    return nullptr;
  {
    // The context is entered because SecurityToken may create an object, which V8 does in the
    // current context.
    v8::Context::Scope context_scope(context);
    context->SetSecurityToken(SecurityToken(world_id));
  }
  auto state = std::make_unique<ScriptState>(context, &world, this);
  ScriptState* raw = state.get();
  // Stored before the bindings are installed and the client is called, so that a nested
  // GetScriptState for this world finds this state and does not build a second context.
  script_states_[world_id] = std::move(state);
  WindowProxy::BindGlobal(isolate_, context, window_.get(), &world);
  InstallIndexedDB(context, &FrameIDBBackend);
  InstallStreams(context);
  InstallSerial(context);
  InstallBluetooth(context);
  InstallHid(context);
  // Told last, so the client sees a context whose global and interfaces are in place.
  if (client_)
    client_->DidCreateScriptContext(context, world_id);
  return raw;
}

// Takes the map into a local first: callbacks from the client may then change script_states_
// without disturbing the loop, and lookups no longer find the states being released.
void LocalFrame::ReleaseContexts() {
  v8::HandleScope scope(isolate_);
  auto states = std::move(script_states_);
  // A moved-from map is valid but not guaranteed to be empty, hence the explicit clear.
  script_states_.clear();
  for (auto& [world_id, state] : states) {
    if (!state->ContextIsValid())
      continue;
    v8::Local<v8::Context> context = state->context();
    // The client is told while the context still works; disposal follows.
    if (client_)
      client_->WillReleaseScriptContext(context, world_id);
    WindowProxy::DisposeContext(isolate_, context);
    state->DisposeContext();
  }
}

v8::MaybeLocal<v8::Value> LocalFrame::ExecuteScript(int world_id,
                                                    const std::string& source,
                                                    const std::string& url,
                                                    int start_line,
                                                    const GURL& base_url) {
  ScriptState* state = GetScriptState(world_id);
  if (!state)
    return v8::MaybeLocal<v8::Value>();
  v8::EscapableHandleScope scope(isolate_);
  // Read before the context is entered below, since after that InContext() would be true for every
  // call.
  bool outermost = !isolate_->InContext();
  v8::Local<v8::Context> context = state->context();
  v8::Context::Scope context_scope(context);
  v8::TryCatch try_catch(isolate_);
  // import() in the script resolves against the base URL it carries.
  v8::Local<v8::PrimitiveArray> options;
  // Without a valid base URL the options stay empty, and import() falls back to the script's own
  // URL.
  if (base_url.is_valid()) {
    options = v8::PrimitiveArray::New(isolate_, 1);
    options->Set(isolate_, 0, bindings::V8String(isolate_, base_url.spec()));
  }
  v8::ScriptOrigin origin(isolate_, bindings::V8String(isolate_, url),
                          start_line - 1, 0, false, -1, v8::Local<v8::Value>(),
                          false, false, false, options);
  v8::Local<v8::Script> script;
  v8::Local<v8::Value> result;
  // A failed compile skips Run; syntax errors and thrown exceptions both end up in try_catch.
  bool ok = v8::Script::Compile(context, bindings::V8String(isolate_, source),
                                &origin)
                .ToLocal(&script) &&
            script->Run(context).ToLocal(&result);
  if (!ok) {
    // A terminated script is not reported and leaves last_script_exception_ as it was. A script
    // that succeeds does not clear it either.
    if (try_catch.HasCaught() && !try_catch.HasTerminated()) {
      last_script_exception_ =
          try_catch.Message().IsEmpty()
              ? std::string("Uncaught exception")
              : bindings::ToStdString(isolate_, try_catch.Message()->Get());
      ReportException(context, try_catch.Exception(), try_catch.Message());
    }
    result = v8::Local<v8::Value>();
  }
  // Runs after a failed script too. A nested call leaves the microtasks to the outermost one, so
  // promise callbacks do not run in the middle of the calling script.
  if (outermost)
    isolate_->PerformMicrotaskCheckpoint();
  if (result.IsEmpty())
    return v8::MaybeLocal<v8::Value>();
  return scope.Escape(result);
}

// Builds the text and position, offers them to the page as an error event, then logs to the
// console unless a listener cancelled the event. The message may be empty; line and column then
// stay 0.
void LocalFrame::ReportException(v8::Local<v8::Context> context,
                                 v8::Local<v8::Value> exception,
                                 v8::Local<v8::Message> message) {
  v8::HandleScope scope(isolate_);
  std::string text = "Uncaught";
  int line = 0, column = 0;
  std::string source;
  if (const WrapperTypeInfo* type = WrapperStore::TypeOf(exception);
      type == &kDOMExceptionWrapperTypeInfo) {
    // V8 cannot name a DOMException (it is no Error object of its own).
    auto* dom_exception = static_cast<DOMException*>(
        WrapperStore::ToScriptWrappable(exception, type));
    // A DOMException named NotFoundError with the message "No node" gives "Uncaught NotFoundError:
    // No node".
    text = "Uncaught " + dom_exception->name() + ": " +
           dom_exception->message();
  } else if (!message.IsEmpty()) {
    text = bindings::ToStdString(isolate_, message->Get());
  }
  if (!message.IsEmpty()) {
    line = message->GetLineNumber(context).FromMaybe(0);
    // V8's start column counts from 0, so column 4 is reported as 5.
    column = message->GetStartColumn(context).FromMaybe(0) + 1;
    source = bindings::ToStdString(isolate_,
                                   message->GetScriptResourceName());
  }
  bool canceled = false;
  // If a listener of the error event throws, that exception comes back here while the flag is set.
  // It skips the event and goes straight to the console, which keeps a throwing listener from
  // recursing.
  if (!reporting_exception_ && window_) {
    // The error event of the world the exception came from.
    reporting_exception_ = true;
    ErrorEventInit init;
    init.cancelable = true;
    init.message = text;
    init.filename = source;
    init.lineno = static_cast<unsigned>(line);
    init.colno = static_cast<unsigned>(column);
    scoped_refptr<ErrorEvent> event = ErrorEvent::Create("error", init);
    event->SetTrusted(true);
    DOMWrapperWorld* world = ScriptState::WorldOf(context);
    // Keeps the event to listeners of the throwing world, so a page does not see errors of
    // isolated worlds or their exception values.
    event->SetWorldOnly(world);
    event->error().Set(isolate_, world, exception);
    // DispatchEvent returns false when a listener called preventDefault.
    canceled = !window_->DispatchEvent(*event);
    reporting_exception_ = false;
  }
  if (!canceled && client_)
    client_->AddConsoleMessage(ConsoleLevel::kError, text, line, source);
}

void LocalFrame::ServiceAnimationFrame(double timestamp_ms) {
  if (detached_)
    return;
  // Animations move on before the page's callbacks see the frame.
  view_->TickAnimations(timestamp_ms);
  window_->ServiceAnimationFrame(timestamp_ms);
  std::vector<LocalFrame*> children = children_;
  // Callbacks can remove iframes. The copy keeps the loop valid, and the search compares pointers
  // without dereferencing them, so a child that has gone is skipped. A child added during the loop
  // waits for the next frame.
  for (LocalFrame* child : children) {
    if (std::find(children_.begin(), children_.end(), child) != children_.end())
      child->ServiceAnimationFrame(timestamp_ms);
  }
}

// --- DocumentClient ----------------------------------------------------------------

void LocalFrame::TitleChanged(const std::string& title) {
  // Only a main frame's title reaches the client; a child's is dropped.
  if (client_ && !parent_)
    client_->TitleChanged(title);
}

FrameClient* LocalFrame::CookieClient() const {
  // A child whose client differs from its parent's passes. For a shared client this gives null, so
  // GetCookies returns an empty string and SetCookie does nothing.
  if (!client_ || (parent_ && parent_->client_ == client_))
    return nullptr;
  return client_;
}

std::string LocalFrame::GetCookies(const Document& document) {
  FrameClient* client = CookieClient();
  return client ? client->GetCookies(document.url()) : std::string();
}

void LocalFrame::SetCookie(const Document& document, const std::string& line) {
  if (FrameClient* client = CookieClient())
    client->SetCookie(document.url(), line);
}

void LocalFrame::ScriptInserted(HTMLScriptElement& script) {
  if (DocumentLoader* loader = loader_->GetDocumentLoader())
    loader->ScriptInserted(script);
}

void LocalFrame::IFrameConnected(HTMLIFrameElement& iframe) {
  // Exactly one side makes child frames: the client if it says it does, else the document's
  // loader. IFrameDisconnected makes the same choice, so a frame is taken down by the side that
  // made it.
  if (client_ && client_->CreatesChildFrames())
    client_->IFrameConnected(iframe);
  else if (DocumentLoader* loader = loader_->GetDocumentLoader())
    loader->IFrameConnected(iframe);
}

void LocalFrame::IFrameDisconnected(HTMLIFrameElement& iframe) {
  if (client_ && client_->CreatesChildFrames())
    client_->IFrameDisconnected(iframe);
  else if (DocumentLoader* loader = loader_->GetDocumentLoader())
    loader->IFrameDisconnected(iframe);
}

void LocalFrame::IFrameSourceChanged(HTMLIFrameElement& iframe) {
  // A client that creates child frames is not told of source changes here; just the loader acts on
  // them.
  if (client_ && client_->CreatesChildFrames())
    return;
  if (DocumentLoader* loader = loader_->GetDocumentLoader())
    loader->IFrameSourceChanged(iframe);
}

void LocalFrame::StyleSheetOwnerChanged(Element& owner) {
  if (DocumentLoader* loader = loader_->GetDocumentLoader())
    loader->StyleSheetOwnerChanged(owner);
}

void LocalFrame::PreconnectHinted(const GURL& url, bool allow_credentials) {
  if (client_) client_->PreconnectHinted(url, allow_credentials);
}

void LocalFrame::DnsPrefetchHinted(const GURL& url) {
  if (client_) client_->DnsPrefetchHinted(url);
}

void LocalFrame::ImageSourceChanged(HTMLImageElement& image) {
  if (DocumentLoader* loader = loader_->GetDocumentLoader())
    loader->ImageSourceChanged(image);
}

void LocalFrame::StyleSheetsChanged() {
  view_->StyleSheetsChanged();
  if (client_)
    client_->StyleSheetsChanged();
}

void LocalFrame::FormSubmitted(HTMLFormElement& form, HTMLElement* submitter) {
  if (client_)
    client_->FormSubmitted(form, submitter);
}

void LocalFrame::LayoutInvalidated() {
  view_->SetNeedsLayout();
  if (client_)
    client_->LayoutInvalidated();
  // A child frame is painted in its parent's frames: their hosts paint.
  for (LocalFrame* frame = parent_; frame; frame = frame->parent_) {
    if (frame->client_)
      frame->client_->LayoutInvalidated();
  }
}

// Marks just the paint as stale and asks for a frame, where LayoutInvalidated marks the layout.
void LocalFrame::PaintInvalidated() {
  view_->SetNeedsPaint();
  if (client_)
    client_->ScheduleAnimationFrame();
}

void LocalFrame::FocusChanged(Element* old_focus, Element* new_focus) {
  // A validation message belongs to the control that had the focus.
  if (view_)
    view_->validation_bubble().Hide();
  event_handler_->FocusChanged(old_focus, new_focus);
  // new_focus is null when the focus leaves without going to another element.
  if (new_focus) spell_checker_->ElementEdited(*new_focus);
  if (autofill_client_ && old_focus != new_focus) {
    // The callbacks may replace or clear autofill_client_, so the pointer is kept to compare: the
    // final notice goes out only if the same client is still set.
    WebAutofillClient* autofill = autofill_client_;
    // The tag test is what makes the cast to a form control valid. End of editing is reported
    // before the focus change.
    if (old_focus && old_focus->HasTagName("input")) {
      autofill->TextFieldDidEndEditing(
          WebFormControlElement(static_cast<HTMLFormControlElement*>(old_focus)));
    }
    autofill->FocusedElementChanged();
    if (autofill_client_ == autofill) autofill->DidCompleteFocusChangeInFrame();
  }
}

void LocalFrame::NavigationRequested(const GURL& url, bool replace) {
  loader_->RequestNavigation(url, replace);
}

void LocalFrame::DownloadRequested(const GURL& url,
                                   const std::string& suggested_name) {
  if (!detached_ && client()) client()->DownloadRequested(url, suggested_name);
}

}  // namespace blink

namespace blink {

// Null once detached, although view_ itself stays alive and View() still returns it.
DocumentLayout* LocalFrame::GetLayout() {
  return detached_ ? nullptr : view_.get();
}

}  // namespace blink
