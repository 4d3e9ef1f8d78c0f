#ifndef CONTENT_PUBLIC_BROWSER_JAVASCRIPT_DIALOG_MANAGER_H_
#define CONTENT_PUBLIC_BROWSER_JAVASCRIPT_DIALOG_MANAGER_H_

#include <string>

#include "base/functional/callback.h"

namespace content {

class RenderFrameHost;
class WebContents;

enum JavaScriptDialogType {
  JAVASCRIPT_DIALOG_TYPE_ALERT = 0,
  JAVASCRIPT_DIALOG_TYPE_CONFIRM = 1,
  JAVASCRIPT_DIALOG_TYPE_PROMPT = 2,
};

// Shows the dialogs a page's script asks for. The page waits for the
// callback, which must run once.
class JavaScriptDialogManager {
 public:
  using DialogClosedCallback =
      base::OnceCallback<void(bool success, const std::u16string& user_input)>;

  virtual void RunJavaScriptDialog(WebContents* web_contents,
                                   RenderFrameHost* frame,
                                   JavaScriptDialogType dialog_type,
                                   const std::u16string& message_text,
                                   const std::u16string& default_prompt_text,
                                   DialogClosedCallback callback) = 0;
  virtual void RunBeforeUnloadDialog(WebContents* web_contents,
                                     RenderFrameHost* frame,
                                     bool is_reload,
                                     DialogClosedCallback callback) = 0;
  // Accepts or dismisses the open dialog from outside; false when it could
  // not.
  virtual bool HandleJavaScriptDialog(WebContents* web_contents,
                                      bool accept,
                                      const std::u16string* prompt_override) = 0;
  // Closes the page's dialogs that are still open.
  virtual void CancelDialogs(WebContents* web_contents, bool reset_state) = 0;

  virtual ~JavaScriptDialogManager() = default;
};

}  // namespace content

#endif  // CONTENT_PUBLIC_BROWSER_JAVASCRIPT_DIALOG_MANAGER_H_
