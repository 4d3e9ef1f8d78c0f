/*
 * Checks conversions between network records and JavaScript values: certificates, headers, request
 * bodies, redirects and host resolution parameters. Tables of cases convert a value, then compare
 * it as JSON or as one line of text, and for failures also check what the output keeps. Blobs and
 * chunked bodies are read through promises, with fake getters at the far end of the pipes. Those
 * tests depend on Settle() between an action and its check, because it delivers the pipes'
 * messages and runs the reactions. Objects reach the scripts as globals, so setting the same name
 * again replaces the earlier value.
 */
#include "shell/common/gin_converters/net_converter.h"

#include <string>
#include <utility>
#include <vector>

#include "base/files/file_path.h"
#include "base/files/file_util.h"
#include "base/strings/string_number_conversions.h"
#include "base/strings/string_util.h"
#include "gtest/gtest.h"
#include "mojo/public/cpp/bindings/receiver.h"
#include "mojo/public/cpp/bindings/receiver_set.h"
#include "net/base/net_errors.h"
#include "shell/browser/api/kestrune_api_data_pipe_holder.h"
#include "shell/browser/api/wrapper_lookups.h"
#include "shell/common/gin_helper/test_support/browser_v8_test.h"

namespace kestrune {
namespace {

// Leaf, intermediate and root, as made for the certificate store's tests.
std::vector<std::string> ChainDer() {
  // __FILE__ may be relative to the build directory, where the tests run;
  // file reads refuse paths that go up.
  base::FilePath path = base::MakeAbsoluteFilePath(base::FilePath(__FILE__))
                            .DirName()
                            .DirName()
                            .DirName()
                            .DirName()
                            .Append("platform/net/cert/test_data")
                            .Append("kestrune_chain.pem");
  std::string pem;
  // EXPECT and not ASSERT, because a fatal assertion cannot return from a function that has a
  // result. Callers must check the size again before they index the list.
  EXPECT_TRUE(base::ReadFileToString(path, &pem)) << path.value();
  std::vector<std::string> der;
  for (const auto& cert :
       net::X509Certificate::CreateCertificateListFromPEM(pem)) {
    der.push_back(cert->der());
  }
  EXPECT_EQ(3u, der.size());
  return der;
}

class NetConverterTest : public gin_helper::test::BrowserV8Test {
 protected:
  void SetUp() override {
    gin_helper::test::BrowserV8Test::SetUp();
    api::RegisterWrapperLookups();
    // With the explicit policy promise reactions wait for Settle(), so a test decides when they
    // run and can observe a read that is still pending.
    isolate()->SetMicrotasksPolicy(v8::MicrotasksPolicy::kExplicit);
  }

  void SetGlobal(const char* name, v8::Local<v8::Value> value) {
    ASSERT_FALSE(value.IsEmpty()) << name;
    context()
        ->Global()
        ->Set(context(), gin::StringToV8(isolate(), name), value)
        .Check();
  }

  std::string Json(v8::Local<v8::Value> value) {
    // Overwrites the global `v` on each call. JSON.stringify keeps the order in which such named
    // keys were added, so comparisons also pin the key order.
    SetGlobal("v", value);
    return RunScriptToString("JSON.stringify(v)");
  }

  v8::Local<v8::Value> Script(std::string_view source) {
    v8::Local<v8::Value> value = RunScript(source);
    // A source that throws by itself would otherwise look like a conversion failure, so the cases'
    // scripts must evaluate to a value.
    EXPECT_FALSE(value.IsEmpty()) << source;
    return value;
  }

  // Lets the pipes deliver, then runs the promises' reactions.
  void Settle() {
    // The order matters: pipe tasks resolve or reject the promises, and the checkpoint then runs
    // the reactions that scripts observe.
    RunUntilIdle();
    isolate()->PerformMicrotaskCheckpoint();
  }
};

// "name=value" of each line, joined by "|".
std::string Lines(const net::HttpResponseHeaders& headers) {
  std::vector<std::string> lines;
  for (const auto& [name, value] : headers.lines())
    lines.push_back(name + "=" + value);
  return base::JoinString(lines, "|");
}

// One text per element: "bytes:<bytes>", "file:<path>,<offset>,<length>,
// <seconds>" (length -1 for to the end), "pipe", "chunked".
std::string Describe(const network::ResourceRequestBody& body) {
  std::vector<std::string> parts;
  for (const network::DataElement& element : *body.elements()) {
    switch (element.type()) {
      case network::DataElement::Tag::kBytes: {
        const auto& bytes = element.As<network::DataElementBytes>().bytes();
        parts.push_back("bytes:" + std::string(bytes.begin(), bytes.end()));
        break;
      }
      case network::DataElement::Tag::kFile: {
        const auto& file = element.As<network::DataElementFile>();
        std::string length =
            file.length() == network::DataElementFile::kToEndOfFile
                ? "-1"
                : std::to_string(file.length());
        // The cast to whole seconds drops the fraction, so 1700000000.5 prints as 1700000000, and
        // an unset time prints as 0.
        parts.push_back(
            "file:" + file.path().value() + "," +
            std::to_string(file.offset()) + "," + length + "," +
            std::to_string(static_cast<int64_t>(
                file.expected_modification_time().InSecondsFSinceUnixEpoch())));
        break;
      }
      case network::DataElement::Tag::kDataPipe:
        parts.push_back("pipe");
        break;
      case network::DataElement::Tag::kChunkedDataPipe:
        parts.push_back("chunked");
        break;
    }
  }
  return base::JoinString(parts, "|");
}

TEST_F(NetConverterTest, SmallRecordsToJs) {
  v8::HandleScope scope(isolate());
  net::AuthChallengeInfo challenge;
  challenge.is_proxy = true;
  challenge.challenger = url::SchemeHostPort("https", "proxy.test", 8443);
  challenge.scheme = "basic";
  challenge.realm = "Staff only";

  net::RedirectInfo redirect;
  redirect.status_code = 307;
  redirect.new_method = "POST";
  // Parsing lower-cases the scheme and host and drops 443, the default port of https, which is why
  // the expected newUrl shows neither capitals nor a port.
  redirect.new_url = GURL("HTTPS://www.Example.com:443/next?a=1");
  // A site is a scheme plus a registrable domain. co.uk is a public suffix, so a.b.example.co.uk
  // shrinks to example.co.uk and the path is lost.
  redirect.new_site_for_cookies =
      net::SiteForCookies::FromUrl(GURL("https://a.b.example.co.uk/x"));
  redirect.new_referrer = "https://from.test/";
  redirect.insecure_scheme_was_upgraded = true;

  // The literal for v6 writes out its zeros to show that the output is the short form with "::".
  // The ports given to the end points below do not appear in the JavaScript form.
  net::IPAddress v4(10, 1, 2, 3), v6;
  ASSERT_TRUE(v6.AssignFromIPLiteral("2001:db8:0:0:0:0:0:7"));

  struct Case {
    const char* name;
    v8::Local<v8::Value> value;
    const char* json;
  } cases[] = {
      {"auth challenge", ConvertAuthChallengeInfoToJS(isolate(), challenge),
       R"({"isProxy":true,"scheme":"basic","host":"proxy.test",)"
       R"("port":8443,"realm":"Staff only"})"},
      {"http version",
       ConvertHttpVersionToJS(isolate(), net::HttpVersion(2, 65535)),
       R"({"major":2,"minor":65535})"},
      {"redirect", ConvertRedirectInfoToJS(isolate(), redirect),
       R"({"statusCode":307,"newMethod":"POST",)"
       R"("newUrl":"https://www.example.com/next?a=1",)"
       R"("newSiteForCookies":"https://example.co.uk/",)"
       R"("newReferrer":"https://from.test/",)"
       R"("insecureSchemeWasUpgraded":true,)"
       R"("isSignedExchangeFallbackRedirect":false})"},
      {"empty redirect", ConvertRedirectInfoToJS(isolate(), {}),
       R"({"statusCode":-1,"newMethod":"","newUrl":"",)"
       R"("newSiteForCookies":"","newReferrer":"",)"
       R"("insecureSchemeWasUpgraded":false,)"
       R"("isSignedExchangeFallbackRedirect":false})"},
      {"ipv4", ConvertIPEndPointToJS(isolate(), net::IPEndPoint(v4, 80)),
       R"({"address":"10.1.2.3","family":"ipv4"})"},
      {"ipv6", ConvertIPEndPointToJS(isolate(), net::IPEndPoint(v6, 443)),
       R"({"address":"2001:db8::7","family":"ipv6"})"},
      {"unspecified", ConvertIPEndPointToJS(isolate(), net::IPEndPoint()),
       R"({"address":"","family":"unspec"})"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.json, Json(c.value)) << c.name;
}

TEST_F(NetConverterTest, CertificateFromPEMFixture) {
  v8::HandleScope scope(isolate());
  std::vector<std::string> der = ChainDer();
  ASSERT_EQ(3u, der.size());
  // Leaf first, then its issuers in the order the chain climbs, since the nesting of issuerCert
  // follows this order.
  auto leaf = net::X509Certificate::CreateFromBytesWithIntermediates(
      der[0], {der[1], der[2]});
  ASSERT_TRUE(leaf);
  SetGlobal("c", ConvertX509CertificateToJS(isolate(), leaf));

  // The expressions run in order on one shared object. The last one assigns to subjectName, so a
  // case that reads that name has to come before it.
  struct Case {
    const char* expression;
    std::string expected;
  } cases[] = {
      {"Object.keys(c).join()",
       "data,issuer,issuerName,subject,subjectName,serialNumber,validStart,"
       "validExpiry,fingerprint,issuerCert"},
      {"c.data", leaf->GetPEMEncoded()},
      {"JSON.stringify(c.subject)",
       R"({"commonName":"app.kestrune.test",)"
       R"("organizations":["Kestrune Apps","Other Apps"],)"
       R"("organizationUnits":["Desktop","Web"],)"
       R"("locality":"Dunedin","state":"Otago","country":"NZ"})"},
      {"c.subjectName", "app.kestrune.test"},
      // No common name: the first organization names the issuer.
      {"c.issuerName", "Kestrune Intermediates"},
      {"JSON.stringify(c.issuer.organizations)",
       R"(["Kestrune Intermediates","Second Org"])"},
      {"c.serialNumber", "00C0FFEE"},
      {"c.validStart", "1709296200"},
      {"c.validExpiry", "1772368200"},
      {"c.fingerprint", "sha256/TwRW+798ikr/gCQlSJ8h7tb5HFpBfrrSNmR1BDFp4Gk="},
      // The chain nests: leaf -> intermediate -> root, and no further.
      {"c.issuerCert.subjectName", "Kestrune Intermediates"},
      {"c.issuerCert.serialNumber", "008F3A"},
      {"c.issuerCert.fingerprint",
       "sha256/IrCHy1DvmsBk61YduEGs9MNumzgAPUMRLlwHGKRidXk="},
      {"c.issuerCert.issuerCert.subjectName", "Kestrune Test Root CA"},
      {"c.issuerCert.issuerCert.serialNumber", "01"},
      {"'issuerCert' in c.issuerCert.issuerCert", "false"},
      // Ordinary properties.
      {"c.subjectName = 'x'; c.subjectName", "x"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.expected, RunScriptToString(c.expression)) << c.expression;

  // The first intermediate decides what follows. Junk in first place hides the good root behind
  // it, so issuerCert is missing; the root alone is taken as issuerCert even though the leaf names
  // another issuer.
  struct Chain {
    const char* name;
    std::vector<std::string> intermediates;
    const char* expression;
    const char* expected;
  } chains[] = {
      {"no intermediates", {}, "'issuerCert' in c", "false"},
      // An intermediate that is not a certificate is left out.
      {"bad intermediate", {"junk", der[2]}, "'issuerCert' in c", "false"},
      {"one intermediate",
       {der[2]},
       "c.issuerCert.subjectName",
       "Kestrune Test Root CA"},
  };
  for (const Chain& chain : chains) {
    SetGlobal("c", ConvertX509CertificateToJS(
                       isolate(),
                       net::X509Certificate::CreateFromBytesWithIntermediates(
                           der[0], chain.intermediates)));
    EXPECT_EQ(chain.expected, RunScriptToString(chain.expression))
        << chain.name;
  }
  // A missing certificate is null in JavaScript, not an object with empty fields.
  EXPECT_TRUE(ConvertX509CertificateToJS(isolate(), nullptr)->IsNull());

  CertVerifyRequest request;
  request.host_name = "app.kestrune.test";
  request.default_result = net::ErrorToString(-202);
  request.error_code = -202;
  request.certificate = leaf;
  // The root serves as the validated certificate so that it cannot be mistaken for the leaf: the
  // two subject names differ in the expected text.
  request.validated_certificate = net::X509Certificate::CreateFromBytes(der[2]);
  SetGlobal("r", ConvertRequestParamsToJS(isolate(), request));
  EXPECT_EQ(
      "hostname,certificate,validatedCertificate,isIssuedByKnownRoot,"
      "verificationResult,errorCode|app.kestrune.test|app.kestrune.test|"
      "Kestrune Test Root CA|false|net::ERR_CERT_AUTHORITY_INVALID|-202",
      RunScriptToString("[Object.keys(r).join(), r.hostname, "
                        "r.certificate.subjectName, "
                        "r.validatedCertificate.subjectName, "
                        "r.isIssuedByKnownRoot, r.verificationResult, "
                        "r.errorCode].join('|')"));
}

TEST_F(NetConverterTest, ResponseHeadersToJs) {
  v8::HandleScope scope(isolate());
  auto headers = base::MakeRefCounted<net::HttpResponseHeaders>();
  // Two spellings are added around another header. The result has one lower-case name holding both
  // values in the order added, and content-type comes first although it was added second.
  headers->AddHeader("Set-Cookie", "a");
  headers->AddHeader("Content-Type", "x");
  headers->AddHeader("set-cookie", "b");
  EXPECT_EQ(R"({"content-type":["x"],"set-cookie":["a","b"]})",
            Json(ConvertHttpResponseHeadersToJS(isolate(), headers.get())));
  EXPECT_EQ("{}", Json(ConvertHttpResponseHeadersToJS(isolate(), nullptr)));
}

// Values become strings as JavaScript would turn them: 5 gives "5", an object "[object Object]",
// and an array one line per element, so an empty array adds none. Symbol keys and non-enumerable
// properties are passed over.
TEST_F(NetConverterTest, ResponseHeadersFromJs) {
  v8::HandleScope scope(isolate());
  struct Case {
    const char* source;
    bool ok;
    const char* lines;  // After the line "Existing=1".
  } cases[] = {
      {"({'Set-Cookie': ['a=1', 'b=2']})", true,
       "Existing=1|Set-Cookie=a=1|Set-Cookie=b=2"},
      {"({'X-Count': 5, 'X-Flag': true, 'X-Obj': {}})", true,
       "Existing=1|X-Count=5|X-Flag=true|X-Obj=[object Object]"},
      {"({})", true, "Existing=1"},
      // An existing name is added to, not replaced.
      {"({Existing: '2'})", true, "Existing=1|Existing=2"},
      {"({'X-Empty': []})", true, "Existing=1"},
      {"({[Symbol('s')]: 'x', 7: 'seven'})", true, "Existing=1|7=seven"},
      {"Object.defineProperty({}, 'Hidden', {value: 'x'})", true, "Existing=1"},
      // Failures keep the lines read before them.
      {"({A: 'a', get B() { throw new Error('no'); }, C: 'c'})", false,
       "Existing=1|A=a"},
      {"({A: ['a', {toString() { throw 1; }}, 'c']})", false, "Existing=1|A=a"},
      {"({A: {toString() { throw 1; }}})", false, "Existing=1"},
      {"({A: Symbol('s')})", false, "Existing=1"},
      {"'text'", false, "Existing=1"},
      {"null", false, "Existing=1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    auto headers = base::MakeRefCounted<net::HttpResponseHeaders>();
    headers->AddHeader("Existing", "1");
    // Getters and toString() in some cases throw. The conversion has to report that by returning
    // false and leave no exception for its caller; this TryCatch would hold one that escaped.
    v8::TryCatch try_catch(isolate());
    EXPECT_EQ(c.ok, ConvertHttpResponseHeadersFromJS(
                        isolate(), Script(c.source), headers.get()));
    EXPECT_FALSE(try_catch.HasCaught());
    // Compared after failures as well: properties are taken in order, so when B throws, A is
    // already added and C is not reached.
    EXPECT_EQ(c.lines, Lines(*headers));
  }
}

// Unlike response headers, values that are not strings are dropped and not stringified: X-Number
// with 5 and X-Null vanish while the call still succeeds.
TEST_F(NetConverterTest, RequestHeaders) {
  v8::HandleScope scope(isolate());
  struct Case {
    const char* source;
    bool ok;
    const char* json;  // Of the headers after "Accept: */*".
  } cases[] = {
      {"({'User-Agent': 'k', 'X-Number': 5, 'X-Null': null})", true,
       R"({"Accept":"*/*","User-Agent":"k"})"},
      // Names match case-insensitively; the first spelling stays.
      {"({accept: 'text/html'})", true, R"({"Accept":"text/html"})"},
      {"({})", true, R"({"Accept":"*/*"})"},
      {"['a']", false, R"({"Accept":"*/*"})"},
      {"'Accept: x'", false, R"({"Accept":"*/*"})"},
      {"undefined", false, R"({"Accept":"*/*"})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    net::HttpRequestHeaders headers;
    // This header shows two rules: it is kept when the input fails or does not name it, and
    // replaced when "accept" is given in lower case.
    headers.SetHeader("Accept", "*/*");
    EXPECT_EQ(c.ok, ConvertHttpRequestHeadersFromJS(isolate(), Script(c.source),
                                                    &headers));
    EXPECT_EQ(c.json, Json(ConvertHttpRequestHeadersToJS(isolate(), headers)));
  }
}

// An array gets a new body, which on failure holds the elements read so far; a non-array leaves
// the caller's body in place. Blob elements are skipped, a file needs filePath, and a string
// offset counts as absent and gives 0, while fractional numbers, an offset of -1 or a length of -2
// fail.
TEST_F(NetConverterTest, RequestBodyFromJs) {
  v8::HandleScope scope(isolate());
  struct Case {
    const char* source;
    bool ok;
    const char* body;  // Describe() of the output; "old" when unchanged.
  } cases[] = {
      {"[{type: 'rawData', bytes: new Uint8Array([97, 98, 99])}]", true,
       "bytes:abc"},
      {"[{type: 'rawData', bytes: 'abc'}]", false, ""},
      {"[{type: 'rawData'}]", false, ""},
      {"[{type: 'blob', blobUUID: 'x'}, {type: 'file', filePath: '/p'}]", true,
       "file:/p,0,-1,0"},
      {"[{type: 'file', filePath: '/p', offset: 5, length: 10,"
       "  modificationTime: 1700000000.5}]",
       true, "file:/p,5,10,1700000000"},
      // Offsets and lengths past 4 GiB keep their values.
      {"[{type: 'file', filePath: '/big', offset: 3000000000,"
       "  length: 4294967301}]",
       true, "file:/big,3000000000,4294967301,0"},
      {"[{type: 'file', filePath: '/p', offset: 0, length: -1}]", true,
       "file:/p,0,-1,0"},
      {"[{type: 'file', filePath: '/p', offset: -1}]", false, ""},
      {"[{type: 'file', filePath: '/p', length: -2}]", false, ""},
      {"[{type: 'file', filePath: '/p', offset: 1.5}]", false, ""},
      {"[{type: 'file', filePath: '/p', offset: 2 ** 60}]", false, ""},
      {"[{type: 'file', filePath: '/p', offset: '7'}]", true, "file:/p,0,-1,0"},
      {"[{type: 'file', file: '/p'}]", false, ""},
      // What was read before a failure stays in the new body.
      {"[{type: 'rawData', bytes: new Uint8Array([65])}, 42]", false,
       "bytes:A"},
      {"[{bytes: new Uint8Array([65])}]", false, ""},
      {"[]", true, ""},
      {"({type: 'rawData'})", false, "old"},
      {"'x'", false, "old"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    // This second reference keeps the old body alive, so its address cannot be reused by a new one
    // and mislead the pointer comparison below.
    auto old_body = base::MakeRefCounted<network::ResourceRequestBody>();
    scoped_refptr<network::ResourceRequestBody> body = old_body;
    EXPECT_EQ(c.ok, ConvertResourceRequestBodyFromJS(isolate(),
                                                     Script(c.source), &body));
    ASSERT_TRUE(body);
    // Both the old body and a new one without elements describe as an empty string, so the pointer
    // has to be compared to tell them apart. The string_view makes this test compare text, not
    // addresses.
    if (std::string_view(c.body) == "old")
      EXPECT_EQ(old_body, body);
    else
      EXPECT_EQ(c.body, Describe(*body));
  }
}

class FakeDataPipeGetter : public network::mojom::DataPipeGetter {
 public:
  // Answers without writing: the producer handle closes when the call returns, and the size 5 is
  // just a claim. With kVanish the receivers are cleared while the callback is still held, since
  // mojo checks that a reply is not dropped while its pipe is open.
  void Read(mojo::ScopedDataPipeProducerHandle pipe,
            ReadCallback callback) override {
    reads++;
    if (status != kVanish) std::move(callback).Run(status, 5);
    else receivers.Clear();
  }
  void Clone(
      mojo::PendingReceiver<network::mojom::DataPipeGetter> receiver) override {
    receivers.Add(this, std::move(receiver));
  }

  // Its size is the number of pipe ends still connected, which UploadDataToJs uses to see that the
  // holder has a clone.
  mojo::ReceiverSet<network::mojom::DataPipeGetter> receivers;
  // Goes away without answering.
  static constexpr int32_t kVanish = 1;
  // The status to report, 0 or a net error. Net errors are negative, so kVanish can be 1 without a
  // clash.
  int32_t status = 0;
  int reads = 0;
};

// A holder of a blob served by `getter`, as the upload-data conversion
// makes one.
gin::Handle<api::DataPipeHolder> HolderOf(v8::Isolate* isolate,
                                          FakeDataPipeGetter& getter) {
  mojo::PendingRemote<network::mojom::DataPipeGetter> remote;
  getter.receivers.Add(&getter, remote.InitWithNewPipeAndPassReceiver());
  network::DataElement element{network::DataElementDataPipe(std::move(remote))};
  return api::DataPipeHolder::Create(isolate, element);
}

TEST_F(NetConverterTest, BlobsThatCannotBeReadReject) {
  v8::HandleScope scope(isolate());
  FakeDataPipeGetter failing;
  failing.status = net::ERR_FAILED;
  FakeDataPipeGetter vanishing;
  vanishing.status = FakeDataPipeGetter::kVanish;
  gin::Handle<api::DataPipeHolder> first = HolderOf(isolate(), failing);
  gin::Handle<api::DataPipeHolder> second = HolderOf(isolate(), vanishing);
  // Ids are decimal and count up.
  int first_id = 0;
  // The ids are compared as numbers relative to each other, so the test does not depend on how
  // many holders were made before it.
  ASSERT_TRUE(base::StringToInt(first->id(), &first_id));
  EXPECT_EQ(base::NumberToString(first_id + 1), second->id());

  // The third read is asked for before the first has settled, so it is refused because the holder
  // was already used, not because the first read failed.
  v8::Local<v8::Promise> reads[] = {first->ReadAll(isolate()),
                                    second->ReadAll(isolate()),
                                    // A holder is read once.
                                    first->ReadAll(isolate())};
  Settle();
  // Still one: the repeated read was rejected without asking the getter again.
  EXPECT_EQ(1, failing.reads);
  EXPECT_EQ(1, vanishing.reads);
  for (v8::Local<v8::Promise> read : reads) {
    // Result() may be asked of a settled promise only, so a pending one has to end the test here.
    ASSERT_EQ(v8::Promise::kRejected, read->State());
    SetGlobal("e", read->Result());
    EXPECT_EQ("Could not get blob data", RunScriptToString("e.message"));
  }
}

TEST_F(NetConverterTest, UploadDataToJs) {
  v8::HandleScope scope(isolate());
  FakeDataPipeGetter blob;
  mojo::PendingRemote<network::mojom::DataPipeGetter> blob_remote;
  blob.receivers.Add(&blob, blob_remote.InitWithNewPipeAndPassReceiver());

  auto body = base::MakeRefCounted<network::ResourceRequestBody>();
  body->AppendBytes({'h', 'i'});
  // Chosen to exceed 32 bits: 3000000000 is above 2147483647, the largest signed value, and
  // 5000000000 above 4294967295, the largest unsigned one.
  body->AppendFileRange(base::FilePath("/tmp/large file"), 3000000000ull,
                        5000000000ull,
                        base::Time::FromSecondsSinceUnixEpoch(1.5));
  body->AppendFileRange(base::FilePath("/tmp/all"), 0,
                        network::DataElementFile::kToEndOfFile, base::Time());
  body->AppendDataPipe(std::move(blob_remote));

  network::ResourceRequest request;
  request.method = "POST";
  request.url = GURL("http://Example.test/up");
  request.referrer = GURL("http://example.test/form");
  request.headers.SetHeader("Content-Type", "text/plain");
  request.request_body = body;
  SetGlobal("r", ConvertResourceRequestToJS(isolate(), request));

  struct Case {
    const char* expression;
    const char* expected;
  } cases[] = {
      {"Object.keys(r).join()", "method,url,referrer,headers,uploadData"},
      {"[r.method, r.url, r.referrer].join()",
       "POST,http://example.test/up,http://example.test/form"},
      {"JSON.stringify(r.headers)", R"({"Content-Type":"text/plain"})"},
      {"r.uploadData.length", "4"},
      {"r.uploadData[0].type + ':' + "
       "String.fromCharCode(...r.uploadData[0].bytes)",
       "rawData:hi"},
      {"JSON.stringify(r.uploadData[1])",
       R"({"type":"file","file":"/tmp/large file",)"
       R"("filePath":"/tmp/large file","offset":3000000000,)"
       R"("length":5000000000,"modificationTime":1.5})"},
      {"[r.uploadData[2].offset, r.uploadData[2].length].join()", "0,-1"},
      {"[r.uploadData[3].type, /^[1-9][0-9]*$/.test(r.uploadData[3].blobUUID)]"
       ".join()",
       "blob,true"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.expected, RunScriptToString(c.expression)) << c.expression;

  // The holder is found by its id, and the body keeps a getter of its own:
  // the holder has a clone.
  std::string id = RunScriptToString("r.uploadData[3].blobUUID");
  // The blobUUID is a lookup key and not a copy of the data: it leads to the very object that
  // script sees as dataPipe.
  gin::Handle<api::DataPipeHolder> holder =
      api::DataPipeHolder::From(isolate(), id);
  ASSERT_FALSE(holder.IsEmpty());
  EXPECT_TRUE(holder.ToV8()->StrictEquals(Script("r.uploadData[3].dataPipe")));
  EXPECT_TRUE((*body->elements_mutable())[3]
                  .As<network::DataElementDataPipe>()
                  .has_data_pipe_getter());
  // The clone request travels over a pipe, so it must be delivered before the receivers are
  // counted: one for the body and one for the holder's clone.
  Settle();
  EXPECT_EQ(2u, blob.receivers.size());

  // Converting the body back reads what the application can give.
  scoped_refptr<network::ResourceRequestBody> back;
  // The four elements come back as three, since blobs are skipped on the way in. The fractional
  // time 1.5 reads as 1 because Describe() drops the fraction.
  ASSERT_TRUE(ConvertResourceRequestBodyFromJS(isolate(),
                                               Script("r.uploadData"), &back));
  EXPECT_EQ(
      "bytes:hi|file:/tmp/large file,3000000000,5000000000,1|"
      "file:/tmp/all,0,-1,0",
      Describe(*back));

  // Without a body the uploadData key is left out altogether, while converting a null body by
  // itself gives null.
  request.request_body = nullptr;
  SetGlobal("r", ConvertResourceRequestToJS(isolate(), request));
  EXPECT_EQ("method,url,referrer,headers",
            RunScriptToString("Object.keys(r).join()"));
  EXPECT_TRUE(ConvertResourceRequestBodyToJS(isolate(), nullptr)->IsNull());
}

TEST_F(NetConverterTest, ResolveHostParameters) {
  v8::HandleScope scope(isolate());
  using Params = network::mojom::ResolveHostParameters;
  struct Case {
    const char* source;
    bool ok;
    network::mojom::DnsQueryType query_type = {};
    Params::Source source_value = {};
    Params::CacheUsage cache_usage = {};
    network::mojom::SecureDnsPolicy secure_dns_policy = {};
  } cases[] = {
      {"({})", true, network::mojom::DnsQueryType::kUnspecified,
       Params::Source::kAny, Params::CacheUsage::kAllowed,
       network::mojom::SecureDnsPolicy::kAllow},
      {"({queryType: 'AAAA', source: 'mdns', cacheUsage: 'staleAllowed',"
       "  secureDnsPolicy: 'disable'})",
       true, network::mojom::DnsQueryType::kAAAA, Params::Source::kMulticastDns,
       Params::CacheUsage::kStaleAllowed,
       network::mojom::SecureDnsPolicy::kDisable},
      {"({queryType: 'A', source: 'localOnly', cacheUsage: 'disallowed'})",
       true, network::mojom::DnsQueryType::kA, Params::Source::kLocalOnly,
       Params::CacheUsage::kDisallowed,
       network::mojom::SecureDnsPolicy::kAllow},
      // Names match exactly; anything else keeps the default.
      {"({queryType: 'aaaa', source: 'DNS', cacheUsage: 1,"
       "  secureDnsPolicy: null})",
       true, network::mojom::DnsQueryType::kUnspecified, Params::Source::kAny,
       Params::CacheUsage::kAllowed, network::mojom::SecureDnsPolicy::kAllow},
      {"({get source() { throw new Error('x'); }, queryType: 'A'})", true,
       network::mojom::DnsQueryType::kA, Params::Source::kAny,
       Params::CacheUsage::kAllowed, network::mojom::SecureDnsPolicy::kAllow},
      {"'A'", false},
      {"undefined", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    auto old_params = std::make_unique<Params>();
    // A value no successful case expects. It must survive a failed conversion, while the kAny
    // expected for an empty object shows that a successful one does not carry the old record's
    // values over.
    old_params->source = Params::Source::kSystem;
    // Taken before the move below empties old_params; it is compared as an address to show that a
    // failure keeps the same object.
    const Params* old_pointer = old_params.get();
    network::mojom::ResolveHostParametersPtr params = std::move(old_params);
    // A getter that throws counts as a missing key, and its exception must not reach the caller.
    v8::TryCatch try_catch(isolate());
    EXPECT_EQ(c.ok, ConvertMojomResolveHostParametersFromJS(
                        isolate(), Script(c.source), &params));
    EXPECT_FALSE(try_catch.HasCaught());
    ASSERT_TRUE(params);
    if (!c.ok) {
      EXPECT_EQ(old_pointer, params.get());
      EXPECT_EQ(Params::Source::kSystem, params->source);
      continue;
    }
    EXPECT_EQ(c.query_type, params->dns_query_type);
    EXPECT_EQ(c.source_value, params->source);
    EXPECT_EQ(c.cache_usage, params->cache_usage);
    EXPECT_EQ(c.secure_dns_policy, params->secure_dns_policy);
  }
}

// The far end of a chunked body, driven by the test.
class FakeChunkedGetter : public network::mojom::ChunkedDataPipeGetter {
 public:
  // Returns the end that goes into a body. The disconnect handler runs when that end closes, so
  // stream_gone reports that the other side let go; Disconnect() closes this side and does not set
  // it.
  mojo::PendingRemote<network::mojom::ChunkedDataPipeGetter> Bind() {
    auto remote = receiver_.BindNewPipeAndPassRemote();
    receiver_.set_disconnect_handler(
        base::BindOnce([](bool* gone) { *gone = true; }, &stream_gone));
    return remote;
  }

  bool stream_gone = false;

  void GetSize(GetSizeCallback callback) override {
    // Held until ReplySize(), which lets a test place the size before, between or after the data.
    size_callback_ = std::move(callback);
  }
  void StartReading(mojo::ScopedDataPipeProducerHandle pipe) override {
    producer_ = std::move(pipe);
  }

  void Write(const std::string& text) {
    // StartReading() fills this in, so a test has to read and settle before it writes.
    ASSERT_TRUE(producer_.is_valid()) << "reading has not started";
    uint32_t size = static_cast<uint32_t>(text.size());
    ASSERT_EQ(MOJO_RESULT_OK,
              producer_->WriteData(text.data(), &size,
                                   MOJO_WRITE_DATA_FLAG_ALL_OR_NONE));
  }
  void ReplySize(int32_t status, uint64_t size) {
    ASSERT_TRUE(size_callback_) << "the size was not asked for";
    std::move(size_callback_).Run(status, size);
  }
  void CloseProducer() { producer_.reset(); }
  void Disconnect() { receiver_.reset(); }

 private:
  mojo::Receiver<network::mojom::ChunkedDataPipeGetter> receiver_{this};
  GetSizeCallback size_callback_;
  mojo::ScopedDataPipeProducerHandle producer_;
};

class ChunkedStreamTest : public NetConverterTest {
 protected:
  void SetUp() override {
    NetConverterTest::SetUp();
    NewStream();
  }

  // Streams watch descriptors on the thread's main context, which outlives
  // the test: none may be left when the isolate goes.
  void TearDown() override {
    {
      v8::HandleScope scope(isolate());
      // The globals that can hold a stream are cleared, in a handle scope that ends before the
      // collection, since a remaining reference or handle would keep the stream alive.
      RunScript("s = upload = globalThis.early = globalThis.again = null");
    }
    // The body goes with the last stream over it, and with the body the
    // getter's pipe, started or not.
    body_ = nullptr;
    CollectGarbage();
    // The collection closes the pipe, but the far end learns of it when its disconnect task runs,
    // which needs this turn of the loop.
    Settle();
    EXPECT_TRUE(getter_->stream_gone);
    NetConverterTest::TearDown();
  }

  // A new body over a new getter, shown to JavaScript as `upload`, its
  // stream as `s`; `track(n)` reads into a new n-byte view.
  void NewStream() {
    getter_ = std::make_unique<FakeChunkedGetter>();
    body_ = base::MakeRefCounted<network::ResourceRequestBody>();
    body_->SetToChunkedDataPipe(getter_->Bind());
    v8::HandleScope scope(isolate());
    SetGlobal("upload", UploadDataToV8(isolate(), body_));
    // `track` remembers the index of its view, so outcomes land beside their reads in whichever
    // order they settle. A result reads ok:count:text, with just the delivered bytes, or
    // error:message; "other:" would reveal a rejection that is not an Error.
    RunScript(
        "globalThis.s = upload[0].body;"
        "globalThis.views = []; globalThis.results = [];"
        "globalThis.track = (n) => {"
        "  const i = views.length;"
        "  views.push(new Uint8Array(n));"
        "  s.read(views[i]).then("
        "      (k) => results[i] = 'ok:' + k + ':' +"
        "          String.fromCharCode(...views[i].subarray(0, k)),"
        "      (e) => results[i] = (e instanceof Error ? 'error:' : 'other:') +"
        "          e.message);"
        "};");
  }

  // Each read's outcome, "pending" while it waits.
  std::string Results() {
    // Walks the views, not the results, because a waiting read has left no entry yet.
    return RunScriptToString(
        "views.map((v, i) => results[i] ?? 'pending').join('|')");
  }

  std::unique_ptr<FakeChunkedGetter> getter_;
  scoped_refptr<network::ResourceRequestBody> body_;
};

TEST_F(ChunkedStreamTest, Reads) {
  // The data and the size are driven apart, because a stream has to cope with either arriving
  // first. In the second case 9 bytes are announced after 5 were read, so 4 of the 8 later bytes
  // are delivered and the following reads report the end with 0.
  enum Kind { kRead, kWrite, kSize, kCloseProducer, kDisconnect };
  struct Step {
    Kind kind;
    int number = 0;         // Read: view size. Size: status.
    // kSize steps must set this, since std::stoull throws on an empty string.
    std::string text = {};  // Write: bytes. Size: the size in decimal.
  };
  // The end is reported as 0 bytes when the count matches the size; 3 bytes of an announced 5, or
  // 5 of an announced 3, end in ERR_FAILED. A read that already delivered bytes keeps its success.
  struct Case {
    const char* name;
    std::vector<Step> steps;
    const char* results;
  } cases[] = {
      {"size 0 and closed at once",
       {{kRead, 8}, {kSize, 0, "0"}, {kCloseProducer}},
       "ok:0:"},
      {"data, then the size caps the read, then the end stays the end",
       {{kRead, 10},
        {kWrite, 0, "hello"},
        {kSize, 0, "9"},
        {kWrite, 0, "abcdefgh"},
        {kRead, 10},
        {kRead, 10},
        {kRead, 10}},
       "ok:5:hello|ok:4:abcd|ok:0:|ok:0:"},
      {"a second read while one waits fails; the first still completes",
       {{kRead, 4}, {kRead, 4}, {kWrite, 0, "xy"}},
       "ok:2:xy|error:Another read of this stream is still pending"},
      {"the getter goes away before the size",
       {{kRead, 4}, {kDisconnect}, {kRead, 4}},
       "error:net::ERR_FAILED|error:net::ERR_FAILED"},
      {"the getter goes away after the size",
       {{kRead, 4},
        {kSize, 0, "2"},
        {kWrite, 0, "ab"},
        {kDisconnect},
        {kRead, 4}},
       "ok:2:ab|ok:0:"},
      {"the size reply is an error",
       {{kRead, 4}, {kSize, -7, "0"}, {kRead, 4}},
       "error:net::ERR_TIMED_OUT|error:net::ERR_TIMED_OUT"},
      {"a size reply claiming to be pending is a failure",
       {{kRead, 4}, {kSize, -1, "0"}, {kRead, 4}},
       "error:net::ERR_FAILED|error:net::ERR_FAILED"},
      {"the producer closes first, everything was there",
       {{kRead, 8},
        {kWrite, 0, "abc"},
        {kRead, 8},
        {kCloseProducer},
        {kSize, 0, "3"},
        {kRead, 8}},
       "ok:3:abc|ok:0:|ok:0:"},
      {"the producer closes first, bytes are missing",
       {{kRead, 8},
        {kWrite, 0, "abc"},
        {kRead, 8},
        {kCloseProducer},
        {kSize, 0, "5"},
        {kRead, 8}},
       "ok:3:abc|error:net::ERR_FAILED|error:net::ERR_FAILED"},
      {"the producer closes short of a known size",
       {{kRead, 8},
        {kSize, 0, "5"},
        {kWrite, 0, "abc"},
        {kCloseProducer},
        {kRead, 8}},
       "ok:3:abc|error:net::ERR_FAILED"},
      {"more bytes than the size",
       {{kRead, 8}, {kWrite, 0, "abcde"}, {kSize, 0, "3"}, {kRead, 8}},
       "ok:5:abcde|error:net::ERR_FAILED"},
      {"an empty view takes nothing and is not the end",
       {{kRead, 0}, {kWrite, 0, "ab"}, {kRead, 4}},
       "error:net::ERR_INVALID_ARGUMENT|ok:2:ab"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NewStream();
    v8::HandleScope scope(isolate());
    for (const Step& step : c.steps) {
      switch (step.kind) {
        case kRead:
          RunScript("track(" + std::to_string(step.number) + ")");
          break;
        case kWrite:
          getter_->Write(step.text);
          break;
        case kSize:
          getter_->ReplySize(step.number, std::stoull(step.text));
          break;
        case kCloseProducer:
          getter_->CloseProducer();
          break;
        case kDisconnect:
          getter_->Disconnect();
          break;
      }
      // Settling after each step fixes the order in which the stream sees them; the size and the
      // data use separate pipes, between which no order is promised.
      Settle();
    }
    EXPECT_EQ(c.results, Results());
  }
}

TEST_F(ChunkedStreamTest, StartedBodyShowsAnEmptyBytesElement) {
  v8::HandleScope scope(isolate());
  EXPECT_EQ("stream", RunScriptToString("upload[0].type"));
  // A second stream over the same element, made before any read.
  SetGlobal("early", UploadDataToV8(isolate(), body_));
  // Starting to read takes the pipe out of the body, so a conversion made afterwards has no stream
  // to offer and gives zero bytes instead.
  RunScript("track(4)");
  Settle();
  SetGlobal("again", UploadDataToV8(isolate(), body_));
  EXPECT_EQ("rawData,0", RunScriptToString("[again[0].type, "
                                           "again[0].bytes.length].join()"));
  // The early stream finds its element taken instead of waiting for ever.
  RunScript(
      "early[0].body.read(new Uint8Array(4)).catch("
      "    (e) => globalThis.early_result = e.message)");
  Settle();
  EXPECT_EQ("net::ERR_FAILED", RunScriptToString("early_result"));
  // The refused stream did not disturb the one that owns the pipe: it still waits, as neither data
  // nor a size was sent.
  EXPECT_EQ("pending", Results());
}

// These calls throw at once instead of returning a rejected promise, and RunScriptToString shows
// the exception's text.
TEST_F(ChunkedStreamTest, BadCalls) {
  v8::HandleScope scope(isolate());
  struct Case {
    const char* source;
    const char* expected;
  } cases[] = {
      {"s.read([1, 2, 3])",
       "<exception: TypeError: Error processing argument at index 0, "
       "conversion failure from object>"},
      {"s.read()", "<exception: TypeError: Insufficient number of arguments.>"},
      {"s.read.call({}, new Uint8Array(1))",
       "<exception: TypeError: Illegal invocation: Function must be called "
       "on an object of type ChunkedDataPipeReadableStream>"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.expected, RunScriptToString(c.source)) << c.source;
  // None of them started the stream.
  EXPECT_EQ("stream", RunScriptToString("upload[0].type"));
  // Asks the body as well as the JavaScript object: a started read would have left an element of
  // bytes here in place of the chunked pipe.
  EXPECT_EQ(network::DataElement::Tag::kChunkedDataPipe,
            (*body_->elements_mutable())[0].type());
}

TEST_F(ChunkedStreamTest, CollectedWhileReadingDropsTheRead) {
  {
    // The scope ends before the collection, as a handle left from the script could keep the stream
    // alive. `views` stays, so Results() can still list the read.
    v8::HandleScope scope(isolate());
    RunScript("track(4); s = null; upload = null;");
    Settle();
  }
  CollectGarbage();
  // The stream and its getter are gone: the far end sees the disconnect,
  // and nothing touches the dropped read.
  Settle();
  // body_ is still held here, yet the getter is disconnected: starting the read moved the pipe out
  // of the body into the stream.
  EXPECT_TRUE(getter_->stream_gone);
  v8::HandleScope scope(isolate());
  // The promise is neither resolved nor rejected; a script waiting on it hears nothing more.
  EXPECT_EQ("pending", Results());
}

}  // namespace
}  // namespace kestrune
