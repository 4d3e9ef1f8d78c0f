/*
 * Shows and hides suggestion popups on behalf of renderer frames. A factory attached to the
 * WebContents keeps one driver per live frame, and each driver owns a mojo receiver and a popup. A
 * frame's receiver is bound through the factory, after which its show and hide messages reach the
 * driver directly. The factory also offers key presses to an open popup, closes popups when the
 * page navigates and drops a driver when its frame goes away.
 */
#include "shell/browser/kestrune_autofill_driver.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/logging.h"
#include "content/public/browser/navigation_handle.h"
#include "mojo/public/cpp/bindings/message.h"
#include "content/public/browser/render_frame_host.h"
#include "content/public/browser/web_contents.h"
#include "shell/browser/api/kestrune_api_web_contents.h"
#include "shell/browser/native_window.h"
#include "ui/views/view.h"

namespace kestrune {

namespace {

// Only the address matters: it is the unique key for the factory in the WebContents' user data.
const char kFactoryKey = 0;

}  // namespace

KestruneAutofillDriver::KestruneAutofillDriver(content::RenderFrameHost* frame)
    : frame_(frame) {}

KestruneAutofillDriver::~KestruneAutofillDriver() = default;

void KestruneAutofillDriver::BindPendingReceiver(
    mojo::PendingAssociatedReceiver<mojom::KestruneAutofillDriver> receiver) {
  // A frame may bind again, and binding a bound receiver is an error, so the old connection is
  // closed first. An invalid receiver leaves the driver unbound.
  receiver_.reset();
  if (receiver.is_valid()) receiver_.Bind(std::move(receiver));
}

void KestruneAutofillDriver::ShowAutofillPopup(
    const gfx::RectF& bounds, const std::vector<std::u16string>& values,
    const std::vector<std::u16string>& labels) {
  // A renderer sends at most 512 rows of at most 1024 code units each;
  // more would have the browser measure text without end, so it is a
  // renderer's lie. So are coordinates that are no numbers.
  auto too_long = [](const std::u16string& text) {
    return text.size() > kMaxSuggestionTextLength;
  };
  // The limits are inclusive: 512 rows pass and 513 do not. NaN and infinity are stopped before
  // any geometry is computed from them.
  if (!std::isfinite(bounds.x()) || !std::isfinite(bounds.y()) ||
      !std::isfinite(bounds.width()) || !std::isfinite(bounds.height()) ||
      values.size() > kMaxSuggestionCount || labels.size() > kMaxSuggestionCount ||
      std::any_of(values.begin(), values.end(), too_long) ||
      std::any_of(labels.begin(), labels.end(), too_long)) {
    // Works only while a mojo message is being dispatched, as it is here; it blames the sender of
    // that message.
    mojo::ReportBadMessage("autofill popup bounds or lists out of range");
    return;
  }
  content::WebContents* contents = content::WebContents::FromRenderFrameHost(frame_);
  api::WebContents* wrapper = contents ? api::WebContents::From(contents) : nullptr;
  NativeWindow* window = wrapper ? wrapper->owner_window() : nullptr;
  // A page without an open window has nowhere to put a popup, so the request is dropped without an
  // error.
  if (!window || window->IsClosed() || !window->content_view()) return;
  views::View* parent = window->content_view();
  OsrRenderWidgetHostView* offscreen =
      wrapper->IsOffScreen() ? wrapper->offscreen_view() : nullptr;
  gfx::RectF rect = bounds;
  // The field is in the page's coordinates; the page may lie anywhere in
  // the window (a browser view, below a menu bar).
  views::View* page = contents->GetPageView();
  // Points can be converted only between views of the same widget. Offscreen pages skip the shift,
  // and for the content view itself it would be zero.
  if (!offscreen && page && page->GetWidget() == parent->GetWidget() &&
      page != parent) {
    gfx::Point origin;
    // Turns the page's top left corner into the parent's coordinates. With the page at (0, 30), a
    // field at (10, 20) ends up at (10, 50).
    views::View::ConvertPointToTarget(page, parent, &origin);
    rect.Offset(static_cast<float>(origin.x()), static_cast<float>(origin.y()));
  }
  // The view is created before the items are set, on each show request.
  popup_.CreateView(frame_->GetGlobalId(), offscreen, parent, rect);
  popup_.SetItems(values, labels);
}

void KestruneAutofillDriver::HideAutofillPopup() {
  popup_.Hide();
}

// static
void KestruneAutofillDriverFactory::CreateForWebContents(content::WebContents* contents) {
  // Setting user data under the same key would destroy the existing factory and its drivers, so a
  // second call does nothing.
  if (FromWebContents(contents)) return;
  contents->SetUserData(&kFactoryKey,
                        std::make_unique<KestruneAutofillDriverFactory>(contents));
}

// static
KestruneAutofillDriverFactory* KestruneAutofillDriverFactory::FromWebContents(
    content::WebContents* contents) {
  // The cast is sound because CreateForWebContents stores nothing but this type under the key;
  // null when it has not run for this page.
  return static_cast<KestruneAutofillDriverFactory*>(contents->GetUserData(&kFactoryKey));
}

// static
void KestruneAutofillDriverFactory::BindAutofillDriver(
    mojo::PendingAssociatedReceiver<mojom::KestruneAutofillDriver> receiver,
    content::RenderFrameHost* frame) {
  content::WebContents* contents = content::WebContents::FromRenderFrameHost(frame);
  KestruneAutofillDriverFactory* factory = contents ? FromWebContents(contents) : nullptr;
  // Returning drops the receiver, which closes the pipe on the renderer's side.
  if (!factory) return;
  if (KestruneAutofillDriver* driver = factory->DriverForFrame(frame))
    driver->BindPendingReceiver(std::move(receiver));
}

KestruneAutofillDriverFactory::KestruneAutofillDriverFactory(content::WebContents* contents)
    : content::WebContentsObserver(contents) {}

KestruneAutofillDriverFactory::~KestruneAutofillDriverFactory() = default;

KestruneAutofillDriver* KestruneAutofillDriverFactory::DriverForFrame(
    content::RenderFrameHost* frame) {
  // A frame that is not live gets no driver, and one left from before is destroyed together with
  // its popup and connection.
  if (!frame->IsRenderFrameLive()) {
    drivers_.erase(frame);
    return nullptr;
  }
  auto& driver = drivers_[frame];
  if (!driver) driver = std::make_unique<KestruneAutofillDriver>(frame);
  return driver.get();
}

void KestruneAutofillDriverFactory::CloseAllPopups() {
  // Hides the popups but keeps the drivers, so their frames stay connected.
  for (auto& [frame, driver] : drivers_) driver->popup().Hide();
}

bool KestruneAutofillDriverFactory::HandleKeyPress(int windows_key_code) {
  for (auto& [frame, driver] : drivers_) {
    // The first shown popup found decides alone; when it does not use the key, no other popup is
    // asked.
    if (driver->popup().shown())
      return driver->popup().OnKeyPress(static_cast<ui::KeyboardCode>(windows_key_code));
  }
  return false;
}

void KestruneAutofillDriverFactory::RenderFrameDeleted(content::RenderFrameHost* frame) {
  // The driver holds a raw pointer to the frame, so it must not outlive it.
  drivers_.erase(frame);
}

void KestruneAutofillDriverFactory::DidFinishNavigation(
    content::NavigationHandle* navigation) {
  // Navigations in subframes and ones that did not commit leave the page in place, and its popups
  // stay open.
  if (navigation->HasCommitted() && navigation->IsInPrimaryMainFrame()) CloseAllPopups();
}

}  // namespace kestrune
