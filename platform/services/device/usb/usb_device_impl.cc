/*
 * Checks each call on a USB device against the state kept here, and passes on to the backend only
 * what fits that state. Open comes first, then a configuration, then claimed interfaces; transfers
 * look up their endpoint through the claimed interfaces and their current alternate settings. The
 * shared state is opened_, claimed_ and the active configuration in info_, changed as the
 * backend's setup calls answer. Refused calls run their callback at once with a failure, while
 * accepted transfers hand the callback to the backend. Closing, a lost pipe and destruction all
 * end in CloseBackend.
 */
#include "services/device/usb/usb_device_impl.h"

#include <algorithm>
#include <utility>

#include "base/functional/bind.h"

namespace device {

namespace {

using mojom::UsbTransferStatus;

// The most one transfer moves; more is refused rather than allocated.
constexpr uint32_t kMaxTransferLength = 16 * 1024 * 1024;
// A control transfer's length is a 16-bit field.
constexpr uint32_t kMaxControlLength = 0xFFFF;
// More packets than any transfer needs.
constexpr size_t kMaxPackets = 4096;

// Builds the answer for a refused isochronous transfer: one failed packet for each length asked
// for, in the same order, so the caller can still match results to requests. Lengths {8, 8} give
// two failed packets of length 8, and an empty list gives none.
std::vector<mojom::UsbIsochronousPacketPtr> FailedPackets(const std::vector<uint32_t>& lengths) {
  std::vector<mojom::UsbIsochronousPacketPtr> packets;
  for (uint32_t length : lengths) {
    auto packet = std::make_unique<mojom::UsbIsochronousPacket>();
    packet->length = length;
    packet->status = UsbTransferStatus::kTransferError;
    packets.push_back(std::move(packet));
  }
  return packets;
}

}  // namespace

UsbDeviceImpl::UsbDeviceImpl(mojom::UsbDeviceInfoPtr info,
                             std::vector<uint8_t> blocked_interface_classes,
                             std::unique_ptr<UsbDeviceBackend> backend)
    : info_(std::move(info)),
      blocked_classes_(std::move(blocked_interface_classes)),
      backend_(std::move(backend)) {}

// An owner may destroy the object while the device is open, so the interfaces are released and the
// backend closed here too.
UsbDeviceImpl::~UsbDeviceImpl() {
  CloseBackend();
}

void UsbDeviceImpl::Bind(mojo::PendingReceiver<mojom::UsbDevice> receiver,
                         base::OnceClosure on_gone) {
  // Stored before the handler that runs it is set.
  on_gone_ = std::move(on_gone);
  receiver_.Bind(std::move(receiver));
  receiver_.set_disconnect_handler(base::BindOnce(
      [](UsbDeviceImpl* self) {
        // The backend is closed before on_gone_ runs, because nothing of self may be touched after
        // that. The closure is moved out of the member first, so it runs once.
        self->CloseBackend();
        if (self->on_gone_) std::move(self->on_gone_).Run();  // may delete self
      },
      base::Unretained(this)));
}

// static
void UsbDeviceImpl::MakeSetup(bool inbound, const mojom::UsbControlTransferParams& params,
                              uint16_t length, uint8_t setup[8]) {
  // Bit 7 is the direction, bits 5 and 6 the type and the low bits the recipient. An outbound
  // class request (1) to an interface (1) gives 0x00 | 1 << 5 | 1 = 0x21.
  setup[0] = static_cast<uint8_t>((inbound ? 0x80 : 0x00) | static_cast<int>(params.type) << 5 |
                                  static_cast<int>(params.recipient));
  setup[1] = params.request;
  // The 16-bit fields go low byte first, as USB has them: value 0x0302 becomes 0x02, 0x03.
  setup[2] = static_cast<uint8_t>(params.value & 0xFF);
  setup[3] = static_cast<uint8_t>(params.value >> 8);
  setup[4] = static_cast<uint8_t>(params.index & 0xFF);
  setup[5] = static_cast<uint8_t>(params.index >> 8);
  setup[6] = static_cast<uint8_t>(length & 0xFF);
  setup[7] = static_cast<uint8_t>(length >> 8);
}

// Can be called repeatedly: once opened_ is false the backend is left alone. Interfaces are
// released while the device is still open, then the device is closed, and claimed_ is emptied so
// that a later Open starts with nothing claimed.
void UsbDeviceImpl::CloseBackend() {
  if (opened_ && backend_) {
    for (const auto& [number, alternate] : claimed_) backend_->ReleaseInterface(number);
    backend_->Close();
  }
  claimed_.clear();
  opened_ = false;
}

// Null when no configuration has the active value; FindInterface then finds nothing and no
// interface can be claimed. The pointer returned is into info_, which keeps ownership.
const mojom::UsbConfigurationInfo* UsbDeviceImpl::ActiveConfiguration() const {
  for (const auto& configuration : info_->configurations) {
    if (configuration && configuration->configuration_value == info_->active_configuration)
      return configuration.get();
  }
  return nullptr;
}

// Looks in the active configuration only, so an interface number that exists just in another
// configuration counts as absent.
const mojom::UsbInterfaceInfo* UsbDeviceImpl::FindInterface(uint8_t interface_number) const {
  const mojom::UsbConfigurationInfo* configuration = ActiveConfiguration();
  if (!configuration) return nullptr;
  for (const auto& interface : configuration->interfaces) {
    if (interface && interface->interface_number == interface_number) return interface.get();
  }
  return nullptr;
}

// Starts from claimed_ rather than from the device's description, which is what keeps transfers
// off unclaimed interfaces. Number and direction must both match, since inbound 1 and outbound 1
// are different endpoints. If interface 0 is claimed with alternate setting 1, the endpoints
// listed under its setting 0 are not found.
const mojom::UsbEndpointInfo* UsbDeviceImpl::FindEndpoint(mojom::UsbTransferDirection direction,
                                                          uint8_t endpoint_number) const {
  for (const auto& [number, alternate_setting] : claimed_) {
    const mojom::UsbInterfaceInfo* interface = FindInterface(number);
    if (!interface) continue;
    for (const auto& alternate : interface->alternates) {
      if (!alternate || alternate->alternate_setting != alternate_setting) continue;
      for (const auto& endpoint : alternate->endpoints) {
        if (endpoint && endpoint->endpoint_number == endpoint_number &&
            endpoint->direction == direction)
          return endpoint.get();
      }
    }
  }
  return nullptr;
}

// Decides by recipient: an interface must be claimed, an endpoint must belong to a claimed
// interface's current setting, and other recipients need only an open device.
bool UsbDeviceImpl::ControlAllowed(const mojom::UsbControlTransferParams& params) const {
  if (!opened_) return false;
  switch (params.recipient) {
    case mojom::UsbControlTransferRecipient::kInterface:
      // For an interface request the low byte of index is the interface number.
      return claimed_.count(static_cast<uint8_t>(params.index & 0xFF)) > 0;
    case mojom::UsbControlTransferRecipient::kEndpoint: {
      // For an endpoint request the low byte of index is an address. 0x81 has the top bit set, so
      // it is looked up as inbound endpoint 1.
      const uint8_t address = static_cast<uint8_t>(params.index & 0xFF);
      return FindEndpoint(address & 0x80 ? mojom::UsbTransferDirection::kInbound
                                         : mojom::UsbTransferDirection::kOutbound,
                          address & 0x0F) != nullptr;
    }
    default:
      return true;
  }
}

void UsbDeviceImpl::Open(OpenCallback callback) {
  // Answered without asking the backend, so an open device keeps its claims.
  if (opened_) return std::move(callback).Run(mojom::UsbOpenDeviceResult::kAlreadyOpen);
  if (!backend_) return std::move(callback).Run(mojom::UsbOpenDeviceResult::kNotFound);
  const mojom::UsbOpenDeviceResult result = backend_->Open();
  // True only after the backend has opened, so elsewhere in the class opened_ also implies that
  // backend_ is not null. A failed attempt leaves it false, and Open may be tried again.
  opened_ = result == mojom::UsbOpenDeviceResult::kOk;
  std::move(callback).Run(result);
}

// Answers even if the device was not open.
void UsbDeviceImpl::Close(CloseCallback callback) {
  CloseBackend();
  std::move(callback).Run();
}

void UsbDeviceImpl::SetConfiguration(uint8_t value, SetConfigurationCallback callback) {
  bool known = false;
  for (const auto& configuration : info_->configurations)
    known = known || (configuration && configuration->configuration_value == value);
  // Claims block a change because claimed_ holds interface numbers of the active configuration;
  // under another one the same numbers could mean other interfaces or none.
  if (!opened_ || !known || !claimed_.empty()) return std::move(callback).Run(false);
  // Setting the configuration the device has resets it for nothing.
  if (value != info_->active_configuration) {
    if (!backend_->SetConfiguration(value)) return std::move(callback).Run(false);
    // Recorded only once the backend has agreed. From here on FindInterface searches the new
    // configuration.
    info_->active_configuration = value;
  }
  std::move(callback).Run(true);
}

// Checks run from what is known here to what the device must answer: open and present, not yet
// claimed, not protected, and only then the backend's own claim.
void UsbDeviceImpl::ClaimInterface(uint8_t interface_number, ClaimInterfaceCallback callback) {
  const mojom::UsbInterfaceInfo* interface = opened_ ? FindInterface(interface_number) : nullptr;
  if (!interface || claimed_.count(interface_number))
    return std::move(callback).Run(mojom::UsbClaimInterfaceResult::kFailure);
  // An interface is protected only if every alternate setting has a blocked class; one setting of
  // another class is enough to let it through. The empty check is needed because std::all_of is
  // true for an empty range.
  const bool all_blocked = !interface->alternates.empty() &&
      std::all_of(interface->alternates.begin(), interface->alternates.end(), [&](const auto& a) {
        return a && std::find(blocked_classes_.begin(), blocked_classes_.end(), a->class_code) !=
                        blocked_classes_.end();
      });
  if (all_blocked) return std::move(callback).Run(mojom::UsbClaimInterfaceResult::kProtectedClass);
  if (!backend_->ClaimInterface(interface_number))
    return std::move(callback).Run(mojom::UsbClaimInterfaceResult::kFailure);
  // A newly claimed interface is recorded at alternate setting 0, and FindEndpoint offers that
  // setting's endpoints until another is selected.
  claimed_[interface_number] = 0;
  std::move(callback).Run(mojom::UsbClaimInterfaceResult::kSuccess);
}

void UsbDeviceImpl::ReleaseInterface(uint8_t interface_number,
                                     ReleaseInterfaceCallback callback) {
  if (!opened_ || !claimed_.count(interface_number)) return std::move(callback).Run(false);
  const bool ok = backend_->ReleaseInterface(interface_number);
  // Forgotten even when the backend reports failure, so its endpoints are refused from now on
  // whatever `ok` says.
  claimed_.erase(interface_number);
  std::move(callback).Run(ok);
}

void UsbDeviceImpl::SetInterfaceAlternateSetting(uint8_t interface_number,
                                                 uint8_t alternate_setting,
                                                 SetInterfaceAlternateSettingCallback callback) {
  // A closed device, an unclaimed interface and a missing one all end up as null here, and so as a
  // false answer.
  const mojom::UsbInterfaceInfo* interface =
      opened_ && claimed_.count(interface_number) ? FindInterface(interface_number) : nullptr;
  const bool known = interface &&
      std::any_of(interface->alternates.begin(), interface->alternates.end(),
                  [&](const auto& a) { return a && a->alternate_setting == alternate_setting; });
  if (!known || !backend_->SetInterfaceAlternateSetting(interface_number, alternate_setting))
    return std::move(callback).Run(false);
  // This switches which endpoints transfers can reach: those of the old setting are refused from
  // the next call on.
  claimed_[interface_number] = alternate_setting;
  std::move(callback).Run(true);
}

void UsbDeviceImpl::Reset(ResetCallback callback) {
  // The backend is not called on a closed device. Claims and alternate settings recorded here are
  // left as they were.
  std::move(callback).Run(opened_ && backend_->Reset());
}

void UsbDeviceImpl::ClearHalt(mojom::UsbTransferDirection direction, uint8_t endpoint_number,
                              ClearHaltCallback callback) {
  if (!opened_ || !FindEndpoint(direction, endpoint_number)) return std::move(callback).Run(false);
  // The backend takes an address, so inbound endpoint 1 becomes 0x81 and outbound endpoint 1 stays
  // 0x01.
  const uint8_t address = static_cast<uint8_t>(
      endpoint_number | (direction == mojom::UsbTransferDirection::kInbound ? 0x80 : 0));
  std::move(callback).Run(backend_->ClearHalt(address));
}

void UsbDeviceImpl::ControlTransferIn(mojom::UsbControlTransferParamsPtr params, uint32_t length,
                                      uint32_t timeout, ControlTransferInCallback callback) {
  // The length is checked before it is narrowed to 16 bits for the setup packet; 0x10000 would
  // turn into 0 there.
  if (!params || !ControlAllowed(*params) || length > kMaxControlLength)
    return std::move(callback).Run(UsbTransferStatus::kTransferError, {});
  uint8_t setup[8];
  MakeSetup(true, *params, static_cast<uint16_t>(length), setup);
  // `setup` is a local array, so its pointer is good only until this method returns. The small
  // adapter drops the written count, which an inbound answer does not carry.
  backend_->ControlTransfer(
      setup, {}, length, timeout,
      base::BindOnce(
          [](ControlTransferInCallback callback, UsbTransferStatus status,
             std::vector<uint8_t> data, uint32_t) { std::move(callback).Run(status, std::move(data)); },
          std::move(callback)));
}

void UsbDeviceImpl::ControlTransferOut(mojom::UsbControlTransferParamsPtr params,
                                       const std::vector<uint8_t>& data, uint32_t timeout,
                                       ControlTransferOutCallback callback) {
  if (!params || !ControlAllowed(*params) || data.size() > kMaxControlLength)
    return std::move(callback).Run(UsbTransferStatus::kTransferError, 0);
  uint8_t setup[8];
  // An outbound request's length field is the size of its data, while the backend's separate
  // `length` argument is 0.
  MakeSetup(false, *params, static_cast<uint16_t>(data.size()), setup);
  backend_->ControlTransfer(
      setup, data, 0, timeout,
      base::BindOnce(
          [](ControlTransferOutCallback callback, UsbTransferStatus status, std::vector<uint8_t>,
             uint32_t written) { std::move(callback).Run(status, written); },
          std::move(callback)));
}

void UsbDeviceImpl::GenericTransferIn(uint8_t endpoint_number, uint32_t length, uint32_t timeout,
                                      GenericTransferInCallback callback) {
  const mojom::UsbEndpointInfo* endpoint =
      opened_ ? FindEndpoint(mojom::UsbTransferDirection::kInbound, endpoint_number) : nullptr;
  // Isochronous and control endpoints are refused here, as they have their own calls. A length of
  // exactly 16 MiB passes, and one byte more does not.
  if (!endpoint || length > kMaxTransferLength ||
      (endpoint->type != mojom::UsbTransferType::kBulk &&
       endpoint->type != mojom::UsbTransferType::kInterrupt))
    return std::move(callback).Run(UsbTransferStatus::kTransferError, {});
  backend_->GenericTransfer(
      endpoint->type, static_cast<uint8_t>(endpoint_number | 0x80), {}, length, timeout,
      base::BindOnce(
          [](GenericTransferInCallback callback, UsbTransferStatus status,
             std::vector<uint8_t> data, uint32_t) { std::move(callback).Run(status, std::move(data)); },
          std::move(callback)));
}

void UsbDeviceImpl::GenericTransferOut(uint8_t endpoint_number, const std::vector<uint8_t>& data,
                                       uint32_t timeout, GenericTransferOutCallback callback) {
  const mojom::UsbEndpointInfo* endpoint =
      opened_ ? FindEndpoint(mojom::UsbTransferDirection::kOutbound, endpoint_number) : nullptr;
  if (!endpoint || data.size() > kMaxTransferLength ||
      (endpoint->type != mojom::UsbTransferType::kBulk &&
       endpoint->type != mojom::UsbTransferType::kInterrupt))
    return std::move(callback).Run(UsbTransferStatus::kTransferError, 0);
  // An outbound address has its top bit clear, so the endpoint number serves as it is. The adapter
  // drops the data and passes on the written count.
  backend_->GenericTransfer(
      endpoint->type, endpoint_number, data, 0, timeout,
      base::BindOnce(
          [](GenericTransferOutCallback callback, UsbTransferStatus status, std::vector<uint8_t>,
             uint32_t written) { std::move(callback).Run(status, written); },
          std::move(callback)));
}

// Shared check for both isochronous directions. `total` receives the sum of the lengths, but only
// once the endpoint and the packet count have passed; before that it is left untouched.
const mojom::UsbEndpointInfo* UsbDeviceImpl::IsochronousEndpoint(
    mojom::UsbTransferDirection direction, uint8_t endpoint_number,
    const std::vector<uint32_t>& packet_lengths, uint64_t* total) const {
  const mojom::UsbEndpointInfo* endpoint = opened_ ? FindEndpoint(direction, endpoint_number) : nullptr;
  if (!endpoint || endpoint->type != mojom::UsbTransferType::kIsochronous ||
      packet_lengths.empty() || packet_lengths.size() > kMaxPackets)
    return nullptr;
  *total = 0;
  // Summed in 64 bits: 4096 packets of the largest 32-bit length stay below 2^44, where a 32-bit
  // sum could wrap round and slip under the limit.
  for (uint32_t length : packet_lengths) *total += length;
  return *total <= kMaxTransferLength ? endpoint : nullptr;
}

void UsbDeviceImpl::IsochronousTransferIn(uint8_t endpoint_number,
                                          const std::vector<uint32_t>& packet_lengths,
                                          uint32_t timeout,
                                          IsochronousTransferInCallback callback) {
  uint64_t total = 0;
  if (!IsochronousEndpoint(mojom::UsbTransferDirection::kInbound, endpoint_number, packet_lengths,
                           &total))
    return std::move(callback).Run({}, FailedPackets(packet_lengths));
  // The callback goes straight through, since an inbound answer carries both the data and the
  // packets.
  backend_->IsochronousTransfer(static_cast<uint8_t>(endpoint_number | 0x80), {}, packet_lengths,
                                timeout, std::move(callback));
}

void UsbDeviceImpl::IsochronousTransferOut(uint8_t endpoint_number,
                                           const std::vector<uint8_t>& data,
                                           const std::vector<uint32_t>& packet_lengths,
                                           uint32_t timeout,
                                           IsochronousTransferOutCallback callback) {
  // The sum must equal the data size, so that each packet has its bytes: lengths {8} with 4 bytes
  // of data are refused. It is compared only after the endpoint check has passed and filled it in.
  uint64_t total = 0;
  if (!IsochronousEndpoint(mojom::UsbTransferDirection::kOutbound, endpoint_number,
                           packet_lengths, &total) ||
      total != data.size())
    return std::move(callback).Run(FailedPackets(packet_lengths));
  backend_->IsochronousTransfer(
      endpoint_number, data, packet_lengths, timeout,
      base::BindOnce(
          [](IsochronousTransferOutCallback callback, const std::vector<uint8_t>&,
             std::vector<mojom::UsbIsochronousPacketPtr> packets) {
            std::move(callback).Run(std::move(packets));
          },
          std::move(callback)));
}

}  // namespace device
