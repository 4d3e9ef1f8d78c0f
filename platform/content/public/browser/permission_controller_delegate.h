#ifndef CONTENT_PUBLIC_BROWSER_PERMISSION_CONTROLLER_DELEGATE_H_
#define CONTENT_PUBLIC_BROWSER_PERMISSION_CONTROLLER_DELEGATE_H_

#include <vector>

#include "base/functional/callback.h"
#include "blink/public/common/permissions/permission_utils.h"
#include "blink/public/mojom/permissions/permission_status.h"
#include "url/gurl.h"

namespace content {

class RenderFrameHost;

// The embedder's answers to the permission questions of one browser
// context's pages. The page never answers its own: the question comes to
// the browser, which asks this delegate. UI thread only.
class PermissionControllerDelegate {
 public:
  using StatusesCallback = base::OnceCallback<void(
      const std::vector<blink::mojom::PermissionStatus>&)>;

  virtual ~PermissionControllerDelegate() = default;

  // One status per permission, in order; `callback` may run later.
  virtual void RequestPermissions(
      const std::vector<blink::PermissionType>& permissions,
      RenderFrameHost* render_frame_host,
      const GURL& requesting_origin,
      bool user_gesture,
      StatusesCallback callback) = 0;
  // Without a frame.
  virtual blink::mojom::PermissionStatus GetPermissionStatus(
      blink::PermissionType permission,
      const GURL& requesting_origin,
      const GURL& embedding_origin) = 0;
  // For the document the frame shows now.
  virtual blink::mojom::PermissionStatus GetPermissionStatusForCurrentDocument(
      blink::PermissionType permission,
      RenderFrameHost* render_frame_host) = 0;
};

}  // namespace content

#endif  // CONTENT_PUBLIC_BROWSER_PERMISSION_CONTROLLER_DELEGATE_H_
