/*
 * Escapes a URL's text and passes it to the platform's opener behind a permission request. A task
 * on the UI thread finds the page by its frame tree node id, then its permission helper and the
 * frame to ask for. The permission request gets the URL as it came, while the escaped copy travels
 * in the callback and is opened only if the answer is a grant.
 */
#include "shell/browser/net/external_protocol.h"

#include <string.h>

#include <utility>

#include "base/functional/bind.h"
#include "base/location.h"
#include "content/public/browser/browser_task_traits.h"
#include "content/public/browser/browser_thread.h"
#include "content/public/browser/render_frame_host.h"
#include "content/public/browser/web_contents.h"
#include "shell/browser/web_contents_permission_helper.h"
#include "shell/common/platform_util.h"

namespace kestrune {

std::string EscapeExternalHandlerValue(const std::string& text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string escaped;
  // Unsigned, so that bytes past ASCII compare as 0x80 and up and their high half stays a valid
  // index into kHex: 0xC3 gives C and 3, so %C3. The percent sign is not in the escaped set, which
  // keeps %20 from turning into %2520.
  for (unsigned char c : text) {
    const bool escape = c <= 0x20 || c >= 0x7F || strchr("\"<>\\^`{|}", c);
    if (!escape) {
      escaped += static_cast<char>(c);
      continue;
    }
    escaped += '%';
    escaped += kHex[c >> 4];
    escaped += kHex[c & 0xF];
  }
  return escaped;
}

void HandleExternalProtocolUrl(
    const GURL& url,
    int frame_tree_node_id,
    bool has_user_gesture,
    std::optional<content::GlobalRenderFrameHostId> initiator_document) {
  // Binds ids and copies rather than pointers, because the page or the document may be gone before
  // the task runs.
  content::GetUIThreadTaskRunner({})->PostTask(
      FROM_HERE,
      base::BindOnce(
          [](GURL url, int frame_tree_node_id, bool has_user_gesture,
             std::optional<content::GlobalRenderFrameHostId> initiator) {
            content::WebContents* contents =
                content::WebContents::FromFrameTreeNodeId(frame_tree_node_id);
            if (!contents)
              return;
            auto* helper =
                WebContentsPermissionHelper::FromWebContents(contents);
            if (!helper)
              return;
            content::RenderFrameHost* frame =
                initiator ? content::RenderFrameHost::FromID(*initiator)
                          : nullptr;
            if (!frame)
              frame = contents->GetPrimaryMainFrame();
            const GURL escaped(
                EscapeExternalHandlerValue(url.possibly_invalid_spec()));
            helper->RequestOpenExternalPermission(
                frame,
                base::BindOnce(
                    [](GURL escaped, bool granted) {
                      if (!granted)
                        return;
                      platform_util::OpenExternal(
                          escaped, platform_util::OpenExternalOptions(),
                          base::BindOnce([](const std::string&) {}));
                    },
                    escaped),
                has_user_gesture, url);
          },
          url, frame_tree_node_id, has_user_gesture, initiator_document));
}

}  // namespace kestrune
