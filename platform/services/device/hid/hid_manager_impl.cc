/*
 * Keeps the list of attached HID devices and the connections open on them. AddDevice completes a
 * record from its report descriptor, gives it a guid and announces it; clients then name that guid
 * to Connect, which opens the node and keeps the connection here. A connection ends when its pipe
 * closes or when RemoveDevice drops its device.
 */
#include "services/device/hid/hid_manager_impl.h"

#include <utility>

#include "base/functional/bind.h"
#include "base/unguessable_token.h"
#include "services/device/hid/hid_connection_impl.h"
#include "services/device/hid/hid_report_descriptor.h"
#include "services/device/public/cpp/hid/hid_device_info.h"

namespace device {

HidManagerImpl::HidManagerImpl() = default;
HidManagerImpl::~HidManagerImpl() = default;

void HidManagerImpl::Bind(mojo::PendingReceiver<mojom::HidManager> receiver) {
  receivers_.Add(this, std::move(receiver));
}

std::vector<mojom::HidDeviceInfoPtr> HidManagerImpl::Copies() const {
  std::vector<mojom::HidDeviceInfoPtr> copies;
  for (const auto& [key, device] : devices_) copies.push_back(CloneHidDeviceInfo(*device));
  return copies;
}

void HidManagerImpl::GetDevicesAndSetClient(mojo::PendingRemote<mojom::HidManagerClient> client,
                                            GetDevicesAndSetClientCallback callback) {
  if (client) clients_.Add(std::move(client));
  std::move(callback).Run(Copies());
}

void HidManagerImpl::GetDevices(GetDevicesCallback callback) {
  std::move(callback).Run(Copies());
}

void HidManagerImpl::Connect(const std::string& guid,
                             mojo::PendingRemote<mojom::HidConnectionClient> client,
                             bool allow_protected_reports,
                             bool allow_fido_reports,
                             ConnectCallback callback) {
  const mojom::HidDeviceInfo* device = nullptr;
  // The map is keyed by the removal key, not the guid, so this has to search. A guid from before a
  // replug matches nothing, and the caller gets a null remote.
  for (const auto& [key, info] : devices_) {
    if (info->guid == guid) device = info.get();
  }
  if (!device) {
    std::move(callback).Run(mojo::PendingRemote<mojom::HidConnection>());
    return;
  }
  mojo::PendingRemote<mojom::HidConnection> remote;
  mojo::PendingReceiver<mojom::HidConnection> receiver = remote.InitWithNewPipeAndPassReceiver();
  // The closure is bound before the connection exists; it finds it by
  // address later.
  auto slot = std::make_shared<HidConnectionImpl*>(nullptr);
  std::unique_ptr<HidConnectionImpl> connection = HidConnectionImpl::Open(
      *device, std::move(client), allow_protected_reports, allow_fido_reports,
      std::move(receiver),
      base::BindOnce(
          [](base::WeakPtr<HidManagerImpl> self, std::shared_ptr<HidConnectionImpl*> slot) {
            if (self) self->CloseConnection(*slot);
          },
          weak_factory_.GetWeakPtr(), slot));
  if (!connection) {
    std::move(callback).Run(mojo::PendingRemote<mojom::HidConnection>());
    return;
  }
  *slot = connection.get();
  // Stored before the reply, since this list owns the connection and destroying it would close the
  // pipe's other end.
  connections_.push_back(std::move(connection));
  std::move(callback).Run(std::move(remote));
}

void HidManagerImpl::CloseConnection(HidConnectionImpl* connection) {
  // Compares addresses without following the pointer, so null or an unknown address changes
  // nothing.
  for (auto it = connections_.begin(); it != connections_.end(); ++it) {
    if (it->get() == connection) {
      connections_.erase(it);
      return;
    }
  }
}

void HidManagerImpl::AddDevice(const std::string& key, mojom::HidDeviceInfoPtr device) {
  // A key already present keeps its record and guid, and clients hear nothing a second time.
  if (!device || devices_.count(key)) return;
  device->guid = base::UnguessableToken::Create().ToString();
  ParsedHidReportDescriptor parsed = ParseHidReportDescriptor(device->report_descriptor);
  device->collections = std::move(parsed.collections);
  device->has_report_id = parsed.has_report_id;
  // Runs after the parsed fields are filled in, so the check receives the complete record.
  device->is_excluded_by_blocklist = IsExcludedByHidBlocklist(*device);
  // Clients get clones because the record itself moves into the map next.
  for (auto& [id, client] : clients_) client->DeviceAdded(CloneHidDeviceInfo(*device));
  devices_[key] = std::move(device);
}

void HidManagerImpl::RemoveDevice(const std::string& key) {
  auto it = devices_.find(key);
  if (it == devices_.end()) return;
  // Taken out of the map first, because the guid is still needed to find the device's connections
  // and the record to tell clients. Erasing a connection joins its reader thread, so by the time
  // clients are notified none is still reading this device.
  mojom::HidDeviceInfoPtr device = std::move(it->second);
  devices_.erase(it);
  std::erase_if(connections_, [&](const auto& c) { return c->guid() == device->guid; });
  for (auto& [id, client] : clients_) client->DeviceRemoved(CloneHidDeviceInfo(*device));
}

}  // namespace device
