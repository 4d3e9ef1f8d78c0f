/*
 * Mirrors the device service's USB devices for one browser context and decides which origins may
 * use them. Connect() opens the pipe and asks for the list, OnGotDevices() fills devices_ and
 * answers the waiting callers, and later notices keep the list current. Grants live in two places:
 * those for devices with a serial number go to the permission manager, the others stay here by
 * guid. Losing the connection wipes the list and the guid grants, and the next call that needs the
 * manager connects again.
 */
#include "shell/browser/usb/usb_chooser_context.h"

#include <utility>

#include "base/functional/bind.h"
#include "base/location.h"
#include "base/task/single_thread_task_runner.h"
#include "base/strings/utf_string_conversions.h"
#include "content/public/browser/device_service.h"
#include "services/device/public/cpp/usb/usb_device_info.h"
#include "shell/browser/api/kestrune_api_session.h"
#include "shell/browser/kestrune_browser_context.h"
#include "shell/browser/kestrune_permission_manager.h"
#include "shell/common/gin_converters/value_converter.h"
#include "shell/common/gin_helper/dictionary.h"
#include "shell/common/javascript_environment.h"

namespace kestrune {

namespace {

const char kUsbChooserContextKey[] = "UsbChooserContext";
constexpr uint8_t kMassStorageClass = 0x08;

constexpr blink::PermissionType kUsbPermission =
    static_cast<blink::PermissionType>(KestrunePermissionType::USB);

KestrunePermissionManager* PermissionsOf(content::BrowserContext* context) {
  return context ? static_cast<KestruneBrowserContext*>(context)->GetPermissionManager()
                 : nullptr;
}

// An empty serial number counts as none. Granting and DeviceInfoToValue() both use this test, so a
// "serialNumber" key in a device's dictionary means that its grant is kept by the permission
// manager; RevokeDevicePermission() relies on that.
bool HasSerialNumber(const device::mojom::UsbDeviceInfo& device) {
  return device.serial_number && !device.serial_number->empty();
}

}  // namespace

// Opens no connection; the first list request, open request or observer does.
UsbChooserContext::UsbChooserContext(content::BrowserContext* context)
    : browser_context_(context) {}

UsbChooserContext::~UsbChooserContext() {
  // The order matters. The pipes are closed and observers told of the loss first, then they hear
  // of the shutdown and unregister. They do so through weak pointers to this object, which is why
  // those are invalidated only after the loop.
  OnConnectionError();
  for (DeviceObserver& observer : device_observers_) observer.OnBrowserContextShutdown();
  weak_factory_.InvalidateWeakPtrs();
  browser_context_ = nullptr;
}

// static
bool UsbChooserContext::IsExposableDevice(const device::mojom::UsbDeviceInfo& device) {
  // A device is hidden when all its interfaces are mass storage, and one such alternate marks the
  // whole interface. Interfaces {0x08} and {0xFF} together are exposed; {0x08} alone, or a single
  // interface with the alternates 0xFF and 0x08, is not. A configuration without interfaces
  // exposes the device, while a device without configurations stays hidden.
  for (const auto& configuration : device.configurations) {
    if (!configuration) continue;
    if (configuration->interfaces.empty()) return true;
    for (const auto& interface : configuration->interfaces) {
      bool storage = false;
      for (const auto& alternate : interface->alternates)
        storage = storage || (alternate && alternate->class_code == kMassStorageClass);
      if (!storage) return true;
    }
  }
  return false;
}

// static
base::Value::Dict UsbChooserContext::DeviceInfoToValue(const device::mojom::UsbDeviceInfo& device) {
  base::Value::Dict value;
  // The product name is always set, empty if unknown, while the manufacturer and serial number are
  // left out when missing.
  value.Set("productName", device.product_name.value_or(""));
  value.Set("vendorId", static_cast<int>(device.vendor_id));
  value.Set("productId", static_cast<int>(device.product_id));
  if (device.manufacturer_name) value.Set("manufacturerName", *device.manufacturer_name);
  if (HasSerialNumber(device)) value.Set("serialNumber", *device.serial_number);
  // The guid is what RevokeDevicePermission() uses to find the grant of a device without a serial
  // number.
  value.Set("deviceId", device.guid);
  value.Set("usbVersionMajor", static_cast<int>(device.usb_version_major));
  value.Set("usbVersionMinor", static_cast<int>(device.usb_version_minor));
  value.Set("usbVersionSubminor", static_cast<int>(device.usb_version_subminor));
  value.Set("deviceClass", static_cast<int>(device.class_code));
  value.Set("deviceSubclass", static_cast<int>(device.subclass_code));
  value.Set("deviceProtocol", static_cast<int>(device.protocol_code));
  value.Set("deviceVersionMajor", static_cast<int>(device.device_version_major));
  value.Set("deviceVersionMinor", static_cast<int>(device.device_version_minor));
  value.Set("deviceVersionSubminor", static_cast<int>(device.device_version_subminor));
  return value;
}

std::vector<device::mojom::UsbDeviceInfoPtr> UsbChooserContext::Copies() const {
  std::vector<device::mojom::UsbDeviceInfoPtr> copies;
  // Mojo struct pointers have a single owner, so callers get clones and devices_ keeps its own.
  for (const auto& [guid, device] : devices_) copies.push_back(device::CloneUsbDeviceInfo(*device));
  return copies;
}

void UsbChooserContext::GetDevices(GetDevicesCallback callback) {
  // Until the first enumeration is answered the callback waits in the queue that OnGotDevices()
  // empties. Connect() does nothing if that enumeration is already under way.
  if (!initialized_) {
    pending_list_requests_.push_back(std::move(callback));
    Connect();
    return;
  }
  // Posted so that the callback does not run inside the caller's own call. The copies are made
  // now, so a device that comes or goes before the task runs is not reflected. The task does not
  // touch this object.
  base::SingleThreadTaskRunner::GetCurrentDefault()->PostTask(
      FROM_HERE, base::BindOnce(std::move(callback), Copies()));
}

void UsbChooserContext::GetDevice(const std::string& guid,
                                  const std::vector<uint8_t>& blocked_interface_classes,
                                  mojo::PendingReceiver<device::mojom::UsbDevice> device) {
  // device_manager_ may be unbound, and calling through it then would crash. There is no need to
  // wait for the device list, since the pipe keeps messages in order.
  Connect();
  device_manager_->GetDevice(guid, blocked_interface_classes, std::move(device));
}

const device::mojom::UsbDeviceInfo* UsbChooserContext::GetDeviceInfo(
    const std::string& guid) const {
  auto it = devices_.find(guid);
  return it == devices_.end() ? nullptr : it->second.get();
}

bool UsbChooserContext::HasDevicePermission(const url::Origin& origin,
                                            const device::mojom::UsbDeviceInfo& device) const {
  auto it = ephemeral_grants_.find(origin);
  // Guid grants are tried first. Otherwise the permission manager is asked, even for a device
  // without a serial number.
  if (it != ephemeral_grants_.end() && it->second.count(device.guid)) return true;
  KestrunePermissionManager* permissions = PermissionsOf(browser_context_);
  return permissions &&
         permissions->CheckDevicePermission(kUsbPermission, origin, DeviceInfoToValue(device));
}

void UsbChooserContext::GrantDevicePermission(const url::Origin& origin,
                                              const device::mojom::UsbDeviceInfo& device) {
  if (HasSerialNumber(device)) {
    if (KestrunePermissionManager* permissions = PermissionsOf(browser_context_))
      permissions->GrantDevicePermission(kUsbPermission, origin, DeviceInfoToValue(device));
    return;
  }
  // Lasts until it is revoked, the device is removed or the connection to the manager is lost.
  ephemeral_grants_[origin].insert(device.guid);
}

void UsbChooserContext::RevokeDevicePermission(const url::Origin& origin,
                                               const base::Value::Dict& device) {
  // Takes a dictionary in the form DeviceInfoToValue() makes; the presence of the serial number
  // tells which store holds the grant.
  if (device.FindString("serialNumber")) {
    if (KestrunePermissionManager* permissions = PermissionsOf(browser_context_))
      permissions->RevokeDevicePermission(kUsbPermission, origin, device);
  } else if (const std::string* guid = device.FindString("deviceId")) {
    auto grants = ephemeral_grants_.find(origin);
    if (grants != ephemeral_grants_.end()) {
      grants->second.erase(*guid);
      // Dropping the emptied set keeps origins without grants from piling up in the map.
      if (grants->second.empty()) ephemeral_grants_.erase(grants);
    }
  }
  api::Session* session =
      browser_context_
          ? api::Session::FromBrowserContext(static_cast<KestruneBrowserContext*>(browser_context_))
          : nullptr;
  // The event goes out last, once the grant is gone, and whether or not one was found.
  if (!session) return;
  v8::Isolate* isolate = JavascriptEnvironment::GetIsolate();
  // Called from native code, where no handle scope may be open, so one is needed before V8 handles
  // are made.
  v8::HandleScope scope(isolate);
  gin_helper::Dictionary details = gin_helper::Dictionary::CreateEmpty(isolate);
  details.Set("device", gin::ConvertToV8(isolate, device));
  details.Set("origin", origin.Serialize());
  session->Emit("usb-device-revoked", details);
}

void UsbChooserContext::AddObserver(DeviceObserver* observer) {
  // Watching needs the connection, because add and remove notices come over it.
  Connect();
  if (!device_observers_.HasObserver(observer)) device_observers_.AddObserver(observer);
}

void UsbChooserContext::RemoveObserver(DeviceObserver* observer) {
  device_observers_.RemoveObserver(observer);
}

void UsbChooserContext::Connect() {
  // A bound pipe means connected or still enumerating. OnConnectionError() unbinds it, which is
  // what allows a new attempt.
  if (device_manager_.is_bound()) return;
  content::GetDeviceService().BindUsbDeviceManager(device_manager_.BindNewPipeAndPassReceiver());
  // Can be set only on a bound remote, hence after the line above, and again on every connection.
  // The weak pointers keep a late disconnect or reply from reaching a destroyed object.
  device_manager_.set_disconnect_handler(
      base::BindOnce(&UsbChooserContext::OnConnectionError, weak_factory_.GetWeakPtr()));
  device_manager_->EnumerateDevicesAndSetClient(
      client_receiver_.BindNewPipeAndPassRemote(),
      base::BindOnce(&UsbChooserContext::OnGotDevices, weak_factory_.GetWeakPtr()));
}

void UsbChooserContext::OnGotDevices(std::vector<device::mojom::UsbDeviceInfoPtr> devices) {
  for (auto& device : devices) {
    // Storage-only devices are filtered out, and an entry that is already present under the same
    // guid is kept.
    if (device && IsExposableDevice(*device) && !devices_.count(device->guid)) {
      std::string guid = device->guid;
      devices_[guid] = std::move(device);
    }
  }
  // Set before the callbacks run, so one that asks again takes the posted path instead of joining
  // the queue.
  initialized_ = true;
  // Answered in order; a callback may ask again, which then waits for the
  // posted answer.
  std::vector<GetDevicesCallback> pending = std::move(pending_list_requests_);
  // A moved-from vector is only promised to be valid, so it is cleared explicitly.
  pending_list_requests_.clear();
  for (auto& callback : pending) std::move(callback).Run(Copies());
}

void UsbChooserContext::OnConnectionError() {
  // Everything is cleared before the observers are told, so one that calls back in finds a
  // disconnected context and can start a new connection.
  device_manager_.reset();
  client_receiver_.reset();
  devices_.clear();
  initialized_ = false;
  ephemeral_grants_.clear();
  for (DeviceObserver& observer : device_observers_) observer.OnDeviceManagerConnectionError();
}

void UsbChooserContext::OnDeviceAdded(device::mojom::UsbDeviceInfoPtr device) {
  if (!device || !IsExposableDevice(*device)) return;
  // Cloned because the original is still needed for the observers below.
  if (!devices_.count(device->guid)) devices_[device->guid] = device::CloneUsbDeviceInfo(*device);
  for (DeviceObserver& observer : device_observers_) observer.OnDeviceAdded(*device);
}

void UsbChooserContext::OnDeviceRemoved(device::mojom::UsbDeviceInfoPtr device) {
  if (!device || !IsExposableDevice(*device)) return;
  // Erased first, so an observer that looks the guid up finds nothing. The device passed to it is
  // the notice's own copy and stays valid.
  devices_.erase(device->guid);
  for (DeviceObserver& observer : device_observers_) observer.OnDeviceRemoved(*device);
  if (HasSerialNumber(*device)) return;
  // Done after the observers ran, so they could still see the grant. Devices with a serial number
  // have none here and return earlier.
  for (auto& [origin, guids] : ephemeral_grants_) guids.erase(device->guid);
}

// static
UsbChooserContext* UsbChooserContextFactory::GetForBrowserContext(
    content::BrowserContext* context) {
  if (!context) return nullptr;
  // The cast is sound only as long as nothing else is stored under this key.
  auto* existing = static_cast<UsbChooserContext*>(context->GetUserData(kUsbChooserContextKey));
  if (existing) return existing;
  auto created = std::make_unique<UsbChooserContext>(context);
  // Taken before the move, which hands ownership to the browser context; the chooser context is
  // destroyed along with its other user data.
  UsbChooserContext* raw = created.get();
  context->SetUserData(kUsbChooserContextKey, std::move(created));
  return raw;
}

}  // namespace kestrune
