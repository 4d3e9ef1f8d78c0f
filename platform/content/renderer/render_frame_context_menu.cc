// What the frame tells the browser of the element under the pointer: the
// context menu the user asked for over it, and the link it is on.
#include <string>

#include "base/strings/string_util.h"
#include "base/strings/utf_string_conversions.h"
#include "blink/renderer/core/layout/css_values.h"
#include "blink/public/common/context_menu_data/context_menu_data.h"
#include "blink/public/mojom/forms/form_control_type.h"
#include "blink/renderer/core/dom/document.h"
#include "blink/renderer/core/dom/element.h"
#include "blink/renderer/core/dom/range.h"
#include "blink/renderer/core/editing/dom_selection.h"
#include "blink/renderer/core/editing/spell_checker.h"
#include "blink/renderer/core/frame/local_frame.h"
#include "blink/renderer/core/html/forms/html_form_controls.h"
#include "blink/renderer/core/html/html_element.h"
#include "blink/renderer/core/input/event_handler.h"
#include "content/renderer/render_frame_impl.h"

namespace content {

namespace {

using blink::mojom::FormControlType;

// The form control type of a control, -1 for other elements.
int FormControlTypeOf(blink::Element& element) {
  if (element.HasTagName("textarea"))
    return static_cast<int>(FormControlType::kTextArea);
  if (element.HasTagName("select"))
    return static_cast<int>(element.FastHasAttribute("multiple")
                                ? FormControlType::kSelectMultiple
                                : FormControlType::kSelectOne);
  if (element.HasTagName("button"))
    return static_cast<int>(FormControlType::kButtonSubmit);
  if (!element.HasTagName("input")) return -1;
  // The cast holds because every element other than an input has returned by now.
  const std::string type = static_cast<blink::HTMLInputElement&>(element).type();
  static constexpr std::pair<const char*, FormControlType> kTypes[] = {
      {"button", FormControlType::kInputButton},
      {"checkbox", FormControlType::kInputCheckbox},
      {"color", FormControlType::kInputColor},
      {"date", FormControlType::kInputDate},
      {"datetime-local", FormControlType::kInputDatetimeLocal},
      {"email", FormControlType::kInputEmail},
      {"file", FormControlType::kInputFile},
      {"hidden", FormControlType::kInputHidden},
      {"image", FormControlType::kInputImage},
      {"month", FormControlType::kInputMonth},
      {"number", FormControlType::kInputNumber},
      {"password", FormControlType::kInputPassword},
      {"radio", FormControlType::kInputRadio},
      {"range", FormControlType::kInputRange},
      {"reset", FormControlType::kInputReset},
      {"search", FormControlType::kInputSearch},
      {"submit", FormControlType::kInputSubmit},
      {"tel", FormControlType::kInputTelephone},
      {"time", FormControlType::kInputTime},
      {"url", FormControlType::kInputUrl},
      {"week", FormControlType::kInputWeek},
  };
  // A type that is not in the table, "text" among them, is reported as a text input.
  for (const auto& [name, value] : kTypes)
    if (type == name) return static_cast<int>(value);
  return static_cast<int>(FormControlType::kInputText);
}

// Looks at the element and its ancestors, since content inside an editable element is editable
// too. The attribute counts with any value but "false", so an empty one also makes the element
// editable.
bool IsEditableElement(blink::Element& element) {
  for (blink::Element* e = &element; e; e = e->parentElement()) {
    const std::string* editable = e->FastGetAttribute("contenteditable");
    if (editable && *editable != "false") return true;
  }
  return false;
}

}  // namespace

// Gathers what the menu needs in one message: the link around the target, its media, its texts,
// the selection, and the edit commands that apply. Whether the target is a text control decides
// where selection and editability come from, and the edit flags are built on those two.
void RenderFrameImpl::ContextMenuRequested(blink::Element& target, int x, int y) {
  if (!frame_host_.is_bound()) return;
  auto params = std::make_unique<mojom::ContextMenuParams>();
  params->x = x;
  params->y = y;
  // Means no form control; replaced below if the target is one.
  params->form_control_type = -1;
  blink::Document& document = target.GetDocument();
  // The nearest link wins, starting from the target itself, so an image inside a link reports both
  // the link and its own source. An anchor without href is passed over and the walk goes on
  // upwards.
  for (blink::Element* e = &target; e; e = e->parentElement()) {
    if ((e->HasTagName("a") || e->HasTagName("area")) &&
        e->FastHasAttribute("href")) {
      params->link_url = document.CompleteURL(*e->FastGetAttribute("href")).spec();
      params->link_text = base::UTF8ToUTF16(e->DescendantTextContent());
      break;
    }
  }
  if (target.HasTagName("img")) {
    auto& image = static_cast<blink::HTMLImageElement&>(target);
    params->media_type =
        static_cast<int>(blink::mojom::ContextMenuDataMediaType::kImage);
    // The source actually in use comes first; the src attribute stands in while none has been
    // picked.
    params->src_url = document
                          .CompleteURL(image.currentSrc().empty() ? image.src()
                                                                  : image.currentSrc())
                          .spec();
  } else if (target.HasTagName("video") || target.HasTagName("audio") ||
             target.HasTagName("canvas")) {
    params->media_type = static_cast<int>(
        target.HasTagName("video")   ? blink::mojom::ContextMenuDataMediaType::kVideo
        : target.HasTagName("audio") ? blink::mojom::ContextMenuDataMediaType::kAudio
                                     : blink::mojom::ContextMenuDataMediaType::kCanvas);
    // Only the element's own attribute is read, so media without one leaves src_url unset.
    if (const std::string* src = target.FastGetAttribute("src"))
      params->src_url = document.CompleteURL(*src).spec();
  }
  if (const std::string* alt = target.FastGetAttribute("alt"))
    params->alt_text = base::UTF8ToUTF16(*alt);
  if (const std::string* title = target.FastGetAttribute("title"))
    params->title_text = base::UTF8ToUTF16(*title);

  // Selecting all is offered for any target; the other flags depend on what follows.
  int flags = blink::kCanSelectAll;
  std::string selected;
  // The first test guards the cast, which is valid only for form controls.
  const bool text_control = target.IsFormControlOrOption() &&
                            static_cast<blink::HTMLFormControlElement&>(target)
                                .IsTextControl();
  if (text_control) {
    auto& control = static_cast<blink::HTMLFormControlElement&>(target);
    const std::string value = control.TextControlValue();
    // The offsets are clamped to the value's length, as substr throws on a start beyond the end.
    // With a value of 5 and offsets 3 and 9, start is 3 and end is 5, which selects two
    // characters.
    const size_t start = std::min(control.SelectionStartOffset(), value.size());
    const size_t end = std::min(control.SelectionEndOffset(), value.size());
    if (end > start) selected = value.substr(start, end - start);
    params->is_editable = !control.FastHasAttribute("readonly") &&
                          !control.IsDisabledFormControl();
  } else {
    // Outside text controls the selection is the document's; without a range the text stays empty.
    if (blink::Range* range = document.GetSelection()->range())
      selected = range->toString();
    params->is_editable = IsEditableElement(target);
    // Rich editing belongs to contenteditable content, so text controls never get this flag.
    if (params->is_editable) flags |= blink::kCanEditRichly;
  }
  // Covers controls without text as well, such as checkboxes and buttons.
  if (target.IsFormControlOrOption())
    params->form_control_type = FormControlTypeOf(target);
  params->selection_text = base::UTF8ToUTF16(selected);
  // Copying needs only a selection, while cutting and deleting below also need an editable target.
  if (!selected.empty()) flags |= blink::kCanCopy;
  if (params->is_editable) {
    flags |= blink::kCanPaste;
    if (!selected.empty()) flags |= blink::kCanCut | blink::kCanDelete;
    blink::EventHandler& handler = local_frame_->GetEventHandler();
    blink::Element* edited = &target;
    if (!text_control) {
      // The outermost editable element keeps the history.
      for (blink::Element* e = &target; e; e = e->parentElement()) {
        const std::string* editable = e->FastGetAttribute("contenteditable");
        // There is no break, so the last match, the outermost, remains. With an editable div
        // around an editable p, a target inside the p ends up with the div.
        if (editable && *editable != "false") edited = e;
      }
    }
    // Without a spell checker both fields keep their defaults. The word is looked up in the
    // editing root found above, not in the target.
    if (blink::SpellChecker* spelling = local_frame_->GetSpellChecker()) {
      params->spellcheck_enabled = spelling->client() != nullptr;
      params->misspelled_word = spelling->MisspelledWordAtSelection(*edited);
    }
    // The second argument picks the direction: false asks about undo, true about redo.
    if (handler.CanUndo(*edited, false)) flags |= blink::kCanUndo;
    if (handler.CanUndo(*edited, true)) flags |= blink::kCanRedo;
  }
  params->edit_flags = flags;
  frame_host_->ShowContextMenu(std::move(params));
}

// Walks the whole document once in tree order and sends the theme colour and the icon addresses
// together.
void RenderFrameImpl::ReportPageFacts() {
  blink::Document* document = local_frame_ ? local_frame_->GetDocument() : nullptr;
  if (!document || !frame_host_.is_bound()) return;
  bool has_theme_color = false;
  uint32_t theme_color = 0;
  std::vector<std::string> icons;
  for (blink::Node* n = document->firstChild(); n; n = n->NextInPreOrder(document)) {
    if (!n->IsElementNode()) continue;
    auto* element = static_cast<blink::Element*>(n);
    // The first colour that parses wins. A meta element whose colour cannot be parsed leaves the
    // flag unset, so a later one still gets its turn.
    if (element->HasTagName("meta") && !has_theme_color) {
      const std::string* name = element->FastGetAttribute("name");
      const std::string* content = element->FastGetAttribute("content");
      litehtml::web_color color;
      if (name && content && base::EqualsCaseInsensitiveASCII(*name, "theme-color") &&
          blink::ParseCssColor(*content, nullptr, &color)) {
        has_theme_color = true;
        // Packed as alpha, red, green, blue from the top byte down: 255, 16, 32, 48 becomes
        // 0xFF102030. The casts come before the shifts because an alpha of 128 or more moved up 24
        // bits would not fit a signed int.
        theme_color = (static_cast<uint32_t>(color.alpha) << 24) |
                      (static_cast<uint32_t>(color.red) << 16) |
                      (static_cast<uint32_t>(color.green) << 8) | color.blue;
      }
    } else if (element->HasTagName("link")) {
      const std::string* rel = element->FastGetAttribute("rel");
      const std::string* href = element->FastGetAttribute("href");
      if (!rel || !href) continue;
      // "icon" among the link's relations; touch icons are others.
      std::string rels = base::ToLowerASCII(*rel);
      bool icon = false;
      // Compares whole words: "shortcut icon" splits at 8 into "shortcut" and "icon", and the
      // second matches, while "apple-touch-icon" is one word and does not. Two blanks in a row
      // give an empty word, which matches nothing.
      for (size_t at = 0; at < rels.size();) {
        size_t end = rels.find_first_of(" \t\n", at);
        if (end == std::string::npos) end = rels.size();
        if (rels.compare(at, end - at, "icon") == 0) icon = true;
        at = end + 1;
      }
      // Icons keep document order, and repeated addresses are not merged.
      if (icon) icons.push_back(document->CompleteURL(*href).spec());
    }
  }
  // Sent even when nothing was found, so the browser also learns that a page has no colour or
  // icons.
  frame_host_->UpdatePageFacts(has_theme_color, theme_color, icons);
}

void RenderFrameImpl::TargetURLChanged(const GURL& url) {
  if (frame_host_.is_bound()) frame_host_->UpdateTargetURL(url.spec());
}

}  // namespace content
