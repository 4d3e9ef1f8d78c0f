/*
 * Translates network records to and from script values. Most of the code copies fields into a new
 * dictionary, and larger records are built from smaller ones: a request uses the header and upload
 * converters, and a verification request uses the certificate one. Upload bodies go both ways, but
 * only "rawData" and "file" entries are read back. Readers of script objects that may run
 * application code hold a TryCatch, so an exception ends there. The one piece of shared state is
 * the blob holder factory, which has to be registered before "blob" entries can carry a holder.
 */
#include "shell/common/gin_converters/net_converter.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "base/base64.h"
#include "base/functional/bind.h"
#include "base/location.h"
#include "base/strings/string_number_conversions.h"
#include "base/strings/string_util.h"
#include "base/task/sequenced_task_runner.h"
#include "base/values.h"
#include "gin/dictionary.h"
#include "gin/object_template_builder.h"
#include "net/base/net_errors.h"
#include "shell/common/chunked_data_pipe_readable_stream.h"
#include "shell/common/gin_converters/std_converter.h"
#include "shell/common/gin_converters/value_converter.h"

namespace kestrune {

namespace {

// The largest integer a JavaScript number holds exactly.
constexpr double kMaxSafeInteger = 9007199254740991.0;

// Keeps the fraction: 1500 ms after the epoch becomes 1.5.
double TimeToSeconds(base::Time time) {
  return time.InSecondsFSinceUnixEpoch();
}

// A 64-bit count as a number: exact up to 2^53, which no file reaches.
double Uint64ToNumber(uint64_t value) {
  return static_cast<double>(value);
}

// Reads one property and looks its text up in `table`. A getter that throws gives false with the
// exception still pending, so the caller needs a TryCatch. `out` isn't written in that case, which
// lets callers preset a default and ignore the result.
template <typename T>
bool GetEnumByName(v8::Isolate* isolate,
                   v8::Local<v8::Object> object,
                   std::string_view key,
                   std::span<const EnumNameEntry<T>> table,
                   T* out) {
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  v8::Local<v8::Value> value;
  if (!object->Get(context, gin::StringToV8(isolate, key)).ToLocal(&value))
    return false;
  return ConvertEnumFromStringWithLookup(isolate, value, table, out);
}

// The names are what scripts write and must stay in sorted order; the assertion after each table
// turns a misplaced entry into a build error.
constexpr EnumNameEntry<network::mojom::DnsQueryType> kQueryTypes[] = {
    {"A", network::mojom::DnsQueryType::kA},
    {"AAAA", network::mojom::DnsQueryType::kAAAA},
};
static_assert(IsSortedEnumTable(kQueryTypes));

using Source = network::mojom::ResolveHostParameters::Source;
constexpr EnumNameEntry<Source> kSources[] = {
    {"any", Source::kAny},
    {"dns", Source::kDns},
    {"localOnly", Source::kLocalOnly},
    {"mdns", Source::kMulticastDns},
    {"system", Source::kSystem},
};
static_assert(IsSortedEnumTable(kSources));

using CacheUsage = network::mojom::ResolveHostParameters::CacheUsage;
constexpr EnumNameEntry<CacheUsage> kCacheUsages[] = {
    {"allowed", CacheUsage::kAllowed},
    {"disallowed", CacheUsage::kDisallowed},
    {"staleAllowed", CacheUsage::kStaleAllowed},
};
static_assert(IsSortedEnumTable(kCacheUsages));

constexpr EnumNameEntry<network::mojom::SecureDnsPolicy> kSecureDnsPolicies[] =
    {
        {"allow", network::mojom::SecureDnsPolicy::kAllow},
        {"disable", network::mojom::SecureDnsPolicy::kDisable},
};
static_assert(IsSortedEnumTable(kSecureDnsPolicies));

// An integer entry of an upload element: absent or not a number gives
// `fallback`; a number must be a whole value in [minimum, 2^53).
bool GetUploadInteger(const base::Value::Dict& dict,
                      std::string_view key,
                      double minimum,
                      double fallback,
                      double* out) {
  const base::Value* value = dict.Find(key);
  // A string, boolean or null counts as absent here and takes the fallback; only a number can make
  // the function fail.
  if (!value || !(value->is_int() || value->is_double())) {
    *out = fallback;
    return true;
  }
  double number = value->GetDouble();
  // With a minimum of 0, 1.5 fails the whole-number test, -1 the minimum and 1e300 the maximum.
  // NaN would pass both range comparisons, so it needs the finite test. Callers cast the result to
  // uint64_t, which is undefined for a double outside that type's range, so these checks must come
  // first.
  if (!std::isfinite(number) || std::trunc(number) != number ||
      number < minimum || number > kMaxSafeInteger) {
    return false;
  }
  *out = number;
  return true;
}

v8::Local<v8::Value> FileElementToV8(v8::Isolate* isolate,
                                     const network::DataElementFile& file) {
  gin::Dictionary dict = gin::Dictionary::CreateEmpty(isolate);
  dict.Set("type", std::string("file"));
  dict.Set("file", file.path().value());
  // This is the path that ConvertResourceRequestBodyFromJS reads back, through the matching
  // FromUTF8Unsafe; it ignores "file".
  dict.Set("filePath", file.path().AsUTF8Unsafe());
  // Real 64-bit values: an offset or length past 2 GiB must not wrap.
  dict.Set("offset", Uint64ToNumber(file.offset()));
  // The end-of-file marker is swapped for -1, which the reader maps back to the same marker.
  // Converted as a plain count it would reach scripts as a meaningless huge length.
  dict.Set("length", file.length() == network::DataElementFile::kToEndOfFile
                         ? -1.0
                         : Uint64ToNumber(file.length()));
  dict.Set("modificationTime",
           TimeToSeconds(file.expected_modification_time()));
  return dict.GetHandle();
}

// Shared by the whole process and null until SetBlobHolderFactory is called. While it is null,
// UploadDataToV8 gives "blob" entries their type only.
BlobHolderFactory g_blob_holder_factory = nullptr;

}  // namespace

// Replaces any earlier factory, and null removes it. There is no locking, so set it before another
// thread could be converting upload data.
void SetBlobHolderFactory(BlobHolderFactory factory) {
  g_blob_holder_factory = factory;
}

v8::Local<v8::Value> ConvertAuthChallengeInfoToJS(
    v8::Isolate* isolate,
    const net::AuthChallengeInfo& challenge) {
  gin::Dictionary dict = gin::Dictionary::CreateEmpty(isolate);
  dict.Set("isProxy", challenge.is_proxy);
  dict.Set("scheme", challenge.scheme);
  dict.Set("host", challenge.challenger.host());
  dict.Set("port", static_cast<uint32_t>(challenge.challenger.port()));
  dict.Set("realm", challenge.realm);
  return dict.GetHandle();
}

v8::Local<v8::Value> ConvertCertPrincipalToJS(
    v8::Isolate* isolate,
    const net::CertPrincipal& principal) {
  gin::Dictionary dict = gin::Dictionary::CreateEmpty(isolate);
  dict.Set("commonName", principal.common_name);
  dict.Set("organizations", principal.organization_names);
  dict.Set("organizationUnits", principal.organization_unit_names);
  dict.Set("locality", principal.locality_name);
  dict.Set("state", principal.state_or_province_name);
  dict.Set("country", principal.country_name);
  return dict.GetHandle();
}

// Walks the chain by recursion, each level taking one intermediate off the front. With
// intermediates [A, B], the result's "issuerCert" is A, whose own "issuerCert" is B; B has no
// intermediates left, which ends the recursion.
v8::Local<v8::Value> ConvertX509CertificateToJS(
    v8::Isolate* isolate,
    const scoped_refptr<net::X509Certificate>& certificate) {
  if (!certificate)
    return v8::Null(isolate);
  gin::Dictionary dict = gin::Dictionary::CreateEmpty(isolate);
  dict.Set("data", certificate->GetPEMEncoded());
  dict.Set("issuer", ConvertCertPrincipalToJS(isolate, certificate->issuer()));
  dict.Set("issuerName", certificate->issuer().GetDisplayName());
  dict.Set("subject",
           ConvertCertPrincipalToJS(isolate, certificate->subject()));
  dict.Set("subjectName", certificate->subject().GetDisplayName());
  const std::string& serial = certificate->serial_number();
  // The serial number is raw bytes, so each gives two digits and leading zeros stay: bytes 0x01
  // 0xAB become "01AB".
  dict.Set("serialNumber", base::HexEncode(serial.data(), serial.size()));
  dict.Set("validStart", TimeToSeconds(certificate->valid_start()));
  dict.Set("validExpiry", TimeToSeconds(certificate->valid_expiry()));
  // The digest covers this certificate's DER only, so the same certificate has the same
  // fingerprint whatever intermediates come with it.
  net::SHA256HashValue digest =
      net::X509Certificate::CalculateFingerprint256(certificate->der());
  // The view is built with an explicit size because a digest may contain zero bytes, which would
  // cut off a C string.
  dict.Set("fingerprint",
           "sha256/" + base::Base64Encode(std::string_view(
                           reinterpret_cast<const char*>(digest.data()),
                           digest.size())));
  const std::vector<std::string>& intermediates =
      certificate->intermediate_buffers();
  if (!intermediates.empty()) {
    scoped_refptr<net::X509Certificate> issuer =
        net::X509Certificate::CreateFromBytesWithIntermediates(
            intermediates.front(),
            std::vector<std::string>(intermediates.begin() + 1,
                                     intermediates.end()));
    // Creation yields null when the bytes don't parse. The key is then left out, and the rest of
    // the chain with it, but the certificate itself is still returned.
    if (issuer)
      dict.Set("issuerCert", ConvertX509CertificateToJS(isolate, issuer));
  }
  return dict.GetHandle();
}

v8::Local<v8::Value> ConvertHttpResponseHeadersToJS(
    v8::Isolate* isolate,
    const net::HttpResponseHeaders* headers) {
  base::Value::Dict response_headers;
  if (headers) {
    size_t iter = 0;
    std::string name, value;
    // `iter` holds the position between calls, so it must start at 0 and be left alone inside the
    // loop.
    while (headers->EnumerateHeaderLines(&iter, &name, &value)) {
      std::string key = base::ToLowerASCII(name);
      // The first line with a name creates its list and later ones append to it. "Set-Cookie: a"
      // and then "set-cookie: b" give {"set-cookie": ["a", "b"]}.
      base::Value::List* values = response_headers.FindList(key);
      if (!values)
        values = &response_headers.Set(key, base::Value::List())->GetList();
      values->Append(value);
    }
  }
  return ConvertValueToJS(isolate, base::Value(std::move(response_headers)));
}

bool ConvertHttpResponseHeadersFromJS(v8::Isolate* isolate,
                                      v8::Local<v8::Value> value,
                                      net::HttpResponseHeaders* out) {
  if (!gin::IsDictionaryObject(value))
    return false;
  // Getters and toString() of the application's objects may throw: that
  // is a failed conversion, not an exception for the caller.
  v8::TryCatch try_catch(isolate);
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  v8::Local<v8::Object> object = value.As<v8::Object>();
  v8::Local<v8::Array> names;
  // Inherited and symbol keys are left out. Listing the keys can itself run script, for instance
  // on a proxy, and so can fail.
  if (!object
           ->GetOwnPropertyNames(
               context, static_cast<v8::PropertyFilter>(v8::ONLY_ENUMERABLE |
                                                        v8::SKIP_SYMBOLS))
           .ToLocal(&names)) {
    return false;
  }
  // Follows JavaScript's String conversion, so undefined becomes the text "undefined" and 5
  // becomes "5". It can run an application's toString(), and a symbol value throws. On failure
  // `text` is left as it was.
  auto to_text = [&](v8::Local<v8::Value> v, std::string* text) {
    v8::Local<v8::String> string;
    if (!v->ToString(context).ToLocal(&string))
      return false;
    *text = gin::V8ToString(isolate, string);
    return true;
  };
  for (uint32_t i = 0; i < names->Length(); ++i) {
    v8::Local<v8::Value> key;
    std::string name;
    // Keys go through to_text as well, because an index-like key can arrive as a number instead of
    // a string.
    if (!names->Get(context, i).ToLocal(&key) || !to_text(key, &name))
      return false;
    v8::Local<v8::Value> header;
    if (!object->Get(context, key).ToLocal(&header))
      return false;
    if (header->IsArray()) {
      v8::Local<v8::Array> list = header.As<v8::Array>();
      // The length is read again on each pass because an element's getter or toString() can change
      // the array. An empty array adds no line at all.
      for (uint32_t j = 0; j < list->Length(); ++j) {
        v8::Local<v8::Value> element;
        std::string text;
        if (!list->Get(context, j).ToLocal(&element) ||
            !to_text(element, &text)) {
          return false;
        }
        out->AddHeader(name, text);
      }
    } else {
      std::string text;
      if (!to_text(header, &text))
        return false;
      out->AddHeader(name, text);
    }
  }
  return true;
}

v8::Local<v8::Value> ConvertHttpRequestHeadersToJS(
    v8::Isolate* isolate,
    const net::HttpRequestHeaders& headers) {
  gin::Dictionary dict = gin::Dictionary::CreateEmpty(isolate);
  for (const auto& header : headers.GetHeaderVector())
    dict.Set(header.key, header.value);
  return dict.GetHandle();
}

bool ConvertHttpRequestHeadersFromJS(v8::Isolate* isolate,
                                     v8::Local<v8::Value> value,
                                     net::HttpRequestHeaders* out) {
  base::Value::Dict dict;
  // The whole object is converted before `out` is touched, so a value that isn't a dictionary
  // leaves the headers unchanged.
  if (!ConvertDictFromJS(isolate, value, &dict))
    return false;
  for (const auto [name, header] : dict) {
    // SetHeader matches names without regard to case and replaces the old value, so headers
    // already in `out` survive unless the dictionary names them.
    if (header.is_string())
      out->SetHeader(name, header.GetString());
  }
  return true;
}

// `body` must not be null, as it is dereferenced at once; both callers in this file check first.
// The array has one entry per element at the same index.
v8::Local<v8::Value> UploadDataToV8(
    v8::Isolate* isolate,
    const scoped_refptr<network::ResourceRequestBody>& body) {
  // The mutable list is needed because the blob holder factory takes its element by non-const
  // reference.
  std::vector<network::DataElement>& elements = *body->elements_mutable();
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  v8::Local<v8::Array> list = v8::Array::New(isolate, elements.size());
  for (size_t i = 0; i < elements.size(); ++i) {
    network::DataElement& element = elements[i];
    v8::Local<v8::Value> upload;
    switch (element.type()) {
      case network::DataElement::Tag::kBytes: {
        gin::Dictionary dict = gin::Dictionary::CreateEmpty(isolate);
        dict.Set("type", std::string("rawData"));
        const std::vector<uint8_t>& bytes =
            element.As<network::DataElementBytes>().bytes();
        // A Node Buffer when the context runs Node, else a Uint8Array.
        dict.Set("bytes", ConvertValueToJS(isolate, base::Value(bytes)));
        upload = dict.GetHandle();
        break;
      }
      case network::DataElement::Tag::kDataPipe: {
        gin::Dictionary dict = gin::Dictionary::CreateEmpty(isolate);
        dict.Set("type", std::string("blob"));
        std::string id;
        v8::Local<v8::Value> holder;
        if (g_blob_holder_factory)
          holder = g_blob_holder_factory(isolate, element, &id);
        // Covers both no registered factory and a factory that made nothing. `id` is used only
        // along with a holder, so scripts never see an id without its "dataPipe".
        if (!holder.IsEmpty()) {
          dict.Set("blobUUID", id);
          dict.Set("dataPipe", holder);
        }
        upload = dict.GetHandle();
        break;
      }
      case network::DataElement::Tag::kChunkedDataPipe: {
        gin::Dictionary dict = gin::Dictionary::CreateEmpty(isolate);
        dict.Set("type", std::string("stream"));
        // The stream is given the body and the element's index rather than the element itself, so
        // `i` must be the position in the body's own list.
        v8::Local<v8::Value> stream = gin::ConvertToV8(
            isolate, new ChunkedDataPipeReadableStream(isolate, body, i));
        if (!stream.IsEmpty())
          dict.Set("body", stream);
        upload = dict.GetHandle();
        break;
      }
      case network::DataElement::Tag::kFile:
        upload =
            FileElementToV8(isolate, element.As<network::DataElementFile>());
        break;
    }
    // Defines the entry directly on the array, so a setter that a page put on Array.prototype
    // isn't run. Check() ends the process if the entry can't be created.
    list->CreateDataProperty(context, static_cast<uint32_t>(i), upload).Check();
  }
  return list;
}

v8::Local<v8::Value> ConvertResourceRequestBodyToJS(
    v8::Isolate* isolate,
    const scoped_refptr<network::ResourceRequestBody>& body) {
  if (!body)
    return v8::Null(isolate);
  return UploadDataToV8(isolate, body);
}

bool ConvertResourceRequestBodyFromJS(
    v8::Isolate* isolate,
    v8::Local<v8::Value> value,
    scoped_refptr<network::ResourceRequestBody>* out) {
  // The script value is first copied into a base::Value tree, so the loop below works on plain
  // data and no script can change entries while they are read.
  base::Value list_value;
  if (!ConvertValueFromJS(isolate, value, &list_value) ||
      !list_value.is_list()) {
    return false;
  }
  // `out` and `body` refer to the same object from here on, so elements appended below are visible
  // to the caller even if a later entry fails. Before this point a failure leaves `out` alone.
  auto body = base::MakeRefCounted<network::ResourceRequestBody>();
  *out = body;
  for (const base::Value& entry : list_value.GetList()) {
    const base::Value::Dict* dict = entry.GetIfDict();
    if (!dict)
      return false;
    const std::string* type = dict->FindString("type");
    if (!type)
      return false;
    // "bytes" must be binary data; a string there fails the whole conversion. An empty buffer is
    // accepted, and the upper limit is 2147483647 bytes for one entry.
    if (*type == "rawData") {
      const base::Value::BlobStorage* bytes = dict->FindBlob("bytes");
      if (!bytes || bytes->size() > static_cast<size_t>(
                                        std::numeric_limits<int32_t>::max())) {
        return false;
      }
      body->AppendBytes(*bytes);
    } else if (*type == "file") {
      const std::string* path = dict->FindString("filePath");
      if (!path)
        return false;
      // These defaults mean the whole file with no modification time. An entry with just a type
      // and a "filePath" therefore gives offset 0, the end-of-file marker and an unset time.
      double offset = 0, length = -1, time = 0;
      // Offsets and lengths are 64-bit; -1 is the only negative length and
      // means to the end of the file.
      if (!GetUploadInteger(*dict, "offset", 0, 0, &offset) ||
          !GetUploadInteger(*dict, "length", -1, -1, &length)) {
        return false;
      }
      // Read apart from the offsets because fractions of a second are valid here. A value that
      // isn't a number is ignored rather than treated as an error.
      if (const base::Value* t = dict->Find("modificationTime");
          t && (t->is_int() || t->is_double())) {
        time = t->GetDouble();
      }
      // The sign of `length` is tested before the cast because converting a negative double to an
      // unsigned type is undefined. The accepted values are whole and below 2^53, so both casts
      // are exact.
      body->AppendFileRange(base::FilePath::FromUTF8Unsafe(*path),
                            static_cast<uint64_t>(offset),
                            length < 0 ? network::DataElementFile::kToEndOfFile
                                       : static_cast<uint64_t>(length),
                            base::Time::FromSecondsSinceUnixEpoch(time));
    }
  }
  return true;
}

v8::Local<v8::Value> ConvertResourceRequestToJS(
    v8::Isolate* isolate,
    const network::ResourceRequest& request) {
  gin::Dictionary dict = gin::Dictionary::CreateEmpty(isolate);
  dict.Set("method", request.method);
  dict.Set("url", request.url.spec());
  dict.Set("referrer", request.referrer.spec());
  dict.Set("headers", ConvertHttpRequestHeadersToJS(isolate, request.headers));
  // UploadDataToV8 dereferences the body, so this test can't be dropped. Without a body the key is
  // missing, not null.
  if (request.request_body)
    dict.Set("uploadData", UploadDataToV8(isolate, request.request_body));
  return dict.GetHandle();
}

v8::Local<v8::Value> ConvertRequestParamsToJS(
    v8::Isolate* isolate,
    const CertVerifyRequest& request) {
  gin::Dictionary dict = gin::Dictionary::CreateEmpty(isolate);
  dict.Set("hostname", request.host_name);
  // A null certificate still gets its key, with null as the value; the same holds for
  // "validatedCertificate" below.
  dict.Set("certificate",
           ConvertX509CertificateToJS(isolate, request.certificate));
  dict.Set("validatedCertificate",
           ConvertX509CertificateToJS(isolate, request.validated_certificate));
  dict.Set("isIssuedByKnownRoot", request.is_issued_by_known_root);
  dict.Set("verificationResult", request.default_result);
  dict.Set("errorCode", request.error_code);
  return dict.GetHandle();
}

v8::Local<v8::Value> ConvertHttpVersionToJS(v8::Isolate* isolate,
                                            const net::HttpVersion& version) {
  gin::Dictionary dict = gin::Dictionary::CreateEmpty(isolate);
  dict.Set("major", static_cast<uint32_t>(version.major_value()));
  dict.Set("minor", static_cast<uint32_t>(version.minor_value()));
  return dict.GetHandle();
}

v8::Local<v8::Value> ConvertRedirectInfoToJS(
    v8::Isolate* isolate,
    const net::RedirectInfo& redirect) {
  gin::Dictionary dict = gin::Dictionary::CreateEmpty(isolate);
  dict.Set("statusCode", redirect.status_code);
  dict.Set("newMethod", redirect.new_method);
  dict.Set("newUrl", redirect.new_url.spec());
  // A SiteForCookies isn't itself a URL, so a URL representing it is passed on; for a null one
  // that is an empty string.
  dict.Set("newSiteForCookies",
           redirect.new_site_for_cookies.RepresentativeUrl().spec());
  dict.Set("newReferrer", redirect.new_referrer);
  dict.Set("insecureSchemeWasUpgraded", redirect.insecure_scheme_was_upgraded);
  dict.Set("isSignedExchangeFallbackRedirect",
           redirect.is_signed_exchange_fallback_redirect);
  return dict.GetHandle();
}

v8::Local<v8::Value> ConvertIPEndPointToJS(v8::Isolate* isolate,
                                           const net::IPEndPoint& end_point) {
  gin::Dictionary dict = gin::Dictionary::CreateEmpty(isolate);
  dict.Set("address", end_point.ToStringWithoutPort());
  // The switch lists the address families without a default, so a compiler that warns about
  // unhandled enumerators can point here when one is added.
  switch (end_point.GetFamily()) {
    case net::ADDRESS_FAMILY_IPV4:
      dict.Set("family", std::string("ipv4"));
      break;
    case net::ADDRESS_FAMILY_IPV6:
      dict.Set("family", std::string("ipv6"));
      break;
    case net::ADDRESS_FAMILY_UNSPECIFIED:
      dict.Set("family", std::string("unspec"));
      break;
  }
  return dict.GetHandle();
}

bool ConvertMojomResolveHostParametersFromJS(
    v8::Isolate* isolate,
    v8::Local<v8::Value> value,
    network::mojom::ResolveHostParametersPtr* out) {
  if (value.IsEmpty() || !value->IsObject())
    return false;
  // Swallows exceptions from the application's getters. One that throws costs only its own option:
  // the remaining ones are still read and the conversion succeeds.
  v8::TryCatch try_catch(isolate);
  v8::Local<v8::Object> object = value.As<v8::Object>();
  // Starts from fresh defaults, so nothing from an earlier `out` is merged in.
  auto params = std::make_unique<network::mojom::ResolveHostParameters>();
  // The results of these four calls are ignored on purpose, since a failed lookup just keeps the
  // default. For {queryType: "AAAA", source: "DNS"} the query type becomes kAAAA, while the source
  // stays at its default because names are matched with their case.
  GetEnumByName<network::mojom::DnsQueryType>(
      isolate, object, "queryType", kQueryTypes, &params->dns_query_type);
  GetEnumByName<Source>(isolate, object, "source", kSources, &params->source);
  GetEnumByName<CacheUsage>(isolate, object, "cacheUsage", kCacheUsages,
                            &params->cache_usage);
  GetEnumByName<network::mojom::SecureDnsPolicy>(
      isolate, object, "secureDnsPolicy", kSecureDnsPolicies,
      &params->secure_dns_policy);
  *out = std::move(params);
  return true;
}

}  // namespace kestrune
