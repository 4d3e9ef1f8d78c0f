/*
 * Carries one WebUSB device request from the page to the application and back. The constructor
 * asks the chooser context for its devices; OnGotDevices filters them, starts observing and emits
 * the choice event; the function handed to the application leads to OnDeviceChosen. The answer
 * goes through RunCallback, which runs the page's callback at most once, and the destructor
 * answers with no device if nothing else has. The chooser context is held weakly, as either side
 * can go first.
 */
#include "shell/browser/device_chooser_helpers.h"
#include "shell/browser/usb/usb_chooser_controller.h"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>

#include "base/functional/bind.h"
#include "content/public/browser/render_frame_host.h"
#include "content/public/browser/web_contents.h"
#include "services/device/public/cpp/usb/usb_device_info.h"
#include "shell/browser/api/kestrune_api_session.h"
#include "shell/browser/kestrune_browser_context.h"
#include "shell/browser/usb/kestrune_usb_delegate.h"
#include "shell/common/gin_converters/content_converter.h"
#include "shell/common/gin_converters/frame_converter.h"
#include "shell/common/gin_converters/value_converter.h"
#include "shell/common/gin_helper/arguments.h"
#include "shell/common/gin_helper/callback.h"
#include "shell/common/gin_helper/dictionary.h"
#include "shell/common/javascript_environment.h"
#include "shell/common/process_util.h"

namespace kestrune {

namespace {

v8::Local<v8::Value> RecordOf(v8::Isolate* isolate, const device::mojom::UsbDeviceInfo& device) {
  return gin::ConvertToV8(isolate, UsbChooserContext::DeviceInfoToValue(device));
}

// A protocol code counts only along with a subclass code: a filter with class 0xFF and a protocol
// but no subclass admits every device or interface of class 0xFF.
bool ClassMatches(const blink::mojom::WebUsbDeviceFilter& filter, uint8_t class_code,
                  uint8_t subclass_code, uint8_t protocol_code) {
  return filter.class_code == class_code &&
         (!filter.has_subclass_code ||
          (filter.subclass_code == subclass_code &&
           (!filter.has_protocol_code || filter.protocol_code == protocol_code)));
}

}  // namespace

UsbChooserController::UsbChooserController(content::RenderFrameHost* frame,
                                           blink::mojom::WebUsbRequestDeviceOptionsPtr options,
                                           content::UsbDelegate::DeviceChosenCallback callback,
                                           content::WebContents* web_contents,
                                           base::WeakPtr<KestruneUsbDelegate> delegate)
    : content::WebContentsObserver(web_contents),
      options_(std::move(options)),
      callback_(std::move(callback)),
      delegate_(std::move(delegate)),
      frame_id_(frame->GetGlobalId()) {
  // Without options there are no filters, which DisplayDevice takes as admitting every device. The
  // later dereferences of `options_` rely on this.
  if (!options_) options_ = std::make_unique<blink::mojom::WebUsbRequestDeviceOptions>();
  // Taken once, so a navigation during the choice doesn't move the grant to another origin.
  if (content::RenderFrameHost* main = web_contents->GetPrimaryMainFrame())
    origin_ = main->GetLastCommittedOrigin();
  UsbChooserContext* context =
      UsbChooserContextFactory::GetForBrowserContext(web_contents->GetBrowserContext());
  if (!context) return;
  chooser_context_ = context->AsWeakPtr();
  context->GetDevices(
      base::BindOnce(&UsbChooserController::OnGotDevices, weak_factory_.GetWeakPtr()));
}

UsbChooserController::~UsbChooserController() {
  // An undecided request gets its answer here; after an earlier answer this does nothing. Dropping
  // the weak pointers then turns a late call of the application's function into a no-op.
  RunCallback(nullptr);
  weak_factory_.InvalidateWeakPtrs();
  StopObserving();
}

// static
bool UsbChooserController::FilterMatches(const blink::mojom::WebUsbDeviceFilter& filter,
                                         const device::mojom::UsbDeviceInfo& device) {
  // A product id is looked at only under a vendor id; by itself it rules nothing out.
  if (filter.has_vendor_id) {
    if (device.vendor_id != filter.vendor_id) return false;
    if (filter.has_product_id && device.product_id != filter.product_id) return false;
  }
  if (filter.serial_number &&
      (!device.serial_number || *device.serial_number != *filter.serial_number))
    return false;
  // One match is enough, in the device's own codes or in one alternate setting of an interface. A
  // device of class 0xEF with a single 0xFF setting passes a filter for class 0xFF.
  if (filter.has_class_code) {
    if (ClassMatches(filter, device.class_code, device.subclass_code, device.protocol_code))
      return true;
    for (const auto& configuration : device.configurations) {
      if (!configuration) continue;
      for (const auto& interface : configuration->interfaces) {
        if (!interface) continue;
        for (const auto& alternate : interface->alternates) {
          if (alternate && ClassMatches(filter, alternate->class_code, alternate->subclass_code,
                                        alternate->protocol_code))
            return true;
        }
      }
    }
    return false;
  }
  return true;
}

// static
bool UsbChooserController::DisplayDevice(const blink::mojom::WebUsbRequestDeviceOptions& options,
                                         const device::mojom::UsbDeviceInfo& device) {
  // A null filter matches nothing: among the filters it admits no device, among the exclusions it
  // hides none.
  auto matches = [&](const auto& filter) { return filter && FilterMatches(*filter, device); };
  // Exclusions win. With a filter for vendor 0x1209 and an exclusion for the same vendor with
  // product 0x0001, that product is hidden and product 0x0002 is shown.
  if (!options.filters.empty() &&
      std::none_of(options.filters.begin(), options.filters.end(), matches))
    return false;
  return std::none_of(options.exclusion_filters.begin(), options.exclusion_filters.end(), matches);
}

void UsbChooserController::StopObserving() {
  if (observing_ && chooser_context_) chooser_context_->RemoveObserver(this);
  observing_ = false;
}

void UsbChooserController::OnGotDevices(std::vector<device::mojom::UsbDeviceInfoPtr> devices) {
  // Observing starts only with the list, so a device that is already in it isn't announced a
  // second time as added.
  if (chooser_context_ && !observing_) {
    chooser_context_->AddObserver(this);
    observing_ = true;
  }
  if (api::Session* session = SessionOfContents(web_contents())) {
    v8::Isolate* isolate = JavascriptEnvironment::GetIsolate();
    v8::HandleScope scope(isolate);
    v8::Local<v8::Context> context = isolate->GetCurrentContext();
    v8::Local<v8::Array> list = v8::Array::New(isolate);
    uint32_t index = 0;
    for (const auto& device : devices) {
      if (device && DisplayDevice(*options_, *device))
        list->Set(context, index++, RecordOf(isolate, *device)).Check();
    }
    gin_helper::Dictionary details = gin_helper::Dictionary::CreateEmpty(isolate);
    details.Set("deviceList", list);
    details.Set("frame", content::RenderFrameHost::FromID(frame_id_));
    // A true result leaves the request open until the application calls its function; otherwise it
    // ends without a device.
    if (session->Emit("select-usb-device", details, MakeChoiceCallback(isolate))) return;
  }
  RunCallback(nullptr);
}

v8::Local<v8::Value> UsbChooserController::MakeChoiceCallback(v8::Isolate* isolate) {
  // The application can keep the function longer than this controller lives and can call it
  // repeatedly: the weak pointer covers the first case, the spent `callback_` the second.
  return CreateChoiceFunction(
      isolate, MissingChoice::kCancels,
      base::BindRepeating(&UsbChooserController::OnDeviceChosen, weak_factory_.GetWeakPtr()));
}

void UsbChooserController::OnDeviceChosen(gin_helper::Arguments* args, std::string device_id) {
  if (device_id.empty()) return RunCallback(nullptr);
  // Looked up at the time of the choice, since a listed device may have been unplugged in between.
  const device::mojom::UsbDeviceInfo* device =
      chooser_context_ ? chooser_context_->GetDeviceInfo(device_id) : nullptr;
  if (!device) {
    gin_helper::EmitWarning(args->isolate()->GetCurrentContext(),
                            "The device id " + device_id + " was not found.",
                            "UnknownUsbDeviceId");
    return RunCallback(nullptr);
  }
  RunCallback(device::CloneUsbDeviceInfo(*device));
}

void UsbChooserController::RunCallback(device::mojom::UsbDeviceInfoPtr device) {
  if (!callback_) return;
  // With the chooser context gone the grant has nowhere to go: the page
  // gets no device rather than one it may not use.
  if (!chooser_context_ || !device) return std::move(callback_).Run(nullptr);
  // The grant comes first: the page may use the device as soon as the callback runs, and the next
  // line gives `device` away.
  chooser_context_->GrantDevicePermission(origin_, *device);
  std::move(callback_).Run(std::move(device));
}

void UsbChooserController::EmitDeviceEvent(const char* name,
                                           const device::mojom::UsbDeviceInfo& device) {
  api::Session* session = SessionOfContents(web_contents());
  if (!session) return;
  v8::Isolate* isolate = JavascriptEnvironment::GetIsolate();
  v8::HandleScope scope(isolate);
  session->Emit(name, RecordOf(isolate, device), web_contents());
}

void UsbChooserController::OnDeviceAdded(const device::mojom::UsbDeviceInfo& device) {
  if (DisplayDevice(*options_, device)) EmitDeviceEvent("usb-device-added", device);
}

// Not filtered, unlike additions, so the application can hear of a device it was never shown.
void UsbChooserController::OnDeviceRemoved(const device::mojom::UsbDeviceInfo& device) {
  EmitDeviceEvent("usb-device-removed", device);
}

void UsbChooserController::OnBrowserContextShutdown() {
  StopObserving();
}

// Reported for any frame of the contents, not just the requesting one, so the frame is passed
// along.
void UsbChooserController::RenderFrameDeleted(content::RenderFrameHost* frame) {
  if (delegate_) delegate_->DeleteControllerForFrame(frame);
}

}  // namespace kestrune
