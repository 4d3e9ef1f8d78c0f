/*
 * Serves a frame's requests for serial ports by passing them to the embedder's SerialDelegate and
 * to the port manager it provides. A service owns itself: Create() makes it, and the loss of its
 * message pipe deletes it. It keeps the frame's id and looks up frame and delegate again for each
 * request, so requests that arrive after the frame has gone are answered with nothing granted. A
 * port is listed, opened or reported to the page only if the frame has permission for it.
 * Connection changes reach the page once SetClient() has bound a client.
 */
#include "content/browser/serial/serial_service.h"

#include <utility>
#include <vector>

#include "base/functional/bind.h"
#include "content/public/browser/content_browser_client.h"
#include "content/public/browser/render_frame_host.h"
#include "mojo/public/cpp/bindings/message.h"

namespace content {

namespace {

// More filters than any page needs: a page sending more is misbehaving.
constexpr size_t kMaxFilters = 1024;

}  // namespace

// static
void SerialService::Create(
    RenderFrameHost* frame,
    mojo::PendingAssociatedReceiver<blink::mojom::SerialService> receiver) {
  if (!frame || !receiver.is_valid())
    return;
  // Nothing holds this pointer; the disconnect handler set in the constructor is what frees the
  // object.
  new SerialService(frame, std::move(receiver));
}

SerialService::SerialService(
    RenderFrameHost* frame,
    mojo::PendingAssociatedReceiver<blink::mojom::SerialService> receiver)
    : frame_id_(frame->GetGlobalId()) {
  receiver_.Bind(std::move(receiver));
  // Unretained is enough because the receiver is a member: once the service is destroyed, its
  // handler can no longer run.
  receiver_.set_disconnect_handler(
      base::BindOnce([](SerialService* self) { delete self; }, base::Unretained(this)));
}

SerialService::~SerialService() {
  // The chooser's request ends (unanswered pages hear nothing more).
  chooser_.reset();
  if (observing_) {
    // Does not use delegate(), which returns null once the frame has gone; the observer must leave
    // the list in that case too.
    if (SerialDelegate* serial = GetBrowserClient() ? GetBrowserClient()->GetSerialDelegate() : nullptr)
      serial->RemoveObserver(frame(), this);
  }
}

// static
blink::mojom::SerialPortInfoPtr SerialService::ToBlinkPortInfo(
    const device::mojom::SerialPortInfo& port) {
  auto info = std::make_unique<blink::mojom::SerialPortInfo>();
  info->token = port.token;
  // The flags travel with the ids so that a missing id can be told from an id of 0.
  info->has_usb_vendor_id = port.has_vendor_id;
  info->usb_vendor_id = port.vendor_id;
  info->has_usb_product_id = port.has_product_id;
  info->usb_product_id = port.product_id;
  return info;
}

RenderFrameHost* SerialService::frame() const {
  return RenderFrameHost::FromID(frame_id_);
}

SerialDelegate* SerialService::delegate() const {
  ContentBrowserClient* client = GetBrowserClient();
  return client && frame() ? client->GetSerialDelegate() : nullptr;
}

void SerialService::SetClient(
    mojo::PendingRemote<blink::mojom::SerialServiceClient> client) {
  // A remote must be unbound before it is bound again. With an invalid client it stays unbound,
  // and ReportConnected() then sends nothing.
  client_.reset();
  if (client.is_valid())
    client_.Bind(std::move(client));
  // Also again after a port manager error: the delegate then observes its
  // ports anew (it keeps each observer once).
  if (SerialDelegate* serial = delegate()) {
    serial->AddObserver(frame(), this);
    observing_ = true;
  }
}

void SerialService::GetPorts(GetPortsCallback callback) {
  SerialDelegate* serial = delegate();
  device::mojom::SerialPortManager* manager = serial ? serial->GetPortManager(frame()) : nullptr;
  if (!manager) {
    std::move(callback).Run({});
    return;
  }
  // The answer comes later, when the service may be gone; the weak pointer then drops it.
  manager->GetDevices(base::BindOnce(&SerialService::OnGotDevices, weak_factory_.GetWeakPtr(),
                                     std::move(callback)));
}

void SerialService::OnGotDevices(GetPortsCallback callback,
                                 std::vector<device::mojom::SerialPortInfoPtr> devices) {
  std::vector<blink::mojom::SerialPortInfoPtr> ports;
  // Looked up again, since the frame may have gone while the devices were being listed; the page
  // then gets an empty list.
  SerialDelegate* serial = delegate();
  if (serial) {
    for (const auto& device : devices) {
      if (device && serial->HasPortPermission(frame(), *device))
        ports.push_back(ToBlinkPortInfo(*device));
    }
  }
  std::move(callback).Run(std::move(ports));
}

void SerialService::RequestPort(std::vector<blink::mojom::SerialPortFilterPtr> filters,
                                RequestPortCallback callback) {
  // Exactly 1024 filters are still accepted. Beyond that the message is reported as bad and the
  // callback is not run.
  if (filters.size() > kMaxFilters) {
    mojo::ReportBadMessage("SerialService: too many filters");
    return;
  }
  SerialDelegate* serial = delegate();
  if (!serial || !serial->CanRequestPortPermission(frame())) {
    std::move(callback).Run(nullptr);
    return;
  }
  // Kept in a member because destroying the chooser ends its request. A null port, when nothing
  // was chosen, is passed on as null.
  chooser_ = serial->RunChooser(
      frame(), std::move(filters), {},
      base::BindOnce(
          [](RequestPortCallback callback, device::mojom::SerialPortInfoPtr port) {
            std::move(callback).Run(port ? ToBlinkPortInfo(*port) : nullptr);
          },
          std::move(callback)));
}

void SerialService::OpenPort(const base::UnguessableToken& token,
                             device::mojom::SerialConnectionOptionsPtr options,
                             mojo::PendingReceiver<device::mojom::SerialPort> port,
                             OpenPortCallback callback) {
  SerialDelegate* serial = delegate();
  const device::mojom::SerialPortInfo* info =
      serial ? serial->GetPortInfo(frame(), token) : nullptr;
  // A manager is found only if the delegate exists, knows the token and grants the port, so the
  // one check below covers all of these refusals.
  device::mojom::SerialPortManager* manager =
      info && serial->HasPortPermission(frame(), *info) ? serial->GetPortManager(frame()) : nullptr;
  if (!manager || !options) {
    std::move(callback).Run(false);
    return;
  }
  manager->OpenPort(token, std::move(options), std::move(port), std::move(callback));
}

void SerialService::ForgetPort(const base::UnguessableToken& token,
                               ForgetPortCallback callback) {
  if (SerialDelegate* serial = delegate())
    serial->RevokePortPermissionWebInitiated(frame(), token);
  // Answers even if there was no delegate to revoke anything, so the page is not left waiting.
  std::move(callback).Run();
}

void SerialService::ReportConnected(const device::mojom::SerialPortInfo& port, bool connected) {
  SerialDelegate* serial = delegate();
  if (!client_.is_bound() || !serial || !serial->HasPortPermission(frame(), port))
    return;
  client_->OnPortConnectedStateChanged(ToBlinkPortInfo(port), connected);
}

void SerialService::OnPortAdded(const device::mojom::SerialPortInfo& port) {
  ReportConnected(port, true);
}

void SerialService::OnPortRemoved(const device::mojom::SerialPortInfo& port) {
  ReportConnected(port, false);
}

void SerialService::OnPortManagerConnectionError() {
  // Mends a dangling observer: the delegate keeps this service in its list
  // through the error, so the service stays registered and still leaves
  // the list when it goes.
}

}  // namespace content
