#ifndef BLINK_PUBLIC_WEB_WEB_LOCAL_FRAME_H_
#define BLINK_PUBLIC_WEB_WEB_LOCAL_FRAME_H_

#include <string>
#include <vector>

#include "blink/public/web/web_autofill_client.h"
#include "blink/public/web/web_text_check_client.h"
#include "base/functional/callback.h"
#include "blink/public/common/web_cache/web_cache_resource_type_stats.h"
#include "url/gurl.h"
#include "url/origin.h"
#include "v8.h"

namespace blink {

class LocalFrame;

enum class BackForwardCacheAware { kAllow, kPossiblyDisallow };

// Page operations of the embedder (web_local_frame_operations.cc).
struct WebScriptSource {
  std::string code;
  GURL url;
};
enum class EvaluationTiming { kSynchronous, kAsynchronous };
enum class StyleSheetOrigin { kAuthor, kUser };
struct WebFindResult {
  int matches = 0;
  int active_match_ordinal = 0;
  int x = 0, y = 0, width = 0, height = 0;
};
// What ending a find does with the active match.
enum class StopFindAction { kClearSelection, kKeepSelection, kActivateSelection };

// kStrict holds the document's markup back (nothing of it is parsed) until
// kNone lets it go on.
enum class LoaderFreezeMode { kNone, kStrict };
// An app-region area of a document, in its viewport's coordinates.
struct WebDraggableRegion {
  bool draggable = false;
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// What the embedder sees of one frame of the page engine: its document,
// its script contexts, and running script in them. Render thread only.
class WebLocalFrame {
 public:
  explicit WebLocalFrame(LocalFrame* frame);
  WebLocalFrame(const WebLocalFrame&) = delete;
  WebLocalFrame& operator=(const WebLocalFrame&) = delete;
  ~WebLocalFrame();

  // The frame of a context's global; null for contexts of no frame.
  static WebLocalFrame* FrameForContext(v8::Local<v8::Context> context);

  LocalFrame* GetFrame() const { return frame_; }

  GURL GetDocumentURL() const;
  url::Origin GetSecurityOrigin() const;
  // Still on the empty document a frame starts with.
  bool IsOnInitialEmptyDocument() const;
  void SetOnInitialEmptyDocument(bool initial) { initial_empty_ = initial; }
  // The frame that opened this one (window.open) when it runs in this
  // renderer, if any.
  WebLocalFrame* Opener() const;
  void SetOpener(WebLocalFrame* opener) { opener_ = opener; }
  WebLocalFrame* Parent() const;
  WebLocalFrame* Top();
  WebLocalFrame* FirstChild() const;
  WebLocalFrame* NextSibling() const;
  // The frame's name (window.name; an iframe's name attribute until set).
  std::string GetName() const;
  void SetName(const std::string& name);
  // Who checks the spelling of the frame's editable text (none: nothing
  // is checked), and the spelling panel's client.
  void SetTextCheckClient(WebTextCheckClient* client);
  WebTextCheckClient* GetTextCheckClient() const;
  void SetSpellCheckPanelHostClient(WebSpellCheckPanelHostClient* client) {
    spell_check_panel_host_client_ = client;
  }
  WebSpellCheckPanelHostClient* SpellCheckPanelHostClient() const {
    return spell_check_panel_host_client_;
  }
  // The misspelled word at the selection of the focused editable text,
  // and selecting it to be replaced.
  std::u16string MisspelledWordAtSelection();
  // Who offers suggestions for the frame's text fields (none: nobody).
  void SetAutofillClient(WebAutofillClient* client);
  // The focused element when it is a form control; null otherwise.
  WebFormControlElement FocusedFormControl() const;
  // The user acted on the page a moment ago (a key or a click).
  bool HasTransientUserActivation() const;
  bool SelectMisspelledWord();
  // The frame a link targeting `name` reaches from here ("_self",
  // "_parent", "_top", or a named frame of the page); null for none.
  WebLocalFrame* FindFrameByName(const std::string& name);
  // The frame shown by the first element matching `selector` in the
  // document; null when it matches nothing, no frame owner, or is invalid.
  WebLocalFrame* FrameOwnedBySelector(const std::string& selector);
  // Every frame of the process.
  static std::vector<WebLocalFrame*> AllFrames();

  // Runs `sources` in world `world_id` (0 the main world); `done` gets
  // each one's completion value (empty for one that threw), or nothing
  // when the frame went before they ran.
  // The text of the exception of the last script run here that threw
  // ("Uncaught Error: ...").
  std::string LastScriptException() const;
  using ScriptCallback =
      base::OnceCallback<void(const std::vector<v8::Local<v8::Value>>&)>;
  void RequestExecuteScript(int world_id,
                            std::vector<WebScriptSource> sources,
                            bool user_gesture,
                            EvaluationTiming timing,
                            ScriptCallback done);
  // A style sheet of the embedder's for the current document; its key.
  std::string InsertStyleSheet(const std::string& css, StyleSheetOrigin origin);
  void RemoveInsertedStyleSheet(const std::string& key, StyleSheetOrigin origin);
  // Types `text` at the caret of the focused text control or editable
  // element; false when there is none.
  bool CommitText(const std::string& text);
  // The page-scale range a pinch may zoom the page within (the page's,
  // whichever frame sets it; see core/frame/page_scale.h), and the scale.
  void SetDefaultPageScaleLimits(double minimum, double maximum);
  double MinimumPageScale();
  double MaximumPageScale();
  double PageScaleFactor();
  // Finding text in the frame's document for the user (the active match
  // highlighted in another colour than the rest, scrolled into view).
  WebFindResult Find(const std::u16string& text, bool forward, bool match_case,
                     bool new_session);
  void StopFinding(StopFindAction action);
  // An editing command on what has the focus in the frame's page (see
  // EventHandler::ExecuteEditCommand); whether it did anything.
  bool ExecuteEditCommand(const std::string& command, const std::string& value);
  // The document's app-region areas in document order (see
  // core/frame/page_shape.h); none for child frames.
  std::vector<WebDraggableRegion> GetDraggableRegions() const;
  // What the engine keeps of the frames' resources.
  static WebCacheResourceTypeStats GetResourceTypeStats();

  // The main world's context (made when there is none yet), and an
  // existing world's (empty when it has none).
  v8::Local<v8::Context> MainWorldScriptContext() const;
  v8::Local<v8::Context> GetScriptContextFromWorldId(v8::Isolate* isolate,
                                                     int world_id) const;

  // Runs `source` in the main world; uncaught exceptions go to the page's
  // error handling and console.
  void ExecuteScript(const std::string& source);

  // Freezes or unfreezes the loading of the frame's current document; does
  // nothing when no document is loading.
  void SetDefersLoading(LoaderFreezeMode mode);
  // The same in isolated world `world_id` (made on first use, with the
  // name and origin SetIsolatedWorldInfo gave it).
  void ExecuteScriptInIsolatedWorld(int world_id,
                                    const std::string& source,
                                    BackForwardCacheAware back_forward_cache);
  // Calls `function` in `context` now: a call from the engine, so script
  // it runs is reported and microtasks run after it.
  void RequestExecuteV8Function(v8::Local<v8::Context> context,
                                v8::Local<v8::Function> function,
                                v8::Local<v8::Value> receiver,
                                int argc,
                                v8::Local<v8::Value> argv[]);

 private:
  LocalFrame* const frame_;
  WebSpellCheckPanelHostClient* spell_check_panel_host_client_ = nullptr;
  WebLocalFrame* opener_ = nullptr;
  bool initial_empty_ = true;
};

}  // namespace blink

#endif  // BLINK_PUBLIC_WEB_WEB_LOCAL_FRAME_H_
