/*
 * Implements script's view of a URL and of its query as an editable list of name/value pairs, and
 * keeps the two in step. An edit to the list is serialised and handed to the URL, which splits
 * itself into parts, swaps the query, joins and reparses the whole, then loads the pairs again
 * from the result. The setters for single URL parts take the same route through Split and Rebuild.
 * Loading pairs from a query does not report back to the URL, which is what ends the loop. Each
 * object points to the other, but only the URL's pointer owns.
 */
#include "blink/renderer/core/url/dom_url.h"

#include <algorithm>

#include "blink/renderer/core/dom/exception_state.h"
#include "blink/renderer/core/frame/url_resolver.h"
#include "blink/renderer/platform/bindings/script_wrappable_visitor.h"
#include "url/origin.h"

namespace blink {

namespace {

// Gives -1 for anything but a hex digit, so FormDecode can test a character before using its
// value; 'b' and 'B' both give 11.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A '%' without two hex digits after it is kept as it stands: "a+b%21" becomes "a b!", while
// "100%" and "%zz" come out unchanged.
std::string FormDecode(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c == '+') {
      out.push_back(' ');
    } else if (c == '%' && i + 2 < s.size() && HexValue(s[i + 1]) >= 0 &&
               HexValue(s[i + 2]) >= 0) {
      out.push_back(static_cast<char>(HexValue(s[i + 1]) * 16 + HexValue(s[i + 2])));
      // Skips the two digits; the loop's own increment then steps past the '%'.
      i += 2;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::string FormEncode(std::string_view s) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  // The bytes are read as unsigned because a negative char would make c >> 4 a negative index into
  // kHex. Byte 0xC3 gives "%C3".
  for (unsigned char c : s) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
        (c >= '0' && c <= '9') || c == '*' || c == '-' || c == '.' ||
        c == '_') {
      out.push_back(static_cast<char>(c));
    } else if (c == ' ') {
      out.push_back('+');
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  return out;
}

}  // namespace

// --- URLSearchParams ---------------------------------------------------------------

URLSearchParams::URLSearchParams(Pairs pairs) : pairs_(std::move(pairs)) {}
URLSearchParams::~URLSearchParams() = default;

// Drops one leading '?', so "?a=1" and "a=1" give the same list. The view only has to last for
// this call, as Parse decodes into strings of its own.
scoped_refptr<URLSearchParams> URLSearchParams::Create(
    const std::string& query) {
  std::string_view q = query;
  if (!q.empty() && q[0] == '?')
    q.remove_prefix(1);
  return scoped_refptr<URLSearchParams>(new URLSearchParams(Parse(q)));
}

scoped_refptr<URLSearchParams> URLSearchParams::Create(Pairs pairs) {
  return scoped_refptr<URLSearchParams>(new URLSearchParams(std::move(pairs)));
}

// Together with DOMURL::Trace this lets tracing reach either object from the other. The pointer is
// null for a list made on its own or one whose URL is gone.
void URLSearchParams::Trace(ScriptWrappableVisitor& visitor) const {
  if (url_)
    visitor.Trace(url_);
}

URLSearchParams::Pairs URLSearchParams::Parse(std::string_view query) {
  Pairs pairs;
  size_t i = 0;
  // The end of the query acts as a last '&': amp becomes size() and i then size() + 1, which ends
  // the loop. An empty query makes one pass over an empty part and yields no pairs.
  while (i <= query.size()) {
    size_t amp = query.find('&', i);
    if (amp == std::string_view::npos)
      amp = query.size();
    std::string_view part = query.substr(i, amp - i);
    // Empty parts are skipped, so "a=1&&b" gives (a, 1) and (b, ""). Splitting comes before
    // decoding, so an encoded "%26" or "%3D" stays inside its name or value.
    if (!part.empty()) {
      size_t eq = part.find('=');
      // Without '=' eq is npos and the whole part is the name. Only the first '=' splits: "a=b=c"
      // gives "a" and "b=c".
      std::string_view name = part.substr(0, eq);
      std::string_view value =
          eq == std::string_view::npos ? std::string_view() : part.substr(eq + 1);
      pairs.emplace_back(FormDecode(name), FormDecode(value));
    }
    i = amp + 1;
  }
  return pairs;
}

std::string URLSearchParams::Serialize(const Pairs& pairs) {
  std::string out;
  for (const auto& [name, value] : pairs) {
    // Testing the output instead of an index works because even an empty pair adds "=".
    if (!out.empty())
      out.push_back('&');
    out += FormEncode(name) + "=" + FormEncode(value);
  }
  return out;
}

// Must not call Update: that would lead through QueryChanged and Rebuild straight back here.
void URLSearchParams::SetFromQuery(const std::string& query) {
  pairs_ = Parse(query);
}

// Comes last in every change, because the URL answers through SetFromQuery, which replaces pairs_
// and ends any reference into it. The whole query is rewritten, so untouched pairs are normalised
// too: "?a&b=1" becomes "?a=&b=1".
void URLSearchParams::Update() {
  if (url_)
    url_->QueryChanged(toString());
}

void URLSearchParams::append(const std::string& name,
                             const std::string& value) {
  pairs_.emplace_back(name, value);
  Update();
}

void URLSearchParams::remove(const std::string& name,
                             const std::optional<std::string>& value) {
  pairs_.erase(std::remove_if(pairs_.begin(), pairs_.end(),
                              [&](const auto& p) {
                                return p.first == name &&
                                       (!value || p.second == *value);
                              }),
               pairs_.end());
  Update();
}

std::optional<std::string> URLSearchParams::get(const std::string& name) const {
  for (const auto& p : pairs_) {
    if (p.first == name)
      return p.second;
  }
  return std::nullopt;
}

std::vector<std::string> URLSearchParams::getAll(const std::string& name) const {
  std::vector<std::string> out;
  for (const auto& p : pairs_) {
    if (p.first == name)
      out.push_back(p.second);
  }
  return out;
}

bool URLSearchParams::has(const std::string& name,
                          const std::optional<std::string>& value) const {
  for (const auto& p : pairs_) {
    if (p.first == name && (!value || p.second == *value))
      return true;
  }
  return false;
}

// Overwrites the first pair of that name in place and drops the later ones: a=1, b=2, a=3 with
// set("a", "9") becomes a=9, b=2. A new name goes to the end.
void URLSearchParams::set(const std::string& name, const std::string& value) {
  bool found = false;
  Pairs out;
  for (auto& p : pairs_) {
    if (p.first != name) {
      out.push_back(std::move(p));
    } else if (!found) {
      out.emplace_back(name, value);
      found = true;
    }
  }
  if (!found)
    out.emplace_back(name, value);
  pairs_ = std::move(out);
  Update();
}

void URLSearchParams::sort() {
  // The sort must be stable, so that pairs with equal names keep their order: b=1, a=2, b=0
  // becomes a=2, b=1, b=0.
  std::stable_sort(pairs_.begin(), pairs_.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  Update();
}

std::string URLSearchParams::toString() const {
  return Serialize(pairs_);
}

// --- URL ------------------------------------------------------------------------

DOMURL::DOMURL(GURL url) : url_(std::move(url)) {
  search_params_ = URLSearchParams::Create(url_.query());
  search_params_->SetURL(this);
}

// Others may still hold a reference to the parameters. Clearing their back pointer leaves them a
// plain list instead of one that writes to a destroyed URL.
DOMURL::~DOMURL() {
  search_params_->SetURL(nullptr);
}

void DOMURL::Trace(ScriptWrappableVisitor& visitor) const {
  visitor.Trace(search_params_.get());
}

// The base is checked first, so a bad base fails the call even if the input is a complete URL by
// itself.
scoped_refptr<DOMURL> DOMURL::Create(const std::string& input,
                                     const std::optional<std::string>& base,
                                     ExceptionState& es) {
  GURL url;
  if (base) {
    GURL base_url(*base);
    if (!base_url.is_valid()) {
      es.ThrowTypeError("Invalid base URL");
      return nullptr;
    }
    url = ResolveURL(base_url, input);
  } else {
    url = GURL(input);
  }
  if (!url.is_valid()) {
    es.ThrowTypeError("Invalid URL");
    return nullptr;
  }
  return scoped_refptr<DOMURL>(new DOMURL(url));
}

// Runs the full Create and throws the object away, so the answer cannot differ from what
// construction would do.
bool DOMURL::canParse(const std::string& input,
                      const std::optional<std::string>& base) {
  IgnoreException es;
  return Create(input, base, es) != nullptr;
}

// Unlike the setters for single parts, this one reports a bad value. It parses into a local first,
// so a failure leaves both the URL and the list alone.
void DOMURL::setHref(const std::string& value, ExceptionState& es) {
  GURL url(value);
  if (!url.is_valid()) {
    es.ThrowTypeError("Invalid URL");
    return;
  }
  url_ = url;
  search_params_->SetFromQuery(url_.query());
}

std::string DOMURL::origin() const {
  return url::Origin::Create(url_).Serialize();
}

std::string DOMURL::protocol() const {
  return url_.scheme() + ":";
}

std::string DOMURL::host() const {
  return url_.host() + (url_.has_port() ? ":" + url_.port() : "");
}

std::string DOMURL::pathname() const {
  return url_.path();
}

std::string DOMURL::search() const {
  return url_.has_query() && !url_.query().empty() ? "?" + url_.query() : "";
}

std::string DOMURL::hash() const {
  return url_.has_ref() && !url_.ref().empty() ? "#" + url_.ref() : "";
}

DOMURL::Parts DOMURL::Split() const {
  Parts p;
  p.scheme = url_.scheme();
  p.username = url_.username();
  p.password = url_.password();
  p.host = url_.host();
  p.port = url_.port();
  p.path = url_.path();
  p.has_query = url_.has_query();
  p.query = url_.query();
  p.has_ref = url_.has_ref();
  p.ref = url_.ref();
  return p;
}

void DOMURL::Rebuild(const Parts& p) {
  std::string spec = p.scheme + ":";
  // The test looks at the current URL, not at the new parts. A URL such as "mailto:a" gets no
  // "//", and its user, password, host and port parts are left out.
  if (url_.has_host() || url_.IsStandard()) {
    spec += "//";
    // A password without a user name still needs the separator, giving ":pw@".
    if (!p.username.empty() || !p.password.empty())
      spec += p.username + (p.password.empty() ? "" : ":" + p.password) + "@";
    spec += p.host + (p.port.empty() ? "" : ":" + p.port);
  }
  spec += p.path;
  if (p.has_query)
    spec += "?" + p.query;
  if (p.has_ref)
    spec += "#" + p.ref;
  // Parsing again normalises and checks the parts as a whole. A port of 99999, for example, makes
  // the result invalid, and the setter then has no effect and gives no error.
  GURL url(spec);
  if (!url.is_valid())
    return;
  url_ = url;
  search_params_->SetFromQuery(url_.query());
}

void DOMURL::setProtocol(const std::string& value) {
  Parts p = Split();
  // Takes what precedes the first ':', so "http" and "http:" mean the same.
  p.scheme = value.substr(0, value.find(':'));
  // Switching between special and other schemes is not allowed.
  if (GURL(p.scheme + "://x/").IsStandard() != url_.IsStandard())
    return;
  Rebuild(p);
}

void DOMURL::setUsername(const std::string& value) {
  Parts p = Split();
  p.username = value;
  Rebuild(p);
}

void DOMURL::setPassword(const std::string& value) {
  Parts p = Split();
  p.password = value;
  Rebuild(p);
}

void DOMURL::setHost(const std::string& value) {
  Parts p = Split();
  size_t colon = value.rfind(':');
  // "x.org:81" sets both host and port, while "x.org" keeps the present port. A value with ']' is
  // not split, so the colons within "[::1]" stay in the host.
  if (colon != std::string::npos && value.find(']') == std::string::npos) {
    p.host = value.substr(0, colon);
    p.port = value.substr(colon + 1);
  } else {
    p.host = value;
  }
  Rebuild(p);
}

void DOMURL::setHostname(const std::string& value) {
  Parts p = Split();
  p.host = value;
  Rebuild(p);
}

void DOMURL::setPort(const std::string& value) {
  Parts p = Split();
  p.port = value;
  Rebuild(p);
}

void DOMURL::setPathname(const std::string& value) {
  Parts p = Split();
  p.path = value.empty() || value[0] != '/' ? "/" + value : value;
  Rebuild(p);
}

void DOMURL::setSearch(const std::string& value) {
  Parts p = Split();
  std::string q = !value.empty() && value[0] == '?' ? value.substr(1) : value;
  // Both "" and "?" remove the query along with its '?'. Rebuild then refills the parameter list.
  p.has_query = !q.empty();
  p.query = q;
  Rebuild(p);
}

void DOMURL::setHash(const std::string& value) {
  Parts p = Split();
  std::string r = !value.empty() && value[0] == '#' ? value.substr(1) : value;
  p.has_ref = !r.empty();
  p.ref = r;
  Rebuild(p);
}

// The text arrives encoded and without '?'. An emptied list takes the '?' away as well.
void DOMURL::QueryChanged(const std::string& query) {
  Parts p = Split();
  p.has_query = !query.empty();
  p.query = query;
  Rebuild(p);
}

}  // namespace blink
