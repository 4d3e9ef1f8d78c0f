/*
 * Keeps, for one browser context, the serial ports known from the device service and the grants
 * that origins hold on them. A grant goes one of two ways: for a port that can be recognised again
 * it is handed to the permission manager as a dictionary, for any other the token is remembered
 * here, at most as long as this object and its connection last. The first GetPortManager call
 * connects and fetches the port list; later arrivals and removals update known_ports_ and are
 * relayed to the observers. The factory at the end ties one instance to each browser context.
 */
#include "shell/browser/serial/serial_chooser_context.h"

#include <cstring>
#include <utility>

#include "base/base64.h"
#include "base/functional/bind.h"
#include "base/strings/stringprintf.h"
#include "content/public/browser/device_service.h"
#include "content/public/browser/render_frame_host.h"
#include "content/public/browser/web_contents.h"
#include "services/device/public/cpp/serial/serial_port_info.h"
#include "shell/browser/api/kestrune_api_session.h"
#include "shell/browser/kestrune_browser_context.h"
#include "shell/browser/kestrune_permission_manager.h"
#include "shell/common/gin_converters/frame_converter.h"
#include "shell/common/gin_helper/dictionary.h"
#include "shell/common/javascript_environment.h"

namespace kestrune {

namespace {

// User data is looked up by the key's address, not its text, so reading and storing have to name
// this same array.
const char kSerialChooserContextKey[] = "SerialChooserContext";

// The application's own permission type, cast to the engine's enum for the permission manager's
// device calls.
constexpr blink::PermissionType kSerialPermission =
    static_cast<blink::PermissionType>(KestrunePermissionType::SERIAL);

std::string TokenToBase64(const base::UnguessableToken& token) {
  // High word first, each word's bytes in little-endian order.
  uint8_t bytes[16];
  const uint64_t high = token.GetHighForSerialization();
  const uint64_t low = token.GetLowForSerialization();
  // Shifting fixes the byte order whatever the machine's own is: a high word of 0x0102 starts the
  // array with 02 01 and six zero bytes. The 16 bytes become 24 Base64 characters.
  for (int i = 0; i < 8; ++i) {
    bytes[i] = static_cast<uint8_t>(high >> (8 * i));
    bytes[8 + i] = static_cast<uint8_t>(low >> (8 * i));
  }
  return base::Base64Encode(std::string_view(reinterpret_cast<const char*>(bytes), sizeof(bytes)));
}

KestrunePermissionManager* PermissionsOf(content::BrowserContext* context) {
  // The cast is unchecked, so a context given here has to be a KestruneBrowserContext.
  return context ? static_cast<KestruneBrowserContext*>(context)->GetPermissionManager()
                 : nullptr;
}

}  // namespace

SerialChooserContext::SerialChooserContext(content::BrowserContext* context)
    : browser_context_(context) {}

SerialChooserContext::~SerialChooserContext() {
  // Observers may hold raw pointers to this object and have to drop them now;
  // KestruneSerialDelegate does so by calling RemovePortObserver from within this loop.
  for (PortObserver& observer : port_observers_)
    observer.OnSerialChooserContextShutdown();
  weak_factory_.InvalidateWeakPtrs();
  browser_context_ = nullptr;
}

// static
bool SerialChooserContext::IsPersistablePort(const device::mojom::SerialPortInfo& port) {
  // All four details are needed, and an empty name or serial number counts as missing. This answer
  // decides where a grant is kept, so granting and checking both ask it.
  return port.display_name && !port.display_name->empty() && port.has_vendor_id &&
         port.has_product_id && port.serial_number && !port.serial_number->empty();
}

// static
base::Value::Dict SerialChooserContext::PortInfoToValue(
    const device::mojom::SerialPortInfo& port) {
  // Granting, checking and revoking each build this dictionary anew, so the same port has to give
  // the same keys and values every time.
  base::Value::Dict value;
  if (port.display_name && !port.display_name->empty())
    value.Set("name", *port.display_name);
  else
    value.Set("name", port.path.AsUTF8Unsafe());
  if (IsPersistablePort(port)) {
    value.Set("vendor_id", static_cast<int>(port.vendor_id));
    value.Set("product_id", static_cast<int>(port.product_id));
    value.Set("serial_number", *port.serial_number);
  } else {
    value.Set("token", TokenToBase64(port.token));
  }
  return value;
}

// static
std::string SerialChooserContext::PortIdOf(const base::UnguessableToken& token) {
  // Each half is padded to 16 upper-case digits: high 0x1 and low 0xAB give 0000000000000001
  // followed by 00000000000000AB, 32 digits in all.
  return base::StringPrintf("%016llX%016llX",
                            static_cast<unsigned long long>(token.GetHighForSerialization()),
                            static_cast<unsigned long long>(token.GetLowForSerialization()));
}

// static
v8::Local<v8::Value> SerialChooserContext::PortInfoToJS(
    v8::Isolate* isolate,
    const device::mojom::SerialPortInfo& port) {
  gin_helper::Dictionary dict = gin_helper::Dictionary::CreateEmpty(isolate);
  dict.Set("portId", PortIdOf(port.token));
  // Only the last part of the path: /dev/ttyUSB0 is reported as ttyUSB0.
  dict.Set("portName", port.path.BaseName().AsUTF8Unsafe());
  if (port.display_name && !port.display_name->empty())
    dict.Set("displayName", *port.display_name);
  // Decimal texts, not numbers: what applications have always received.
  if (port.has_vendor_id)
    dict.Set("vendorId", base::StringPrintf("%u", port.vendor_id));
  // A product id of 0x2341 arrives as the text 9025; a port without one leaves the key out.
  if (port.has_product_id)
    dict.Set("productId", base::StringPrintf("%u", port.product_id));
  if (port.serial_number && !port.serial_number->empty())
    dict.Set("serialNumber", *port.serial_number);
  return dict.GetHandle();
}

void SerialChooserContext::GrantPortPermission(const url::Origin& origin,
                                               const device::mojom::SerialPortInfo& port,
                                               content::RenderFrameHost* frame) {
  // Remembered so that RevokePortPermission and GetPortInfo can find the port by its token; an
  // existing entry is kept.
  if (!known_ports_.count(port.token))
    known_ports_[port.token] = device::CloneSerialPortInfo(port);
  if (IsPersistablePort(port)) {
    if (KestrunePermissionManager* permissions = PermissionsOf(browser_context_))
      permissions->GrantDevicePermission(kSerialPermission, origin, PortInfoToValue(port));
    return;
  }
  ephemeral_grants_[origin].insert(port.token);
}

bool SerialChooserContext::HasPortPermission(const url::Origin& origin,
                                             const device::mojom::SerialPortInfo& port) const {
  // Token grants are looked at first, and for a port that is not persistable they are the only
  // ones; the rest is up to the permission manager.
  auto it = ephemeral_grants_.find(origin);
  if (it != ephemeral_grants_.end() && it->second.count(port.token))
    return true;
  if (!IsPersistablePort(port))
    return false;
  KestrunePermissionManager* permissions = PermissionsOf(browser_context_);
  return permissions &&
         permissions->CheckDevicePermission(kSerialPermission, origin, PortInfoToValue(port));
}

void SerialChooserContext::RevokePortPermission(const url::Origin& origin,
                                                const base::UnguessableToken& token,
                                                content::RenderFrameHost* frame) {
  // The permission manager's grant can be withdrawn only while the port is in known_ports_, since
  // the dictionary is built from its details; a grant by token needs just the token.
  auto known = known_ports_.find(token);
  if (known != known_ports_.end()) {
    if (KestrunePermissionManager* permissions = PermissionsOf(browser_context_))
      permissions->RevokeDevicePermission(kSerialPermission, origin,
                                          PortInfoToValue(*known->second));
  }
  auto grants = ephemeral_grants_.find(origin);
  if (grants != ephemeral_grants_.end())
    grants->second.erase(token);

  content::WebContents* contents =
      frame ? content::WebContents::FromRenderFrameHost(frame) : nullptr;
  content::BrowserContext* context = contents ? contents->GetBrowserContext() : browser_context_;
  api::Session* session =
      context ? api::Session::FromBrowserContext(static_cast<KestruneBrowserContext*>(context))
              : nullptr;
  // Without a session there is nowhere to send the event, but the grants above have been withdrawn
  // by then.
  if (!session)
    return;
  v8::Isolate* isolate = JavascriptEnvironment::GetIsolate();
  v8::HandleScope scope(isolate);
  gin_helper::Dictionary details = gin_helper::Dictionary::CreateEmpty(isolate);
  // For a token that is not known the event goes out without the port key.
  if (known != known_ports_.end())
    details.Set("port", PortInfoToJS(isolate, *known->second));
  details.SetGetter("frame", frame);
  details.Set("origin", origin.Serialize());
  session->Emit("serial-port-revoked", details);
}

const device::mojom::SerialPortInfo* SerialChooserContext::GetPortInfo(
    const base::UnguessableToken& token) const {
  auto it = known_ports_.find(token);
  return it == known_ports_.end() ? nullptr : it->second.get();
}

device::mojom::SerialPortManager* SerialChooserContext::GetPortManager() {
  // Connects on first use, and again after OnConnectionLost has unbound the remote.
  if (!port_manager_.is_bound())
    Connect();
  return port_manager_.get();
}

void SerialChooserContext::Connect() {
  content::GetDeviceService().BindSerialPortManager(port_manager_.BindNewPipeAndPassReceiver());
  port_manager_.set_disconnect_handler(
      base::BindOnce(&SerialChooserContext::OnConnectionLost, weak_factory_.GetWeakPtr()));
  // The client is set before the list is asked for, so that a port that appears in the meantime is
  // announced. Such a port can then arrive twice, which OnGotDevices allows for.
  port_manager_->SetClient(client_receiver_.BindNewPipeAndPassRemote());
  port_manager_->GetDevices(
      base::BindOnce(&SerialChooserContext::OnGotDevices, weak_factory_.GetWeakPtr()));
}

void SerialChooserContext::OnGotDevices(std::vector<device::mojom::SerialPortInfoPtr> devices) {
  for (auto& port : devices) {
    // A port may be known already from an announcement or a grant; its first entry is kept, so
    // pointers handed out by GetPortInfo stay good.
    if (port && !known_ports_.count(port->token))
      known_ports_[port->token] = std::move(port);
  }
}

void SerialChooserContext::OnConnectionLost() {
  // With the remote unbound, the next GetPortManager call connects anew. Ports and token grants
  // are forgotten below, while grants held by the permission manager are not touched.
  port_manager_.reset();
  client_receiver_.reset();
  known_ports_.clear();
  ephemeral_grants_.clear();
}

void SerialChooserContext::OnPortAdded(device::mojom::SerialPortInfoPtr port) {
  if (!port)
    return;
  // Cloned and not moved, as the observers below are still given the original.
  if (!known_ports_.count(port->token))
    known_ports_[port->token] = device::CloneSerialPortInfo(*port);
  for (auto& [origin, tokens] : ephemeral_grants_)
    tokens.erase(port->token);
  for (PortObserver& observer : port_observers_)
    observer.OnPortAdded(*port);
}

void SerialChooserContext::OnPortRemoved(device::mojom::SerialPortInfoPtr port) {
  if (!port)
    return;
  // Observers come first, so that GetPortInfo still answers for this token while they handle the
  // notice.
  for (PortObserver& observer : port_observers_)
    observer.OnPortRemoved(*port);
  known_ports_.erase(port->token);
}

void SerialChooserContext::AddPortObserver(PortObserver* observer) {
  port_observers_.AddObserver(observer);
}

void SerialChooserContext::RemovePortObserver(PortObserver* observer) {
  port_observers_.RemoveObserver(observer);
}

// static
SerialChooserContext* SerialChooserContextFactory::GetForBrowserContext(
    content::BrowserContext* context) {
  if (!context)
    return nullptr;
  auto* existing =
      static_cast<SerialChooserContext*>(context->GetUserData(kSerialChooserContextKey));
  if (existing)
    return existing;
  auto created = std::make_unique<SerialChooserContext>(context);
  SerialChooserContext* raw = created.get();
  // The browser context owns the instance from here on; the raw pointer is good until the context
  // drops its user data, which runs the destructor above.
  context->SetUserData(kSerialChooserContextKey, std::move(created));
  return raw;
}

}  // namespace kestrune
