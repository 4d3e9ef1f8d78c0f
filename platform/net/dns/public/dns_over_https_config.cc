/*
 * Builds the server list from text by splitting it and handing each piece to
 * DnsOverHttpsServerConfig::FromString, which decides what is valid.
 */
#include "net/dns/public/dns_over_https_config.h"

#include <utility>

#include "base/strings/string_split.h"

namespace net {

DnsOverHttpsConfig::DnsOverHttpsConfig() = default;
DnsOverHttpsConfig::DnsOverHttpsConfig(
    std::vector<DnsOverHttpsServerConfig> servers)
    : servers_(std::move(servers)) {}
DnsOverHttpsConfig::DnsOverHttpsConfig(const DnsOverHttpsConfig&) = default;
DnsOverHttpsConfig& DnsOverHttpsConfig::operator=(const DnsOverHttpsConfig&) =
    default;
DnsOverHttpsConfig::~DnsOverHttpsConfig() = default;

// static
DnsOverHttpsConfig DnsOverHttpsConfig::FromStringLax(
    std::string_view doh_config) {
  std::vector<DnsOverHttpsServerConfig> servers;
  // Runs of whitespace yield no empty pieces, so empty or blank text gives a config without
  // servers.
  for (std::string_view piece :
       base::SplitStringPiece(doh_config, " \t\r\n", base::TRIM_WHITESPACE,
                              base::SPLIT_WANT_NONEMPTY)) {
    // A rejected piece is dropped without a report, and the rest keep their relative order.
    if (auto server = DnsOverHttpsServerConfig::FromString(piece))
      servers.push_back(std::move(*server));
  }
  return DnsOverHttpsConfig(std::move(servers));
}

}  // namespace net
