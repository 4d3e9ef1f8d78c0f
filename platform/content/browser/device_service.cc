#include "content/public/browser/device_service.h"

#include "base/no_destructor.h"
#include "mojo/public/cpp/bindings/remote.h"
#include "services/device/device_service.h"

namespace content {

namespace {

device::mojom::DeviceService* g_override = nullptr;

}  // namespace

device::mojom::DeviceService& GetDeviceService() {
  if (g_override)
    return *g_override;
  // Reached through a pipe, as a service in a process of its own would be.
  static base::NoDestructor<device::DeviceService> service;
  static base::NoDestructor<mojo::Remote<device::mojom::DeviceService>> remote;
  if (!remote->is_bound())
    service->Bind(remote->BindNewPipeAndPassReceiver());
  return **remote;
}

void SetDeviceServiceForTesting(device::mojom::DeviceService* service) {
  g_override = service;
}

}  // namespace content
