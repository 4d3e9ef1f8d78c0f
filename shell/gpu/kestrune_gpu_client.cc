/*
 * Defines the GPU client's constructor and destructor out of line.
 */
#include "shell/gpu/kestrune_gpu_client.h"

namespace kestrune {

KestruneGpuClient::KestruneGpuClient() = default;
KestruneGpuClient::~KestruneGpuClient() = default;

}  // namespace kestrune
