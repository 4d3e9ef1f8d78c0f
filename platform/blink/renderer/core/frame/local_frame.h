#ifndef BLINK_RENDERER_CORE_FRAME_LOCAL_FRAME_H_
#define BLINK_RENDERER_CORE_FRAME_LOCAL_FRAME_H_

// The page engine's frame: a document, its window, and one script context
// per world. What the layers above build on:
//
// - Loader: Loader() (core/loader/frame_loader.h) commits navigations:
//   each makes a new Document and window (CommitNewDocument), parses it,
//   runs its scripts, loads its subresources and child frames and fires
//   its lifecycle events. LoadHTMLString(markup, url, parser_client) is the
//   bare path: the document is parsed at once and nothing is fetched or
//   fired; only `parser_client` sees the scripts.
// - Worlds: GetScriptState(world_id) makes the world's context on first use
//   (0 main world; others isolated, e.g. 999 with SetIsolatedWorldInfo),
//   telling FrameClient::DidCreateScriptContext; Detach() releases them
//   with WillReleaseScriptContext. ExecuteScript runs source in a world and
//   reports uncaught exceptions (error event, then the console).
// - Layout/paint: View() lays the document out (LocalFrameView, a mirror
//   of the document in the layout engine built from Node::NeedsStyleRecalc
//   marks, each element's box in its layout slot). FrameClient::
//   LayoutInvalidated after DOM and style changes asks the host for a
//   frame (Document::LayoutUpdated re-arms it), where the host runs
//   LocalFrameView::UpdateLayout and paints.
//   FrameClient::ScheduleAnimationFrame asks for a frame; the painter then
//   calls ServiceAnimationFrame(now) to run requestAnimationFrame callbacks
//   (of child frames too). Style sheets: DocumentLoader::From(document)->
//   GetStyleEngine().ActiveStyleSheets(), with FrameClient::
//   StyleSheetsChanged; images: HTMLImageElement::CachedImage().
// - Timers, postMessage, history traversal and port messages run on the
//   thread's base::SingleThreadTaskRunner; microtasks (promises, mutation
//   records, custom element reactions) run after each outermost script.
//   Before the isolate goes, V8PerIsolateData::Dispose releases every
//   wrapper and script value the engine holds.
// - Input: Document::SetHoverElement/SetActiveElement/SetFocusedElement and
//   EventTarget::DispatchEvent of trusted UI events.
// - Frame client: console, dialogs, close, navigation requests, title,
//   form submission, the resource fetcher and the load lifecycle
//   (FrameClient).
// - Frames: a child frame is made with its parent and owner <iframe>
//   (HTMLIFrameElement::SetContentFrame links them), by the loader for the
//   iframes of loaded documents; windows of frames of other origins refuse
//   property access with SecurityError.

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/memory/scoped_refptr.h"
#include "base/time/time.h"
#include "blink/renderer/core/dom/document.h"
#include "blink/renderer/core/frame/page_scale.h"
#include "blink/renderer/core/frame/settings.h"
#include "url/gurl.h"
#include "url/origin.h"
#include "v8.h"

namespace blink {

class DocumentParserClient;
class EventHandler;
class FrameClient;
class FrameLoader;
class HTMLIFrameElement;
class LocalDOMWindow;
class LocalFrameView;
class RemoteWindow;
class ScriptState;
class SpellChecker;
struct WindowOpenRequest;

class LocalFrame : public DocumentClient {
 public:
  LocalFrame(v8::Isolate* isolate, FrameClient* client,
             LocalFrame* parent = nullptr,
             HTMLIFrameElement* owner = nullptr);
  LocalFrame(const LocalFrame&) = delete;
  LocalFrame& operator=(const LocalFrame&) = delete;
  ~LocalFrame() override;

  static LocalFrame* FromContext(v8::Local<v8::Context> context);

  v8::Isolate* isolate() const { return isolate_; }
  FrameClient* client() const { return client_; }
  Document* GetDocument() const;
  LocalDOMWindow* DomWindow() const { return window_.get(); }
  // The layout and painting of the frame's document.
  LocalFrameView* View() const { return view_.get(); }
  // The user's mouse, wheel and keyboard input to the document.
  EventHandler& GetEventHandler() const { return *event_handler_; }
  SpellChecker* GetSpellChecker() override { return spell_checker_.get(); }
  WebAutofillClient* GetAutofillClient() override { return autofill_client_; }
  void SetAutofillClient(WebAutofillClient* client) { autofill_client_ = client; }
  const GURL& url() const;
  const url::Origin& origin() const { return origin_; }
  Settings& GetSettings() { return settings_; }
  const Settings& GetSettings() const { return settings_; }
  // The visual zoom of the page: a main frame's (a child frame's stays
  // unscaled; it is painted with its parent).
  PageScale& page_scale() { return page_scale_; }
  const PageScale& page_scale() const { return page_scale_; }
  // Whether scripts of this frame's document may reach `other`'s document:
  // the same origin, or two file: documents whose settings let file:
  // documents reach each other.
  bool CanAccess(const LocalFrame& other) const;
  // A file: document that its settings let reach other file: documents.
  bool HasFileAccess() const;

  FrameLoader& Loader() const { return *loader_; }
  // A new document from markup (the old one and its contexts go), parsed
  // at once; nothing of it is fetched and no script runs but through
  // `parser_client`.
  void LoadHTMLString(std::string_view markup, const GURL& url,
                      DocumentParserClient* parser_client = nullptr);
  // For the loader: an empty document at `url` with a new window (the old
  // document's contexts go).
  Document* CommitNewDocument(const GURL& url);
  // Tears down contexts and the document; the frame stays an empty shell.
  void Detach();
  bool IsDetached() const { return detached_; }

  // Worlds.
  ScriptState* GetScriptState(int world_id = 0);
  ScriptState* ExistingScriptState(int world_id) const;
  // The human-readable name and origin of an isolated world's contexts.
  void SetIsolatedWorldInfo(int world_id, const std::string& name);
  // Runs `source` in the world; uncaught exceptions are reported. Returns
  // the completion value (empty when it threw). `base_url` is what import()
  // in the script resolves against (its URL when not given).
  v8::MaybeLocal<v8::Value> ExecuteScript(int world_id,
                                          const std::string& source,
                                          const std::string& url = "",
                                          int start_line = 1,
                                          const GURL& base_url = GURL());
  // What the last script run through ExecuteScript that threw said
  // ("Uncaught Error: ...").
  const std::string& last_script_exception() const {
    return last_script_exception_;
  }
  // Reports an uncaught exception of `context` (error event at its world's
  // window, then the console unless the event was cancelled).
  void ReportException(v8::Local<v8::Context> context,
                       v8::Local<v8::Value> exception,
                       v8::Local<v8::Message> message);

  // requestAnimationFrame callbacks of every world, with the frame's time.
  void ServiceAnimationFrame(double timestamp_ms);

  // Frame tree.
  LocalFrame* Parent() const { return parent_; }
  LocalFrame* Top();
  const std::vector<LocalFrame*>& Children() const { return children_; }
  HTMLIFrameElement* Owner() const { return owner_; }

  // Window opening (local_frame_window_open.cc).
  // The frame of this page a target names: "_self" (and ""), "_parent",
  // "_top", or a frame's name; null for "_blank" and names no frame has.
  LocalFrame* FindFrameForTarget(const std::string& target);
  // Asks the client for a new window (or the one opened under the name):
  // its window when it runs in this renderer, else the proxy of it;
  // neither when none opened or no handle is given.
  struct OpenedWindow {
    LocalDOMWindow* local = nullptr;
    RemoteWindow* remote = nullptr;
  };
  OpenedWindow OpenWindow(const WindowOpenRequest& request);
  // The client made `opened` in this renderer for the window this frame
  // opened as `window_id`: the two script each other directly (as far as
  // their origins let them) while both are here.
  void AttachOpenedWindow(int window_id, LocalFrame& opened);
  // The frame of window `window_id` this frame opened, while it is here.
  LocalFrame* OpenedLocalWindow(int window_id) const;
  // The frame that opened this main frame, while both are here.
  LocalFrame* LocalOpener() const { return local_opener_; }
  // A link or form of this frame's document goes to `target`: true when
  // another frame or a new window took it, false when this frame should
  // load it itself.
  bool NavigateTarget(const GURL& url, const std::string& target,
                      const std::string& rel, bool is_post = false,
                      const std::string& content_type = std::string(),
                      const std::string& body = std::string()) override;
  void OpenURLElsewhere(const GURL& url, int disposition) override;
  // The one proxy of window `window_id` in this frame.
  RemoteWindow* RemoteWindowFor(int window_id);
  void RemoteWindowClosed(int window_id);
  // Main frames of a page another page opened: its opener's proxy when it
  // runs in another renderer (null without; see LocalOpener()).
  RemoteWindow* Opener();
  void SetOpener(int window_id, const std::string& name);
  // A message from window `source_window_id` of `source_origin`; dropped
  // when `target_origin` is neither "*" nor the document's origin.
  void DeliverRemoteMessage(int source_window_id, std::vector<uint8_t> data,
                            const std::string& source_origin,
                            const std::string& target_origin);

  // The document's style sheets changed (StyleEngine): the view restyles
  // and the client hears of it.
  void StyleSheetsChanged();

  // DocumentClient
  void TitleChanged(const std::string& title) override;
  std::string GetCookies(const Document& document) override;
  void SetCookie(const Document& document, const std::string& line) override;
  void ScriptInserted(HTMLScriptElement& script) override;
  void IFrameConnected(HTMLIFrameElement& iframe) override;
  void IFrameDisconnected(HTMLIFrameElement& iframe) override;
  void IFrameSourceChanged(HTMLIFrameElement& iframe) override;
  void StyleSheetOwnerChanged(Element& owner) override;
  void ImageSourceChanged(HTMLImageElement& image) override;
  void PreconnectHinted(const GURL& url, bool allow_credentials) override;
  void DnsPrefetchHinted(const GURL& url) override;
  void FormSubmitted(HTMLFormElement& form, HTMLElement* submitter) override;
  void LayoutInvalidated() override;
  void PaintInvalidated() override;
  void FocusChanged(Element* old_focus, Element* new_focus) override;
  void FullscreenElementRemoved(Element& element) override;
  void NavigationRequested(const GURL& url, bool replace) override;
  void DownloadRequested(const GURL& url,
                         const std::string& suggested_name) override;
  DocumentLayout* GetLayout() override;
  void FileChooserRequested(HTMLInputElement& input) override;
  void ColorChooserRequested(HTMLInputElement& input) override;
  void DateChooserRequested(HTMLInputElement& input) override;
  bool HasUserActivation() const override;
  bool ConsumeUserActivation() override;

  // The user pressed a key or a mouse button on the page: for a short
  // while the page may do what needs the user's asking (a file chooser).
  void NotifyUserActivation();
  // Whether the user acted on the page a short while ago (nothing
  // consumed).
  bool HasTransientUserActivation() const;

  // Pointer lock of the page (core/pointer_lock), kept by its main frame:
  // the element that has the pointer, the one waiting for the browser's
  // answer, and whether the page let its last lock go by itself.
  scoped_refptr<Element>& pointer_lock_element() { return pointer_lock_element_; }
  scoped_refptr<Element>& pointer_lock_pending() { return pointer_lock_pending_; }
  bool& pointer_lock_last_unlocked_by_page() {
    return pointer_lock_last_unlocked_by_page_;
  }

 private:
  void InstallDocument(scoped_refptr<Document> document);
  // The origin a document at `url` gets in this frame.
  url::Origin OriginForDocument(const GURL& url) const;
  // Ends the links to and from frames of opened windows.
  void DetachOpenerLinks();
  // Cookies go only through a client of this frame's own: one shared with
  // the parent answers for the parent's document.
  FrameClient* CookieClient() const;
  void ReleaseContexts();
  v8::Local<v8::Value> SecurityToken(int world_id);

  v8::Isolate* isolate_;
  std::string last_script_exception_;
  FrameClient* client_;
  LocalFrame* parent_;
  HTMLIFrameElement* owner_;
  std::vector<LocalFrame*> children_;
  scoped_refptr<LocalDOMWindow> window_;
  std::unique_ptr<LocalFrameView> view_;
  std::unique_ptr<EventHandler> event_handler_;
  std::unique_ptr<SpellChecker> spell_checker_;
  WebAutofillClient* autofill_client_ = nullptr;
  url::Origin origin_;
  Settings settings_;
  PageScale page_scale_;
  std::map<int, std::unique_ptr<ScriptState>> script_states_;
  std::map<int, std::string> world_names_;
  std::unique_ptr<FrameLoader> loader_;
  v8::Global<v8::Value> main_world_token_;
  bool detached_ = false;
  bool reporting_exception_ = false;
  base::TimeTicks last_user_activation_;
  scoped_refptr<Element> pointer_lock_element_;
  scoped_refptr<Element> pointer_lock_pending_;
  bool pointer_lock_last_unlocked_by_page_ = false;
  // Proxies of the windows this frame reaches in other renderers.
  std::map<int, scoped_refptr<RemoteWindow>> remote_windows_;
  int opener_window_id_ = 0;
  // Windows of this renderer: the ones this frame opened, by window id,
  // and the frame that opened this one. Each end unlinks itself when it
  // detaches.
  std::map<int, LocalFrame*> opened_local_;
  LocalFrame* local_opener_ = nullptr;
  // The frame still shows the empty document it was made with.
  bool initial_empty_document_ = false;
  // The name the page was opened under: every new window of the main frame
  // takes it.
  std::string opened_name_;
};

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_FRAME_LOCAL_FRAME_H_
