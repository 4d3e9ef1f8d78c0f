/*
 * Carries one port request from listing to answer. The constructor asks the port manager for its
 * ports; the reply is sorted, filtered into ports_ and offered to the application in an event, and
 * the function passed along leads to OnDeviceChosen(), which grants the port and then answers the
 * page. Ports that come and go in between change ports_, the list a choice is looked up in.
 * Answers go through RunCallback(), which spends the callback, so the page hears at most once.
 * Replies and choices are bound to weak pointers and do nothing once the controller is gone.
 */
#include "shell/browser/device_chooser_helpers.h"
#include "shell/browser/serial/serial_chooser_controller.h"

#include <algorithm>
#include <utility>

#include "base/functional/bind.h"
#include "content/public/browser/render_frame_host.h"
#include "content/public/browser/web_contents.h"
#include "services/device/public/cpp/serial/serial_port_info.h"
#include "shell/browser/api/kestrune_api_session.h"
#include "shell/browser/kestrune_browser_context.h"
#include "shell/browser/serial/kestrune_serial_delegate.h"
#include "shell/common/gin_converters/content_converter.h"
#include "shell/common/gin_helper/arguments.h"
#include "shell/common/gin_helper/callback.h"
#include "shell/common/javascript_environment.h"

namespace kestrune {

namespace {

// The sort key is the last path component, so "/dev/ttyACM0" sorts as "ttyACM0" whatever its
// directory.
std::string BaseNameOf(const device::mojom::SerialPortInfo& port) {
  return port.path.BaseName().value();
}

}  // namespace

SerialChooserController::SerialChooserController(
    content::RenderFrameHost* frame,
    std::vector<blink::mojom::SerialPortFilterPtr> filters,
    content::SerialDelegate::PortChosenCallback callback,
    content::WebContents* web_contents,
    base::WeakPtr<KestruneSerialDelegate> delegate)
    : content::WebContentsObserver(web_contents),
      filters_(std::move(filters)),
      callback_(std::move(callback)),
      delegate_(std::move(delegate)),
      frame_id_(frame->GetGlobalId()) {
  // The origin comes from the main frame even when an embedded frame asks, and is fixed now, so a
  // later navigation does not change who receives the grant.
  if (content::RenderFrameHost* main = web_contents->GetPrimaryMainFrame())
    origin_ = main->GetLastCommittedOrigin();
  SerialChooserContext* context =
      SerialChooserContextFactory::GetForBrowserContext(web_contents->GetBrowserContext());
  // Without a context nothing is listed or observed; the destructor then answers the request with
  // no port.
  if (!context)
    return;
  chooser_context_ = context->AsWeakPtr();
  // The reply arrives as a later task, not inside this constructor, so the observer below is in
  // place before the list is handled.
  if (device::mojom::SerialPortManager* manager = context->GetPortManager()) {
    manager->GetDevices(
        base::BindOnce(&SerialChooserController::OnGetDevices, weak_factory_.GetWeakPtr()));
  }
  context->AddPortObserver(this);
  observing_ = true;
}

SerialChooserController::~SerialChooserController() {
  // Answers a request still open; if a choice was already made, the callback is spent and this
  // does nothing.
  RunCallback(nullptr);
  // The application may keep the choice function longer than this object lives; from here on
  // calling it reaches nothing.
  weak_factory_.InvalidateWeakPtrs();
  StopObserving();
}

// static
bool SerialChooserController::PassesFilters(
    const std::vector<blink::mojom::SerialPortFilterPtr>& filters,
    const device::mojom::SerialPortInfo& port) {
  // Needed because any_of over an empty range is false: without it a request with no filters would
  // admit no port.
  if (filters.empty())
    return true;
  return std::any_of(filters.begin(), filters.end(), [&](const auto& filter) {
    if (!filter) return false;
    // The flag is tested before the number, so a port without a vendor id fails a filter that
    // names one, even if the filter names 0.
    if (filter->has_vendor_id && (!port.has_vendor_id || port.vendor_id != filter->vendor_id))
      return false;
    // For example, filter 0x2341/0x43 passes the vendor test for a port with vendor 0x2341 and no
    // product id, and rejects it here.
    if (filter->has_product_id &&
        (!port.has_product_id || port.product_id != filter->product_id))
      return false;
    return true;
  });
}

// Reached from the connection error, the shutdown and the destructor, possibly in turn; the flag
// makes repeated calls do nothing, and a context already gone has no list to leave.
void SerialChooserController::StopObserving() {
  if (observing_ && chooser_context_)
    chooser_context_->RemovePortObserver(this);
  observing_ = false;
}

void SerialChooserController::OnGetDevices(std::vector<device::mojom::SerialPortInfoPtr> ports) {
  // Names compare character by character, so "ttyUSB10" comes before "ttyUSB2".
  std::sort(ports.begin(), ports.end(), [](const auto& a, const auto& b) {
    return BaseNameOf(*a) < BaseNameOf(*b);
  });
  for (auto& port : ports) {
    if (port && PassesFilters(filters_, *port))
      ports_.push_back(std::move(port));
  }
  api::Session* session = SessionOfContents(web_contents());
  if (session) {
    v8::Isolate* isolate = JavascriptEnvironment::GetIsolate();
    v8::HandleScope scope(isolate);
    v8::Local<v8::Context> context = isolate->GetCurrentContext();
    v8::Local<v8::Array> list = v8::Array::New(isolate, static_cast<int>(ports_.size()));
    for (size_t i = 0; i < ports_.size(); ++i) {
      list->Set(context, static_cast<uint32_t>(i),
                SerialChooserContext::PortInfoToJS(isolate, *ports_[i]))
          .Check();
    }
    // Handlers run inside Emit(). A handler that prevents the default takes over the request,
    // which then stays open until the function is called or this object is destroyed.
    const bool prevented = session->Emit("select-serial-port", list, web_contents(),
                                         MakeChoiceCallback(isolate));
    if (prevented)
      return;
  }
  // Reached with no session or when no handler took the request; if a handler has already chosen,
  // the callback is spent and that answer stands.
  RunCallback(nullptr);
}

v8::Local<v8::Value> SerialChooserController::MakeChoiceCallback(v8::Isolate* isolate) {
  return CreateChoiceFunction(
      isolate, MissingChoice::kThrows,
      base::BindRepeating(&SerialChooserController::OnDeviceChosen, weak_factory_.GetWeakPtr()));
}

void SerialChooserController::OnDeviceChosen(gin_helper::Arguments*, std::string port_id) {
  if (port_id.empty()) {
    RunCallback(nullptr);
    return;
  }
  // Compares with the same text the events carry as `portId`, so the match is exact: lower-case
  // digits would not be found.
  auto it = std::find_if(ports_.begin(), ports_.end(), [&](const auto& port) {
    return SerialChooserContext::PortIdOf(port->token) == port_id;
  });
  // Also the path for a port unplugged while the application was deciding, since OnPortRemoved()
  // has erased it.
  if (it == ports_.end()) {
    RunCallback(nullptr);
    return;
  }
  // Looked up by id because the frame may have gone since the request; the result is then null.
  content::RenderFrameHost* frame = content::RenderFrameHost::FromID(frame_id_);
  // A choice made after the browser context went cannot be granted: the
  // page gets no port rather than one it may not use.
  if (!chooser_context_) {
    RunCallback(nullptr);
    return;
  }
  // Granted before the answer, so the page already has permission when it receives the port.
  chooser_context_->GrantPortPermission(origin_, **it, frame);
  RunCallback(device::CloneSerialPortInfo(**it));
}

void SerialChooserController::RunCallback(device::mojom::SerialPortInfoPtr port) {
  // Running the callback as an rvalue empties callback_, which turns later calls into no-ops.
  if (callback_)
    std::move(callback_).Run(std::move(port));
}

void SerialChooserController::OnPortAdded(const device::mojom::SerialPortInfo& port) {
  // Listed before the event is sent, so a handler can choose the new port at once.
  ports_.push_back(device::CloneSerialPortInfo(port));
  if (api::Session* session = SessionOfContents(web_contents())) {
    v8::Isolate* isolate = JavascriptEnvironment::GetIsolate();
    v8::HandleScope scope(isolate);
    session->Emit("serial-port-added", SerialChooserContext::PortInfoToJS(isolate, port),
                  web_contents());
  }
}

void SerialChooserController::OnPortRemoved(const device::mojom::SerialPortInfo& port) {
  auto it = std::find_if(ports_.begin(), ports_.end(),
                         [&](const auto& entry) { return entry->token == port.token; });
  // Ports not on the list, such as those the filters kept out, are removed without an event.
  if (it == ports_.end())
    return;
  if (api::Session* session = SessionOfContents(web_contents())) {
    v8::Isolate* isolate = JavascriptEnvironment::GetIsolate();
    v8::HandleScope scope(isolate);
    session->Emit("serial-port-removed", SerialChooserContext::PortInfoToJS(isolate, port),
                  web_contents());
  }
  // The handlers may have changed the list; look the entry up again.
  it = std::find_if(ports_.begin(), ports_.end(),
                    [&](const auto& entry) { return entry->token == port.token; });
  if (it != ports_.end())
    ports_.erase(it);
}

void SerialChooserController::OnPortManagerConnectionError() {
  // Ends the watching alone: ports_ and the callback stay, so a choice from the list already
  // offered is still answered.
  StopObserving();
}

void SerialChooserController::OnSerialChooserContextShutdown() {
  StopObserving();
}

}  // namespace kestrune
