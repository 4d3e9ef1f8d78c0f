#ifndef SHELL_BROWSER_NET_WEB_REQUEST_URL_PATTERN_H_
#define SHELL_BROWSER_NET_WEB_REQUEST_URL_PATTERN_H_

#include <string>

#include "url/gurl.h"

namespace kestrune {

// A URL match pattern of a listener's filter: "<all_urls>", or
// "scheme://host/path" where the scheme may be "*" (the web's schemes),
// the host "*" or "*.domain" (the domain and its subdomains) with an
// optional ":port" ("*" for any), and the path a glob in which "*" stands
// for any run of characters, matched against the URL's path and query.
class WebRequestURLPattern {
 public:
  enum class ParseResult {
    kSuccess = 0,
    kMissingSchemeSeparator,
    kInvalidScheme,
    kWrongSchemeSeparator,
    kEmptyHost,
    kInvalidHostWildcard,
    kEmptyPath,
    kInvalidPort,
    kInvalidHost,
  };

  WebRequestURLPattern();
  ~WebRequestURLPattern();
  WebRequestURLPattern(const WebRequestURLPattern&);
  WebRequestURLPattern& operator=(const WebRequestURLPattern&);

  ParseResult Parse(const std::string& pattern);
  bool MatchesURL(const GURL& url) const;

  // "Success.", "Missing scheme separator."...
  static const char* GetParseResultString(ParseResult result);

  const std::string& GetAsString() const { return text_; }
  bool operator<(const WebRequestURLPattern& other) const {
    return text_ < other.text_;
  }

 private:
  ParseResult ParseText(const std::string& pattern);

  std::string text_;
  // Only a pattern that parsed matches anything.
  bool valid_ = false;
  bool match_all_urls_ = false;
  std::string scheme_;
  std::string host_;
  bool match_subdomains_ = false;
  // "*" for any.
  std::string port_ = "*";
  std::string path_;
};

}  // namespace kestrune

#endif  // SHELL_BROWSER_NET_WEB_REQUEST_URL_PATTERN_H_
