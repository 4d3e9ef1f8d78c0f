/*
 * Answers one frame's Web Bluetooth calls and listens to the BlueZ manager. The page names
 * devices, services, characteristics and descriptors by id, which the maps here turn into records;
 * BlueZ events carry paths, which the ids-by-path maps turn back into ids. A device request runs
 * through StartRequest, discovery, the chooser and FinishRequest, and a connect through
 * OnConnected and FinishConnect. These steps are asynchronous, so several carry a request id or an
 * attempt number that ties a late answer to the work it belongs to.
 */
#ifndef CONTENT_BROWSER_BLUETOOTH_WEB_BLUETOOTH_SERVICE_IMPL_H_
#define CONTENT_BROWSER_BLUETOOTH_WEB_BLUETOOTH_SERVICE_IMPL_H_

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/memory/weak_ptr.h"
#include "blink/public/mojom/bluetooth/web_bluetooth.mojom.h"
#include "content/public/browser/bluetooth_delegate.h"
#include "content/public/browser/global_routing_id.h"
#include "mojo/public/cpp/bindings/associated_receiver.h"
#include "mojo/public/cpp/bindings/remote.h"
#include "services/device/bluetooth/bluez_manager.h"

namespace content {

class RenderFrameHost;

// A frame's Web Bluetooth API in the browser. The embedder's chooser picks
// the device; this object keeps what the page was given: the devices with
// the services it may use, and the ids of the services and
// characteristics it was told about. Any other id from the page is a
// forged message. The page's connections end with it. Lives until its
// pipe closes.
class WebBluetoothServiceImpl : public blink::mojom::WebBluetoothService,
                                public device::BluezManager::Observer {
 public:
  // The way in from outside: with the constructor and destructor private, no caller can put an
  // instance on the stack or hold it in a plain unique_ptr.
  static void Create(RenderFrameHost* frame,
                     mojo::PendingAssociatedReceiver<blink::mojom::WebBluetoothService> receiver);

  // A copy could not work: receiver_ and weak_factory_ both hold this object's own address.
  WebBluetoothServiceImpl(const WebBluetoothServiceImpl&) = delete;
  WebBluetoothServiceImpl& operator=(const WebBluetoothServiceImpl&) = delete;

  // A canonical lower-case 128-bit UUID ("0000180d-0000-1000-8000-00805f9b34fb").
  static bool IsCanonicalUuid(const std::string& uuid);
  // Whether `device` passes the request's filters.
  static bool Matches(const blink::mojom::WebBluetoothRequestDeviceOptions& options,
                      const device::BluetoothDeviceState& device);
  // The web's property bits of BlueZ's flags.
  static uint32_t PropertiesOf(const std::vector<std::string>& flags);

  // blink::mojom::WebBluetoothService:
  void SetClient(mojo::PendingRemote<blink::mojom::WebBluetoothServiceClient> client) override;
  // As with other mojo replies, a callback taken here has to be run, even on failure, unless the
  // pipe closes first.
  void GetAvailability(GetAvailabilityCallback callback) override;
  void RequestDevice(blink::mojom::WebBluetoothRequestDeviceOptionsPtr options,
                     RequestDeviceCallback callback) override;
  void GetDevices(GetDevicesCallback callback) override;
  void RemoteServerConnect(const std::string& device_id,
                           RemoteServerConnectCallback callback) override;
  // There is no callback, so the page gets no reply and cannot learn of a failure from this call.
  void RemoteServerDisconnect(const std::string& device_id) override;
  void RemoteServerGetPrimaryServices(const std::string& device_id,
                                      bool single,
                                      const std::optional<std::string>& uuid,
                                      RemoteServerGetPrimaryServicesCallback callback) override;
  void RemoteServiceGetCharacteristics(const std::string& service_instance_id,
                                       bool single,
                                       const std::optional<std::string>& uuid,
                                       RemoteServiceGetCharacteristicsCallback callback) override;
  void RemoteCharacteristicReadValue(const std::string& characteristic_instance_id,
                                     RemoteCharacteristicReadValueCallback callback) override;
  void RemoteCharacteristicWriteValue(const std::string& characteristic_instance_id,
                                      const std::vector<uint8_t>& value,
                                      blink::mojom::WebBluetoothWriteType type,
                                      RemoteCharacteristicWriteValueCallback callback) override;
  void RemoteCharacteristicStartNotifications(
      const std::string& characteristic_instance_id,
      RemoteCharacteristicStartNotificationsCallback callback) override;
  void RemoteCharacteristicStopNotifications(
      const std::string& characteristic_instance_id,
      RemoteCharacteristicStopNotificationsCallback callback) override;

  void RemoteCharacteristicGetDescriptors(
      const std::string& characteristic_instance_id,
      bool single,
      const std::optional<std::string>& uuid,
      RemoteCharacteristicGetDescriptorsCallback callback) override;
  void RemoteDescriptorReadValue(const std::string& descriptor_instance_id,
                                 RemoteDescriptorReadValueCallback callback) override;
  void RemoteDescriptorWriteValue(const std::string& descriptor_instance_id,
                                  const std::vector<uint8_t>& value,
                                  RemoteDescriptorWriteValueCallback callback) override;
  void ForgetDevice(const std::string& device_id, ForgetDeviceCallback callback) override;

  // device::BluezManager::Observer:
  void OnAdapterChanged() override;
  void OnDeviceChanged(const device::BluetoothDeviceState& device, bool name_changed) override;
  // Only the path is given, not the device's state, and AllowedDevice stores no path of its own.
  void OnDeviceRemoved(const std::string& path) override;
  void OnDeviceConnectedChanged(const device::BluetoothDeviceState& device) override;
  void OnServicesResolved(const device::BluetoothDeviceState& device) override;
  void OnCharacteristicValueChanged(const std::string& path,
                                    const std::vector<uint8_t>& value) override;

 private:
  struct Request;
  // Holds a move-only callback, so an entry cannot be copied out of devices_; work on it by
  // reference.
  struct AllowedDevice {
    std::string id;
    std::string address;
    std::set<std::string> services;
    bool connected = false;
    // The page's connect() waiting for the device's services.
    RemoteServerConnectCallback pending_connect;
    // Zero until a connect is numbered. next_connect_attempt_ starts at 1, so no first attempt is
    // mistaken for this default.
    uint64_t connect_attempt = 0;
  };
  struct KnownService {
    std::string device_id;
    std::string path;
    std::string uuid;
  };
  struct KnownCharacteristic {
    std::string device_id;
    std::string path;
    std::string uuid;
    // Bits in the numbering of PropertiesOf: 18, for example, is read (2) with notify (16).
    uint32_t properties = 0;
    bool notifying = false;
  };

  struct KnownDescriptor {
    std::string device_id;
    std::string path;
    std::string uuid;
  };

  WebBluetoothServiceImpl(RenderFrameHost* frame,
                          mojo::PendingAssociatedReceiver<blink::mojom::WebBluetoothService> receiver);
  // Defined out of line because unique_ptr<Request> can only be destroyed where Request is a
  // complete type.
  ~WebBluetoothServiceImpl() override;

  RenderFrameHost* frame() const;
  BluetoothDelegate* delegate() const;
  device::BluezManager* manager() const { return device::BluezManager::Get(); }

  // The id is handed from step to step. Once request_ has been replaced, a discovery answer,
  // timeout or chooser event that carries the old id can be told apart and dropped.
  void StartRequest(uint64_t request_id);
  void OnDiscoveryStarted(uint64_t request_id, const std::string& error);
  void OnScanTimeout(uint64_t request_id);
  void OfferDevice(const device::BluetoothDeviceState& device, bool name_changed);
  void OnChooserEvent(uint64_t request_id, BluetoothChooser::Event event,
                      const std::string& device_id);
  // Takes no id, so it acts on the request held now; callers reached asynchronously must compare
  // ids before they call it.
  void FinishRequest(blink::mojom::WebBluetoothResult result,
                     blink::mojom::WebBluetoothDevicePtr device);
  // Gets the id by value rather than a reference to the entry, since the entry may be erased
  // before the answer arrives. The attempt is there to be compared with the entry's
  // connect_attempt: an answer for attempt 1 is stale once attempt 2 has begun.
  void OnConnected(std::string device_id, uint64_t attempt, const std::string& error);
  // A reference into devices_ stays valid while other entries are added or erased, but not once
  // this entry itself is erased.
  void FinishConnect(AllowedDevice& device, blink::mojom::WebBluetoothResult result);
  void OnPairingRequest(std::string device_id,
                        device::BluetoothPairingKind kind,
                        const std::optional<std::string>& pin,
                        device::BluezManager::PairingReply reply);
  void MarkDisconnected(AllowedDevice& device);

  AllowedDevice* FindDevice(const std::string& device_id);
  // The device's BlueZ state, when it is still there.
  std::optional<device::BluetoothDeviceState> StateOf(const AllowedDevice& device) const;
  // The map is passed by mutable reference, so a path met for the first time can be entered and
  // found under the same id later. One helper serves services, characteristics and descriptors.
  std::string IdFor(std::map<std::string, std::string>& ids_by_path, const std::string& path);

  // An id instead of a pointer, so that a frame that has gone is looked up and not found, rather
  // than left dangling. Users of frame() must allow for null.
  GlobalRenderFrameHostId frame_id_;
  bool observing_ = false;
  // One slot, so at most one device request is held at a time.
  std::unique_ptr<Request> request_;
  uint64_t next_request_id_ = 1;
  uint64_t next_connect_attempt_ = 1;
  std::map<std::string, AllowedDevice> devices_;
  // Paired with service_ids_by_path_: this map leads from id to path, the other from path to id.
  // Entries must be added and dropped in both together, or an event would resolve to an id that is
  // no longer known. The characteristic and descriptor maps pair up in the same way.
  std::map<std::string, KnownService> services_;
  std::map<std::string, std::string> service_ids_by_path_;
  std::map<std::string, KnownCharacteristic> characteristics_;
  std::map<std::string, std::string> characteristic_ids_by_path_;
  std::map<std::string, KnownDescriptor> descriptors_;
  std::map<std::string, std::string> descriptor_ids_by_path_;
  mojo::Remote<blink::mojom::WebBluetoothServiceClient> client_;
  // Associated, so its messages keep their order relative to the other interfaces that share its
  // pipe.
  mojo::AssociatedReceiver<blink::mojom::WebBluetoothService> receiver_{this};
  // Must stay the last member: members are destroyed in reverse order, so weak pointers are
  // invalidated before the state their callbacks would touch.
  base::WeakPtrFactory<WebBluetoothServiceImpl> weak_factory_{this};
};

}  // namespace content

#endif  // CONTENT_BROWSER_BLUETOOTH_WEB_BLUETOOTH_SERVICE_IMPL_H_
