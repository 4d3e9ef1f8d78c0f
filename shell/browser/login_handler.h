#ifndef SHELL_BROWSER_LOGIN_HANDLER_H_
#define SHELL_BROWSER_LOGIN_HANDLER_H_

#include <string>
#include <utility>
#include <vector>

#include "base/memory/weak_ptr.h"
#include "content/public/browser/content_browser_client.h"
#include "content/public/browser/web_contents_observer.h"
#include "net/base/auth.h"
#include "url/gurl.h"

namespace gin_helper {
class Arguments;
}

namespace kestrune {

// One authentication challenge of a page's request, shown to the script as
// the `login` event of the page's WebContents. It answers once: with the
// credentials the script gives, or by cancelling when no listener takes
// the event over (or the page goes). Owns itself until then.
class LoginHandler : public content::WebContentsObserver {
 public:
  using HeaderList = std::vector<std::pair<std::string, std::string>>;

  // Emits the event from a task of its own.
  static void Start(const net::AuthChallengeInfo& auth_info,
                    content::WebContents* web_contents,
                    bool is_request_for_main_frame,
                    const GURL& url,
                    HeaderList response_headers,
                    bool first_auth_attempt,
                    content::ContentBrowserClient::LoginAuthRequiredCallback
                        callback);

  LoginHandler(const LoginHandler&) = delete;
  LoginHandler& operator=(const LoginHandler&) = delete;
  ~LoginHandler() override;

 private:
  LoginHandler(content::WebContents* web_contents,
               content::ContentBrowserClient::LoginAuthRequiredCallback
                   callback);

  void EmitEvent(net::AuthChallengeInfo auth_info,
                 bool is_main_frame,
                 GURL url,
                 HeaderList response_headers,
                 bool first_auth_attempt);
  void CallbackFromJS(gin_helper::Arguments* args);
  // Answers (credentials or none) and goes.
  void Answer(bool has_credentials,
              const std::u16string& username,
              const std::u16string& password);

  // content::WebContentsObserver:
  void WebContentsDestroyed() override;

  content::ContentBrowserClient::LoginAuthRequiredCallback callback_;
  base::WeakPtrFactory<LoginHandler> weak_factory_{this};
};

}  // namespace kestrune

#endif  // SHELL_BROWSER_LOGIN_HANDLER_H_
