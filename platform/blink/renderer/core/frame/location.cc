/*
 * Splits the document's URL into the parts script reads and turns writes to those parts into
 * navigations. Getters go through url(), which falls back to about:blank, so they work after the
 * window is gone. Setters build a complete target, either by resolving text against the current
 * URL or by rebuilding it in SetComponent, and hand it to Navigate. Navigate rejects invalid
 * targets, then chooses between a move within the document and a request to the frame client.
 */
#include "blink/renderer/core/frame/location.h"

#include "blink/renderer/core/dom/document.h"
#include "blink/renderer/core/dom/exception_state.h"
#include "blink/renderer/core/frame/frame_client.h"
#include "blink/renderer/core/frame/history.h"
#include "blink/renderer/core/frame/local_dom_window.h"
#include "blink/renderer/core/frame/local_frame.h"
#include "blink/renderer/core/frame/url_resolver.h"
#include "url/origin.h"

namespace blink {

namespace {

const GURL& EmptyURL() {
  // Allocated once and not freed, so references handed out by url() stay valid even during process
  // exit.
  static const GURL* url = new GURL("about:blank");
  return *url;
}

// An absent part must not leave its separator behind: an empty port gives "" rather than ":".
std::string WithPrefix(const std::string& prefix, const std::string& value) {
  return value.empty() ? std::string() : prefix + value;
}

}  // namespace

Location::Location(LocalDOMWindow& window) : window_(&window) {}
Location::~Location() = default;

void Location::Trace(ScriptWrappableVisitor& visitor) const {}

// Returns a reference into the document or to the static fallback, so callers must not hold it
// across anything that may replace the document or its URL.
const GURL& Location::url() const {
  if (!window_ || !window_->document())
    return EmptyURL();
  const GURL& url = window_->document()->url();
  return url.is_valid() ? url : EmptyURL();
}

std::string Location::href() const {
  return url().spec();
}

std::string Location::origin() const {
  // Derived from the URL alone. The about:blank fallback has an opaque origin, which serializes as
  // "null".
  return url::Origin::Create(url()).Serialize();
}

std::string Location::protocol() const {
  // GURL keeps the scheme without its colon, while script expects "https:".
  return url().scheme() + ":";
}

std::string Location::host() const {
  return url().host() + WithPrefix(":", url().port());
}

std::string Location::hostname() const {
  return url().host();
}

std::string Location::port() const {
  return url().port();
}

std::string Location::pathname() const {
  return url().path();
}

std::string Location::search() const {
  // A bare "?" counts as a query for has_query(), but script sees an empty string for it, the same
  // as for no query.
  return url().has_query() && !url().query().empty() ? "?" + url().query()
                                                     : std::string();
}

std::string Location::hash() const {
  return url().has_ref() && !url().ref().empty() ? "#" + url().ref()
                                                 : std::string();
}

void Location::Navigate(const GURL& target, bool replace, ExceptionState& es) {
  // A detached location ignores the request before looking at the target, so even an invalid URL
  // raises nothing here.
  if (!window_ || !window_->frame())
    return;
  if (!target.is_valid()) {
    es.ThrowDOMException(DOMExceptionCode::kSyntaxError,
                         "'" + target.possibly_invalid_spec() +
                             "' is not a valid URL.");
    return;
  }
  // Only the fragment changes: a navigation within the document.
  const GURL& current = url();
  // Without a '#', find() returns npos and substr() keeps the whole spec, so URLs with and without
  // a fragment compare alike.
  auto without_ref = [](const GURL& u) {
    std::string spec = u.spec();
    return spec.substr(0, spec.find('#'));
  };
  // The target needs a fragment of its own: going from /a#x to /a#y stays in the document, while
  // going from /a#x to /a, or from /a to /a, is passed to the client. An empty fragment, as in
  // "/a#", still counts.
  if (target.has_ref() && without_ref(target) == without_ref(current)) {
    window_->history()->NavigateToFragment(target, replace);
    return;
  }
  if (FrameClient* client = window_->frame()->client())
    client->NavigationRequested(target, replace);
}

void Location::setHref(const std::string& value, ExceptionState& es) {
  Navigate(ResolveURL(url(), value), false, es);
}

void Location::assign(const std::string& value, ExceptionState& es) {
  Navigate(ResolveURL(url(), value), false, es);
}

void Location::replace(const std::string& value, ExceptionState& es) {
  // Differs from assign() only in the flag, which Navigate passes on to the history or the client.
  Navigate(ResolveURL(url(), value), true, es);
}

void Location::reload() {
  // Does not use Navigate: there is no target to check, and a current URL with a fragment would
  // match itself and be treated as a move within the document.
  if (window_ && window_->frame() && window_->frame()->client())
    window_->frame()->client()->ReloadRequested();
}

void Location::SetComponent(const std::string& component,
                            const std::string& value, ExceptionState& es) {
  const GURL& u = url();
  // Copies, so that one part can be overwritten while the others are carried into the new spec
  // unchanged.
  std::string scheme = u.scheme(), host = u.host(), port = u.port(),
              path = u.path(), query = u.has_query() ? u.query() : "",
              ref = u.has_ref() ? u.ref() : "";
  std::string v = value;
  if (component == "protocol") {
    // Takes the text before the first colon, so "http", "http:" and "http:x" all give "http".
    scheme = v.substr(0, v.find(':'));
  } else if (component == "host") {
    size_t colon = v.rfind(':');
    host = v.substr(0, colon);
    port = colon == std::string::npos ? "" : v.substr(colon + 1);
  } else if (component == "hostname") {
    host = v;
  } else if (component == "port") {
    port = v;
  } else if (component == "pathname") {
    // Adds the leading slash if it is missing: "a/b" becomes "/a/b" and an empty value becomes
    // "/".
    path = v.empty() || v[0] != '/' ? "/" + v : v;
  } else if (component == "search") {
    query = !v.empty() && v[0] == '?' ? v.substr(1) : v;
  } else if (component == "hash") {
    // One leading '#' is optional: "#top" and "top" both give "top", and the separator is put back
    // when the spec is joined.
    ref = !v.empty() && v[0] == '#' ? v.substr(1) : v;
  }
  std::string spec = scheme + ":";
  // Standard schemes keep "//" even with an empty host; a URL such as about:blank has neither and
  // is rebuilt without it.
  if (!host.empty() || u.IsStandard())
    spec += "//" + host + WithPrefix(":", port);
  spec += path + WithPrefix("?", query) + WithPrefix("#", ref);
  // WithPrefix drops the separator of an empty fragment. Putting "#" back keeps has_ref() true, so
  // clearing the hash stays within the document instead of reaching the client as a full
  // navigation.
  if (component == "hash" && ref.empty())
    spec += "#";
  Navigate(GURL(spec), false, es);
}

void Location::setProtocol(const std::string& v, ExceptionState& es) {
  SetComponent("protocol", v, es);
}
void Location::setHost(const std::string& v, ExceptionState& es) {
  SetComponent("host", v, es);
}
void Location::setHostname(const std::string& v, ExceptionState& es) {
  SetComponent("hostname", v, es);
}
void Location::setPort(const std::string& v, ExceptionState& es) {
  SetComponent("port", v, es);
}
void Location::setPathname(const std::string& v, ExceptionState& es) {
  SetComponent("pathname", v, es);
}
void Location::setSearch(const std::string& v, ExceptionState& es) {
  SetComponent("search", v, es);
}
void Location::setHash(const std::string& v, ExceptionState& es) {
  SetComponent("hash", v, es);
}

}  // namespace blink
