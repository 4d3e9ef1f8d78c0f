/*
 * Derives the security origin of a URL and compares, orders and prints origins. Create() reduces a
 * URL to scheme, host and port, or falls back to a new opaque origin, whose identity is its nonce
 * alone.
 */
#include "url/origin.h"

#include <atomic>
#include <tuple>

#include "url/scheme_host_port.h"

namespace url {

namespace {

// Counting starts at 1, so no opaque origin shares the 0 that tuple origins keep. The atomic
// increment gives concurrent callers distinct values.
uint64_t NextNonce() {
  static std::atomic<uint64_t> next{1};
  return next.fetch_add(1);
}

}  // namespace

Origin::Origin() : nonce_(NextNonce()) {}
Origin::Origin(const Origin&) = default;
Origin& Origin::operator=(const Origin&) = default;
Origin::~Origin() = default;

Origin::Origin(std::string scheme, std::string host, uint16_t port)
    : opaque_(false),
      scheme_(std::move(scheme)),
      host_(std::move(host)),
      port_(port) {}

// static
Origin Origin::Create(const GURL& url) {
  if (url.SchemeIsFile())
    return Origin();
  // A blob: URL belongs to the origin it names.
  if (url.SchemeIs("blob")) {
    GURL inner(url.spec().substr(5));
    return inner.is_valid() && !inner.SchemeIs("blob") ? Create(inner)
                                                       : Origin();
  }
  SchemeHostPort tuple(url);
  if (!tuple.IsValid())
    return Origin();
  return Origin(tuple.scheme(), tuple.host(), tuple.port());
}

std::string Origin::Serialize() const {
  if (opaque_)
    return "null";
  std::string out = scheme_ + "://" + host_;
  int default_port = DefaultPortForScheme(scheme_);
  // Port 0 stands for a scheme without a default and is left out.
  if (port_ != 0 && port_ != default_port)
    out += ":" + std::to_string(port_);
  return out;
}

GURL Origin::GetURL() const {
  if (opaque_)
    return GURL();
  return GURL(Serialize() + "/");
}

bool Origin::IsSameOriginWith(const Origin& other) const {
  // An opaque origin and a tuple one differ in the flag; two opaque ones match only on the same
  // nonce.
  if (opaque_ || other.opaque_)
    return opaque_ == other.opaque_ && nonce_ == other.nonce_;
  return std::tie(scheme_, host_, port_) ==
         std::tie(other.scheme_, other.host_, other.port_);
}

bool Origin::IsSameOriginWith(const GURL& url) const {
  return !opaque_ && IsSameOriginWith(Create(url));
}

bool operator<(const Origin& a, const Origin& b) {
  // Tuple origins sort before opaque ones and all have nonce 0, so scheme, host and port decide
  // among them.
  return std::tie(a.opaque_, a.nonce_, a.scheme_, a.host_, a.port_) <
         std::tie(b.opaque_, b.nonce_, b.scheme_, b.host_, b.port_);
}

std::ostream& operator<<(std::ostream& out, const Origin& origin) {
  return out << origin.Serialize();
}

}  // namespace url
