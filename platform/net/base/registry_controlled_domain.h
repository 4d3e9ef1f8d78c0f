#ifndef NET_BASE_REGISTRY_CONTROLLED_DOMAIN_H_
#define NET_BASE_REGISTRY_CONTROLLED_DOMAIN_H_

#include <string>
#include <string_view>

namespace net::registry_controlled_domains {

// The registrable domain of a lower-case host: its public suffix (from the
// public suffix list, private registries included; a label the list does
// not know counts as a suffix of its own) plus one more label. Empty when
// the host is itself a public suffix, has a single label, or is an IP
// address.
//
// The list is the system's copy from the "publicsuffix" package, read on
// first use; without it only the one-label rule applies.
std::string GetDomainAndRegistry(std::string_view host);

// As above with rules given as the list's text, for tests.
std::string GetDomainAndRegistryForTesting(std::string_view host,
                                           std::string_view list_text);

}  // namespace net::registry_controlled_domains

#endif  // NET_BASE_REGISTRY_CONTROLLED_DOMAIN_H_
