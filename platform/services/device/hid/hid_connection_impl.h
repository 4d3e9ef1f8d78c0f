#ifndef SERVICES_DEVICE_HID_HID_CONNECTION_IMPL_H_
#define SERVICES_DEVICE_HID_HID_CONNECTION_IMPL_H_

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/functional/callback.h"
#include "base/memory/weak_ptr.h"
#include "base/task/sequenced_task_runner.h"
#include "mojo/public/cpp/bindings/receiver.h"
#include "mojo/public/cpp/bindings/remote.h"
#include "services/device/public/mojom/hid.mojom.h"

namespace device {

// Reports of this size or more are no HID report: the kernel's own limit.
inline constexpr size_t kMaxHidReportSize = 16 * 1024;

// One open hidraw node: a thread reads the device's input reports and hands
// them to the client on the UI thread; output and feature reports go to
// the device from the UI thread (the node is non-blocking). Reports of
// protected collections are neither delivered nor sent unless allowed.
class HidConnectionImpl : public mojom::HidConnection {
 public:
  // Null when the node cannot be opened. `on_closed` runs (on the UI
  // thread) when the page closes its end.
  static std::unique_ptr<HidConnectionImpl> Open(
      const mojom::HidDeviceInfo& device,
      mojo::PendingRemote<mojom::HidConnectionClient> client,
      bool allow_protected_reports,
      bool allow_fido_reports,
      mojo::PendingReceiver<mojom::HidConnection> receiver,
      base::OnceClosure on_closed);

  HidConnectionImpl(const HidConnectionImpl&) = delete;
  HidConnectionImpl& operator=(const HidConnectionImpl&) = delete;
  ~HidConnectionImpl() override;

  const std::string& guid() const { return guid_; }

  // mojom::HidConnection:
  void Write(uint8_t report_id, const std::vector<uint8_t>& buffer,
             WriteCallback callback) override;
  void GetFeatureReport(uint8_t report_id, GetFeatureReportCallback callback) override;
  void SendFeatureReport(uint8_t report_id, const std::vector<uint8_t>& buffer,
                         SendFeatureReportCallback callback) override;

 private:
  HidConnectionImpl(int fd, const mojom::HidDeviceInfo& device,
                    mojo::PendingRemote<mojom::HidConnectionClient> client,
                    bool allow_protected_reports, bool allow_fido_reports);

  void ReadLoop(scoped_refptr<base::SequencedTaskRunner> ui,
                base::WeakPtr<HidConnectionImpl> self);
  void OnReport(std::vector<uint8_t> report);
  bool Allowed(uint8_t report_id) const;
  // The bytes the node takes: the report id first (0 without ids).
  std::vector<uint8_t> Framed(uint8_t report_id, const std::vector<uint8_t>& buffer) const;

  const int fd_;
  const int wake_;
  const std::string guid_;
  const bool has_report_id_;
  // Report ids of protected collections, and whether every report is (a
  // device without report ids whose collections are protected).
  std::set<uint8_t> blocked_ids_;
  bool all_blocked_ = false;
  mojo::Remote<mojom::HidConnectionClient> client_;
  mojo::Receiver<mojom::HidConnection> receiver_{this};
  std::thread reader_;
  base::WeakPtrFactory<HidConnectionImpl> weak_factory_{this};
};

}  // namespace device

#endif  // SERVICES_DEVICE_HID_HID_CONNECTION_IMPL_H_
