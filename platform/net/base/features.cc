/*
 * Defines the DNS feature switches and their parameters; both features start disabled, and both
 * parameters belong to the DNS-over-HTTPS feature, which they reference by address.
 */
#include "net/base/features.h"

namespace net::features {

BASE_FEATURE(kDnsOverHttps, "DnsOverHttps", base::FEATURE_DISABLED_BY_DEFAULT);
const base::FeatureParam<bool> kDnsOverHttpsFallbackParam{&kDnsOverHttps,
                                                          "Fallback", true};
const base::FeatureParam<std::string> kDnsOverHttpsTemplatesParam{
    &kDnsOverHttps, "Templates", ""};

BASE_FEATURE(kAsyncDns, "AsyncDns", base::FEATURE_DISABLED_BY_DEFAULT);

}  // namespace net::features
