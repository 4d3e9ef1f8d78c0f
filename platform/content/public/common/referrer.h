#ifndef CONTENT_PUBLIC_COMMON_REFERRER_H_
#define CONTENT_PUBLIC_COMMON_REFERRER_H_

#include "services/network/public/mojom/referrer_policy.h"
#include "url/gurl.h"

namespace content {

// The referring URL of a navigation or request, with its policy.
struct Referrer {
  Referrer() = default;
  Referrer(const GURL& url, network::mojom::ReferrerPolicy policy)
      : url(url), policy(policy) {}

  GURL url;
  network::mojom::ReferrerPolicy policy =
      network::mojom::ReferrerPolicy::kDefault;
};

}  // namespace content

#endif  // CONTENT_PUBLIC_COMMON_REFERRER_H_
