// window.moveTo/moveBy/resizeTo/resizeBy of a page: "content-bounds-updated",
// and unless a listener prevents it, the window takes the bounds.
#include "shell/browser/api/kestrune_api_web_contents.h"
#include "shell/browser/native_window.h"
#include "shell/common/gin_converters/gfx_converter.h"

namespace kestrune::api {

void WebContents::SetContentsBounds(content::WebContents* source,
                                    const gfx::Rect& bounds) {
  v8::HandleScope handle_scope(isolate_);
  base::WeakPtr<WebContents> self = GetWeakPtr();
  const bool prevented = Emit("content-bounds-updated", bounds);
  // A listener may have destroyed this object or its window.
  if (!self || prevented) return;
  // Only a window's own page moves it: a view's page shares its window
  // with others.
  if (type_ == Type::kBrowserWindow && owner_window_)
    owner_window_->SetBounds(bounds);
}

}  // namespace kestrune::api
