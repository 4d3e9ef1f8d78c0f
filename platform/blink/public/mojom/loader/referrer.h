#ifndef BLINK_PUBLIC_MOJOM_LOADER_REFERRER_H_
#define BLINK_PUBLIC_MOJOM_LOADER_REFERRER_H_

#include "services/network/public/mojom/referrer_policy.h"
#include "url/gurl.h"

namespace blink::mojom {

// A referrer as it crosses between processes.
struct Referrer {
  GURL url;
  network::mojom::ReferrerPolicy policy =
      network::mojom::ReferrerPolicy::kDefault;
};

}  // namespace blink::mojom

#endif  // BLINK_PUBLIC_MOJOM_LOADER_REFERRER_H_
