#ifndef SERVICES_DEVICE_USB_USB_DEVICE_IMPL_H_
#define SERVICES_DEVICE_USB_USB_DEVICE_IMPL_H_

#include <cstdint>
#include <memory>
#include <map>
#include <string>
#include <vector>

#include "base/functional/callback.h"
#include "base/memory/weak_ptr.h"
#include "mojo/public/cpp/bindings/receiver.h"
#include "services/device/public/mojom/usb.mojom.h"

namespace device {

// What opens and drives one device: usbfs through libusb on the machine.
// Setup calls answer at once; transfers answer later, on the thread that
// made them.
class UsbDeviceBackend {
 public:
  using TransferCallback =
      base::OnceCallback<void(mojom::UsbTransferStatus, std::vector<uint8_t>, uint32_t)>;

  virtual ~UsbDeviceBackend() = default;
  virtual mojom::UsbOpenDeviceResult Open() = 0;
  // Ends every transfer still running (each answers, cancelled).
  virtual void Close() = 0;
  virtual bool SetConfiguration(uint8_t value) = 0;
  virtual bool ClaimInterface(uint8_t interface_number) = 0;
  virtual bool ReleaseInterface(uint8_t interface_number) = 0;
  virtual bool SetInterfaceAlternateSetting(uint8_t interface_number, uint8_t alternate) = 0;
  virtual bool Reset() = 0;
  // `endpoint` is an address: the number with 0x80 for inbound.
  virtual bool ClearHalt(uint8_t endpoint) = 0;
  // A control transfer: `setup` is the 8-byte setup packet; for an inbound
  // one `length` bytes are asked for, for an outbound one `data` is sent.
  virtual void ControlTransfer(const uint8_t setup[8], std::vector<uint8_t> data, uint32_t length,
                               uint32_t timeout, TransferCallback callback) = 0;
  using IsochronousCallback = base::OnceCallback<void(
      const std::vector<uint8_t>&, std::vector<mojom::UsbIsochronousPacketPtr>)>;
  // An isochronous transfer on `endpoint` (an address) of packets of
  // `packet_lengths`; outbound ones carry `data`, their lengths' sum.
  virtual void IsochronousTransfer(uint8_t endpoint, std::vector<uint8_t> data,
                                   std::vector<uint32_t> packet_lengths, uint32_t timeout,
                                   IsochronousCallback callback) = 0;
  // A bulk or interrupt transfer on `endpoint` (an address).
  virtual void GenericTransfer(mojom::UsbTransferType type, uint8_t endpoint,
                               std::vector<uint8_t> data, uint32_t length, uint32_t timeout,
                               TransferCallback callback) = 0;
};

// One device as its user sees it: opened once, configured, its interfaces
// claimed. It keeps the device's state so that every call is checked
// against it before the device hears of it: calls on a closed device,
// interfaces that are not there or not claimed and endpoints of no
// claimed interface fail here. Lives as long as its pipe.
class UsbDeviceImpl : public mojom::UsbDevice {
 public:
  UsbDeviceImpl(mojom::UsbDeviceInfoPtr info, std::vector<uint8_t> blocked_interface_classes,
                std::unique_ptr<UsbDeviceBackend> backend);
  UsbDeviceImpl(const UsbDeviceImpl&) = delete;
  UsbDeviceImpl& operator=(const UsbDeviceImpl&) = delete;
  ~UsbDeviceImpl() override;

  void Bind(mojo::PendingReceiver<mojom::UsbDevice> receiver, base::OnceClosure on_gone);
  const std::string& guid() const { return info_->guid; }

  // The 8-byte setup packet of a control transfer.
  static void MakeSetup(bool inbound, const mojom::UsbControlTransferParams& params,
                        uint16_t length, uint8_t setup[8]);

  // mojom::UsbDevice:
  void Open(OpenCallback callback) override;
  void Close(CloseCallback callback) override;
  void SetConfiguration(uint8_t value, SetConfigurationCallback callback) override;
  void ClaimInterface(uint8_t interface_number, ClaimInterfaceCallback callback) override;
  void ReleaseInterface(uint8_t interface_number, ReleaseInterfaceCallback callback) override;
  void SetInterfaceAlternateSetting(uint8_t interface_number, uint8_t alternate_setting,
                                    SetInterfaceAlternateSettingCallback callback) override;
  void Reset(ResetCallback callback) override;
  void ClearHalt(mojom::UsbTransferDirection direction, uint8_t endpoint_number,
                 ClearHaltCallback callback) override;
  void ControlTransferIn(mojom::UsbControlTransferParamsPtr params, uint32_t length,
                         uint32_t timeout, ControlTransferInCallback callback) override;
  void ControlTransferOut(mojom::UsbControlTransferParamsPtr params,
                          const std::vector<uint8_t>& data, uint32_t timeout,
                          ControlTransferOutCallback callback) override;
  void GenericTransferIn(uint8_t endpoint_number, uint32_t length, uint32_t timeout,
                         GenericTransferInCallback callback) override;
  void GenericTransferOut(uint8_t endpoint_number, const std::vector<uint8_t>& data,
                          uint32_t timeout, GenericTransferOutCallback callback) override;
  void IsochronousTransferIn(uint8_t endpoint_number, const std::vector<uint32_t>& packet_lengths,
                             uint32_t timeout, IsochronousTransferInCallback callback) override;
  void IsochronousTransferOut(uint8_t endpoint_number, const std::vector<uint8_t>& data,
                              const std::vector<uint32_t>& packet_lengths, uint32_t timeout,
                              IsochronousTransferOutCallback callback) override;

 private:
  const mojom::UsbConfigurationInfo* ActiveConfiguration() const;
  const mojom::UsbInterfaceInfo* FindInterface(uint8_t interface_number) const;
  // The endpoint of a claimed interface's current alternate setting.
  const mojom::UsbEndpointInfo* FindEndpoint(mojom::UsbTransferDirection direction,
                                             uint8_t endpoint_number) const;
  bool ControlAllowed(const mojom::UsbControlTransferParams& params) const;
  // The isochronous endpoint for packets of `packet_lengths`, or null when
  // there is none or the packets are more than a transfer carries.
  const mojom::UsbEndpointInfo* IsochronousEndpoint(mojom::UsbTransferDirection direction,
                                                    uint8_t endpoint_number,
                                                    const std::vector<uint32_t>& packet_lengths,
                                                    uint64_t* total) const;
  void CloseBackend();

  mojom::UsbDeviceInfoPtr info_;
  std::vector<uint8_t> blocked_classes_;
  std::unique_ptr<UsbDeviceBackend> backend_;
  bool opened_ = false;
  // Claimed interface number -> its alternate setting.
  std::map<uint8_t, uint8_t> claimed_;
  mojo::Receiver<mojom::UsbDevice> receiver_{this};
  base::OnceClosure on_gone_;
  base::WeakPtrFactory<UsbDeviceImpl> weak_factory_{this};
};

}  // namespace device

#endif  // SERVICES_DEVICE_USB_USB_DEVICE_IMPL_H_
