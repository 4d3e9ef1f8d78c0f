// The page operations of the WebContents class that act on what the page
// shows: finding text and the editing commands.
#include <string>

#include "base/strings/utf_string_conversions.h"
#include "content/public/browser/context_menu_params.h"
#include "content/public/browser/web_contents.h"
#include "gin/arguments.h"
#include "gin/converter.h"
#include "shell/browser/api/kestrune_api_web_contents.h"
#include "shell/common/gin_converters/content_converter.h"
#include "shell/common/gin_converters/gfx_converter.h"
#include "shell/common/gin_helper/dictionary.h"
#include "shell/common/gin_helper/error_thrower.h"
#include "shell/common/gin_helper/object_template_builder.h"
#include "ui/base/clipboard/clipboard.h"

namespace gin {

template <>
struct Converter<content::WebContents::StopFindAction> {
  static bool FromV8(v8::Isolate* isolate,
                     v8::Local<v8::Value> val,
                     content::WebContents::StopFindAction* out) {
    std::string action;
    if (!ConvertFromV8(isolate, val, &action))
      return false;
    if (action == "clearSelection")
      *out = content::WebContents::StopFindAction::kClearSelection;
    else if (action == "keepSelection")
      *out = content::WebContents::StopFindAction::kKeepSelection;
    else if (action == "activateSelection")
      *out = content::WebContents::StopFindAction::kActivateSelection;
    else
      return false;
    return true;
  }
};

}  // namespace gin

namespace kestrune::api {

int32_t WebContents::FindInPage(gin::Arguments* args) {
  std::u16string text;
  if (!args->GetNext(&text) || text.empty()) {
    gin_helper::ErrorThrower(args->isolate())
        .ThrowError("Must provide a non-empty search content");
    return 0;
  }
  const uint32_t request_id = ++find_request_id_;
  content::WebContents::FindOptions options;
  gin_helper::Dictionary dict;
  if (args->GetNext(&dict)) {
    bool value;
    if (dict.Get("forward", &value))
      options.forward = value;
    if (dict.Get("matchCase", &value))
      options.match_case = value;
    if (dict.Get("findNext", &value))
      options.new_session = value;
  }
  if (web_contents())
    web_contents()->Find(request_id, text, options, false);
  return static_cast<int32_t>(request_id);
}

void WebContents::StopFindInPage(content::WebContents::StopFindAction action) {
  if (web_contents())
    web_contents()->StopFinding(action);
}

void WebContents::FindReply(content::WebContents* source,
                            int request_id,
                            int number_of_matches,
                            const gfx::Rect& selection_rect,
                            int active_match_ordinal,
                            bool final_update) {
  if (!final_update)
    return;
  v8::HandleScope handle_scope(isolate_);
  gin_helper::Dictionary result = gin_helper::Dictionary::CreateEmpty(isolate_);
  result.Set("requestId", request_id);
  result.Set("matches", number_of_matches);
  result.Set("selectionArea", selection_rect);
  result.Set("activeMatchOrdinal", active_match_ordinal);
  result.Set("finalUpdate", final_update);
  Emit("found-in-page", result.GetHandle());
}

content::KeyboardEventProcessingResult WebContents::PreHandleKeyboardEvent(
    content::WebContents* source,
    const content::NativeWebKeyboardEvent& event) {
  using Type = blink::WebInputEvent::Type;
  // Characters never reach the application here: only the keys.
  if (event.GetType() != Type::kRawKeyDown && event.GetType() != Type::kKeyUp)
    return content::KeyboardEventProcessingResult::NOT_HANDLED;
  content::NativeWebKeyboardEvent copy = event;
  if (copy.GetType() == Type::kRawKeyDown)
    copy.SetType(Type::kKeyDown);
  v8::HandleScope handle_scope(isolate_);
  return Emit("before-input-event", copy)
             ? content::KeyboardEventProcessingResult::HANDLED
             : content::KeyboardEventProcessingResult::NOT_HANDLED;
}

bool WebContents::HandleContextMenu(content::RenderFrameHost& render_frame_host,
                                    const content::ContextMenuParams& params) {
  v8::HandleScope handle_scope(isolate_);
  Emit("context-menu", std::make_pair(params, &render_frame_host));
  return true;
}

void WebContents::UpdateTargetURL(content::WebContents* source, const GURL& url) {
  Emit("update-target-url", url.is_valid() ? url.spec() : std::string());
}

void WebContents::EditCommand(const char* command, const std::u16string& value) {
  if (web_contents())
    web_contents()->ExecuteEditCommand(command, value);
}

namespace {

std::u16string ClipboardText() {
  std::u16string text;
  if (ui::Clipboard* clipboard = ui::Clipboard::GetForCurrentThread())
    clipboard->ReadText(ui::ClipboardBuffer::kCopyPaste, &text);
  return text;
}

}  // namespace

void WebContents::Paste() {
  EditCommand("paste", ClipboardText());
}

void WebContents::PasteAndMatchStyle() {
  EditCommand("pasteAndMatchStyle", ClipboardText());
}

// static
void WebContents::FillPageOperations(v8::Isolate* isolate,
                                     v8::Local<v8::ObjectTemplate> prototype) {
  gin_helper::ObjectTemplateBuilder(isolate, prototype,
                                    gin_helper::ReadEveryArgument)
      .SetMethod("undo", &WebContents::Undo)
      .SetMethod("redo", &WebContents::Redo)
      .SetMethod("cut", &WebContents::Cut)
      .SetMethod("copy", &WebContents::Copy)
      .SetMethod("centerSelection", &WebContents::CenterSelection)
      .SetMethod("paste", &WebContents::Paste)
      .SetMethod("pasteAndMatchStyle", &WebContents::PasteAndMatchStyle)
      .SetMethod("delete", &WebContents::Delete)
      .SetMethod("selectAll", &WebContents::SelectAll)
      .SetMethod("unselect", &WebContents::Unselect)
      .SetMethod("scrollToTop", &WebContents::ScrollToTop)
      .SetMethod("scrollToBottom", &WebContents::ScrollToBottom)
      .SetMethod("replace", &WebContents::Replace)
      .SetMethod("replaceMisspelling", &WebContents::ReplaceMisspelling)
      .SetMethod("findInPage", &WebContents::FindInPage)
      .SetMethod("stopFindInPage", &WebContents::StopFindInPage);
}

}  // namespace kestrune::api
