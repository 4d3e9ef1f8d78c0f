/*
 * Runs the owner's side of a dedicated worker: checks its script URL, starts its thread through a
 * WorkerMessagingProxy and turns what comes back into events. Create serves a window and
 * CreateNested a running worker, so window_ or parent_ is set, not both; callbacks that need a
 * context, console or loader test parent_ first. Messages go out through proxy_ and return through
 * DidReceiveMessage, while failures return through DidReceiveError and DidFailToLoad. The object
 * is rooted for script once Start succeeds, and unrooted by terminate, DidEnd, WindowGone or the
 * destructor.
 */
#include "blink/renderer/core/workers/dedicated_worker.h"

#include <algorithm>
#include <utility>

#include "blink/renderer/bindings/core/script_state.h"
#include "blink/renderer/bindings/core/v8_binding.h"
#include "blink/renderer/bindings/core/v8_per_isolate_data.h"
#include "blink/renderer/core/fileapi/public_url_manager.h"
#include "blink/renderer/core/dom/document.h"
#include "blink/renderer/core/dom/exception_state.h"
#include "blink/renderer/core/events/event.h"
#include "blink/renderer/core/frame/local_dom_window.h"
#include "blink/renderer/core/frame/local_frame.h"
#include "blink/renderer/core/frame/url_resolver.h"
#include "blink/renderer/core/indexeddb/idb_dispatcher.h"
#include "blink/renderer/core/indexeddb/worker_idb_backend.h"
#include "blink/renderer/core/loader/frame_loader.h"
#include "blink/renderer/core/messaging/message_port.h"

namespace blink {

DedicatedWorker::DedicatedWorker(LocalDOMWindow* window, WorkerThread* parent)
    : window_(window), parent_(parent) {}

// The proxy is ref-counted and was given a raw pointer to this object, so it hears that the object
// is gone before it is asked to stop. A null window_ means there is no guard to release: the
// worker is nested, or WindowGone has already run.
DedicatedWorker::~DedicatedWorker() {
  SetKeptAlive(false);
  if (proxy_) {
    proxy_->ObjectGone();
    proxy_->Terminate();
  }
  if (window_)
    WindowHold::Release(*window_, guard_);
}

// A worker's script: a URL that parses, of its owner's origin (file: for
// an owner loaded from a file).
bool DedicatedWorker::CheckScriptURL(const GURL& script_url,
                                     const std::string& url,
                                     const url::Origin& origin,
                                     bool owner_is_file, ExceptionState& es) {
  // Validity comes first because the scheme and origin tests below need a parsed URL. Either
  // failure leaves an exception in `es`, so a caller that gets false must return without throwing
  // again.
  if (!script_url.is_valid()) {
    es.ThrowDOMException(DOMExceptionCode::kSyntaxError,
                         "The URL '" + url + "' is invalid.");
    return false;
  }
  // A blob: URL is its creator's: the registry knows whose it is, opaque
  // origins (files) included.
  const bool same_origin =
      script_url.SchemeIs("blob")
          ? (!origin.opaque() && origin.IsSameOriginWith(script_url)) ||
                PublicURLManager::Resolve(script_url, origin) != nullptr
      : script_url.SchemeIsFile()
          ? owner_is_file
          : !origin.opaque() && origin.IsSameOriginWith(script_url);
  // Ports count in the origin test: an owner on port 443 may not use a script from the same host
  // on port 8443. An opaque origin never matches by comparison, so such an owner gets through only
  // by the registry (blob:) or by owner_is_file (file:).
  if (!same_origin) {
    es.ThrowDOMException(DOMExceptionCode::kSecurityError,
                         "Script at '" + script_url.spec() +
                             "' cannot be accessed from origin '" +
                             origin.Serialize() + "'.");
    return false;
  }
  return true;
}

GURL DedicatedWorker::ResolveScriptURL(LocalDOMWindow* window,
                                       const std::string& url,
                                       ExceptionState& es) {
  Document* document = window ? window->document() : nullptr;
  LocalFrame* frame = window ? window->frame() : nullptr;
  // A window whose frame has gone can no longer start workers. The later steps rely on this test,
  // as StartInfo reads window->frame() without checking it.
  if (!document || !frame) {
    es.ThrowDOMException(DOMExceptionCode::kInvalidStateError,
                         "The document is not active.");
    return GURL();
  }
  // Relative URLs are completed against the document, while the error text keeps the string script
  // passed in. An empty GURL is not valid, so callers need only test is_valid() to learn that an
  // exception is pending.
  GURL script_url = document->CompleteURL(url);
  return CheckScriptURL(script_url, url, frame->origin(),
                        document->url().SchemeIsFile(), es)
             ? script_url
             : GURL();
}

// Precondition: `window` has a frame, which a successful ResolveScriptURL on the same window has
// just established. SharedWorker::Create uses this too and then sets `shared` itself.
WorkerStartInfo DedicatedWorker::StartInfo(LocalDOMWindow* window,
                                           const GURL& script_url,
                                           const WorkerOptions& options) {
  WorkerStartInfo info;
  info.script_url = script_url;
  info.name = options.name;
  info.module = options.type == "module";
  // Unknown strings are not an error here: anything but "omit" or "include" becomes same-origin,
  // just as any type but "module" gives a classic worker.
  info.credentials = options.credentials == "omit"      ? CredentialsMode::kOmit
                     : options.credentials == "include" ? CredentialsMode::kInclude
                                                        : CredentialsMode::kSameOrigin;
  info.origin = window->frame()->origin();
  info.secure_context = window->isSecureContext();
  info.user_agent = window->user_agent();
  return info;
}

scoped_refptr<DedicatedWorker> DedicatedWorker::Create(
    LocalDOMWindow* window, const std::string& url,
    const WorkerOptions& options, ExceptionState& es) {
  GURL script_url = ResolveScriptURL(window, url, es);
  if (!script_url.is_valid())
    return nullptr;
  scoped_refptr<DedicatedWorker> worker(new DedicatedWorker(window, nullptr));
  WorkerStartInfo info = StartInfo(window, script_url, options);
  worker->proxy_ = base::MakeRefCounted<WorkerMessagingProxy>(worker.get(), info);
  // The window's end (its frame's going) ends the worker.
  DedicatedWorker* raw = worker.get();
  // The callback holds a raw pointer, so that the window does not keep the worker alive. The
  // destructor must therefore release the guard while window_ is still set, or the window's end
  // would call into a destroyed object.
  worker->guard_ = WindowHold::Add(*window, [raw] { raw->WindowGone(); });
  // On failure the object was never rooted, so returning drops the local reference and the
  // destructor undoes the guard and the proxy. Rooting before Start would need an extra step here
  // to undo it.
  if (!worker->proxy_->Start()) {
    es.ThrowDOMException(DOMExceptionCode::kOperationError,
                         "The worker could not be started.");
    return nullptr;
  }
  worker->SetKeptAlive(true);
  return worker;
}

scoped_refptr<DedicatedWorker> DedicatedWorker::CreateNested(
    WorkerThread* parent, const std::string& url, const WorkerOptions& options,
    ExceptionState& es) {
  // There is no document on a worker's thread, so the parent's base URL resolves relative URLs. An
  // unparsable result is caught by CheckScriptURL.
  GURL script_url = ResolveURL(parent->BaseURL(), url);
  const WorkerStartInfo& parent_info = parent->info();
  const url::Origin& origin = parent_info.origin;
  if (!CheckScriptURL(script_url, url, origin,
                      parent_info.script_url.SchemeIsFile(), es))
    return nullptr;
  scoped_refptr<DedicatedWorker> worker(new DedicatedWorker(nullptr, parent));
  // Origin, secure context and user agent come from the parent's own start info, so a chain of
  // nested workers passes on what the first window gave.
  WorkerStartInfo info;
  info.script_url = script_url;
  info.name = options.name;
  info.module = options.type == "module";
  info.credentials = parent_info.credentials;
  info.origin = origin;
  info.secure_context = parent_info.secure_context;
  info.user_agent = parent_info.user_agent;
  worker->proxy_ = base::MakeRefCounted<WorkerMessagingProxy>(worker.get(), info);
  if (!worker->proxy_->Start()) {
    es.ThrowDOMException(DOMExceptionCode::kOperationError,
                         "The worker could not be started.");
    return nullptr;
  }
  // The parent ends its workers (and waits for them) before it ends.
  parent->AddChild(worker->proxy_);
  worker->SetKeptAlive(true);
  return worker;
}

void DedicatedWorker::PostMessage(WorkerMessage message) {
  if (proxy_)
    proxy_->SendMessageToWorker(std::move(message));
}

// Loads are cancelled before the thread is told to stop. proxy_ stays set, so a later PostMessage
// still goes to the proxy, which decides what becomes of it.
void DedicatedWorker::terminate() {
  loads_.CancelAll();
  if (proxy_)
    proxy_->Terminate();
  SetKeptAlive(false);
}

void DedicatedWorker::DidReceiveMessage(WorkerMessage message) {
  v8::Isolate* isolate = v8::Isolate::GetCurrent();
  v8::HandleScope handle_scope(isolate);
  v8::Local<v8::Context> context;
  if (parent_) {
    context = parent_->context();
  } else {
    LocalFrame* frame = window_ ? window_->frame() : nullptr;
    ScriptState* state = frame ? frame->GetScriptState(0) : nullptr;
    // With the frame gone or its context no longer valid there is nowhere to build the event, and
    // the message is dropped.
    if (!state || !state->ContextIsValid())
      return;
    context = state->context();
  }
  v8::Context::Scope context_scope(context);
  // A listener may drop the last outside reference to this object, so one is held until the
  // dispatch and the checkpoint are over.
  scoped_refptr<DedicatedWorker> protect(this);
  DispatchEvent(*CreateWorkerMessageEvent(
      isolate, ScriptState::WorldOf(context), message));
  // This runs from a task of its own: what the listeners queued runs now.
  if (!isolate->IsExecutionTerminating())
    isolate->PerformMicrotaskCheckpoint();
}

void DedicatedWorker::DidReceiveError(const std::string& message,
                                      const std::string& filename,
                                      unsigned lineno, unsigned colno) {
  // After WindowGone both pointers are null, and a late error has no one left to hear it.
  if (!window_ && !parent_)
    return;
  scoped_refptr<DedicatedWorker> protect(this);
  ErrorEventInit init;
  init.cancelable = true;
  init.message = message;
  init.filename = filename;
  init.lineno = lineno;
  init.colno = colno;
  scoped_refptr<ErrorEvent> event = ErrorEvent::Create("error", init);
  event->SetTrusted(true);
  DispatchEvent(*event);
  RunMicrotasks();
}

void DedicatedWorker::DidFailToLoad() {
  scoped_refptr<DedicatedWorker> protect(this);
  EventInit init;
  init.cancelable = true;
  scoped_refptr<Event> event = Event::Create("error", init);
  event->SetTrusted(true);
  DispatchEvent(*event);
  RunMicrotasks();
}

// The checkpoint waits until no context is entered: if script is still on the stack, its
// microtasks must not run in the middle of it. A terminating isolate cannot run them at all.
void DedicatedWorker::RunMicrotasks() {
  v8::Isolate* isolate = v8::Isolate::GetCurrent();
  if (isolate && !isolate->InContext() && !isolate->IsExecutionTerminating())
    isolate->PerformMicrotaskCheckpoint();
}

void DedicatedWorker::AddConsoleMessage(ConsoleLevel level,
                                        const std::string& message, int line,
                                        const std::string& source) {
  if (parent_)
    return parent_->AddConsoleMessage(level, message, line, source);
  LocalFrame* frame = window_ ? window_->frame() : nullptr;
  if (frame && frame->client())
    frame->client()->AddConsoleMessage(level, message, line, source);
}

void DedicatedWorker::LoadForWorker(
    const ResourceRequest& request,
    base::OnceCallback<void(FetchResult)> reply) {
  if (parent_)
    return parent_->proxy()->Load(request, std::move(reply));
  LocalFrame* frame = window_ ? window_->frame() : nullptr;
  // Loads started through loads_ are the ones that terminate and WindowGone cancel. A stream from
  // StreamForWorker is not among them; it belongs to whoever holds the returned handle.
  loads_.Load(frame ? frame->Loader().Fetcher() : nullptr, request,
              std::move(reply));
}

std::unique_ptr<FetchHandle> DedicatedWorker::StreamForWorker(
    const ResourceRequest& request, FetchClient* client) {
  if (parent_)
    return parent_->proxy()->Stream(request, client);
  LocalFrame* frame = window_ ? window_->frame() : nullptr;
  return WorkerLoads::Stream(frame ? frame->Loader().Fetcher() : nullptr,
                             request, client);
}

IDBBackend* DedicatedWorker::GetIndexedDB() {
  // A worker's worker goes through its parent's way to the browser.
  if (parent_) return WorkerIDBBackend(v8::Local<v8::Context>());
  LocalFrame* frame = window_ ? window_->frame() : nullptr;
  // Callers must accept null: a window that is gone, a detached frame or a frame without a client
  // has no backend to offer.
  if (!frame || frame->IsDetached() || !frame->client()) return nullptr;
  return frame->client()->GetIndexedDB();
}

// The worker's thread ended by itself, so there is nothing to cancel or terminate; the object just
// stops being held for script.
void DedicatedWorker::DidEnd() {
  SetKeptAlive(false);
}

// Called through the WindowHold guard. guard_ and window_ are cleared so that neither the
// destructor nor a late callback reaches for the window again.
void DedicatedWorker::WindowGone() {
  guard_ = nullptr;
  loads_.CancelAll();
  if (proxy_)
    proxy_->Terminate();
  SetKeptAlive(false);
  window_ = nullptr;
}

// kept_alive_ is passed by address, so the root's state lives in this object between calls.
// Without per-isolate data on the current thread nothing changes.
void DedicatedWorker::SetKeptAlive(bool kept) {
  if (V8PerIsolateData* data = V8PerIsolateData::Current())
    data->SetRoot(this, kept, &kept_alive_);
}

}  // namespace blink
