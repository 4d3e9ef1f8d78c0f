#include "shell/browser/lib/bluetooth_chooser.h"

#include <memory>
#include <utility>

#include "base/functional/bind.h"
#include "gin/converter.h"
#include "shell/browser/api/kestrune_api_web_contents.h"
#include "shell/browser/device_chooser_helpers.h"
#include "shell/common/gin_helper/arguments.h"
#include "shell/common/gin_helper/callback.h"
#include "shell/common/javascript_environment.h"

namespace kestrune {

namespace {

// The application's answer: a device id chooses it, "" cancels. A call
// without a string throws and leaves the choice to a later call: used up
// by the bad call, the request would stay open with nobody able to end it.
v8::Local<v8::Value> MakeChoiceCallback(v8::Isolate* isolate,
                                        const content::BluetoothChooser::EventHandler& handler) {
  return CreateChoiceFunction(
      isolate, MissingChoice::kThrows,
      base::BindRepeating(
          [](const content::BluetoothChooser::EventHandler& handler, gin_helper::Arguments*,
             std::string device_id) {
            if (device_id.empty())
              handler.Run(content::BluetoothChooser::Event::kCancelled, std::string());
            else
              handler.Run(content::BluetoothChooser::Event::kSelected, device_id);
          },
          handler));
}

}  // namespace

BluetoothChooser::BluetoothChooser(api::WebContents* web_contents, const EventHandler& handler)
    : event_handler_(handler) {
  if (web_contents)
    web_contents_ = web_contents->GetWeakPtr();
}

BluetoothChooser::~BluetoothChooser() = default;

bool BluetoothChooser::CanAskForScanningPermission() {
  return true;
}

void BluetoothChooser::SetAdapterPresence(AdapterPresence presence) {
  switch (presence) {
    case AdapterPresence::kAbsent:
    case AdapterPresence::kPoweredOff:
    case AdapterPresence::kUnauthorized:
      event_handler_.Run(Event::kCancelled, std::string());
      break;
    case AdapterPresence::kPoweredOn:
      rescan_ = true;
      break;
  }
}

void BluetoothChooser::ShowDiscoveryState(DiscoveryState state) {
  bool idle = false;
  switch (state) {
    case DiscoveryState::kFailedToStart:
      refreshing_ = false;
      event_handler_.Run(Event::kCancelled, std::string());
      return;
    case DiscoveryState::kIdle:
      refreshing_ = false;
      idle = true;
      was_idle_ = true;
      break;
    case DiscoveryState::kDiscovering:
      // Only a scan that restarts after going idle refreshes: taken for
      // the first scan too, the rule would drop every device it finds and
      // no request could ever be answered with one.
      refreshing_ = rescan_ && was_idle_ && !refreshing_;
      break;
  }
  // Copies: the event's handlers may end the request, and this object with it.
  const EventHandler handler = event_handler_;
  const bool prevented = Emit();
  if (prevented || !idle)
    return;
  if (devices_.empty())
    handler.Run(Event::kCancelled, std::string());
  else
    handler.Run(Event::kSelected, devices_.begin()->first);
}

void BluetoothChooser::AddOrUpdateDevice(const std::string& device_id,
                                         bool should_update_name,
                                         const std::u16string& device_name,
                                         bool is_gatt_connected,
                                         bool is_paired,
                                         int signal_strength_level) {
  if (refreshing_)
    return;
  auto found = devices_.find(device_id);
  if (found == devices_.end()) {
    devices_.emplace(device_id, device_name);
  } else if (should_update_name) {
    found->second = device_name;
  } else {
    return;
  }
  const EventHandler handler = event_handler_;
  if (!Emit())
    handler.Run(Event::kSelected, device_id);
}

bool BluetoothChooser::Emit() {
  api::WebContents* contents = web_contents_.get();
  if (!contents)
    return false;
  v8::Isolate* isolate = JavascriptEnvironment::GetIsolate();
  if (!isolate)
    return false;
  v8::HandleScope scope(isolate);
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  if (context.IsEmpty())
    return false;
  v8::Local<v8::Array> list = v8::Array::New(isolate, static_cast<int>(devices_.size()));
  uint32_t index = 0;
  for (const auto& [id, name] : devices_) {
    v8::Local<v8::Object> entry = v8::Object::New(isolate);
    entry->Set(context, gin::StringToV8(isolate, "deviceName"), gin::ConvertToV8(isolate, name))
        .Check();
    entry->Set(context, gin::StringToV8(isolate, "deviceId"), gin::StringToV8(isolate, id))
        .Check();
    list->Set(context, index++, entry).Check();
  }
  return contents->Emit("select-bluetooth-device", list,
                        MakeChoiceCallback(isolate, event_handler_));
}

}  // namespace kestrune
