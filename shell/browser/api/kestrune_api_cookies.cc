/*
 * Gives script promise-based access to the cookie store of a browser context, and a "changed"
 * event for each change the context's relay reports while a script context is reachable. Calls
 * read plain script objects leniently, hand the work to the network cookie manager of the default
 * storage partition, and settle their promise in its callback. Reads fetch a list first and filter
 * it here, while writes build and check a canonical cookie before sending it. Cookies returned and
 * cookies in events share one conversion to script objects. Times cross the border as seconds
 * since the Unix epoch and are kept as microseconds shifted by a fixed offset.
 */
#include "shell/browser/api/kestrune_api_cookies.h"

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "base/functional/bind.h"
#include "content/public/browser/storage_partition.h"
#include "gin/converter.h"
#include "gin/object_template_builder.h"
#include "net/cookies/canonical_cookie.h"
#include "services/network/cookie_manager.h"
#include "shell/browser/kestrune_browser_context.h"
#include "shell/common/gin_converters/gurl_converter.h"
#include "shell/common/gin_helper/promise.h"
#include "url/gurl.h"

namespace kestrune::api {

namespace {

using net::CookieInclusionStatus;

// Looked up anew for each call; no pointer to the manager is kept between calls.
network::mojom::CookieManager* GetCookieManager(KestruneBrowserContext* context) {
  return context->GetDefaultStoragePartition()->GetCookieManagerForBrowserProcess();
}

v8::Local<v8::String> Key(v8::Isolate* isolate, const char* name) {
  return gin::StringToSymbol(isolate, name);
}

// Check() aborts the process if the set fails, so use this only on plain objects created here, not
// on objects passed in by script.
void SetField(v8::Isolate* isolate, v8::Local<v8::Object> object,
              const char* name, v8::Local<v8::Value> value) {
  object->Set(isolate->GetCurrentContext(), Key(isolate, name), value).Check();
}

v8::Local<v8::Value> Read(v8::Isolate* isolate, v8::Local<v8::Object> object,
                          const char* name) {
  v8::Local<v8::Value> value;
  // A failed read, such as a getter that throws, gives undefined, which the typed readers below
  // then treat as a missing key.
  if (!object->Get(isolate->GetCurrentContext(), Key(isolate, name)).ToLocal(&value))
    return v8::Undefined(isolate);
  return value;
}

// A key holding a value of another type counts as missing.
bool ReadString(v8::Isolate* isolate, v8::Local<v8::Object> object,
                const char* name, std::string* out) {
  v8::Local<v8::Value> value = Read(isolate, object, name);
  return value->IsString() && gin::ConvertFromV8(isolate, value, out);
}

// Leaves *out untouched when it returns false. Set relies on this: it stores a default first and
// ignores the result.
bool ReadBool(v8::Isolate* isolate, v8::Local<v8::Object> object,
              const char* name, bool* out) {
  v8::Local<v8::Value> value = Read(isolate, object, name);
  if (!value->IsBoolean())
    return false;
  *out = value.As<v8::Boolean>()->Value();
  return true;
}

bool ReadNumber(v8::Isolate* isolate, v8::Local<v8::Object> object,
                const char* name, double* out) {
  v8::Local<v8::Value> value = Read(isolate, object, name);
  if (!value->IsNumber())
    return false;
  *out = value.As<v8::Number>()->Value();
  return true;
}

const char* SameSiteName(net::CookieSameSite same_site) {
  switch (same_site) {
    case net::CookieSameSite::UNSPECIFIED:
      return "unspecified";
    case net::CookieSameSite::NO_RESTRICTION:
      return "no_restriction";
    case net::CookieSameSite::LAX_MODE:
      return "lax";
    case net::CookieSameSite::STRICT_MODE:
      return "strict";
  }
  // Reached only for a value outside the enum, as the switch covers the named ones.
  // SameSiteFromName does not accept "unknown" back.
  return "unknown";
}

// The comparison is exact and case-sensitive, so "Lax" fails where "lax" succeeds. On failure *out
// keeps its old value.
bool SameSiteFromName(const std::string& name, net::CookieSameSite* out) {
  static const struct {
    const char* name;
    net::CookieSameSite value;
  } kNames[] = {
      {"lax", net::CookieSameSite::LAX_MODE},
      {"no_restriction", net::CookieSameSite::NO_RESTRICTION},
      {"strict", net::CookieSameSite::STRICT_MODE},
      {"unspecified", net::CookieSameSite::UNSPECIFIED},
  };
  for (const auto& entry : kNames) {
    if (name == entry.name) {
      *out = entry.value;
      return true;
    }
  }
  return false;
}

// The first matching reason wins, so the order of the tests picks the message when a status
// carries several. A status with both the http-only and the secure-only reason reports the
// http-only one.
std::string InclusionStatusToString(CookieInclusionStatus status) {
  if (status.HasExclusionReason(CookieInclusionStatus::EXCLUDE_HTTP_ONLY))
    return "Failed to create httponly cookie";
  if (status.HasExclusionReason(CookieInclusionStatus::EXCLUDE_SECURE_ONLY))
    return "Cannot create a secure cookie from an insecure URL";
  if (status.HasExclusionReason(CookieInclusionStatus::EXCLUDE_FAILURE_TO_STORE))
    return "Failed to parse cookie";
  if (status.HasExclusionReason(CookieInclusionStatus::EXCLUDE_INVALID_DOMAIN))
    return "Failed to set cookie with an invalid domain attribute";
  if (status.HasExclusionReason(CookieInclusionStatus::EXCLUDE_INVALID_PREFIX))
    return "Failed because the cookie violated prefix rules.";
  if (status.HasExclusionReason(CookieInclusionStatus::EXCLUDE_NONCOOKIEABLE_SCHEME))
    return "Cannot set cookie for current scheme";
  return "Setting cookie failed";
}

// An unset member puts no condition on the cookie. That differs from a set one that is false:
// secure = false accepts insecure cookies only.
struct Filter {
  std::optional<std::string> name, path, domain;
  std::optional<bool> secure, session, http_only;
};

// A cookie has to meet every condition that is set. Name and path compare exactly, so "/a" does
// not match a cookie with path "/a/b"; only the domain also accepts subdomains.
bool MatchesFilter(const Filter& filter, const net::CanonicalCookie& cookie) {
  if (filter.name && *filter.name != cookie.name)
    return false;
  if (filter.path && *filter.path != cookie.path)
    return false;
  if (filter.domain && !Cookies::MatchesDomain(*filter.domain, cookie.domain))
    return false;
  if (filter.secure && *filter.secure != cookie.secure)
    return false;
  // A session cookie is one without a persistent expiry, hence the negation.
  if (filter.session && *filter.session != !cookie.IsPersistent())
    return false;
  if (filter.http_only && *filter.http_only != cookie.http_only)
    return false;
  return true;
}

network::mojom::CookieOptionsPtr MakeOptions(bool include_httponly) {
  auto options = std::make_unique<network::mojom::CookieOptions>();
  options->include_httponly = include_httponly;
  // The strictest same-site context is claimed so that strict and lax cookies are not held back,
  // since these calls come from the browser process and not from a cross-site request.
  options->same_site_context =
      static_cast<int32_t>(net::CookieOptions::SameSiteContext::SAME_SITE_STRICT);
  // Looking at cookies through this API does not count as using them.
  options->update_access_time = false;
  return options;
}

// Both branches of Get end here. The promise is typed void, so the array is handed to its resolver
// directly.
void ResolveWithCookies(gin_helper::Promise<void> promise, const Filter& filter,
                        const std::vector<net::CanonicalCookie>& cookies) {
  v8::Isolate* isolate = promise.isolate();
  // Runs from a cookie manager callback, so the handle scope and the context have to be entered
  // here before an array can be made.
  v8::HandleScope scope(isolate);
  v8::Local<v8::Context> context = promise.GetContext();
  v8::Context::Scope context_scope(context);
  v8::Local<v8::Array> result = v8::Array::New(isolate);
  uint32_t index = 0;
  for (const auto& cookie : cookies) {
    // The index advances only for cookies that pass, so the array has no holes. If none passes,
    // the promise resolves with an empty array and is not rejected.
    if (MatchesFilter(filter, cookie))
      result->Set(context, index++, Cookies::CookieToV8(isolate, cookie)).Check();
  }
  promise.GetResolver()->Resolve(context, result).Check();
}

}  // namespace

gin::WrapperInfo Cookies::kWrapperInfo = {gin::kEmbedderNativeGin};

// static
v8::Local<v8::Value> Cookies::Create(v8::Isolate* isolate,
                                     KestruneBrowserContext* context) {
  auto* cookies = new Cookies(isolate, context);
  v8::Local<v8::Object> wrapper;
  if (!cookies->GetWrapper(isolate).ToLocal(&wrapper))
    return v8::Local<v8::Value>();
  return wrapper;
}

Cookies::Cookies(v8::Isolate* isolate, KestruneBrowserContext* context)
    : browser_context_(context) {
  // The callback holds a bare pointer to this object, so the subscription must not outlive it.
  change_subscription_ =
      context->GetCookieChangeRelay()->RegisterCookieChangeCallback(
          base::BindRepeating(&Cookies::OnCookieChanged, base::Unretained(this)));
}

Cookies::~Cookies() = default;

gin::ObjectTemplateBuilder Cookies::GetObjectTemplateBuilder(v8::Isolate* isolate) {
  return gin_helper::EventEmitterMixin<Cookies>::GetObjectTemplateBuilder(isolate)
      .SetMethod("get", &Cookies::Get)
      .SetMethod("remove", &Cookies::Remove)
      .SetMethod("set", &Cookies::Set)
      .SetMethod("flushStore", &Cookies::FlushStore);
}

const char* Cookies::GetTypeName() {
  return "Cookies";
}

// static
v8::Local<v8::Object> Cookies::CookieToV8(v8::Isolate* isolate,
                                          const net::CanonicalCookie& cookie) {
  v8::Local<v8::Object> object = v8::Object::New(isolate);
  SetField(isolate, object, "name", gin::StringToV8(isolate, cookie.name));
  SetField(isolate, object, "value", gin::StringToV8(isolate, cookie.value));
  SetField(isolate, object, "domain", gin::StringToV8(isolate, cookie.domain));
  SetField(isolate, object, "hostOnly", v8::Boolean::New(isolate, cookie.IsHostCookie()));
  SetField(isolate, object, "path", gin::StringToV8(isolate, cookie.path));
  SetField(isolate, object, "secure", v8::Boolean::New(isolate, cookie.secure));
  SetField(isolate, object, "httpOnly", v8::Boolean::New(isolate, cookie.http_only));
  SetField(isolate, object, "session", v8::Boolean::New(isolate, !cookie.IsPersistent()));
  // Session cookies get no expirationDate key at all. For the others this reverses
  // TimeFromSeconds: an expiry of kUnixEpochOffset + 1500000 becomes 1.5, and the two ends of the
  // integer range become plus and minus infinity.
  if (cookie.IsPersistent()) {
    double seconds;
    if (cookie.expiry_time == std::numeric_limits<int64_t>::max())
      seconds = std::numeric_limits<double>::infinity();
    else if (cookie.expiry_time == std::numeric_limits<int64_t>::min())
      seconds = -std::numeric_limits<double>::infinity();
    else
      seconds = static_cast<double>(cookie.expiry_time -
                                    net::CanonicalCookie::kUnixEpochOffset) / 1e6;
    SetField(isolate, object, "expirationDate", v8::Number::New(isolate, seconds));
  }
  SetField(isolate, object, "sameSite",
           gin::StringToV8(isolate, SameSiteName(cookie.same_site)));
  return object;
}

// static
bool Cookies::MatchesDomain(std::string filter, const std::string& domain) {
  if (filter.empty() || filter[0] != '.')
    filter.insert(0, ".");
  std::string sub = domain;
  if (!sub.empty() && sub[0] == '.')
    sub.erase(0, 1);
  sub.insert(0, ".");
  while (true) {
    if (sub.size() < filter.size())
      return false;
    if (sub == filter)
      return true;
    // The search starts at 1 to skip the leading dot. Without another dot the string becomes
    // empty, which is shorter than any filter here, so the loop ends.
    size_t next = sub.find('.', 1);
    sub.erase(0, next == std::string::npos ? sub.size() : next);
  }
}

// static
int64_t Cookies::TimeFromSeconds(double seconds) {
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  if (std::isnan(seconds))
    return 0;
  if (seconds == 0)
    return net::CanonicalCookie::kUnixEpochOffset;
  double micros = std::trunc(seconds * 1e6);
  // Saturating at the ends of the store's range.
  if (micros >= static_cast<double>(kMax - net::CanonicalCookie::kUnixEpochOffset))
    return kMax;
  if (micros <= static_cast<double>(kMin))
    return kMin;
  return net::CanonicalCookie::kUnixEpochOffset + static_cast<int64_t>(micros);
}

// static
const char* Cookies::ChangeCauseName(int32_t cause) {
  switch (static_cast<net::CookieChangeCause>(cause)) {
    case net::CookieChangeCause::INSERTED:
    // Insertions and explicit deletions share one name; listeners tell them apart by the removed
    // flag that OnCookieChanged sends along.
    case net::CookieChangeCause::EXPLICIT:
      return "explicit";
    case net::CookieChangeCause::OVERWRITE:
      return "overwrite";
    case net::CookieChangeCause::EXPIRED:
      return "expired";
    case net::CookieChangeCause::EVICTED:
      return "evicted";
    case net::CookieChangeCause::EXPIRED_OVERWRITE:
      return "expired-overwrite";
    case net::CookieChangeCause::UNKNOWN_DELETION:
      break;
  }
  return "unknown";
}

v8::Local<v8::Promise> Cookies::Get(v8::Isolate* isolate, v8::Local<v8::Object> filter_object) {
  gin_helper::Promise<void> promise(isolate);
  v8::Local<v8::Promise> handle = promise.GetHandle();
  Filter filter;
  std::string text;
  bool flag;
  if (ReadString(isolate, filter_object, "name", &text)) filter.name = text;
  if (ReadString(isolate, filter_object, "path", &text)) filter.path = text;
  if (ReadString(isolate, filter_object, "domain", &text)) filter.domain = text;
  if (ReadBool(isolate, filter_object, "secure", &flag)) filter.secure = flag;
  if (ReadBool(isolate, filter_object, "session", &flag)) filter.session = flag;
  if (ReadBool(isolate, filter_object, "httpOnly", &flag)) filter.http_only = flag;
  std::string url;
  // The result is ignored: a missing, non-string or empty url leaves the text empty and selects
  // the branch that lists the whole store.
  ReadString(isolate, filter_object, "url", &url);

  network::mojom::CookieManager* manager = GetCookieManager(browser_context_);
  if (!url.empty()) {
    manager->GetCookieList(
        GURL(url).possibly_invalid_spec(), MakeOptions(true),
        base::BindOnce(
            [](gin_helper::Promise<void> promise, Filter filter,
               std::vector<network::mojom::CookieWithAccessResultPtr> list) {
              std::vector<net::CanonicalCookie> cookies;
              for (const auto& item : list)
                cookies.push_back(network::CookieFromMojom(*item->cookie));
              ResolveWithCookies(std::move(promise), filter, cookies);
            },
            std::move(promise), filter));
  } else {
    manager->GetAllCookies(base::BindOnce(
        [](gin_helper::Promise<void> promise, Filter filter,
           std::vector<network::mojom::CanonicalCookiePtr> list) {
          std::vector<net::CanonicalCookie> cookies;
          for (const auto& cookie : list)
            cookies.push_back(network::CookieFromMojom(*cookie));
          ResolveWithCookies(std::move(promise), filter, cookies);
        },
        std::move(promise), filter));
  }
  return handle;
}

// Checks in the order url present, sameSite name, url valid, cookie canonical, and rejects at the
// first failure. The store is contacted only once all have passed, and it may still refuse the
// cookie.
v8::Local<v8::Promise> Cookies::Set(v8::Isolate* isolate, v8::Local<v8::Object> details) {
  gin_helper::Promise<void> promise(isolate);
  v8::Local<v8::Promise> handle = promise.GetHandle();
  std::string url_text;
  if (!ReadString(isolate, details, "url", &url_text)) {
    promise.RejectWithErrorMessage("Missing required option 'url'");
    return handle;
  }
  std::string name, value, domain, path;
  bool http_only = false;
  ReadString(isolate, details, "name", &name);
  ReadString(isolate, details, "value", &value);
  ReadString(isolate, details, "domain", &domain);
  ReadString(isolate, details, "path", &path);
  ReadBool(isolate, details, "httpOnly", &http_only);

  // Lax applies when sameSite is absent or not a string. A string that is not a known name rejects
  // the call instead.
  net::CookieSameSite same_site = net::CookieSameSite::LAX_MODE;
  std::string same_site_name;
  if (ReadString(isolate, details, "sameSite", &same_site_name) &&
      !SameSiteFromName(same_site_name, &same_site)) {
    promise.RejectWithErrorMessage("Failed to convert '" + same_site_name +
                                   "' to an appropriate cookie same site value");
    return handle;
  }
  // The defaults build on each other, so the order matters. With only sameSite "no_restriction",
  // secure and then same_party become true. With no sameSite, secure is false and so is
  // same_party, but an explicit secure: true turns both on. An explicit boolean overrides either
  // default.
  bool secure = same_site == net::CookieSameSite::NO_RESTRICTION;
  ReadBool(isolate, details, "secure", &secure);
  bool same_party = secure && same_site != net::CookieSameSite::STRICT_MODE;
  ReadBool(isolate, details, "sameParty", &same_party);

  GURL url(url_text);
  // An empty url string passes the presence check above and is rejected here, with the invalid
  // domain message.
  if (!url.is_valid()) {
    promise.RejectWithErrorMessage(InclusionStatusToString(
        CookieInclusionStatus(CookieInclusionStatus::EXCLUDE_INVALID_DOMAIN)));
    return handle;
  }
  auto read_time = [&](const char* key) {
    double seconds;
    return ReadNumber(isolate, details, key, &seconds) ? TimeFromSeconds(seconds) : 0;
  };
  int64_t creation = read_time("creationDate");
  int64_t expiration = read_time("expirationDate");
  int64_t last_access = read_time("lastAccessDate");

  net::CanonicalCookie cookie;
  CookieInclusionStatus status;
  bool made = net::CanonicalCookie::CreateSanitizedCookie(
      url, name, value, domain, path, creation, expiration, last_access, secure,
      http_only, same_site, net::COOKIE_PRIORITY_MEDIUM, same_party, &cookie, &status);
  if (!made || !cookie.IsCanonical()) {
    // A cookie can be refused without any reason in the status, for instance when it was made but
    // is not canonical. Setting one gives the caller the "Failed to parse cookie" message and not
    // the generic one.
    if (status.IsInclude())
      status = CookieInclusionStatus(CookieInclusionStatus::EXCLUDE_FAILURE_TO_STORE);
    promise.RejectWithErrorMessage(InclusionStatusToString(status));
    return handle;
  }
  GetCookieManager(browser_context_)->SetCanonicalCookie(
      std::make_unique<network::mojom::CanonicalCookie>(network::CookieToMojom(cookie)),
      url.spec(), MakeOptions(http_only),
      base::BindOnce(
          [](gin_helper::Promise<void> promise, uint32_t exclusion_reasons) {
            auto status = CookieInclusionStatus::FromBits(exclusion_reasons);
            if (status.IsInclude())
              promise.Resolve();
            else
              promise.RejectWithErrorMessage(InclusionStatusToString(status));
          },
          std::move(promise)));
  return handle;
}

v8::Local<v8::Promise> Cookies::Remove(v8::Isolate* isolate, const GURL& url,
                                       const std::string& name) {
  gin_helper::Promise<void> promise(isolate);
  v8::Local<v8::Promise> handle = promise.GetHandle();
  auto filter = std::make_unique<network::mojom::CookieDeletionFilter>();
  filter->url = url.possibly_invalid_spec();
  filter->cookie_name = name;
  GetCookieManager(browser_context_)->DeleteCookies(
      std::move(filter),
      base::BindOnce([](gin_helper::Promise<void> promise, uint32_t) { promise.Resolve(); },
                     std::move(promise)));
  return handle;
}

v8::Local<v8::Promise> Cookies::FlushStore(v8::Isolate* isolate) {
  gin_helper::Promise<void> promise(isolate);
  v8::Local<v8::Promise> handle = promise.GetHandle();
  // Resolves from the manager's callback, not as soon as the flush has been requested.
  GetCookieManager(browser_context_)->FlushCookieStore(base::BindOnce(
      [](gin_helper::Promise<void> promise) { promise.Resolve(); }, std::move(promise)));
  return handle;
}

void Cookies::OnCookieChanged(const network::mojom::CookieChangeInfo& change) {
  // The relay may call without script running. The event is dropped when no isolate is current, or
  // when the wrapper or its context cannot be had.
  v8::Isolate* isolate = v8::Isolate::TryGetCurrent();
  if (!isolate)
    return;
  v8::HandleScope scope(isolate);
  v8::Local<v8::Object> wrapper;
  v8::Local<v8::Context> context;
  if (!GetWrapper(isolate).ToLocal(&wrapper) ||
      !wrapper->GetCreationContext().ToLocal(&context))
    return;
  v8::Context::Scope context_scope(context);
  net::CanonicalCookie cookie = network::CookieFromMojom(*change.cookie);
  // Every cause but an insertion counts as a removal, so an "overwrite" event has removed set to
  // true.
  const bool removed = change.cause != static_cast<int32_t>(net::CookieChangeCause::INSERTED);
  Emit("changed", CookieToV8(isolate, cookie),
       std::string(ChangeCauseName(change.cause)), removed);
}

}  // namespace kestrune::api
