/*
 * Parses a URL string once, in the GURL constructor, into canonical text plus ranges that mark its
 * components. The constructor trims the input, reads the scheme, cuts off the fragment, then takes
 * the authority and the query, and appends each part to one output string after the helpers have
 * checked or escaped it. A part that is rejected ends the parse early, and the object then holds
 * just the trimmed input. The accessors slice the stored text by those ranges and give empty or -1
 * results while valid_ is false.
 */
#include "url/gurl.h"

#include <arpa/inet.h>
#include <stdint.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "base/strings/escape.h"
#include "base/strings/string_util.h"
#include "url/url_canon_ip.h"
#include "url/url_util.h"

namespace {

// Each set adds characters to the bytes outside 0x20 to 0x7E, which are escaped everywhere; kC0
// adds none. A character can be a delimiter in one component and data in another: '?' is escaped
// in a path but kept in a query.
enum class EncodeSet {
  kC0,
  kFragment,
  kQuery,
  kSpecialQuery,
  kPath,
  kUserinfo
};

bool NeedsEncoding(unsigned char c, EncodeSet set) {
  if (c < 0x20 || c > 0x7E)
    return true;
  switch (set) {
    case EncodeSet::kC0:
      return false;
    case EncodeSet::kFragment:
      return c == ' ' || c == '"' || c == '<' || c == '>' || c == '`';
    case EncodeSet::kQuery:
      return c == ' ' || c == '"' || c == '#' || c == '<' || c == '>';
    case EncodeSet::kSpecialQuery:
      return c == ' ' || c == '"' || c == '#' || c == '<' || c == '>' ||
             c == '\'';
    case EncodeSet::kPath:
      return c == ' ' || c == '"' || c == '#' || c == '<' || c == '>' ||
             c == '?' || c == '`' || c == '{' || c == '}';
    case EncodeSet::kUserinfo:
      // Adds the characters that delimit an authority. A raw ':' or '@' in a user name would shift
      // the boundaries when the spec is parsed again.
      return NeedsEncoding(c, EncodeSet::kPath) || c == '/' || c == ':' ||
             c == ';' || c == '=' || c == '@' || c == '[' || c == '\\' ||
             c == ']' || c == '^' || c == '|';
  }
  return false;
}

// Existing escapes ("%41") are kept as they are.
void AppendEncoded(std::string_view text, EncodeSet set, std::string* out) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (char ch : text) {
    // A plain char may be signed, and a negative value would index outside kHex. As unsigned, 0xE9
    // splits into 0xE and 0x9 and gives "%E9".
    unsigned char c = static_cast<unsigned char>(ch);
    if (NeedsEncoding(c, set)) {
      out->push_back('%');
      out->push_back(kHex[c >> 4]);
      out->push_back(kHex[c & 0xF]);
    } else {
      out->push_back(ch);
    }
  }
}

// The built-in special schemes and those registered as standard.
bool IsSpecialScheme(std::string_view scheme) {
  return url::IsStandardScheme(scheme);
}

bool IsForbiddenHostChar(unsigned char c) {
  return c <= 0x20 || c == 0x7F || c == '#' || c == '%' || c == '/' ||
         c == ':' || c == '<' || c == '>' || c == '?' || c == '@' || c == '[' ||
         c == '\\' || c == ']' || c == '^' || c == '|';
}

// One IPv4 number: decimal, "0x" hexadecimal or leading-zero octal.
std::optional<uint64_t> ParseIPv4Number(std::string_view text) {
  if (text.empty())
    return std::nullopt;
  // The prefix picks the base: "0x10" is 16, "010" is 8 and "10" is 10. A lone "0" stays decimal,
  // and a bare "0x" yields 0 because no digits are left to read.
  int base = 10;
  if (text.size() >= 2 && text[0] == '0' &&
      (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  } else if (text.size() >= 2 && text[0] == '0') {
    base = 8;
    text.remove_prefix(1);
  }
  uint64_t value = 0;
  for (char c : text) {
    const int digit = base::IsHexDigit(c) ? base::HexDigitToInt(c) : -1;
    if (digit < 0 || digit >= base)
      return std::nullopt;
    value = value * base + digit;
    // Stopping here keeps the value from wrapping on long input. The returned 2^32 fails every
    // range test in CanonicalizeIPv4, whose largest limit is 2^32 itself.
    if (value > 0xFFFFFFFFull)
      return 0x100000000ull;  // Out of range, reported by the caller.
  }
  return value;
}

// Returns at least one part, even for an empty host, so callers can use back() directly. Empty
// labels are kept: "1..2" gives "1", "" and "2".
std::vector<std::string_view> SplitDots(std::string_view host) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (true) {
    size_t dot = host.find('.', start);
    parts.push_back(host.substr(start, dot == std::string_view::npos
                                           ? std::string_view::npos
                                           : dot - start));
    if (dot == std::string_view::npos)
      break;
    start = dot + 1;
  }
  return parts;
}

// Whether the host's last label is a number, which makes it an IPv4 address
// (or an invalid one).
bool EndsInNumber(std::string_view host) {
  std::vector<std::string_view> parts = SplitDots(host);
  if (parts.back().empty() && parts.size() > 1)
    parts.pop_back();
  std::string_view last = parts.back();
  if (last.empty())
    return false;
  if (std::all_of(last.begin(), last.end(), base::IsAsciiDigit<char>))
    return true;
  return ParseIPv4Number(last).has_value();
}

// The dotted-decimal form, or nullopt for an invalid address.
std::optional<std::string> CanonicalizeIPv4(std::string_view host) {
  std::vector<std::string_view> parts = SplitDots(host);
  if (parts.back().empty() && parts.size() > 1)
    parts.pop_back();
  if (parts.size() > 4)
    return std::nullopt;
  std::vector<uint64_t> numbers;
  for (std::string_view part : parts) {
    std::optional<uint64_t> n = ParseIPv4Number(part);
    if (!n)
      return std::nullopt;
    numbers.push_back(*n);
  }
  for (size_t i = 0; i + 1 < numbers.size(); ++i) {
    if (numbers[i] > 255)
      return std::nullopt;
  }
  uint64_t limit = 1ull << (8 * (5 - numbers.size()));
  if (numbers.back() >= limit)
    return std::nullopt;
  uint64_t address = numbers.back();
  for (size_t i = 0; i + 1 < numbers.size(); ++i)
    address += numbers[i] << (8 * (3 - i));
  std::string out;
  for (int shift = 24; shift >= 0; shift -= 8) {
    if (!out.empty())
      out.push_back('.');
    out += std::to_string((address >> shift) & 0xFF);
  }
  return out;
}

// The bracketed canonical text of an IPv6 address.
std::optional<std::string> CanonicalizeIPv6(std::string_view inside) {
  // inet_pton reads up to a terminating null, which a string_view does not promise, hence the
  // copy.
  std::string text(inside);
  uint8_t bytes[16];
  if (inet_pton(AF_INET6, text.c_str(), bytes) != 1)
    return std::nullopt;
  return "[" + url::IPv6AddressToString(bytes) + "]";
}

// Host of a special URL: decoded, lower-cased, checked; IP addresses in
// canonical form.
std::optional<std::string> CanonicalizeSpecialHost(std::string_view raw) {
  if (!raw.empty() && raw.front() == '[') {
    // Also catches a lone "[", for which the size() - 2 below would wrap around.
    if (raw.back() != ']')
      return std::nullopt;
    return CanonicalizeIPv6(raw.substr(1, raw.size() - 2));
  }
  // Decoding comes before the check so that escaped delimiters are seen: "%2F" turns into '/' and
  // the host is refused, while "%41" ends up as 'a'.
  std::string host = base::UnescapeBinaryURLComponent(raw);
  for (char& c : host) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u >= 0x80 || IsForbiddenHostChar(u))
      return std::nullopt;
    c = base::ToLowerASCII(c);
  }
  if (host.empty())
    return std::nullopt;
  if (EndsInNumber(host))
    return CanonicalizeIPv4(host);
  return host;
}

// Host of another scheme: kept as written, control and non-ASCII bytes
// escaped.
std::optional<std::string> CanonicalizeOpaqueHost(std::string_view raw) {
  if (!raw.empty() && raw.front() == '[') {
    if (raw.back() != ']')
      return std::nullopt;
    return CanonicalizeIPv6(raw.substr(1, raw.size() - 2));
  }
  std::string out;
  for (char c : raw) {
    unsigned char u = static_cast<unsigned char>(c);
    // Control bytes pass because they are escaped below, and '%' passes so that existing escapes
    // survive.
    if (u >= 0x20 && u != 0x7F && u != '%' && IsForbiddenHostChar(u))
      return std::nullopt;
  }
  AppendEncoded(raw, EncodeSet::kC0, &out);
  return out;
}

bool IsSingleDot(std::string_view segment) {
  return segment == "." || segment == "%2e" || segment == "%2E";
}

// The accepted spellings run from two characters ("..") to six ("%2e%2e"), so other lengths can
// return at once.
bool IsDoubleDot(std::string_view segment) {
  if (segment.size() < 2 || segment.size() > 6)
    return false;
  std::string lower;
  for (char c : segment)
    lower.push_back(base::ToLowerASCII(c));
  return lower == ".." || lower == ".%2e" || lower == "%2e." ||
         lower == "%2e%2e";
}

// A hierarchical path (starting with '/' unless empty): dot segments
// resolved, then escaped.
std::string CanonicalizePath(std::string_view raw, bool special) {
  std::string path(raw);
  // Done before the split, so that backslashes separate segments too: in a special URL "\a\..\b"
  // resolves to "/b".
  if (special)
    std::replace(path.begin(), path.end(), '\\', '/');
  if (path.empty())
    return special ? "/" : "";
  std::vector<std::string> segments;
  std::string_view rest(path);
  rest.remove_prefix(1);  // The leading '/'.
  while (true) {
    size_t slash = rest.find('/');
    std::string_view segment = rest.substr(0, slash);
    bool last = slash == std::string_view::npos;
    if (IsDoubleDot(segment)) {
      // At the root there is nothing to remove, and the ".." is simply dropped.
      if (!segments.empty())
        segments.pop_back();
      // The empty segment keeps the closing slash when the path ends in a dot segment: "/a/b/.."
      // becomes "/a/", not "/a".
      if (last)
        segments.emplace_back();
    } else if (IsSingleDot(segment)) {
      if (last)
        segments.emplace_back();
    } else {
      segments.emplace_back(segment);
    }
    if (last)
      break;
    rest.remove_prefix(slash + 1);
  }
  std::string out;
  for (const std::string& segment : segments) {
    out.push_back('/');
    AppendEncoded(segment, EncodeSet::kPath, &out);
  }
  if (out.empty())
    out = "/";
  return out;
}

bool ParsePort(std::string_view text, int* port) {
  if (text.empty()) {
    *port = -1;
    return true;
  }
  uint32_t value = 0;
  for (char c : text) {
    if (!base::IsAsciiDigit(c))
      return false;
    value = value * 10 + (c - '0');
    // Tested after each digit, so a long run of digits cannot overflow the value. Leading zeros
    // pass: "0080" is 80.
    if (value > 65535)
      return false;
  }
  *port = static_cast<int>(value);
  return true;
}

}  // namespace

namespace url {

// Expects the bytes in network order, as inet_pton writes them, and shortens the longest run of
// zero groups to "::".
std::string IPv6AddressToString(const uint8_t bytes[16]) {
  int groups[8];
  for (int i = 0; i < 8; ++i)
    groups[i] = (bytes[2 * i] << 8) | bytes[2 * i + 1];
  // Starting from length 1 means a single zero group is written as "0"; only runs of two or more
  // are shortened.
  int best_start = -1, best_len = 1;
  for (int i = 0; i < 8;) {
    if (groups[i] != 0) {
      ++i;
      continue;
    }
    int j = i;
    while (j < 8 && groups[j] == 0)
      ++j;
    // The strict comparison keeps the first of equal runs: 2001:db8:0:0:1:0:0:1 becomes
    // "2001:db8::1:0:0:1".
    if (j - i > best_len) {
      best_start = i;
      best_len = j - i;
    }
    i = j;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (int i = 0; i < 8; ++i) {
    if (i == best_start) {
      // After an earlier group the output already ends in ':', so one more completes the "::".
      out += (i == 0) ? "::" : ":";
      i += best_len - 1;
      continue;
    }
    std::string group;
    int v = groups[i];
    do {
      group.insert(group.begin(), kHex[v & 0xF]);
      v >>= 4;
    } while (v);
    out += group;
    if (i != 7)
      out.push_back(':');
  }
  return out;
}

// Returns -1 for a scheme without a known default. The constructor drops a port equal to this
// value and EffectiveIntPort restores it, so both rely on the same table.
int DefaultPortForScheme(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws")
    return 80;
  if (scheme == "https" || scheme == "wss")
    return 443;
  if (scheme == "ftp")
    return 21;
  return -1;
}

}  // namespace url

GURL::GURL() = default;
GURL::GURL(const GURL&) = default;
GURL::GURL(GURL&&) noexcept = default;
GURL& GURL::operator=(const GURL&) = default;
GURL& GURL::operator=(GURL&&) noexcept = default;
GURL::~GURL() = default;

GURL::GURL(std::string_view input) {
  // Leading and trailing C0 controls and spaces go, tabs and newlines
  // anywhere go.
  size_t begin = 0, end = input.size();
  while (begin < end && static_cast<unsigned char>(input[begin]) <= 0x20)
    ++begin;
  while (end > begin && static_cast<unsigned char>(input[end - 1]) <= 0x20)
    --end;
  std::string text;
  for (char c : input.substr(begin, end - begin)) {
    if (c != '\t' && c != '\n' && c != '\r')
      text.push_back(c);
  }
  // Kept for the early returns below. The canonical text replaces it, and the ranges reach the
  // members, only once the whole parse has succeeded.
  spec_ = text;
  if (text.empty() || !base::IsAsciiAlpha(text[0]))
    return;
  size_t colon = 0;
  while (colon < text.size() &&
         (base::IsAsciiAlpha(text[colon]) || base::IsAsciiDigit(text[colon]) ||
          text[colon] == '+' || text[colon] == '-' || text[colon] == '.')) {
    ++colon;
  }
  if (colon >= text.size() || text[colon] != ':')
    return;

  std::string scheme;
  for (size_t i = 0; i < colon; ++i)
    scheme.push_back(base::ToLowerASCII(text[i]));
  std::string_view rest = std::string_view(text).substr(colon + 1);
  const bool special = IsSpecialScheme(scheme);

  // Fragment and query come off the end first.
  std::optional<std::string_view> fragment, query;
  // The fragment has to go before the query is looked for: in "x:a#b?c" the '?' belongs to the
  // fragment.
  if (size_t hash = rest.find('#'); hash != std::string_view::npos) {
    fragment = rest.substr(hash + 1);
    rest = rest.substr(0, hash);
  }

  std::string out = scheme + ":";
  Range scheme_range{0, static_cast<int>(scheme.size())};
  Range username, password, host, port, path, query_range, ref;

  auto is_slash = [special](char c) {
    return c == '/' || (special && c == '\\');
  };

  bool has_authority = false;
  bool read_authority = false;
  std::string_view authority;
  if (special && scheme != "file") {
    while (!rest.empty() && is_slash(rest.front()))
      rest.remove_prefix(1);
    has_authority = read_authority = true;
  } else if (rest.size() >= 2 && is_slash(rest[0]) && is_slash(rest[1])) {
    rest.remove_prefix(2);
    has_authority = read_authority = true;
  } else if (scheme == "file") {
    // "file:/x" and "file:x" have an empty host.
    has_authority = true;
  }
  if (read_authority) {
    size_t stop = 0;
    while (stop < rest.size() && !is_slash(rest[stop]) && rest[stop] != '?')
      ++stop;
    authority = rest.substr(0, stop);
    rest.remove_prefix(stop);
  }

  if (size_t q = rest.find('?'); q != std::string_view::npos) {
    query = rest.substr(q + 1);
    rest = rest.substr(0, q);
  }

  if (has_authority) {
    out += "//";
    std::string_view hostport = authority;
    // The last '@' divides; earlier ones are part of the userinfo and get escaped. "a@b@c" gives
    // the user "a%40b" and the host "c".
    if (size_t at = authority.rfind('@'); at != std::string_view::npos) {
      if (scheme == "file")
        return;
      std::string_view userinfo = authority.substr(0, at);
      hostport = authority.substr(at + 1);
      size_t colon_pos = userinfo.find(':');
      std::string user, pass;
      AppendEncoded(userinfo.substr(0, colon_pos), EncodeSet::kUserinfo, &user);
      if (colon_pos != std::string_view::npos) {
        AppendEncoded(userinfo.substr(colon_pos + 1), EncodeSet::kUserinfo,
                      &pass);
      }
      if (!user.empty() || !pass.empty()) {
        username = {static_cast<int>(out.size()),
                    static_cast<int>(user.size())};
        out += user;
        if (!pass.empty()) {
          out.push_back(':');
          password = {static_cast<int>(out.size()),
                      static_cast<int>(pass.size())};
          out += pass;
        }
        out.push_back('@');
      }
    }
    std::string_view host_text = hostport, port_text;
    bool has_port_text = false;
    size_t port_colon = std::string_view::npos;
    // Colons inside the brackets belong to the IPv6 address, so a port is accepted only straight
    // after the ']'.
    if (!hostport.empty() && hostport.front() == '[') {
      size_t close = hostport.find(']');
      if (close == std::string_view::npos)
        return;
      if (close + 1 < hostport.size()) {
        if (hostport[close + 1] != ':')
          return;
        port_colon = close + 1;
      }
    } else {
      port_colon = hostport.find(':');
    }
    if (port_colon != std::string_view::npos) {
      host_text = hostport.substr(0, port_colon);
      port_text = hostport.substr(port_colon + 1);
      has_port_text = true;
    }
    std::optional<std::string> canonical_host;
    if (scheme == "file") {
      if (has_port_text)
        return;
      if (host_text.empty()) {
        canonical_host = "";
      } else {
        canonical_host = CanonicalizeSpecialHost(host_text);
        if (canonical_host == "localhost")
          canonical_host = "";
      }
    } else if (special) {
      canonical_host = CanonicalizeSpecialHost(host_text);
    } else {
      canonical_host = CanonicalizeOpaqueHost(host_text);
      if (canonical_host && canonical_host->empty() &&
          (has_port_text || username.is_present())) {
        return;
      }
    }
    if (!canonical_host)
      return;
    host = {static_cast<int>(out.size()),
            static_cast<int>(canonical_host->size())};
    out += *canonical_host;
    int port_number = -1;
    if (!ParsePort(port_text, &port_number))
      return;
    if (port_number >= 0 && port_number != url::DefaultPortForScheme(scheme)) {
      out.push_back(':');
      std::string digits = std::to_string(port_number);
      port = {static_cast<int>(out.size()), static_cast<int>(digits.size())};
      out += digits;
    }
    std::string canonical_path;
    if (rest.empty() || is_slash(rest.front())) {
      canonical_path = CanonicalizePath(rest, special);
    } else {
      // Reached only for input such as "file:x": a parsed authority stops at a slash or '?', and
      // the query has already been removed.
      canonical_path = CanonicalizePath("/" + std::string(rest), special);
    }
    path = {static_cast<int>(out.size()),
            static_cast<int>(canonical_path.size())};
    out += canonical_path;
  } else if (!rest.empty() && rest.front() == '/') {
    std::string canonical_path = CanonicalizePath(rest, false);
    path = {static_cast<int>(out.size()),
            static_cast<int>(canonical_path.size())};
    out += canonical_path;
  } else {
    // An opaque path ("about:blank", "data:text/plain,x").
    std::string opaque;
    AppendEncoded(rest, EncodeSet::kC0, &opaque);
    path = {static_cast<int>(out.size()), static_cast<int>(opaque.size())};
    out += opaque;
  }

  if (query) {
    out.push_back('?');
    std::string encoded;
    AppendEncoded(*query,
                  special ? EncodeSet::kSpecialQuery : EncodeSet::kQuery,
                  &encoded);
    query_range = {static_cast<int>(out.size()),
                   static_cast<int>(encoded.size())};
    out += encoded;
  }
  if (fragment) {
    out.push_back('#');
    std::string encoded;
    AppendEncoded(*fragment, EncodeSet::kFragment, &encoded);
    ref = {static_cast<int>(out.size()), static_cast<int>(encoded.size())};
    out += encoded;
  }

  spec_ = std::move(out);
  valid_ = true;
  scheme_ = scheme_range;
  username_ = username;
  password_ = password;
  host_ = host;
  port_ = port;
  path_ = path;
  query_ = query_range;
  ref_ = ref;
}

const std::string& GURL::spec() const {
  static const std::string kEmpty;
  return valid_ ? spec_ : kEmpty;
}

// The result points into spec_, so it must not be used after this object is changed or destroyed.
// Missing and empty components both come back empty.
std::string_view GURL::Component(const Range& range) const {
  if (!valid_ || range.len <= 0)
    return {};
  return std::string_view(spec_).substr(range.begin, range.len);
}

int GURL::IntPort() const {
  if (!valid_ || !port_.is_present())
    return -1;
  int port = -1;
  ParsePort(port_piece(), &port);
  return port;
}

int GURL::EffectiveIntPort() const {
  int port = IntPort();
  if (port >= 0 || !valid_)
    return port;
  return url::DefaultPortForScheme(scheme_piece());
}

// The stored scheme is lower-case and the comparison exact, so an argument with capitals never
// matches.
bool GURL::SchemeIs(std::string_view lower_ascii_scheme) const {
  return valid_ && scheme_piece() == lower_ascii_scheme;
}

bool GURL::SchemeIsHTTPOrHTTPS() const {
  return SchemeIs("http") || SchemeIs("https");
}

bool GURL::IsStandard() const {
  return valid_ && IsSpecialScheme(scheme_piece());
}

bool GURL::HostIsIPAddress() const {
  std::string_view host = host_piece();
  if (host.empty())
    return false;
  if (host.front() == '[')
    return true;
  // Canonical special hosts that end in a number are dotted IPv4 addresses.
  return IsStandard() && EndsInNumber(host);
}

std::string GURL::HostNoBrackets() const {
  std::string_view host = host_piece();
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
    host = host.substr(1, host.size() - 2);
  return std::string(host);
}

GURL GURL::GetWithEmptyPath() const {
  if (!valid_ || !has_host())
    return GURL();
  // Only scheme, host and port are carried over, which drops the user name and password as well as
  // path, query and fragment. Parsing the text again gives the new object its own ranges.
  std::string text = scheme() + "://" + host();
  if (has_port())
    text += ":" + port();
  return GURL(text + "/");
}

std::ostream& operator<<(std::ostream& out, const GURL& url) {
  return out << url.possibly_invalid_spec();
}
