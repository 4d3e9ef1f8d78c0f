#ifndef SHELL_BROWSER_NET_CLIENT_CERTIFICATES_H_
#define SHELL_BROWSER_NET_CLIENT_CERTIFICATES_H_

#include <stdint.h>

#include <optional>
#include <vector>

#include "base/memory/scoped_refptr.h"
#include "net/cert/nss_cert_database.h"
#include "net/cert/x509_certificate.h"

namespace kestrune {

// A certificate of the user's certificate database that has its private
// key there: one a server that asks for a client certificate may be shown.
struct ClientIdentity {
  ClientIdentity();
  ClientIdentity(ClientIdentity&&);
  ClientIdentity& operator=(ClientIdentity&&);
  ~ClientIdentity();

  scoped_refptr<net::X509Certificate> certificate;
  net::ScopedCERTCertificate nss_certificate;
};

// The user's identities, in the database's order (opened on first use).
std::vector<ClientIdentity> ListClientIdentities();

// The identity's private key as PKCS #8, for the network service's TLS;
// empty when the key is not there or may not be exported.
std::optional<std::vector<uint8_t>> ExportPrivateKey(
    const ClientIdentity& identity);

}  // namespace kestrune

#endif  // SHELL_BROWSER_NET_CLIENT_CERTIFICATES_H_
