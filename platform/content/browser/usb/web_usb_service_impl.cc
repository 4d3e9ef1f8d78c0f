/*
 * Answers a page's WebUSB requests by putting checks in the browser process in front of the
 * embedder's USB delegate. A guid enters given_ when its device is listed, chosen or announced to
 * the page, and GetDevice and ForgetDevice accept only guids found there. GetDevice asks for the
 * grant anew, then places a DeviceProxy between the page's pipe and the device service's. The
 * proxy tests calls against its own record of the open state, configuration and claimed interfaces
 * before passing them on. The service owns the proxies and deletes itself when its pipe closes.
 */
#include "content/browser/usb/web_usb_service_impl.h"

#include <algorithm>
#include <map>
#include <utility>

#include "base/functional/bind.h"
#include "content/public/browser/content_browser_client.h"
#include "content/public/browser/render_frame_host.h"
#include "content/public/browser/render_process_host.h"
#include "content/public/browser/web_contents.h"
#include "mojo/public/cpp/bindings/message.h"
#include "mojo/public/cpp/bindings/receiver.h"
#include "services/device/public/cpp/usb/usb_device_info.h"

namespace content {

namespace {

// More filters than any page needs: a page sending more is misbehaving.
constexpr size_t kMaxFilters = 1024;
// The page's script refuses longer transfers.
constexpr uint32_t kMaxTransferLength = 16 * 1024 * 1024;
// The length field of a USB setup packet is 16 bits wide, so 65535 bytes is the most a control
// transfer can carry.
constexpr uint32_t kMaxControlLength = 0xFFFF;
constexpr size_t kMaxPackets = 4096;

// Interface classes pages may not claim unless the embedder allows them:
// audio, HID, mass storage, smart card, video, audio/video, wireless.
const std::vector<uint8_t> kDefaultProtectedClasses = {0x01, 0x03, 0x08, 0x0B,
                                                       0x0E, 0x10, 0xE0};

// The codes form chains: a product needs its vendor, a protocol its subclass, and a subclass its
// class. A filter with class and protocol set but no subclass fails here. An empty list passes, as
// does a filter with no codes set; a null entry does not.
bool FiltersWellFormed(const std::vector<blink::mojom::WebUsbDeviceFilterPtr>& filters) {
  if (filters.size() > kMaxFilters) return false;
  for (const auto& filter : filters) {
    if (!filter) return false;
    if (filter->has_product_id && !filter->has_vendor_id) return false;
    if (filter->has_subclass_code && !filter->has_class_code) return false;
    if (filter->has_protocol_code && !filter->has_subclass_code) return false;
  }
  return true;
}

}  // namespace

// The page's end of one device, forwarding to the device service's and
// keeping what the page's script knows of its state.
class WebUsbServiceImpl::DeviceProxy : public device::mojom::UsbDevice {
 public:
  // The service is kept as a raw pointer because it owns this proxy through proxies_ and so
  // outlives it. Losing either pipe, the page's or the device service's, ends the proxy.
  DeviceProxy(WebUsbServiceImpl* service, device::mojom::UsbDeviceInfoPtr info,
              mojo::PendingRemote<device::mojom::UsbDevice> device,
              mojo::PendingReceiver<device::mojom::UsbDevice> page)
      : service_(service), info_(std::move(info)), device_(std::move(device)) {
    // Read through info_, since the info argument has been moved from by now. Later configuration_
    // follows successful SetConfiguration replies, while info_ stays as it was at creation.
    configuration_ = info_->active_configuration;
    receiver_.Bind(std::move(page));
    // Unretained will do in both handlers because the pipes are members and go with the proxy. A
    // handler can be set only on a bound pipe, hence the order.
    receiver_.set_disconnect_handler(base::BindOnce(&DeviceProxy::Drop, base::Unretained(this)));
    device_.set_disconnect_handler(base::BindOnce(&DeviceProxy::Drop, base::Unretained(this)));
  }

  const std::string& guid() const { return info_->guid; }

  // opened_ turns true only with the device service's kOk, so a call that arrives before that
  // reply fails Opened(). The page's callback gets the result whatever it is.
  void Open(OpenCallback callback) override {
    device_->Open(base::BindOnce(
        [](base::WeakPtr<DeviceProxy> self, OpenCallback callback,
           device::mojom::UsbOpenDeviceResult result) {
          if (self && result == device::mojom::UsbOpenDeviceResult::kOk) self->opened_ = true;
          std::move(callback).Run(result);
        },
        weak_factory_.GetWeakPtr(), std::move(callback)));
  }
  // Needs no open device, so closing twice is no offence. The state is cleared before the call
  // goes on, which refuses later transfers without waiting for the reply.
  void Close(CloseCallback callback) override {
    opened_ = false;
    claimed_.clear();
    device_->Close(std::move(callback));
  }
  // The value must be one the device lists. FindInterface searches the configuration stored here,
  // so until success is reported interface numbers are still looked up in the old one.
  void SetConfiguration(uint8_t value, SetConfigurationCallback callback) override {
    if (!Opened() || !Check(FindConfiguration(value) != nullptr, "unknown configuration")) return;
    device_->SetConfiguration(
        value, base::BindOnce(
                   [](base::WeakPtr<DeviceProxy> self, uint8_t value,
                      SetConfigurationCallback callback, bool success) {
                     if (self && success) self->configuration_ = value;
                     std::move(callback).Run(success);
                   },
                   weak_factory_.GetWeakPtr(), value, std::move(callback)));
  }
  // The interface must exist in the current configuration and not be in claimed_ yet. It enters
  // claimed_ with the success reply, and its endpoints can be used from then on.
  void ClaimInterface(uint8_t number, ClaimInterfaceCallback callback) override {
    if (!Opened() || !Check(FindInterface(number) && !claimed_.count(number),
                            "claim of an interface that is not there or is claimed"))
      return;
    device_->ClaimInterface(
        number, base::BindOnce(
                    [](base::WeakPtr<DeviceProxy> self, uint8_t number,
                       ClaimInterfaceCallback callback,
                       device::mojom::UsbClaimInterfaceResult result) {
                      // A newly claimed interface stands at alternate setting 0, where HasEndpoint
                      // looks until SetInterfaceAlternateSetting moves it.
                      if (self && result == device::mojom::UsbClaimInterfaceResult::kSuccess)
                        self->claimed_[number] = 0;
                      std::move(callback).Run(result);
                    },
                    weak_factory_.GetWeakPtr(), number, std::move(callback)));
  }
  void ReleaseInterface(uint8_t number, ReleaseInterfaceCallback callback) override {
    if (!Opened() || !Check(claimed_.count(number) > 0, "release of an unclaimed interface"))
      return;
    // Erased without waiting for the reply, so that no further transfer passes to an interface
    // being released.
    claimed_.erase(number);
    device_->ReleaseInterface(number, std::move(callback));
  }
  // Needs a claimed interface and a setting the device lists for it. The stored setting decides
  // which endpoints HasEndpoint accepts, so it moves only when the device reports success.
  void SetInterfaceAlternateSetting(uint8_t number, uint8_t alternate,
                                    SetInterfaceAlternateSettingCallback callback) override {
    if (!Opened() || !Check(claimed_.count(number) && FindAlternate(number, alternate),
                            "alternate setting of no claimed interface"))
      return;
    device_->SetInterfaceAlternateSetting(
        number, alternate,
        base::BindOnce(
            [](base::WeakPtr<DeviceProxy> self, uint8_t number, uint8_t alternate,
               SetInterfaceAlternateSettingCallback callback, bool success) {
              // The interface may have been released while the request was under way. Without the
              // count test, operator[] would put it back into claimed_.
              if (self && success && self->claimed_.count(number))
                self->claimed_[number] = alternate;
              std::move(callback).Run(success);
            },
            weak_factory_.GetWeakPtr(), number, alternate, std::move(callback)));
  }
  void Reset(ResetCallback callback) override {
    if (!Opened()) return;
    device_->Reset(std::move(callback));
  }
  void ClearHalt(device::mojom::UsbTransferDirection direction, uint8_t endpoint,
                 ClearHaltCallback callback) override {
    // Direction counts as well as number: endpoint 1 inbound and endpoint 1 outbound are two
    // different endpoints.
    if (!Opened() || !Check(HasEndpoint(direction, endpoint), "endpoint of no claimed interface"))
      return;
    device_->ClearHalt(direction, endpoint, std::move(callback));
  }
  void ControlTransferIn(device::mojom::UsbControlTransferParamsPtr params, uint32_t length,
                         uint32_t timeout, ControlTransferInCallback callback) override {
    // params is tested first because ControlAllowed is given what it points to; the && stops at a
    // null.
    if (!Opened() || !Check(params && length <= kMaxControlLength && ControlAllowed(*params),
                            "control transfer the page may not make"))
      return;
    device_->ControlTransferIn(std::move(params), length, timeout, std::move(callback));
  }
  void ControlTransferOut(device::mojom::UsbControlTransferParamsPtr params,
                          const std::vector<uint8_t>& data, uint32_t timeout,
                          ControlTransferOutCallback callback) override {
    if (!Opened() || !Check(params && data.size() <= kMaxControlLength && ControlAllowed(*params),
                            "control transfer the page may not make"))
      return;
    device_->ControlTransferOut(std::move(params), data, timeout, std::move(callback));
  }
  void GenericTransferIn(uint8_t endpoint, uint32_t length, uint32_t timeout,
                         GenericTransferInCallback callback) override {
    // The chain stops at the first failed test, so a bad call reaches KillRenderer once, with the
    // reason that fits it.
    if (!Opened() ||
        !Check(length <= kMaxTransferLength, "transfer larger than the page may ask") ||
        !Check(HasEndpoint(device::mojom::UsbTransferDirection::kInbound, endpoint),
               "endpoint of no claimed interface"))
      return;
    device_->GenericTransferIn(endpoint, length, timeout, std::move(callback));
  }
  void GenericTransferOut(uint8_t endpoint, const std::vector<uint8_t>& data, uint32_t timeout,
                          GenericTransferOutCallback callback) override {
    // The limit is inclusive: 16777216 bytes pass and one more does not.
    if (!Opened() ||
        !Check(data.size() <= kMaxTransferLength, "transfer larger than the page may send") ||
        !Check(HasEndpoint(device::mojom::UsbTransferDirection::kOutbound, endpoint),
               "endpoint of no claimed interface"))
      return;
    device_->GenericTransferOut(endpoint, data, timeout, std::move(callback));
  }

  void IsochronousTransferIn(uint8_t endpoint, const std::vector<uint32_t>& packet_lengths,
                             uint32_t timeout, IsochronousTransferInCallback callback) override {
    // An inbound transfer has no data to compare with the packet lengths, hence the nullptr.
    if (!Opened() || !Check(PacketsFit(packet_lengths, nullptr), "packets no page may ask") ||
        !Check(HasEndpoint(device::mojom::UsbTransferDirection::kInbound, endpoint),
               "endpoint of no claimed interface"))
      return;
    device_->IsochronousTransferIn(endpoint, packet_lengths, timeout, std::move(callback));
  }
  void IsochronousTransferOut(uint8_t endpoint, const std::vector<uint8_t>& data,
                              const std::vector<uint32_t>& packet_lengths, uint32_t timeout,
                              IsochronousTransferOutCallback callback) override {
    // The data must be exactly as long as the packets together: lengths of 100 and 28 need 128
    // bytes.
    if (!Opened() || !Check(PacketsFit(packet_lengths, &data), "packets no page may send") ||
        !Check(HasEndpoint(device::mojom::UsbTransferDirection::kOutbound, endpoint),
               "endpoint of no claimed interface"))
      return;
    device_->IsochronousTransferOut(endpoint, data, packet_lengths, timeout, std::move(callback));
  }

 private:
  // The page's script sends at most kMaxPackets packets of at most
  // kMaxTransferLength bytes in all, and outbound data of their length.
  static bool PacketsFit(const std::vector<uint32_t>& lengths, const std::vector<uint8_t>* data) {
    // A transfer without packets is refused, though a packet of length 0 is not.
    if (lengths.empty() || lengths.size() > kMaxPackets) return false;
    // Summed in 64 bits, which 4096 lengths of up to 4294967295 cannot overflow. In 32 bits,
    // lengths of 4294967295 and 2 would add up to 1 and pass as a small transfer.
    uint64_t total = 0;
    for (uint32_t length : lengths) total += length;
    return total <= kMaxTransferLength && (!data || data->size() == total);
  }
  // Comes first in the calls that need an open device, so their arguments are not looked at when
  // it is closed.
  bool Opened() { return Check(opened_, "call on a device that is not open"); }
  // Ends the renderer on a failed test and hands ok back. The caller must return on false, because
  // KillRenderer does not itself keep the call from going on to the device.
  bool Check(bool ok, const char* what) {
    if (!ok) service_->KillRenderer(std::string("WebUsbService: ") + what);
    return ok;
  }
  // The result points into info_ and is good for as long as the proxy lives. It is null for a
  // value the device does not list.
  const device::mojom::UsbConfigurationInfo* FindConfiguration(uint8_t value) const {
    for (const auto& c : info_->configurations) {
      if (c && c->configuration_value == value) return c.get();
    }
    return nullptr;
  }
  // Searches the current configuration only: an interface listed just in configuration 2 is not
  // found while configuration_ is 1.
  const device::mojom::UsbInterfaceInfo* FindInterface(uint8_t number) const {
    const device::mojom::UsbConfigurationInfo* c = FindConfiguration(configuration_);
    if (!c) return nullptr;
    for (const auto& i : c->interfaces) {
      if (i && i->interface_number == number) return i.get();
    }
    return nullptr;
  }
  const device::mojom::UsbAlternateInterfaceInfo* FindAlternate(uint8_t number,
                                                                uint8_t alternate) const {
    const device::mojom::UsbInterfaceInfo* i = FindInterface(number);
    if (!i) return nullptr;
    for (const auto& a : i->alternates) {
      if (a && a->alternate_setting == alternate) return a.get();
    }
    return nullptr;
  }
  // Endpoints are listed by alternate setting, so only the setting at which each claimed interface
  // stands is searched. If inbound endpoint 2 is listed under alternate 1 alone, it is refused
  // while claimed_ holds 0 for that interface and accepted once it holds 1. With nothing claimed
  // the answer is false.
  bool HasEndpoint(device::mojom::UsbTransferDirection direction, uint8_t number) const {
    for (const auto& [interface, alternate] : claimed_) {
      const device::mojom::UsbAlternateInterfaceInfo* a = FindAlternate(interface, alternate);
      if (!a) continue;
      for (const auto& e : a->endpoints) {
        if (e && e->endpoint_number == number && e->direction == direction) return true;
      }
    }
    return false;
  }
  bool ControlAllowed(const device::mojom::UsbControlTransferParams& params) const {
    // Requests to an interface or endpoint carry its number in the low byte of the index: 0x0103
    // names interface 3.
    const uint8_t low = static_cast<uint8_t>(params.index & 0xFF);
    switch (params.recipient) {
      case device::mojom::UsbControlTransferRecipient::kInterface:
        return claimed_.count(low) > 0;
      case device::mojom::UsbControlTransferRecipient::kEndpoint:
        // The top bit of an endpoint address is its direction and the low four bits are its
        // number: 0x81 is inbound endpoint 1, 0x02 is outbound endpoint 2.
        return HasEndpoint(low & 0x80 ? device::mojom::UsbTransferDirection::kInbound
                                      : device::mojom::UsbTransferDirection::kOutbound,
                           low & 0x0F);
      default:
        return true;
    }
  }
  // Deletes this proxy, so no member may be touched after the call.
  void Drop() { service_->DropProxy(this); }

  WebUsbServiceImpl* const service_;
  device::mojom::UsbDeviceInfoPtr info_;
  bool opened_ = false;
  uint8_t configuration_ = 0;
  // Maps each claimed interface number to the alternate setting it stands at.
  std::map<uint8_t, uint8_t> claimed_;
  mojo::Remote<device::mojom::UsbDevice> device_;
  mojo::Receiver<device::mojom::UsbDevice> receiver_{this};
  // Kept last so that it is destroyed first, which voids the weak pointers held by replies before
  // the other members go.
  base::WeakPtrFactory<DeviceProxy> weak_factory_{this};
};

// static
void WebUsbServiceImpl::Create(
    RenderFrameHost* frame, mojo::PendingAssociatedReceiver<blink::mojom::WebUsbService> receiver) {
  // The disconnect handler is what deletes the service, so one without a valid pipe must not be
  // made.
  if (!frame || !receiver.is_valid()) return;
  new WebUsbServiceImpl(frame, std::move(receiver));
}

// Keeps the frame's id instead of the pointer. Once the frame is gone frame() gives null, and with
// it delegate() and context().
WebUsbServiceImpl::WebUsbServiceImpl(
    RenderFrameHost* frame, mojo::PendingAssociatedReceiver<blink::mojom::WebUsbService> receiver)
    : frame_id_(frame->GetGlobalId()) {
  receiver_.Bind(std::move(receiver));
  receiver_.set_disconnect_handler(
      base::BindOnce([](WebUsbServiceImpl* self) { delete self; }, base::Unretained(this)));
}

WebUsbServiceImpl::~WebUsbServiceImpl() {
  // Uses the context remembered by SetClient, since context() gives null once the frame is gone
  // and the observer would then stay registered after its deletion.
  if (observed_context_) {
    ContentBrowserClient* client = GetBrowserClient();
    if (UsbDelegate* usb = client ? client->GetUsbDelegate() : nullptr)
      usb->RemoveObserver(observed_context_, this);
  }
}

// static
device::mojom::UsbDeviceInfoPtr WebUsbServiceImpl::ForPage(
    const device::mojom::UsbDeviceInfo& device) {
  device::mojom::UsbDeviceInfoPtr copy = device::CloneUsbDeviceInfo(device);
  return copy;
}

RenderFrameHost* WebUsbServiceImpl::frame() const {
  return RenderFrameHost::FromID(frame_id_);
}

// Gives the delegate only while the frame belongs to a WebContents whose primary main frame may
// use USB. Callers take null as a refusal and ask again on each call, because the answer can
// change.
UsbDelegate* WebUsbServiceImpl::delegate() const {
  ContentBrowserClient* client = GetBrowserClient();
  RenderFrameHost* host = frame();
  WebContents* contents = host ? WebContents::FromRenderFrameHost(host) : nullptr;
  if (!client || !contents) return nullptr;
  UsbDelegate* usb = client->GetUsbDelegate();
  RenderFrameHost* main = contents->GetPrimaryMainFrame();
  return usb && main && usb->PageMayUseUsb(main) ? usb : nullptr;
}

BrowserContext* WebUsbServiceImpl::context() const {
  WebContents* contents = frame() ? WebContents::FromRenderFrameHost(frame()) : nullptr;
  return contents ? contents->GetBrowserContext() : nullptr;
}

// Without a main frame this is a default url::Origin, which is opaque and matches no site's
// origin.
url::Origin WebUsbServiceImpl::origin() const {
  WebContents* contents = frame() ? WebContents::FromRenderFrameHost(frame()) : nullptr;
  RenderFrameHost* main = contents ? contents->GetPrimaryMainFrame() : nullptr;
  return main ? main->GetLastCommittedOrigin() : url::Origin();
}

// Asks the delegate each time and keeps no answer, so a revoked grant counts from the next call
// on.
bool WebUsbServiceImpl::Permitted(const device::mojom::UsbDeviceInfo& device) const {
  UsbDelegate* usb = delegate();
  BrowserContext* browser_context = context();
  return usb && browser_context && usb->HasDevicePermission(browser_context, origin(), device);
}

// Ends the frame's whole renderer process, not just one pipe. If the frame is already gone nothing
// happens.
void WebUsbServiceImpl::KillRenderer(const std::string& reason) {
  if (RenderFrameHost* host = frame()) {
    if (RenderProcessHost* process = host->GetProcess()) process->ShutdownForBadMessage(reason);
  }
}

// Erasing the owning pointer deletes the proxy, whose own disconnect handler is the caller.
void WebUsbServiceImpl::DropProxy(DeviceProxy* proxy) {
  std::erase_if(proxies_, [proxy](const auto& p) { return p.get() == proxy; });
}

void WebUsbServiceImpl::GetDevices(GetDevicesCallback callback) {
  UsbDelegate* usb = delegate();
  BrowserContext* browser_context = context();
  // The page cannot tell a refusal from having no devices: both give an empty list.
  if (!usb || !browser_context) return std::move(callback).Run({});
  usb->GetDevices(
      browser_context,
      base::BindOnce(
          [](base::WeakPtr<WebUsbServiceImpl> self, GetDevicesCallback callback,
             std::vector<device::mojom::UsbDeviceInfoPtr> devices) {
            std::vector<device::mojom::UsbDeviceInfoPtr> permitted;
            if (self) {
              for (auto& device : devices) {
                // The grant is tested when the list arrives, not when it was asked for, so one
                // revoked in between is left out.
                if (!device || !self->Permitted(*device)) continue;
                self->given_.insert(device->guid);
                permitted.push_back(ForPage(*device));
              }
            }
            std::move(callback).Run(std::move(permitted));
          },
          weak_factory_.GetWeakPtr(), std::move(callback)));
}

void WebUsbServiceImpl::GetDevice(const std::string& guid,
                                  mojo::PendingReceiver<device::mojom::UsbDevice> device) {
  // Unplugging or revoking does not take a guid out of given_. A page that asks for a device it
  // has just lost is therefore no forger and goes on to the grant test below.
  if (!given_.count(guid) || !device.is_valid()) {
    mojo::ReportBadMessage("WebUsbService: a device the page was not given");
    return;
  }
  UsbDelegate* usb = delegate();
  BrowserContext* browser_context = context();
  const device::mojom::UsbDeviceInfo* info =
      usb && browser_context ? usb->GetDeviceInfo(browser_context, guid) : nullptr;
  // Gone or no longer granted: the page's pipe closes unanswered.
  if (!info || !Permitted(*info)) return;
  // A copy, because the delegate adjusts the list for this origin and frame.
  std::vector<uint8_t> blocked = kDefaultProtectedClasses;
  usb->AdjustProtectedInterfaceClasses(browser_context, origin(), frame(), blocked);
  mojo::PendingRemote<device::mojom::UsbDevice> remote;
  // The delegate gets the receiving end of a new pipe and the proxy the sending end, so the page's
  // calls reach the device only through the proxy.
  usb->GetDevice(browser_context, guid, blocked, remote.InitWithNewPipeAndPassReceiver());
  // The proxy needs device info of its own, hence the clone. Each call adds a proxy, so one guid
  // can have several.
  proxies_.push_back(std::make_unique<DeviceProxy>(this, device::CloneUsbDeviceInfo(*info),
                                                   std::move(remote), std::move(device)));
}

void WebUsbServiceImpl::GetPermission(blink::mojom::WebUsbRequestDeviceOptionsPtr options,
                                      GetPermissionCallback callback) {
  // Both lists are tested before a chooser can open.
  if (!options || !FiltersWellFormed(options->filters) ||
      !FiltersWellFormed(options->exclusion_filters)) {
    mojo::ReportBadMessage("WebUsbService: malformed device filters");
    return;
  }
  UsbDelegate* usb = delegate();
  BrowserContext* browser_context = context();
  // A refusal looks to the page like a chooser closed without a choice, as both give an empty
  // list.
  if (!usb || !browser_context || !usb->CanRequestDevicePermission(browser_context, origin()))
    return std::move(callback).Run({});
  usb->RunChooser(frame(), std::move(options),
                  base::BindOnce(
                      [](base::WeakPtr<WebUsbServiceImpl> self, GetPermissionCallback callback,
                         device::mojom::UsbDeviceInfoPtr device) {
                        std::vector<device::mojom::UsbDeviceInfoPtr> chosen;
                        if (self && device) {
                          self->given_.insert(device->guid);
                          chosen.push_back(ForPage(*device));
                        }
                        std::move(callback).Run(std::move(chosen));
                      },
                      weak_factory_.GetWeakPtr(), std::move(callback)));
}

void WebUsbServiceImpl::ForgetDevice(const std::string& guid, ForgetDeviceCallback callback) {
  if (!given_.count(guid)) {
    mojo::ReportBadMessage("WebUsbService: forgetting a device the page was not given");
    return;
  }
  UsbDelegate* usb = delegate();
  BrowserContext* browser_context = context();
  const device::mojom::UsbDeviceInfo* device =
      usb && browser_context ? usb->GetDeviceInfo(browser_context, guid) : nullptr;
  // For a device already unplugged there is no info to revoke by; the proxies are still dropped
  // and the page still gets its answer.
  if (device) usb->RevokeDevicePermissionWebInitiated(browser_context, origin(), *device);
  // Its open connections end with the grant.
  std::erase_if(proxies_, [&](const auto& p) { return p->guid() == guid; });
  std::move(callback).Run();
}

void WebUsbServiceImpl::SetClient(mojo::PendingRemote<blink::mojom::WebUsbServiceClient> client) {
  // A bound remote cannot be bound again, so the old client goes first. An invalid new one leaves
  // no client, and device events then send nothing.
  client_.reset();
  if (client.is_valid()) client_.Bind(std::move(client));
  UsbDelegate* usb = delegate();
  BrowserContext* browser_context = context();
  // Registers once, however often the page sets a client. If USB is refused now, observed_context_
  // stays null and a later call tries again.
  if (usb && browser_context && !observed_context_) {
    usb->AddObserver(browser_context, this);
    observed_context_ = browser_context;
  }
}

void WebUsbServiceImpl::OnDeviceAdded(const device::mojom::UsbDeviceInfo& device) {
  if (!client_.is_bound() || !Permitted(device)) return;
  // Recorded before the page is told, so that the guid is already known when the page asks to open
  // it.
  given_.insert(device.guid);
  client_->OnDeviceAdded(ForPage(device));
}

void WebUsbServiceImpl::OnDeviceRemoved(const device::mojom::UsbDeviceInfo& device) {
  // Proxies go even when no client listens.
  std::erase_if(proxies_, [&](const auto& p) { return p->guid() == device.guid; });
  // given_ decides here, not the grant: the page hears of the loss of devices it was told of and
  // of no others.
  if (!client_.is_bound() || !given_.count(device.guid)) return;
  client_->OnDeviceRemoved(ForPage(device));
}

void WebUsbServiceImpl::OnDeviceManagerConnectionError() {}

}  // namespace content
