#ifndef CONTENT_RENDERER_DEVTOOLS_NETWORK_INSTRUMENTATION_H_
#define CONTENT_RENDERER_DEVTOOLS_NETWORK_INSTRUMENTATION_H_

#include <stddef.h>

#include <string>

namespace blink {
struct ResourceRequest;
struct ResourceResponse;
}  // namespace blink

namespace content::devtools_network {

// Hears of every subresource load of this renderer (a renderer serves one
// page), for the protocol's Network domain. Loads say nothing while nobody
// listens.
class Listener {
 public:
  virtual ~Listener() = default;
  virtual void RequestWillBeSent(const std::string& request_id,
                                 const blink::ResourceRequest& request) = 0;
  virtual void ResponseReceived(const std::string& request_id,
                                const blink::ResourceResponse& response) = 0;
  // `net_error` is net::OK for a load that ended well.
  virtual void LoadingFinished(const std::string& request_id, int net_error,
                               size_t body_bytes) = 0;
};

void AddListener(Listener* listener);
void RemoveListener(Listener* listener);

// Called by the loads. RequestWillBeSent gives the load its id, or an
// empty one while nobody listens (the other calls then do nothing).
std::string RequestWillBeSent(const blink::ResourceRequest& request);
void ResponseReceived(const std::string& request_id,
                      const blink::ResourceResponse& response);
void LoadingFinished(const std::string& request_id, int net_error,
                     size_t body_bytes);

}  // namespace content::devtools_network

#endif  // CONTENT_RENDERER_DEVTOOLS_NETWORK_INSTRUMENTATION_H_
