/*
 * Serves cookies from a libsoup jar over two interfaces and converts between the jar's, the
 * network code's and the message form of a cookie. CookieManager has access to the whole jar and
 * turns the jar's "changed" signal into notifications for its listeners. Around its own deletions
 * it sets deletion_cause_, which the signal handler reads while the jar is still inside the call.
 * RestrictedCookieManager serves one document: each request first passes CheckUrl(), and HttpOnly
 * cookies can be neither read nor replaced through it. Lists fetched from the jar hold copies that
 * the code here must free, whereas a cookie added to the jar becomes the jar's own.
 */
#include "services/network/cookie_manager.h"

#include <libsoup/soup.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "base/logging.h"
#include "mojo/public/cpp/bindings/message.h"
#include "url/origin.h"
#include "url/url_util.h"

namespace network {

namespace {

constexpr int64_t kMicrosPerSecond = 1000000;
// GDateTime ends with year 9999.
constexpr int64_t kLastSoupSecond = 253402300799;

// Returns null for a spec that GLib cannot parse; the error detail is dropped, so callers have to
// test the pointer.
GUri* ParseUri(const std::string& spec) {
  return g_uri_parse(spec.c_str(), static_cast<GUriFlags>(SOUP_HTTP_URI_FLAGS), nullptr);
}

struct UriDeleter {
  void operator()(GUri* uri) const { g_uri_unref(uri); }
};
using ScopedUri = std::unique_ptr<GUri, UriDeleter>;

// A cookie without an expiry date is a session cookie and does not expire here. One whose time is
// exactly now already counts as expired.
bool IsExpired(SoupCookie* cookie) {
  GDateTime* expires = soup_cookie_get_expires(cookie);
  // The date belongs to the cookie and must not be released here, unlike the current time created
  // below.
  if (!expires)
    return false;
  GDateTime* now = g_date_time_new_now_utc();
  bool expired = g_date_time_compare(expires, now) <= 0;
  g_date_time_unref(now);
  return expired;
}

// Steals the list and its cookies.
std::vector<net::CanonicalCookie> TakeCookies(GSList* list) {
  std::vector<net::CanonicalCookie> cookies;
  for (GSList* l = list; l; l = l->next) {
    // Converted before the cookie is freed, since the result needs its own copies of the strings.
    cookies.push_back(CookieFromSoup(static_cast<SoupCookie*>(l->data)));
    soup_cookie_free(static_cast<SoupCookie*>(l->data));
  }
  // Frees only the links; the cookies went one by one in the loop.
  g_slist_free(list);
  return cookies;
}

// The application's standard schemes are origins of their own: their
// documents keep cookies as pages of the web do.
bool IsDocumentCookieable(const GURL& url) {
  if (net::IsCookieableScheme(url))
    return true;
  const std::vector<std::string>& registered =
      url::GetRegisteredStandardSchemes();
  // The host is required because the jar files cookies by host; a URL of a registered scheme
  // without one has nowhere to keep them.
  return url.is_valid() && url.has_host() &&
         std::find(registered.begin(), registered.end(), url.scheme()) !=
             registered.end();
}

bool IsSecureUrl(const GURL& url) {
  if (url.SchemeIs("https") || url.SchemeIs("wss"))
    return true;
  // A registered secure scheme (not the built-in "about" and "data", which
  // keep no cookies).
  if (!url.SchemeIs("about") && !url.SchemeIs("data")) {
    const std::vector<std::string>& secure = url::GetSecureSchemes();
    if (std::find(secure.begin(), secure.end(), url.scheme()) != secure.end())
      return true;
  }
  // Without the brackets an IPv6 loopback host compares equal to plain "::1".
  std::string host = url.HostNoBrackets();
  return host == "localhost" || host == "::1" || host.rfind("127.", 0) == 0;
}

// The jar keeps cookies by host and knows only https as secure: a page of
// a secure scheme of the application reads and writes as its https twin.
std::string JarUrl(const std::string& url) {
  const GURL parsed(url);
  if (net::IsCookieableScheme(parsed) || !IsSecureUrl(parsed))
    return url;
  // Only the scheme is exchanged: for a secure scheme "app" the first three characters give way to
  // "https", and everything from the colon on stays.
  return "https" + url.substr(parsed.scheme().size());
}

std::string StripRef(const GURL& url) {
  const std::string& spec = url.spec();
  // Without a '#' find() returns npos, and substr() then yields the whole spec.
  return spec.substr(0, spec.find('#'));
}

}  // namespace

// Walks the attributes after the first semicolon. "samesite=1; Path=/" gives false, because there
// it is the cookie's own name; "a=b; SameSite = Lax" gives true, as case and the blanks around the
// name are ignored.
bool CookieLineNamesSameSite(const std::string& line) {
  // Only the attributes count, not a name or value that happens to say it.
  size_t at = line.find(';');
  while (at != std::string::npos) {
    size_t start = line.find_first_not_of(" \t", at + 1);
    if (start == std::string::npos)
      break;
    // An attribute may lack a value, or be the last one with nothing after it; in the latter case
    // the name runs to the end of the line.
    size_t end = line.find_first_of("=;", start);
    std::string name =
        line.substr(start, (end == std::string::npos ? line.size() : end) - start);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t'))
      name.pop_back();
    if (g_ascii_strcasecmp(name.c_str(), "samesite") == 0)
      return true;
    // Searching from the attribute's start skips its value. It also copes with empty attributes:
    // in "a=b;;SameSite" the start is itself a semicolon, which becomes the next position, so the
    // walk still advances.
    at = line.find(';', start);
  }
  return false;
}

// For ordinary origins scheme, host and port must agree while the path may differ. For opaque ones
// the whole URL must agree apart from its fragment, since an opaque origin equals no origin
// created from another URL.
bool IsUrlOfDocument(const GURL& document, const std::string& url) {
  GURL asked(url);
  const url::Origin origin = url::Origin::Create(document);
  // Documents of opaque origins (file:, data:) can only name themselves.
  return origin.opaque()
             ? asked.is_valid() && StripRef(asked) == StripRef(document)
             : asked.is_valid() && origin.IsSameOriginWith(asked);
}

// The enums travel as plain integers. CookieFromMojom() is the reverse, so a field added to one
// has to be added to the other or it is lost on the way.
mojom::CanonicalCookie CookieToMojom(const net::CanonicalCookie& cookie) {
  mojom::CanonicalCookie out;
  out.name = cookie.name;
  out.value = cookie.value;
  out.domain = cookie.domain;
  out.path = cookie.path;
  out.creation_time = cookie.creation_time;
  out.expiry_time = cookie.expiry_time;
  out.last_access_time = cookie.last_access_time;
  out.secure = cookie.secure;
  out.http_only = cookie.http_only;
  out.same_site = static_cast<int32_t>(cookie.same_site);
  out.priority = cookie.priority;
  out.same_party = cookie.same_party;
  return out;
}

net::CanonicalCookie CookieFromMojom(const mojom::CanonicalCookie& cookie) {
  net::CanonicalCookie out;
  out.name = cookie.name;
  out.value = cookie.value;
  out.domain = cookie.domain;
  out.path = cookie.path;
  out.creation_time = cookie.creation_time;
  out.expiry_time = cookie.expiry_time;
  out.last_access_time = cookie.last_access_time;
  out.secure = cookie.secure;
  out.http_only = cookie.http_only;
  // Values from another process are kept as they are: readers map unknown
  // ones to "unknown".
  out.same_site = static_cast<net::CookieSameSite>(cookie.same_site);
  // Unlike SameSite, the priority is forced into its range: 7 becomes 2 and -1 becomes 0.
  out.priority = static_cast<net::CookiePriority>(
      std::clamp<int32_t>(cookie.priority, 0, 2));
  out.same_party = cookie.same_party;
  return out;
}

// Creation time, last access time, priority and the same-party flag are not taken from the jar;
// they keep the defaults of a fresh CanonicalCookie.
net::CanonicalCookie CookieFromSoup(SoupCookie* cookie) {
  net::CanonicalCookie out;
  out.name = soup_cookie_get_name(cookie);
  out.value = soup_cookie_get_value(cookie);
  out.domain = soup_cookie_get_domain(cookie);
  out.path = soup_cookie_get_path(cookie);
  // A cookie without an expiry date keeps the default expiry time.
  if (GDateTime* expires = soup_cookie_get_expires(cookie)) {
    // Whole seconds and the microsecond part are joined, then shifted from the Unix epoch to the
    // one CanonicalCookie counts from. A date 2.5 seconds after the Unix epoch gives 2500000 plus
    // the offset.
    out.expiry_time = g_date_time_to_unix(expires) * kMicrosPerSecond +
                      g_date_time_get_microsecond(expires) +
                      net::CanonicalCookie::kUnixEpochOffset;
  }
  out.secure = soup_cookie_get_secure(cookie);
  out.http_only = soup_cookie_get_http_only(cookie);
  switch (soup_cookie_get_same_site_policy(cookie)) {
    case SOUP_SAME_SITE_POLICY_NONE:
      out.same_site = net::CookieSameSite::NO_RESTRICTION;
      break;
    case SOUP_SAME_SITE_POLICY_LAX:
      out.same_site = net::CookieSameSite::LAX_MODE;
      break;
    case SOUP_SAME_SITE_POLICY_STRICT:
      out.same_site = net::CookieSameSite::STRICT_MODE;
      break;
  }
  return out;
}

// The caller owns the result until it hands it to the jar.
SoupCookie* CookieToSoup(const net::CanonicalCookie& cookie) {
  // A maximum age of -1 makes a session cookie; persistent ones get their date below.
  SoupCookie* out = soup_cookie_new(cookie.name.c_str(), cookie.value.c_str(),
                                    cookie.domain.c_str(), cookie.path.c_str(), -1);
  if (cookie.IsPersistent()) {
    int64_t unix_us = cookie.expiry_time - net::CanonicalCookie::kUnixEpochOffset;
    int64_t seconds = unix_us / kMicrosPerSecond;
    int64_t micros = unix_us % kMicrosPerSecond;
    // Integer division rounds toward zero, so times before 1970 can leave a negative remainder.
    // -1500000 gives -1 second and -500000, which is turned into -2 seconds and 500000.
    if (micros < 0) {
      micros += kMicrosPerSecond;
      --seconds;
    }
    // Times before year 1 are long expired; after 9999 the jar cannot say
    // them, and the last second it can is as good as never.
    if (seconds < -62135596800)
      seconds = -62135596800, micros = 0;
    if (seconds > kLastSoupSecond)
      seconds = kLastSoupSecond, micros = 0;
    // The limits above keep the seconds within what GDateTime can hold; outside that range this
    // call returns null.
    GDateTime* base = g_date_time_new_from_unix_utc(seconds);
    // A GDateTime cannot be changed, so adding the microseconds makes a second object, and each is
    // released on its own.
    GDateTime* expires = g_date_time_add(base, micros);
    g_date_time_unref(base);
    soup_cookie_set_expires(out, expires);
    g_date_time_unref(expires);
  }
  soup_cookie_set_secure(out, cookie.secure);
  soup_cookie_set_http_only(out, cookie.http_only);
  // The jar knows no "unspecified": it treats such cookies as lax, as
  // browsers do.
  SoupSameSitePolicy policy = SOUP_SAME_SITE_POLICY_LAX;
  if (cookie.same_site == net::CookieSameSite::NO_RESTRICTION)
    policy = SOUP_SAME_SITE_POLICY_NONE;
  else if (cookie.same_site == net::CookieSameSite::STRICT_MODE)
    policy = SOUP_SAME_SITE_POLICY_STRICT;
  soup_cookie_set_same_site_policy(out, policy);
  return out;
}

// Takes its own reference to the jar, which the destructor gives up.
CookieManager::CookieManager(SoupCookieJar* jar)
    : jar_(SOUP_COOKIE_JAR(g_object_ref(jar))) {
  changed_handler_ = g_signal_connect(jar_, "changed", G_CALLBACK(OnJarChanged), this);
}

CookieManager::~CookieManager() {
  // The jar can outlive this object through other references, and its signal would then call the
  // handler with a dangling pointer.
  g_signal_handler_disconnect(jar_, changed_handler_);
  g_object_unref(jar_);
}

void CookieManager::AddReceiver(mojo::PendingReceiver<mojom::CookieManager> receiver) {
  receivers_.Add(this, std::move(receiver));
}

// static
void CookieManager::OnJarChanged(SoupCookieJar*, SoupCookie* old_cookie,
                                 SoupCookie* new_cookie, void* self) {
  auto* manager = static_cast<CookieManager*>(self);
  // The jar reports a replacement as a single change with both cookies. Listeners get two notices,
  // the old cookie's removal before the new one's arrival.
  if (old_cookie && new_cookie) {
    manager->Notify(old_cookie, net::CookieChangeCause::OVERWRITE);
    manager->Notify(new_cookie, net::CookieChangeCause::INSERTED);
  } else if (new_cookie) {
    manager->Notify(new_cookie, net::CookieChangeCause::INSERTED);
  } else if (old_cookie) {
    // The cause set by a method of this class comes first. Deletions that start elsewhere, such as
    // through a RestrictedCookieManager on the same jar, have none, so the old cookie's date
    // decides between expired and unknown.
    net::CookieChangeCause cause =
        manager->deletion_cause_ ? *manager->deletion_cause_
        : IsExpired(old_cookie)  ? net::CookieChangeCause::EXPIRED
                                 : net::CookieChangeCause::UNKNOWN_DELETION;
    manager->Notify(old_cookie, cause);
  }
}

void CookieManager::Notify(SoupCookie* cookie, net::CookieChangeCause cause) {
  net::CanonicalCookie canonical = CookieFromSoup(cookie);
  // The notice is moved into the call, so each listener needs one of its own.
  for (auto& [id, listener] : listeners_) {
    mojom::CookieChangeInfoPtr change = std::make_unique<mojom::CookieChangeInfo>();
    change->cookie = std::make_unique<mojom::CanonicalCookie>(CookieToMojom(canonical));
    change->exclusion_reasons = 0;
    change->cause = static_cast<int32_t>(cause);
    listener->OnCookieChange(std::move(change));
  }
}

// Removes expired cookies before a listing, so that they do not appear in it and listeners hear of
// them as EXPIRED. The jar is read completely before the first deletion.
void CookieManager::PurgeExpired() {
  std::vector<SoupCookie*> expired;
  GSList* all = soup_cookie_jar_all_cookies(jar_);
  for (GSList* l = all; l; l = l->next) {
    auto* cookie = static_cast<SoupCookie*>(l->data);
    // The list holds copies: those still good are freed at once, the expired ones after their
    // deletion.
    if (IsExpired(cookie))
      expired.push_back(cookie);
    else
      soup_cookie_free(cookie);
  }
  g_slist_free(all);
  // The "changed" signal is emitted within each deletion, so the cause must be set before the loop
  // and cleared after it; left set, it would mislabel later deletions.
  deletion_cause_ = net::CookieChangeCause::EXPIRED;
  for (SoupCookie* cookie : expired) {
    soup_cookie_jar_delete_cookie(jar_, cookie);
    soup_cookie_free(cookie);
  }
  deletion_cause_.reset();
}

void CookieManager::GetAllCookies(GetAllCookiesCallback callback) {
  PurgeExpired();
  std::vector<mojom::CanonicalCookiePtr> out;
  for (const auto& cookie : TakeCookies(soup_cookie_jar_all_cookies(jar_)))
    out.push_back(std::make_unique<mojom::CanonicalCookie>(CookieToMojom(cookie)));
  std::move(callback).Run(std::move(out));
}

void CookieManager::GetCookieList(const std::string& url,
                                  mojom::CookieOptionsPtr options,
                                  GetCookieListCallback callback) {
  std::vector<mojom::CookieWithAccessResultPtr> out;
  PurgeExpired();
  // A URL that cannot be parsed is answered with an empty list, so the callback still runs.
  if (ScopedUri uri{ParseUri(url)}) {
    // Without options, HttpOnly cookies are left out.
    GSList* list = soup_cookie_jar_get_cookie_list(jar_, uri.get(),
                                                   options && options->include_httponly);
    for (const auto& cookie : TakeCookies(list)) {
      auto item = std::make_unique<mojom::CookieWithAccessResult>();
      item->cookie = std::make_unique<mojom::CanonicalCookie>(CookieToMojom(cookie));
      item->exclusion_reasons = 0;
      out.push_back(std::move(item));
    }
  }
  std::move(callback).Run(std::move(out));
}

void CookieManager::SetCanonicalCookie(mojom::CanonicalCookiePtr cookie,
                                       const std::string& source_url,
                                       mojom::CookieOptionsPtr options,
                                       SetCanonicalCookieCallback callback) {
  using Status = net::CookieInclusionStatus;
  // The checks below do not stop at the first failure: the reasons accumulate, and the caller gets
  // them together as bits. The cookie goes to the jar only if none was found.
  net::CanonicalCookie canonical = CookieFromMojom(*cookie);
  GURL url(source_url);
  Status status;
  if (!canonical.IsCanonical())
    status.AddExclusionReason(Status::EXCLUDE_FAILURE_TO_STORE);
  // Missing options count as no permission for HttpOnly cookies.
  if (canonical.http_only && !(options && options->include_httponly))
    status.AddExclusionReason(Status::EXCLUDE_HTTP_ONLY);
  if (!url.is_valid() || !net::IsCookieableScheme(url))
    status.AddExclusionReason(Status::EXCLUDE_NONCOOKIEABLE_SCHEME);
  else if (!canonical.IsDomainMatch(url.host()))
    status.AddExclusionReason(Status::EXCLUDE_DOMAIN_MISMATCH);
  if (canonical.secure && !IsSecureUrl(url))
    status.AddExclusionReason(Status::EXCLUDE_SECURE_ONLY);
  if (status.IsInclude()) {
    // A cookie that is already expired takes the old one away.
    deletion_cause_ = net::CookieChangeCause::EXPIRED_OVERWRITE;
    // The jar takes ownership of the new cookie, so it is not freed here. The cause applies only
    // when the jar reports a removal without a successor; an ordinary replacement is still
    // announced as OVERWRITE and INSERTED.
    soup_cookie_jar_add_cookie(jar_, CookieToSoup(canonical));
    deletion_cause_.reset();
  }
  std::move(callback).Run(status.bits());
}

// The conditions given in the filter must all hold. Without a filter, or with an empty one, every
// cookie in the jar is deleted.
void CookieManager::DeleteCookies(mojom::CookieDeletionFilterPtr filter,
                                  DeleteCookiesCallback callback) {
  // An invalid URL is kept as given rather than ignored: it then matches no cookie, where an
  // absent one would match them all.
  std::optional<GURL> url;
  if (filter && filter->url)
    url = GURL(*filter->url);
  std::vector<SoupCookie*> doomed;
  GSList* all = soup_cookie_jar_all_cookies(jar_);
  for (GSList* l = all; l; l = l->next) {
    auto* cookie = static_cast<SoupCookie*>(l->data);
    net::CanonicalCookie canonical = CookieFromSoup(cookie);
    bool match = true;
    // Names are compared exactly, with case.
    if (filter && filter->cookie_name && canonical.name != *filter->cookie_name)
      match = false;
    // The cookies that URL would be sent.
    if (match && url &&
        (!url->is_valid() || !canonical.IsDomainMatch(url->host()) ||
         !canonical.IsOnPath(url->path().empty() ? "/" : url->path()) ||
         (canonical.secure && !IsSecureUrl(*url))))
      match = false;
    if (match)
      doomed.push_back(cookie);
    else
      soup_cookie_free(cookie);
  }
  g_slist_free(all);
  // Read by OnJarChanged() during each deletion, so that listeners see EXPLICIT even for a cookie
  // that has also expired.
  deletion_cause_ = net::CookieChangeCause::EXPLICIT;
  for (SoupCookie* cookie : doomed) {
    soup_cookie_jar_delete_cookie(jar_, cookie);
    soup_cookie_free(cookie);
  }
  deletion_cause_.reset();
  std::move(callback).Run(static_cast<uint32_t>(doomed.size()));
}

void CookieManager::FlushCookieStore(FlushCookieStoreCallback callback) {
  // The jar writes each change through to its database as it happens.
  std::move(callback).Run();
}

void CookieManager::AddGlobalChangeListener(
    mojo::PendingRemote<mojom::CookieChangeListener> listener) {
  // A new listener hears of later changes only; cookies already in the jar are not replayed to it.
  listeners_.Add(std::move(listener));
}

RestrictedCookieManager::RestrictedCookieManager(SoupCookieJar* jar,
                                                 DocumentGetter document)
    : jar_(SOUP_COOKIE_JAR(g_object_ref(jar))), document_(std::move(document)) {}

RestrictedCookieManager::~RestrictedCookieManager() {
  g_object_unref(jar_);
}

std::optional<RestrictedCookieManager::Document> RestrictedCookieManager::CheckUrl(
    const std::string& url) {
  // The document is fetched anew for each request, so the check is made against what the getter
  // returns now, not against a URL remembered from construction.
  Document document = document_.Run();
  if (!IsUrlOfDocument(document.url, url)) {
    // A renderer asking for another origin's cookies is compromised.
    mojo::ReportBadMessage("cookies asked for a URL that is not the frame's document");
    // Callers must still answer their own callback when they get no document.
    return std::nullopt;
  }
  return document;
}

void RestrictedCookieManager::GetCookiesString(const std::string& url,
                                               GetCookiesStringCallback callback) {
  std::optional<Document> document = CheckUrl(url);
  // Testing the document first matters, since it is dereferenced right after. Schemes that keep no
  // cookies get an empty string, not an error.
  if (!document || !IsDocumentCookieable(document->url))
    return std::move(callback).Run(std::string());
  ScopedUri uri{ParseUri(JarUrl(url))};
  ScopedUri top{ParseUri(JarUrl(document->top_level_url.spec()))};
  if (!uri)
    return std::move(callback).Run(std::string());
  // The top-level URL is passed both as the top-level site and as the site for cookies, so the jar
  // can hold back same-site cookies from a frame embedded under another site.
  GSList* list = soup_cookie_jar_get_cookie_list_with_same_site_info(
      jar_, uri.get(), top ? top.get() : uri.get(), top ? top.get() : uri.get(),
      /*for_http=*/FALSE, /*is_safe_method=*/TRUE,
      /*is_top_level_navigation=*/FALSE);
  std::vector<net::CanonicalCookie> cookies = TakeCookies(list);
  // Longer paths first, as the Cookie header orders them.
  std::stable_sort(cookies.begin(), cookies.end(),
                   [](const auto& a, const auto& b) { return a.path.size() > b.path.size(); });
  std::string line;
  for (const auto& cookie : cookies) {
    // Asking the jar with for_http off already leaves these out; the test keeps the rule
    // independent of that argument.
    if (cookie.http_only)
      continue;
    if (!line.empty())
      line += "; ";
    // A nameless cookie is written as its bare value: a=1 followed by a nameless x gives "a=1; x".
    if (!cookie.name.empty())
      line += cookie.name + "=";
    line += cookie.value;
  }
  std::move(callback).Run(line);
}

void RestrictedCookieManager::SetCookieFromString(
    const std::string& url, const std::string& line,
    SetCookieFromStringCallback callback) {
  // CheckUrl() also reports a foreign URL, so it runs before anything else is looked at.
  std::optional<Document> document = CheckUrl(url);
  ScopedUri uri{ParseUri(JarUrl(url))};
  // A line break would let one line carry more than one header line's worth of text, so such input
  // is dropped whole.
  if (!document || !uri || !IsDocumentCookieable(document->url) ||
      line.find_first_of("\r\n", 0) != std::string::npos)
    return std::move(callback).Run();
  // The URL supplies the domain and path that the line leaves out. Null means the line or its
  // domain was not acceptable.
  SoupCookie* cookie = soup_cookie_parse(line.c_str(), uri.get());
  if (!cookie)
    return std::move(callback).Run();
  // Cookies that name no SameSite are lax, as browsers treat them (the jar
  // would send them everywhere).
  if (!CookieLineNamesSameSite(line))
    soup_cookie_set_same_site_policy(cookie, SOUP_SAME_SITE_POLICY_LAX);
  // Script can create no HttpOnly cookie, and a Secure one only from a secure document. The
  // document's own URL is judged here, not its https twin.
  bool refused = soup_cookie_get_http_only(cookie) ||
                 (soup_cookie_get_secure(cookie) && !IsSecureUrl(document->url));
  if (!refused) {
    // Script may not replace an HttpOnly cookie either.
    GSList* all = soup_cookie_jar_all_cookies(jar_);
    for (GSList* l = all; l; l = l->next) {
      auto* old = static_cast<SoupCookie*>(l->data);
      // Name, domain and path together identify a cookie; only an HttpOnly one with the same three
      // blocks the new one.
      if (soup_cookie_get_http_only(old) &&
          g_strcmp0(soup_cookie_get_name(old), soup_cookie_get_name(cookie)) == 0 &&
          g_strcmp0(soup_cookie_get_domain(old), soup_cookie_get_domain(cookie)) == 0 &&
          g_strcmp0(soup_cookie_get_path(old), soup_cookie_get_path(cookie)) == 0)
        refused = true;
      // Each entry is a copy that has to be freed, which is why the loop runs on after a match.
      soup_cookie_free(old);
    }
    g_slist_free(all);
  }
  if (refused) {
    // The jar never received this cookie, so it is still owned here; on the accepted path the jar
    // takes it over.
    soup_cookie_free(cookie);
    // The reply carries no result, so the caller cannot tell a refusal from a success.
    return std::move(callback).Run();
  }
  // Goes to the jar as the first party, against which it judges whether the cookie is a third
  // party's.
  ScopedUri top{ParseUri(JarUrl(document->top_level_url.spec()))};
  // The jar's policy (third parties, public suffixes) decides the rest.
  soup_cookie_jar_add_cookie_full(jar_, cookie, uri.get(), top ? top.get() : uri.get());
  std::move(callback).Run();
}

}  // namespace network
