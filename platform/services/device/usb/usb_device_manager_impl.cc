#include "services/device/usb/usb_device_manager_impl.h"

#include <utility>

#include "base/unguessable_token.h"
#include "services/device/public/cpp/usb/usb_device_info.h"

namespace device {

namespace {

constexpr uint8_t kConfigurationDescriptor = 2;
constexpr uint8_t kInterfaceDescriptor = 4;

}  // namespace

std::vector<mojom::UsbConfigurationInfoPtr> ParseUsbConfigurations(
    const std::vector<uint8_t>& descriptors) {
  std::vector<mojom::UsbConfigurationInfoPtr> configurations;
  size_t i = 0;
  while (i + 2 <= descriptors.size()) {
    const size_t length = descriptors[i];
    const uint8_t type = descriptors[i + 1];
    if (length < 2 || i + length > descriptors.size()) break;
    const uint8_t* d = descriptors.data() + i;
    if (type == kConfigurationDescriptor && length >= 9) {
      auto configuration = std::make_unique<mojom::UsbConfigurationInfo>();
      configuration->configuration_value = d[5];
      configurations.push_back(std::move(configuration));
    } else if (type == kInterfaceDescriptor && length >= 9 && !configurations.empty()) {
      auto& interfaces = configurations.back()->interfaces;
      mojom::UsbInterfaceInfo* interface = nullptr;
      for (auto& known : interfaces) {
        if (known->interface_number == d[2]) interface = known.get();
      }
      if (!interface) {
        interfaces.push_back(std::make_unique<mojom::UsbInterfaceInfo>());
        interface = interfaces.back().get();
        interface->interface_number = d[2];
      }
      auto alternate = std::make_unique<mojom::UsbAlternateInterfaceInfo>();
      alternate->alternate_setting = d[3];
      alternate->class_code = d[5];
      alternate->subclass_code = d[6];
      alternate->protocol_code = d[7];
      interface->alternates.push_back(std::move(alternate));
    }
    i += length;
  }
  return configurations;
}

UsbDeviceManagerImpl::UsbDeviceManagerImpl() = default;
UsbDeviceManagerImpl::~UsbDeviceManagerImpl() = default;

void UsbDeviceManagerImpl::Bind(mojo::PendingReceiver<mojom::UsbDeviceManager> receiver) {
  receivers_.Add(this, std::move(receiver));
}

void UsbDeviceManagerImpl::EnumerateDevicesAndSetClient(
    mojo::PendingRemote<mojom::UsbDeviceManagerClient> client,
    EnumerateDevicesAndSetClientCallback callback) {
  if (client) clients_.Add(std::move(client));
  std::vector<mojom::UsbDeviceInfoPtr> copies;
  for (const auto& [key, device] : devices_) copies.push_back(CloneUsbDeviceInfo(*device));
  std::move(callback).Run(std::move(copies));
}

void UsbDeviceManagerImpl::AddDevice(const std::string& key, mojom::UsbDeviceInfoPtr device) {
  if (!device || devices_.count(key)) return;
  device->guid = base::UnguessableToken::Create().ToString();
  for (auto& [id, client] : clients_) client->OnDeviceAdded(CloneUsbDeviceInfo(*device));
  devices_[key] = std::move(device);
}

void UsbDeviceManagerImpl::RemoveDevice(const std::string& key) {
  auto it = devices_.find(key);
  if (it == devices_.end()) return;
  mojom::UsbDeviceInfoPtr device = std::move(it->second);
  devices_.erase(it);
  for (auto& [id, client] : clients_) client->OnDeviceRemoved(CloneUsbDeviceInfo(*device));
}

}  // namespace device
