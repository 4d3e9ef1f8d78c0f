#ifndef SERVICES_DEVICE_BLUETOOTH_BLUEZ_MANAGER_H_
#define SERVICES_DEVICE_BLUETOOTH_BLUEZ_MANAGER_H_

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/functional/callback.h"
#include "base/memory/weak_ptr.h"
#include "base/observer_list.h"

typedef struct _GDBusConnection GDBusConnection;
typedef struct _GDBusMethodInvocation GDBusMethodInvocation;
typedef struct _GVariant GVariant;

namespace device {

// What BlueZ asks of the user when a device pairs; the values are those
// the Web Bluetooth delegate's pairing kinds use.
enum class BluetoothPairingKind {
  kConfirmOnly = 0,
  kConfirmPinMatch = 1,
  kProvidePasskey = 2,
  kDisplayPin = 3,
  kProvidePin = 4,
};

struct BluetoothDeviceState {
  std::string path;
  std::string address;
  // Empty when the device did not say.
  std::string name;
  std::vector<std::string> uuids;
  bool paired = false;
  bool connected = false;
  bool services_resolved = false;
};

struct GattServiceState {
  std::string path;
  std::string device_path;
  std::string uuid;
  bool primary = false;
};

struct GattCharacteristicState {
  std::string path;
  std::string service_path;
  std::string uuid;
  // BlueZ's flags ("read", "write", "notify", ...).
  std::vector<std::string> flags;
};

struct GattDescriptorState {
  std::string path;
  std::string characteristic_path;
  std::string uuid;
};

// The machine's Bluetooth as BlueZ offers it on the system bus ("org.bluez":
// adapters, devices and their GATT objects through the object manager, and
// a pairing agent of ours). Signals and agent calls are taken only from
// the connection owning "org.bluez". One per browser process, UI thread.
class BluezManager {
 public:
  class Observer {
   public:
    virtual void OnAdapterChanged() {}
    // A device appeared or changed; `name_changed` when its name did.
    virtual void OnDeviceChanged(const BluetoothDeviceState& device, bool name_changed) {}
    virtual void OnDeviceRemoved(const std::string& path) {}
    virtual void OnDeviceConnectedChanged(const BluetoothDeviceState& device) {}
    virtual void OnServicesResolved(const BluetoothDeviceState& device) {}
    virtual void OnCharacteristicValueChanged(const std::string& path,
                                              const std::vector<uint8_t>& value) {}

   protected:
    virtual ~Observer() = default;
  };

  // `error` is empty on success, else BlueZ's error name.
  using ResultCallback = base::OnceCallback<void(const std::string& error)>;
  using ValueCallback =
      base::OnceCallback<void(const std::string& error, std::vector<uint8_t> value)>;
  // The user's answer to a pairing request. A callback dropped unrun
  // refuses the pairing.
  using PairingReply = base::OnceCallback<void(bool confirmed, const std::string& pin)>;
  using PairingHandler = base::RepeatingCallback<
      void(BluetoothPairingKind kind, const std::optional<std::string>& pin, PairingReply reply)>;

  // The process's manager on the system bus, made on first use.
  static BluezManager* Get();

  explicit BluezManager(GDBusConnection* bus);
  BluezManager(const BluezManager&) = delete;
  BluezManager& operator=(const BluezManager&) = delete;
  ~BluezManager();

  // Runs `callback` once BlueZ's objects are known (at once when they are,
  // or when BlueZ is not there).
  void WhenReady(base::OnceClosure callback);
  bool ready() const { return ready_; }

  bool HasAdapter() const { return !AdapterPath().empty(); }
  bool IsAdapterPowered() const;

  void AddObserver(Observer* observer) { observers_.AddObserver(observer); }
  void RemoveObserver(Observer* observer) { observers_.RemoveObserver(observer); }

  // Discovery is shared: the adapter scans while anyone wants it.
  void StartDiscovery(ResultCallback callback);
  void StopDiscovery();

  std::vector<BluetoothDeviceState> GetDevices() const;
  std::optional<BluetoothDeviceState> GetDevice(const std::string& path) const;
  std::optional<BluetoothDeviceState> GetDeviceByAddress(const std::string& address) const;
  std::vector<GattServiceState> GetServices(const std::string& device_path) const;
  std::vector<GattCharacteristicState> GetCharacteristics(const std::string& service_path) const;
  std::vector<GattDescriptorState> GetDescriptors(const std::string& characteristic_path) const;

  void Connect(const std::string& device_path, ResultCallback callback);
  void Disconnect(const std::string& device_path, ResultCallback callback);
  void ReadValue(const std::string& characteristic_path, ValueCallback callback);
  // `type` is "request" (with response) or "command" (without).
  void WriteValue(const std::string& characteristic_path,
                  const std::vector<uint8_t>& value,
                  const std::string& type,
                  ResultCallback callback);
  void ReadDescriptor(const std::string& descriptor_path, ValueCallback callback);
  void WriteDescriptor(const std::string& descriptor_path,
                       const std::vector<uint8_t>& value,
                       ResultCallback callback);
  void StartNotify(const std::string& characteristic_path, ResultCallback callback);
  void StopNotify(const std::string& characteristic_path, ResultCallback callback);

  // Who answers BlueZ's pairing requests for a device (the page that is
  // connecting it); without one, pairing is refused.
  void SetPairingHandler(const std::string& device_path, PairingHandler handler);
  void ClearPairingHandler(const std::string& device_path);

 private:
  struct Object;
  class Invocation;

  static void OnNameAppeared(GDBusConnection*, const char* name, const char* owner, void* data);
  static void OnNameVanished(GDBusConnection*, const char* name, void* data);
  static void OnSignal(GDBusConnection*, const char* sender, const char* path,
                       const char* interface, const char* signal, GVariant* params, void* data);
  static void OnAgentCall(GDBusConnection*, const char* sender, const char* path,
                          const char* interface, const char* method, GVariant* params,
                          GDBusMethodInvocation* invocation, void* data);

  void OnManagedObjects(GVariant* reply);
  void AddInterfaces(const std::string& path, GVariant* interfaces);
  void RemoveInterfaces(const std::string& path, GVariant* names);
  void ChangeProperties(const std::string& path, const std::string& interface,
                        GVariant* changed);
  void ForgetEverything();
  void RegisterAgent();
  void HandleAgentCall(const std::string& method, GVariant* params,
                       GDBusMethodInvocation* invocation);

  std::string AdapterPath() const;
  void Read(const std::string& path, const char* interface, ValueCallback callback);
  std::optional<BluetoothDeviceState> DeviceFrom(const std::string& path, const Object& object) const;
  // Calls `method` on an object of "org.bluez"; `params` is floating or null.
  void Call(const std::string& path, const char* interface, const char* method, GVariant* params,
            base::OnceCallback<void(GVariant* reply, const std::string& error)> callback);

  GDBusConnection* const bus_;
  std::string owner_;
  bool ready_ = false;
  std::vector<base::OnceClosure> when_ready_;
  std::map<std::string, std::unique_ptr<Object>> objects_;
  int discovery_users_ = 0;
  std::map<std::string, PairingHandler> pairing_handlers_;
  unsigned watch_id_ = 0;
  unsigned subscription_id_ = 0;
  unsigned agent_id_ = 0;
  base::ObserverList<Observer> observers_;
  base::WeakPtrFactory<BluezManager> weak_factory_{this};
};

}  // namespace device

#endif  // SERVICES_DEVICE_BLUETOOTH_BLUEZ_MANAGER_H_
