/*
 * Decides which origins may use which HID devices and mirrors the connected devices for its
 * observers. Grants for devices with a serial number and product name go to the browser context's
 * permission manager; the others are held here by guid and end when the device is removed or the
 * connection to the device service is lost. The connection is opened on first need, after which a
 * reply fills devices_ and client events update it before observers hear of them. The factory
 * attaches one instance to each browser context.
 */
#include "shell/browser/hid/hid_chooser_context.h"

#include <algorithm>
#include <utility>

#include "base/command_line.h"
#include "base/functional/bind.h"
#include "base/strings/stringprintf.h"
#include "base/strings/utf_string_conversions.h"
#include "content/public/browser/device_service.h"
#include "services/device/public/cpp/hid/hid_device_info.h"
#include "shell/browser/api/kestrune_api_session.h"
#include "shell/browser/kestrune_browser_context.h"
#include "shell/browser/kestrune_permission_manager.h"
#include "shell/common/gin_converters/value_converter.h"
#include "shell/common/gin_helper/dictionary.h"
#include "shell/common/javascript_environment.h"

namespace kestrune {

namespace {

const char kHidChooserContextKey[] = "HidChooserContext";
const char kDisableHidBlocklist[] = "disable-hid-blocklist";

constexpr blink::PermissionType kHidPermission =
    static_cast<blink::PermissionType>(KestrunePermissionType::HID);

// Extensions that may use security keys; sorted for the binary search.
constexpr const char* kPrivilegedFidoExtensionIds[] = {
    "ckcendljdlmgnhghiaomidhiiclmapok",
    "lfboplenmmjcmpbkeemecobbadnmpfhi",
};

// The cast is unchecked: contexts given to this class must be KestruneBrowserContext objects.
KestrunePermissionManager* PermissionsOf(content::BrowserContext* context) {
  return context ? static_cast<KestruneBrowserContext*>(context)->GetPermissionManager()
                 : nullptr;
}

}  // namespace

HidChooserContext::HidChooserContext(content::BrowserContext* context)
    : browser_context_(context) {}

HidChooserContext::~HidChooserContext() {
  // Observers are told first, while the object is still intact; dropping the weak pointers then
  // keeps pending replies from reaching it.
  for (DeviceObserver& observer : device_observers_) observer.OnHidChooserContextShutdown();
  weak_factory_.InvalidateWeakPtrs();
  browser_context_ = nullptr;
}

// static
bool HidChooserContext::IsStorable(const device::mojom::HidDeviceInfo& device) {
  // Both fields let the device be recognized after it is plugged in again. Grant, revoke, removal
  // and DeviceInfoToValue branch on this test and must agree on it.
  return !device.serial_number.empty() && !device.product_name.empty();
}

// static
bool HidChooserContext::BlocklistDisabled() {
  return base::CommandLine::ForCurrentProcess()->HasSwitch(kDisableHidBlocklist);
}

// static
std::u16string HidChooserContext::GetDeviceName(const device::mojom::HidDeviceInfo& device) {
  if (!device.product_name.empty()) return base::UTF8ToUTF16(device.product_name);
  // Four hex digits with leading zeros: 0x12 and 0xABC give "Unknown Device (0012:0ABC)".
  return base::UTF8ToUTF16(base::StringPrintf("Unknown Device (%04X:%04X)", device.vendor_id,
                                              device.product_id));
}

// static
std::string HidChooserContext::PhysicalKeyOf(const device::mojom::HidDeviceInfo& device) {
  // Interfaces of one physical device share its id; without an id the guid stands for the
  // interface alone.
  return device.physical_device_id.empty() ? device.guid : device.physical_device_id;
}

// static
base::Value::Dict HidChooserContext::DeviceInfoToValue(
    const device::mojom::HidDeviceInfo& device) {
  // This is the form in which grants are stored, checked and revoked, so a change to its keys can
  // affect the matching of earlier grants.
  base::Value::Dict value;
  value.Set("name", base::UTF16ToUTF8(GetDeviceName(device)));
  value.Set("vendorId", static_cast<int>(device.vendor_id));
  value.Set("productId", static_cast<int>(device.product_id));
  if (IsStorable(device))
    value.Set("serialNumber", device.serial_number);
  else
    value.Set("guid", device.guid);
  return value;
}

// static
v8::Local<v8::Value> HidChooserContext::DeviceInfoToJS(
    v8::Isolate* isolate,
    const device::mojom::HidDeviceInfo& device) {
  base::Value::Dict value = DeviceInfoToValue(device);
  value.Set("deviceId", PhysicalKeyOf(device));
  return gin::ConvertToV8(isolate, value);
}

void HidChooserContext::GrantDevicePermission(const url::Origin& origin,
                                              const device::mojom::HidDeviceInfo& device) {
  if (IsStorable(device)) {
    if (KestrunePermissionManager* permissions = PermissionsOf(browser_context_))
      permissions->GrantDevicePermission(kHidPermission, origin, DeviceInfoToValue(device));
    return;
  }
  ephemeral_grants_[origin].insert(device.guid);
}

bool HidChooserContext::HasDevicePermission(const url::Origin& origin,
                                            const device::mojom::HidDeviceInfo& device) const {
  // Tested before the grants, so an excluded device is refused even if it was granted earlier.
  if (!BlocklistDisabled() && device.is_excluded_by_blocklist) return false;
  auto it = ephemeral_grants_.find(origin);
  if (it != ephemeral_grants_.end() && it->second.count(device.guid)) return true;
  KestrunePermissionManager* permissions = PermissionsOf(browser_context_);
  return permissions &&
         permissions->CheckDevicePermission(kHidPermission, origin, DeviceInfoToValue(device));
}

void HidChooserContext::RevokeDevicePermission(const url::Origin& origin,
                                               const device::mojom::HidDeviceInfo& device) {
  if (IsStorable(device)) {
    if (KestrunePermissionManager* permissions = PermissionsOf(browser_context_))
      permissions->RevokeDevicePermission(kHidPermission, origin, DeviceInfoToValue(device));
  }
  // Runs for storable devices too. With connected interfaces g1 and g2 on physical device P and g3
  // on Q, revoking g1 also erases g2 and leaves g3.
  auto grants = ephemeral_grants_.find(origin);
  if (grants != ephemeral_grants_.end()) {
    std::set<std::string>& guids = grants->second;
    for (auto it = guids.begin(); it != guids.end();) {
      auto known = devices_.find(*it);
      // A guid no longer connected is left alone: nothing says which
      // physical device it belonged to.
      // Interfaces without a physical device id are separate devices:
      // matching empty ids to each other would revoke unrelated devices.
      if (known != devices_.end() && !device.physical_device_id.empty() &&
          known->second->physical_device_id == device.physical_device_id)
        it = guids.erase(it);
      else
        ++it;
    }
    // The revoked interface itself, also when it is not connected now.
    guids.erase(device.guid);
    // Comes last because erasing the entry destroys the set that guids refers to.
    if (guids.empty()) ephemeral_grants_.erase(grants);
  }
  api::Session* session =
      browser_context_
          ? api::Session::FromBrowserContext(static_cast<KestruneBrowserContext*>(browser_context_))
          : nullptr;
  if (!session) return;
  v8::Isolate* isolate = JavascriptEnvironment::GetIsolate();
  v8::HandleScope scope(isolate);
  gin_helper::Dictionary details = gin_helper::Dictionary::CreateEmpty(isolate);
  details.Set("device", DeviceInfoToJS(isolate, device));
  details.Set("origin", origin.Serialize());
  session->Emit("hid-device-revoked", details);
}

// Listed extensions pass regardless of the switch; for other origins the answer is whether the
// blocklist is switched off.
bool HidChooserContext::IsFidoAllowedForOrigin(const url::Origin& origin) const {
  if (origin.scheme() == "chrome-extension" &&
      std::binary_search(std::begin(kPrivilegedFidoExtensionIds),
                         std::end(kPrivilegedFidoExtensionIds), origin.host(),
                         [](const auto& a, const auto& b) { return std::string_view(a) < std::string_view(b); }))
    return true;
  return BlocklistDisabled();
}

// The pointer belongs to devices_ and is valid until that device is changed or removed or the
// connection is lost, so look it up again rather than keep it. It is null for an unknown guid,
// including a device that has not been reported yet.
const device::mojom::HidDeviceInfo* HidChooserContext::GetDeviceInfo(
    const std::string& guid) const {
  auto it = devices_.find(guid);
  return it == devices_.end() ? nullptr : it->second.get();
}

device::mojom::HidManager* HidChooserContext::GetHidManager() {
  Connect();
  return hid_manager_.get();
}

void HidChooserContext::AddDeviceObserver(DeviceObserver* observer) {
  // Events arrive once a client is registered, so adding an observer opens the connection. A
  // second add of the same observer is ignored.
  Connect();
  if (!device_observers_.HasObserver(observer)) device_observers_.AddObserver(observer);
}

void HidChooserContext::RemoveDeviceObserver(DeviceObserver* observer) {
  device_observers_.RemoveObserver(observer);
}

void HidChooserContext::Connect() {
  // Bound means the setup below has been done; OnConnectionError unbinds, so the next call
  // connects anew.
  if (hid_manager_.is_bound()) return;
  content::GetDeviceService().BindHidManager(hid_manager_.BindNewPipeAndPassReceiver());
  hid_manager_.set_disconnect_handler(
      base::BindOnce(&HidChooserContext::OnConnectionError, weak_factory_.GetWeakPtr()));
  hid_manager_->GetDevicesAndSetClient(
      client_receiver_.BindNewPipeAndPassRemote(),
      base::BindOnce(&HidChooserContext::OnGotDevices, weak_factory_.GetWeakPtr()));
}

void HidChooserContext::OnGotDevices(std::vector<device::mojom::HidDeviceInfoPtr> devices) {
  for (auto& device : devices) {
    // A device that an event has already recorded keeps that entry.
    if (device && !devices_.count(device->guid)) {
      std::string guid = device->guid;
      devices_[guid] = std::move(device);
    }
  }
}

// Both pipe ends are reset so that Connect can bind them again. Guid grants go too, because the
// removal events that would end them no longer arrive. Observers are called last and see the
// cleared state.
void HidChooserContext::OnConnectionError() {
  hid_manager_.reset();
  client_receiver_.reset();
  devices_.clear();
  ephemeral_grants_.clear();
  for (DeviceObserver& observer : device_observers_) observer.OnHidManagerConnectionError();
}

void HidChooserContext::DeviceAdded(device::mojom::HidDeviceInfoPtr device) {
  if (!device) return;
  if (!devices_.count(device->guid)) devices_[device->guid] = device::CloneHidDeviceInfo(*device);
  for (DeviceObserver& observer : device_observers_) observer.OnDeviceAdded(*device);
}

void HidChooserContext::DeviceRemoved(device::mojom::HidDeviceInfoPtr device) {
  if (!device) return;
  // Erased before observers run, so GetDeviceInfo no longer finds it then, while its guid grants
  // last until they have returned.
  devices_.erase(device->guid);
  for (DeviceObserver& observer : device_observers_) observer.OnDeviceRemoved(*device);
  if (IsStorable(*device)) return;
  for (auto it = ephemeral_grants_.begin(); it != ephemeral_grants_.end();) {
    it->second.erase(device->guid);
    it = it->second.empty() ? ephemeral_grants_.erase(it) : std::next(it);
  }
}

void HidChooserContext::DeviceChanged(device::mojom::HidDeviceInfoPtr device) {
  if (!device) return;
  // Replaces the old record, which ends pointers from GetDeviceInfo; grants are held by guid and
  // so still apply.
  devices_[device->guid] = device::CloneHidDeviceInfo(*device);
  for (DeviceObserver& observer : device_observers_) observer.OnDeviceChanged(*device);
}

// static
HidChooserContext* HidChooserContextFactory::GetForBrowserContext(
    content::BrowserContext* context) {
  if (!context) return nullptr;
  auto* existing = static_cast<HidChooserContext*>(context->GetUserData(kHidChooserContextKey));
  if (existing) return existing;
  auto created = std::make_unique<HidChooserContext>(context);
  // Taken before the move, since the context owns the object from then on.
  HidChooserContext* raw = created.get();
  context->SetUserData(kHidChooserContextKey, std::move(created));
  return raw;
}

}  // namespace kestrune
