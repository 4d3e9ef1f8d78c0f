/*
 * Copies a request member by member, so the copies share one reference-counted body instead of
 * duplicating it.
 */
#include "services/network/public/cpp/resource_request.h"

namespace network {

ResourceRequest::ResourceRequest() = default;
ResourceRequest::ResourceRequest(const ResourceRequest&) = default;
ResourceRequest& ResourceRequest::operator=(const ResourceRequest&) = default;
ResourceRequest::~ResourceRequest() = default;

}  // namespace network
