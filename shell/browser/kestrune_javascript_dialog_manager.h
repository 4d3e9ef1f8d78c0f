#ifndef SHELL_BROWSER_KESTRUNE_JAVASCRIPT_DIALOG_MANAGER_H_
#define SHELL_BROWSER_KESTRUNE_JAVASCRIPT_DIALOG_MANAGER_H_

#include <map>
#include <string>

#include "base/memory/weak_ptr.h"
#include "content/public/browser/javascript_dialog_manager.h"
#include "url/gurl.h"

namespace kestrune {

namespace api {
class WebContents;
}

// Shows a page's alert() and confirm() as message boxes, refuses prompt(),
// and lets the user silence an origin that keeps opening them. One per
// wrapped page, for its lifetime.
class KestruneJavaScriptDialogManager : public content::JavaScriptDialogManager {
 public:
  explicit KestruneJavaScriptDialogManager(api::WebContents* owner);
  KestruneJavaScriptDialogManager(const KestruneJavaScriptDialogManager&) =
      delete;
  KestruneJavaScriptDialogManager& operator=(
      const KestruneJavaScriptDialogManager&) = delete;
  ~KestruneJavaScriptDialogManager() override;

  // The key dialogs of `url` are counted under: a file's path, else the
  // origin.
  static std::string OriginKey(const GURL& url);

  // content::JavaScriptDialogManager:
  void RunJavaScriptDialog(content::WebContents* web_contents,
                           content::RenderFrameHost* frame,
                           content::JavaScriptDialogType dialog_type,
                           const std::u16string& message_text,
                           const std::u16string& default_prompt_text,
                           DialogClosedCallback callback) override;
  void RunBeforeUnloadDialog(content::WebContents* web_contents,
                             content::RenderFrameHost* frame,
                             bool is_reload,
                             DialogClosedCallback callback) override;
  bool HandleJavaScriptDialog(content::WebContents* web_contents,
                              bool accept,
                              const std::u16string* prompt_override) override;
  void CancelDialogs(content::WebContents* web_contents,
                     bool reset_state) override {}

 private:
  void OnMessageBoxClosed(const std::string& origin,
                          DialogClosedCallback callback,
                          int response,
                          bool checkbox_checked);

  api::WebContents* const owner_;
  // Dialogs shown per origin key; -1: the user asked for no more.
  std::map<std::string, int> origin_counts_;
  base::WeakPtrFactory<KestruneJavaScriptDialogManager> weak_factory_{this};
};

}  // namespace kestrune

#endif  // SHELL_BROWSER_KESTRUNE_JAVASCRIPT_DIALOG_MANAGER_H_
