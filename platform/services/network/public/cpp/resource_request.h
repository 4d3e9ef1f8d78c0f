#ifndef SERVICES_NETWORK_PUBLIC_CPP_RESOURCE_REQUEST_H_
#define SERVICES_NETWORK_PUBLIC_CPP_RESOURCE_REQUEST_H_

#include <string>

#include "base/memory/scoped_refptr.h"
#include "net/http/http_request_headers.h"
#include "services/network/public/cpp/resource_request_body.h"
#include "url/gurl.h"

namespace network {

// A request as the loaders see it; the fields applications are shown.
struct ResourceRequest {
  ResourceRequest();
  ResourceRequest(const ResourceRequest&);
  ResourceRequest& operator=(const ResourceRequest&);
  ~ResourceRequest();

  std::string method = "GET";
  GURL url;
  GURL referrer;
  net::HttpRequestHeaders headers;
  // Null for a request without a body.
  scoped_refptr<ResourceRequestBody> request_body;
};

}  // namespace network

#endif  // SERVICES_NETWORK_PUBLIC_CPP_RESOURCE_REQUEST_H_
