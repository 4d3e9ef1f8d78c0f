#ifndef NET_DNS_PUBLIC_DNS_OVER_HTTPS_SERVER_CONFIG_H_
#define NET_DNS_PUBLIC_DNS_OVER_HTTPS_SERVER_CONFIG_H_

#include <optional>
#include <string>
#include <string_view>

namespace net {

// One DNS-over-HTTPS server, given by its URI template
// ("https://dns.example/dns-query{?dns}"): an https: URL with a host once
// its variables are expanded. A template with a "dns" variable is asked
// with GET, one without with POST.
class DnsOverHttpsServerConfig {
 public:
  // None when `doh_template` is not such a template.
  static std::optional<DnsOverHttpsServerConfig> FromString(
      std::string_view doh_template);

  const std::string& server_template() const { return server_template_; }
  bool use_post() const { return use_post_; }
  bool operator==(const DnsOverHttpsServerConfig& other) const = default;

 private:
  DnsOverHttpsServerConfig(std::string server_template, bool use_post);

  std::string server_template_;
  bool use_post_;
};

}  // namespace net

#endif  // NET_DNS_PUBLIC_DNS_OVER_HTTPS_SERVER_CONFIG_H_
