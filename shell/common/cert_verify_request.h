#ifndef SHELL_COMMON_CERT_VERIFY_REQUEST_H_
#define SHELL_COMMON_CERT_VERIFY_REQUEST_H_

#include <stdint.h>

#include <string>

#include "base/memory/scoped_refptr.h"
#include "net/cert/x509_certificate.h"

namespace kestrune {

// What a session's certificate-verify procedure is asked about: the
// platform's own verdict on one server certificate.
struct CertVerifyRequest {
  std::string host_name;
  // The platform's verdict as text ("net::OK", "net::ERR_CERT_...").
  std::string default_result;
  int32_t error_code = 0;
  scoped_refptr<net::X509Certificate> certificate;
  scoped_refptr<net::X509Certificate> validated_certificate;
  bool is_issued_by_known_root = false;
};

}  // namespace kestrune

#endif  // SHELL_COMMON_CERT_VERIFY_REQUEST_H_
