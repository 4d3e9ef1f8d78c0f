/*
 * Default hooks that register nothing: without an override, the factory passed in gets no services
 * for either thread.
 */
#include "content/public/utility/content_utility_client.h"

namespace content {

ContentUtilityClient::ContentUtilityClient() = default;
ContentUtilityClient::~ContentUtilityClient() = default;

void ContentUtilityClient::RegisterIOThreadServices(ServiceFactory& services) {}

void ContentUtilityClient::RegisterMainThreadServices(
    ServiceFactory& services) {}

}  // namespace content
