/*
 * Turns each verification the network service asks about into a CertVerifyRequest and hands it to
 * one stored procedure, together with a callback for the result. Bind creates the holder and its
 * pipe in one step and gives out only the remote end, so its caller never owns the holder.
 */
#include "shell/browser/net/cert_verify_proc_holder.h"

#include <memory>
#include <string_view>
#include <utility>

#include "mojo/public/cpp/bindings/self_owned_receiver.h"
#include "net/base/net_errors.h"
#include "net/cert/x509_certificate.h"

namespace kestrune {

CertVerifyProcHolder::CertVerifyProcHolder(VerifyProcedure proc)
    : proc_(std::move(proc)) {}

CertVerifyProcHolder::~CertVerifyProcHolder() = default;

// static
mojo::PendingRemote<network::mojom::CertVerifierClient>
CertVerifyProcHolder::Bind(VerifyProcedure proc) {
  mojo::PendingRemote<network::mojom::CertVerifierClient> remote;
  mojo::SelfOwnedReceiver<network::mojom::CertVerifierClient>::Create(
      std::make_unique<CertVerifyProcHolder>(std::move(proc)),
      remote.InitWithNewPipeAndPassReceiver());
  return remote;
}

void CertVerifyProcHolder::Verify(int32_t default_error,
                                  const std::vector<uint8_t>& certificate_der,
                                  const std::string& hostname,
                                  bool is_issued_by_known_root,
                                  VerifyCallback callback) {
  CertVerifyRequest request;
  request.host_name = hostname;
  request.default_result = net::ErrorToString(default_error);
  request.error_code = default_error;
  // The string_view only borrows the bytes for this call. DER that does not parse leaves the
  // certificate null, and the procedure is still run.
  request.certificate = net::X509Certificate::CreateFromBytes(std::string_view(
      reinterpret_cast<const char*>(certificate_der.data()),
      certificate_der.size()));
  // The chain the service verified, when it did.
  if (default_error == net::OK)
    request.validated_certificate = request.certificate;
  request.is_issued_by_known_root = is_issued_by_known_root;
  // The request is a local passed by reference: a procedure that answers later must copy what it
  // needs from it.
  proc_.Run(request, base::BindOnce(
                         [](VerifyCallback callback, int code) {
                           std::move(callback).Run(code);
                         },
                         std::move(callback)));
}

}  // namespace kestrune
