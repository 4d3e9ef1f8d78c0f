// The native half of the WebHID API: calls on the frame's HID service and
// the reports of open devices. The script half (hid_script.cc) makes the
// web's objects, promises and events from these callbacks; nothing here is
// reachable by the page directly.
#include "blink/renderer/modules/hid/hid_bindings.h"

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
#include "blink/renderer/modules/native_values.h"
#include "blink/renderer/modules/script_reply.h"
#include "blink/renderer/bindings/core/script_state.h"
#include "blink/renderer/bindings/core/v8_binding.h"
#include "blink/renderer/bindings/core/v8_binding_helpers.h"
#include "blink/renderer/core/frame/frame_client.h"
#include "blink/renderer/core/frame/local_dom_window.h"
#include "blink/renderer/core/frame/local_frame.h"
#include "blink/renderer/core/frame/navigator.h"
#include "blink/renderer/core/script/run_in_context.h"
#include "blink/renderer/modules/hid/hid_host.h"
#include "blink/renderer/modules/hid/hid_script.h"
#include "mojo/public/cpp/bindings/receiver.h"
#include "mojo/public/cpp/bindings/remote.h"

namespace blink {

namespace {

// InstallNativeHalf gets these names along with std::size of the array, so adding a name here
// needs no count changed elsewhere in this file.
const char* const kGlobals[] = {"HID", "HIDDevice", "HIDConnectionEvent", "HIDInputReportEvent"};

// InstallHid and Navigator_hid_Getter both pass this one record, so the getter asks for its export
// from the same half that was installed.
const bindings::ScriptHalf kHidHalf = {"hid", kHidScript, "kestrune:hid-native", "kestrune:hid"};

using Values = ScriptReply::Values;
using Make = ScriptReply::Make;

using Reply = ScriptReply;


// A ready-made maker for Reply::Run: done hears one argument, null. Open and receiveFeatureReport
// use it when they cannot start, so the script sees the same value as for a call that failed
// later.
Values Null(v8::Isolate* isolate, v8::Local<v8::Context>) { return {v8::Null(isolate)}; }

// Looked up afresh on each call, not cached, since the window may have lost its frame or the frame
// its client. Any gap in that chain gives null, which callers must check.
HidHost* HostOf(v8::Isolate* isolate) {
  LocalDOMWindow* window = bindings::CurrentWindow(isolate);
  LocalFrame* frame = window ? window->frame() : nullptr;
  return frame && frame->client() ? frame->client()->GetHidHost() : nullptr;
}

// Null when there is no host or the host has no service. The callers that take a done function
// then still answer it, with an empty or null result.
mojom::HidService* ServiceOf(v8::Isolate* isolate) {
  HidHost* host = HostOf(isolate);
  return host ? host->service() : nullptr;
}

// The signed counterpart of Uint, for fields that can be negative, such as a logical minimum of
// -127.
v8::Local<v8::Value> Int(v8::Isolate* isolate, int32_t value) {
  return v8::Integer::New(isolate, value);
}

// Packs the page into the high 16 bits and the usage into the low ones: page 0x01 with usage 0x06
// gives 0x00010006. The cast comes before the shift so that a page such as 0xFF00 is not shifted
// into the sign bit of an int. A null usage gives 0.
uint32_t Extended(const device::mojom::HidUsageAndPagePtr& usage) {
  return usage ? (static_cast<uint32_t>(usage->usage_page) << 16) | usage->usage : 0;
}

// Expects a single nibble, which ItemToV8 gets by masking the unit with 0xF. Values 0x5 to 0xE
// have no name of their own and come out as "reserved".
const char* UnitSystemName(uint32_t system) {
  switch (system) {
    case 0x0: return "none";
    case 0x1: return "si-linear";
    case 0x2: return "si-rotation";
    case 0x3: return "english-linear";
    case 0x4: return "english-rotation";
    case 0xF: return "vendor-defined";
    default: return "reserved";
  }
}

// A 4-bit two's-complement nibble.
int32_t Nibble(uint32_t value) {
  // The mask lets callers pass a wider, merely shifted value. The result runs from -8 to 7: 0x7
  // stays 7, while 0xE is 14 - 16 = -2.
  value &= 0xF;
  return value >= 8 ? static_cast<int32_t>(value) - 16 : static_cast<int32_t>(value);
}

// Flattens one report item into a plain object of numbers, booleans and strings. Every property is
// set even where the item has no value for it, so the script half need not test for missing keys.
v8::Local<v8::Value> ItemToV8(v8::Isolate* isolate, v8::Local<v8::Context> context,
                              const device::mojom::HidReportItem& item) {
  v8::Local<v8::Object> o = v8::Object::New(isolate);
  auto flag = [&](const char* key, bool value) {
    SetProperty(isolate, context, o, key, v8::Boolean::New(isolate, value));
  };
  // Where the item's flag states the opposite of the web's property, it is negated here:
  // is_variable false becomes isArray true. The same goes for isAbsolute, isLinear and
  // hasPreferredState; the other flags are copied as they are.
  flag("isAbsolute", !item.is_relative);
  flag("isArray", !item.is_variable);
  flag("isBufferedBytes", item.is_buffered_bytes);
  flag("isConstant", item.is_constant);
  flag("isLinear", !item.is_non_linear);
  flag("isRange", item.is_range);
  flag("isVolatile", item.is_volatile);
  flag("hasNull", item.has_null_position);
  flag("hasPreferredState", !item.no_preferred_state);
  flag("wrap", item.is_wrapped);
  v8::Local<v8::Array> usages = v8::Array::New(isolate);
  uint32_t n = 0;
  // A null usage is stored as 0, not skipped, so positions in the array match those in the item.
  for (const auto& usage : item.usages) usages->Set(context, n++, Uint(isolate, Extended(usage))).Check();
  SetProperty(isolate, context, o, "usages", usages);
  // Either bound may be null, and Extended then makes it 0.
  SetProperty(isolate, context, o, "usageMinimum", Uint(isolate, Extended(item.usage_minimum)));
  SetProperty(isolate, context, o, "usageMaximum", Uint(isolate, Extended(item.usage_maximum)));
  SetProperty(isolate, context, o, "reportSize", Uint(isolate, item.report_size));
  SetProperty(isolate, context, o, "reportCount", Uint(isolate, item.report_count));
  SetProperty(isolate, context, o, "unitExponent", Int(isolate, Nibble(item.unit_exponent)));
  // The lowest nibble of the unit names the system; the loop below reads the six nibbles above it.
  SetProperty(isolate, context, o, "unitSystem", bindings::V8String(isolate, UnitSystemName(item.unit & 0xF)));
  // The order matters: entry f takes its exponent from nibble f + 1 of the unit, so reordering the
  // names would swap the exponents.
  const char* const factors[] = {"unitFactorLengthExponent", "unitFactorMassExponent",
                                 "unitFactorTimeExponent", "unitFactorTemperatureExponent",
                                 "unitFactorCurrentExponent",
                                 "unitFactorLuminousIntensityExponent"};
  // Shifts run from 4 for f = 0 to 24 for f = 5. A unit of 0xE121 has system 1 (si-linear), then
  // length 2, mass 1 and time 0xE, which Nibble turns into -2; the remaining three exponents are
  // 0.
  for (uint32_t f = 0; f < 6; ++f)
    SetProperty(isolate, context, o, factors[f], Int(isolate, Nibble(item.unit >> (4 * (f + 1)))));
  // These four bounds go through Int, since Uint would turn a negative bound into a large positive
  // number.
  SetProperty(isolate, context, o, "logicalMinimum", Int(isolate, item.logical_minimum));
  SetProperty(isolate, context, o, "logicalMaximum", Int(isolate, item.logical_maximum));
  SetProperty(isolate, context, o, "physicalMinimum", Int(isolate, item.physical_minimum));
  SetProperty(isolate, context, o, "physicalMaximum", Int(isolate, item.physical_maximum));
  // String descriptors are not read from devices: the list stays empty.
  SetProperty(isolate, context, o, "strings", v8::Array::New(isolate));
  return o;
}

// Serves input, output and feature reports alike; the caller's property name is what tells them
// apart.
v8::Local<v8::Value> ReportsToV8(v8::Isolate* isolate, v8::Local<v8::Context> context,
                                 const std::vector<device::mojom::HidReportDescriptionPtr>& reports) {
  v8::Local<v8::Array> list = v8::Array::New(isolate);
  uint32_t index = 0;
  for (const auto& report : reports) {
    // The index advances just for reports that are kept, so a null one leaves no hole in the
    // script's array. Items below are handled the same way.
    if (!report) continue;
    v8::Local<v8::Object> o = v8::Object::New(isolate);
    SetProperty(isolate, context, o, "reportId", Uint(isolate, report->report_id));
    v8::Local<v8::Array> items = v8::Array::New(isolate);
    uint32_t n = 0;
    for (const auto& item : report->items) {
      if (item) items->Set(context, n++, ItemToV8(isolate, context, *item)).Check();
    }
    SetProperty(isolate, context, o, "items", items);
    list->Set(context, index++, o).Check();
  }
  return list;
}

// Calls itself for the children, so the object nests as deeply as the device's collection tree.
// The collection's usage must not be null, because it is dereferenced at once; both call sites
// test it first.
v8::Local<v8::Value> CollectionToV8(v8::Isolate* isolate, v8::Local<v8::Context> context,
                                    const device::mojom::HidCollectionInfo& collection) {
  v8::Local<v8::Object> entry = v8::Object::New(isolate);
  SetProperty(isolate, context, entry, "usagePage", Uint(isolate, collection.usage->usage_page));
  SetProperty(isolate, context, entry, "usage", Uint(isolate, collection.usage->usage));
  // Only the low byte of the type is passed on.
  SetProperty(isolate, context, entry, "type", Uint(isolate, collection.collection_type & 0xFF));
  v8::Local<v8::Array> children = v8::Array::New(isolate);
  uint32_t n = 0;
  for (const auto& child : collection.children) {
    // A child without a usage is left out together with its own children and reports, which are
    // not moved up to the parent.
    if (child && child->usage)
      children->Set(context, n++, CollectionToV8(isolate, context, *child)).Check();
  }
  SetProperty(isolate, context, entry, "children", children);
  SetProperty(isolate, context, entry, "inputReports", ReportsToV8(isolate, context, collection.input_reports));
  SetProperty(isolate, context, entry, "outputReports",
      ReportsToV8(isolate, context, collection.output_reports));
  SetProperty(isolate, context, entry, "featureReports",
      ReportsToV8(isolate, context, collection.feature_reports));
  return entry;
}

// Makes the record used both for device lists and for change events. Its guid is the handle that
// open and forget take to name a device.
v8::Local<v8::Value> DeviceToV8(v8::Isolate* isolate, v8::Local<v8::Context> context,
                                const device::mojom::HidDeviceInfo& device) {
  v8::Local<v8::Object> object = v8::Object::New(isolate);
  SetProperty(isolate, context, object, "guid", bindings::V8String(isolate, device.guid));
  SetProperty(isolate, context, object, "vendorId", v8::Integer::NewFromUnsigned(isolate, device.vendor_id));
  SetProperty(isolate, context, object, "productId",
      v8::Integer::NewFromUnsigned(isolate, device.product_id));
  SetProperty(isolate, context, object, "productName", bindings::V8String(isolate, device.product_name));
  v8::Local<v8::Array> collections = v8::Array::New(isolate);
  uint32_t index = 0;
  for (const auto& collection : device.collections) {
    // Upholds what CollectionToV8 requires of its argument; a collection without a usage is
    // dropped whole.
    if (!collection || !collection->usage) continue;
    collections->Set(context, index++, CollectionToV8(isolate, context, *collection)).Check();
  }
  SetProperty(isolate, context, object, "collections", collections);
  return object;
}

// Null entries are skipped without leaving holes, and an empty vector gives an empty array, never
// null.
v8::Local<v8::Value> DevicesToV8(v8::Isolate* isolate, v8::Local<v8::Context> context,
                                 const std::vector<device::mojom::HidDeviceInfoPtr>& devices) {
  v8::Local<v8::Array> list = v8::Array::New(isolate);
  uint32_t index = 0;
  for (const auto& device : devices) {
    if (device) list->Set(context, index++, DeviceToV8(isolate, context, *device)).Check();
  }
  return list;
}

// A value that is not a number counts as report id 0. A fraction is cut off, so 3.7 becomes 3.
uint8_t ReportIdOf(v8::Local<v8::Value> value) {
  return value->IsNumber() ? static_cast<uint8_t>(value.As<v8::Number>()->Value()) : 0;
}

// The filters the script half has checked: {vendorId, productId,
// usagePage, usage} with numbers or nothing.
std::vector<mojom::HidDeviceFilterPtr> FiltersOf(v8::Isolate* isolate, v8::Local<v8::Value> value) {
  std::vector<mojom::HidDeviceFilterPtr> filters;
  // Anything but an array, such as an omitted exclusion list, means no filters.
  if (!value->IsArray()) return filters;
  v8::Local<v8::Array> list = value.As<v8::Array>();
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  for (uint32_t i = 0; i < list->Length(); ++i) {
    v8::Local<v8::Value> entry;
    // An element that cannot be read ends the loop, and the filters gathered so far are still
    // returned.
    if (!list->Get(context, i).ToLocal(&entry)) break;
    auto filter = std::make_unique<mojom::HidDeviceFilter>();
    // The has flag keeps an explicit 0 apart from an absent key: vendorId 0 sets has_vendor_id and
    // stores 0, while a missing vendorId leaves both members untouched. An entry with no numbers
    // still yields a filter, one with no has flag set here.
    auto read = [&](const char* key, bool* has, uint16_t* field) {
      if (std::optional<double> number = NumberOf(isolate, entry, key)) {
        *has = true;
        *field = static_cast<uint16_t>(*number);
      }
    };
    read("vendorId", &filter->has_vendor_id, &filter->vendor_id);
    read("productId", &filter->has_product_id, &filter->product_id);
    read("usagePage", &filter->has_usage_page, &filter->usage_page);
    read("usage", &filter->has_usage, &filter->usage);
    filters.push_back(std::move(filter));
  }
  return filters;
}

// One open device: its interface, and the device's input reports to the
// page's function.
class Connection : public device::mojom::HidConnectionClient {
 public:
  // Stores the page's function as a Reply that is run once per input report, unlike the done
  // replies, which answer one call. Neither pipe is bound yet.
  Connection(v8::Isolate* isolate, v8::Local<v8::Value> on_report)
      : on_report_(isolate, on_report) {}

  // Finds the native object behind the script's `this`. A function can be called on some other
  // object, so one without internal fields gives null instead of a read of a slot that does not
  // exist.
  static Connection* From(const v8::FunctionCallbackInfo<v8::Value>& info) {
    v8::Local<v8::Object> self = info.This();
    if (self->InternalFieldCount() < 1) return nullptr;
    return static_cast<Connection*>(self->GetAlignedPointerFromInternalField(0));
  }

  // To be called once, before Connect. The receiver points at this object, so the Connection must
  // keep its address from here on; Open therefore moves the unique_ptr around and never the
  // object.
  mojo::PendingRemote<device::mojom::HidConnectionClient> BindClient() {
    return receiver_.BindNewPipeAndPassRemote();
  }
  void SetConnection(mojo::PendingRemote<device::mojom::HidConnection> connection) {
    connection_.Bind(std::move(connection));
  }
  // Null until SetConnection has run and again after Close, which is how the send and receive
  // calls know to answer with failure.
  device::mojom::HidConnection* connection() {
    return connection_.is_bound() ? connection_.get() : nullptr;
  }
  // Drops both directions: later sends find connection() null, and no more input reports arrive.
  // Calling it twice does nothing further. The Connection itself lives on, owned by its script
  // object.
  void Close() {
    connection_.reset();
    receiver_.reset();
  }

  // device::mojom::HidConnectionClient:
  void OnInputReport(uint8_t report_id, const std::vector<uint8_t>& buffer) override {
    // The maker borrows the report id and buffer by reference, so they may be used only while Run
    // is executing.
    on_report_.Run([&](v8::Isolate* isolate, v8::Local<v8::Context>) {
      return Values{v8::Integer::NewFromUnsigned(isolate, report_id), BytesToV8(isolate, buffer)};
    });
  }

 private:
  Reply on_report_;
  // Declared after on_report_ and so destroyed before it: the pipe that delivers reports is closed
  // while the reply they run still exists.
  mojo::Receiver<device::mojom::HidConnectionClient> receiver_{this};
  mojo::Remote<device::mojom::HidConnection> connection_;
};

// connection.sendReport(reportId, data, done(ok))
void ConnectionSendReport(const v8::FunctionCallbackInfo<v8::Value>& info) {
  // The 2 is the position of done among the arguments. The reply is made first so that each path
  // below can answer it.
  std::shared_ptr<Reply> reply = MakeScriptReply(info, 2);
  Connection* c = Connection::From(info);
  // A closed connection still answers done, with false, so the script is not left waiting.
  if (!c || !c->connection()) return BoolReply(reply).Run(false);
  c->connection()->Write(ReportIdOf(info[0]), BytesOf(info[1]), BoolReply(reply));
}
// connection.sendFeatureReport(reportId, data, done(ok))
void ConnectionSendFeatureReport(const v8::FunctionCallbackInfo<v8::Value>& info) {
  std::shared_ptr<Reply> reply = MakeScriptReply(info, 2);
  Connection* c = Connection::From(info);
  if (!c || !c->connection()) return BoolReply(reply).Run(false);
  c->connection()->SendFeatureReport(ReportIdOf(info[0]), BytesOf(info[1]), BoolReply(reply));
}
// connection.receiveFeatureReport(reportId, done(ArrayBuffer or null))
void ConnectionReceiveFeatureReport(const v8::FunctionCallbackInfo<v8::Value>& info) {
  std::shared_ptr<Reply> reply = MakeScriptReply(info, 1);
  Connection* c = Connection::From(info);
  if (!c || !c->connection()) return reply->Run(Null);
  // The answer comes later, so the bound shared_ptr keeps the reply alive until then.
  c->connection()->GetFeatureReport(
      ReportIdOf(info[0]),
      base::BindOnce(
          [](std::shared_ptr<Reply> reply, bool ok,
             const std::optional<std::vector<uint8_t>>& buffer) {
            reply->Run([&](v8::Isolate* isolate, v8::Local<v8::Context>) {
              // A failed call and a missing buffer both become null, but a buffer that is present
              // and empty becomes an ArrayBuffer of length 0.
              if (!ok || !buffer) return Values{v8::Null(isolate)};
              return Values{BytesToV8(isolate, *buffer)};
            });
          },
          reply));
}
// connection.close()
void ConnectionClose(const v8::FunctionCallbackInfo<v8::Value>& info) {
  // There is no done to answer, and an object with no Connection behind it is ignored.
  if (Connection* c = Connection::From(info)) c->Close();
}

v8::Local<v8::Object> NewConnectionObject(v8::Isolate* isolate, v8::Local<v8::Context> context,
                                          std::unique_ptr<Connection> connection) {
  // Ownership moves to the script object here; its four methods get back to the Connection through
  // Connection::From.
  return NewOwningObject(isolate, context,
                         {
                             {"sendReport", ConnectionSendReport},
                             {"sendFeatureReport", ConnectionSendFeatureReport},
                             {"receiveFeatureReport", ConnectionReceiveFeatureReport},
                             {"close", ConnectionClose},
                         },
                         std::move(connection));
}

// Shared by getDevices and requestDevice. The V8 objects are built when the answer arrives, inside
// Run, so no local handle has to outlive the call that asked.
base::OnceCallback<void(std::vector<device::mojom::HidDeviceInfoPtr>)> DevicesReply(
    std::shared_ptr<Reply> reply) {
  return base::BindOnce(
      [](std::shared_ptr<Reply> reply, std::vector<device::mojom::HidDeviceInfoPtr> devices) {
        reply->Run([&](v8::Isolate* isolate, v8::Local<v8::Context> context) {
          return Values{DevicesToV8(isolate, context, devices)};
        });
      },
      reply);
}

// native.getDevices(done): done(array of device records)
void GetDevices(const v8::FunctionCallbackInfo<v8::Value>& info) {
  std::shared_ptr<Reply> reply = MakeScriptReply(info, 0);
  mojom::HidService* service = ServiceOf(info.GetIsolate());
  // Runs the same callback with an empty list, so having no service looks to the script just like
  // having no devices.
  if (!service) return DevicesReply(reply).Run({});
  service->GetDevices(DevicesReply(reply));
}

// native.requestDevice(filters, exclusionFilters, done): done(array of
// device records). The script half has checked the filters.
void RequestDevice(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  std::shared_ptr<Reply> reply = MakeScriptReply(info, 2);
  mojom::HidService* service = ServiceOf(isolate);
  if (!service) return DevicesReply(reply).Run({});
  // Both lists are copied into native filters before the request is sent, so later changes to the
  // script's arrays have no effect on it.
  service->RequestDevice(FiltersOf(isolate, info[0]), FiltersOf(isolate, info[1]),
                         DevicesReply(reply));
}

// native.open(guid, onReport(reportId, ArrayBuffer), done(connection or
// null))
void Open(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  std::shared_ptr<Reply> reply = MakeScriptReply(info, 2);
  mojom::HidService* service = ServiceOf(isolate);
  if (!service || !info[0]->IsString() || !info[1]->IsFunction()) return reply->Run(Null);
  // The callback shares this holder and can move the inner unique_ptr out of it once the answer is
  // in. Until then the holder keeps the Connection alive, and if the callback is dropped without
  // running, the Connection is freed with it.
  auto connection = std::make_shared<std::unique_ptr<Connection>>(
      std::make_unique<Connection>(isolate, info[1]));
  // Bound before Connect so that the service is given a working client end along with the request.
  mojo::PendingRemote<device::mojom::HidConnectionClient> client = (*connection)->BindClient();
  service->Connect(
      bindings::ToStdString(isolate, info[0]), std::move(client),
      base::BindOnce(
          [](std::shared_ptr<Reply> reply, std::shared_ptr<std::unique_ptr<Connection>> connection,
             mojo::PendingRemote<device::mojom::HidConnection> remote) {
            reply->Run([&](v8::Isolate* isolate, v8::Local<v8::Context> context) {
              // An invalid remote means the device was not opened. The Connection stays in the
              // holder and is destroyed with the callback, which also closes its client pipe.
              if (!remote.is_valid()) return Values{v8::Null(isolate)};
              (*connection)->SetConnection(std::move(remote));
              // Must follow SetConnection, since the move leaves the holder empty.
              return Values{NewConnectionObject(isolate, context, std::move(*connection))};
            });
          },
          reply, connection));
}

// native.forget(guid, done)
void Forget(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  std::shared_ptr<Reply> reply = MakeScriptReply(info, 1);
  mojom::HidService* service = ServiceOf(isolate);
  // Here done is called without arguments, so the script learns that the call is over but not
  // whether anything was forgotten.
  if (!service || !info[0]->IsString()) return reply->Run(NoValues);
  service->Forget(bindings::ToStdString(isolate, info[0]),
                  DoneReply(reply));
}

// The devices' comings and goings for one context's script half. It lives
// as long as the frame's host does.
class DeviceListener : public HostListener<HidHost> {
 public:
  using HostListener::HostListener;

  void OnDeviceChange(Change change, const device::mojom::HidDeviceInfo& device) override {
    // Any change other than an addition or a removal is reported as "change".
    const char* kind = change == Change::kAdded     ? "connect"
                       : change == Change::kRemoved ? "disconnect"
                                                    : "change";
    reply_.Run([&](v8::Isolate* isolate, v8::Local<v8::Context> context) {
      return Values{bindings::V8String(isolate, kind), DeviceToV8(isolate, context, device)};
    });
  }

  void OnHidHostGone() override { Leave(); }

 private:
  // Private, so a listener can be made only with new, and code outside the class cannot delete it
  // directly or place it on the stack.
  ~DeviceListener() override = default;
};

// native.listen(fn): fn hears (kind, device) from now on.
void Listen(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  HidHost* host = HostOf(isolate);
  // With no host or no function the call quietly does nothing, as there is no done to tell.
  if (!host || !info[0]->IsFunction()) return;
  // The pointer is not kept here, because the listener's life follows the host and not this call.
  // Each call adds another listener, so calling listen twice with one function makes it hear each
  // change twice.
  new DeviceListener(isolate, info[0], host);
}

}  // namespace

// The keys in this table are the names the script half calls on its native object, so renaming one
// means changing hid_script.cc as well.
void InstallHid(v8::Local<v8::Context> context) {
  InstallNativeHalf(context, kHidHalf,
                    {
                        {"getDevices", GetDevices},
                        {"requestDevice", RequestDevice},
                        {"open", Open},
                        {"forget", Forget},
                        {"listen", Listen},
                    },
                    kGlobals, std::size(kGlobals));
}

namespace custom {

// Holds no state of its own: the object behind navigator.hid is the half's export named "hid".
void Navigator_hid_Getter(const v8::FunctionCallbackInfo<v8::Value>& info) {
  ReturnNavigatorExport(info, kHidHalf, "hid");
}

}  // namespace custom

}  // namespace blink
