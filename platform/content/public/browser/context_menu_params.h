#ifndef CONTENT_PUBLIC_BROWSER_CONTEXT_MENU_PARAMS_H_
#define CONTENT_PUBLIC_BROWSER_CONTEXT_MENU_PARAMS_H_

#include <optional>
#include <string>
#include <vector>

#include "blink/public/common/context_menu_data/context_menu_data.h"
#include "blink/public/mojom/forms/form_control_type.h"
#include "services/network/public/mojom/referrer_policy.h"
#include "ui/base/ui_base_types.h"
#include "ui/gfx/geometry/rect.h"
#include "url/gurl.h"

namespace content {

// What a page reports when the user asks for a context menu: where, on
// what, and what the element under the pointer allows.
struct ContextMenuParams {
  int x = 0;
  int y = 0;
  GURL link_url;
  std::u16string link_text;
  GURL page_url;
  GURL frame_url;
  GURL src_url;
  blink::mojom::ContextMenuDataMediaType media_type =
      blink::mojom::ContextMenuDataMediaType::kNone;
  // blink::ContextMenuDataMediaFlags bits.
  int media_flags = 0;
  bool has_image_contents = false;
  bool is_editable = false;
  // blink::ContextMenuDataEditFlags bits.
  int edit_flags = 0;
  std::u16string selection_text;
  std::u16string title_text;
  std::u16string alt_text;
  std::u16string suggested_filename;
  std::u16string misspelled_word;
  gfx::Rect selection_rect;
  std::vector<std::u16string> dictionary_suggestions;
  bool spellcheck_enabled = false;
  std::string frame_charset;
  network::mojom::ReferrerPolicy referrer_policy =
      network::mojom::ReferrerPolicy::kDefault;
  // Absent when the menu is not on a form control.
  std::optional<blink::mojom::FormControlType> form_control_type;
  ui::MenuSourceType source_type = ui::MENU_SOURCE_NONE;
};

}  // namespace content

#endif  // CONTENT_PUBLIC_BROWSER_CONTEXT_MENU_PARAMS_H_
