/*
 * Carries HID reports between one hidraw node and one client. Opening a connection works out which
 * report ids are barred and starts a reader thread, which polls the node together with an eventfd.
 * Each report is posted back to the sequence that created the connection, then filtered and passed
 * on. Output and feature reports run directly on the calling sequence, behind the same filter.
 */
#include "services/device/hid/hid_connection_impl.h"

#include <fcntl.h>
#include <linux/hidraw.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "base/functional/bind.h"
#include "base/location.h"
#include "base/task/sequenced_task_runner.h"
#include "services/device/hid/hid_report_descriptor.h"

namespace device {

namespace {

constexpr uint16_t kFidoUsagePage = 0xF1D0;

// FIDO collections depend on allow_fido_reports alone, so allow_protected_reports does not open
// them. For other usages the flag skips the IsProtectedHidUsage test.
bool IsProtected(const mojom::HidCollectionInfo& collection, bool allow_protected_reports,
                 bool allow_fido_reports) {
  if (!collection.usage) return false;
  if (collection.usage->usage_page == kFidoUsagePage) return !allow_fido_reports;
  return !allow_protected_reports && IsProtectedHidUsage(*collection.usage);
}

}  // namespace

// static
std::unique_ptr<HidConnectionImpl> HidConnectionImpl::Open(
    const mojom::HidDeviceInfo& device,
    mojo::PendingRemote<mojom::HidConnectionClient> client,
    bool allow_protected_reports,
    bool allow_fido_reports,
    mojo::PendingReceiver<mojom::HidConnection> receiver,
    base::OnceClosure on_closed) {
  if (device.device_node.empty() || !client.is_valid() || !receiver.is_valid()) return nullptr;
  const int fd = open(device.device_node.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  std::unique_ptr<HidConnectionImpl> connection(new HidConnectionImpl(
      fd, device, std::move(client), allow_protected_reports, allow_fido_reports));
  connection->receiver_.Bind(std::move(receiver));
  connection->receiver_.set_disconnect_handler(std::move(on_closed));
  return connection;
}

HidConnectionImpl::HidConnectionImpl(int fd, const mojom::HidDeviceInfo& device,
                                     mojo::PendingRemote<mojom::HidConnectionClient> client,
                                     bool allow_protected_reports, bool allow_fido_reports)
    : fd_(fd),
      wake_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)),
      guid_(device.guid),
      has_report_id_(device.has_report_id) {
  // Without report ids a report cannot be tied to a collection, so one protected collection bars
  // the whole device. With ids, a protected collection listing 1 and 2 bars just those and leaves
  // 3 usable.
  for (const auto& collection : device.collections) {
    if (!collection || !IsProtected(*collection, allow_protected_reports, allow_fido_reports))
      continue;
    if (!has_report_id_) all_blocked_ = true;
    blocked_ids_.insert(collection->report_ids.begin(), collection->report_ids.end());
  }
  client_.Bind(std::move(client));
  // Started in the body, not the initialiser list, because weak_factory_ is declared after reader_
  // and must exist first. The weak pointer makes reports still queued at destruction drop out
  // unhandled.
  reader_ = std::thread(&HidConnectionImpl::ReadLoop, this,
                        base::SequencedTaskRunner::GetCurrentDefault(), weak_factory_.GetWeakPtr());
}

HidConnectionImpl::~HidConnectionImpl() {
  // The order matters: the eventfd ends a poll that has no timeout, join waits for the thread to
  // leave, and only then may the descriptors it uses be closed.
  const uint64_t one = 1;
  if (wake_ >= 0) (void)!write(wake_, &one, sizeof(one));
  if (reader_.joinable()) reader_.join();
  if (wake_ >= 0) close(wake_);
  close(fd_);
}

bool HidConnectionImpl::Allowed(uint8_t report_id) const {
  return !all_blocked_ && !blocked_ids_.count(report_id);
}

std::vector<uint8_t> HidConnectionImpl::Framed(uint8_t report_id,
                                               const std::vector<uint8_t>& buffer) const {
  std::vector<uint8_t> bytes;
  bytes.reserve(buffer.size() + 1);
  bytes.push_back(report_id);
  bytes.insert(bytes.end(), buffer.begin(), buffer.end());
  return bytes;
}

void HidConnectionImpl::ReadLoop(scoped_refptr<base::SequencedTaskRunner> ui,
                                 base::WeakPtr<HidConnectionImpl> self) {
  std::vector<uint8_t> buffer(kMaxHidReportSize);
  for (;;) {
    struct pollfd fds[2] = {{wake_, POLLIN, 0}, {fd_, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[0].revents) return;
    if (!fds[1].revents) continue;
    // hidraw hands out one report per read.
    const ssize_t got = read(fd_, buffer.data(), buffer.size());
    // The task gets its own copy because the next read overwrites the buffer. EAGAIN and EINTR
    // simply lead back to poll.
    if (got > 0) {
      ui->PostTask(FROM_HERE,
                   base::BindOnce(&HidConnectionImpl::OnReport, self,
                                  std::vector<uint8_t>(buffer.begin(), buffer.begin() + got)));
    } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
      // The device went away; its removal closes the connection.
      return;
    }
  }
}

void HidConnectionImpl::OnReport(std::vector<uint8_t> report) {
  if (report.empty() || !client_.is_bound()) return;
  uint8_t report_id = 0;
  // With ids, the bytes 02 10 20 become report 2 with data 10 20. Without ids, the same three
  // bytes are all data and go out as report 0.
  if (has_report_id_) {
    report_id = report.front();
    report.erase(report.begin());
  }
  if (!Allowed(report_id)) return;
  client_->OnInputReport(report_id, report);
}

// The size test leaves room for the id byte: 16383 data bytes make a frame of exactly 16384. Only
// an interrupted write is retried; one that would block or is cut short answers false.
void HidConnectionImpl::Write(uint8_t report_id, const std::vector<uint8_t>& buffer,
                              WriteCallback callback) {
  // A device without report ids takes only id 0.
  if (buffer.size() >= kMaxHidReportSize || (!has_report_id_ && report_id != 0) ||
      !Allowed(report_id)) {
    std::move(callback).Run(false);
    return;
  }
  const std::vector<uint8_t> bytes = Framed(report_id, buffer);
  ssize_t put;
  do {
    put = ::write(fd_, bytes.data(), bytes.size());
  } while (put < 0 && errno == EINTR);
  std::move(callback).Run(put == static_cast<ssize_t>(bytes.size()));
}

void HidConnectionImpl::GetFeatureReport(uint8_t report_id, GetFeatureReportCallback callback) {
  if ((!has_report_id_ && report_id != 0) || !Allowed(report_id)) {
    std::move(callback).Run(false, std::nullopt);
    return;
  }
  std::vector<uint8_t> bytes(kMaxHidReportSize);
  // The ioctl takes the wanted id from the first byte, then writes the reply over the buffer.
  bytes[0] = report_id;
  const int got = ioctl(fd_, HIDIOCGFEATURE(bytes.size()), bytes.data());
  if (got <= 0) {
    std::move(callback).Run(false, std::nullopt);
    return;
  }
  bytes.resize(static_cast<size_t>(got));
  // Without report ids the kernel still puts a 0 first, which is no data.
  if (!has_report_id_) bytes.erase(bytes.begin());
  std::move(callback).Run(true, std::move(bytes));
}

void HidConnectionImpl::SendFeatureReport(uint8_t report_id, const std::vector<uint8_t>& buffer,
                                          SendFeatureReportCallback callback) {
  if (buffer.size() >= kMaxHidReportSize || (!has_report_id_ && report_id != 0) ||
      !Allowed(report_id)) {
    std::move(callback).Run(false);
    return;
  }
  std::vector<uint8_t> bytes = Framed(report_id, buffer);
  const int put = ioctl(fd_, HIDIOCSFEATURE(bytes.size()), bytes.data());
  // The count includes the id byte, so 8 bytes of data succeed only when 9 are reported.
  std::move(callback).Run(put == static_cast<int>(bytes.size()));
}

}  // namespace device
