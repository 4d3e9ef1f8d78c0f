// Devices opened through usbfs with libusb. Transfers are libusb's
// asynchronous ones: the context's thread completes them and their answers
// go back to the thread that started them.
#include "services/device/usb/usb_device_linux.h"

#include <libusb-1.0/libusb.h>

#include <chrono>
#include <condition_variable>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <utility>

#include "base/functional/bind.h"
#include "base/location.h"
#include "base/logging.h"
#include "base/task/single_thread_task_runner.h"

namespace device {

namespace {

// What libusb says of a finished transfer, in the words the mojom interface uses.
// LIBUSB_TRANSFER_ERROR and values without a case of their own come out as kTransferError.
mojom::UsbTransferStatus StatusOf(libusb_transfer_status status) {
  switch (status) {
    case LIBUSB_TRANSFER_COMPLETED: return mojom::UsbTransferStatus::kCompleted;
    case LIBUSB_TRANSFER_TIMED_OUT: return mojom::UsbTransferStatus::kTimeout;
    case LIBUSB_TRANSFER_STALL: return mojom::UsbTransferStatus::kStalled;
    case LIBUSB_TRANSFER_NO_DEVICE: return mojom::UsbTransferStatus::kDisconnect;
    case LIBUSB_TRANSFER_OVERFLOW: return mojom::UsbTransferStatus::kBabble;
    case LIBUSB_TRANSFER_CANCELLED: return mojom::UsbTransferStatus::kCancelled;
    default: return mojom::UsbTransferStatus::kTransferError;
  }
}

// The transfers of one open device still running; shared with their
// completions, which may come after the device is closed.
struct InFlight {
  // Guards `transfers`. Held across submitting and inserting, so a completion cannot try to erase
  // a transfer before it is in the set.
  std::mutex lock;
  // Notified after a completion erases its transfer; Close() waits on it for the set to empty.
  std::condition_variable idle;
  std::set<libusb_transfer*> transfers;
};

// What one control, bulk or interrupt transfer carries to its completion through `user_data`.
// Freed by OnTransferDone, or by Submit when libusb refuses the transfer.
struct Pending {
  std::shared_ptr<InFlight> in_flight;
  // Runs the callback on the thread that started the transfer, since the completion itself runs on
  // the context's thread.
  scoped_refptr<base::SingleThreadTaskRunner> runner;
  UsbDeviceBackend::TransferCallback callback;
  // True when the buffer begins with the setup packet, which the completion has to skip to reach
  // the data.
  bool control = false;
};

// Runs on the context's thread. Copies the answer out of the transfer's buffer, posts it to the
// starting thread, takes the transfer off the running set and then frees it. The copy must come
// first because freeing the transfer frees its buffer too.
void LIBUSB_CALL OnTransferDone(libusb_transfer* transfer) {
  auto* pending = static_cast<Pending*>(transfer->user_data);
  std::vector<uint8_t> data;
  const uint8_t* start = transfer->buffer + (pending->control ? LIBUSB_CONTROL_SETUP_SIZE : 0);
  // libusb does not count the setup packet here: a control read that brings 18 bytes gives 18,
  // found at offsets 8 to 25 of the buffer.
  const uint32_t actual = transfer->actual_length > 0 ? transfer->actual_length : 0;
  // The top bit means device to host, both in a setup packet's first byte and in an endpoint
  // address. A control transfer goes over endpoint 0 in both directions, so its setup packet has
  // to be asked instead.
  const bool inbound = pending->control ? (transfer->buffer[0] & 0x80) : (transfer->endpoint & 0x80);
  if (inbound) data.assign(start, start + actual);
  const mojom::UsbTransferStatus status = StatusOf(transfer->status);
  // An outbound transfer answers with empty data but still reports how many bytes were sent.
  pending->runner->PostTask(FROM_HERE, base::BindOnce(std::move(pending->callback), status,
                                                      std::move(data), actual));
  {
    std::lock_guard<std::mutex> hold(pending->in_flight->lock);
    pending->in_flight->transfers.erase(transfer);
    pending->in_flight->idle.notify_all();
  }
  // Comes after the lock is released: this may drop the last reference to the InFlight, and its
  // mutex must not be destroyed while held.
  delete pending;
  libusb_free_transfer(transfer);
}

struct PendingIsochronous {
  std::shared_ptr<InFlight> in_flight;
  scoped_refptr<base::SingleThreadTaskRunner> runner;
  UsbDeviceBackend::IsochronousCallback callback;
};

// The isochronous counterpart of OnTransferDone, with the same order of copying, posting, erasing
// and freeing, but a result for each packet.
void LIBUSB_CALL OnIsochronousDone(libusb_transfer* transfer) {
  auto* pending = static_cast<PendingIsochronous*>(transfer->user_data);
  const bool inbound = transfer->endpoint & 0x80;
  std::vector<uint8_t> data;
  // The whole buffer is passed on, not just what arrived, because packets keep their places. With
  // lengths 192 and 192, the second packet starts at 192 even if the first brought 100 bytes.
  if (inbound) data.assign(transfer->buffer, transfer->buffer + transfer->length);
  std::vector<mojom::UsbIsochronousPacketPtr> packets;
  for (int i = 0; i < transfer->num_iso_packets; ++i) {
    const libusb_iso_packet_descriptor& d = transfer->iso_packet_desc[i];
    auto packet = std::make_unique<mojom::UsbIsochronousPacket>();
    packet->length = d.length;
    packet->transferred_length = d.actual_length;
    // Packet statuses count only when the transfer as a whole completed; otherwise each packet
    // takes the transfer's status, such as kCancelled after Close().
    packet->status = transfer->status == LIBUSB_TRANSFER_COMPLETED ? StatusOf(d.status)
                                                                   : StatusOf(transfer->status);
    packets.push_back(std::move(packet));
  }
  pending->runner->PostTask(FROM_HERE, base::BindOnce(std::move(pending->callback),
                                                      std::move(data), std::move(packets)));
  {
    std::lock_guard<std::mutex> hold(pending->in_flight->lock);
    pending->in_flight->transfers.erase(transfer);
    pending->in_flight->idle.notify_all();
  }
  delete pending;
  libusb_free_transfer(transfer);
}

// Drives one device, found by bus and address when Open() is called. Transfers are started on the
// caller's thread and finish on the context's; the two sides share just the InFlight.
class LibusbBackend : public UsbDeviceBackend {
 public:
  LibusbBackend(std::shared_ptr<LibusbContext> context, int bus, int address)
      : context_(std::move(context)), bus_(bus), address_(address) {}
  ~LibusbBackend() override { Close(); }

  mojom::UsbOpenDeviceResult Open() override {
    if (handle_) return mojom::UsbOpenDeviceResult::kAlreadyOpen;
    libusb_device** list = nullptr;
    // On failure the count is negative and the list stays null, so the loop is skipped and the
    // result is kNotFound.
    const ssize_t count = libusb_get_device_list(context_->get(), &list);
    libusb_device* found = nullptr;
    for (ssize_t i = 0; i < count; ++i) {
      if (libusb_get_bus_number(list[i]) == bus_ && libusb_get_device_address(list[i]) == address_)
        found = list[i];
    }
    int result = LIBUSB_ERROR_NO_DEVICE;
    if (found) result = libusb_open(found, &handle_);
    // Drops the list's references to its devices, so it has to follow libusb_open, which takes a
    // reference of its own for the handle.
    if (list) libusb_free_device_list(list, 1);
    if (result == LIBUSB_SUCCESS) return mojom::UsbOpenDeviceResult::kOk;
    handle_ = nullptr;
    LOG(WARNING) << "USB device " << bus_ << ":" << address_
                 << " cannot be opened: " << libusb_error_name(result);
    return result == LIBUSB_ERROR_ACCESS ? mojom::UsbOpenDeviceResult::kAccessDenied
                                         : mojom::UsbOpenDeviceResult::kNotFound;
  }

  // Does nothing when not open, so the destructor may call it again. It must not run on the
  // context's thread, because the completions it waits for run there.
  void Close() override {
    if (!handle_) return;
    {
      std::unique_lock<std::mutex> hold(in_flight_->lock);
      // Cancelling just asks; the transfer ends later in its completion. Those completions need
      // the lock to erase themselves, so the set holds still during this loop, and the wait below
      // releases the lock to let them through.
      for (libusb_transfer* transfer : in_flight_->transfers) libusb_cancel_transfer(transfer);
      // Closing under a running transfer frees what it still writes to.
      in_flight_->idle.wait_for(hold, std::chrono::seconds(2),
                                [&] { return in_flight_->transfers.empty(); });
    }
    libusb_close(handle_);
    handle_ = nullptr;
    // A completion that comes late keeps the old InFlight through its Pending, while a reopened
    // device starts with an empty set.
    in_flight_ = std::make_shared<InFlight>();
  }

  bool SetConfiguration(uint8_t value) override {
    return handle_ && libusb_set_configuration(handle_, value) == LIBUSB_SUCCESS;
  }
  bool ClaimInterface(uint8_t number) override {
    return handle_ && libusb_claim_interface(handle_, number) == LIBUSB_SUCCESS;
  }
  bool ReleaseInterface(uint8_t number) override {
    return handle_ && libusb_release_interface(handle_, number) == LIBUSB_SUCCESS;
  }
  bool SetInterfaceAlternateSetting(uint8_t number, uint8_t alternate) override {
    return handle_ && libusb_set_interface_alt_setting(handle_, number, alternate) == LIBUSB_SUCCESS;
  }
  bool Reset() override { return handle_ && libusb_reset_device(handle_) == LIBUSB_SUCCESS; }
  bool ClearHalt(uint8_t endpoint) override {
    return handle_ && libusb_clear_halt(handle_, endpoint) == LIBUSB_SUCCESS;
  }

  // Lays out the buffer as libusb wants it: the 8 setup bytes, then the data. Reading 18 bytes
  // takes 26; sending 4 takes 12.
  void ControlTransfer(const uint8_t setup[8], std::vector<uint8_t> data, uint32_t length,
                       uint32_t timeout, TransferCallback callback) override {
    const bool inbound = setup[0] & 0x80;
    const size_t size = LIBUSB_CONTROL_SETUP_SIZE + (inbound ? length : data.size());
    // Allocated with calloc because LIBUSB_TRANSFER_FREE_BUFFER, set in Submit, releases it with
    // free().
    auto* buffer = static_cast<uint8_t*>(std::calloc(size, 1));
    std::memcpy(buffer, setup, LIBUSB_CONTROL_SETUP_SIZE);
    if (!inbound && !data.empty())
      std::memcpy(buffer + LIBUSB_CONTROL_SETUP_SIZE, data.data(), data.size());
    libusb_transfer* transfer = libusb_alloc_transfer(0);
    // The fill function reads the data length out of the setup packet, so the setup bytes must
    // already be in the buffer. A timeout of 0 means no limit.
    libusb_fill_control_transfer(transfer, handle_, buffer, &OnTransferDone, nullptr, timeout);
    Submit(transfer, true, std::move(callback));
  }

  void GenericTransfer(mojom::UsbTransferType type, uint8_t endpoint, std::vector<uint8_t> data,
                       uint32_t length, uint32_t timeout, TransferCallback callback) override {
    const bool inbound = endpoint & 0x80;
    const size_t size = inbound ? length : data.size();
    // At least one byte is allocated, since calloc may return null for size 0; the transfer itself
    // still has length 0.
    auto* buffer = static_cast<uint8_t*>(std::calloc(size ? size : 1, 1));
    if (!inbound && !data.empty()) std::memcpy(buffer, data.data(), data.size());
    libusb_transfer* transfer = libusb_alloc_transfer(0);
    // Types other than kInterrupt are sent as bulk.
    if (type == mojom::UsbTransferType::kInterrupt) {
      libusb_fill_interrupt_transfer(transfer, handle_, endpoint, buffer, static_cast<int>(size),
                                     &OnTransferDone, nullptr, timeout);
    } else {
      libusb_fill_bulk_transfer(transfer, handle_, endpoint, buffer, static_cast<int>(size),
                                &OnTransferDone, nullptr, timeout);
    }
    Submit(transfer, false, std::move(callback));
  }

  // Packets lie end to end in one buffer whose size is the sum of their lengths. Does the work of
  // Submit itself, as its callback takes packets instead of a status.
  void IsochronousTransfer(uint8_t endpoint, std::vector<uint8_t> data,
                           std::vector<uint32_t> packet_lengths, uint32_t timeout,
                           IsochronousCallback callback) override {
    size_t size = 0;
    for (uint32_t length : packet_lengths) size += length;
    auto* buffer = static_cast<uint8_t*>(std::calloc(size ? size : 1, 1));
    // Data beyond the packets is dropped and a shortfall stays zero: for two packets of 100 bytes,
    // 150 bytes of data leave the last 50 zero.
    if (!(endpoint & 0x80) && !data.empty()) std::memcpy(buffer, data.data(), std::min(size, data.size()));
    const int count = static_cast<int>(packet_lengths.size());
    // Packet descriptors are allocated along with the transfer, so the count is needed here,
    // before their lengths are filled in.
    libusb_transfer* transfer = libusb_alloc_transfer(count);
    libusb_fill_iso_transfer(transfer, handle_, endpoint, buffer, static_cast<int>(size), count,
                             &OnIsochronousDone, nullptr, timeout);
    for (int i = 0; i < count; ++i) transfer->iso_packet_desc[i].length = packet_lengths[i];
    transfer->flags |= LIBUSB_TRANSFER_FREE_BUFFER;
    auto* pending = new PendingIsochronous{in_flight_, base::SingleThreadTaskRunner::GetCurrentDefault(),
                                           std::move(callback)};
    transfer->user_data = pending;
    std::lock_guard<std::mutex> hold(in_flight_->lock);
    if (handle_ && libusb_submit_transfer(transfer) == LIBUSB_SUCCESS) {
      in_flight_->transfers.insert(transfer);
      return;
    }
    // Not started: no completion will come, so the answer is made here, with one failed packet for
    // each length asked for.
    std::vector<mojom::UsbIsochronousPacketPtr> packets;
    for (uint32_t length : packet_lengths) {
      auto packet = std::make_unique<mojom::UsbIsochronousPacket>();
      packet->length = length;
      packet->status = mojom::UsbTransferStatus::kTransferError;
      packets.push_back(std::move(packet));
    }
    pending->runner->PostTask(FROM_HERE, base::BindOnce(std::move(pending->callback),
                                                        std::vector<uint8_t>(), std::move(packets)));
    delete pending;
    libusb_free_transfer(transfer);
  }

 private:
  // Takes over the transfer and its buffer. The callback is posted even on failure, so it does not
  // run inside the caller's own call. The calling thread needs a current task runner.
  void Submit(libusb_transfer* transfer, bool control, TransferCallback callback) {
    transfer->flags |= LIBUSB_TRANSFER_FREE_BUFFER;
    auto* pending = new Pending{in_flight_, base::SingleThreadTaskRunner::GetCurrentDefault(),
                                std::move(callback), control};
    transfer->user_data = pending;
    // A short transfer may complete before libusb_submit_transfer returns; its completion then
    // waits here until the insert is done.
    std::lock_guard<std::mutex> hold(in_flight_->lock);
    const int result = handle_ ? libusb_submit_transfer(transfer) : LIBUSB_ERROR_NO_DEVICE;
    if (result == LIBUSB_SUCCESS) {
      in_flight_->transfers.insert(transfer);
      return;
    }
    const mojom::UsbTransferStatus status = result == LIBUSB_ERROR_NO_DEVICE
                                                ? mojom::UsbTransferStatus::kDisconnect
                                                : mojom::UsbTransferStatus::kTransferError;
    pending->runner->PostTask(FROM_HERE, base::BindOnce(std::move(pending->callback), status,
                                                        std::vector<uint8_t>(), 0u));
    delete pending;
    libusb_free_transfer(transfer);
  }

  // Keeps the context and its thread alive until the destructor's Close() is through.
  std::shared_ptr<LibusbContext> context_;
  const int bus_;
  const int address_;
  libusb_device_handle* handle_ = nullptr;
  std::shared_ptr<InFlight> in_flight_ = std::make_shared<InFlight>();
};

}  // namespace

// static
std::shared_ptr<LibusbContext> LibusbContext::Create() {
  libusb_context* context = nullptr;
  if (libusb_init(&context) != LIBUSB_SUCCESS) {
    LOG(WARNING) << "USB devices cannot be opened: libusb does not start";
    return nullptr;
  }
  return std::shared_ptr<LibusbContext>(new LibusbContext(context));
}

// The thread starts here and uses `stop_` and `context_` at once, so `thread_` must stay the last
// member declared.
LibusbContext::LibusbContext(libusb_context* context)
    : context_(context), thread_(&LibusbContext::Run, this) {}

// The order matters: set the flag, wake the thread to see it, join it, and free the context when
// nothing handles its events.
LibusbContext::~LibusbContext() {
  stop_ = true;
  libusb_interrupt_event_handler(context_);
  thread_.join();
  libusb_exit(context_);
}

void LibusbContext::Run() {
  while (!stop_) {
    // At most 200,000 microseconds, so the flag is looked at about five times a second even when
    // nothing happens. Set anew on each turn.
    timeval wait = {0, 200 * 1000};
    libusb_handle_events_timeout_completed(context_, &wait, nullptr);
  }
}

// Opens nothing yet; that waits for Open(). Without a context there is no backend.
std::unique_ptr<UsbDeviceBackend> CreateLibusbBackend(std::shared_ptr<LibusbContext> context,
                                                      int bus, int address) {
  if (!context) return nullptr;
  return std::make_unique<LibusbBackend>(std::move(context), bus, address);
}

}  // namespace device
