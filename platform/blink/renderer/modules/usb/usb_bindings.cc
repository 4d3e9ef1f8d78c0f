// The native half of the WebUSB API: calls on the frame's WebUSB service
// and on open devices. The script half (usb_script.cc) makes the web's
// objects, promises and events from these callbacks and checks every
// argument first; nothing here is reachable by the page directly.
#include "blink/renderer/modules/usb/usb_bindings.h"

#include <cstring>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/functional/bind.h"
#include "blink/bindings/v8_custom.h"
#include "blink/renderer/bindings/core/script_half.h"
#include "blink/renderer/bindings/core/v8_binding.h"
#include "blink/renderer/bindings/core/v8_binding_helpers.h"
#include "blink/renderer/core/frame/frame_client.h"
#include "blink/renderer/core/frame/local_dom_window.h"
#include "blink/renderer/core/frame/local_frame.h"
#include "blink/renderer/modules/native_values.h"
#include "blink/renderer/modules/script_reply.h"
#include "blink/renderer/modules/usb/usb_host.h"
#include "blink/renderer/modules/usb/usb_script.h"
#include "mojo/public/cpp/bindings/remote.h"

namespace blink {

namespace {

// InstallUsb passes this table with std::size, so a new name needs no separate count to be kept in
// step.
const char* const kGlobals[] = {"USB",
                                "USBDevice",
                                "USBConfiguration",
                                "USBInterface",
                                "USBAlternateInterface",
                                "USBEndpoint",
                                "USBConnectionEvent",
                                "USBInTransferResult",
                                "USBOutTransferResult",
                                "USBIsochronousInTransferPacket",
                                "USBIsochronousInTransferResult",
                                "USBIsochronousOutTransferPacket",
                                "USBIsochronousOutTransferResult"};

// Both InstallUsb and Navigator_usb_Getter pass this same record, which ties the installing call
// and the getter to one script half.
const bindings::ScriptHalf kUsbHalf = {"usb", kUsbScript, "kestrune:usb-native", "kestrune:usb"};

using Values = ScriptReply::Values;
using Reply = ScriptReply;
using device::mojom::UsbTransferStatus;

// Walks from the current window to its frame, the frame's client and the client's USB host, giving
// null as soon as a link is missing. A window can outlive its frame, so the frame is tested on its
// own. The host is looked up afresh on each call rather than stored, and callers must check for
// null.
UsbHost* HostOf(v8::Isolate* isolate) {
  LocalDOMWindow* window = bindings::CurrentWindow(isolate);
  LocalFrame* frame = window ? window->frame() : nullptr;
  return frame && frame->client() ? frame->client()->GetUsbHost() : nullptr;
}

// The pointer is borrowed from the host, so callers use it within the same native call and look it
// up again next time. They must handle null, which they get when there is no host.
mojom::WebUsbService* ServiceOf(v8::Isolate* isolate) {
  UsbHost* host = HostOf(isolate);
  return host ? host->service() : nullptr;
}

// A missing string becomes null while an empty one stays an empty string, so the script can tell
// the two apart.
v8::Local<v8::Value> OptionalString(v8::Isolate* isolate, const std::optional<std::string>& s) {
  if (!s) return v8::Null(isolate);
  return bindings::V8String(isolate, *s);
}

// The default branch takes whatever the three cases leave out, so a value this switch does not
// know is also reported as "control".
const char* TypeName(device::mojom::UsbTransferType type) {
  switch (type) {
    case device::mojom::UsbTransferType::kBulk: return "bulk";
    case device::mojom::UsbTransferType::kInterrupt: return "interrupt";
    case device::mojom::UsbTransferType::kIsochronous: return "isochronous";
    default: return "control";
  }
}

// Turns a vector of nullable pointers into a script array, handing each pointed-to item to make.
// The index moves on just for items that are present, so nulls leave no holes: {a, null, b} gives
// [a, b] with length 2, and b moves from position 2 to 1. Check() ends the process if an element
// cannot be stored.
template <typename T, typename F>
v8::Local<v8::Array> ListOf(v8::Isolate* isolate, v8::Local<v8::Context> context,
                            const std::vector<T>& items, F make) {
  v8::Local<v8::Array> list = v8::Array::New(isolate);
  uint32_t index = 0;
  for (const auto& item : items) {
    if (item) list->Set(context, index++, make(*item)).Check();
  }
  return list;
}

// Copies the whole description into plain script objects, so the result is a snapshot that does
// not follow later changes to the struct. The property names are what the script half sees, so
// renaming one here changes what it has to read.
v8::Local<v8::Value> DeviceToV8(v8::Isolate* isolate, v8::Local<v8::Context> context,
                                const device::mojom::UsbDeviceInfo& device) {
  v8::Local<v8::Object> object = v8::Object::New(isolate);
  SetProperty(isolate, context, object, "guid", bindings::V8String(isolate, device.guid));
  SetProperty(isolate, context, object, "usbVersionMajor", Uint(isolate, device.usb_version_major));
  SetProperty(isolate, context, object, "usbVersionMinor", Uint(isolate, device.usb_version_minor));
  SetProperty(isolate, context, object, "usbVersionSubminor", Uint(isolate, device.usb_version_subminor));
  SetProperty(isolate, context, object, "deviceClass", Uint(isolate, device.class_code));
  SetProperty(isolate, context, object, "deviceSubclass", Uint(isolate, device.subclass_code));
  SetProperty(isolate, context, object, "deviceProtocol", Uint(isolate, device.protocol_code));
  SetProperty(isolate, context, object, "vendorId", Uint(isolate, device.vendor_id));
  SetProperty(isolate, context, object, "productId", Uint(isolate, device.product_id));
  SetProperty(isolate, context, object, "deviceVersionMajor", Uint(isolate, device.device_version_major));
  SetProperty(isolate, context, object, "deviceVersionMinor", Uint(isolate, device.device_version_minor));
  SetProperty(isolate, context, object, "deviceVersionSubminor",
      Uint(isolate, device.device_version_subminor));
  SetProperty(isolate, context, object, "manufacturerName",
      OptionalString(isolate, device.manufacturer_name));
  SetProperty(isolate, context, object, "productName", OptionalString(isolate, device.product_name));
  SetProperty(isolate, context, object, "serialNumber", OptionalString(isolate, device.serial_number));
  SetProperty(isolate, context, object, "activeConfiguration", Uint(isolate, device.active_configuration));
  // These lambdas are built from the innermost level outwards, because each later one hands the
  // one before it to ListOf: configurations hold interfaces, interfaces hold alternates,
  // alternates hold endpoints. They capture by reference, which works because ListOf calls them
  // before this function returns.
  auto endpoint = [&](const device::mojom::UsbEndpointInfo& e) {
    v8::Local<v8::Object> o = v8::Object::New(isolate);
    SetProperty(isolate, context, o, "endpointNumber", Uint(isolate, e.endpoint_number));
    SetProperty(isolate, context, o, "direction",
        bindings::V8String(isolate,
                           e.direction == device::mojom::UsbTransferDirection::kInbound ? "in"
                                                                                        : "out"));
    SetProperty(isolate, context, o, "type", bindings::V8String(isolate, TypeName(e.type)));
    SetProperty(isolate, context, o, "packetSize", Uint(isolate, e.packet_size));
    return o;
  };
  auto alternate = [&](const device::mojom::UsbAlternateInterfaceInfo& a) {
    v8::Local<v8::Object> o = v8::Object::New(isolate);
    SetProperty(isolate, context, o, "alternateSetting", Uint(isolate, a.alternate_setting));
    SetProperty(isolate, context, o, "interfaceClass", Uint(isolate, a.class_code));
    SetProperty(isolate, context, o, "interfaceSubclass", Uint(isolate, a.subclass_code));
    SetProperty(isolate, context, o, "interfaceProtocol", Uint(isolate, a.protocol_code));
    SetProperty(isolate, context, o, "endpoints", ListOf(isolate, context, a.endpoints, endpoint));
    return o;
  };
  auto interface = [&](const device::mojom::UsbInterfaceInfo& i) {
    v8::Local<v8::Object> o = v8::Object::New(isolate);
    SetProperty(isolate, context, o, "interfaceNumber", Uint(isolate, i.interface_number));
    SetProperty(isolate, context, o, "alternates", ListOf(isolate, context, i.alternates, alternate));
    return o;
  };
  auto configuration = [&](const device::mojom::UsbConfigurationInfo& c) {
    v8::Local<v8::Object> o = v8::Object::New(isolate);
    SetProperty(isolate, context, o, "configurationValue", Uint(isolate, c.configuration_value));
    SetProperty(isolate, context, o, "interfaces", ListOf(isolate, context, c.interfaces, interface));
    return o;
  };
  // This one call runs the whole nest. A device with one configuration, two interfaces and one
  // alternate in each gives configurations[0].interfaces a length of 2, and each of those an
  // alternates array of length 1.
  SetProperty(isolate, context, object, "configurations",
      ListOf(isolate, context, device.configurations, configuration));
  return object;
}

v8::Local<v8::Value> DevicesToV8(v8::Isolate* isolate, v8::Local<v8::Context> context,
                                 const std::vector<device::mojom::UsbDeviceInfoPtr>& devices) {
  // ListOf passes make a single item, so the lambda supplies the isolate and context that
  // DeviceToV8 also needs.
  return ListOf(isolate, context, devices,
                [&](const device::mojom::UsbDeviceInfo& d) { return DeviceToV8(isolate, context, d); });
}

// Reads a script number as an unsigned integer, dropping any fraction: 2.9 gives 2. A value that
// is not a number gives 0 rather than an error. The cast is defined just for values that fit in 32
// bits, so the range has to be settled before the call.
uint32_t UintOf(v8::Local<v8::Value> value) {
  return value->IsNumber() ? static_cast<uint32_t>(value.As<v8::Number>()->Value()) : 0;
}

// The filters the script half has checked: {vendorId, productId,
// classCode, subclassCode, protocolCode, serialNumber}.
std::vector<mojom::WebUsbDeviceFilterPtr> FiltersOf(v8::Isolate* isolate,
                                                    v8::Local<v8::Value> value) {
  // A value that is not an array gives an empty list, the same result as an empty array.
  std::vector<mojom::WebUsbDeviceFilterPtr> filters;
  if (!value->IsArray()) return filters;
  v8::Local<v8::Array> list = value.As<v8::Array>();
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  for (uint32_t i = 0; i < list->Length(); ++i) {
    v8::Local<v8::Value> entry;
    // Get comes back empty when reading the element threw. The loop stops there, because further
    // script calls should not be made with an exception pending, and the filters read so far are
    // returned.
    if (!list->Get(context, i).ToLocal(&entry)) break;
    auto filter = std::make_unique<mojom::WebUsbDeviceFilter>();
    // The has flag records that the key was present, which a zero field alone could not show. With
    // {classCode: 0}, has_class_code becomes true and class_code is 0; with {} the flag is left as
    // the new filter had it.
    auto read16 = [&](const char* key, bool* has, uint16_t* field) {
      if (std::optional<double> n = NumberOf(isolate, entry, key)) {
        *has = true;
        *field = static_cast<uint16_t>(*n);
      }
    };
    // Same as read16 for one-byte fields. The cast needs a value from 0 to 255 to carry it over
    // unchanged.
    auto read8 = [&](const char* key, bool* has, uint8_t* field) {
      if (std::optional<double> n = NumberOf(isolate, entry, key)) {
        *has = true;
        *field = static_cast<uint8_t>(*n);
      }
    };
    read16("vendorId", &filter->has_vendor_id, &filter->vendor_id);
    read16("productId", &filter->has_product_id, &filter->product_id);
    read8("classCode", &filter->has_class_code, &filter->class_code);
    read8("subclassCode", &filter->has_subclass_code, &filter->subclass_code);
    read8("protocolCode", &filter->has_protocol_code, &filter->protocol_code);
    // This needs no has flag, since StringOf returns an optional that already tells a missing
    // serial number from an empty one.
    filter->serial_number = StringOf(isolate, entry, "serialNumber");
    filters.push_back(std::move(filter));
  }
  return filters;
}

// {requestType, recipient, request, value, index} as the script checked it.
device::mojom::UsbControlTransferParamsPtr SetupOf(v8::Isolate* isolate,
                                                   v8::Local<v8::Value> value) {
  // Builds the setup without ever failing: missing or unknown entries fall back to a default. For
  // example, {requestType: "class", recipient: "interface", request: 9, value: 512, index: 1}
  // becomes kClass, kInterface, 9, 512 and 1.
  auto params = std::make_unique<device::mojom::UsbControlTransferParams>();
  const std::string type = StringOf(isolate, value, "requestType").value_or("");
  const std::string recipient = StringOf(isolate, value, "recipient").value_or("");
  // The last branch of each chain is a catch-all. A requestType other than "standard" or "class"
  // becomes kVendor, even when it is missing, and an unmatched recipient becomes kOther, so
  // misspelt names must be caught earlier.
  params->type = type == "standard" ? device::mojom::UsbControlTransferType::kStandard
                 : type == "class"  ? device::mojom::UsbControlTransferType::kClass
                                    : device::mojom::UsbControlTransferType::kVendor;
  params->recipient = recipient == "device"      ? device::mojom::UsbControlTransferRecipient::kDevice
                      : recipient == "interface" ? device::mojom::UsbControlTransferRecipient::kInterface
                      : recipient == "endpoint"  ? device::mojom::UsbControlTransferRecipient::kEndpoint
                                                 : device::mojom::UsbControlTransferRecipient::kOther;
  // request has eight bits while value and index have sixteen, so the casts differ. A missing
  // number is sent as 0.
  params->request = static_cast<uint8_t>(NumberOf(isolate, value, "request").value_or(0));
  params->value = static_cast<uint16_t>(NumberOf(isolate, value, "value").value_or(0));
  params->index = static_cast<uint16_t>(NumberOf(isolate, value, "index").value_or(0));
  return params;
}

const char* StatusName(UsbTransferStatus status) {
  switch (status) {
    // A short packet counts as success, since the transfer ended normally with less data than
    // asked for. The caller learns how much moved from the buffer or the count that goes with the
    // status.
    case UsbTransferStatus::kCompleted:
    case UsbTransferStatus::kShortPacket: return "ok";
    case UsbTransferStatus::kStalled: return "stall";
    case UsbTransferStatus::kBabble: return "babble";
    case UsbTransferStatus::kTimeout: return "timeout";
    case UsbTransferStatus::kDisconnect: return "disconnected";
    case UsbTransferStatus::kCancelled: return "cancelled";
    default: return "error";
  }
}

// One open device: its pipe, and the script's function told when it goes.
class Device {
 public:
  // on_gone is wrapped at once so that it stays callable after the native call that passed it has
  // returned. The pipe is not bound yet; BindNewPipe does that.
  Device(v8::Isolate* isolate, v8::Local<v8::Value> on_gone) : on_gone_(isolate, on_gone) {}

  // Finds the Device behind the script object a method was called on. An object without internal
  // fields gives null, which DEVICE_OR_RETURN turns into an early return. The cast assumes that
  // field 0 holds a Device, so these functions belong on the object made by Connect.
  static Device* From(const v8::FunctionCallbackInfo<v8::Value>& info) {
    v8::Local<v8::Object> self = info.This();
    if (self->InternalFieldCount() < 1) return nullptr;
    return static_cast<Device*>(self->GetAlignedPointerFromInternalField(0));
  }

  // Binds this end of the pipe and returns the other for the service to connect. Calls made before
  // the far end is bound wait in the pipe, so the script can use the device straight away.
  mojo::PendingReceiver<device::mojom::UsbDevice> BindNewPipe() {
    mojo::PendingReceiver<device::mojom::UsbDevice> receiver = remote_.BindNewPipeAndPassReceiver();
    // The handler can be set just on a bound remote, so this follows the bind. Unretained is sound
    // because remote_ is a member: destroying the Device destroys the remote, and the handler with
    // it.
    remote_.set_disconnect_handler(base::BindOnce(&Device::Gone, base::Unretained(this)));
    return receiver;
  }
  // Null before BindNewPipe and again after Gone, so callers must test it before each use.
  device::mojom::UsbDevice* device() { return remote_.is_bound() ? remote_.get() : nullptr; }
  void Gone() {
    // The remote is reset before the script is told, so if on_gone_ leads to another call on this
    // device, device() already returns null. Resetting also drops the callbacks of calls still
    // waiting for an answer.
    remote_.reset();
    on_gone_.Run(NoValues);
  }

 private:
  // Declared before remote_ and so destroyed after it: the pipe and its handler are gone before
  // the function they report to.
  Reply on_gone_;
  mojo::Remote<device::mojom::UsbDevice> remote_;
};

using InCallback = base::OnceCallback<void(UsbTransferStatus, const std::vector<uint8_t>&)>;
// Adapts a script reply to the callback shape of inbound transfers. The bound shared_ptr keeps the
// reply alive until the device answers, long after the native function that started the transfer
// has returned.
InCallback InReply(std::shared_ptr<Reply> reply) {
  return base::BindOnce(
      [](std::shared_ptr<Reply> reply, UsbTransferStatus status, const std::vector<uint8_t>& data) {
        // The lambda captures status and data by reference, so it must run before this callback
        // returns. Keeping it for later would leave it pointing at a dead buffer.
        reply->Run([&](v8::Isolate* isolate, v8::Local<v8::Context>) {
          return Values{bindings::V8String(isolate, StatusName(status)), BytesToV8(isolate, data)};
        });
      },
      reply);
}

using OutCallback = base::OnceCallback<void(UsbTransferStatus, uint32_t)>;
// Outbound counterpart of InReply, passing a byte count in place of a buffer. A kShortPacket
// status with 10 bytes written reaches the script as ("ok", 10), so a partial write shows in the
// count and not in the status.
OutCallback OutReply(std::shared_ptr<Reply> reply) {
  return base::BindOnce(
      [](std::shared_ptr<Reply> reply, UsbTransferStatus status, uint32_t written) {
        reply->Run([&](v8::Isolate* isolate, v8::Local<v8::Context>) {
          return Values{bindings::V8String(isolate, StatusName(status)), Uint(isolate, written)};
        });
      },
      reply);
}

// Common opening of the device methods. It declares reply, d and usb in the caller's scope and
// returns from the caller when the pipe is gone, so it can stand once per function and not under
// an unbraced if. reply_index is the zero-based position of the done function: 0 for open(done), 3
// for isochronousTransferOut(endpoint, data, lengths, done). The final return has no semicolon
// because the call site supplies it.
#define DEVICE_OR_RETURN(reply_index)                                   \
  std::shared_ptr<Reply> reply = MakeScriptReply(info, reply_index);    \
  Device* d = Device::From(info);                                       \
  device::mojom::UsbDevice* usb = d ? d->device() : nullptr;            \
  if (!usb) return

// device.open(done(result))
void DeviceOpen(const v8::FunctionCallbackInfo<v8::Value>& info) {
  DEVICE_OR_RETURN(0);
  usb->Open(base::BindOnce(
      [](std::shared_ptr<Reply> reply, device::mojom::UsbOpenDeviceResult result) {
        reply->Run([result](v8::Isolate* isolate, v8::Local<v8::Context>) {
          // Results other than the three named here are reported as "gone", including ones added
          // to the enum later.
          const char* name = result == device::mojom::UsbOpenDeviceResult::kOk ? "ok"
                             : result == device::mojom::UsbOpenDeviceResult::kAccessDenied
                                 ? "denied"
                                 : result == device::mojom::UsbOpenDeviceResult::kAlreadyOpen
                                       ? "busy"
                                       : "gone";
          return Values{bindings::V8String(isolate, name)};
        });
      },
      reply));
}
// device.close(done)
void DeviceClose(const v8::FunctionCallbackInfo<v8::Value>& info) {
  DEVICE_OR_RETURN(0);
  // Closing leaves remote_ bound, so device() still returns the device and on_gone_ is not called
  // from here. The reply carries no values and just marks the end of the close.
  usb->Close(base::BindOnce([](std::shared_ptr<Reply> reply) { reply->Run(NoValues); }, reply));
}
// device.selectConfiguration(value, done(ok))
void DeviceSelectConfiguration(const v8::FunctionCallbackInfo<v8::Value>& info) {
  DEVICE_OR_RETURN(1);
  // The argument is narrowed to its low eight bits, so 257 would select 1; it has to be in the
  // range 0 to 255 on arrival. The same holds for the interface, alternate and endpoint numbers
  // below.
  usb->SetConfiguration(static_cast<uint8_t>(UintOf(info[0])), BoolReply(reply));
}
// device.claimInterface(number, done("ok" | "protected" | "failed"))
void DeviceClaimInterface(const v8::FunctionCallbackInfo<v8::Value>& info) {
  DEVICE_OR_RETURN(1);
  usb->ClaimInterface(
      static_cast<uint8_t>(UintOf(info[0])),
      base::BindOnce(
          [](std::shared_ptr<Reply> reply, device::mojom::UsbClaimInterfaceResult result) {
            reply->Run([result](v8::Isolate* isolate, v8::Local<v8::Context>) {
              // A protected class gets its own name so that the script can tell a refused
              // interface from other failures, which all become "failed".
              const char* name =
                  result == device::mojom::UsbClaimInterfaceResult::kSuccess ? "ok"
                  : result == device::mojom::UsbClaimInterfaceResult::kProtectedClass
                      ? "protected"
                      : "failed";
              return Values{bindings::V8String(isolate, name)};
            });
          },
          reply));
}
// device.releaseInterface(number, done(ok))
void DeviceReleaseInterface(const v8::FunctionCallbackInfo<v8::Value>& info) {
  DEVICE_OR_RETURN(1);
  usb->ReleaseInterface(static_cast<uint8_t>(UintOf(info[0])), BoolReply(reply));
}
// device.selectAlternateInterface(number, alternate, done(ok))
void DeviceSelectAlternate(const v8::FunctionCallbackInfo<v8::Value>& info) {
  // Two arguments come before done here, hence index 2 where the methods taking a single number
  // use 1.
  DEVICE_OR_RETURN(2);
  usb->SetInterfaceAlternateSetting(static_cast<uint8_t>(UintOf(info[0])),
                                    static_cast<uint8_t>(UintOf(info[1])), BoolReply(reply));
}
// device.reset(done(ok))
void DeviceReset(const v8::FunctionCallbackInfo<v8::Value>& info) {
  DEVICE_OR_RETURN(0);
  usb->Reset(BoolReply(reply));
}
// device.clearHalt(inbound, endpoint, done(ok))
void DeviceClearHalt(const v8::FunctionCallbackInfo<v8::Value>& info) {
  DEVICE_OR_RETURN(2);
  // IsTrue matches just the boolean true. Other values, even truthy ones such as 1, select the
  // outbound direction.
  usb->ClearHalt(info[0]->IsTrue() ? device::mojom::UsbTransferDirection::kInbound
                                   : device::mojom::UsbTransferDirection::kOutbound,
                 static_cast<uint8_t>(UintOf(info[1])), BoolReply(reply));
}
// device.controlTransferIn(setup, length, done(status, ArrayBuffer))
void DeviceControlTransferIn(const v8::FunctionCallbackInfo<v8::Value>& info) {
  DEVICE_OR_RETURN(2);
  // Unlike the endpoint numbers, the length keeps its full 32 bits. SetupOf builds a fresh
  // parameter struct for each call, and its ownership passes to the device.
  usb->ControlTransferIn(SetupOf(info.GetIsolate(), info[0]), UintOf(info[1]), 0, InReply(reply));
}
// device.controlTransferOut(setup, data, done(status, written))
void DeviceControlTransferOut(const v8::FunctionCallbackInfo<v8::Value>& info) {
  DEVICE_OR_RETURN(2);
  usb->ControlTransferOut(SetupOf(info.GetIsolate(), info[0]), BytesOf(info[1]), 0,
                          OutReply(reply));
}
// device.transferIn(endpoint, length, done(status, ArrayBuffer))
void DeviceTransferIn(const v8::FunctionCallbackInfo<v8::Value>& info) {
  DEVICE_OR_RETURN(2);
  // The answer goes through InReply, so it has the same (status, ArrayBuffer) form as a control
  // transfer.
  usb->GenericTransferIn(static_cast<uint8_t>(UintOf(info[0])), UintOf(info[1]), 0,
                         InReply(reply));
}
// device.transferOut(endpoint, data, done(status, written))
void DeviceTransferOut(const v8::FunctionCallbackInfo<v8::Value>& info) {
  DEVICE_OR_RETURN(2);
  usb->GenericTransferOut(static_cast<uint8_t>(UintOf(info[0])), BytesOf(info[1]), 0,
                          OutReply(reply));
}

// Keeps one output per element, so positions hold: [64, "x", 32] gives {64, 0, 32}, where ListOf
// would have skipped a null entry. A value that is not an array gives no lengths at all.
std::vector<uint32_t> LengthsOf(v8::Local<v8::Value> value) {
  std::vector<uint32_t> lengths;
  if (!value->IsArray()) return lengths;
  v8::Local<v8::Array> list = value.As<v8::Array>();
  v8::Isolate* isolate = list->GetIsolate();
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  for (uint32_t i = 0; i < list->Length(); ++i) {
    v8::Local<v8::Value> entry;
    // As in FiltersOf, a read that throws ends the loop, and the lengths gathered so far are
    // returned.
    if (!list->Get(context, i).ToLocal(&entry)) break;
    lengths.push_back(UintOf(entry));
  }
  return lengths;
}

// [[status, length, transferred]...]
v8::Local<v8::Value> PacketsToV8(v8::Isolate* isolate, v8::Local<v8::Context> context,
                                 const std::vector<device::mojom::UsbIsochronousPacketPtr>& packets) {
  // Each packet becomes a three-element array rather than an object, so the order of the elements
  // is part of the contract. A packet with kShortPacket, length 64 and 10 bytes transferred
  // becomes ["ok", 64, 10].
  return ListOf(isolate, context, packets, [&](const device::mojom::UsbIsochronousPacket& p) {
    v8::Local<v8::Array> entry = v8::Array::New(isolate);
    entry->Set(context, 0, bindings::V8String(isolate, StatusName(p.status))).Check();
    entry->Set(context, 1, Uint(isolate, p.length)).Check();
    entry->Set(context, 2, Uint(isolate, p.transferred_length)).Check();
    return entry;
  });
}

// device.isochronousTransferIn(endpoint, lengths, done(ArrayBuffer, packets))
void DeviceIsochronousIn(const v8::FunctionCallbackInfo<v8::Value>& info) {
  DEVICE_OR_RETURN(2);
  usb->IsochronousTransferIn(
      static_cast<uint8_t>(UintOf(info[0])), LengthsOf(info[1]), 0,
      base::BindOnce(
          [](std::shared_ptr<Reply> reply, const std::vector<uint8_t>& data,
             std::vector<device::mojom::UsbIsochronousPacketPtr> packets) {
            // There is no status for the transfer as a whole: one buffer is passed for all the
            // packets, and each packet entry carries its own status.
            reply->Run([&](v8::Isolate* isolate, v8::Local<v8::Context> context) {
              return Values{BytesToV8(isolate, data), PacketsToV8(isolate, context, packets)};
            });
          },
          reply));
}
// device.isochronousTransferOut(endpoint, data, lengths, done(packets))
void DeviceIsochronousOut(const v8::FunctionCallbackInfo<v8::Value>& info) {
  // done is the fourth argument here, because both the data and the packet lengths come before it.
  DEVICE_OR_RETURN(3);
  usb->IsochronousTransferOut(
      static_cast<uint8_t>(UintOf(info[0])), BytesOf(info[1]), LengthsOf(info[2]), 0,
      base::BindOnce(
          [](std::shared_ptr<Reply> reply,
             std::vector<device::mojom::UsbIsochronousPacketPtr> packets) {
            reply->Run([&](v8::Isolate* isolate, v8::Local<v8::Context> context) {
              return Values{PacketsToV8(isolate, context, packets)};
            });
          },
          reply));
}

#undef DEVICE_OR_RETURN

// native.connect(guid, onGone): an object driving the device, or null.
void Connect(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  // Failure is reported by returning null at once, not through onGone, which is never wrapped in
  // that case.
  mojom::WebUsbService* service = ServiceOf(isolate);
  if (!service || !info[0]->IsString() || !info[1]->IsFunction()) {
    info.GetReturnValue().SetNull();
    return;
  }
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  auto device = std::make_unique<Device>(isolate, info[1]);
  // GetDevice is given no reply callback, so nothing here says whether the guid was found. If the
  // far end drops the receiver, the pipe disconnects and the script hears of it through onGone.
  service->GetDevice(bindings::ToStdString(isolate, info[0]), device->BindNewPipe());
  // Ownership of the Device passes to the new script object. Moving the unique_ptr does not move
  // the Device itself, so the pointer held by the disconnect handler stays valid. BindNewPipe has
  // to come first, since device is empty after the move.
  info.GetReturnValue().Set(NewOwningObject(isolate, context,
                                             {
                                                 {"open", DeviceOpen},
                                                 {"close", DeviceClose},
                                                 {"selectConfiguration", DeviceSelectConfiguration},
                                                 {"claimInterface", DeviceClaimInterface},
                                                 {"releaseInterface", DeviceReleaseInterface},
                                                 {"selectAlternateInterface", DeviceSelectAlternate},
                                                 {"reset", DeviceReset},
                                                 {"clearHalt", DeviceClearHalt},
                                                 {"controlTransferIn", DeviceControlTransferIn},
                                                 {"controlTransferOut", DeviceControlTransferOut},
                                                 {"transferIn", DeviceTransferIn},
                                                 {"transferOut", DeviceTransferOut},
                                                 {"isochronousTransferIn", DeviceIsochronousIn},
                                                 {"isochronousTransferOut", DeviceIsochronousOut},
                                             },
                                             std::move(device)));
}

// Shared by GetDevices and RequestDevice, so both answer with an array of devices whichever
// service call supplied it.
base::OnceCallback<void(std::vector<device::mojom::UsbDeviceInfoPtr>)> DevicesReply(
    std::shared_ptr<Reply> reply) {
  return base::BindOnce(
      [](std::shared_ptr<Reply> reply, std::vector<device::mojom::UsbDeviceInfoPtr> devices) {
        reply->Run([&](v8::Isolate* isolate, v8::Local<v8::Context> context) {
          return Values{DevicesToV8(isolate, context, devices)};
        });
      },
      reply);
}

// native.getDevices(done(list))
void GetDevices(const v8::FunctionCallbackInfo<v8::Value>& info) {
  std::shared_ptr<Reply> reply = MakeScriptReply(info, 0);
  mojom::WebUsbService* service = ServiceOf(info.GetIsolate());
  // Without a service the reply is run by hand with an empty list, so the script still gets its
  // answer and sees no devices.
  if (!service) return DevicesReply(reply).Run({});
  service->GetDevices(DevicesReply(reply));
}

// native.requestDevice(filters, exclusionFilters, done(list of at most one))
void RequestDevice(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  std::shared_ptr<Reply> reply = MakeScriptReply(info, 2);
  mojom::WebUsbService* service = ServiceOf(isolate);
  // Answers with the same empty list as GetDevices, which means the script cannot tell a missing
  // service from a request that ended with no device.
  if (!service) return DevicesReply(reply).Run({});
  auto options = std::make_unique<mojom::WebUsbRequestDeviceOptions>();
  // Both lists go through the same reader, so an absent or non-array argument simply means no
  // filters of that kind.
  options->filters = FiltersOf(isolate, info[0]);
  options->exclusion_filters = FiltersOf(isolate, info[1]);
  service->GetPermission(std::move(options), DevicesReply(reply));
}

// native.forget(guid, done)
void Forget(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  std::shared_ptr<Reply> reply = MakeScriptReply(info, 1);
  mojom::WebUsbService* service = ServiceOf(isolate);
  // done is called even when there is nothing to forget, so a script waiting on it is not left
  // hanging. It gets no values and so no sign that the request was skipped.
  if (!service || !info[0]->IsString()) return reply->Run(NoValues);
  service->ForgetDevice(bindings::ToStdString(isolate, info[0]),
                        DoneReply(reply));
}

// The devices' comings and goings for one context's script half.
class DeviceListener : public HostListener<UsbHost> {
 public:
  using HostListener::HostListener;

  // The full description is sent for a removal as well as an arrival, so the script can match the
  // device by its guid in both cases.
  void OnDeviceChange(bool added, const device::mojom::UsbDeviceInfo& device) override {
    reply_.Run([&](v8::Isolate* isolate, v8::Local<v8::Context> context) {
      return Values{bindings::V8String(isolate, added ? "connect" : "disconnect"),
                    DeviceToV8(isolate, context, device)};
    });
  }

  void OnUsbHostGone() override { Leave(); }

 private:
  // Being private, the destructor keeps a listener off the stack and stops outside code from
  // deleting it through this type. Its lifetime is left to HostListener.
  ~DeviceListener() override = default;
};

// native.listen(fn): fn hears (kind, device) from now on.
void Listen(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  UsbHost* host = HostOf(isolate);
  // Without a host or a function this returns silently, and the script is not told that no events
  // will come.
  if (!host || !info[0]->IsFunction()) return;
  // The pointer is not kept because the listener is not owned here. Each call makes a new one with
  // no check for an earlier one, so the script should listen once per context.
  new DeviceListener(isolate, info[0], host);
}

}  // namespace

void InstallUsb(v8::Local<v8::Context> context) {
  // The keys are the names the script half uses to reach these functions, so they must change
  // together with the script.
  InstallNativeHalf(context, kUsbHalf,
                    {
                        {"getDevices", GetDevices},
                        {"requestDevice", RequestDevice},
                        {"connect", Connect},
                        {"forget", Forget},
                        {"listen", Listen},
                    },
                    kGlobals, std::size(kGlobals));
}

namespace custom {

void Navigator_usb_Getter(const v8::FunctionCallbackInfo<v8::Value>& info) {
  ReturnNavigatorExport(info, kUsbHalf, "usb");
}

}  // namespace custom

}  // namespace blink
