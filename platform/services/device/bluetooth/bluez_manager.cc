/*
 * Mirrors the object tree of BlueZ, the Linux Bluetooth service, over D-Bus and answers its
 * pairing questions. When the service's name gets an owner, the whole tree is fetched; signals
 * from that owner then keep objects_ current, and observers_ hear of the changes. The Get methods
 * for devices and GATT objects read this copy without a D-Bus call. Operations go through Call,
 * which reports an error name, empty on success. Pairing calls enter at OnAgentCall and reach the
 * handler set for the device path. Registered GLib callbacks hold weak pointers, so they can
 * outlive the manager.
 */
#include "services/device/bluetooth/bluez_manager.h"

#include <gio/gio.h>

#include <algorithm>
#include <utility>

#include "base/functional/bind.h"
#include "base/logging.h"
#include "dbus/bus_connection.h"

namespace device {

namespace {

// The signal subscription and the name watch use this well-known name; method calls go to the
// unique name held in owner_.
constexpr char kService[] = "org.bluez";
constexpr char kAdapterInterface[] = "org.bluez.Adapter1";
constexpr char kDeviceInterface[] = "org.bluez.Device1";
constexpr char kServiceInterface[] = "org.bluez.GattService1";
constexpr char kCharacteristicInterface[] = "org.bluez.GattCharacteristic1";
constexpr char kDescriptorInterface[] = "org.bluez.GattDescriptor1";
constexpr char kAgentManagerInterface[] = "org.bluez.AgentManager1";
constexpr char kAgentInterface[] = "org.bluez.Agent1";
// The constructor exports the agent object here and RegisterAgent gives the same path to BlueZ, so
// the two must agree.
constexpr char kAgentPath[] = "/org/kestrune/bluetooth/agent";
constexpr char kRejected[] = "org.bluez.Error.Rejected";
// GATT calls that hang (a device out of range) end with an error.
constexpr int kCallTimeoutMs = 30000;

// GDBus checks incoming calls against this description, so HandleAgentCall can rely on the
// argument types listed here. The out types must match what Invocation::Reply sends: "s" for a PIN
// code and "u" for a passkey.
constexpr char kAgentXml[] = R"xml(
<node>
  <interface name="org.bluez.Agent1">
    <method name="Release"/>
    <method name="RequestPinCode">
      <arg type="o" direction="in"/><arg type="s" direction="out"/>
    </method>
    <method name="DisplayPinCode">
      <arg type="o" direction="in"/><arg type="s" direction="in"/>
    </method>
    <method name="RequestPasskey">
      <arg type="o" direction="in"/><arg type="u" direction="out"/>
    </method>
    <method name="DisplayPasskey">
      <arg type="o" direction="in"/><arg type="u" direction="in"/>
      <arg type="q" direction="in"/>
    </method>
    <method name="RequestConfirmation">
      <arg type="o" direction="in"/><arg type="u" direction="in"/>
    </method>
    <method name="RequestAuthorization">
      <arg type="o" direction="in"/>
    </method>
    <method name="AuthorizeService">
      <arg type="o" direction="in"/><arg type="s" direction="in"/>
    </method>
    <method name="Cancel"/>
  </interface>
</node>)xml";

using WeakHolder = base::WeakPtr<BluezManager>;

// Each registration with GLib gets a WeakHolder of its own, and GLib frees it through this
// function when the registration goes away.
void DeleteHolder(void* data) {
  delete static_cast<WeakHolder*>(data);
}

// Gives up one reference, so a ScopedVariant may take only a reference its creator owns, never a
// borrowed or floating one.
struct VariantDeleter {
  void operator()(GVariant* v) const { g_variant_unref(v); }
};
using ScopedVariant = std::unique_ptr<GVariant, VariantDeleter>;

// Null and values of another type give an empty string, which the callers treat as a missing
// property. Object paths are accepted as well, because the links from a GATT object to its parent
// have that type.
std::string StringOf(GVariant* value) {
  if (value && (g_variant_is_of_type(value, G_VARIANT_TYPE_STRING) ||
                g_variant_is_of_type(value, G_VARIANT_TYPE_OBJECT_PATH)))
    return g_variant_get_string(value, nullptr);
  return std::string();
}

// A missing or mistyped property counts as false.
bool BoolOf(GVariant* value) {
  return value && g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN) &&
         g_variant_get_boolean(value);
}

std::vector<std::string> StringsOf(GVariant* value) {
  std::vector<std::string> out;
  if (!value || !g_variant_is_of_type(value, G_VARIANT_TYPE_STRING_ARRAY))
    return out;
  gsize count = 0;
  const char** strings = g_variant_get_strv(value, &count);
  for (gsize i = 0; i < count; ++i)
    out.push_back(strings[i]);
  // Frees the array alone: the strings in it belong to `value` and have been copied by now.
  g_free(strings);
  return out;
}

std::vector<uint8_t> BytesOf(GVariant* value) {
  std::vector<uint8_t> out;
  if (!value || !g_variant_is_of_type(value, G_VARIANT_TYPE_BYTESTRING))
    return out;
  gsize count = 0;
  // The last argument is the element size, one byte. The data still belongs to `value`, hence the
  // copy; an empty array has a count of 0 and gives an empty vector.
  const void* data = g_variant_get_fixed_array(value, &count, 1);
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  out.assign(bytes, bytes + count);
  return out;
}

// UUIDs pass through here so that they can be compared as plain text. The lambda takes unsigned
// char because std::tolower is undefined for the negative values a plain char may hold.
std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

}  // namespace

// One object of BlueZ's tree: its interfaces and their properties.
struct BluezManager::Object {
  // Maps interface name to property name to value. Each value is an owned reference, released when
  // it is replaced or its interface is erased.
  std::map<std::string, std::map<std::string, ScopedVariant>> interfaces;

  // The result is borrowed and null when the interface or property is absent. It stays valid until
  // that property is replaced or the object goes away, so callers copy what they need at once.
  GVariant* Get(const char* interface, const char* name) const {
    auto found = interfaces.find(interface);
    if (found == interfaces.end())
      return nullptr;
    auto property = found->second.find(name);
    return property == found->second.end() ? nullptr : property->second.get();
  }
  bool Has(const char* interface) const { return interfaces.count(interface) != 0; }
};

// An agent call waiting for the user's answer: answered exactly once,
// with a refusal when the answer never comes.
class BluezManager::Invocation {
 public:
  // With neither flag set, a confirmed answer is an empty reply: the question was a plain yes or
  // no.
  Invocation(GDBusMethodInvocation* invocation, bool wants_passkey, bool wants_pin)
      : invocation_(invocation), wants_passkey_(wants_passkey), wants_pin_(wants_pin) {}
  Invocation(const Invocation&) = delete;
  Invocation& operator=(const Invocation&) = delete;
  // Covers a reply callback that is dropped without being run, so BlueZ is not left waiting. After
  // an earlier answer this does nothing.
  ~Invocation() { Reply(false, std::string()); }

  void Reply(bool confirmed, const std::string& pin) {
    // Taking the pointer out first makes any second Reply a no-op. That matters because the GDBus
    // return functions consume the invocation, which must not be touched afterwards.
    GDBusMethodInvocation* invocation = std::exchange(invocation_, nullptr);
    if (!invocation)
      return;
    if (!confirmed) {
      g_dbus_method_invocation_return_dbus_error(invocation, kRejected, "Pairing refused");
      return;
    }
    // A PIN code is text and is passed on as given, so leading zeros survive; a passkey is sent as
    // a number.
    if (wants_pin_) {
      g_dbus_method_invocation_return_value(invocation, g_variant_new("(s)", pin.c_str()));
      return;
    }
    if (wants_passkey_) {
      // A passkey is six decimal digits at most.
      char* end = nullptr;
      const unsigned long passkey = std::strtoul(pin.c_str(), &end, 10);
      if (pin.empty() || !end || *end || pin.size() > 6) {
        g_dbus_method_invocation_return_dbus_error(invocation, kRejected, "Invalid passkey");
        return;
      }
      g_dbus_method_invocation_return_value(invocation,
                                            g_variant_new("(u)", static_cast<guint32>(passkey)));
      return;
    }
    g_dbus_method_invocation_return_value(invocation, nullptr);
  }

 private:
  // Null once the call has been answered.
  GDBusMethodInvocation* invocation_;
  const bool wants_passkey_;
  const bool wants_pin_;
};

// static
BluezManager* BluezManager::Get() {
  // Created on first use and never deleted, so callers may keep the pointer for the life of the
  // process.
  static BluezManager* manager = new BluezManager(dbus::GetSystemBus());
  return manager;
}

BluezManager::BluezManager(GDBusConnection* bus) : bus_(bus) {
  // Without a system bus there is nothing to wait for: WhenReady runs callbacks at once, and Call
  // answers NotReady.
  if (!bus_) {
    ready_ = true;
    return;
  }
  // This reference is the manager's own and is given back in the destructor.
  g_object_ref(bus_);
  // The null filters admit every signal of the service; OnSignal sorts them by interface and name.
  // Subscribing before the name watch means the subscription is in place when the tree is
  // requested.
  subscription_id_ = g_dbus_connection_signal_subscribe(
      bus_, kService, nullptr, nullptr, nullptr, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
      &BluezManager::OnSignal, new WeakHolder(weak_factory_.GetWeakPtr()), &DeleteHolder);
  // GDBus calls one of the two handlers for the initial state as well, so ready_ becomes true even
  // if BlueZ is not running.
  watch_id_ = g_bus_watch_name_on_connection(
      bus_, kService, G_BUS_NAME_WATCHER_FLAGS_NONE, &BluezManager::OnNameAppeared,
      &BluezManager::OnNameVanished, new WeakHolder(weak_factory_.GetWeakPtr()), &DeleteHolder);
  GError* error = nullptr;
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kAgentXml, &error);
  if (node) {
    static const GDBusInterfaceVTable vtable = {&BluezManager::OnAgentCall, nullptr, nullptr, {}};
    // Returns 0 on failure, which the destructor takes to mean that no object was registered.
    agent_id_ = g_dbus_connection_register_object(
        bus_, kAgentPath, g_dbus_node_info_lookup_interface(node, kAgentInterface), &vtable,
        new WeakHolder(weak_factory_.GetWeakPtr()), &DeleteHolder, &error);
    // The registration holds its own reference to the interface description, so the parsed tree
    // can go.
    g_dbus_node_info_unref(node);
  }
  // Reached by a parse failure and by a registration failure alike. Either is only logged, since
  // scanning and GATT access do not need the agent.
  if (error) {
    LOG(WARNING) << "Bluetooth pairing agent: " << error->message;
    g_clear_error(&error);
  }
}

BluezManager::~BluezManager() {
  // With a null bus the constructor returned before registering anything.
  if (!bus_)
    return;
  if (agent_id_)
    g_dbus_connection_unregister_object(bus_, agent_id_);
  // The watch and the subscription are removed while the bus reference is still held.
  g_bus_unwatch_name(watch_id_);
  g_dbus_connection_signal_unsubscribe(bus_, subscription_id_);
  g_object_unref(bus_);
}

void BluezManager::WhenReady(base::OnceClosure callback) {
  // When ready, the callback runs before this method returns, so callers must be prepared for both
  // orders.
  if (ready_) {
    std::move(callback).Run();
    return;
  }
  when_ready_.push_back(std::move(callback));
}

// static
void BluezManager::OnNameAppeared(GDBusConnection*, const char*, const char* owner, void* data) {
  BluezManager* self = static_cast<WeakHolder*>(data)->get();
  if (!self)
    return;
  // Objects of an earlier owner do not carry over: the new owner's tree is loaded from scratch.
  self->ForgetEverything();
  self->owner_ = owner ? owner : "";
  // A failed call passes a null reply on, and OnManagedObjects then marks the manager ready with
  // no objects. Waiting callbacks run in that case too.
  self->Call("/", "org.freedesktop.DBus.ObjectManager", "GetManagedObjects", nullptr,
             base::BindOnce(
                 [](base::WeakPtr<BluezManager> self, GVariant* reply, const std::string&) {
                   if (self)
                     self->OnManagedObjects(reply);
                 },
                 self->weak_factory_.GetWeakPtr()));
}

// static
void BluezManager::OnNameVanished(GDBusConnection*, const char*, void* data) {
  BluezManager* self = static_cast<WeakHolder*>(data)->get();
  if (!self)
    return;
  // Cleared before the observers are told, so a call they make in response ends with NotReady
  // instead of going to an owner that has left.
  self->owner_.clear();
  self->ForgetEverything();
  // Without BlueZ there is nothing to wait for.
  self->OnManagedObjects(nullptr);
}

void BluezManager::ForgetEverything() {
  // Paths are collected first because observers are told only after the tree is empty. An observer
  // that looks up a removed device then finds nothing.
  std::vector<std::string> devices;
  for (const auto& [path, object] : objects_) {
    if (object->Has(kDeviceInterface))
      devices.push_back(path);
  }
  // Read before the clear, since afterwards the tree no longer shows whether there was an adapter.
  const bool had_adapter = HasAdapter();
  objects_.clear();
  // The scans counted here belonged to the service that went away. Without the reset, the next
  // StartDiscovery would take itself for an additional user and send nothing.
  discovery_users_ = 0;
  for (const std::string& path : devices) {
    for (Observer& observer : observers_)
      observer.OnDeviceRemoved(path);
  }
  if (had_adapter) {
    for (Observer& observer : observers_)
      observer.OnAdapterChanged();
  }
}

void BluezManager::OnManagedObjects(GVariant* reply) {
  // Also called with null when BlueZ is absent or the fetch failed; the steps after this block
  // still run.
  if (reply && g_variant_is_of_type(reply, G_VARIANT_TYPE("(a{oa{sa{sv}}})"))) {
    GVariantIter* iter = nullptr;
    g_variant_get(reply, "(a{oa{sa{sv}}})", &iter);
    const char* path = nullptr;
    GVariant* interfaces = nullptr;
    // `path` is borrowed from the reply, while "@" hands over a reference to `interfaces`,
    // released in each round.
    while (g_variant_iter_next(iter, "{&o@a{sa{sv}}}", &path, &interfaces)) {
      AddInterfaces(path, interfaces);
      g_variant_unref(interfaces);
    }
    g_variant_iter_free(iter);
    // Done for every tree loaded, because a newly started BlueZ does not know the agent of its
    // predecessor.
    RegisterAgent();
  }
  // Set before the callbacks run, so a WhenReady call from inside one of them runs at once instead
  // of joining the queue.
  ready_ = true;
  // The list is moved out so that the loop does not walk a member the callbacks could reach. On
  // later calls it is normally empty, and nothing runs twice.
  auto callbacks = std::move(when_ready_);
  for (auto& callback : callbacks)
    std::move(callback).Run();
}

// "KeyboardDisplay" declares that the agent can both enter and show codes, and BlueZ chooses its
// pairing questions by that. A refusal is logged and changes nothing else.
void BluezManager::RegisterAgent() {
  GVariant* params = g_variant_new("(os)", kAgentPath, "KeyboardDisplay");
  Call("/org/bluez", kAgentManagerInterface, "RegisterAgent", params,
       base::BindOnce([](GVariant*, const std::string& error) {
         if (!error.empty())
           LOG(WARNING) << "Bluetooth pairing agent not registered: " << error;
       }));
}

// static
void BluezManager::OnSignal(GDBusConnection*, const char* sender, const char* path,
                            const char* interface, const char* signal, GVariant* params,
                            void* data) {
  BluezManager* self = static_cast<WeakHolder*>(data)->get();
  // Only the owner of "org.bluez" speaks for it.
  if (!self || self->owner_.empty() || !sender || self->owner_ != sender || !self->ready_)
    return;
  // The values are checked against the expected type before they are unpacked, since g_variant_get
  // requires a matching format. Signals with other names or types are ignored.
  const std::string name = signal ? signal : "";
  const std::string iface = interface ? interface : "";
  if (iface == "org.freedesktop.DBus.ObjectManager" && name == "InterfacesAdded" &&
      g_variant_is_of_type(params, G_VARIANT_TYPE("(oa{sa{sv}})"))) {
    const char* object = nullptr;
    GVariant* interfaces = nullptr;
    // "&o" borrows the path from `params`, and "@" returns an owned reference that must be
    // released after use.
    g_variant_get(params, "(&o@a{sa{sv}})", &object, &interfaces);
    self->AddInterfaces(object, interfaces);
    g_variant_unref(interfaces);
  } else if (iface == "org.freedesktop.DBus.ObjectManager" && name == "InterfacesRemoved" &&
             g_variant_is_of_type(params, G_VARIANT_TYPE("(oas)"))) {
    const char* object = nullptr;
    GVariant* names = nullptr;
    g_variant_get(params, "(&o@as)", &object, &names);
    self->RemoveInterfaces(object, names);
    g_variant_unref(names);
  } else if (iface == "org.freedesktop.DBus.Properties" && name == "PropertiesChanged" &&
             g_variant_is_of_type(params, G_VARIANT_TYPE("(sa{sv}as)"))) {
    const char* changed_interface = nullptr;
    GVariant* changed = nullptr;
    g_variant_get(params, "(&s@a{sv}as)", &changed_interface, &changed, nullptr);
    // For property changes the object is the one that sent the signal, so the path comes from the
    // signal itself; the other two signals carry it in their parameters.
    self->ChangeProperties(path ? path : "", changed_interface, changed);
    g_variant_unref(changed);
  }
}

// Serves both the initial tree and InterfacesAdded. New interfaces are merged into an existing
// object, because BlueZ can add to a path that is already known.
void BluezManager::AddInterfaces(const std::string& path, GVariant* interfaces) {
  std::unique_ptr<Object>& object = objects_[path];
  if (!object)
    object = std::make_unique<Object>();
  // Both states are recorded before the merge, so that the code after it can tell an appearance
  // from an update.
  const bool was_device = object->Has(kDeviceInterface);
  const bool had_adapter = HasAdapter();
  GVariantIter iter;
  g_variant_iter_init(&iter, interfaces);
  const char* interface = nullptr;
  GVariant* properties = nullptr;
  while (g_variant_iter_next(&iter, "{&s@a{sv}}", &interface, &properties)) {
    auto& values = object->interfaces[interface];
    GVariantIter property_iter;
    g_variant_iter_init(&property_iter, properties);
    const char* key = nullptr;
    GVariant* value = nullptr;
    // The "v" in the format unwraps the variant and returns an owned reference, which passes to
    // the ScopedVariant. That is why this loop, unlike the outer one, has no unref.
    while (g_variant_iter_next(&property_iter, "{&sv}", &key, &value))
      values[key] = ScopedVariant(value);
    g_variant_unref(properties);
  }
  // An object with the adapter interface is always announced, even if there was an adapter before,
  // as its properties may be new.
  if (HasAdapter() != had_adapter || object->Has(kAdapterInterface)) {
    for (Observer& observer : observers_)
      observer.OnAdapterChanged();
  }
  if (!was_device && object->Has(kDeviceInterface)) {
    // A device without an address yields no state and is not announced.
    if (std::optional<BluetoothDeviceState> device = DeviceFrom(path, *object)) {
      for (Observer& observer : observers_)
        observer.OnDeviceChanged(*device, true);
    }
  }
}

void BluezManager::RemoveInterfaces(const std::string& path, GVariant* names) {
  auto found = objects_.find(path);
  if (found == objects_.end())
    return;
  // Recorded before the erase, for comparison with the state after it.
  const bool was_device = found->second->Has(kDeviceInterface);
  const bool had_adapter = HasAdapter();
  for (const std::string& name : StringsOf(names))
    found->second->interfaces.erase(name);
  // Must be read before the object itself may be erased, which makes `found` invalid.
  const bool is_device = found->second->Has(kDeviceInterface);
  if (found->second->interfaces.empty())
    objects_.erase(found);
  // Losing other interfaces, such as a battery interface, does not make a device count as removed.
  // The tree is already updated when observers hear of it.
  if (was_device && !is_device) {
    for (Observer& observer : observers_)
      observer.OnDeviceRemoved(path);
  }
  if (had_adapter != HasAdapter()) {
    for (Observer& observer : observers_)
      observer.OnAdapterChanged();
  }
}

void BluezManager::ChangeProperties(const std::string& path, const std::string& interface,
                                    GVariant* changed) {
  auto found = objects_.find(path);
  // Changes to an unknown object or interface are dropped; accepting them would create an entry
  // holding a few properties instead of the full set.
  if (found == objects_.end() || !found->second->Has(interface.c_str()))
    return;
  Object& object = *found->second;
  auto& values = object.interfaces[interface];
  // The names in this signal are kept so that observers can be told what changed, not just that
  // something did.
  std::vector<std::string> keys;
  GVariantIter iter;
  g_variant_iter_init(&iter, changed);
  const char* key = nullptr;
  GVariant* value = nullptr;
  while (g_variant_iter_next(&iter, "{&sv}", &key, &value)) {
    values[key] = ScopedVariant(value);
    keys.push_back(key);
  }
  auto changed_key = [&](const char* name) {
    return std::find(keys.begin(), keys.end(), name) != keys.end();
  };
  if (interface == kAdapterInterface) {
    for (Observer& observer : observers_)
      observer.OnAdapterChanged();
  } else if (interface == kDeviceInterface) {
    // Built after the merge, so it carries the new values. It is a copy, so each observer called
    // below gets the same state.
    std::optional<BluetoothDeviceState> device = DeviceFrom(path, object);
    if (!device)
      return;
    // One signal can lead to several notices: if it carries Name and Connected, OnDeviceChanged
    // comes first with name_changed true, then OnDeviceConnectedChanged. A signal with RSSI alone
    // gives a single OnDeviceChanged with name_changed false.
    if (changed_key("Name") || changed_key("Alias") || changed_key("UUIDs") ||
        changed_key("RSSI")) {
      const bool name_changed = changed_key("Name") || changed_key("Alias");
      for (Observer& observer : observers_)
        observer.OnDeviceChanged(*device, name_changed);
    }
    // Sent for both directions; device->connected tells which one it is.
    if (changed_key("Connected")) {
      for (Observer& observer : observers_)
        observer.OnDeviceConnectedChanged(*device);
    }
    // Announced only when the value is true. By then the GATT objects can be listed, whereas a
    // drop to false is not reported here.
    if (changed_key("ServicesResolved") && device->services_resolved) {
      for (Observer& observer : observers_)
        observer.OnServicesResolved(*device);
    }
  } else if (interface == kCharacteristicInterface && changed_key("Value")) {
    // Taken from the merged object, not from the signal; a value of another type than bytes
    // arrives as an empty vector.
    const std::vector<uint8_t> bytes = BytesOf(object.Get(kCharacteristicInterface, "Value"));
    for (Observer& observer : observers_)
      observer.OnCharacteristicValueChanged(path, bytes);
  }
}

// Takes the first adapter in the order of objects_, so with two adapters the later one is not used
// for scanning or for the power state. Empty means there is none.
std::string BluezManager::AdapterPath() const {
  for (const auto& [path, object] : objects_) {
    if (object->Has(kAdapterInterface))
      return path;
  }
  return std::string();
}

bool BluezManager::IsAdapterPowered() const {
  const std::string path = AdapterPath();
  // The path was just found in objects_, so at() cannot fail here.
  return !path.empty() && BoolOf(objects_.at(path)->Get(kAdapterInterface, "Powered"));
}

// Gives a snapshot independent of the tree, or nothing if the object is not a device or has no
// address.
std::optional<BluetoothDeviceState> BluezManager::DeviceFrom(const std::string& path,
                                                             const Object& object) const {
  if (!object.Has(kDeviceInterface))
    return std::nullopt;
  BluetoothDeviceState device;
  device.path = path;
  device.address = StringOf(object.Get(kDeviceInterface, "Address"));
  if (device.address.empty())
    return std::nullopt;
  device.name = StringOf(object.Get(kDeviceInterface, "Name"));
  // Lower case here and in the GATT getters lets UUIDs from both be compared directly.
  for (const std::string& uuid : StringsOf(object.Get(kDeviceInterface, "UUIDs")))
    device.uuids.push_back(Lower(uuid));
  device.paired = BoolOf(object.Get(kDeviceInterface, "Paired"));
  device.connected = BoolOf(object.Get(kDeviceInterface, "Connected"));
  device.services_resolved = BoolOf(object.Get(kDeviceInterface, "ServicesResolved"));
  return device;
}

std::vector<BluetoothDeviceState> BluezManager::GetDevices() const {
  std::vector<BluetoothDeviceState> devices;
  for (const auto& [path, object] : objects_) {
    if (std::optional<BluetoothDeviceState> device = DeviceFrom(path, *object))
      devices.push_back(std::move(*device));
  }
  return devices;
}

std::optional<BluetoothDeviceState> BluezManager::GetDevice(const std::string& path) const {
  auto found = objects_.find(path);
  // An unknown path and an object that is not a device both give nullopt.
  return found == objects_.end() ? std::nullopt : DeviceFrom(path, *found->second);
}

std::optional<BluetoothDeviceState> BluezManager::GetDeviceByAddress(
    const std::string& address) const {
  for (const auto& [path, object] : objects_) {
    std::optional<BluetoothDeviceState> device = DeviceFrom(path, *object);
    // The comparison is exact, including case, so the address must be written as BlueZ reports it.
    if (device && device->address == address)
      return device;
  }
  return std::nullopt;
}

// Services are found through their "Device" property, not by the shape of their paths. The whole
// tree is scanned for each call; an unknown device gives an empty list.
std::vector<GattServiceState> BluezManager::GetServices(const std::string& device_path) const {
  std::vector<GattServiceState> services;
  for (const auto& [path, object] : objects_) {
    if (!object->Has(kServiceInterface))
      continue;
    GattServiceState service{path, StringOf(object->Get(kServiceInterface, "Device")),
                             Lower(StringOf(object->Get(kServiceInterface, "UUID"))),
                             BoolOf(object->Get(kServiceInterface, "Primary"))};
    // A service without a UUID is left out, since callers could not match it to anything.
    if (service.device_path == device_path && !service.uuid.empty())
      services.push_back(std::move(service));
  }
  return services;
}

std::vector<GattCharacteristicState> BluezManager::GetCharacteristics(
    const std::string& service_path) const {
  std::vector<GattCharacteristicState> characteristics;
  for (const auto& [path, object] : objects_) {
    if (!object->Has(kCharacteristicInterface))
      continue;
    GattCharacteristicState characteristic{
        path, StringOf(object->Get(kCharacteristicInterface, "Service")),
        Lower(StringOf(object->Get(kCharacteristicInterface, "UUID"))),
        StringsOf(object->Get(kCharacteristicInterface, "Flags"))};
    // The same linking as in GetServices, one level down: the "Service" property must name the
    // given path exactly.
    if (characteristic.service_path == service_path && !characteristic.uuid.empty())
      characteristics.push_back(std::move(characteristic));
  }
  return characteristics;
}

std::vector<GattDescriptorState> BluezManager::GetDescriptors(
    const std::string& characteristic_path) const {
  std::vector<GattDescriptorState> descriptors;
  for (const auto& [path, object] : objects_) {
    if (!object->Has(kDescriptorInterface))
      continue;
    GattDescriptorState descriptor{
        path, StringOf(object->Get(kDescriptorInterface, "Characteristic")),
        Lower(StringOf(object->Get(kDescriptorInterface, "UUID")))};
    // Descriptors hang on a characteristic through their "Characteristic" property; those without
    // a UUID are left out here too.
    if (descriptor.characteristic_path == characteristic_path && !descriptor.uuid.empty())
      descriptors.push_back(std::move(descriptor));
  }
  return descriptors;
}

// The callback gets the reply and an empty name, or null and an error name. The reply is released
// as soon as the callback returns, so a callback that needs it longer must take its own reference.
// The callback can outlive the manager; one that uses the manager must bind a weak pointer.
void BluezManager::Call(const std::string& path, const char* interface, const char* method,
                        GVariant* params,
                        base::OnceCallback<void(GVariant*, const std::string&)> callback) {
  if (!bus_ || owner_.empty()) {
    // Callers pass newly built, floating parameters, which g_dbus_connection_call would have
    // consumed. On this early way out they are sunk and released here instead.
    if (params)
      g_variant_unref(g_variant_ref_sink(params));
    // This failure is reported before Call returns, unlike the others, which arrive later through
    // the main loop.
    std::move(callback).Run(nullptr, "org.bluez.Error.NotReady");
    return;
  }
  using Pending = base::OnceCallback<void(GVariant*, const std::string&)>;
  // Sent to the owner's unique name: a reply can only come from it.
  g_dbus_connection_call(
      bus_, owner_.c_str(), path.c_str(), interface, method, params, nullptr,
      G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        // Takes back the callback allocated for this call, so it is freed whichever way the call
        // ended.
        std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
        GError* error = nullptr;
        GVariant* reply =
            g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
        std::string name;
        if (error) {
          // Errors sent over D-Bus carry a name. Local ones, such as the timeout, have none and
          // are reported as org.bluez.Error.Failed.
          gchar* remote = g_dbus_error_get_remote_error(error);
          name = remote ? remote : "org.bluez.Error.Failed";
          g_free(remote);
          g_clear_error(&error);
        }
        std::move(*pending).Run(reply, name);
        if (reply)
          g_variant_unref(reply);
      },
      new Pending(std::move(callback)));
}

// Counts the users of one shared scan. Two starts send one StartDiscovery, at the step from 0 to
// 1; of two stops, the first takes the count to 1 and the second, reaching 0, sends StopDiscovery.
void BluezManager::StartDiscovery(ResultCallback callback) {
  const std::string adapter = AdapterPath();
  // Tested before counting, so a start refused for lack of an adapter needs no matching stop.
  if (adapter.empty()) {
    std::move(callback).Run("org.bluez.Error.NotReady");
    return;
  }
  if (discovery_users_++ > 0) {
    std::move(callback).Run(std::string());
    return;
  }
  // The weak pointer guards the count alone: the caller's callback runs even if the manager is
  // gone by then. The limit at 0 is needed because ForgetEverything may have reset the count while
  // the call was under way.
  Call(adapter, kAdapterInterface, "StartDiscovery", nullptr,
       base::BindOnce(
           [](base::WeakPtr<BluezManager> self, ResultCallback callback, GVariant*,
              const std::string& error) {
             // "InProgress": somebody else on the machine is scanning already.
             if (self && !error.empty() && error != "org.bluez.Error.InProgress")
               self->discovery_users_ = std::max(0, self->discovery_users_ - 1);
             std::move(callback).Run(error == "org.bluez.Error.InProgress" ? "" : error);
           },
           weak_factory_.GetWeakPtr(), std::move(callback)));
}

void BluezManager::StopDiscovery() {
  // The order of the tests matters: at 0 the first one returns before the decrement, so a surplus
  // stop cannot push the count below zero.
  if (discovery_users_ == 0 || --discovery_users_ > 0)
    return;
  const std::string adapter = AdapterPath();
  if (adapter.empty())
    return;
  Call(adapter, kAdapterInterface, "StopDiscovery", nullptr,
       base::BindOnce([](GVariant*, const std::string&) {}));
}

namespace {

// Adapts a callback that wants just the outcome to the form Call expects; the reply is dropped and
// an empty error means success.
base::OnceCallback<void(GVariant*, const std::string&)> ToResult(
    BluezManager::ResultCallback callback) {
  return base::BindOnce(
      [](BluezManager::ResultCallback callback, GVariant*, const std::string& error) {
        std::move(callback).Run(error);
      },
      std::move(callback));
}

}  // namespace

void BluezManager::Connect(const std::string& device_path, ResultCallback callback) {
  Call(device_path, kDeviceInterface, "Connect", nullptr, ToResult(std::move(callback)));
}

void BluezManager::Disconnect(const std::string& device_path, ResultCallback callback) {
  Call(device_path, kDeviceInterface, "Disconnect", nullptr, ToResult(std::move(callback)));
}

void BluezManager::ReadValue(const std::string& characteristic_path, ValueCallback callback) {
  Read(characteristic_path, kCharacteristicInterface, std::move(callback));
}

void BluezManager::ReadDescriptor(const std::string& descriptor_path, ValueCallback callback) {
  // Characteristics and descriptors have the same ReadValue method, so Read serves both and
  // differs only in the interface name.
  Read(descriptor_path, kDescriptorInterface, std::move(callback));
}

void BluezManager::WriteDescriptor(const std::string& descriptor_path,
                                   const std::vector<uint8_t>& value,
                                   ResultCallback callback) {
  GVariantBuilder options;
  g_variant_builder_init(&options, G_VARIANT_TYPE("a{sv}"));
  // Copies the bytes, so the caller's vector need not live until the call is done. The result is
  // floating and is taken over by the g_variant_new below, which also uses up the builder.
  GVariant* bytes =
      g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, value.data(), value.size(), 1);
  Call(descriptor_path, kDescriptorInterface, "WriteValue",
       g_variant_new("(@aya{sv})", bytes, &options), ToResult(std::move(callback)));
}

void BluezManager::Read(const std::string& path, const char* interface, ValueCallback callback) {
  GVariantBuilder options;
  g_variant_builder_init(&options, G_VARIANT_TYPE("a{sv}"));
  Call(path, interface, "ReadValue",
       g_variant_new("(a{sv})", &options),
       base::BindOnce(
           [](ValueCallback callback, GVariant* reply, const std::string& error) {
             std::vector<uint8_t> value;
             // Three outcomes: a proper reply gives the bytes, an error is passed on with an empty
             // value, and a reply of an unexpected type becomes Failed.
             if (error.empty() && reply && g_variant_is_of_type(reply, G_VARIANT_TYPE("(ay)"))) {
               // g_variant_get_child_value returns a reference of its own, which the ScopedVariant
               // releases after the copy.
               ScopedVariant bytes(g_variant_get_child_value(reply, 0));
               value = BytesOf(bytes.get());
             } else if (error.empty()) {
               std::move(callback).Run("org.bluez.Error.Failed", {});
               // Needed so that the callback, already moved from, is not run a second time below.
               return;
             }
             std::move(callback).Run(error, std::move(value));
           },
           std::move(callback)));
}

void BluezManager::WriteValue(const std::string& characteristic_path,
                              const std::vector<uint8_t>& value,
                              const std::string& type,
                              ResultCallback callback) {
  GVariantBuilder options;
  g_variant_builder_init(&options, G_VARIANT_TYPE("a{sv}"));
  // The type goes to BlueZ unchanged and unchecked; it selects the kind of write, and a value
  // BlueZ does not accept comes back through the callback as an error.
  g_variant_builder_add(&options, "{sv}", "type", g_variant_new_string(type.c_str()));
  GVariant* bytes =
      g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, value.data(), value.size(), 1);
  Call(characteristic_path, kCharacteristicInterface, "WriteValue",
       g_variant_new("(@aya{sv})", bytes, &options), ToResult(std::move(callback)));
}

// The callback reports just whether notifications were switched on. The values themselves arrive
// as PropertiesChanged signals and reach observers through OnCharacteristicValueChanged.
void BluezManager::StartNotify(const std::string& characteristic_path, ResultCallback callback) {
  Call(characteristic_path, kCharacteristicInterface, "StartNotify", nullptr,
       ToResult(std::move(callback)));
}

void BluezManager::StopNotify(const std::string& characteristic_path, ResultCallback callback) {
  Call(characteristic_path, kCharacteristicInterface, "StopNotify", nullptr,
       ToResult(std::move(callback)));
}

// One handler per device: a second call replaces the first. The entry also serves as permission in
// AuthorizeService, so it should be cleared once the device is no longer wanted.
void BluezManager::SetPairingHandler(const std::string& device_path, PairingHandler handler) {
  pairing_handlers_[device_path] = std::move(handler);
}

void BluezManager::ClearPairingHandler(const std::string& device_path) {
  pairing_handlers_.erase(device_path);
}

// static
void BluezManager::OnAgentCall(GDBusConnection*, const char* sender, const char*, const char*,
                               const char* method, GVariant* params,
                               GDBusMethodInvocation* invocation, void* data) {
  // The invocation must be answered even when the manager is gone, or BlueZ would wait for a
  // reply; hence a refusal and not a bare return.
  BluezManager* self = static_cast<WeakHolder*>(data)->get();
  // Pairing questions count only from BlueZ itself.
  if (!self || !sender || self->owner_.empty() || self->owner_ != sender) {
    g_dbus_method_invocation_return_dbus_error(invocation, kRejected, "Not BlueZ");
    return;
  }
  self->HandleAgentCall(method ? method : "", params, invocation);
}

void BluezManager::HandleAgentCall(const std::string& method, GVariant* params,
                                   GDBusMethodInvocation* invocation) {
  // Handled before the parameters are read, since Release and Cancel have none and there would be
  // no child 0. An empty reply is enough for all four.
  if (method == "Release" || method == "Cancel" || method == "DisplayPinCode" ||
      method == "DisplayPasskey") {
    g_dbus_method_invocation_return_value(invocation, nullptr);
    return;
  }
  const char* device_path = nullptr;
  // The remaining methods in the agent's description have the device path as first argument. The
  // pointer is borrowed from `params`.
  g_variant_get_child(params, 0, "&o", &device_path);
  auto handler = pairing_handlers_.find(device_path ? device_path : "");
  if (method == "AuthorizeService") {
    // Services of a device a page is connecting are the page's to use.
    if (handler != pairing_handlers_.end())
      g_dbus_method_invocation_return_value(invocation, nullptr);
    else
      g_dbus_method_invocation_return_dbus_error(invocation, kRejected, "Not requested");
    return;
  }
  BluetoothPairingKind kind = BluetoothPairingKind::kConfirmOnly;
  std::optional<std::string> pin;
  bool wants_passkey = false, wants_pin = false;
  // The user compares this code with the one on the other device, so it is padded to six digits:
  // 42 is shown as "000042". It is the one question that hands a code to the handler; for the
  // others `pin` stays unset.
  if (method == "RequestConfirmation") {
    kind = BluetoothPairingKind::kConfirmPinMatch;
    guint32 passkey = 0;
    g_variant_get_child(params, 1, "u", &passkey);
    char digits[8];
    g_snprintf(digits, sizeof(digits), "%06u", passkey);
    pin = digits;
  } else if (method == "RequestPinCode") {
    // Both requests look the same to the handler, which is asked for a code. The flags tell
    // Invocation::Reply whether to send the answer as text or as a number.
    kind = BluetoothPairingKind::kProvidePin;
    wants_pin = true;
  } else if (method == "RequestPasskey") {
    kind = BluetoothPairingKind::kProvidePin;
    wants_passkey = true;
  } else if (method != "RequestAuthorization") {
    g_dbus_method_invocation_return_dbus_error(invocation, kRejected, "Unknown request");
    return;
  }
  // From here on the Invocation owns the duty to answer, so each way out of this method leads to a
  // reply.
  auto pending = std::make_unique<Invocation>(invocation, wants_passkey, wants_pin);
  if (handler == pairing_handlers_.end())
    return;  // `pending` refuses.
  // The callback owns the Invocation. The handler may keep it and answer later, or drop it, in
  // which case the destructor refuses the pairing.
  PairingReply reply = base::BindOnce(
      [](std::unique_ptr<Invocation> pending, bool confirmed, const std::string& pin) {
        pending->Reply(confirmed, pin);
      },
      std::move(pending));
  // A copy: the handler may clear itself while it runs.
  PairingHandler run = handler->second;
  run.Run(kind, pin, std::move(reply));
}

}  // namespace device
