#ifndef SHELL_BROWSER_KESTRUNE_AUTOFILL_DRIVER_H_
#define SHELL_BROWSER_KESTRUNE_AUTOFILL_DRIVER_H_

#include <memory>
#include <unordered_map>

#include "base/supports_user_data.h"
#include "content/public/browser/web_contents_observer.h"
#include "mojo/public/cpp/bindings/associated_receiver.h"
#include "mojo/public/cpp/bindings/pending_associated_receiver.h"
#include "shell/browser/ui/autofill_popup.h"
#include "shell/common/api/api.mojom.h"

namespace content {
class RenderFrameHost;
class WebContents;
}

namespace kestrune {

// One frame's suggestion popup requests.
class KestruneAutofillDriver : public mojom::KestruneAutofillDriver {
 public:
  // The most a renderer sends: rows, and code units in a value or label.
  static constexpr size_t kMaxSuggestionCount = 512;
  static constexpr size_t kMaxSuggestionTextLength = 1024;

  explicit KestruneAutofillDriver(content::RenderFrameHost* frame);
  ~KestruneAutofillDriver() override;

  void BindPendingReceiver(
      mojo::PendingAssociatedReceiver<mojom::KestruneAutofillDriver> receiver);
  AutofillPopup& popup() { return popup_; }

  // mojom::KestruneAutofillDriver:
  void ShowAutofillPopup(const gfx::RectF& bounds,
                         const std::vector<std::u16string>& values,
                         const std::vector<std::u16string>& labels) override;
  void HideAutofillPopup() override;

 private:
  content::RenderFrameHost* const frame_;
  AutofillPopup popup_;
  mojo::AssociatedReceiver<mojom::KestruneAutofillDriver> receiver_{this};
};

// The drivers of one page's frames.
class KestruneAutofillDriverFactory : public base::SupportsUserData::Data,
                                      public content::WebContentsObserver {
 public:
  static void CreateForWebContents(content::WebContents* contents);
  static KestruneAutofillDriverFactory* FromWebContents(content::WebContents* contents);
  static void BindAutofillDriver(
      mojo::PendingAssociatedReceiver<mojom::KestruneAutofillDriver> receiver,
      content::RenderFrameHost* frame);

  explicit KestruneAutofillDriverFactory(content::WebContents* contents);
  ~KestruneAutofillDriverFactory() override;

  KestruneAutofillDriver* DriverForFrame(content::RenderFrameHost* frame);
  void CloseAllPopups();
  // A key of the page (its Windows key code) while one of its popups is
  // shown; whether the popup used it up.
  bool HandleKeyPress(int windows_key_code);

  // content::WebContentsObserver:
  void RenderFrameDeleted(content::RenderFrameHost* frame) override;
  void DidFinishNavigation(content::NavigationHandle* navigation) override;

 private:
  std::unordered_map<content::RenderFrameHost*, std::unique_ptr<KestruneAutofillDriver>>
      drivers_;
};

}  // namespace kestrune

#endif  // SHELL_BROWSER_KESTRUNE_AUTOFILL_DRIVER_H_
