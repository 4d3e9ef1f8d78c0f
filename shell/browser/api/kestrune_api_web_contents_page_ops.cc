// The page operations of the WebContents class that act on what the page
// shows: finding text and the editing commands.
#include <memory>
#include <set>
#include <vector>
#include <string>

#include "chrome/browser/spellchecker/spellcheck_service.h"
#include "base/files/file.h"
#include "base/files/file_path.h"
#include "base/threading/thread_restrictions.h"
#include "content/public/browser/content_browser_client.h"
#include "content/public/browser/render_frame_host.h"
#include "mojo/public/cpp/bindings/associated_remote.h"
#include "mojo/public/cpp/system/platform_handle.h"
#include "shell/browser/kestrune_autofill_driver.h"
#include "shell/common/api/api.mojom.h"
#include "shell/common/gin_helper/promise.h"
#include "node_buffer.h"
#include "blink/public/common/associated_interfaces/associated_interface_provider.h"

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

// Carries out page-level operations for script and passes page events back as emitted events.
// Calls from script go down to the engine's web contents: find requests, edit commands, user agent
// changes and heap snapshots. Results and notices come back through Emit, either directly, as with
// find results and theme colours, or after an asynchronous step, as with spelling suggestions for
// a context menu. Find calls and their replies are tied together by a request number. Callbacks
// that may outlast the object or the frame hold a weak pointer or a frame id and check it on
// arrival. FillPageOperations binds the script names to the methods.
template <>
struct Converter<content::WebContents::StopFindAction> {
  static bool FromV8(v8::Isolate* isolate,
                     v8::Local<v8::Value> val,
                     content::WebContents::StopFindAction* out) {
    // The match is exact and case-sensitive. A value that is not a string, or is any other word,
    // fails the conversion and leaves the output unwritten, so StopFindInPage is never entered
    // with an undefined action.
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
  // Empty text is refused before the counter moves, so a rejected call uses up no request number.
  // The 0 returned beside the exception is only a filler value.
  if (!args->GetNext(&text) || text.empty()) {
    gin_helper::ErrorThrower(args->isolate())
        .ThrowError("Must provide a non-empty search content");
    return 0;
  }
  // Each accepted call takes a fresh number. The engine gets it with the search and FindReply
  // hands it back as requestId, which is how a caller matches results to the call that asked for
  // them.
  const uint32_t request_id = ++find_request_id_;
  content::WebContents::FindOptions options;
  gin_helper::Dictionary dict;
  // The options object is optional, and a key that is not read leaves the engine's own default in
  // FindOptions untouched.
  if (args->GetNext(&dict)) {
    bool value;
    if (dict.Get("forward", &value))
      options.forward = value;
    if (dict.Get("matchCase", &value))
      options.match_case = value;
    // findNext is copied straight into new_session: true asks the engine to begin a new find
    // session, false to go on with the current one.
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
  // The engine may report several partial counts while it scans. Those are dropped, so script
  // hears once the count is final, and finalUpdate in the event is therefore always true.
  if (!final_update)
    return;
  // The engine calls in here from native code, with no script frame to own new V8 handles, so the
  // scope must be opened before the result object is created. The other emitters here that make
  // handles follow the same rule.
  v8::HandleScope handle_scope(isolate_);
  gin_helper::Dictionary result = gin_helper::Dictionary::CreateEmpty(isolate_);
  result.Set("requestId", request_id);
  result.Set("matches", number_of_matches);
  result.Set("selectionArea", selection_rect);
  result.Set("activeMatchOrdinal", active_match_ordinal);
  result.Set("finalUpdate", final_update);
  Emit("found-in-page", result.GetHandle());
}

// Offers a key to each consumer in turn: the suggestion list, then pointer lock and fullscreen,
// then the application through before-input-event. The first to take it returns HANDLED, which
// keeps the key from the page, so changing the order changes who wins a key such as Escape.
content::KeyboardEventProcessingResult WebContents::PreHandleKeyboardEvent(
    content::WebContents* source,
    const content::NativeWebKeyboardEvent& event) {
  using Type = blink::WebInputEvent::Type;
  // An open suggestion list takes the keys that move through it first.
  if (event.GetType() == Type::kRawKeyDown) {
    if (auto* autofill = KestruneAutofillDriverFactory::FromWebContents(source);
        autofill && autofill->HandleKeyPress(event.windows_key_code))
      return content::KeyboardEventProcessingResult::HANDLED;
  }
  // HandlePointerLockKey takes Escape while the pointer is locked and unlocks it. Because of the
  // short circuit, the fullscreen check does not see that same key press, and neither does the
  // application.
  if (HandlePointerLockKey(event) || HandleFullscreenKey(event))
    return content::KeyboardEventProcessingResult::HANDLED;
  // Characters never reach the application here: only the keys.
  if (event.GetType() != Type::kRawKeyDown && event.GetType() != Type::kKeyUp)
    return content::KeyboardEventProcessingResult::NOT_HANDLED;
  // The incoming event is const, so the type is changed on a copy. The application sees a raw key
  // press as a plain kKeyDown, while the engine's event stays as it was.
  content::NativeWebKeyboardEvent copy = event;
  if (copy.GetType() == Type::kRawKeyDown)
    copy.SetType(Type::kKeyDown);
  v8::HandleScope handle_scope(isolate_);
  // A true result from Emit means a listener claimed the key, so it goes no further.
  return Emit("before-input-event", copy)
             ? content::KeyboardEventProcessingResult::HANDLED
             : content::KeyboardEventProcessingResult::NOT_HANDLED;
}

// Emits context-menu at once when there is no misspelled word or no checker for the browser
// context. Otherwise the event waits until the suggestions have arrived. Both paths return true,
// so the engine shows no menu of its own, even when the event is still to come.
bool WebContents::HandleContextMenu(content::RenderFrameHost& render_frame_host,
                                    const content::ContextMenuParams& params) {
  // A misspelled word's corrections come from the session's checker
  // before the application hears of the menu.
  spellcheck::SpellcheckService* spelling =
      params.misspelled_word.empty()
          ? nullptr
          : spellcheck::SpellcheckService::Find(web_contents()->GetBrowserContext());
  if (!spelling) {
    v8::HandleScope handle_scope(isolate_);
    Emit("context-menu", std::make_pair(params, &render_frame_host));
    return true;
  }
  // The bound callback owns a copy of params, since the caller's reference may not live until the
  // answer. The frame travels as a global id and the object as a weak pointer, because either can
  // be destroyed while the suggestions are being fetched.
  spelling->GetSuggestions(
      params.misspelled_word,
      base::BindOnce(
          [](base::WeakPtr<WebContents> self, content::ContextMenuParams params,
             content::GlobalRenderFrameHostId frame_id,
             std::vector<std::u16string> suggestions) {
            content::RenderFrameHost* frame =
                content::RenderFrameHost::FromID(frame_id);
            // With the object or the frame gone there is nothing left to emit on or to point at,
            // so the menu event is dropped.
            if (!self || !frame) return;
            params.dictionary_suggestions = std::move(suggestions);
            v8::HandleScope handle_scope(self->isolate_);
            self->Emit("context-menu", std::make_pair(params, frame));
          },
          GetWeakPtr(), params, render_frame_host.GetGlobalId()));
  return true;
}

void WebContents::DidChangeThemeColor() {
  v8::HandleScope handle_scope(isolate_);
  std::optional<uint32_t> color =
      web_contents() ? web_contents()->GetThemeColor() : std::nullopt;
  // No web contents and no theme colour are reported alike, as null, which lets a listener go back
  // to its own default.
  if (!color) {
    Emit("did-change-theme-color", v8::Null(isolate_).As<v8::Value>());
    return;
  }
  // Eight bytes hold the hash sign, six hex digits and the closing zero exactly. The top byte,
  // alpha, is left out: 0xFF3366CC gives 0x33, 0x66 and 0xCC, hence "#3366CC".
  char text[8];
  snprintf(text, sizeof(text), "#%02X%02X%02X", (*color >> 16) & 0xff,
           (*color >> 8) & 0xff, *color & 0xff);
  Emit("did-change-theme-color", std::string(text));
}

void WebContents::DidUpdateFaviconURL(content::RenderFrameHost* render_frame_host,
                                      const std::vector<GURL>& candidates) {
  // The set drops duplicates and sorts the addresses as strings, so the event does not keep the
  // order in which the page listed its icons. If no candidate is valid, the event still goes out
  // with an empty list.
  std::set<std::string> urls;
  for (const GURL& url : candidates)
    if (url.is_valid()) urls.insert(url.spec());
  Emit("page-favicon-updated", std::vector<std::string>(urls.begin(), urls.end()));
}

void WebContents::UpdateTargetURL(content::WebContents* source, const GURL& url) {
  // An invalid URL is sent as an empty string instead of being skipped, so listeners still learn
  // that the target changed.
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

// The clipboard's markup, when it holds some: its fragment.
std::u16string ClipboardHTML() {
  std::u16string markup;
  std::string src_url;
  // Both offsets start at zero, so without a clipboard the range test below fails and the empty
  // markup is returned.
  uint32_t start = 0, end = 0;
  if (ui::Clipboard* clipboard = ui::Clipboard::GetForCurrentThread())
    clipboard->ReadHTML(ui::ClipboardBuffer::kCopyPaste, &markup, &src_url,
                        &start, &end);
  // The offsets come from the clipboard and are checked before use, because substr throws when its
  // start lies past the end. Offsets 10 and 25 in 40 units of markup give the 15 units from 10; an
  // empty or out-of-range span gives the whole markup.
  if (start < end && end <= markup.size())
    return markup.substr(start, end - start);
  return markup;
}

}  // namespace

// A paste keeps the markup the clipboard holds (into an editable element;
// a text field takes its text); pasteAndMatchStyle takes the text alone.
void WebContents::Paste() {
  // Markup wins whenever there is any; plain text is read only when the markup is empty. Both ways
  // end in EditCommand, which does nothing once the web contents is gone.
  std::u16string html = ClipboardHTML();
  if (!html.empty())
    EditCommand("pasteHTML", html);
  else
    EditCommand("paste", ClipboardText());
}

void WebContents::PasteAndMatchStyle() {
  EditCommand("pasteAndMatchStyle", ClipboardText());
}

// Opens the target file here, then hands it to the renderer, which does the writing. A bad
// argument throws at once, while later failures reject the returned promise.
v8::Local<v8::Promise> WebContents::TakeHeapSnapshot(gin::Arguments* args) {
  v8::Isolate* isolate = args->isolate();
  // A path: a string, or null for the empty one.
  v8::Local<v8::Value> path_value = args->PeekNext();
  std::string path;
  // PeekNext looks without consuming, so null can be let through with the path left empty, while
  // anything else must convert to a string. A missing argument shows up as an empty handle.
  if (path_value.IsEmpty() ||
      (!path_value->IsNull() && !args->GetNext(&path))) {
    args->ThrowError();
    return v8::Local<v8::Promise>();
  }
  const base::FilePath file_path(path);
  gin_helper::Promise<void> promise(isolate);
  // The handle is taken first because the promise itself is later moved into the reply callback.
  v8::Local<v8::Promise> handle = promise.GetHandle();
  base::File file;
  {
    // Opening a file may block, which this thread normally forbids. The braces keep the exemption
    // to this one open.
    base::ScopedAllowBlocking allow_blocking;
    file = base::File(file_path,
                      base::File::FLAG_CREATE_ALWAYS | base::File::FLAG_WRITE);
  }
  if (!file.IsValid()) {
    promise.RejectWithErrorMessage(
        "Failed to take heap snapshot with invalid file path " +
        file_path.value());
    return handle;
  }
  content::RenderFrameHost* frame =
      web_contents() ? web_contents()->GetPrimaryMainFrame() : nullptr;
  if (!frame) {
    promise.RejectWithErrorMessage(
        "Failed to take heap snapshot with invalid webContents main frame");
    return handle;
  }
  // A frame can exist with no live renderer behind it, for instance after a crash, and then nobody
  // would answer the request.
  if (!frame->IsRenderFrameLive()) {
    promise.RejectWithErrorMessage(
        "Failed to take heap snapshot with nonexistent render frame");
    return handle;
  }
  // The remote lives until the renderer answers.
  auto renderer = std::make_unique<mojo::AssociatedRemote<mojom::KestruneRenderer>>();
  frame->GetRemoteAssociatedInterfaces()->GetInterface(renderer.get());
  // The callback takes ownership of the remote, so the call is made through this raw pointer.
  // Destroying the remote earlier would close the pipe and lose the answer; as bound, it is freed
  // together with the callback.
  mojo::AssociatedRemote<mojom::KestruneRenderer>* raw = renderer.get();
  (*raw)->TakeHeapSnapshot(
      mojo::WrapPlatformFile(std::move(file)),
      base::BindOnce(
          [](std::unique_ptr<mojo::AssociatedRemote<mojom::KestruneRenderer>>,
             gin_helper::Promise<void> promise, bool success) {
            if (success)
              promise.Resolve();
            else
              promise.RejectWithErrorMessage("Failed to take heap snapshot");
          },
          std::move(renderer), std::move(promise)));
  return handle;
}

void WebContents::SetUserAgent(const std::string& user_agent) {
  web_contents()->SetUserAgentOverride(user_agent);
}

std::string WebContents::GetUserAgent() {
  const std::string user_agent = web_contents()->GetUserAgentOverride();
  // An override set through SetUserAgent comes first. Without one, the browser client's general
  // user agent is returned, or an empty string if there is no client.
  if (!user_agent.empty())
    return user_agent;
  content::ContentBrowserClient* client = content::GetBrowserClient();
  return client ? client->GetUserAgent() : std::string();
}

v8::Local<v8::Value> WebContents::GetNativeView(v8::Isolate* isolate) {
  void* view = web_contents() ? web_contents()->GetPageView() : nullptr;
  v8::Local<v8::Object> buffer;
  // The buffer holds the bytes of the pointer itself, not what it points to: 8 bytes on a 64-bit
  // build. They are copied because view is a local variable. A missing view gives a buffer of zero
  // bytes; null is returned only when the buffer cannot be created.
  if (!node::Buffer::Copy(isolate, reinterpret_cast<const char*>(&view),
                          sizeof(view))
           .ToLocal(&buffer)) {
    return v8::Null(isolate);
  }
  return buffer;
}

// static
void WebContents::FillPageOperations(v8::Isolate* isolate,
                                     v8::Local<v8::ObjectTemplate> prototype) {
  // The strings are the names script uses, so changing one changes the script interface.
  // hostWebContents is the one entry read as a property instead of called.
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
      .SetMethod("setUserAgent", &WebContents::SetUserAgent)
      .SetMethod("getUserAgent", &WebContents::GetUserAgent)
      .SetMethod("setAudioMuted", &WebContents::SetAudioMuted)
      .SetMethod("isAudioMuted", &WebContents::IsAudioMuted)
      .SetMethod("isCurrentlyAudible", &WebContents::IsCurrentlyAudible)
      .SetMethod("getNativeView", &WebContents::GetNativeView)
      .SetMethod("takeHeapSnapshot", &WebContents::TakeHeapSnapshot)
      .SetProperty("hostWebContents", &WebContents::HostWebContents)
      .SetMethod("findInPage", &WebContents::FindInPage)
      .SetMethod("stopFindInPage", &WebContents::StopFindInPage);
}

}  // namespace kestrune::api
