/*
 * Carries one request at a time for script: open() checks its arguments and resets the object,
 * Send() builds a ResourceRequest for the frame's fetcher, and the fetcher's callbacks fill
 * response_ and body_ while moving state_ forward. Asynchronous requests report through events;
 * listeners run during the dispatch and may call abort() or open(), so several steps look at the
 * state again afterwards. Synchronous requests wait inside Send() and report failure as an
 * exception. EndLoad() tears a load down, except when the window goes, where CancelForWindow()
 * does it without events.
 */
#include "blink/public/web/web_security_policy.h"
#include "blink/renderer/core/xmlhttprequest/xml_http_request.h"

#include <algorithm>

#include "base/functional/bind.h"
#include "base/run_loop.h"
#include "base/strings/string_split.h"
#include "base/strings/string_util.h"
#include "base/task/single_thread_task_runner.h"
#include "base/time/time.h"
#include "blink/renderer/bindings/core/v8_per_isolate_data.h"
#include "blink/renderer/core/dom/document.h"
#include "blink/renderer/core/dom/exception_state.h"
#include "blink/renderer/core/fetch/headers.h"
#include "blink/renderer/core/frame/local_dom_window.h"
#include "blink/renderer/core/frame/local_frame.h"
#include "blink/renderer/core/frame/url_resolver.h"
#include "blink/renderer/core/loader/frame_loader.h"
#include "net/base/net_errors.h"
#include "url/origin.h"

namespace blink {

namespace {

// A page cannot make its renderer hold what it likes.
constexpr size_t kMaxBodyBytes = 64u << 20;

}  // namespace

ProgressEvent::ProgressEvent(const std::string& type, const ProgressEventInit& init)
    : Event(type, init),
      length_computable_(init.length_computable),
      loaded_(init.loaded),
      total_(init.total) {}

// The constructor is private, so the object is made with a plain new here and wrapped at once.
scoped_refptr<ProgressEvent> ProgressEvent::Create(const std::string& type,
                                                   const ProgressEventInit& init) {
  return scoped_refptr<ProgressEvent>(new ProgressEvent(type, init));
}

// A total of 0 stands for an unknown length: (11, 11) gives lengthComputable true, while (6, 0)
// gives false with loaded still 6.
void XMLHttpRequestEventTarget::FireProgress(const std::string& type, uint64_t loaded,
                                             uint64_t total) {
  ProgressEventInit init;
  init.length_computable = total > 0;
  init.loaded = loaded;
  init.total = total;
  DispatchEvent(*ProgressEvent::Create(type, init));
}

scoped_refptr<XMLHttpRequestUpload> XMLHttpRequestUpload::Create() {
  return scoped_refptr<XMLHttpRequestUpload>(new XMLHttpRequestUpload());
}

scoped_refptr<XMLHttpRequest> XMLHttpRequest::Create(scoped_refptr<LocalDOMWindow> window) {
  return scoped_refptr<XMLHttpRequest>(new XMLHttpRequest(std::move(window)));
}

// The window may be null here. open() refuses to go on without one, and Send() needs the opened
// state, so later code can dereference window_.
XMLHttpRequest::XMLHttpRequest(scoped_refptr<LocalDOMWindow> window)
    : window_(std::move(window)), upload_(XMLHttpRequestUpload::Create()) {}

// While a load runs self_ holds a reference, so destruction normally comes after EndLoad() or
// CancelForWindow(). The root entry must still go first, because the collector would otherwise
// keep a pointer to a dead object.
XMLHttpRequest::~XMLHttpRequest() {
  KeepWrapper(false);
  if (window_load_)
    window_load_->Detach();
}

// Tracing the upload object keeps its listeners reachable for as long as the request itself is.
void XMLHttpRequest::Trace(ScriptWrappableVisitor& visitor) const {
  XMLHttpRequestEventTarget::Trace(visitor);
  visitor.Trace(upload_.get());
}

void XMLHttpRequest::open(const std::string& method, const std::string& url,
                          ExceptionState& es) {
  open(method, url, true, std::nullopt, std::nullopt, es);
}

void XMLHttpRequest::open(const std::string& method, const std::string& url, bool async,
                          const std::optional<std::string>& username,
                          const std::optional<std::string>& password, ExceptionState& es) {
  if (!window_ || !window_->document())
    return es.ThrowDOMException(DOMExceptionCode::kInvalidStateError, "The document is not fully active.");
  // A method has the same token grammar as a header name, so the header check serves for both; an
  // empty or spaced method is a SyntaxError.
  if (!Headers::IsValidName(method))
    return es.ThrowDOMException(DOMExceptionCode::kSyntaxError,
                                "'" + method + "' is not a valid HTTP method.");
  std::string upper = base::ToUpperASCII(method);
  // Compared in upper case, so "trace" is refused as well; the message quotes the method as script
  // wrote it.
  if (upper == "CONNECT" || upper == "TRACE" || upper == "TRACK")
    return es.ThrowDOMException(DOMExceptionCode::kSecurityError,
                                "'" + method + "' HTTP method is unsupported.");
  GURL resolved = ResolveURL(window_->document()->url(), url);
  if (!resolved.is_valid())
    return es.ThrowDOMException(DOMExceptionCode::kSyntaxError, "Invalid URL");
  // Covers a timeout or response type set before open(). The two setters refuse the opposite
  // order, so together they keep both off synchronous requests.
  if (!async && (timeout_ms_ || response_type_ != ResponseType::kDefault))
    return es.ThrowDOMException(DOMExceptionCode::kInvalidAccessError,
                                "Synchronous requests from a document must not set a timeout or a response type.");
  (void)username;
  (void)password;
  static const char* const kNormalized[] = {"DELETE", "GET", "HEAD", "OPTIONS", "POST", "PUT"};
  // Every check that can throw is above this point, so a refused open() leaves an earlier request
  // and its load untouched. Only the six listed methods are upper-cased: "post" becomes "POST",
  // but "patch" is sent as "patch".
  method_ = method;
  for (const char* known : kNormalized) {
    if (upper == known)
      method_ = upper;
  }
  // A load still running ends silently.
  EndLoad();
  // The reset comes before the event at the end, so a readystatechange listener sees a fresh
  // request. Timeout, credentials flag, response type and MIME override are not reset and carry
  // over to the next request.
  url_ = resolved;
  async_ = async;
  send_flag_ = false;
  error_ = false;
  request_headers_.clear();
  response_ = ResourceResponse();
  received_response_ = false;
  body_.clear();
  ChangeState(kOpened);
}

void XMLHttpRequest::setRequestHeader(const std::string& name, const std::string& raw_value,
                                      ExceptionState& es) {
  if (state_ != kOpened || send_flag_)
    return es.ThrowDOMException(DOMExceptionCode::kInvalidStateError,
                                "The object's state must be OPENED.");
  // Normalized before it is validated, so the check and the stored header both see the same value.
  std::string value = Headers::NormalizeValue(raw_value);
  if (!Headers::IsValidName(name))
    return es.ThrowDOMException(DOMExceptionCode::kSyntaxError,
                                "'" + name + "' is not a valid HTTP header field name.");
  if (!Headers::IsValidValue(value))
    return es.ThrowDOMException(DOMExceptionCode::kSyntaxError,
                                "'" + value + "' is not a valid HTTP header field value.");
  std::string lower = base::ToLowerASCII(name);
  // Forbidden headers are the browser's to set: dropped, as browsers do.
  if (Headers::IsForbiddenRequestHeader(lower))
    return;
  // Names are matched without regard to case and repeated values are joined, keeping the first
  // spelling: "X-One: a" followed by "x-one: b" is sent as "X-One: a, b".
  for (auto& [key, existing] : request_headers_) {
    if (base::ToLowerASCII(key) == lower) {
      existing += ", " + value;
      return;
    }
  }
  request_headers_.emplace_back(name, value);
}

void XMLHttpRequest::setTimeout(uint32_t timeout, ExceptionState& es) {
  // async_ only has a meaning once open() has run, so in the unsent state a timeout is accepted
  // and open() judges the combination.
  if (state_ != kUnsent && !async_)
    return es.ThrowDOMException(DOMExceptionCode::kInvalidAccessError,
                                "Timeouts cannot be set for synchronous requests made from a document.");
  timeout_ms_ = timeout;
}

void XMLHttpRequest::setWithCredentials(bool value, ExceptionState& es) {
  if ((state_ != kUnsent && state_ != kOpened) || send_flag_)
    return es.ThrowDOMException(DOMExceptionCode::kInvalidStateError,
                                "The value may only be set if the object's state is UNSENT or OPENED.");
  with_credentials_ = value;
}

void XMLHttpRequest::Send(std::optional<std::string> body, const std::string& content_type,
                          ExceptionState& es) {
  if (state_ != kOpened || send_flag_)
    return es.ThrowDOMException(DOMExceptionCode::kInvalidStateError,
                                "The object's state must be OPENED.");
  // Dropping the body here also means no Content-Type is added below and, with an upload size of
  // 0, no upload events are fired.
  if (method_ == "GET" || method_ == "HEAD")
    body.reset();
  ResourceRequest request;
  request.url = url_;
  request.method = method_;
  request.headers = request_headers_;
  // A Content-Type that script set itself, in any letter case, wins over the one implied by the
  // body's type.
  if (body && !content_type.empty() &&
      std::none_of(request.headers.begin(), request.headers.end(), [](const auto& h) {
        return base::EqualsCaseInsensitiveASCII(h.first, "content-type");
      }))
    request.headers.emplace_back("Content-Type", content_type);
  request.body = body.value_or(std::string());
  request.mode = RequestMode::kCors;
  request.credentials = with_credentials_ ? CredentialsMode::kInclude : CredentialsMode::kSameOrigin;
  request.redirect = RedirectMode::kFollow;
  // An asynchronous request shows its body as it comes (readyState 3,
  // progress, the partial responseText), not only once it is all there.
  request.stream_body = async_;
  // The window can have lost its frame since open(). The request then has no initiator and no
  // fetcher, and ends as a network error further down.
  LocalFrame* frame = window_->frame();
  if (frame)
    request.initiator = frame->origin();
  if (window_->document())
    request.referrer = window_->document()->url();
  error_ = false;
  send_flag_ = true;
  // A missing body and an empty one both count as 0, which suppresses the upload events.
  const uint64_t upload_size = body ? body->size() : 0;
  upload_size_ = upload_size;

  ResourceFetcher* fetcher = frame ? frame->Loader().Fetcher() : nullptr;
  const bool fetchable =
      url_.SchemeIsHTTPOrHTTPS() || url_.SchemeIsFile() || url_.SchemeIs("data") ||
      url_.SchemeIs("blob") ||
      WebSecurityPolicy::ShouldURLSchemeSupportFetchAPI(url_.scheme());
  // The self reference, the root entry and the window hook are in place before loadstart runs
  // script, so an abort() from a listener finds them all and can undo them.
  self_ = this;
  KeepWrapper(async_);
  // The pointer is cleared first, so that the destructor does not call Detach() on a hold that has
  // already run.
  window_load_ = WindowHold::Add(*window_, [this] {
    window_load_ = nullptr;
    CancelForWindow();
  });
  if (async_) {
    // Nothing has been fetched yet, so loadstart reports 0 bytes of an unknown total. Synchronous
    // requests skip it.
    FireProgress("loadstart", 0, 0);
    if (upload_size && upload_->HasEventListeners())
      upload_->FireProgress("loadstart", 0, upload_size);
    // A listener may have ended it (abort(), open()).
    if (!send_flag_ || state_ != kOpened)
      return;
  }
  if (fetcher && fetchable) {
    handle_ = fetcher->Fetch(request, this);
  } else {
    // Loads go only through the frame's fetcher, to the schemes it serves.
    base::SingleThreadTaskRunner::GetCurrentDefault()->PostTask(
        FROM_HERE, base::BindOnce(
                       [](base::WeakPtr<XMLHttpRequest> xhr) {
                         // Posted rather than called, so that an asynchronous send() returns
                         // before the error events come; a synchronous one picks the task up in
                         // its loop below. Nothing happens if the object died or the request was
                         // ended meanwhile. For an "ftp:" URL script sees loadstart, readyState 4,
                         // error, loadend.
                         if (xhr && xhr->send_flag_)
                           xhr->DidFinishLoading(net::ERR_ACCESS_DENIED);
                       },
                       weak_factory_.GetWeakPtr()));
  }
  if (async_) {
    // A timeout of 0 sets no timer. The task is bound through timeout_factory_, so EndLoad() can
    // cancel it without touching the other weak pointers.
    if (timeout_ms_) {
      base::SingleThreadTaskRunner::GetCurrentDefault()->PostDelayedTask(
          FROM_HERE, base::BindOnce(&XMLHttpRequest::OnTimeout, timeout_factory_.GetWeakPtr()),
          base::Milliseconds(timeout_ms_));
    }
    return;
  }
  // Synchronous: wait here for the end of the load.
  base::WeakPtr<XMLHttpRequest> weak = weak_factory_.GetWeakPtr();
  // Ending the load drops self_, and tasks run by the loop may drop other references; this one
  // keeps the members readable until the function returns.
  scoped_refptr<XMLHttpRequest> keep(this);
  while (send_flag_ && state_ != kDone) {
    // Nestable tasks must be allowed, since the load's callbacks arrive as tasks on this thread
    // and this loop may itself run inside one. First whatever is ready is run; if the load has not
    // ended, the loop below sleeps for about 1 ms instead of spinning.
    base::RunLoop loop(base::RunLoop::Type::kNestableTasksAllowed);
    loop.RunUntilIdle();
    if (send_flag_ && state_ != kDone) {
      base::RunLoop wait(base::RunLoop::Type::kNestableTasksAllowed);
      base::SingleThreadTaskRunner::GetCurrentDefault()->PostDelayedTask(
          FROM_HERE, wait.QuitClosure(), base::Milliseconds(1));
      wait.Run();
    }
  }
  // Only a failed load throws; an answer such as 404 returns normally with its status and body. A
  // load cancelled with its window also sets error_ and so throws here.
  if (error_)
    es.ThrowDOMException(DOMExceptionCode::kNetworkError,
                         "Failed to load '" + url_.spec() + "'.");
}

// Fail() moves to kDone and fires the events, then the state drops to kUnsent without another
// readystatechange: listeners see 4, but readyState is 0 after abort() returns. If a listener
// called open() meanwhile, the state is kOpened and the new request is left alone. On a request
// already done, only the quiet reset happens.
void XMLHttpRequest::abort() {
  scoped_refptr<XMLHttpRequest> keep(this);
  if ((state_ == kOpened && send_flag_) || state_ == kHeadersReceived || state_ == kLoading)
    Fail("abort");
  if (state_ == kDone) {
    state_ = kUnsent;
    response_ = ResourceResponse();
    body_.clear();
  }
}

std::string XMLHttpRequest::responseURL() const {
  if (!received_response_ || error_)
    return "";
  GURL url = response_.url_list.empty() ? response_.url : response_.url_list.back();
  std::string spec = url.is_valid() ? url.spec() : url_.spec();
  return spec.substr(0, spec.find('#'));
}

uint16_t XMLHttpRequest::status() const {
  if (state_ == kUnsent || state_ == kOpened || error_ || !received_response_)
    return 0;
  // A received response with no HTTP status code counts as a success and reads as 200, with "OK"
  // as its text in statusText().
  return response_.http_status_code ? static_cast<uint16_t>(response_.http_status_code) : 200;
}

std::string XMLHttpRequest::statusText() const {
  if (status() == 0)
    return "";
  return response_.http_status_code ? response_.status_text : "OK";
}

namespace {

// Decides whether response headers must be filtered. A data: URL never counts as cross-origin, a
// file: URL does unless the page is a file too, and for the rest a missing frame or an opaque
// origin counts as cross-origin.
bool IsCrossOrigin(const LocalDOMWindow* window, const GURL& url) {
  if (url.SchemeIs("data"))
    return false;
  if (url.SchemeIsFile())
    return !(window->document() && window->document()->url().SchemeIsFile());
  LocalFrame* frame = window->frame();
  return !frame || frame->origin().opaque() || !frame->origin().IsSameOriginWith(url);
}

}  // namespace

std::optional<std::string> XMLHttpRequest::getResponseHeader(const std::string& name) const {
  std::string lower = base::ToLowerASCII(name);
  std::optional<std::string> result;
  // Searching the filtered list means a header hidden there is null here too, and repeated headers
  // come back joined, as in "2, 3".
  std::string all = getAllResponseHeaders();
  // The separators are single characters, so the empty piece between \r and \n is skipped.
  // Whitespace is kept because a header with an empty value is the line "name: ", which would lose
  // the space that the search below relies on.
  for (const std::string& line : base::SplitString(all, "\r\n", base::KEEP_WHITESPACE,
                                                   base::SPLIT_WANT_NONEMPTY)) {
    size_t colon = line.find(": ");
    if (colon != std::string::npos && line.substr(0, colon) == lower)
      return line.substr(colon + 2);
  }
  return result;
}

std::string XMLHttpRequest::getAllResponseHeaders() const {
  if (state_ < kHeadersReceived || error_)
    return "";
  scoped_refptr<Headers> headers = Headers::Create();
  // Judged by the URL after redirects, so a same-origin request that was redirected to another
  // origin is filtered as a cross-origin one.
  const bool cross = IsCrossOrigin(window_.get(), response_.url_list.empty()
                                                       ? response_.url
                                                       : response_.url_list.back());
  std::vector<std::string> exposed;
  // A pass of its own, since the exposing header may come after the headers it names.
  for (const auto& [name, value] : response_.headers) {
    if (base::EqualsCaseInsensitiveASCII(name, "access-control-expose-headers")) {
      for (const std::string& item :
           base::SplitString(value, ",", base::TRIM_WHITESPACE, base::SPLIT_WANT_NONEMPTY))
        exposed.push_back(base::ToLowerASCII(item));
    }
  }
  for (const auto& [name, value] : response_.headers) {
    std::string lower = base::ToLowerASCII(name);
    // Cookie headers are hidden from script even for same-origin responses.
    if (lower == "set-cookie" || lower == "set-cookie2")
      continue;
    if (cross && !Headers::IsCorsSafelistedResponseHeader(lower) &&
        std::find(exposed.begin(), exposed.end(), lower) == exposed.end())
      continue;
    headers->AppendUnchecked(lower, value);
  }
  // A response that has a MIME type but no headers at all still shows a content-type.
  if (response_.headers.empty() && !response_.mime_type.empty())
    headers->AppendUnchecked("content-type", ResponseMimeType());
  std::string out;
  // Names are already lower case, so differently spelled duplicates merge: "X-B: 2", "x-a: 1",
  // "X-B: 3" gives "x-a: 1" and then "x-b: 2, 3", each line ended by \r\n.
  for (const auto& [name, value] : headers->SortedAndCombined())
    out += name + ": " + value + "\r\n";
  return out;
}

// An override replaces type and charset together. Otherwise "text/html" with charset "utf-8" gives
// "text/html;charset=utf-8", and an empty type stays empty even if there is a charset.
std::string XMLHttpRequest::ResponseMimeType() const {
  if (override_mime_)
    return *override_mime_;
  std::string type = response_.mime_type;
  if (!type.empty() && !response_.charset.empty())
    type += ";charset=" + response_.charset;
  return type;
}

void XMLHttpRequest::overrideMimeType(const std::string& mime, ExceptionState& es) {
  if (state_ == kLoading || state_ == kDone)
    return es.ThrowDOMException(DOMExceptionCode::kInvalidStateError,
                                "MimeType cannot be overridden when the state is LOADING or DONE.");
  override_mime_ = mime;
}

std::string XMLHttpRequest::responseType() const {
  switch (response_type_) {
    case ResponseType::kDefault: return "";
    case ResponseType::kText: return "text";
    case ResponseType::kJson: return "json";
    case ResponseType::kArrayBuffer: return "arraybuffer";
    case ResponseType::kBlob: return "blob";
    case ResponseType::kDocument: return "document";
  }
  return "";
}

void XMLHttpRequest::setResponseType(const std::string& type, ExceptionState& es) {
  // Once body data has started to arrive the type is fixed, so script cannot switch between text
  // and another form halfway.
  if (state_ == kLoading || state_ == kDone)
    return es.ThrowDOMException(DOMExceptionCode::kInvalidStateError,
                                "The response type cannot be set if the object's state is LOADING or DONE.");
  if (state_ != kUnsent && !async_)
    return es.ThrowDOMException(DOMExceptionCode::kInvalidAccessError,
                                "The response type cannot be changed for synchronous requests made from a document.");
  static const std::pair<const char*, ResponseType> kTypes[] = {
      {"", ResponseType::kDefault},          {"text", ResponseType::kText},
      {"json", ResponseType::kJson},         {"arraybuffer", ResponseType::kArrayBuffer},
      {"blob", ResponseType::kBlob},         {"document", ResponseType::kDocument}};
  // Unknown values are ignored, as the enumeration's setter does.
  for (const auto& [name, value] : kTypes) {
    if (type == name)
      response_type_ = value;
  }
}

// Readable from kLoading on, so an asynchronous request shows the part received so far. Before
// that, or after a failure, it is empty rather than an exception; only a response type other than
// text throws.
std::string XMLHttpRequest::responseText(ExceptionState& es) const {
  if (response_type_ != ResponseType::kDefault && response_type_ != ResponseType::kText) {
    es.ThrowDOMException(DOMExceptionCode::kInvalidStateError,
                         "The value is only accessible if the object's 'responseType' is '' or 'text' (was '" +
                             responseType() + "').");
    return "";
  }
  if ((state_ != kLoading && state_ != kDone) || error_)
    return "";
  return body_;
}

// The state is stored before the event, so a listener reads the new readyState. The listener may
// change it again, so callers must not assume that state_ still equals what they passed.
void XMLHttpRequest::ChangeState(State state) {
  state_ = state;
  DispatchEvent(*Event::Create("readystatechange"));
}

void XMLHttpRequest::DidReceiveResponse(const ResourceResponse& response) {
  // A listener may end the request, which drops self_; the local reference keeps the object alive
  // to the end of the callback.
  scoped_refptr<XMLHttpRequest> keep(this);
  response_ = response;
  received_response_ = true;
  // The request's body went out whole once an answer came.
  if (async_ && upload_size_ && upload_->HasEventListeners()) {
    const uint64_t size = upload_size_;
    // Cleared before the events, so the upload is reported as done at most once. A 7-byte body
    // gives a single progress of 7/7, then load and loadend.
    upload_size_ = 0;
    upload_->FireProgress("progress", size, size);
    upload_->FireProgress("load", size, size);
    upload_->FireProgress("loadend", size, size);
    // An upload listener may have aborted; going on would move an ended request to
    // kHeadersReceived.
    if (!send_flag_)
      return;
  }
  upload_size_ = 0;
  if (async_)
    ChangeState(kHeadersReceived);
  else
    state_ = kHeadersReceived;
}

void XMLHttpRequest::DidReceiveData(std::string_view data) {
  scoped_refptr<XMLHttpRequest> keep(this);
  // Checked before appending, so body_ never grows past 64 MiB (67,108,864 bytes): a body of
  // exactly that size passes and one more byte ends the load as a network error, which also frees
  // what was collected.
  if (body_.size() + data.size() > kMaxBodyBytes)
    return DidFinishLoading(net::ERR_INSUFFICIENT_RESOURCES);
  body_.append(data);
  if (!async_)
    return;
  // Only the first chunk changes the state. It is tested again before the progress event, because
  // a readystatechange listener may have aborted. With chunks of 6 and 5 bytes, progress reports 6
  // and then 11.
  if (state_ == kHeadersReceived)
    ChangeState(kLoading);
  if (state_ == kLoading)
    FireProgress("progress", body_.size(),
                 response_.content_length > 0 ? static_cast<uint64_t>(response_.content_length) : 0);
}

void XMLHttpRequest::DidFinishLoading(int net_error) {
  scoped_refptr<XMLHttpRequest> keep(this);
  handle_.reset();
  if (net_error != net::OK) {
    Fail("error");
    return;
  }
  // Taken before any event, since a listener that calls open() empties body_, and load and loadend
  // must still report this load's size.
  const uint64_t total = body_.size();
  // Teardown comes before the events, so that a request which a listener starts from them is not
  // torn down with the old one.
  EndLoad();
  send_flag_ = false;
  if (!async_) {
    state_ = kDone;
    return;
  }
  // A response without a body never reached DidReceiveData(), so the kLoading step is made up here
  // and script sees 2, 3, 4 in either case.
  if (state_ == kHeadersReceived)
    ChangeState(kLoading);
  ChangeState(kDone);
  FireProgress("load", total, total);
  FireProgress("loadend", total, total);
}

// Response and body are cleared before the events, so listeners read status 0 and empty text. The
// order is readystatechange, then the upload's events, then the request's own, each pair ending in
// loadend. A synchronous request gets no events, as Send() throws instead.
void XMLHttpRequest::Fail(const std::string& type) {
  scoped_refptr<XMLHttpRequest> keep(this);
  EndLoad();
  const bool was_sending = send_flag_;
  send_flag_ = false;
  error_ = true;
  body_.clear();
  response_ = ResourceResponse();
  received_response_ = false;
  if (!async_) {
    state_ = kDone;
    return;
  }
  ChangeState(kDone);
  if (was_sending && upload_->HasEventListeners()) {
    upload_size_ = 0;
    upload_->FireProgress(type, 0, 0);
    upload_->FireProgress("loadend", 0, 0);
  }
  FireProgress(type, 0, 0);
  FireProgress("loadend", 0, 0);
}

// Does nothing if the request has already ended when the timer fires.
void XMLHttpRequest::OnTimeout() {
  if (send_flag_ && state_ != kDone)
    Fail("timeout");
}

// Harmless when no load is running, which open() relies on. It leaves state_ and send_flag_ alone,
// so each caller sets those itself.
void XMLHttpRequest::EndLoad() {
  handle_.reset();
  timeout_factory_.InvalidateWeakPtrs();
  WindowHold::Release(*window_, window_load_);
  KeepWrapper(false);
  // Last: may release this object (callers hold their own reference).
  self_ = nullptr;
}

// Mends lost load events: an asynchronous request in flight stays
// reachable for the collector (a root) until it ended, so the wrapper and
// the listeners script gave it live on though script keeps no reference.
void XMLHttpRequest::KeepWrapper(bool keep) {
  // There may be no current isolate, for instance when the destructor runs late; then there is no
  // root set to change.
  v8::Isolate* isolate = v8::Isolate::GetCurrent();
  if (V8PerIsolateData* data = isolate ? V8PerIsolateData::From(isolate) : nullptr)
    data->SetRoot(this, keep, &kept_as_root_);
}

// Called from the window's hook. It does not use EndLoad(), which would drop self_ at once and
// could destroy the object while it is still running. The flags set here also end the waiting loop
// of a synchronous Send().
void XMLHttpRequest::CancelForWindow() {
  handle_.reset();
  timeout_factory_.InvalidateWeakPtrs();
  send_flag_ = false;
  error_ = true;
  state_ = kDone;
  KeepWrapper(false);
  // The window is going: no events; the reference goes after the caller.
  scoped_refptr<XMLHttpRequest> released = std::move(self_);
  base::SingleThreadTaskRunner::GetCurrentDefault()->PostTask(
      FROM_HERE, base::BindOnce([](scoped_refptr<XMLHttpRequest>) {}, std::move(released)));
}

}  // namespace blink
