#ifndef EXTENSIONS_COMMON_URL_PATTERN_H_
#define EXTENSIONS_COMMON_URL_PATTERN_H_

#include <string>
#include <vector>

#include "url/gurl.h"

namespace extensions {

// A match pattern of a manifest or an API call: "<all_urls>", or
// scheme://host/path where the scheme may be "*" (http and https), the
// host "*" or "*." followed by a domain, and the path a glob.
class URLPattern {
 public:
  // Schemes a pattern may name, as bits.
  enum Scheme {
    kHttp = 1 << 0,
    kHttps = 1 << 1,
    kFile = 1 << 2,
    kFtp = 1 << 3,
    kExtension = 1 << 4,
    kWs = 1 << 5,
    kWss = 1 << 6,
    kData = 1 << 7,
    kAbout = 1 << 8,
    kAll = -1,
  };
  // What content scripts may run on.
  static constexpr int kUserScriptSchemes = kHttp | kHttps | kFile | kFtp;

  explicit URLPattern(int valid_schemes);

  // Empty on success, else the reason ("Missing scheme separator.", ...).
  std::string Parse(const std::string& pattern);

  bool MatchesURL(const GURL& url) const;
  bool match_all_urls() const { return match_all_urls_; }
  const std::string& GetAsString() const { return text_; }

 private:
  bool MatchesScheme(const std::string& scheme) const;
  bool MatchesHost(const GURL& url) const;

  int valid_schemes_;
  bool match_all_urls_ = false;
  std::string text_;
  std::string scheme_;
  std::string host_;
  bool match_subdomains_ = false;
  std::string port_ = "*";
  std::string path_;
};

// Patterns together: a URL matches when one of them does.
class URLPatternSet {
 public:
  URLPatternSet();
  URLPatternSet(const URLPatternSet&);
  URLPatternSet& operator=(const URLPatternSet&);
  ~URLPatternSet();

  void Add(URLPattern pattern) { patterns_.push_back(std::move(pattern)); }
  bool MatchesURL(const GURL& url) const;
  bool is_empty() const { return patterns_.empty(); }
  const std::vector<URLPattern>& patterns() const { return patterns_; }
  std::vector<std::string> ToStrings() const;

 private:
  std::vector<URLPattern> patterns_;
};

}  // namespace extensions

#endif  // EXTENSIONS_COMMON_URL_PATTERN_H_
