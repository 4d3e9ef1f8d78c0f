/*
 * Default construction and destruction for the hook interface; nothing else happens.
 */
#include "content/public/gpu/content_gpu_client.h"

namespace content {

ContentGpuClient::ContentGpuClient() = default;
ContentGpuClient::~ContentGpuClient() = default;

}  // namespace content
