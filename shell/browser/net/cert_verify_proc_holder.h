#ifndef SHELL_BROWSER_NET_CERT_VERIFY_PROC_HOLDER_H_
#define SHELL_BROWSER_NET_CERT_VERIFY_PROC_HOLDER_H_

#include <vector>

#include "base/functional/callback.h"
#include "services/network/public/mojom/network_service.mojom.h"
#include "shell/common/cert_verify_request.h"

namespace kestrune {

// A session's certificate-verify procedure, as the network service's
// verifier client: each verification becomes a CertVerifyRequest and the
// procedure's code goes back unchanged. Bound self-owned; lives until the
// pipe closes (the procedure replaced, or the context gone).
class CertVerifyProcHolder : public network::mojom::CertVerifierClient {
 public:
  using VerifyProcedure = base::RepeatingCallback<void(
      const CertVerifyRequest&, base::OnceCallback<void(int)>)>;

  explicit CertVerifyProcHolder(VerifyProcedure proc);
  CertVerifyProcHolder(const CertVerifyProcHolder&) = delete;
  CertVerifyProcHolder& operator=(const CertVerifyProcHolder&) = delete;
  ~CertVerifyProcHolder() override;

  // A new holder of `proc`, bound to a new pipe.
  static mojo::PendingRemote<network::mojom::CertVerifierClient> Bind(
      VerifyProcedure proc);

  // network::mojom::CertVerifierClient:
  void Verify(int32_t default_error,
              const std::vector<uint8_t>& certificate_der,
              const std::string& hostname,
              bool is_issued_by_known_root,
              VerifyCallback callback) override;

 private:
  const VerifyProcedure proc_;
};

}  // namespace kestrune

#endif  // SHELL_BROWSER_NET_CERT_VERIFY_PROC_HOLDER_H_
