/*
 * Declares a helper that lives on a page as WebContents user data and puts the page's permission
 * questions to its browser context. The Request methods deliver the answer through a callback,
 * while the Check methods are const and return it at once. The private RequestPermission and
 * CheckPermission are the general forms of the two kinds, each taking a permission type and a
 * dictionary of details. CreateForWebContents has to run for a page before FromWebContents can
 * find its helper, and the helper is destroyed with the page.
 */
#ifndef SHELL_BROWSER_WEB_CONTENTS_PERMISSION_HELPER_H_
#define SHELL_BROWSER_WEB_CONTENTS_PERMISSION_HELPER_H_

#include "base/functional/callback.h"
#include "base/values.h"
#include "blink/public/common/permissions/permission_utils.h"
#include "content/public/browser/media_stream_request.h"
#include "content/public/browser/web_contents_user_data.h"
#include "url/gurl.h"
#include "url/origin.h"

namespace content {
class RenderFrameHost;
}

namespace kestrune {

// Turns one page's permission questions into requests of its context's
// permission manager, with the framework's types and details, and the
// answers into booleans (and, for media, into the devices the page gets).
class WebContentsPermissionHelper
    : public content::WebContentsUserData<WebContentsPermissionHelper> {
 public:
  using BoolCallback = base::OnceCallback<void(bool)>;
  using PointerLockCallback = base::OnceCallback<
      void(content::WebContents*, bool user_gesture, bool last_unlocked_by_target, bool granted)>;
  using KeyboardLockCallback = base::OnceCallback<
      void(content::WebContents*, bool esc_key_locked, bool granted)>;

  // Hides the static template of the same name in WebContentsUserData, so callers that go through
  // this class get this version.
  static void CreateForWebContents(content::WebContents* contents);

  WebContentsPermissionHelper(const WebContentsPermissionHelper&) = delete;
  WebContentsPermissionHelper& operator=(const WebContentsPermissionHelper&) =
      delete;
  ~WebContentsPermissionHelper() override;

  void RequestFullscreenPermission(content::RenderFrameHost* frame,
                                   BoolCallback callback);
  // The callback may run late or not at all: display capture waits for the application's handler,
  // and a request whose frame no longer exists is dropped.
  void RequestMediaAccessPermission(const content::MediaStreamRequest& request,
                                    content::MediaResponseCallback callback);
  // Both flags come back unchanged in the callback beside the answer, so the caller need not store
  // them.
  void RequestPointerLockPermission(bool user_gesture,
                                    bool last_unlocked_by_target,
                                    PointerLockCallback callback);
  void RequestKeyboardLockPermission(bool esc_key_locked,
                                     KeyboardLockCallback callback);
  void RequestWebNotificationPermission(content::RenderFrameHost* frame,
                                        BoolCallback callback);
  void RequestOpenExternalPermission(content::RenderFrameHost* frame,
                                     BoolCallback callback,
                                     bool user_gesture,
                                     const GURL& url);

  bool CheckMediaAccessPermission(const GURL& security_origin,
                                  blink::mojom::MediaStreamType type) const;
  bool CheckSerialAccessPermission(const url::Origin& origin) const;

 private:
  // Lets the user-data base reach the private constructor; other code cannot build a helper that
  // no page owns.
  friend class content::WebContentsUserData<WebContentsPermissionHelper>;
  explicit WebContentsPermissionHelper(content::WebContents* contents);

  void RequestPermission(content::RenderFrameHost* frame,
                         blink::PermissionType permission,
                         BoolCallback callback,
                         base::Value::Dict details = {});
  bool CheckPermission(blink::PermissionType permission,
                       base::Value::Dict details) const;

  // Not owned: the page owns this helper.
  content::WebContents* const web_contents_;
};

}  // namespace kestrune

#endif  // SHELL_BROWSER_WEB_CONTENTS_PERMISSION_HELPER_H_
