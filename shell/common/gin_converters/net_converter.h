#ifndef SHELL_COMMON_GIN_CONVERTERS_NET_CONVERTER_H_
#define SHELL_COMMON_GIN_CONVERTERS_NET_CONVERTER_H_

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "base/memory/scoped_refptr.h"
#include "gin/converter.h"
#include "net/base/auth.h"
#include "net/base/ip_endpoint.h"
#include "net/cert/x509_certificate.h"
#include "net/http/http_request_headers.h"
#include "net/http/http_response_headers.h"
#include "net/http/http_version.h"
#include "net/url_request/redirect_info.h"
#include "services/network/public/cpp/resource_request.h"
#include "services/network/public/cpp/resource_request_body.h"
#include "services/network/public/mojom/host_resolver.h"
#include "shell/common/cert_verify_request.h"
#include "v8.h"

// Conversions of the network stack's records. From-JavaScript converters
// return false (never throw) and write only what they read; to-JavaScript
// ones build new plain objects whose properties come in the order listed.
// Times are seconds since the Unix epoch (0 for unset).

namespace kestrune {

// {"isProxy", "scheme", "host", "port", "realm"}.
v8::Local<v8::Value> ConvertAuthChallengeInfoToJS(
    v8::Isolate* isolate,
    const net::AuthChallengeInfo& challenge);

// {"commonName", "organizations", "organizationUnits", "locality", "state",
// "country"}.
v8::Local<v8::Value> ConvertCertPrincipalToJS(
    v8::Isolate* isolate,
    const net::CertPrincipal& principal);

// {"data" (PEM), "issuer", "issuerName", "subject", "subjectName",
// "serialNumber" (upper-case hex), "validStart", "validExpiry",
// "fingerprint" ("sha256/" + Base64 of the digest of the DER), and
// "issuerCert" when there are intermediates: the first intermediate with
// the rest as its own, converted alike}. null for a null certificate.
v8::Local<v8::Value> ConvertX509CertificateToJS(
    v8::Isolate* isolate,
    const scoped_refptr<net::X509Certificate>& certificate);

// An object of lower-cased names, each holding the array of its values in
// line order; {} for null headers.
v8::Local<v8::Value> ConvertHttpResponseHeadersToJS(
    v8::Isolate* isolate,
    const net::HttpResponseHeaders* headers);
// Adds one line per own enumerable property (one per element for an array
// value; values through ToString) after the existing lines. False for a
// non-object or when a read or ToString throws; lines added before the
// failure stay.
bool ConvertHttpResponseHeadersFromJS(v8::Isolate* isolate,
                                      v8::Local<v8::Value> value,
                                      net::HttpResponseHeaders* out);

// One string property per header, in order.
v8::Local<v8::Value> ConvertHttpRequestHeadersToJS(
    v8::Isolate* isolate,
    const net::HttpRequestHeaders& headers);
// Sets each string-valued entry of a dictionary (others are skipped).
bool ConvertHttpRequestHeadersFromJS(v8::Isolate* isolate,
                                     v8::Local<v8::Value> value,
                                     net::HttpRequestHeaders* out);

// What a "blob" upload element hands to scripts: a holder of the element's
// data-pipe getter, returned, and the id the holder is kept under, in
// `id`; an empty handle when none could be made. The browser process
// registers it; elsewhere a "blob" entry carries neither.
using BlobHolderFactory =
    v8::Local<v8::Value> (*)(v8::Isolate* isolate,
                             network::DataElement& element,
                             std::string* id);
void SetBlobHolderFactory(BlobHolderFactory factory);

// The "uploadData" list: one object per element ("rawData", "blob",
// "stream" or "file"). Chunked elements become
// ChunkedDataPipeReadableStream objects over `body`.
v8::Local<v8::Value> UploadDataToV8(
    v8::Isolate* isolate,
    const scoped_refptr<network::ResourceRequestBody>& body);
// null for no body, else UploadDataToV8.
v8::Local<v8::Value> ConvertResourceRequestBodyToJS(
    v8::Isolate* isolate,
    const scoped_refptr<network::ResourceRequestBody>& body);
// From an "uploadData" list of "rawData" and "file" entries (entries of
// another type are skipped). A failure leaves `out` with a new body holding
// the elements read before it.
bool ConvertResourceRequestBodyFromJS(
    v8::Isolate* isolate,
    v8::Local<v8::Value> value,
    scoped_refptr<network::ResourceRequestBody>* out);

// {"method", "url", "referrer", "headers", "uploadData" (with a body only)}.
v8::Local<v8::Value> ConvertResourceRequestToJS(
    v8::Isolate* isolate,
    const network::ResourceRequest& request);

// {"hostname", "certificate", "validatedCertificate", "isIssuedByKnownRoot",
// "verificationResult", "errorCode"}.
v8::Local<v8::Value> ConvertRequestParamsToJS(v8::Isolate* isolate,
                                              const CertVerifyRequest& request);

// {"major", "minor"}.
v8::Local<v8::Value> ConvertHttpVersionToJS(v8::Isolate* isolate,
                                            const net::HttpVersion& version);

// {"statusCode", "newMethod", "newUrl", "newSiteForCookies", "newReferrer",
// "insecureSchemeWasUpgraded", "isSignedExchangeFallbackRedirect"}.
v8::Local<v8::Value> ConvertRedirectInfoToJS(v8::Isolate* isolate,
                                             const net::RedirectInfo& redirect);

// {"address" (without port or brackets), "family" ("ipv4", "ipv6" or
// "unspec")}.
v8::Local<v8::Value> ConvertIPEndPointToJS(v8::Isolate* isolate,
                                           const net::IPEndPoint& end_point);

// New parameters with the defaults, then "queryType", "source",
// "cacheUsage" and "secureDnsPolicy" by exact name; unknown or missing names
// keep the default. False (output unchanged) only for a non-object.
bool ConvertMojomResolveHostParametersFromJS(
    v8::Isolate* isolate,
    v8::Local<v8::Value> value,
    network::mojom::ResolveHostParametersPtr* out);

}  // namespace kestrune

namespace gin {

template <>
struct Converter<net::AuthChallengeInfo> {
  static v8::Local<v8::Value> ToV8(v8::Isolate* isolate,
                                   const net::AuthChallengeInfo& val) {
    return kestrune::ConvertAuthChallengeInfoToJS(isolate, val);
  }
};

template <>
struct Converter<scoped_refptr<net::X509Certificate>> {
  static v8::Local<v8::Value> ToV8(
      v8::Isolate* isolate,
      const scoped_refptr<net::X509Certificate>& val) {
    return kestrune::ConvertX509CertificateToJS(isolate, val);
  }
};

template <>
struct Converter<net::HttpResponseHeaders*> {
  static v8::Local<v8::Value> ToV8(v8::Isolate* isolate,
                                   net::HttpResponseHeaders* val) {
    return kestrune::ConvertHttpResponseHeadersToJS(isolate, val);
  }
};

template <>
struct Converter<net::HttpRequestHeaders> {
  static v8::Local<v8::Value> ToV8(v8::Isolate* isolate,
                                   const net::HttpRequestHeaders& val) {
    return kestrune::ConvertHttpRequestHeadersToJS(isolate, val);
  }
  static bool FromV8(v8::Isolate* isolate,
                     v8::Local<v8::Value> val,
                     net::HttpRequestHeaders* out) {
    return kestrune::ConvertHttpRequestHeadersFromJS(isolate, val, out);
  }
};

template <>
struct Converter<scoped_refptr<network::ResourceRequestBody>> {
  static v8::Local<v8::Value> ToV8(
      v8::Isolate* isolate,
      const scoped_refptr<network::ResourceRequestBody>& val) {
    return kestrune::ConvertResourceRequestBodyToJS(isolate, val);
  }
  static bool FromV8(v8::Isolate* isolate,
                     v8::Local<v8::Value> val,
                     scoped_refptr<network::ResourceRequestBody>* out) {
    return kestrune::ConvertResourceRequestBodyFromJS(isolate, val, out);
  }
};

template <>
struct Converter<network::ResourceRequest> {
  static v8::Local<v8::Value> ToV8(v8::Isolate* isolate,
                                   const network::ResourceRequest& val) {
    return kestrune::ConvertResourceRequestToJS(isolate, val);
  }
};

template <>
struct Converter<kestrune::CertVerifyRequest> {
  static v8::Local<v8::Value> ToV8(v8::Isolate* isolate,
                                   const kestrune::CertVerifyRequest& val) {
    return kestrune::ConvertRequestParamsToJS(isolate, val);
  }
};

template <>
struct Converter<net::HttpVersion> {
  static v8::Local<v8::Value> ToV8(v8::Isolate* isolate,
                                   const net::HttpVersion& val) {
    return kestrune::ConvertHttpVersionToJS(isolate, val);
  }
};

template <>
struct Converter<net::RedirectInfo> {
  static v8::Local<v8::Value> ToV8(v8::Isolate* isolate,
                                   const net::RedirectInfo& val) {
    return kestrune::ConvertRedirectInfoToJS(isolate, val);
  }
};

template <>
struct Converter<net::IPEndPoint> {
  static v8::Local<v8::Value> ToV8(v8::Isolate* isolate,
                                   const net::IPEndPoint& val) {
    return kestrune::ConvertIPEndPointToJS(isolate, val);
  }
};

template <>
struct Converter<network::mojom::ResolveHostParametersPtr> {
  static bool FromV8(v8::Isolate* isolate,
                     v8::Local<v8::Value> val,
                     network::mojom::ResolveHostParametersPtr* out) {
    return kestrune::ConvertMojomResolveHostParametersFromJS(isolate, val, out);
  }
};

}  // namespace gin

#endif  // SHELL_COMMON_GIN_CONVERTERS_NET_CONVERTER_H_
