/*
 * Answers one request for HID devices by letting the application choose. The connected interfaces
 * are fetched, judged by the request's filters, the blocklist and the FIDO rule, and grouped so
 * that a device with several interfaces is offered once. The first list goes to the session as an
 * event with a choice function; later changes follow as further events while the controller
 * observes the chooser context. A choice grants the origin each interface in the chosen group and
 * hands them to the request's callback, which runs at most once; a refusal, an unknown id or
 * destruction gives it an empty list.
 */
#include "shell/browser/device_chooser_helpers.h"
#include "shell/browser/hid/hid_chooser_controller.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "base/functional/bind.h"
#include "base/logging.h"
#include "base/strings/stringprintf.h"
#include "content/public/browser/render_frame_host.h"
#include "content/public/browser/web_contents.h"
#include "services/device/public/cpp/hid/hid_device_info.h"
#include "shell/browser/api/kestrune_api_session.h"
#include "shell/browser/hid/kestrune_hid_delegate.h"
#include "shell/browser/kestrune_browser_context.h"
#include "shell/common/gin_converters/frame_converter.h"
#include "shell/common/gin_helper/arguments.h"
#include "shell/common/gin_helper/callback.h"
#include "shell/common/gin_helper/dictionary.h"
#include "shell/common/javascript_environment.h"
#include "shell/common/process_util.h"

namespace kestrune {

namespace {

constexpr uint16_t kFidoUsagePage = 0xF1D0;

// One collection on the FIDO page is enough, wherever it stands in the list. Mojo struct pointers
// can be null, hence the checks.
bool IsFido(const device::mojom::HidDeviceInfo& device) {
  return std::any_of(device.collections.begin(), device.collections.end(), [](const auto& c) {
    return c && c->usage && c->usage->usage_page == kFidoUsagePage;
  });
}

}  // namespace

HidDeviceGroups::HidDeviceGroups() = default;
HidDeviceGroups::~HidDeviceGroups() = default;

// Returns true for the first interface under its key, which is when callers announce the device.
// try_emplace() leaves an existing group alone, so items_ gets each key once, in order of arrival.
bool HidDeviceGroups::Add(const device::mojom::HidDeviceInfo& device) {
  const std::string key = HidChooserContext::PhysicalKeyOf(device);
  auto [it, created] = devices_.try_emplace(key);
  it->second.push_back(device::CloneHidDeviceInfo(device));
  if (created) items_.push_back(key);
  return created;
}

void HidDeviceGroups::Remove(const device::mojom::HidDeviceInfo& device) {
  const std::string key = HidChooserContext::PhysicalKeyOf(device);
  auto it = devices_.find(key);
  if (it == devices_.end()) return;
  auto& list = it->second;
  list.erase(std::remove_if(list.begin(), list.end(),
                            [&](const auto& entry) { return entry->guid == device.guid; }),
             list.end());
  // Other interfaces remain, so the device stays listed. Otherwise the key leaves both containers,
  // which must hold the same keys.
  if (!list.empty()) return;
  devices_.erase(it);
  items_.erase(std::remove(items_.begin(), items_.end(), key), items_.end());
}

void HidDeviceGroups::Replace(const device::mojom::HidDeviceInfo& device) {
  const std::string key = HidChooserContext::PhysicalKeyOf(device);
  auto it = devices_.find(key);
  if (it == devices_.end()) {
    Add(device);
    return;
  }
  for (auto& entry : it->second) {
    if (entry->guid == device.guid) {
      entry = device::CloneHidDeviceInfo(device);
      return;
    }
  }
  // An interface filtered out before: it joins its device.
  it->second.push_back(device::CloneHidDeviceInfo(device));
}

bool HidDeviceGroups::Has(const std::string& key) const {
  return devices_.count(key) > 0;
}

const std::vector<device::mojom::HidDeviceInfoPtr>* HidDeviceGroups::Find(
    const std::string& key) const {
  auto it = devices_.find(key);
  return it == devices_.end() ? nullptr : &it->second;
}

// Starts the request; the list arrives later in OnGotDevices(). Without a context or a manager no
// list is asked for, and the callback gets its empty answer from the destructor.
HidChooserController::HidChooserController(
    content::RenderFrameHost* frame,
    std::vector<blink::mojom::HidDeviceFilterPtr> filters,
    std::vector<blink::mojom::HidDeviceFilterPtr> exclusion_filters,
    content::HidDelegate::DevicesChosenCallback callback,
    content::WebContents* web_contents,
    base::WeakPtr<KestruneHidDelegate> delegate)
    : content::WebContentsObserver(web_contents),
      filters_(std::move(filters)),
      exclusion_filters_(std::move(exclusion_filters)),
      callback_(std::move(callback)),
      delegate_(std::move(delegate)),
      frame_id_(frame->GetGlobalId()) {
  // Grants go to the main frame's origin even when a subframe asked; frame_id_ still names the
  // frame that did.
  if (content::RenderFrameHost* main = web_contents->GetPrimaryMainFrame())
    origin_ = main->GetLastCommittedOrigin();
  HidChooserContext* context =
      HidChooserContextFactory::GetForBrowserContext(web_contents->GetBrowserContext());
  if (!context) return;
  chooser_context_ = context->AsWeakPtr();
  if (device::mojom::HidManager* manager = context->GetHidManager()) {
    manager->GetDevices(
        base::BindOnce(&HidChooserController::OnGotDevices, weak_factory_.GetWeakPtr()));
  }
}

// A request nobody answered gets the empty list here. The weak pointers go next, so a choice
// function the application still holds finds no controller.
HidChooserController::~HidChooserController() {
  RunCallback({});
  weak_factory_.InvalidateWeakPtrs();
  StopObserving();
}

// static
bool HidChooserController::FilterMatches(const blink::mojom::HidDeviceFilter& filter,
                                         const device::mojom::HidDeviceInfo& device) {
  // A product id counts only together with a vendor id. A filter with no field set matches any
  // device.
  if (filter.has_vendor_id) {
    if (device.vendor_id != filter.vendor_id) return false;
    if (filter.has_product_id && device.product_id != filter.product_id) return false;
  }
  // Page and usage must be met by the same collection: a device with 0x0C/1 and 0xFF00/2 does not
  // match a filter for 0xFF00/1.
  if (filter.has_usage_page) {
    const bool any = std::any_of(
        device.collections.begin(), device.collections.end(), [&](const auto& c) {
          return c && c->usage && c->usage->usage_page == filter.usage_page &&
                 (!filter.has_usage || c->usage->usage == filter.usage);
        });
    if (!any) return false;
  }
  return true;
}

// static
HidChooserController::Verdict HidChooserController::Judge(
    const std::vector<blink::mojom::HidDeviceFilterPtr>& filters,
    const std::vector<blink::mojom::HidDeviceFilterPtr>& exclusion_filters,
    bool fido_allowed,
    const device::mojom::HidDeviceInfo& device) {
  // FIDO devices are decided by fido_allowed alone, so an allowed origin can see a key that
  // carries the blocklist flag. Both refusals come before the filters, which lets DisplayDevice()
  // log them even for a device the filters would have dropped.
  if (IsFido(device)) {
    if (!fido_allowed) return Verdict::kFido;
  } else if (device.is_excluded_by_blocklist) {
    return Verdict::kBlocklisted;
  }
  auto matches = [&](const auto& filter) { return filter && FilterMatches(*filter, device); };
  // An empty filter list lets any device pass, while an empty exclusion list drops none. An
  // exclusion wins over a matching filter.
  if (!filters.empty() && std::none_of(filters.begin(), filters.end(), matches))
    return Verdict::kFiltered;
  if (std::any_of(exclusion_filters.begin(), exclusion_filters.end(), matches))
    return Verdict::kFiltered;
  return Verdict::kShown;
}

bool HidChooserController::DisplayDevice(const device::mojom::HidDeviceInfo& device) const {
  const bool fido_allowed = HidChooserContext::BlocklistDisabled() ||
                            (chooser_context_ && chooser_context_->IsFidoAllowedForOrigin(origin_));
  const Verdict verdict = Judge(filters_, exclusion_filters_, fido_allowed, device);
  if (verdict == Verdict::kFido || verdict == Verdict::kBlocklisted) {
    LOG(INFO) << base::StringPrintf(
        verdict == Verdict::kFido
            ? "Chooser dialog is not displaying a FIDO HID device: vendorId=%d, productId=%d, "
              "name='%s', serial='%s'"
            : "Chooser dialog is not displaying a device excluded by the HID blocklist: "
              "vendorId=%d, productId=%d, name='%s', serial='%s'",
        device.vendor_id, device.product_id, device.product_name.c_str(),
        device.serial_number.c_str());
  }
  return verdict == Verdict::kShown;
}

// A second call does nothing. The flag is cleared even when the context is gone, as there is no
// observer list left to leave.
void HidChooserController::StopObserving() {
  if (observing_ && chooser_context_) chooser_context_->RemoveDeviceObserver(this);
  observing_ = false;
}

void HidChooserController::OnGotDevices(std::vector<device::mojom::HidDeviceInfoPtr> devices) {
  std::vector<device::mojom::HidDeviceInfoPtr> candidates;
  // Add() has to come last, since it stores the interface and must see only accepted ones. It is
  // false for a device's second interface, which keeps candidates at one record per device.
  for (auto& device : devices) {
    if (device && DisplayDevice(*device) && groups_.Add(*device))
      candidates.push_back(device::CloneHidDeviceInfo(*device));
  }
  // Observation starts only now that groups_ holds the first list, so later events are compared
  // with it.
  if (chooser_context_ && !observing_) {
    chooser_context_->AddDeviceObserver(this);
    observing_ = true;
  }
  if (api::Session* session = SessionOfContents(web_contents())) {
    v8::Isolate* isolate = JavascriptEnvironment::GetIsolate();
    v8::HandleScope scope(isolate);
    v8::Local<v8::Context> context = isolate->GetCurrentContext();
    v8::Local<v8::Array> list = v8::Array::New(isolate, static_cast<int>(candidates.size()));
    for (size_t i = 0; i < candidates.size(); ++i) {
      list->Set(context, static_cast<uint32_t>(i),
                HidChooserContext::DeviceInfoToJS(isolate, *candidates[i]))
          .Check();
    }
    gin_helper::Dictionary details = gin_helper::Dictionary::CreateEmpty(isolate);
    details.Set("deviceList", list);
    details.Set("frame", content::RenderFrameHost::FromID(frame_id_));
    // On true the answer is left to the choice function, and the callback stays pending. With no
    // session, or on false, the request ends at once without a device.
    if (session->Emit("select-hid-device", details, MakeChoiceCallback(isolate))) return;
  }
  RunCallback({});
}

v8::Local<v8::Value> HidChooserController::MakeChoiceCallback(v8::Isolate* isolate) {
  return CreateChoiceFunction(
      isolate, MissingChoice::kCancels,
      base::BindRepeating(&HidChooserController::OnDeviceChosen, weak_factory_.GetWeakPtr()));
}

void HidChooserController::OnDeviceChosen(gin_helper::Arguments* args, std::string device_id) {
  if (device_id.empty()) {
    RunCallback({});
    return;
  }
  const std::vector<device::mojom::HidDeviceInfoPtr>* interfaces = groups_.Find(device_id);
  if (!interfaces) {
    gin_helper::EmitWarning(args->isolate()->GetCurrentContext(),
                            "The device id " + device_id + " was not found.",
                            "UnknownHIDDeviceId");
    RunCallback({});
    return;
  }
  // With the browser context gone the grant has nowhere to go: the page
  // gets no device rather than one it may not use.
  if (!chooser_context_) {
    RunCallback({});
    return;
  }
  std::vector<device::mojom::HidDeviceInfoPtr> chosen;
  for (const auto& device : *interfaces) {
    chooser_context_->GrantDevicePermission(origin_, *device);
    chosen.push_back(device::CloneHidDeviceInfo(*device));
  }
  RunCallback(std::move(chosen));
}

// Moving the callback out empties it, so the first answer stands: a second choice, or the
// destructor, finds nothing to run.
void HidChooserController::RunCallback(std::vector<device::mojom::HidDeviceInfoPtr> devices) {
  if (callback_) std::move(callback_).Run(std::move(devices));
}

void HidChooserController::EmitDeviceEvent(const char* name,
                                           const device::mojom::HidDeviceInfo& device) {
  api::Session* session = SessionOfContents(web_contents());
  if (!session) return;
  v8::Isolate* isolate = JavascriptEnvironment::GetIsolate();
  v8::HandleScope scope(isolate);
  gin_helper::Dictionary details = gin_helper::Dictionary::CreateEmpty(isolate);
  details.Set("device", HidChooserContext::DeviceInfoToJS(isolate, device));
  // Looked up by id each time, because the frame may be gone by now; FromID() then gives null
  // instead of a dangling pointer.
  details.Set("frame", content::RenderFrameHost::FromID(frame_id_));
  session->Emit(name, details);
}

void HidChooserController::RenderFrameDeleted(content::RenderFrameHost* frame) {
  if (delegate_) delegate_->DeleteControllerForFrame(frame);
}

// A further interface of a listed device is stored without an event, as the application chooses
// devices, not interfaces.
void HidChooserController::OnDeviceAdded(const device::mojom::HidDeviceInfo& device) {
  if (DisplayDevice(device) && groups_.Add(device)) EmitDeviceEvent("hid-device-added", device);
}

void HidChooserController::OnDeviceRemoved(const device::mojom::HidDeviceInfo& device) {
  if (!groups_.Has(HidChooserContext::PhysicalKeyOf(device))) return;
  EmitDeviceEvent("hid-device-removed", device);
  groups_.Remove(device);
}

// A change can move a device across the filters, so the verdict is taken anew: no longer shown, a
// listed device leaves as if unplugged; newly shown, it arrives as if plugged in. One that stays
// listed gets its new record with no event.
void HidChooserController::OnDeviceChanged(const device::mojom::HidDeviceInfo& device) {
  const bool listed = groups_.Has(HidChooserContext::PhysicalKeyOf(device));
  if (!DisplayDevice(device)) {
    if (listed) OnDeviceRemoved(device);
    return;
  }
  if (!listed) {
    OnDeviceAdded(device);
    return;
  }
  groups_.Replace(device);
}

// Only the observation ends. groups_ and the choice function stay, so a choice from the list
// already sent can still be answered.
void HidChooserController::OnHidManagerConnectionError() {
  StopObserving();
}

void HidChooserController::OnHidChooserContextShutdown() {
  StopObserving();
}

}  // namespace kestrune
