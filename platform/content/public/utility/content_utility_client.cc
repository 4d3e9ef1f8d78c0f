#include "content/public/utility/content_utility_client.h"

namespace content {

ContentUtilityClient::ContentUtilityClient() = default;
ContentUtilityClient::~ContentUtilityClient() = default;

}  // namespace content
