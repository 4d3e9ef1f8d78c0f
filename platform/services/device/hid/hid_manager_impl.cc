#include "services/device/hid/hid_manager_impl.h"

#include <utility>

#include "base/unguessable_token.h"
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

void HidManagerImpl::AddDevice(const std::string& key, mojom::HidDeviceInfoPtr device) {
  if (!device || devices_.count(key)) return;
  device->guid = base::UnguessableToken::Create().ToString();
  ParsedHidReportDescriptor parsed = ParseHidReportDescriptor(device->report_descriptor);
  device->collections = std::move(parsed.collections);
  device->has_report_id = parsed.has_report_id;
  device->is_excluded_by_blocklist = IsExcludedByHidBlocklist(*device);
  for (auto& [id, client] : clients_) client->DeviceAdded(CloneHidDeviceInfo(*device));
  devices_[key] = std::move(device);
}

void HidManagerImpl::RemoveDevice(const std::string& key) {
  auto it = devices_.find(key);
  if (it == devices_.end()) return;
  mojom::HidDeviceInfoPtr device = std::move(it->second);
  devices_.erase(it);
  for (auto& [id, client] : clients_) client->DeviceRemoved(CloneHidDeviceInfo(*device));
}

}  // namespace device
