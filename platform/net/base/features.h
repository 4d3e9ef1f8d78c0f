#ifndef NET_BASE_FEATURES_H_
#define NET_BASE_FEATURES_H_

#include <string>

#include "base/feature_list.h"
#include "base/metrics/field_trial_params.h"

namespace net::features {

// DNS over HTTPS by default, with its parameters: whether the plain
// resolver may still be asked when the secure one fails ("Fallback"), and
// the default server templates ("Templates", whitespace-separated).
BASE_DECLARE_FEATURE(kDnsOverHttps);
extern const base::FeatureParam<bool> kDnsOverHttpsFallbackParam;
extern const base::FeatureParam<std::string> kDnsOverHttpsTemplatesParam;

// The built-in (non-system) DNS resolver.
BASE_DECLARE_FEATURE(kAsyncDns);

}  // namespace net::features

#endif  // NET_BASE_FEATURES_H_
