/*
 * Keeps the list of plugged-in USB devices, hands out connections to them and turns raw
 * descriptors into configurations. Devices are stored under a key and given a fresh guid when
 * added; clients ask by guid, and the key is used to create the backend. Adding and removing
 * change the list and tell the registered clients, who get copies of the device info. A device
 * handed out is owned here until its connection closes or it is unplugged.
 */
#include "services/device/usb/usb_device_manager_impl.h"

#include <utility>

#include "base/functional/bind.h"
#include "base/unguessable_token.h"
#include "services/device/public/cpp/usb/usb_device_info.h"

namespace device {

namespace {

// Values of a descriptor's second byte, its type.
constexpr uint8_t kConfigurationDescriptor = 2;
constexpr uint8_t kInterfaceDescriptor = 4;
constexpr uint8_t kEndpointDescriptor = 5;

}  // namespace

// Walks the descriptors in one pass, each starting with its length and type. Nesting comes from
// order alone: an interface belongs to the last configuration seen, an endpoint to the last
// alternate setting.
std::vector<mojom::UsbConfigurationInfoPtr> ParseUsbConfigurations(
    const std::vector<uint8_t>& descriptors) {
  std::vector<mojom::UsbConfigurationInfoPtr> configurations;
  size_t i = 0;
  // Points into an object held by unique_ptr, so it stays valid when the vectors around it grow.
  mojom::UsbAlternateInterfaceInfo* current_alternate = nullptr;
  while (i + 2 <= descriptors.size()) {
    const size_t length = descriptors[i];
    const uint8_t type = descriptors[i + 1];
    // A length below 2 cannot cover its own header, and 0 would keep the loop in place for good.
    if (length < 2 || i + length > descriptors.size()) break;
    const uint8_t* d = descriptors.data() + i;
    if (type == kConfigurationDescriptor && length >= 9) {
      // Keeps endpoints ahead of the new configuration's first interface from landing in the
      // previous configuration.
      current_alternate = nullptr;
      auto configuration = std::make_unique<mojom::UsbConfigurationInfo>();
      configuration->configuration_value = d[5];
      configurations.push_back(std::move(configuration));
    } else if (type == kInterfaceDescriptor && length >= 9 && !configurations.empty()) {
      auto& interfaces = configurations.back()->interfaces;
      mojom::UsbInterfaceInfo* interface = nullptr;
      // Alternate settings come as separate descriptors with the same interface number. Interface
      // 1 with settings 0 and 1 becomes one interface with two alternates.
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
      current_alternate = interface->alternates.back().get();
    } else if (type == kEndpointDescriptor && length >= 7 && current_alternate) {
      auto endpoint = std::make_unique<mojom::UsbEndpointInfo>();
      // The address holds number and direction together: 0x81 is endpoint 1, inbound; 0x02 is
      // endpoint 2, outbound.
      endpoint->endpoint_number = d[2] & 0x0F;
      endpoint->direction =
          d[2] & 0x80 ? mojom::UsbTransferDirection::kInbound : mojom::UsbTransferDirection::kOutbound;
      // Relies on the mojom enum numbering its types as the descriptor's low two bits do.
      endpoint->type = static_cast<mojom::UsbTransferType>(d[3] & 0x03);
      // Little-endian, low 11 bits: bytes 0x00 and 0x02 give 512. The bits above are not part of
      // the size, so 0x00 and 0x14 give 1024.
      endpoint->packet_size = static_cast<uint32_t>(d[4] | (d[5] & 0x07) << 8);
      // Endpoint 0 is the control endpoint of every device, never listed.
      if (endpoint->endpoint_number != 0)
        current_alternate->endpoints.push_back(std::move(endpoint));
    }
    // Also steps over descriptors not handled above, such as the device descriptor at the front.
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
  // A null client just gets the list. Registering and listing happen in the same call, so no
  // device is added or removed between them.
  if (client) clients_.Add(std::move(client));
  std::vector<mojom::UsbDeviceInfoPtr> copies;
  for (const auto& [key, device] : devices_) copies.push_back(CloneUsbDeviceInfo(*device));
  std::move(callback).Run(std::move(copies));
}

void UsbDeviceManagerImpl::GetDevice(const std::string& guid,
                                     const std::vector<uint8_t>& blocked_interface_classes,
                                     mojo::PendingReceiver<mojom::UsbDevice> device) {
  for (const auto& [key, info] : devices_) {
    if (info->guid != guid) continue;
    // Each call makes a separate UsbDeviceImpl, so one device may be handed out several times.
    auto impl = std::make_unique<UsbDeviceImpl>(CloneUsbDeviceInfo(*info),
                                                blocked_interface_classes, CreateBackend(key));
    UsbDeviceImpl* raw = impl.get();
    // Stored before binding, so the closing callback finds it in the list; `raw` is what
    // identifies it there.
    open_devices_.push_back(std::move(impl));
    raw->Bind(std::move(device), base::BindOnce(
                                     [](UsbDeviceManagerImpl* self, UsbDeviceImpl* raw) {
                                       std::erase_if(self->open_devices_, [raw](const auto& d) {
                                         return d.get() == raw;
                                       });
                                     },
                                     base::Unretained(this), raw));
    return;
  }
  // Unknown: the pipe closes as `device` goes.
}

std::unique_ptr<UsbDeviceBackend> UsbDeviceManagerImpl::CreateBackend(const std::string& key) {
  return nullptr;
}

void UsbDeviceManagerImpl::AddDevice(const std::string& key, mojom::UsbDeviceInfoPtr device) {
  // A key already present keeps its device and guid. Plugging in again after a removal gives a new
  // guid.
  if (!device || devices_.count(key)) return;
  device->guid = base::UnguessableToken::Create().ToString();
  for (auto& [id, client] : clients_) client->OnDeviceAdded(CloneUsbDeviceInfo(*device));
  devices_[key] = std::move(device);
}

void UsbDeviceManagerImpl::RemoveDevice(const std::string& key) {
  auto it = devices_.find(key);
  if (it == devices_.end()) return;
  // Moved out before the erase, as the guid and info are still needed to close the open devices
  // and tell the clients.
  mojom::UsbDeviceInfoPtr device = std::move(it->second);
  devices_.erase(it);
  std::erase_if(open_devices_, [&](const auto& d) { return d->guid() == device->guid; });
  for (auto& [id, client] : clients_) client->OnDeviceRemoved(CloneUsbDeviceInfo(*device));
}

}  // namespace device
