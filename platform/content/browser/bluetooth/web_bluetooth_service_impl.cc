/*
 * Serves one frame's Web Bluetooth calls over a mojo pipe by turning them into calls on the
 * manager that talks to BlueZ. Access is handed out step by step: a chosen device enters devices_
 * under a random id, service queries on it fill services_, and those lead to characteristics_ and
 * descriptors_. An id the page was not given is reported as a bad message, while a lost connection
 * is an ordinary error result. Device requests and connects carry a number, so late replies to an
 * earlier one are dropped. Manager events update the same maps and reach the page through client_.
 */
#include "content/browser/bluetooth/web_bluetooth_service_impl.h"

#include <algorithm>
#include <utility>

#include "base/functional/bind.h"
#include "base/strings/utf_string_conversions.h"
#include "base/task/single_thread_task_runner.h"
#include "base/time/time.h"
#include "base/unguessable_token.h"
#include "content/public/browser/content_browser_client.h"
#include "content/public/browser/render_frame_host.h"
#include "mojo/public/cpp/bindings/message.h"

namespace content {

using blink::mojom::WebBluetoothResult;

namespace {

// Beyond these a page is misbehaving.
constexpr size_t kMaxFilters = 128;
constexpr size_t kMaxUuids = 256;
constexpr size_t kMaxNameBytes = 248;
// The longest attribute value.
constexpr size_t kMaxValueBytes = 512;
// The client characteristic configuration: notifications are started
// with startNotifications(); a page writing it itself would leave the
// browser's view of them wrong.
constexpr char kClientConfiguration[] = "00002902-0000-1000-8000-00805f9b34fb";
// How long a chooser scans before discovery is reported idle.
constexpr base::TimeDelta kScanDuration = base::Seconds(20);
// How long connect() waits for the device's services once connected.
constexpr base::TimeDelta kServicesTimeout = base::Seconds(30);

// A random token, so the id tells the page nothing of the device address or object path behind it,
// and one id can't be worked out from another.
std::string NewId() {
  return base::UnguessableToken::Create().ToString();
}

// Maps the D-Bus error name of a failed GATT call. Names not listed here become kOperationFailed,
// and so would an empty string, which is why callers test for success first.
WebBluetoothResult ResultOfGattError(const std::string& error) {
  if (error == "org.bluez.Error.NotPermitted" || error == "org.bluez.Error.NotAuthorized")
    return WebBluetoothResult::kNotPermitted;
  if (error == "org.bluez.Error.NotConnected")
    return WebBluetoothResult::kNotConnected;
  return WebBluetoothResult::kOperationFailed;
}

}  // namespace

// One requestDevice() in progress.
struct WebBluetoothServiceImpl::Request {
  // Copied into the callbacks a request starts; they compare it with the current request_ and stop
  // if that has been replaced or finished.
  uint64_t id = 0;
  blink::mojom::WebBluetoothRequestDeviceOptionsPtr options;
  RequestDeviceCallback callback;
  // Null until StartRequest() has passed the permission and adapter checks, so code that can run
  // earlier tests it.
  std::unique_ptr<BluetoothChooser> chooser;
  // True while this request holds a discovery session that has to be given back with one
  // StopDiscovery().
  bool discovering = false;
  // The adapter is off or gone: a cancel means that.
  bool adapter_off = false;
};

// static
void WebBluetoothServiceImpl::Create(
    RenderFrameHost* frame,
    mojo::PendingAssociatedReceiver<blink::mojom::WebBluetoothService> receiver) {
  if (!frame || !receiver.is_valid())
    return;
  new WebBluetoothServiceImpl(frame, std::move(receiver));
}

WebBluetoothServiceImpl::WebBluetoothServiceImpl(
    RenderFrameHost* frame,
    mojo::PendingAssociatedReceiver<blink::mojom::WebBluetoothService> receiver)
    : frame_id_(frame->GetGlobalId()) {
  receiver_.Bind(std::move(receiver));
  // Unretained is enough because receiver_ is a member: once it is destroyed, its handler can no
  // longer run.
  receiver_.set_disconnect_handler(base::BindOnce(
      [](WebBluetoothServiceImpl* self) { delete self; }, base::Unretained(this)));
}

WebBluetoothServiceImpl::~WebBluetoothServiceImpl() {
  // Comes first, so that a chooser destroyed below, or a reply still under way, finds no object to
  // call back into.
  weak_factory_.InvalidateWeakPtrs();
  if (request_) {
    if (request_->discovering)
      manager()->StopDiscovery();
    request_.reset();
  }
  // The page's connections end with the page.
  for (auto& [id, device] : devices_) {
    std::optional<device::BluetoothDeviceState> state = StateOf(device);
    if (!state)
      continue;
    manager()->ClearPairingHandler(state->path);
    if (device.connected)
      manager()->Disconnect(state->path, base::BindOnce([](const std::string&) {}));
  }
  if (observing_)
    manager()->RemoveObserver(this);
}

RenderFrameHost* WebBluetoothServiceImpl::frame() const {
  return RenderFrameHost::FromID(frame_id_);
}

// Null when the frame is gone as well as when the embedder has no delegate, so a caller that got a
// delegate can pass frame() on without another check.
BluetoothDelegate* WebBluetoothServiceImpl::delegate() const {
  ContentBrowserClient* client = GetBrowserClient();
  return client && frame() ? client->GetBluetoothDelegate() : nullptr;
}

// static
bool WebBluetoothServiceImpl::IsCanonicalUuid(const std::string& uuid) {
  // 36 characters is the full 8-4-4-4-12 form, with dashes at offsets 8, 13, 18 and 23. Uppercase
  // digits and short forms such as "180d" fail, because UUIDs are later compared as plain strings
  // and need a single spelling.
  if (uuid.size() != 36)
    return false;
  for (size_t i = 0; i < uuid.size(); ++i) {
    const char c = uuid[i];
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (c != '-')
        return false;
    } else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
      return false;
    }
  }
  return true;
}

// static
bool WebBluetoothServiceImpl::Matches(
    const blink::mojom::WebBluetoothRequestDeviceOptions& options,
    const device::BluetoothDeviceState& device) {
  if (options.accept_all_devices)
    return true;
  // Filters are alternatives, while the conditions inside one filter must all hold. With one
  // filter for the name "A" and another for service X with the prefix "B", a device named "Bx"
  // passes only if it also lists X.
  return std::any_of(options.filters.begin(), options.filters.end(), [&](const auto& filter) {
    if (!filter)
      return false;
    for (const std::string& uuid : filter->services) {
      if (std::find(device.uuids.begin(), device.uuids.end(), uuid) == device.uuids.end())
        return false;
    }
    if (filter->name && device.name != *filter->name)
      return false;
    // compare() cuts the name to the prefix length and copes with a shorter name: "Hear" against
    // the prefix "Heart" compares unequal.
    if (filter->name_prefix && device.name.compare(0, filter->name_prefix->size(),
                                                   *filter->name_prefix) != 0)
      return false;
    return true;
  });
}

// static
uint32_t WebBluetoothServiceImpl::PropertiesOf(const std::vector<std::string>& flags) {
  // The bits go to the page unchanged in info->properties and are tested as numbers below: 2 for
  // reading, 8 and 4 for writing with and without response, 16 and 32 for notifications.
  static const std::pair<const char*, uint32_t> kBits[] = {
      {"broadcast", 1},
      {"read", 2},
      {"write-without-response", 4},
      {"write", 8},
      {"notify", 16},
      {"indicate", 32},
      {"authenticated-signed-writes", 64},
      {"reliable-write", 128},
      {"writable-auxiliaries", 256},
  };
  uint32_t properties = 0;
  // The flags "read" and "notify" give 2 | 16 = 18; a flag missing from the table adds nothing.
  for (const std::string& flag : flags) {
    for (const auto& [name, bit] : kBits) {
      if (flag == name)
        properties |= bit;
    }
  }
  return properties;
}

void WebBluetoothServiceImpl::SetClient(
    mojo::PendingRemote<blink::mojom::WebBluetoothServiceClient> client) {
  client_.reset();
  if (client.is_valid())
    client_.Bind(std::move(client));
}

void WebBluetoothServiceImpl::GetAvailability(GetAvailabilityCallback callback) {
  // The answer is worked out only once the manager is ready, and is false if the service or its
  // frame has gone by then. An adapter that is switched off still counts as available.
  manager()->WhenReady(base::BindOnce(
      [](base::WeakPtr<WebBluetoothServiceImpl> self, GetAvailabilityCallback callback) {
        BluetoothDelegate* bluetooth = self ? self->delegate() : nullptr;
        std::move(callback).Run(bluetooth && bluetooth->MayUseBluetooth(self->frame()) &&
                                self->manager()->HasAdapter());
      },
      weak_factory_.GetWeakPtr(), std::move(callback)));
}

// Checks the options, ends any request under way and starts the new one when the manager is ready.
// Exactly one of accept_all_devices and a filter list is required: false with no filters is
// refused, and so is true with one filter.
void WebBluetoothServiceImpl::RequestDevice(
    blink::mojom::WebBluetoothRequestDeviceOptionsPtr options,
    RequestDeviceCallback callback) {
  // The page's script checks all of this before asking; anything else
  // comes from a forged message.
  bool valid = options && options->accept_all_devices == options->filters.empty() &&
               options->filters.size() <= kMaxFilters &&
               options->optional_services.size() <= kMaxUuids;
  if (valid) {
    // Each filter has to narrow something: a service, a name or a non-empty prefix. valid stays in
    // front of each condition, so a null filter is not dereferenced and one failure is kept to the
    // end.
    for (const auto& filter : options->filters) {
      valid = valid && filter && filter->services.size() <= kMaxUuids &&
              (!filter->services.empty() || filter->name || filter->name_prefix) &&
              (!filter->name || filter->name->size() <= kMaxNameBytes) &&
              (!filter->name_prefix ||
               (!filter->name_prefix->empty() && filter->name_prefix->size() <= kMaxNameBytes));
      if (filter)
        valid = valid && std::all_of(filter->services.begin(), filter->services.end(),
                                     &IsCanonicalUuid);
    }
    valid = valid && std::all_of(options->optional_services.begin(),
                                 options->optional_services.end(), &IsCanonicalUuid);
  }
  if (!valid) {
    // Applies to the message being handled, so it has to be called before this method returns; the
    // callback is not run.
    mojo::ReportBadMessage("WebBluetoothService: invalid requestDevice options");
    return;
  }
  // One chooser per frame: a new request ends the one before.
  if (request_)
    FinishRequest(WebBluetoothResult::kChooserCancelled, nullptr);
  request_ = std::make_unique<Request>();
  request_->id = next_request_id_++;
  request_->options = std::move(options);
  request_->callback = std::move(callback);
  // Observing starts with the first request and lasts until the destructor; observing_ keeps a
  // later request from adding the observer twice.
  if (!observing_) {
    manager()->AddObserver(this);
    observing_ = true;
  }
  manager()->WhenReady(base::BindOnce(&WebBluetoothServiceImpl::StartRequest,
                                      weak_factory_.GetWeakPtr(), request_->id));
}

void WebBluetoothServiceImpl::StartRequest(uint64_t request_id) {
  if (!request_ || request_->id != request_id)
    return;
  BluetoothDelegate* bluetooth = delegate();
  if (!bluetooth || !bluetooth->MayUseBluetooth(frame())) {
    FinishRequest(WebBluetoothResult::kChooserNotShown, nullptr);
    return;
  }
  if (!manager()->HasAdapter()) {
    FinishRequest(WebBluetoothResult::kNoAdapter, nullptr);
    return;
  }
  std::unique_ptr<BluetoothChooser> chooser = bluetooth->RunBluetoothChooser(
      frame(), base::BindRepeating(&WebBluetoothServiceImpl::OnChooserEvent,
                                   weak_factory_.GetWeakPtr(), request_id));
  // The chooser may have sent an event from inside RunBluetoothChooser() and ended the request;
  // the local chooser is then destroyed on return.
  if (!request_ || request_->id != request_id)
    return;
  if (!chooser) {
    FinishRequest(WebBluetoothResult::kChooserNotShown, nullptr);
    return;
  }
  request_->chooser = std::move(chooser);
  const bool powered = manager()->IsAdapterPowered();
  // The chooser cancels at once; the page hears why.
  request_->adapter_off = !powered;
  request_->chooser->SetAdapterPresence(powered ? BluetoothChooser::AdapterPresence::kPoweredOn
                                                : BluetoothChooser::AdapterPresence::kPoweredOff);
  // SetAdapterPresence() can lead to OnChooserEvent(), which finishes the request and empties
  // request_, so it is looked at again before use.
  if (!request_ || request_->id != request_id)
    return;
  if (!powered) {
    FinishRequest(WebBluetoothResult::kNoAdapter, nullptr);
    return;
  }
  // discovering stays false until OnDiscoveryStarted(), so if the request ends in between,
  // stopping the discovery is left to that method.
  manager()->StartDiscovery(base::BindOnce(&WebBluetoothServiceImpl::OnDiscoveryStarted,
                                           weak_factory_.GetWeakPtr(), request_id));
}

void WebBluetoothServiceImpl::OnDiscoveryStarted(uint64_t request_id, const std::string& error) {
  // The request ended while discovery was starting, and FinishRequest() could not stop what had
  // not begun, so a successful start is undone here. A failed start leaves nothing to stop.
  if (!request_ || request_->id != request_id) {
    if (error.empty())
      manager()->StopDiscovery();
    return;
  }
  if (!error.empty()) {
    request_->chooser->ShowDiscoveryState(BluetoothChooser::DiscoveryState::kFailedToStart);
    if (request_ && request_->id == request_id)
      FinishRequest(WebBluetoothResult::kChooserCancelled, nullptr);
    return;
  }
  // Set before the known devices are offered, since OfferDevice() ignores them while it is false.
  request_->discovering = true;
  request_->chooser->ShowDiscoveryState(BluetoothChooser::DiscoveryState::kDiscovering);
  // Devices BlueZ knows already count as found.
  for (const device::BluetoothDeviceState& device : manager()->GetDevices()) {
    if (!request_ || request_->id != request_id)
      return;
    OfferDevice(device, false);
  }
  // The task is not cancelled when the request ends early; it carries the request id and then does
  // nothing.
  base::SingleThreadTaskRunner::GetCurrentDefault()->PostDelayedTask(
      FROM_HERE,
      base::BindOnce(&WebBluetoothServiceImpl::OnScanTimeout, weak_factory_.GetWeakPtr(),
                     request_id),
      kScanDuration);
}

void WebBluetoothServiceImpl::OnScanTimeout(uint64_t request_id) {
  if (!request_ || request_->id != request_id || !request_->discovering)
    return;
  // Clearing the flag keeps FinishRequest() from stopping discovery a second time. The chooser
  // stays open and a device already listed can still be chosen, but OfferDevice() adds no more.
  request_->discovering = false;
  manager()->StopDiscovery();
  request_->chooser->ShowDiscoveryState(BluetoothChooser::DiscoveryState::kIdle);
}

void WebBluetoothServiceImpl::OfferDevice(const device::BluetoothDeviceState& device,
                                          bool name_changed) {
  // Also reached for device changes when no request is open, hence the tests. A device that stops
  // matching is not taken out of the chooser's list; OnChooserEvent() checks it again when it is
  // selected.
  if (!request_ || !request_->discovering || !request_->chooser ||
      !Matches(*request_->options, device))
    return;
  request_->chooser->AddOrUpdateDevice(device.address, name_changed,
                                       base::UTF8ToUTF16(device.name), device.connected,
                                       device.paired, 0);
}

void WebBluetoothServiceImpl::OnChooserEvent(uint64_t request_id,
                                             BluetoothChooser::Event event,
                                             const std::string& device_id) {
  // Later answers of a request already answered count for nothing.
  if (!request_ || request_->id != request_id)
    return;
  if (event != BluetoothChooser::Event::kSelected) {
    FinishRequest(request_->adapter_off ? WebBluetoothResult::kNoAdapter
                                        : WebBluetoothResult::kChooserCancelled,
                  nullptr);
    return;
  }
  // The application may name any id: only a device that is there and
  // passes the page's filters is given.
  std::optional<device::BluetoothDeviceState> state = manager()->GetDeviceByAddress(device_id);
  if (!state || !Matches(*request_->options, *state)) {
    FinishRequest(WebBluetoothResult::kDeviceNoLongerInRange, nullptr);
    return;
  }
  // Choosing the same device again finds its entry by address, so the page gets the same id and
  // keeps its connection and earlier grants.
  AllowedDevice* allowed = nullptr;
  for (auto& [id, device] : devices_) {
    if (device.address == state->address)
      allowed = &device;
  }
  if (!allowed) {
    const std::string id = NewId();
    allowed = &devices_[id];
    allowed->id = id;
    allowed->address = state->address;
  }
  // Grants add up over requests: one request for service A and a later one for B leave both
  // allowed, and queries for other UUIDs are refused. With accept_all_devices there are no
  // filters, so only the optional services are granted.
  for (const auto& filter : request_->options->filters)
    allowed->services.insert(filter->services.begin(), filter->services.end());
  allowed->services.insert(request_->options->optional_services.begin(),
                           request_->options->optional_services.end());
  auto result = std::make_unique<blink::mojom::WebBluetoothDevice>();
  result->id = allowed->id;
  if (!state->name.empty())
    result->name = state->name;
  FinishRequest(WebBluetoothResult::kSuccess, std::move(result));
}

void WebBluetoothServiceImpl::FinishRequest(WebBluetoothResult result,
                                            blink::mojom::WebBluetoothDevicePtr device) {
  // Taken out of request_ before anything else runs, so a chooser or callback that calls back in
  // finds no request and the page is answered once.
  std::unique_ptr<Request> request = std::move(request_);
  if (!request)
    return;
  if (request->discovering)
    manager()->StopDiscovery();
  // The chooser may be the one calling: it goes once its call is done.
  if (request->chooser) {
    base::SingleThreadTaskRunner::GetCurrentDefault()->PostTask(
        FROM_HERE, base::BindOnce([](std::unique_ptr<BluetoothChooser>) {},
                                  std::move(request->chooser)));
  }
  std::move(request->callback).Run(result, std::move(device));
}

void WebBluetoothServiceImpl::GetDevices(GetDevicesCallback callback) {
  std::vector<blink::mojom::WebBluetoothDevicePtr> permitted;
  BluetoothDelegate* bluetooth = delegate();
  if (!bluetooth) {
    std::move(callback).Run({});
    return;
  }
  // Only what the embedder keeps permissions for outlives a request.
  for (auto& device : bluetooth->GetPermittedDevices(frame())) {
    // devices_ holds only what this service has handed out. A permission with an id unknown here
    // is left out, so each id returned can be passed to RemoteServerConnect() without being a bad
    // message.
    if (device && devices_.count(device->id))
      permitted.push_back(std::move(device));
  }
  std::move(callback).Run(std::move(permitted));
}

WebBluetoothServiceImpl::AllowedDevice* WebBluetoothServiceImpl::FindDevice(
    const std::string& device_id) {
  auto found = devices_.find(device_id);
  // The pointer leads into devices_ and must not be kept past ForgetDevice(), which erases the
  // entry; delayed callbacks carry the id and look it up again.
  return found == devices_.end() ? nullptr : &found->second;
}

std::optional<device::BluetoothDeviceState> WebBluetoothServiceImpl::StateOf(
    const AllowedDevice& device) const {
  return manager()->GetDeviceByAddress(device.address);
}

std::string WebBluetoothServiceImpl::IdFor(std::map<std::string, std::string>& ids_by_path,
                                           const std::string& path) {
  // operator[] adds an empty id for a path seen for the first time, which is filled in here.
  // Asking again for the same path gives the same id, so objects the page already holds stay
  // usable and OnCharacteristicValueChanged() can go from path to id.
  std::string& id = ids_by_path[path];
  if (id.empty())
    id = NewId();
  return id;
}

// Answers at once if the link is up and its services are known. Otherwise it stores the callback,
// which is run by whichever comes first: OnConnected(), OnServicesResolved(), the timeout, a
// disconnect or the device's removal.
void WebBluetoothServiceImpl::RemoteServerConnect(const std::string& device_id,
                                                  RemoteServerConnectCallback callback) {
  AllowedDevice* device = FindDevice(device_id);
  if (!device) {
    mojo::ReportBadMessage("WebBluetoothService: unknown device");
    return;
  }
  std::optional<device::BluetoothDeviceState> state = StateOf(*device);
  if (!state) {
    std::move(callback).Run(WebBluetoothResult::kDeviceNoLongerInRange);
    return;
  }
  if (device->pending_connect) {
    // A second connect() while the first is under way waits for neither.
    std::move(callback).Run(WebBluetoothResult::kConnectFailed);
    return;
  }
  // The link may have been made outside this page; the flag records that the page uses it now,
  // which the GATT calls and the destructor go by.
  if (state->connected && state->services_resolved) {
    device->connected = true;
    std::move(callback).Run(WebBluetoothResult::kSuccess);
    return;
  }
  device->pending_connect = std::move(callback);
  // If the page disconnects and connects again, the first attempt's reply and timeout carry the
  // old number and leave the second attempt alone.
  device->connect_attempt = next_connect_attempt_++;
  // BlueZ asks our agent while it pairs; the questions go to this page's
  // application.
  manager()->SetPairingHandler(
      state->path, base::BindRepeating(&WebBluetoothServiceImpl::OnPairingRequest,
                                       weak_factory_.GetWeakPtr(), device_id));
  manager()->Connect(state->path,
                     base::BindOnce(&WebBluetoothServiceImpl::OnConnected,
                                    weak_factory_.GetWeakPtr(), device_id,
                                    device->connect_attempt));
}

// Turns a pairing question into the embedder's prompt and sends the answer back. Only kSuccess
// accepts, and a result without a pin is passed on as an empty string.
void WebBluetoothServiceImpl::OnPairingRequest(std::string device_id,
                                               device::BluetoothPairingKind kind,
                                               const std::optional<std::string>& pin,
                                               device::BluezManager::PairingReply reply) {
  AllowedDevice* device = FindDevice(device_id);
  BluetoothDelegate* bluetooth = delegate();
  if (!device || !bluetooth)
    return;  // `reply` refuses.
  std::optional<std::u16string> shown_pin;
  if (pin)
    shown_pin = base::UTF8ToUTF16(*pin);
  bluetooth->ShowDevicePairPrompt(
      frame(), base::UTF8ToUTF16(device->address),
      base::BindOnce(
          [](device::BluezManager::PairingReply reply,
             const BluetoothDelegate::PairPromptResult& result) {
            std::move(reply).Run(
                result.result_code == BluetoothDelegate::PairPromptStatus::kSuccess,
                result.pin.value_or(std::string()));
          },
          std::move(reply)),
      kind, shown_pin);
}

void WebBluetoothServiceImpl::OnConnected(std::string device_id,
                                          uint64_t attempt,
                                          const std::string& error) {
  AllowedDevice* device = FindDevice(device_id);
  // A newer attempt has set its own pairing handler, which this late reply must not clear.
  if (!device || device->connect_attempt != attempt)
    return;
  // Done before the pending check below, because the pairing handler has to go even when
  // OnServicesResolved() has already answered the page.
  std::optional<device::BluetoothDeviceState> state = StateOf(*device);
  if (state)
    manager()->ClearPairingHandler(state->path);
  // The services may have been reported before the reply.
  if (!device->pending_connect)
    return;
  if (!error.empty() || !state) {
    const bool refused = error == "org.bluez.Error.AuthenticationRejected" ||
                         error == "org.bluez.Error.AuthenticationCanceled" ||
                         error == "org.bluez.Error.AuthenticationFailed" ||
                         error == "org.bluez.Error.AuthenticationTimeout";
    FinishConnect(*device, refused ? WebBluetoothResult::kAuthenticationFailed
                                   : WebBluetoothResult::kConnectFailed);
    return;
  }
  if (state->services_resolved) {
    FinishConnect(*device, WebBluetoothResult::kSuccess);
    return;
  }
  // Connected, but the services are not known yet. OnServicesResolved() can end the wait first;
  // this task then does nothing, as it does when a newer attempt has begun.
  base::SingleThreadTaskRunner::GetCurrentDefault()->PostDelayedTask(
      FROM_HERE,
      base::BindOnce(
          [](base::WeakPtr<WebBluetoothServiceImpl> self, std::string device_id,
             uint64_t attempt) {
            AllowedDevice* device = self ? self->FindDevice(device_id) : nullptr;
            if (device && device->connect_attempt == attempt && device->pending_connect)
              self->FinishConnect(*device, WebBluetoothResult::kConnectFailed);
          },
          weak_factory_.GetWeakPtr(), device_id, attempt),
      kServicesTimeout);
}

void WebBluetoothServiceImpl::FinishConnect(AllowedDevice& device, WebBluetoothResult result) {
  // Moved out first, so pending_connect is empty while the callback runs and a second finish
  // answers nobody. connected is set before the answer because the page's next GATT call tests it.
  RemoteServerConnectCallback callback = std::move(device.pending_connect);
  if (result == WebBluetoothResult::kSuccess)
    device.connected = true;
  if (callback)
    std::move(callback).Run(result);
}

void WebBluetoothServiceImpl::RemoteServerDisconnect(const std::string& device_id) {
  AllowedDevice* device = FindDevice(device_id);
  if (!device) {
    mojo::ReportBadMessage("WebBluetoothService: unknown device");
    return;
  }
  std::optional<device::BluetoothDeviceState> state = StateOf(*device);
  // A connection still being made is let go too, or it would stay up
  // after the page gave it up.
  const bool was_connecting = static_cast<bool>(device->pending_connect);
  if (was_connecting)
    FinishConnect(*device, WebBluetoothResult::kConnectFailed);
  const bool was_connected = device->connected;
  // The page asked for this, so it gets no disconnect event: connected is already false when BlueZ
  // reports the change, and MarkDisconnected() returns early.
  device->connected = false;
  // Left true, notifying would make a later startNotifications() report success without asking
  // BlueZ.
  for (auto& [id, characteristic] : characteristics_) {
    if (characteristic.device_id == device_id)
      characteristic.notifying = false;
  }
  if (state && (was_connected || was_connecting || state->connected))
    manager()->Disconnect(state->path, base::BindOnce([](const std::string&) {}));
}

void WebBluetoothServiceImpl::ForgetDevice(const std::string& device_id,
                                           ForgetDeviceCallback callback) {
  if (!FindDevice(device_id)) {
    mojo::ReportBadMessage("WebBluetoothService: forgetting an unknown device");
    return;
  }
  // Has to run before the erasures, since it looks the device up to disconnect it and to answer a
  // connect still pending.
  RemoteServerDisconnect(device_id);
  if (BluetoothDelegate* bluetooth = delegate())
    bluetooth->RevokeDevicePermissionWebInitiated(frame(), device_id);
  // What the page knew of the device goes with it: a later call naming
  // any of it is a forgery.
  std::erase_if(services_, [&](const auto& entry) { return entry.second.device_id == device_id; });
  std::erase_if(characteristics_,
                [&](const auto& entry) { return entry.second.device_id == device_id; });
  std::erase_if(descriptors_, [&](const auto& entry) { return entry.second.device_id == device_id; });
  // The maps from path to id keep their entries; those lead to nothing until the device is chosen
  // and queried again, and then give the same ids.
  devices_.erase(device_id);
  std::move(callback).Run();
}

void WebBluetoothServiceImpl::RemoteServerGetPrimaryServices(
    const std::string& device_id,
    bool single,
    const std::optional<std::string>& uuid,
    RemoteServerGetPrimaryServicesCallback callback) {
  AllowedDevice* device = FindDevice(device_id);
  if (!device || (uuid && !IsCanonicalUuid(*uuid))) {
    mojo::ReportBadMessage("WebBluetoothService: bad service query");
    return;
  }
  // Not a bad message: a page can honestly ask for a service it never listed, and this result
  // tells it that the service was not granted.
  if (uuid && !device->services.count(*uuid)) {
    std::move(callback).Run(WebBluetoothResult::kServiceNotAllowed, {});
    return;
  }
  std::optional<device::BluetoothDeviceState> state = StateOf(*device);
  if (!device->connected || !state || !state->connected) {
    std::move(callback).Run(WebBluetoothResult::kNotConnected, {});
    return;
  }
  std::vector<blink::mojom::WebBluetoothRemoteGATTServicePtr> services;
  for (const device::GattServiceState& service : manager()->GetServices(state->path)) {
    // Without a uuid, services the page has no grant for are passed over in silence; if nothing
    // else is left, the answer is kNoServices.
    if (!service.primary || !device->services.count(service.uuid) ||
        (uuid && service.uuid != *uuid))
      continue;
    const std::string id = IdFor(service_ids_by_path_, service.path);
    services_[id] = KnownService{device_id, service.path, service.uuid};
    auto info = std::make_unique<blink::mojom::WebBluetoothRemoteGATTService>();
    info->instance_id = id;
    info->uuid = service.uuid;
    services.push_back(std::move(info));
    if (single)
      break;
  }
  // An empty list is an error to the page: kServiceNotFound if it asked for one UUID, kNoServices
  // if it asked for whatever there is. Characteristics and descriptors are answered the same way.
  if (services.empty()) {
    std::move(callback).Run(
        uuid ? WebBluetoothResult::kServiceNotFound : WebBluetoothResult::kNoServices, {});
    return;
  }
  std::move(callback).Run(WebBluetoothResult::kSuccess, std::move(services));
}

void WebBluetoothServiceImpl::RemoteServiceGetCharacteristics(
    const std::string& service_instance_id,
    bool single,
    const std::optional<std::string>& uuid,
    RemoteServiceGetCharacteristicsCallback callback) {
  auto service = services_.find(service_instance_id);
  if (service == services_.end() || (uuid && !IsCanonicalUuid(*uuid))) {
    mojo::ReportBadMessage("WebBluetoothService: bad characteristic query");
    return;
  }
  // The grant was checked when the service was handed out, so only the device and its connection
  // are looked at here.
  AllowedDevice* device = FindDevice(service->second.device_id);
  if (!device || !device->connected) {
    std::move(callback).Run(WebBluetoothResult::kNotConnected, {});
    return;
  }
  std::vector<blink::mojom::WebBluetoothRemoteGATTCharacteristicPtr> characteristics;
  for (const device::GattCharacteristicState& characteristic :
       manager()->GetCharacteristics(service->second.path)) {
    if (uuid && characteristic.uuid != *uuid)
      continue;
    const std::string id = IdFor(characteristic_ids_by_path_, characteristic.path);
    // Updated field by field, not replaced, so that notifying survives a repeated query.
    KnownCharacteristic& known = characteristics_[id];
    known.device_id = service->second.device_id;
    known.path = characteristic.path;
    known.uuid = characteristic.uuid;
    known.properties = PropertiesOf(characteristic.flags);
    auto info = std::make_unique<blink::mojom::WebBluetoothRemoteGATTCharacteristic>();
    info->instance_id = id;
    info->uuid = characteristic.uuid;
    info->properties = known.properties;
    characteristics.push_back(std::move(info));
    if (single)
      break;
  }
  if (characteristics.empty()) {
    std::move(callback).Run(uuid ? WebBluetoothResult::kCharacteristicNotFound
                                 : WebBluetoothResult::kNoCharacteristics,
                            {});
    return;
  }
  std::move(callback).Run(WebBluetoothResult::kSuccess, std::move(characteristics));
}

void WebBluetoothServiceImpl::RemoteCharacteristicReadValue(
    const std::string& characteristic_instance_id,
    RemoteCharacteristicReadValueCallback callback) {
  auto found = characteristics_.find(characteristic_instance_id);
  if (found == characteristics_.end()) {
    mojo::ReportBadMessage("WebBluetoothService: unknown characteristic");
    return;
  }
  AllowedDevice* device = FindDevice(found->second.device_id);
  if (!device || !device->connected) {
    std::move(callback).Run(WebBluetoothResult::kNotConnected, {});
    return;
  }
  if (!(found->second.properties & 2)) {
    std::move(callback).Run(WebBluetoothResult::kNotPermitted, {});
    return;
  }
  // The reply needs nothing from this object, so no weak pointer is bound, unlike in
  // RemoteCharacteristicStartNotifications().
  manager()->ReadValue(
      found->second.path,
      base::BindOnce(
          [](RemoteCharacteristicReadValueCallback callback, const std::string& error,
             std::vector<uint8_t> value) {
            if (!error.empty()) {
              std::move(callback).Run(ResultOfGattError(error), {});
              return;
            }
            std::move(callback).Run(WebBluetoothResult::kSuccess, std::move(value));
          },
          std::move(callback)));
}

void WebBluetoothServiceImpl::RemoteCharacteristicWriteValue(
    const std::string& characteristic_instance_id,
    const std::vector<uint8_t>& value,
    blink::mojom::WebBluetoothWriteType type,
    RemoteCharacteristicWriteValueCallback callback) {
  auto found = characteristics_.find(characteristic_instance_id);
  if (found == characteristics_.end() || value.size() > kMaxValueBytes) {
    mojo::ReportBadMessage("WebBluetoothService: bad write");
    return;
  }
  AllowedDevice* device = FindDevice(found->second.device_id);
  if (!device || !device->connected) {
    std::move(callback).Run(WebBluetoothResult::kNotConnected);
    return;
  }
  const uint32_t properties = found->second.properties;
  // BlueZ calls a write with response "request" and one without "command"; null means the
  // characteristic doesn't allow the kind asked for. With only bit 4 set, kWithResponse is
  // refused, while a write of unspecified type falls back to "command".
  const char* bluez_type = nullptr;
  if (type == blink::mojom::WebBluetoothWriteType::kWithResponse) {
    bluez_type = properties & 8 ? "request" : nullptr;
  } else if (type == blink::mojom::WebBluetoothWriteType::kWithoutResponse) {
    bluez_type = properties & 4 ? "command" : nullptr;
  } else {
    bluez_type = properties & 8 ? "request" : properties & 4 ? "command" : nullptr;
  }
  if (!bluez_type) {
    std::move(callback).Run(WebBluetoothResult::kNotPermitted);
    return;
  }
  manager()->WriteValue(found->second.path, value, bluez_type,
                        base::BindOnce(
                            [](RemoteCharacteristicWriteValueCallback callback,
                               const std::string& error) {
                              std::move(callback).Run(error.empty()
                                                          ? WebBluetoothResult::kSuccess
                                                          : ResultOfGattError(error));
                            },
                            std::move(callback)));
}

void WebBluetoothServiceImpl::RemoteCharacteristicStartNotifications(
    const std::string& characteristic_instance_id,
    RemoteCharacteristicStartNotificationsCallback callback) {
  auto found = characteristics_.find(characteristic_instance_id);
  if (found == characteristics_.end()) {
    mojo::ReportBadMessage("WebBluetoothService: unknown characteristic");
    return;
  }
  AllowedDevice* device = FindDevice(found->second.device_id);
  if (!device || !device->connected) {
    std::move(callback).Run(WebBluetoothResult::kNotConnected);
    return;
  }
  if (!(found->second.properties & (16 | 32))) {
    std::move(callback).Run(WebBluetoothResult::kNotPermitted);
    return;
  }
  // Already started by this page; answering here keeps one StartNotify to be undone by one
  // StopNotify.
  if (found->second.notifying) {
    std::move(callback).Run(WebBluetoothResult::kSuccess);
    return;
  }
  manager()->StartNotify(
      found->second.path,
      base::BindOnce(
          [](base::WeakPtr<WebBluetoothServiceImpl> self, std::string id,
             RemoteCharacteristicStartNotificationsCallback callback, const std::string& error) {
            // BlueZ answers a second StartNotify of ours with "InProgress".
            const bool ok = error.empty() || error == "org.bluez.Error.InProgress";
            if (ok && self) {
              // Looked up again by id, because ForgetDevice() may have erased the entry while
              // BlueZ was answering. The flag is set before the page is answered, so values that
              // follow are not dropped by OnCharacteristicValueChanged().
              auto found = self->characteristics_.find(id);
              if (found != self->characteristics_.end())
                found->second.notifying = true;
            }
            std::move(callback).Run(ok ? WebBluetoothResult::kSuccess : ResultOfGattError(error));
          },
          weak_factory_.GetWeakPtr(), characteristic_instance_id, std::move(callback)));
}

void WebBluetoothServiceImpl::RemoteCharacteristicStopNotifications(
    const std::string& characteristic_instance_id,
    RemoteCharacteristicStopNotificationsCallback callback) {
  auto found = characteristics_.find(characteristic_instance_id);
  if (found == characteristics_.end()) {
    mojo::ReportBadMessage("WebBluetoothService: unknown characteristic");
    return;
  }
  // The flag is cleared without waiting for BlueZ, so values still arriving are dropped. Stopping
  // twice, or without a start, just answers.
  if (found->second.notifying) {
    found->second.notifying = false;
    manager()->StopNotify(found->second.path, base::BindOnce([](const std::string&) {}));
  }
  std::move(callback).Run();
}

void WebBluetoothServiceImpl::RemoteCharacteristicGetDescriptors(
    const std::string& characteristic_instance_id,
    bool single,
    const std::optional<std::string>& uuid,
    RemoteCharacteristicGetDescriptorsCallback callback) {
  auto found = characteristics_.find(characteristic_instance_id);
  if (found == characteristics_.end() || (uuid && !IsCanonicalUuid(*uuid))) {
    mojo::ReportBadMessage("WebBluetoothService: bad descriptor query");
    return;
  }
  AllowedDevice* device = FindDevice(found->second.device_id);
  if (!device || !device->connected) {
    std::move(callback).Run(WebBluetoothResult::kNotConnected, {});
    return;
  }
  std::vector<blink::mojom::WebBluetoothRemoteGATTDescriptorPtr> descriptors;
  for (const device::GattDescriptorState& descriptor :
       manager()->GetDescriptors(found->second.path)) {
    if (uuid && descriptor.uuid != *uuid)
      continue;
    const std::string id = IdFor(descriptor_ids_by_path_, descriptor.path);
    // The UUID is kept because RemoteDescriptorWriteValue() tests it, and the device id because
    // each access checks that device's connection.
    descriptors_[id] = KnownDescriptor{found->second.device_id, descriptor.path, descriptor.uuid};
    auto info = std::make_unique<blink::mojom::WebBluetoothRemoteGATTDescriptor>();
    info->instance_id = id;
    info->uuid = descriptor.uuid;
    descriptors.push_back(std::move(info));
    if (single)
      break;
  }
  if (descriptors.empty()) {
    std::move(callback).Run(
        uuid ? WebBluetoothResult::kDescriptorNotFound : WebBluetoothResult::kNoDescriptors, {});
    return;
  }
  std::move(callback).Run(WebBluetoothResult::kSuccess, std::move(descriptors));
}

void WebBluetoothServiceImpl::RemoteDescriptorReadValue(
    const std::string& descriptor_instance_id,
    RemoteDescriptorReadValueCallback callback) {
  auto found = descriptors_.find(descriptor_instance_id);
  if (found == descriptors_.end()) {
    mojo::ReportBadMessage("WebBluetoothService: unknown descriptor");
    return;
  }
  AllowedDevice* device = FindDevice(found->second.device_id);
  if (!device || !device->connected) {
    std::move(callback).Run(WebBluetoothResult::kNotConnected, {});
    return;
  }
  // No property bits are kept for descriptors, so nothing is tested beforehand and BlueZ's refusal
  // comes back through ResultOfGattError().
  manager()->ReadDescriptor(
      found->second.path,
      base::BindOnce(
          [](RemoteDescriptorReadValueCallback callback, const std::string& error,
             std::vector<uint8_t> value) {
            if (!error.empty()) {
              std::move(callback).Run(ResultOfGattError(error), {});
              return;
            }
            std::move(callback).Run(WebBluetoothResult::kSuccess, std::move(value));
          },
          std::move(callback)));
}

void WebBluetoothServiceImpl::RemoteDescriptorWriteValue(
    const std::string& descriptor_instance_id,
    const std::vector<uint8_t>& value,
    RemoteDescriptorWriteValueCallback callback) {
  auto found = descriptors_.find(descriptor_instance_id);
  if (found == descriptors_.end() || value.size() > kMaxValueBytes) {
    mojo::ReportBadMessage("WebBluetoothService: bad descriptor write");
    return;
  }
  AllowedDevice* device = FindDevice(found->second.device_id);
  if (!device || !device->connected) {
    std::move(callback).Run(WebBluetoothResult::kNotConnected);
    return;
  }
  // Only writing is refused, and before BlueZ is asked; reading this descriptor stays allowed.
  if (found->second.uuid == kClientConfiguration) {
    std::move(callback).Run(WebBluetoothResult::kNotPermitted);
    return;
  }
  manager()->WriteDescriptor(found->second.path, value,
                             base::BindOnce(
                                 [](RemoteDescriptorWriteValueCallback callback,
                                    const std::string& error) {
                                   std::move(callback).Run(error.empty()
                                                               ? WebBluetoothResult::kSuccess
                                                               : ResultOfGattError(error));
                                 },
                                 std::move(callback)));
}

void WebBluetoothServiceImpl::MarkDisconnected(AllowedDevice& device) {
  if (device.pending_connect)
    return;  // BlueZ reports the connection it is making.
  // A loss is reported once: after the first report, or after the page's own disconnect, connected
  // is already false.
  if (!device.connected)
    return;
  device.connected = false;
  for (auto& [id, characteristic] : characteristics_) {
    if (characteristic.device_id == device.id)
      characteristic.notifying = false;
  }
  if (client_.is_bound())
    client_->RemoteServerDisconnected(device.id);
}

void WebBluetoothServiceImpl::OnAdapterChanged() {
  // Power coming on needs nothing here: a request made with the adapter off has already been
  // answered with kNoAdapter.
  if (request_ && request_->chooser && !manager()->IsAdapterPowered()) {
    const uint64_t id = request_->id;
    request_->adapter_off = true;
    request_->chooser->SetAdapterPresence(manager()->HasAdapter()
                                              ? BluetoothChooser::AdapterPresence::kPoweredOff
                                              : BluetoothChooser::AdapterPresence::kAbsent);
    if (request_ && request_->id == id)
      FinishRequest(WebBluetoothResult::kNoAdapter, nullptr);
  }
}

void WebBluetoothServiceImpl::OnDeviceChanged(const device::BluetoothDeviceState& device,
                                              bool name_changed) {
  OfferDevice(device, name_changed);
}

void WebBluetoothServiceImpl::OnDeviceRemoved(const std::string& path) {
  // Entries hold addresses, not paths, so the path is not compared. Each device in use is looked
  // up instead and counts as removed when it isn't found, so the manager must have dropped it
  // before calling this.
  for (auto& [id, device] : devices_) {
    if (device.connected && !StateOf(device)) {
      device.connected = false;
      if (client_.is_bound())
        client_->RemoteServerDisconnected(id);
    }
    // Answered now with the real cause, without waiting for BlueZ's reply or the timeout;
    // OnConnected() then finds no callback to run.
    if (device.pending_connect && !StateOf(device))
      FinishConnect(device, WebBluetoothResult::kDeviceNoLongerInRange);
  }
}

void WebBluetoothServiceImpl::OnDeviceConnectedChanged(const device::BluetoothDeviceState& state) {
  if (state.connected)
    return;
  for (auto& [id, device] : devices_) {
    if (device.address == state.address)
      MarkDisconnected(device);
  }
}

void WebBluetoothServiceImpl::OnServicesResolved(const device::BluetoothDeviceState& state) {
  for (auto& [id, device] : devices_) {
    // The pending test leaves alone the devices this page isn't connecting to, whoever else has
    // connected them.
    if (device.address == state.address && device.pending_connect && state.connected)
      FinishConnect(device, WebBluetoothResult::kSuccess);
  }
}

void WebBluetoothServiceImpl::OnCharacteristicValueChanged(const std::string& path,
                                                           const std::vector<uint8_t>& value) {
  // Values arrive by BlueZ path, while the page knows only ids. Dropped are paths never handed
  // out, entries erased by ForgetDevice() and characteristics the page has not started, so it
  // doesn't receive values that only another client asked for.
  auto id = characteristic_ids_by_path_.find(path);
  if (id == characteristic_ids_by_path_.end() || !client_.is_bound())
    return;
  auto found = characteristics_.find(id->second);
  if (found == characteristics_.end() || !found->second.notifying)
    return;
  client_->RemoteCharacteristicValueChanged(id->second, value);
}

}  // namespace content
