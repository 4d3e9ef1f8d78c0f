/*
 * Holds the body state that requests and responses share, and builds, filters and clones those
 * objects. A loading body gathers bytes through Append until FinishLoading, DropFeed or CancelLoad
 * clears feed_, and a set feed_ is what counts as loading. Readers either drain the bytes as they
 * come or wait for the whole through the single observer. Used and locked flags keep a second
 * reader out, and clone refuses a body with either flag set.
 */
#include "blink/renderer/core/fetch/response.h"

#include "base/strings/string_split.h"
#include "base/strings/string_util.h"
#include "blink/renderer/core/dom/exception_state.h"
#include "net/base/net_errors.h"

namespace blink {

namespace {

// A page cannot make its renderer hold what it likes: a body keeps at most
// this much that nobody has read yet.
constexpr size_t kMaxUnreadBytes = 64u << 20;

}  // namespace

// A null body succeeds with an empty string and is not marked used, so it can be consumed again.
// The bytes are copied out and stay in bytes_.
bool FetchBody::Consume(std::string* out) {
  if (used_ || locked_ || IsLoading())
    return false;
  if (bytes_) {
    used_ = true;
    *out = *bytes_;
  } else {
    out->clear();
  }
  return true;
}

void FetchBody::StartLoading(BodyFeed* feed) {
  feed_ = feed;
  net_error_ = net::OK;
  // Bytes already present are kept, which lets a clone start with what its source had received.
  // From here on bytes_ is engaged, as Append relies on.
  if (!bytes_)
    bytes_.emplace();
}

bool FetchBody::Append(std::string_view data) {
  if (!feed_)
    return false;
  // Only unread bytes count, since TakeReceived empties the buffer. The limit is 64 << 20 =
  // 67108864 bytes: reaching it exactly is accepted, one byte more fails the load and discards
  // what was held.
  if (bytes_->size() + data.size() > kMaxUnreadBytes) {
    FinishLoading(net::ERR_INSUFFICIENT_RESOURCES);
    return false;
  }
  bytes_->append(data);
  if (observer_) {
    // The observer may drop itself: call a copy.
    Observer observer = observer_;
    observer();
  }
  return true;
}

void FetchBody::FinishLoading(int net_error) {
  if (!feed_)
    return;
  // Cleared before the observer runs, so the observer sees IsLoading() false and a second finish
  // returns early.
  feed_ = nullptr;
  net_error_ = net_error;
  // A failed load leaves an empty body, not a null one, so partial data is never handed on as if
  // it were complete.
  if (net_error != net::OK)
    bytes_->clear();
  // The member is emptied before the call, so the observer runs once for the end and may install a
  // new one without it being wiped afterwards.
  Observer observer = std::move(observer_);
  observer_ = nullptr;
  if (observer)
    observer();
}

void FetchBody::DropFeed() {
  if (!feed_)
    return;
  feed_ = nullptr;
  net_error_ = net::ERR_ABORTED;
  bytes_->clear();
  // A ReadWhole still waiting is dropped here too: its callback is never called.
  observer_ = nullptr;
}

void FetchBody::CancelLoad() {
  if (!feed_)
    return;
  // The feed is kept in a local and the members are reset first, so if Cancel calls back into
  // Append or FinishLoading, those find no feed and return.
  BodyFeed* feed = feed_;
  feed_ = nullptr;
  observer_ = nullptr;
  if (bytes_)
    bytes_->clear();
  feed->Cancel(this);
}

std::string FetchBody::TakeReceived() {
  std::string out;
  // Swapping leaves bytes_ engaged but empty, so HasBody() stays true and later Append calls have
  // a string to add to.
  if (bytes_)
    out.swap(*bytes_);
  return out;
}

bool FetchBody::ReadWhole(WholeCallback done) {
  if (used_ || locked_)
    return false;
  // A null body stays unused even though it is read: `done` gets an empty string.
  if (bytes_)
    used_ = true;
  // With no load running, `done` is called before this returns, and a load that failed earlier
  // reports ok false with no bytes.
  if (!IsLoading()) {
    const bool ok = net_error_ == net::OK;
    done(ok, ok && bytes_ ? *bytes_ : std::string());
    return true;
  }
  // Nothing else reads it meanwhile.
  locked_ = true;
  // Append calls this for every piece as well, so it waits until the load is over. Nothing drains
  // the buffer meanwhile, which means the unread limit applies to the whole body here.
  observer_ = [this, done = std::move(done)] {
    if (IsLoading())
      return;
    done(net_error_ == net::OK, net_error_ == net::OK ? TakeReceived() : std::string());
  };
  return true;
}

void FetchBody::CopyBodyTo(FetchBody* copy) const {
  // Copies the bytes and the load's result only. The copy's used and locked flags, feed and
  // observer keep their own values.
  copy->bytes_ = bytes_;
  copy->net_error_ = net_error_;
}

Request::Request(const GURL& url) : url_(url) {}

scoped_refptr<Request> Request::Create(const GURL& url) {
  return scoped_refptr<Request>(new Request(url));
}

void Request::Trace(ScriptWrappableVisitor& visitor) const {
  visitor.Trace(headers_.get());
  visitor.Trace(signal_.get());
}

std::string Request::mode() const {
  switch (mode_) {
    case RequestMode::kNavigate: return "navigate";
    case RequestMode::kSameOrigin: return "same-origin";
    case RequestMode::kNoCors: return "no-cors";
    case RequestMode::kCors: return "cors";
  }
  return "cors";
}

std::string Request::credentials() const {
  switch (credentials_) {
    case CredentialsMode::kOmit: return "omit";
    case CredentialsMode::kSameOrigin: return "same-origin";
    case CredentialsMode::kInclude: return "include";
  }
  return "same-origin";
}

std::string Request::redirect() const {
  switch (redirect_) {
    case RedirectMode::kFollow: return "follow";
    case RedirectMode::kError: return "error";
    case RedirectMode::kManual: return "manual";
  }
  return "follow";
}

std::string Request::cache() const {
  switch (cache_) {
    case CacheMode::kDefault: return "default";
    case CacheMode::kNoStore: return "no-store";
    case CacheMode::kReload: return "reload";
    case CacheMode::kNoCache: return "no-cache";
    case CacheMode::kForceCache: return "force-cache";
    case CacheMode::kOnlyIfCached: return "only-if-cached";
  }
  return "default";
}

scoped_refptr<Request> Request::clone(ExceptionState& es) const {
  if (used_ || locked_) {
    es.ThrowTypeError("Request body is already used");
    return nullptr;
  }
  scoped_refptr<Request> copy = Create(url_);
  copy->method_ = method_;
  copy->headers_ = Headers::Create(headers_->guard());
  // The entries are already in the source list, so they are copied without the guard's checks,
  // which could drop some or throw on an immutable list.
  for (const auto& [name, value] : headers_->list())
    copy->headers_->AppendUnchecked(name, value);
  copy->referrer_ = referrer_;
  copy->referrer_policy_ = referrer_policy_;
  copy->mode_ = mode_;
  copy->credentials_ = credentials_;
  copy->redirect_ = redirect_;
  copy->cache_ = cache_;
  // The signal is shared, not copied: both requests refer to the same object.
  copy->signal_ = signal_;
  CopyBodyTo(copy.get());
  return copy;
}

Response::Response() = default;

scoped_refptr<Response> Response::Create() {
  return scoped_refptr<Response>(new Response());
}

void Response::Trace(ScriptWrappableVisitor& visitor) const {
  visitor.Trace(headers_.get());
}

scoped_refptr<Response> Response::error() {
  scoped_refptr<Response> response = Create();
  response->type_ = Type::kError;
  response->status_ = 0;
  // url_list_ stays empty and the body null, so url() gives an empty string.
  response->headers_->SetGuard(Headers::Guard::kImmutable);
  return response;
}

scoped_refptr<Response> Response::redirect(const std::string& url, uint16_t status,
                                           ExceptionState& es) {
  // Parsed without a base URL, so a relative address such as "/next" is invalid and throws.
  GURL target(url);
  if (!target.is_valid()) {
    es.ThrowTypeError("Failed to parse URL from " + url);
    return nullptr;
  }
  if (status != 301 && status != 302 && status != 303 && status != 307 &&
      status != 308) {
    es.ThrowRangeError("Invalid status code");
    return nullptr;
  }
  scoped_refptr<Response> response = Create();
  response->status_ = status;
  response->headers_->AppendUnchecked("location", target.spec());
  response->headers_->SetGuard(Headers::Guard::kImmutable);
  return response;
}

std::string Response::type() const {
  switch (type_) {
    case Type::kBasic: return "basic";
    case Type::kCors: return "cors";
    case Type::kDefault: return "default";
    case Type::kError: return "error";
    case Type::kOpaque: return "opaque";
    case Type::kOpaqueRedirect: return "opaqueredirect";
  }
  return "default";
}

std::string Response::url() const {
  if (url_list_.empty())
    return "";
  // The fragment is not part of a response's URL.
  std::string spec = url_list_.back().spec();
  return spec.substr(0, spec.find('#'));
}

scoped_refptr<Response> Response::clone(ExceptionState& es) const {
  if (used_ || locked_) {
    es.ThrowTypeError("Response body is already used");
    return nullptr;
  }
  scoped_refptr<Response> copy = Create();
  copy->type_ = type_;
  copy->url_list_ = url_list_;
  copy->status_ = status_;
  copy->status_text_ = status_text_;
  copy->headers_ = Headers::Create(headers_->guard());
  for (const auto& [name, value] : headers_->list())
    copy->headers_->AppendUnchecked(name, value);
  CopyBodyTo(copy.get());
  // A body still arriving goes on arriving into both.
  if (feed_) {
    // Must follow CopyBodyTo, so that the bytes received so far are in the copy before the feed
    // starts adding later ones. The copy needs its feed set too, or its Append would refuse them.
    copy->StartLoading(feed_);
    feed_->AddClone(copy);
  }
  return copy;
}

// static
scoped_refptr<Response> Response::FromLoad(const ResourceResponse& load,
                                           std::string body, Type type) {
  scoped_refptr<Response> response = Create();
  response->type_ = type;
  if (type == Type::kOpaque || type == Type::kOpaqueRedirect) {
    // Nothing of a response the page may not read shows.
    response->status_ = 0;
    // Returns before the URL, headers or `body` are stored, so url() is empty and HasBody() is
    // false.
    response->headers_->SetGuard(Headers::Guard::kImmutable);
    return response;
  }
  response->url_list_ = load.url_list;
  // At least one URL is kept, so url() has something to report; a single entry leaves redirected()
  // false.
  if (response->url_list_.empty())
    response->url_list_.push_back(load.url);
  if (load.http_status_code) {
    response->status_ = static_cast<uint16_t>(load.http_status_code);
    response->status_text_ = load.status_text;
  } else {
    // file: and data: loads that worked.
    response->status_ = 200;
    response->status_text_ = "OK";
    if (!load.mime_type.empty()) {
      std::string type_value = load.mime_type;
      if (!load.charset.empty())
        type_value += ";charset=" + load.charset;
      response->headers_->AppendUnchecked("content-type", type_value);
    }
  }
  // Names are gathered in a first pass because the exposing header may come after the headers it
  // names. "X-Id, ,X-Total" yields "x-id" and "x-total", as empty items are skipped.
  std::vector<std::string> exposed;
  if (type == Type::kCors) {
    for (const auto& [name, value] : load.headers) {
      if (base::EqualsCaseInsensitiveASCII(name, "access-control-expose-headers")) {
        for (const std::string& item : base::SplitString(
                 value, ",", base::TRIM_WHITESPACE, base::SPLIT_WANT_NONEMPTY))
          exposed.push_back(base::ToLowerASCII(item));
      }
    }
  }
  for (const auto& [name, value] : load.headers) {
    std::string lower = base::ToLowerASCII(name);
    // Scripts never see cookies a server sets.
    if (lower == "set-cookie" || lower == "set-cookie2")
      continue;
    // A CORS header is kept if it is safelisted, named in the list, or the list holds "*". Both
    // sides are lower case, so a plain comparison is enough.
    if (type == Type::kCors && !Headers::IsCorsSafelistedResponseHeader(lower) &&
        std::find(exposed.begin(), exposed.end(), lower) == exposed.end() &&
        std::find(exposed.begin(), exposed.end(), "*") == exposed.end())
      continue;
    response->headers_->AppendUnchecked(lower, value);
  }
  // Set only once the headers are filled in; from here script cannot change them.
  response->headers_->SetGuard(Headers::Guard::kImmutable);
  response->bytes_ = std::move(body);
  return response;
}

}  // namespace blink
