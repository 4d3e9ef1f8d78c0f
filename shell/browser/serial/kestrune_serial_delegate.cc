/*
 * Answers the engine's serial port questions for a frame by finding the frame's browser context
 * and passing the call to that context's SerialChooserContext, which keeps the ports and grants. A
 * null frame, or one without web contents, gets a refusal or null. Open requests are held by frame
 * in controllers_, and port events travel from the observed context through this object to the
 * engine's observers. That context is held by raw pointer, so StopObserving has to run before it
 * goes away.
 */
#include "shell/browser/serial/kestrune_serial_delegate.h"

#include <utility>

#include "content/public/browser/render_frame_host.h"
#include "content/public/browser/web_contents.h"
#include "shell/browser/serial/serial_chooser_controller.h"
#include "shell/browser/web_contents_permission_helper.h"

namespace kestrune {

namespace {

// Null for a null frame or one without web contents. The factory creates the context on first use,
// so even a mere check can bring it into being.
SerialChooserContext* ContextOf(content::RenderFrameHost* frame) {
  content::WebContents* contents =
      frame ? content::WebContents::FromRenderFrameHost(frame) : nullptr;
  return contents ? SerialChooserContextFactory::GetForBrowserContext(contents->GetBrowserContext())
                  : nullptr;
}

// Grants and checks go by the top-level frame's origin.
url::Origin OriginOf(content::RenderFrameHost* frame) {
  // Without a main frame the result is a new opaque origin, which equals no origin that was ever
  // given a grant.
  content::WebContents* contents =
      frame ? content::WebContents::FromRenderFrameHost(frame) : nullptr;
  content::RenderFrameHost* main = contents ? contents->GetPrimaryMainFrame() : nullptr;
  return main ? main->GetLastCommittedOrigin() : url::Origin();
}

}  // namespace

KestruneSerialDelegate::KestruneSerialDelegate() = default;

KestruneSerialDelegate::~KestruneSerialDelegate() {
  // Goes first, so that the controllers destroyed below can no longer reach this object through
  // the weak pointer they were given.
  weak_factory_.InvalidateWeakPtrs();
  // Each open request ends with no port.
  controllers_.clear();
  StopObserving();
}

std::unique_ptr<content::SerialChooser> KestruneSerialDelegate::RunChooser(
    content::RenderFrameHost* frame,
    std::vector<blink::mojom::SerialPortFilterPtr> filters,
    std::vector<base::UnguessableToken> allowed_bluetooth_service_class_ids,
    PortChosenCallback callback) {
  // The frame's earlier request, if still open, ends with no port first.
  controllers_.erase(frame);
  content::WebContents* contents =
      frame ? content::WebContents::FromRenderFrameHost(frame) : nullptr;
  if (!contents) {
    std::move(callback).Run(nullptr);
    return nullptr;
  }
  // The map owns the request from here on; the caller gets null on both paths.
  controllers_[frame] = std::make_unique<SerialChooserController>(
      frame, std::move(filters), std::move(callback), contents, weak_factory_.GetWeakPtr());
  return nullptr;
}

bool KestruneSerialDelegate::CanRequestPortPermission(content::RenderFrameHost* frame) {
  content::WebContents* contents =
      frame ? content::WebContents::FromRenderFrameHost(frame) : nullptr;
  WebContentsPermissionHelper* helper =
      contents ? WebContentsPermissionHelper::FromWebContents(contents) : nullptr;
  // A page without the helper is no page of the application's: no ports.
  return helper && helper->CheckSerialAccessPermission(OriginOf(frame));
}

bool KestruneSerialDelegate::HasPortPermission(content::RenderFrameHost* frame,
                                               const device::mojom::SerialPortInfo& port) {
  SerialChooserContext* context = ContextOf(frame);
  return context && context->HasPortPermission(OriginOf(frame), port);
}

void KestruneSerialDelegate::RevokePortPermissionWebInitiated(
    content::RenderFrameHost* frame,
    const base::UnguessableToken& token) {
  if (SerialChooserContext* context = ContextOf(frame))
    context->RevokePortPermission(OriginOf(frame), token, frame);
}

const device::mojom::SerialPortInfo* KestruneSerialDelegate::GetPortInfo(
    content::RenderFrameHost* frame,
    const base::UnguessableToken& token) {
  // The result points into the context's own table, so it is good only until the port is removed
  // or the connection to the port service is lost.
  SerialChooserContext* context = ContextOf(frame);
  return context ? context->GetPortInfo(token) : nullptr;
}

device::mojom::SerialPortManager* KestruneSerialDelegate::GetPortManager(
    content::RenderFrameHost* frame) {
  SerialChooserContext* context = ContextOf(frame);
  return context ? context->GetPortManager() : nullptr;
}

void KestruneSerialDelegate::AddObserver(content::RenderFrameHost* frame, content::SerialDelegate::Observer* observer) {
  observers_.AddObserver(observer);
  // One context is observed at a time, that of the first frame to have one; until then observed_
  // stays null and the next call tries again.
  if (observed_)
    return;
  if (SerialChooserContext* context = ContextOf(frame)) {
    observed_ = context;
    context->AddPortObserver(this);
  }
}

void KestruneSerialDelegate::RemoveObserver(content::RenderFrameHost* frame, content::SerialDelegate::Observer* observer) {
  observers_.RemoveObserver(observer);
}

void KestruneSerialDelegate::StopObserving() {
  // Does nothing when no context is observed, so the destructor may call it after a shutdown or
  // error notice already has.
  if (observed_)
    observed_->RemovePortObserver(this);
  observed_ = nullptr;
}

void KestruneSerialDelegate::OnPortAdded(const device::mojom::SerialPortInfo& port) {
  for (content::SerialDelegate::Observer& observer : observers_)
    observer.OnPortAdded(port);
}

void KestruneSerialDelegate::OnPortRemoved(const device::mojom::SerialPortInfo& port) {
  for (content::SerialDelegate::Observer& observer : observers_)
    observer.OnPortRemoved(port);
}

void KestruneSerialDelegate::OnPortManagerConnectionError() {
  // Cleared before the notices, so that an observer that answers with AddObserver can register
  // this object anew.
  StopObserving();
  for (content::SerialDelegate::Observer& observer : observers_)
    observer.OnPortManagerConnectionError();
}

void KestruneSerialDelegate::OnSerialChooserContextShutdown() {
  // The context is being destroyed; keeping observed_ would leave the destructor a dangling
  // pointer.
  StopObserving();
}

}  // namespace kestrune
