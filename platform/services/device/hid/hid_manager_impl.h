#ifndef SERVICES_DEVICE_HID_HID_MANAGER_IMPL_H_
#define SERVICES_DEVICE_HID_HID_MANAGER_IMPL_H_

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/memory/weak_ptr.h"
#include "mojo/public/cpp/bindings/receiver_set.h"
#include "mojo/public/cpp/bindings/remote_set.h"
#include "services/device/public/mojom/hid.mojom.h"

namespace device {

class HidConnectionImpl;

// The HID interfaces plugged in now, each under a guid of its own for as
// long as it stays, told to every client as they come and go. UI thread.
class HidManagerImpl : public mojom::HidManager {
 public:
  // The machine's devices, from udev's "hidraw" devices.
  static std::unique_ptr<HidManagerImpl> Create();

  HidManagerImpl();
  HidManagerImpl(const HidManagerImpl&) = delete;
  HidManagerImpl& operator=(const HidManagerImpl&) = delete;
  ~HidManagerImpl() override;

  void Bind(mojo::PendingReceiver<mojom::HidManager> receiver);

  // mojom::HidManager:
  void GetDevicesAndSetClient(mojo::PendingRemote<mojom::HidManagerClient> client,
                              GetDevicesAndSetClientCallback callback) override;
  void GetDevices(GetDevicesCallback callback) override;
  void Connect(const std::string& guid,
               mojo::PendingRemote<mojom::HidConnectionClient> client,
               bool allow_protected_reports,
               bool allow_fido_reports,
               ConnectCallback callback) override;

 protected:
  // `key` names the device for its removal (its sysfs path). The guid,
  // collections and blocklist flag are filled here from the descriptor.
  void AddDevice(const std::string& key, mojom::HidDeviceInfoPtr device);
  void RemoveDevice(const std::string& key);

 private:
  std::vector<mojom::HidDeviceInfoPtr> Copies() const;
  void CloseConnection(HidConnectionImpl* connection);

  std::map<std::string, mojom::HidDeviceInfoPtr> devices_;  // by key
  mojo::ReceiverSet<mojom::HidManager> receivers_;
  mojo::RemoteSet<mojom::HidManagerClient> clients_;
  // Open interfaces; a device's go when it is unplugged.
  std::vector<std::unique_ptr<HidConnectionImpl>> connections_;
  base::WeakPtrFactory<HidManagerImpl> weak_factory_{this};
};

}  // namespace device

#endif  // SERVICES_DEVICE_HID_HID_MANAGER_IMPL_H_
