#ifndef NET_CERT_X509_CERT_TYPES_H_
#define NET_CERT_X509_CERT_TYPES_H_

#include <string>
#include <vector>

namespace net {

// The parts of a certificate's subject or issuer name that are shown to
// applications. Each attribute keeps its first value, the lists every
// value in the order of the name.
struct CertPrincipal {
  CertPrincipal();
  CertPrincipal(const CertPrincipal&);
  CertPrincipal& operator=(const CertPrincipal&);
  ~CertPrincipal();

  // The common name when not empty, else the first organization name, else
  // the first organizational unit name, else "".
  std::string GetDisplayName() const;

  std::string common_name;
  std::string locality_name;
  std::string state_or_province_name;
  std::string country_name;
  std::vector<std::string> organization_names;
  std::vector<std::string> organization_unit_names;
};

}  // namespace net

#endif  // NET_CERT_X509_CERT_TYPES_H_
