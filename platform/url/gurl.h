#ifndef URL_GURL_H_
#define URL_GURL_H_

#include <ostream>
#include <string>
#include <string_view>

// A parsed, canonical URL. Parsing follows the URL standard's rules for
// what this system meets: the special schemes (http, https, ws, wss, ftp,
// file) get an authority with a lower-cased host (IPv4 numbers and IPv6
// addresses in their canonical text), their default port dropped, "." and
// ".." path segments resolved and a path of at least "/"; any other scheme
// keeps its host as written ("scheme://host/path") or has an opaque path
// ("about:blank", "data:..."). Characters that may not appear literally are
// percent-encoded (UTF-8 bytes for non-ASCII text).
//
// Internationalised host names are not converted to their ASCII form: a
// host with non-ASCII characters makes the URL invalid.
class GURL {
 public:
  GURL();
  explicit GURL(std::string_view url_string);
  GURL(const GURL&);
  GURL(GURL&&) noexcept;
  GURL& operator=(const GURL&);
  GURL& operator=(GURL&&) noexcept;
  ~GURL();

  bool is_valid() const { return valid_; }
  // True for a default-constructed URL or one parsed from "".
  bool is_empty() const { return spec_.empty(); }

  // The canonical text; empty for an invalid URL.
  const std::string& spec() const;
  // The canonical text, or for an invalid URL the input as given.
  const std::string& possibly_invalid_spec() const { return spec_; }

  // The components, without their delimiters (no ':' after the scheme, no
  // '?' before the query). Empty when absent or when the URL is invalid.
  std::string scheme() const { return std::string(scheme_piece()); }
  std::string username() const { return std::string(username_piece()); }
  std::string password() const { return std::string(password_piece()); }
  // For an IPv6 address the bracketed form "[::1]".
  std::string host() const { return std::string(host_piece()); }
  std::string port() const { return std::string(port_piece()); }
  std::string path() const { return std::string(path_piece()); }
  std::string query() const { return std::string(query_piece()); }
  std::string ref() const { return std::string(ref_piece()); }

  std::string_view scheme_piece() const { return Component(scheme_); }
  std::string_view username_piece() const { return Component(username_); }
  std::string_view password_piece() const { return Component(password_); }
  std::string_view host_piece() const { return Component(host_); }
  std::string_view port_piece() const { return Component(port_); }
  std::string_view path_piece() const { return Component(path_); }
  std::string_view query_piece() const { return Component(query_); }
  std::string_view ref_piece() const { return Component(ref_); }

  bool has_scheme() const { return scheme_.is_present(); }
  bool has_username() const { return username_.len > 0; }
  bool has_password() const { return password_.len > 0; }
  bool has_host() const { return host_.len > 0; }
  bool has_port() const { return port_.is_present(); }
  bool has_path() const { return path_.len > 0; }
  bool has_query() const { return query_.is_present(); }
  bool has_ref() const { return ref_.is_present(); }

  // The explicit port, or -1 when there is none (or the URL is invalid).
  int IntPort() const;
  // The explicit port, else the scheme's default, else -1.
  int EffectiveIntPort() const;

  // `lower_ascii_scheme` must be lower case.
  bool SchemeIs(std::string_view lower_ascii_scheme) const;
  bool SchemeIsHTTPOrHTTPS() const;
  bool SchemeIsFile() const { return SchemeIs("file"); }
  // Whether the scheme is one of the special schemes listed above.
  bool IsStandard() const;
  bool HostIsIPAddress() const;

  // The host without the brackets of an IPv6 address.
  std::string HostNoBrackets() const;

  // The URL with no username, password, path, query or fragment ("/" as
  // the path); an invalid URL for schemes without an authority.
  GURL GetWithEmptyPath() const;

  friend bool operator==(const GURL& a, const GURL& b) {
    return a.spec_ == b.spec_ && a.valid_ == b.valid_;
  }
  friend bool operator<(const GURL& a, const GURL& b) {
    return a.spec_ < b.spec_;
  }

  // A component of spec_: absent (len -1), empty (len 0) or some text.
  struct Range {
    int begin = 0;
    int len = -1;
    bool is_present() const { return len >= 0; }
  };

 private:
  std::string_view Component(const Range& range) const;

  std::string spec_;
  bool valid_ = false;
  Range scheme_, username_, password_, host_, port_, path_, query_, ref_;
};

std::ostream& operator<<(std::ostream& out, const GURL& url);

namespace url {

// The default port of a special scheme, or -1 (also for "file").
int DefaultPortForScheme(std::string_view lower_ascii_scheme);

}  // namespace url

#endif  // URL_GURL_H_
