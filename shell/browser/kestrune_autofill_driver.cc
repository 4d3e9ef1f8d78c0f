#include "shell/browser/kestrune_autofill_driver.h"

#include <cmath>
#include <utility>

#include "base/logging.h"
#include "content/public/browser/navigation_handle.h"
#include "mojo/public/cpp/bindings/message.h"
#include "content/public/browser/render_frame_host.h"
#include "content/public/browser/web_contents.h"
#include "shell/browser/api/kestrune_api_web_contents.h"
#include "shell/browser/native_window.h"

namespace kestrune {

namespace {

const char kFactoryKey = 0;

}  // namespace

KestruneAutofillDriver::KestruneAutofillDriver(content::RenderFrameHost* frame)
    : frame_(frame) {}

KestruneAutofillDriver::~KestruneAutofillDriver() = default;

void KestruneAutofillDriver::BindPendingReceiver(
    mojo::PendingAssociatedReceiver<mojom::KestruneAutofillDriver> receiver) {
  receiver_.reset();
  if (receiver.is_valid()) receiver_.Bind(std::move(receiver));
}

void KestruneAutofillDriver::ShowAutofillPopup(
    const gfx::RectF& bounds, const std::vector<std::u16string>& values,
    const std::vector<std::u16string>& labels) {
  // Sizes no field has are a renderer's lie.
  if (!(bounds.width() >= 0) || !(bounds.height() >= 0) ||
      !std::isfinite(bounds.x()) || !std::isfinite(bounds.y()) ||
      !std::isfinite(bounds.width()) || !std::isfinite(bounds.height()) ||
      values.size() > 512 || labels.size() > 512) {
    mojo::ReportBadMessage("autofill popup bounds or lists out of range");
    return;
  }
  content::WebContents* contents = content::WebContents::FromRenderFrameHost(frame_);
  api::WebContents* wrapper = contents ? api::WebContents::From(contents) : nullptr;
  NativeWindow* window = wrapper ? wrapper->owner_window() : nullptr;
  if (!window || window->IsClosed()) return;
  auto clamp = [](float v) {
    return static_cast<int>(std::clamp(v, -1e6f, 1e6f));
  };
  const int x = clamp(std::floor(bounds.x()));
  const int y = clamp(std::floor(bounds.y()));
  const gfx::Rect element(x, y, clamp(std::ceil(bounds.x() + bounds.width())) - x,
                          clamp(std::ceil(bounds.y() + bounds.height())) - y);
  popup_.Show(frame_, window->GetNativeWindow(), window->GetContentBounds(), element,
              values, labels);
}

void KestruneAutofillDriver::HideAutofillPopup() {
  popup_.Hide();
}

// static
void KestruneAutofillDriverFactory::CreateForWebContents(content::WebContents* contents) {
  if (FromWebContents(contents)) return;
  contents->SetUserData(&kFactoryKey,
                        std::make_unique<KestruneAutofillDriverFactory>(contents));
}

// static
KestruneAutofillDriverFactory* KestruneAutofillDriverFactory::FromWebContents(
    content::WebContents* contents) {
  return static_cast<KestruneAutofillDriverFactory*>(contents->GetUserData(&kFactoryKey));
}

// static
void KestruneAutofillDriverFactory::BindAutofillDriver(
    mojo::PendingAssociatedReceiver<mojom::KestruneAutofillDriver> receiver,
    content::RenderFrameHost* frame) {
  content::WebContents* contents = content::WebContents::FromRenderFrameHost(frame);
  KestruneAutofillDriverFactory* factory = contents ? FromWebContents(contents) : nullptr;
  if (!factory) return;
  if (KestruneAutofillDriver* driver = factory->DriverForFrame(frame))
    driver->BindPendingReceiver(std::move(receiver));
}

KestruneAutofillDriverFactory::KestruneAutofillDriverFactory(content::WebContents* contents)
    : content::WebContentsObserver(contents) {}

KestruneAutofillDriverFactory::~KestruneAutofillDriverFactory() = default;

KestruneAutofillDriver* KestruneAutofillDriverFactory::DriverForFrame(
    content::RenderFrameHost* frame) {
  if (!frame->IsRenderFrameLive()) {
    drivers_.erase(frame);
    return nullptr;
  }
  auto& driver = drivers_[frame];
  if (!driver) driver = std::make_unique<KestruneAutofillDriver>(frame);
  return driver.get();
}

void KestruneAutofillDriverFactory::CloseAllPopups() {
  for (auto& [frame, driver] : drivers_) driver->popup().Hide();
}

bool KestruneAutofillDriverFactory::HandleKeyPress(int windows_key_code) {
  static constexpr std::pair<int, guint> kKeys[] = {
      {0x09, GDK_KEY_Tab},     {0x0D, GDK_KEY_Return},    {0x1B, GDK_KEY_Escape},
      {0x21, GDK_KEY_Page_Up}, {0x22, GDK_KEY_Page_Down}, {0x26, GDK_KEY_Up},
      {0x28, GDK_KEY_Down},
  };
  guint key_value = 0;
  for (const auto& [code, value] : kKeys) {
    if (code == windows_key_code) key_value = value;
  }
  if (!key_value) return false;
  for (auto& [frame, driver] : drivers_) {
    if (driver->popup().shown()) return driver->popup().OnKeyPress(key_value);
  }
  return false;
}

void KestruneAutofillDriverFactory::RenderFrameDeleted(content::RenderFrameHost* frame) {
  drivers_.erase(frame);
}

void KestruneAutofillDriverFactory::DidFinishNavigation(
    content::NavigationHandle* navigation) {
  if (navigation->HasCommitted() && navigation->IsInPrimaryMainFrame()) CloseAllPopups();
}

}  // namespace kestrune
