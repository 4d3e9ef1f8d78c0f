// The native half of Web Bluetooth: calls on the frame's Web Bluetooth
// service. The script half (bluetooth_script.cc) makes the web's objects,
// promises and events from these callbacks; nothing here is reachable by
// the page directly.
#include "blink/renderer/modules/bluetooth/bluetooth_bindings.h"

#include <cstring>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/functional/bind.h"
#include "blink/bindings/v8_custom.h"
#include "blink/renderer/bindings/core/script_half.h"
#include "blink/renderer/modules/script_reply.h"
#include "blink/renderer/bindings/core/script_state.h"
#include "blink/renderer/bindings/core/v8_binding.h"
#include "blink/renderer/bindings/core/v8_binding_helpers.h"
#include "blink/renderer/core/frame/frame_client.h"
#include "blink/renderer/core/frame/local_dom_window.h"
#include "blink/renderer/core/frame/local_frame.h"
#include "blink/renderer/core/frame/navigator.h"
#include "blink/renderer/core/script/run_in_context.h"
#include "blink/renderer/modules/bluetooth/bluetooth_host.h"
#include "blink/renderer/modules/bluetooth/bluetooth_script.h"

namespace blink {

namespace {

// Carries calls from the Web Bluetooth script to the frame's service and brings the answers back
// as V8 values. A function that answers later first wraps its callback argument in a ScriptReply,
// then finds the service through window, frame, client and host, and gives the service a bound
// callback that holds the reply. With no service it still answers through that reply, so the
// promise waiting in the script is settled. Reports nobody asked for go another way, from the host
// through a ReportListener made by listen(). InstallBluetooth ties these functions to the names
// the script calls, along with the class names listed here.
const char* const kGlobals[] = {"Bluetooth",
                                "BluetoothDevice",
                                "BluetoothRemoteGATTServer",
                                "BluetoothRemoteGATTService",
                                "BluetoothRemoteGATTCharacteristic",
                                "BluetoothRemoteGATTDescriptor",
                                "BluetoothCharacteristicProperties",
                                "BluetoothUUID"};

// InstallBluetooth and the navigator getter must both pass this same object, since the getter
// looks for an export of the half that was installed.
const bindings::ScriptHalf kBluetoothHalf = {"bluetooth", kBluetoothScript,
                                             "kestrune:bluetooth-native", "kestrune:bluetooth"};

using Values = ScriptReply::Values;

using Reply = ScriptReply;


// Any link of the chain may be missing: no current window, a window that has lost its frame, or a
// frame without a client. Each of these gives null, so callers must test the result. The host is
// looked up afresh for each call instead of being kept, so a frame that has gone away is noticed
// at the next call.
BluetoothHost* HostOf(v8::Isolate* isolate) {
  LocalDOMWindow* window = bindings::CurrentWindow(isolate);
  LocalFrame* frame = window ? window->frame() : nullptr;
  return frame && frame->client() ? frame->client()->GetBluetoothHost() : nullptr;
}

// Null means either that there is no host or that the host has no service at present; callers
// treat both alike. The pointer is borrowed for the current call and should not be stored.
mojom::WebBluetoothService* ServiceOf(v8::Isolate* isolate) {
  BluetoothHost* host = HostOf(isolate);
  return host ? host->service() : nullptr;
}

// Returns a plain Value, not a String, so the result can stand beside undefined or null in a
// conditional expression and go straight into a Values list.
v8::Local<v8::Value> Str(v8::Isolate* isolate, const std::string& text) {
  return bindings::V8String(isolate, text);
}

// Does not convert: a number or an object becomes an empty string instead of being passed through
// toString(), so no page code runs here. The ids in the native calls are read this way.
std::string StringOf(v8::Isolate* isolate, v8::Local<v8::Value> value) {
  return value->IsString() ? bindings::ToStdString(isolate, value) : std::string();
}

// Keeps "not given" apart from "given but empty". The script sends null for the UUID when the page
// named none, which becomes nullopt here, while a string of length zero stays a value.
std::optional<std::string> OptionalStringOf(v8::Isolate* isolate, v8::Local<v8::Value> value) {
  if (!value->IsString()) return std::nullopt;
  return bindings::ToStdString(isolate, value);
}

// Reading a property can run a getter, and a getter can throw. ToLocal then reports failure and
// the caller sees undefined, the same as for a missing key or for something that is not an object.
v8::Local<v8::Value> Get(v8::Isolate* isolate, v8::Local<v8::Value> object, const char* key) {
  if (!object->IsObject()) return v8::Undefined(isolate);
  v8::Local<v8::Value> value;
  if (!object.As<v8::Object>()
           ->Get(isolate->GetCurrentContext(), bindings::V8String(isolate, key))
           .ToLocal(&value))
    return v8::Undefined(isolate);
  return value;
}

// Entries that are not strings are dropped, so the result can be shorter than the list: ["a", 5,
// "b"] gives {"a", "b"}. Anything but an array gives an empty vector.
std::vector<std::string> StringsOf(v8::Isolate* isolate, v8::Local<v8::Value> value) {
  std::vector<std::string> out;
  if (!value->IsArray()) return out;
  v8::Local<v8::Array> list = value.As<v8::Array>();
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  // The length is read again on each round because reading an entry may run script that changes
  // the list.
  for (uint32_t i = 0; i < list->Length(); ++i) {
    v8::Local<v8::Value> entry;
    if (list->Get(context, i).ToLocal(&entry) && entry->IsString())
      out.push_back(bindings::ToStdString(isolate, entry));
  }
  return out;
}

// Copies the bytes into memory that the new array owns. The service's callbacks hand over their
// vectors by const reference, so an array that pointed into one of them would outlive its data.
v8::Local<v8::Value> Bytes(v8::Isolate* isolate, const std::vector<uint8_t>& bytes) {
  std::unique_ptr<v8::BackingStore> store = v8::ArrayBuffer::NewBackingStore(isolate, bytes.size());
  // An empty vector may have a null data(), and memcpy must not be given a null pointer even for
  // zero bytes.
  if (!bytes.empty()) std::memcpy(store->Data(), bytes.data(), bytes.size());
  // The buffer takes over the store, so the length of the view below has to come from the vector.
  v8::Local<v8::ArrayBuffer> buffer = v8::ArrayBuffer::New(isolate, std::move(store));
  return v8::Uint8Array::New(buffer, 0, bytes.size());
}

// The enum crosses to script as its bare number, which the script half uses as an index into its
// RESULTS table: 0 is success and 7 becomes a SecurityError about optionalServices. The order of
// the enum and the order of that table must therefore change together. A number past the end of
// the table is shown as entry 13, an unknown failure.
v8::Local<v8::Value> Result(v8::Isolate* isolate, mojom::WebBluetoothResult result) {
  return v8::Integer::New(isolate, static_cast<int>(result));
}

// Builds the {id, name} object that deviceFor() in the script half reads. The id is the key under
// which the script finds the one BluetoothDevice it keeps for a device, so the same device must
// come with the same id each time.
v8::Local<v8::Value> DeviceToV8(v8::Isolate* isolate, v8::Local<v8::Context> context,
                                const mojom::WebBluetoothDevice& device) {
  v8::Local<v8::Object> object = v8::Object::New(isolate);
  object->Set(context, Str(isolate, "id"), Str(isolate, device.id)).Check();
  // A device without a name gets undefined, not null or an empty string. The script replaces a
  // name it already knows unless the new one is undefined, so null here would wipe out a known
  // name. The cast gives both arms of the conditional the same type.
  object->Set(context, Str(isolate, "name"),
              device.name ? Str(isolate, *device.name) : v8::Undefined(isolate).As<v8::Value>())
      .Check();
  return object;
}

// Calls with no service answer at once: the frame has no way to the
// browser (it is going away).
void NoService(const std::shared_ptr<Reply>& reply) {
  // The second value is there for functions whose callback also takes a device, list or bytes;
  // callbacks that take just a result ignore it. Null is enough, because the script looks at the
  // result before it touches the second value.
  reply->Run([](v8::Isolate* isolate, v8::Local<v8::Context>) {
    return Values{Result(isolate, mojom::WebBluetoothResult::kChooserNotShown),
                  v8::Null(isolate)};
  });
}

// native.getAvailability(done): done(bool)
void GetAvailability(const v8::FunctionCallbackInfo<v8::Value>& info) {
  // The number is the position of the callback among the script's arguments, here the first. It
  // has to follow the argument order given above each function. The reply is made before the
  // service is looked up so that both paths below can answer.
  std::shared_ptr<Reply> reply = MakeScriptReply(info, 0);
  mojom::WebBluetoothService* service = ServiceOf(info.GetIsolate());
  // NoService() does not fit here: the script resolves its promise with the first value as it
  // comes, so a result number would be taken for the answer. No service simply means not
  // available.
  if (!service) {
    reply->Run([](v8::Isolate* isolate, v8::Local<v8::Context>) {
      return Values{v8::False(isolate)};
    });
    return;
  }
  // The bound callback shares ownership of the reply, which keeps it alive after this function has
  // returned and until the service answers or drops the callback.
  service->GetAvailability(base::BindOnce(
      [](std::shared_ptr<Reply> reply, bool available) {
        reply->Run([available](v8::Isolate* isolate, v8::Local<v8::Context>) {
          return Values{v8::Boolean::New(isolate, available)};
        });
      },
      reply));
}

// native.requestDevice({filters, optionalServices, acceptAllDevices}, done):
// done(result, device or null). The script half has checked and
// canonicalised the options.
void RequestDevice(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  // The options object is argument 0, so the callback is argument 1.
  std::shared_ptr<Reply> reply = MakeScriptReply(info, 1);
  auto options = std::make_unique<mojom::WebBluetoothRequestDeviceOptions>();
  // If the first argument is not an object, Get() gives undefined and the filter list stays empty.
  v8::Local<v8::Value> filters = Get(isolate, info[0], "filters");
  if (filters->IsArray()) {
    v8::Local<v8::Array> list = filters.As<v8::Array>();
    v8::Local<v8::Context> context = isolate->GetCurrentContext();
    for (uint32_t i = 0; i < list->Length(); ++i) {
      v8::Local<v8::Value> entry;
      // A failed read means V8 has an exception pending. Returning lets it reach the script, where
      // the native call runs inside a Promise executor, so it turns into a rejection and no reply
      // is needed.
      if (!list->Get(context, i).ToLocal(&entry)) return;
      // Each script entry becomes one filter in the same order. For example {services: [],
      // namePrefix: "Foo"} gives no services, no name and the prefix "Foo"; the missing name stays
      // nullopt and does not become an empty name to match.
      auto filter = std::make_unique<mojom::WebBluetoothLeScanFilter>();
      filter->services = StringsOf(isolate, Get(isolate, entry, "services"));
      filter->name = OptionalStringOf(isolate, Get(isolate, entry, "name"));
      filter->name_prefix = OptionalStringOf(isolate, Get(isolate, entry, "namePrefix"));
      options->filters.push_back(std::move(filter));
    }
  }
  options->optional_services = StringsOf(isolate, Get(isolate, info[0], "optionalServices"));
  // A missing key is undefined, which reads as false, so accepting every device has to be asked
  // for outright.
  options->accept_all_devices = Get(isolate, info[0], "acceptAllDevices")->BooleanValue(isolate);
  mojom::WebBluetoothService* service = ServiceOf(isolate);
  if (!service) return NoService(reply);
  // The options are moved into the call and must not be read after it.
  service->RequestDevice(
      std::move(options),
      base::BindOnce(
          [](std::shared_ptr<Reply> reply, mojom::WebBluetoothResult result,
             mojom::WebBluetoothDevicePtr device) {
            // This function captures the callback's own parameters by reference, as the other list
            // and device replies do. It relies on Run() calling it before returning; if Run() ever
            // put the work off, result and device would be gone.
            reply->Run([&](v8::Isolate* isolate, v8::Local<v8::Context> context) {
              // The device can be null, for one when the request failed. The script needs both a
              // result of 0 and a device; a result of 0 with null is reported as result 1, the
              // cancelled chooser.
              return Values{Result(isolate, result),
                            device ? DeviceToV8(isolate, context, *device)
                                   : v8::Null(isolate).As<v8::Value>()};
            });
          },
          reply));
}

// native.getDevices(done): done(array of devices)
void GetDevices(const v8::FunctionCallbackInfo<v8::Value>& info) {
  std::shared_ptr<Reply> reply = MakeScriptReply(info, 0);
  mojom::WebBluetoothService* service = ServiceOf(info.GetIsolate());
  // The script maps over the list without looking at a result code, so having no service must
  // still produce an array, here an empty one.
  if (!service) {
    reply->Run([](v8::Isolate* isolate, v8::Local<v8::Context>) {
      return Values{v8::Array::New(isolate)};
    });
    return;
  }
  service->GetDevices(base::BindOnce(
      [](std::shared_ptr<Reply> reply, std::vector<mojom::WebBluetoothDevicePtr> devices) {
        reply->Run([&](v8::Isolate* isolate, v8::Local<v8::Context> context) {
          v8::Local<v8::Array> list = v8::Array::New(isolate);
          // The index is counted apart from the loop so that skipped null entries leave no holes:
          // {A, null, B} becomes [A, B] at 0 and 1. A hole would be left out by the script's map()
          // and show up as a gap in the page's array.
          uint32_t index = 0;
          for (const auto& device : devices) {
            if (device) list->Set(context, index++, DeviceToV8(isolate, context, *device)).Check();
          }
          return Values{list};
        });
      },
      reply));
}

// Replies carrying only a result.
base::OnceCallback<void(mojom::WebBluetoothResult)> ResultReply(std::shared_ptr<Reply> reply) {
  // Shared by connect, the two write calls and startNotifications, whose script callbacks read
  // nothing but the number. The returned callback can be run once, and it holds the reply until
  // then.
  return base::BindOnce(
      [](std::shared_ptr<Reply> reply, mojom::WebBluetoothResult result) {
        reply->Run([result](v8::Isolate* isolate, v8::Local<v8::Context>) {
          return Values{Result(isolate, result)};
        });
      },
      reply);
}

// native.connect(deviceId, done): done(result)
void Connect(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  std::shared_ptr<Reply> reply = MakeScriptReply(info, 1);
  mojom::WebBluetoothService* service = ServiceOf(isolate);
  if (!service) return NoService(reply);
  // Success is just the number 0; no connection object comes back. The script half marks the
  // server as connected, and does so only if no disconnect() or forget() came while this call was
  // under way.
  service->RemoteServerConnect(StringOf(isolate, info[0]), ResultReply(reply));
}

// native.disconnect(deviceId)
void Disconnect(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  // There is no callback to answer, so a missing service is passed over silently. The script does
  // not wait for the browser: it marks the server as disconnected and fires the event itself right
  // after this call.
  if (mojom::WebBluetoothService* service = ServiceOf(isolate))
    service->RemoteServerDisconnect(StringOf(isolate, info[0]));
}

// native.forget(deviceId, done)
void Forget(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  std::shared_ptr<Reply> reply = MakeScriptReply(info, 1);
  mojom::WebBluetoothService* service = ServiceOf(isolate);
  // The script has already dropped the device from its own map before it calls here, and it
  // resolves with undefined whatever arrives. An answer without values is therefore enough, but it
  // must come, or the promise from forget() would stay pending.
  if (!service) return reply->Run(NoValues);
  service->ForgetDevice(StringOf(isolate, info[0]),
                        DoneReply(reply));
}

// native.getPrimaryServices(deviceId, single, uuid or null, done):
// done(result, [{id, uuid}])
void GetPrimaryServices(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  // Three arguments come before the callback: the device id, the single flag and the UUID.
  std::shared_ptr<Reply> reply = MakeScriptReply(info, 3);
  mojom::WebBluetoothService* service = ServiceOf(isolate);
  if (!service) return NoService(reply);
  // The single flag goes on to the service, and the answer is a list either way; the script takes
  // the first entry when it asked for one. A null UUID arrives as nullopt and means the page did
  // not narrow the search.
  service->RemoteServerGetPrimaryServices(
      StringOf(isolate, info[0]), info[1]->BooleanValue(isolate),
      OptionalStringOf(isolate, info[2]),
      base::BindOnce(
          [](std::shared_ptr<Reply> reply, mojom::WebBluetoothResult result,
             std::vector<mojom::WebBluetoothRemoteGATTServicePtr> services) {
            reply->Run([&](v8::Isolate* isolate, v8::Local<v8::Context> context) {
              // The list is made for failures too, so the second value has the same type whatever
              // the result. The script ignores it when the result is not 0.
              v8::Local<v8::Array> list = v8::Array::New(isolate);
              uint32_t index = 0;
              for (const auto& service : services) {
                if (!service) continue;
                v8::Local<v8::Object> object = v8::Object::New(isolate);
                // The instance id is what the script sends back as the first argument of
                // getCharacteristics. The UUID cannot take its place, because a device may offer
                // several services with the same UUID.
                object->Set(context, Str(isolate, "id"), Str(isolate, service->instance_id)).Check();
                object->Set(context, Str(isolate, "uuid"), Str(isolate, service->uuid)).Check();
                list->Set(context, index++, object).Check();
              }
              return Values{Result(isolate, result), list};
            });
          },
          reply));
}

// native.getCharacteristics(serviceId, single, uuid or null, done):
// done(result, [{id, uuid, properties}])
void GetCharacteristics(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  std::shared_ptr<Reply> reply = MakeScriptReply(info, 3);
  mojom::WebBluetoothService* service = ServiceOf(isolate);
  if (!service) return NoService(reply);
  // The first argument is the service's instance id from getPrimaryServices, not the device id.
  service->RemoteServiceGetCharacteristics(
      StringOf(isolate, info[0]), info[1]->BooleanValue(isolate),
      OptionalStringOf(isolate, info[2]),
      base::BindOnce(
          [](std::shared_ptr<Reply> reply, mojom::WebBluetoothResult result,
             std::vector<mojom::WebBluetoothRemoteGATTCharacteristicPtr> characteristics) {
            reply->Run([&](v8::Isolate* isolate, v8::Local<v8::Context> context) {
              v8::Local<v8::Array> list = v8::Array::New(isolate);
              uint32_t index = 0;
              for (const auto& characteristic : characteristics) {
                if (!characteristic) continue;
                v8::Local<v8::Object> object = v8::Object::New(isolate);
                // This id is the key for later reads, writes and notifications, and it is also the
                // id the script uses to match a reported value to its object.
                object->Set(context, Str(isolate, "id"), Str(isolate, characteristic->instance_id))
                    .Check();
                object->Set(context, Str(isolate, "uuid"), Str(isolate, characteristic->uuid))
                    .Check();
                // The properties travel as one number of flag bits, which the script tests one at
                // a time. For example 10 is 2 + 8, so read and write are true while notify (16) is
                // false.
                object->Set(context, Str(isolate, "properties"),
                            v8::Integer::NewFromUnsigned(isolate, characteristic->properties))
                    .Check();
                list->Set(context, index++, object).Check();
              }
              return Values{Result(isolate, result), list};
            });
          },
          reply));
}

// native.readValue(characteristicId, done): done(result, Uint8Array)
void ReadValue(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  std::shared_ptr<Reply> reply = MakeScriptReply(info, 1);
  mojom::WebBluetoothService* service = ServiceOf(isolate);
  if (!service) return NoService(reply);
  service->RemoteCharacteristicReadValue(
      StringOf(isolate, info[0]),
      base::BindOnce(
          [](std::shared_ptr<Reply> reply, mojom::WebBluetoothResult result,
             const std::vector<uint8_t>& value) {
            // The vector belongs to the caller of this callback, so its bytes are copied while the
            // callback runs. An array is sent along with a failure too; the script checks the
            // result before it uses the bytes.
            reply->Run([&](v8::Isolate* isolate, v8::Local<v8::Context>) {
              return Values{Result(isolate, result), Bytes(isolate, value)};
            });
          },
          reply));
}

// native.writeValue(characteristicId, bytes, type, done): done(result)
void WriteValue(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  std::shared_ptr<Reply> reply = MakeScriptReply(info, 3);
  std::vector<uint8_t> data;
  // Only views count: a bare ArrayBuffer is not a view and would leave the data empty. The script
  // half wraps the page's value in a fresh Uint8Array before calling, and it has already turned
  // away values over 512 bytes.
  if (info[1]->IsArrayBufferView()) {
    v8::Local<v8::ArrayBufferView> view = info[1].As<v8::ArrayBufferView>();
    // The length is that of the view, not of the buffer behind it: a 4-byte view at offset 2 of a
    // 16-byte buffer gives 4 bytes. The vector must have its full size before the copy, since
    // CopyContents writes into existing memory.
    data.resize(view->ByteLength());
    if (!data.empty()) view->CopyContents(data.data(), data.size());
  }
  // Anything that is not a 32-bit integer counts as 2, the type the script sends for the plain
  // writeValue().
  const int type = info[2]->IsInt32() ? info[2].As<v8::Int32>()->Value() : 2;
  mojom::WebBluetoothService* service = ServiceOf(isolate);
  if (!service) return NoService(reply);
  // Type 0 comes from writeValueWithResponse() and 1 from writeValueWithoutResponse(). Every other
  // number, such as 2, leaves the choice open with kAny.
  service->RemoteCharacteristicWriteValue(
      StringOf(isolate, info[0]), data,
      type == 0   ? mojom::WebBluetoothWriteType::kWithResponse
      : type == 1 ? mojom::WebBluetoothWriteType::kWithoutResponse
                  : mojom::WebBluetoothWriteType::kAny,
      ResultReply(reply));
}

// native.startNotifications(characteristicId, done): done(result)
void StartNotifications(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  std::shared_ptr<Reply> reply = MakeScriptReply(info, 1);
  mojom::WebBluetoothService* service = ServiceOf(isolate);
  if (!service) return NoService(reply);
  // The reply tells only whether notifications were started. The values themselves arrive later
  // through ReportListener::OnValueChanged, for as long as the script still knows the
  // characteristic.
  service->RemoteCharacteristicStartNotifications(StringOf(isolate, info[0]), ResultReply(reply));
}

// native.stopNotifications(characteristicId, done): done()
void StopNotifications(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  std::shared_ptr<Reply> reply = MakeScriptReply(info, 1);
  mojom::WebBluetoothService* service = ServiceOf(isolate);
  // The script resolves with the characteristic whatever values it gets, so the result sent from
  // here goes unread and the promise still settles.
  if (!service) return NoService(reply);
  service->RemoteCharacteristicStopNotifications(
      StringOf(isolate, info[0]),
      base::BindOnce(
          [](std::shared_ptr<Reply> reply) {
            // The service gives no result for stopping, so there is nothing to pass on but the
            // fact that it is done.
            reply->Run(NoValues);
          },
          reply));
}

// The browser's reports for one context's script half, as long as the
// frame's host lives.
class ReportListener : public HostListener<BluetoothHost> {
 public:
  using HostListener::HostListener;

  // Unlike the replies above, which answer one call, reply_ is run again for each report. The
  // first value names the kind of report and must match the strings that the script's listen
  // callback compares with. A report for a device the script has already marked as disconnected
  // changes nothing there, so no second event is fired.
  void OnServerDisconnected(const std::string& device_id) override {
    reply_.Run([&](v8::Isolate* isolate, v8::Local<v8::Context>) {
      return Values{Str(isolate, "disconnected"), Str(isolate, device_id)};
    });
  }

  void OnValueChanged(const std::string& characteristic_id,
                      const std::vector<uint8_t>& value) override {
    // The script looks the id up among the characteristics it has handed to the page and ignores
    // an unknown one. Ids are removed there when the connection ends, so a value that comes late
    // reaches no object.
    reply_.Run([&](v8::Isolate* isolate, v8::Local<v8::Context>) {
      // Each listener makes its own copy of the bytes, so a page that changes its array does not
      // change what another context of the frame sees.
      return Values{Str(isolate, "value"), Str(isolate, characteristic_id), Bytes(isolate, value)};
    });
  }

  // The host can go before the script context does, so the listener cannot wait for the context to
  // end before it lets go of the host.
  void OnBluetoothHostGone() override { Leave(); }

 private:
  // Being private, the destructor keeps the listener off the stack and out of smart pointers that
  // delete from outside; it has to be made with new, and its end is left to the class and its
  // base.
  ~ReportListener() override = default;
};

// native.getDescriptors(characteristicId, single, uuid or null, done):
// done(result, [{id, uuid}])
void GetDescriptors(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  std::shared_ptr<Reply> reply = MakeScriptReply(info, 3);
  mojom::WebBluetoothService* service = ServiceOf(isolate);
  if (!service) return NoService(reply);
  // Works on the characteristic's id. As with services and characteristics, single does not change
  // the shape of the answer, and a null UUID asks for every descriptor.
  service->RemoteCharacteristicGetDescriptors(
      StringOf(isolate, info[0]), info[1]->BooleanValue(isolate),
      OptionalStringOf(isolate, info[2]),
      base::BindOnce(
          [](std::shared_ptr<Reply> reply, mojom::WebBluetoothResult result,
             std::vector<mojom::WebBluetoothRemoteGATTDescriptorPtr> descriptors) {
            reply->Run([&](v8::Isolate* isolate, v8::Local<v8::Context> context) {
              v8::Local<v8::Array> list = v8::Array::New(isolate);
              uint32_t index = 0;
              for (const auto& descriptor : descriptors) {
                // Null entries are skipped before the index moves on, so the script's array has no
                // gaps.
                if (!descriptor) continue;
                v8::Local<v8::Object> object = v8::Object::New(isolate);
                // readDescriptor and writeDescriptor take this id; descriptors have ids of their
                // own and are not addressed through their characteristic.
                object->Set(context, Str(isolate, "id"), Str(isolate, descriptor->instance_id))
                    .Check();
                object->Set(context, Str(isolate, "uuid"), Str(isolate, descriptor->uuid)).Check();
                list->Set(context, index++, object).Check();
              }
              return Values{Result(isolate, result), list};
            });
          },
          reply));
}

// native.readDescriptor(descriptorId, done): done(result, Uint8Array)
void ReadDescriptor(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  std::shared_ptr<Reply> reply = MakeScriptReply(info, 1);
  mojom::WebBluetoothService* service = ServiceOf(isolate);
  if (!service) return NoService(reply);
  service->RemoteDescriptorReadValue(
      StringOf(isolate, info[0]),
      base::BindOnce(
          [](std::shared_ptr<Reply> reply, mojom::WebBluetoothResult result,
             const std::vector<uint8_t>& value) {
            // The same shape as a characteristic's value, but the script only stores it on the
            // descriptor and fires no event.
            reply->Run([&](v8::Isolate* isolate, v8::Local<v8::Context>) {
              return Values{Result(isolate, result), Bytes(isolate, value)};
            });
          },
          reply));
}

// native.writeDescriptor(descriptorId, bytes, done): done(result)
void WriteDescriptor(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  // There is no write type for descriptors, so the callback sits at index 2 and not at 3 as in
  // WriteValue.
  std::shared_ptr<Reply> reply = MakeScriptReply(info, 2);
  std::vector<uint8_t> data;
  if (info[1]->IsArrayBufferView()) {
    v8::Local<v8::ArrayBufferView> view = info[1].As<v8::ArrayBufferView>();
    // Only the part of the buffer that the view covers is copied, and the vector is sized first
    // because the copy does not grow it. A view of length zero gives an empty write.
    data.resize(view->ByteLength());
    if (!data.empty()) view->CopyContents(data.data(), data.size());
  }
  mojom::WebBluetoothService* service = ServiceOf(isolate);
  if (!service) return NoService(reply);
  service->RemoteDescriptorWriteValue(StringOf(isolate, info[0]), data, ResultReply(reply));
}

// native.hasUserActivation(): whether the page's window was just used by
// the person (a click, a key).
void HasUserActivation(const v8::FunctionCallbackInfo<v8::Value>& info) {
  // Answers directly through the return value and not through a callback, because requestDevice()
  // must decide within the page's own call, before it asks for a chooser.
  LocalDOMWindow* window = bindings::CurrentWindow(info.GetIsolate());
  LocalFrame* frame = window ? window->frame() : nullptr;
  // No window or no frame counts as no activation, and the script then rejects the request with a
  // SecurityError.
  info.GetReturnValue().Set(frame && frame->HasTransientUserActivation());
}

// native.listen(fn): fn hears ("disconnected", deviceId) and ("value",
// characteristicId, bytes) from now on.
void Listen(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  BluetoothHost* host = HostOf(isolate);
  // Without a host there is nobody to hear from, so the call does nothing and throws nothing; the
  // script's objects still work but get no reports.
  if (!host || !info[0]->IsFunction()) return;
  // The pointer is not kept, because the listener looks after its own lifetime. Each call makes
  // another listener, which would deliver every report once more, so the script calls listen() a
  // single time when it starts.
  new ReportListener(isolate, info[0], host);
}

}  // namespace

// The names here are the members of `native` that the script half calls, so a renamed entry must
// be renamed there as well, and each function must keep the argument order of its script caller.
// The names in kGlobals must likewise match members of the object the script returns. The array is
// passed as a pointer, so its length goes along with it.
void InstallBluetooth(v8::Local<v8::Context> context) {
  InstallNativeHalf(context, kBluetoothHalf,
                    {
                        {"getAvailability", GetAvailability},
                        {"requestDevice", RequestDevice},
                        {"getDevices", GetDevices},
                        {"connect", Connect},
                        {"disconnect", Disconnect},
                        {"forget", Forget},
                        {"getPrimaryServices", GetPrimaryServices},
                        {"getCharacteristics", GetCharacteristics},
                        {"readValue", ReadValue},
                        {"writeValue", WriteValue},
                        {"startNotifications", StartNotifications},
                        {"stopNotifications", StopNotifications},
                        {"getDescriptors", GetDescriptors},
                        {"readDescriptor", ReadDescriptor},
                        {"writeDescriptor", WriteDescriptor},
                        {"hasUserActivation", HasUserActivation},
                        {"listen", Listen},
                    },
                    kGlobals, std::size(kGlobals));
}

namespace custom {

// The name is the lower-case `bluetooth` member of the script's returned object, which is the
// single instance made there, and not the `Bluetooth` class that is listed among the globals.
void Navigator_bluetooth_Getter(const v8::FunctionCallbackInfo<v8::Value>& info) {
  ReturnNavigatorExport(info, kBluetoothHalf, "bluetooth");
}

}  // namespace custom

}  // namespace blink
