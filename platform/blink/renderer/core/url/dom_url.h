/*
 * Declares a URL object and the live parameter list that goes with its query. The URL holds a
 * counted reference to the list, and the list holds a plain pointer back, so that a change on
 * either side can reach the other. The list can also exist with no URL, in which case its changes
 * stay local.
 */
#ifndef BLINK_RENDERER_CORE_URL_DOM_URL_H_
#define BLINK_RENDERER_CORE_URL_DOM_URL_H_

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/memory/scoped_refptr.h"
#include "blink/renderer/platform/bindings/script_wrappable.h"
#include "url/gurl.h"

namespace blink {

// Declared ahead because the list points to the URL while the URL holds the list.
class DOMURL;
class ExceptionState;

// URLSearchParams: an ordered list of name/value pairs, written back into
// its URL's query whenever it changes.
class URLSearchParams final : public ScriptWrappable {
 public:
  using Pairs = std::vector<std::pair<std::string, std::string>>;
  static scoped_refptr<URLSearchParams> Create(const std::string& query);
  // Takes the pairs as already decoded text; no '+' or '%' is interpreted.
  static scoped_refptr<URLSearchParams> Create(Pairs pairs);
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  void Trace(ScriptWrappableVisitor& visitor) const override;

  void append(const std::string& name, const std::string& value);
  void remove(const std::string& name, const std::optional<std::string>& value);
  std::optional<std::string> get(const std::string& name) const;
  std::vector<std::string> getAll(const std::string& name) const;
  bool has(const std::string& name,
           const std::optional<std::string>& value) const;
  void set(const std::string& name, const std::string& value);
  void sort();
  std::string toString() const;
  unsigned size() const { return static_cast<unsigned>(pairs_.size()); }
  // The reference is to the live list, whose elements are replaced by any edit here or by a
  // successful edit of the URL, so do not keep iterators across one.
  const Pairs& pairs() const { return pairs_; }

  // The query string form (application/x-www-form-urlencoded).
  static Pairs Parse(std::string_view query);
  // Gives no leading '?', and an empty string for an empty list.
  static std::string Serialize(const Pairs& pairs);

  // Set by the URL's constructor and cleared by its destructor; with null, Update does nothing.
  void SetURL(DOMURL* url) { url_ = url; }
  void SetFromQuery(const std::string& query);

 private:
  explicit URLSearchParams(Pairs pairs);
  ~URLSearchParams() override;
  void Update();

  // Decoded names and values in query order; duplicates are allowed.
  Pairs pairs_;
  // Not owned: the URL owns this object.
  DOMURL* url_ = nullptr;
};

// The URL interface over the platform's URL parser.
class DOMURL final : public ScriptWrappable {
 public:
  static scoped_refptr<DOMURL> Create(const std::string& url,
                                      const std::optional<std::string>& base,
                                      ExceptionState& es);
  static bool canParse(const std::string& url,
                       const std::optional<std::string>& base);
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  void Trace(ScriptWrappableVisitor& visitor) const override;

  std::string href() const { return url_.spec(); }
  void setHref(const std::string& value, ExceptionState& es);
  std::string origin() const;
  std::string protocol() const;
  void setProtocol(const std::string& value);
  std::string username() const { return url_.username(); }
  void setUsername(const std::string& value);
  std::string password() const { return url_.password(); }
  void setPassword(const std::string& value);
  std::string host() const;
  void setHost(const std::string& value);
  std::string hostname() const { return url_.host(); }
  void setHostname(const std::string& value);
  std::string port() const { return url_.port(); }
  void setPort(const std::string& value);
  std::string pathname() const;
  void setPathname(const std::string& value);
  std::string search() const;
  void setSearch(const std::string& value);
  // Stays the same object for the URL's whole life: setters refill it and do not replace it.
  URLSearchParams* searchParams() const { return search_params_.get(); }
  std::string hash() const;
  void setHash(const std::string& value);
  std::string toJSON() const { return href(); }

  // Called by the search parameters when they change.
  void QueryChanged(const std::string& query);

 private:
  explicit DOMURL(GURL url);
  ~DOMURL() override;
  // The pieces carry no delimiters such as ':', '?' or '#'; Rebuild puts them back. The flags tell
  // an absent query or fragment from an empty one.
  struct Parts {
    std::string scheme, username, password, host, port, path, query, ref;
    bool has_query = false, has_ref = false;
  };
  Parts Split() const;
  // Parses the recombined parts; an invalid result leaves the URL as it was.
  void Rebuild(const Parts& parts);

  // Holds a valid URL from creation on, as Create, setHref and Rebuild each test a new value
  // before storing it.
  GURL url_;
  // Set once in the constructor and not null after it, so it is used without a check.
  scoped_refptr<URLSearchParams> search_params_;
};

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_URL_DOM_URL_H_
