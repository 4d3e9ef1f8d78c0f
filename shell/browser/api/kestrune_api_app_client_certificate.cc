// The app's `select-client-certificate`: the script picks which of the
// user's certificates a server that asks for one is shown.
#include <memory>
#include <string_view>
#include <utility>

#include "net/cert/x509_certificate.h"
#include "shell/browser/api/kestrune_api_app.h"
#include "shell/browser/net/client_certificates.h"
#include "shell/common/gin_converters/net_converter.h"
#include "shell/common/gin_helper/arguments.h"
#include "shell/common/gin_helper/callback.h"
#include "shell/common/javascript_environment.h"
#include "shell/common/gin_converters/content_converter.h"

namespace kestrune::api {

namespace {

// Shared by the default choice and the script's callback; whichever takes
// an identity first answers, and the request is over.
struct ClientCertificateRequest {
  // Continue() takes a position in this list; position 0 is the default choice.
  std::vector<ClientIdentity> identities;
  // Doubles as the "not answered yet" flag: running it through std::move leaves it empty, so a
  // later Continue() or ContinueWithout() finds it null and does nothing.
  App::ClientCertificateCallback callback;

  void Continue(size_t index) {
    if (!callback || index >= identities.size())
      return;
    std::optional<std::vector<uint8_t>> key = ExportPrivateKey(identities[index]);
    // A reference into the certificate that `identities` still holds; the bytes are copied out
    // below, before the callback runs.
    const std::string& der = identities[index].certificate->der();
    if (!key) {
      // A certificate whose key cannot be had is shown as none.
      std::move(callback).Run(std::nullopt);
      return;
    }
    std::move(callback).Run(std::make_pair(
        std::vector<uint8_t>(der.begin(), der.end()), std::move(*key)));
  }
  void ContinueWithout() {
    if (callback)
      std::move(callback).Run(std::nullopt);
  }
};

// Runs when the script calls the function it was handed with the event. A null or missing argument
// answers "no certificate"; an object is matched by its `data` string against the identities on
// offer.
void OnSelection(std::shared_ptr<ClientCertificateRequest> request,
                 gin_helper::Arguments* args) {
  v8::Isolate* isolate = args->isolate();
  std::vector<v8::Local<v8::Value>> given;
  if (!args->GetRemaining(&given) || given.size() == 2 || given.empty() ||
      given[0]->IsNull()) {
    request->ContinueWithout();
    return;
  }
  v8::Local<v8::Value> chosen = given[0];
  if (!chosen->IsObject()) {
    args->ThrowError("Must pass valid certificate object.");
    return;
  }
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  v8::Local<v8::Value> data;
  std::string text;
  if (!chosen.As<v8::Object>()
           ->Get(context, gin::StringToV8(isolate, "data"))
           .ToLocal(&data) ||
      !data->IsString() || !gin::ConvertFromV8(isolate, data, &text)) {
    return;
  }
  // The text is tried as PEM first. If that yields nothing, the same bytes are tried as one bare
  // DER certificate.
  std::vector<scoped_refptr<net::X509Certificate>> parsed =
      net::X509Certificate::CreateCertificateListFromPEM(text);
  if (parsed.empty()) {
    if (scoped_refptr<net::X509Certificate> der =
            net::X509Certificate::CreateFromBytes(text)) {
      parsed.push_back(der);
    }
  }
  if (parsed.empty())
    return;
  // The DER bytes must be equal to those of an offered identity, so the script can pick from the
  // list but not bring in a certificate of its own. When the PEM text holds several certificates,
  // the first one decides.
  for (size_t i = 0; i < request->identities.size(); ++i) {
    if (request->identities[i].certificate->der() == parsed[0]->der()) {
      request->Continue(i);
      return;
    }
  }
}

}  // namespace

void App::SelectClientCertificate(content::WebContents* web_contents,
                                  const std::string& host_and_port,
                                  std::vector<ClientIdentity> identities,
                                  ClientCertificateCallback callback) {
  // Shared ownership, because the script may keep its function and call it long after this method
  // has returned.
  auto request = std::make_shared<ClientCertificateRequest>();
  request->identities = std::move(identities);
  request->callback = std::move(callback);
  std::vector<scoped_refptr<net::X509Certificate>> certificates;
  // The script is given the certificates alone; the identities, through which the key is exported,
  // stay in the request.
  for (const ClientIdentity& identity : request->identities)
    certificates.push_back(identity.certificate);
  v8::Isolate* isolate = JavascriptEnvironment::GetIsolate();
  v8::HandleScope handle_scope(isolate);
  const bool prevented =
      Emit("select-client-certificate", web_contents, host_and_port,
           certificates,
           gin_helper::CreateFunctionFromTranslater(
               isolate, base::BindRepeating(&OnSelection, request), true));
  // If a listener has already answered without preventing the default, the callback is empty by
  // now and this call has no effect.
  if (!prevented)
    request->Continue(0);
}

}  // namespace kestrune::api
