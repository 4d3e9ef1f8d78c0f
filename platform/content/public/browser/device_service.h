#ifndef CONTENT_PUBLIC_BROWSER_DEVICE_SERVICE_H_
#define CONTENT_PUBLIC_BROWSER_DEVICE_SERVICE_H_

#include "services/device/public/mojom/device_service.mojom.h"

namespace content {

// The browser's device service, started on first use. UI thread.
device::mojom::DeviceService& GetDeviceService();

// Makes GetDeviceService() answer with `service` (not owned) until called
// again with null.
void SetDeviceServiceForTesting(device::mojom::DeviceService* service);

}  // namespace content

#endif  // CONTENT_PUBLIC_BROWSER_DEVICE_SERVICE_H_
