/*
 * Answers one frame's requests to list, choose, open and forget HID devices, and tells its page
 * when devices come, go or change. Permissions, the chooser and the device manager are reached
 * through the embedder's delegate. Devices pass to the page through Give or the observer methods,
 * which record their guids in `given_` and strip identifying fields; Connect and Forget accept
 * only recorded guids. An opened device gets a proxy, owned by the service, that sits between the
 * page's pipe and the device's. The service deletes itself when its own pipe closes, so replies
 * that arrive later go through weak pointers.
 */
#include "content/browser/hid/hid_service.h"

#include <utility>

#include "base/command_line.h"
#include "base/functional/bind.h"
#include "content/public/browser/content_browser_client.h"
#include "content/public/browser/render_frame_host.h"
#include "content/public/browser/render_process_host.h"
#include "content/public/browser/web_contents.h"
#include "mojo/public/cpp/bindings/message.h"
#include "mojo/public/cpp/bindings/receiver.h"
#include "services/device/public/cpp/hid/hid_device_info.h"

namespace content {

namespace {

// More filters than any page needs: a page sending more is misbehaving.
constexpr size_t kMaxFilters = 1024;

// The page's script checks these before it asks; a filter that fails them
// comes from a renderer that skipped the checks.
bool FiltersWellFormed(const std::vector<blink::mojom::HidDeviceFilterPtr>& filters) {
  if (filters.size() > kMaxFilters) return false;
  for (const auto& filter : filters) {
    // Entries are nullable pointers, so this has to come before the field checks.
    if (!filter) return false;
    // A product id has meaning only within a vendor, and a usage only within its usage page, so
    // the narrower field may not come alone. An empty list passes.
    if (filter->has_product_id && !filter->has_vendor_id) return false;
    if (filter->has_usage && !filter->has_usage_page) return false;
  }
  return true;
}

}  // namespace

// The page's end of one open device, forwarding to the device service's.
class HidService::ConnectionProxy : public device::mojom::HidConnection {
 public:
  ConnectionProxy(HidService* service, mojo::PendingRemote<device::mojom::HidConnection> device,
                  mojo::PendingReceiver<device::mojom::HidConnection> page)
      : service_(service), device_(std::move(device)) {
    receiver_.Bind(std::move(page));
    // Unretained holds because the receiver and the remote are members: their handlers go when the
    // proxy does.
    receiver_.set_disconnect_handler(base::BindOnce(&ConnectionProxy::Drop, base::Unretained(this)));
    // Either side closing ends the whole connection, since Drop destroys both pipes.
    device_.set_disconnect_handler(base::BindOnce(&ConnectionProxy::Drop, base::Unretained(this)));
  }

  void Write(uint8_t report_id, const std::vector<uint8_t>& buffer,
             WriteCallback callback) override {
    if (!Fits(buffer)) return;
    // The page's callback is handed on as it is, so the device's answer reaches the page without a
    // stop here.
    device_->Write(report_id, buffer, std::move(callback));
  }
  void GetFeatureReport(uint8_t report_id, GetFeatureReportCallback callback) override {
    // No size check is needed: the request carries only a report id.
    device_->GetFeatureReport(report_id, std::move(callback));
  }
  void SendFeatureReport(uint8_t report_id, const std::vector<uint8_t>& buffer,
                         SendFeatureReportCallback callback) override {
    if (!Fits(buffer)) return;
    device_->SendFeatureReport(report_id, buffer, std::move(callback));
  }

 private:
  // The page's script refuses reports this large: only a forged renderer
  // sends one.
  bool Fits(const std::vector<uint8_t>& buffer) {
    // The limit itself is refused: 16383 bytes pass, 16384 do not.
    if (buffer.size() < kMaxReportSize) return true;
    service_->KillRenderer("HidConnection: report larger than any device takes");
    return false;
  }
  // This destroys the proxy from within its own method, so nothing may touch its members
  // afterwards.
  void Drop() { service_->DropConnection(this); }

  static constexpr size_t kMaxReportSize = 16 * 1024;
  // Not owned. The service holds its proxies in `connections_`, so it is there for as long as they
  // are.
  HidService* const service_;
  mojo::Remote<device::mojom::HidConnection> device_;
  mojo::Receiver<device::mojom::HidConnection> receiver_{this};
};

// static
void HidService::Create(RenderFrameHost* frame,
                        mojo::PendingAssociatedReceiver<blink::mojom::HidService> receiver) {
  if (!frame || !receiver.is_valid()) return;
  // No one keeps this pointer: the object owns itself until the disconnect handler set in its
  // constructor deletes it.
  new HidService(frame, std::move(receiver));
}

HidService::HidService(RenderFrameHost* frame,
                       mojo::PendingAssociatedReceiver<blink::mojom::HidService> receiver)
    : frame_id_(frame->GetGlobalId()) {
  receiver_.Bind(std::move(receiver));
  receiver_.set_disconnect_handler(
      base::BindOnce([](HidService* self) { delete self; }, base::Unretained(this)));
}

HidService::~HidService() {
  // The context was remembered at registration because the frame may be gone by now, and context()
  // would then return null. The delegate is fetched from the client directly for the same reason:
  // delegate() also needs a live frame.
  if (observed_context_) {
    ContentBrowserClient* client = GetBrowserClient();
    if (HidDelegate* hid = client ? client->GetHidDelegate() : nullptr)
      hid->RemoveObserver(observed_context_, this);
  }
}

// static
device::mojom::HidDeviceInfoPtr HidService::ForPage(const device::mojom::HidDeviceInfo& device) {
  // The guid stays in the copy, as it is the handle the page sends back to Connect and Forget. The
  // caller's record is left untouched, so permission checks can still use the full fields.
  device::mojom::HidDeviceInfoPtr copy = device::CloneHidDeviceInfo(device);
  copy->physical_device_id.clear();
  copy->serial_number.clear();
  copy->device_node.clear();
  copy->report_descriptor.clear();
  return copy;
}

RenderFrameHost* HidService::frame() const {
  // Looked up anew on each call, because the frame can go away while the service lives; callers
  // must expect null.
  return RenderFrameHost::FromID(frame_id_);
}

HidDelegate* HidService::delegate() const {
  ContentBrowserClient* client = GetBrowserClient();
  return client && frame() ? client->GetHidDelegate() : nullptr;
}

BrowserContext* HidService::context() const {
  WebContents* contents = frame() ? WebContents::FromRenderFrameHost(frame()) : nullptr;
  return contents ? contents->GetBrowserContext() : nullptr;
}

url::Origin HidService::origin() const {
  WebContents* contents = frame() ? WebContents::FromRenderFrameHost(frame()) : nullptr;
  // Permission is judged by the origin of the page's primary main frame, even when the request
  // comes from a frame embedded in it. With no such frame the result is an opaque origin, which
  // equals no site's origin.
  RenderFrameHost* main = contents ? contents->GetPrimaryMainFrame() : nullptr;
  return main ? main->GetLastCommittedOrigin() : url::Origin();
}

bool HidService::Permitted(const device::mojom::HidDeviceInfo& device) const {
  HidDelegate* hid = delegate();
  BrowserContext* browser_context = context();
  // A missing delegate or context counts as a refusal.
  return hid && browser_context && hid->HasDevicePermission(browser_context, origin(), device);
}

std::vector<device::mojom::HidDeviceInfoPtr> HidService::Give(
    const std::vector<device::mojom::HidDeviceInfoPtr>& devices) {
  std::vector<device::mojom::HidDeviceInfoPtr> given;
  for (const auto& device : devices) {
    if (!device) continue;
    // Recording the guid here is what later lets the page name this device in Connect or Forget.
    // Give does not check permission itself, so its callers must pass only devices the page may
    // have.
    given_.insert(device->guid);
    given.push_back(ForPage(*device));
  }
  return given;
}

void HidService::RegisterClient(mojo::PendingRemote<blink::mojom::HidManagerClient> client) {
  // A bound remote must be reset before it can be bound again; an invalid `client` simply leaves
  // the service without one, and the observer methods then send nothing.
  client_.reset();
  if (client.is_valid()) client_.Bind(std::move(client));
  HidDelegate* hid = delegate();
  BrowserContext* browser_context = context();
  // `observed_context_` also marks that observing has begun, so a page registering a second client
  // does not add this observer twice.
  if (hid && browser_context && !observed_context_) {
    hid->AddObserver(browser_context, this);
    observed_context_ = browser_context;
  }
}

void HidService::GetDevices(GetDevicesCallback callback) {
  HidDelegate* hid = delegate();
  BrowserContext* browser_context = context();
  device::mojom::HidManager* manager =
      hid && browser_context ? hid->GetHidManager(browser_context) : nullptr;
  if (!manager) {
    // With no frame, delegate or manager the page gets an empty list rather than an error.
    std::move(callback).Run({});
    return;
  }
  manager->GetDevices(base::BindOnce(
      [](base::WeakPtr<HidService> self, GetDevicesCallback callback,
         std::vector<device::mojom::HidDeviceInfoPtr> devices) {
        std::vector<device::mojom::HidDeviceInfoPtr> permitted;
        // The callback runs even if the service has been deleted meanwhile; the list is then
        // empty.
        if (self) {
          for (auto& device : devices) {
            // Filtering must come before Give, which would otherwise record devices the page has
            // no permission for.
            if (device && self->Permitted(*device)) permitted.push_back(std::move(device));
          }
          permitted = self->Give(permitted);
        }
        std::move(callback).Run(std::move(permitted));
      },
      weak_factory_.GetWeakPtr(), std::move(callback)));
}

void HidService::RequestDevice(std::vector<blink::mojom::HidDeviceFilterPtr> filters,
                               std::vector<blink::mojom::HidDeviceFilterPtr> exclusion_filters,
                               RequestDeviceCallback callback) {
  if (!FiltersWellFormed(filters) || !FiltersWellFormed(exclusion_filters)) {
    // Reported while the message is still being handled, which ReportBadMessage requires to know
    // the sender.
    mojo::ReportBadMessage("HidService: malformed device filters");
    return;
  }
  HidDelegate* hid = delegate();
  BrowserContext* browser_context = context();
  if (!hid || !browser_context || !hid->CanRequestDevicePermission(browser_context, origin())) {
    std::move(callback).Run({});
    return;
  }
  // What the chooser returns goes straight to Give, with no further permission check here.
  hid->RunChooser(
      frame(), std::move(filters), std::move(exclusion_filters),
      base::BindOnce(
          [](base::WeakPtr<HidService> self, RequestDeviceCallback callback,
             std::vector<device::mojom::HidDeviceInfoPtr> devices) {
            std::move(callback).Run(self ? self->Give(devices)
                                         : std::vector<device::mojom::HidDeviceInfoPtr>());
          },
          weak_factory_.GetWeakPtr(), std::move(callback)));
}

void HidService::Connect(const std::string& guid,
                         mojo::PendingRemote<device::mojom::HidConnectionClient> client,
                         ConnectCallback callback) {
  // A page can only have learned a guid from this service, so an unknown one is treated as
  // misbehaviour, not as a plain failure.
  if (!given_.count(guid) || !client.is_valid()) {
    mojo::ReportBadMessage("HidService: connection to a device the page was not given");
    return;
  }
  HidDelegate* hid = delegate();
  BrowserContext* browser_context = context();
  const device::mojom::HidDeviceInfo* device =
      hid && browser_context ? hid->GetDeviceInfo(browser_context, guid) : nullptr;
  // Asked again although the guid is known: `given_` keeps its entries after Forget or a removal,
  // so being listed there does not prove a current permission.
  device::mojom::HidManager* manager =
      device && Permitted(*device) ? hid->GetHidManager(browser_context) : nullptr;
  // An invalid remote tells the page that opening failed. This covers a device that is gone, a
  // revoked permission and a missing frame alike.
  if (!manager) {
    std::move(callback).Run(mojo::PendingRemote<device::mojom::HidConnection>());
    return;
  }
  // Keyboards, pointers and system controls stay the user's unless the
  // blocklist is switched off; FIDO keys are for the origins allowed them.
  const bool allow_protected =
      base::CommandLine::ForCurrentProcess()->HasSwitch("disable-hid-blocklist");
  const bool allow_fido = allow_protected || hid->IsFidoAllowedForOrigin(browser_context, origin());
  // Bound weakly: if the service is deleted before the manager answers, OnConnected does not run.
  manager->Connect(guid, std::move(client), allow_protected, allow_fido,
                   base::BindOnce(&HidService::OnConnected, weak_factory_.GetWeakPtr(),
                                  std::move(callback)));
}

void HidService::OnConnected(ConnectCallback callback,
                             mojo::PendingRemote<device::mojom::HidConnection> device) {
  if (!device.is_valid()) {
    std::move(callback).Run(mojo::PendingRemote<device::mojom::HidConnection>());
    return;
  }
  mojo::PendingRemote<device::mojom::HidConnection> page;
  // The proxy takes the device's pipe and one end of a new pipe; the page gets the other end, so
  // its reports have to pass the proxy's size check.
  connections_.push_back(std::make_unique<ConnectionProxy>(
      this, std::move(device), page.InitWithNewPipeAndPassReceiver()));
  std::move(callback).Run(std::move(page));
}

void HidService::DropConnection(ConnectionProxy* proxy) {
  // Matched by address. Erasing the owning pointer destroys the proxy, which closes both of its
  // pipes.
  std::erase_if(connections_, [proxy](const auto& c) { return c.get() == proxy; });
}

void HidService::KillRenderer(const std::string& reason) {
  // If the frame is already gone there is nothing to shut down.
  if (RenderFrameHost* host = frame()) {
    if (RenderProcessHost* process = host->GetProcess()) process->ShutdownForBadMessage(reason);
  }
}

void HidService::Forget(const std::string& guid, ForgetCallback callback) {
  if (!given_.count(guid)) {
    mojo::ReportBadMessage("HidService: forgetting a device the page was not given");
    return;
  }
  HidDelegate* hid = delegate();
  BrowserContext* browser_context = context();
  const device::mojom::HidDeviceInfo* device =
      hid && browser_context ? hid->GetDeviceInfo(browser_context, guid) : nullptr;
  // Skipped when the delegate no longer knows the device; the page is answered either way. The
  // guid stays in `given_`, so a repeated Forget is not taken for misbehaviour.
  if (device) hid->RevokeDevicePermission(browser_context, origin(), *device);
  std::move(callback).Run();
}

void HidService::OnDeviceAdded(const device::mojom::HidDeviceInfo& device) {
  if (!client_.is_bound() || !Permitted(device)) return;
  // Recorded before the page is told, so that it may connect as soon as it hears of the device.
  given_.insert(device.guid);
  client_->DeviceAdded(ForPage(device));
}

void HidService::OnDeviceRemoved(const device::mojom::HidDeviceInfo& device) {
  // Told to the page when it knew the device: an in-memory grant is gone
  // with the device already.
  if (!client_.is_bound() || !given_.count(device.guid)) return;
  // The guid is kept, so a late Connect from the page gets a failed reply instead of a bad-message
  // report.
  client_->DeviceRemoved(ForPage(device));
}

void HidService::OnDeviceChanged(const device::mojom::HidDeviceInfo& device) {
  if (!client_.is_bound() || !Permitted(device)) return;
  // The page may hear of a device here for the first time, if it became permitted only after it
  // was added; the set ignores a guid it already holds.
  given_.insert(device.guid);
  client_->DeviceChanged(ForPage(device));
}

void HidService::OnHidManagerConnectionError() {
  // Still observed: the delegate's relay outlives the manager connection.
}

}  // namespace content
