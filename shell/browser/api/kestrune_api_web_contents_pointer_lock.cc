// The page's pointer lock: asked of the session's permission handler
// ("pointerLock"), granted to the engine, and ended by the user's Escape.
#include "base/functional/bind.h"
#include "blink/public/common/input/web_input_event.h"
#include "content/public/browser/web_contents.h"
#include "shell/browser/api/kestrune_api_web_contents.h"
#include "shell/browser/web_contents_permission_helper.h"

namespace kestrune::api {

namespace {

constexpr int kVkeyEscape = 0x1B;

}  // namespace

void WebContents::RequestToLockMouse(content::WebContents* web_contents,
                                     bool user_gesture,
                                     bool last_unlocked_by_target) {
  auto* helper = WebContentsPermissionHelper::FromWebContents(web_contents);
  if (!helper) {
    web_contents->GotResponseToLockMouseRequest(
        blink::PointerLockResult::kPermissionDenied);
    return;
  }
  helper->RequestPointerLockPermission(
      user_gesture, last_unlocked_by_target,
      base::BindOnce(
          [](base::WeakPtr<WebContents> self, content::WebContents*, bool,
             bool, bool granted) {
            if (self) self->OnPointerLockPermission(granted);
          },
          GetWeakPtr()));
}

void WebContents::OnPointerLockPermission(bool allowed) {
  if (!web_contents()) return;
  web_contents()->GotResponseToLockMouseRequest(
      allowed ? blink::PointerLockResult::kSuccess
              : blink::PointerLockResult::kPermissionDenied);
}

void WebContents::LostMouseLock() {
  // Nothing is kept here beyond the engine's own state: the page and the
  // window have already been told.
}

bool WebContents::HandlePointerLockKey(
    const content::NativeWebKeyboardEvent& event) {
  if (!web_contents() || !web_contents()->HasMouseLock() ||
      event.GetType() != blink::WebInputEvent::Type::kRawKeyDown ||
      event.windows_key_code != kVkeyEscape)
    return false;
  web_contents()->UnlockMouse();
  return true;
}

}  // namespace kestrune::api
