#ifndef BLINK_PUBLIC_WEB_WEB_LOCAL_FRAME_H_
#define BLINK_PUBLIC_WEB_WEB_LOCAL_FRAME_H_

#include <string>

#include "url/gurl.h"
#include "url/origin.h"
#include "v8.h"

namespace blink {

class LocalFrame;

enum class BackForwardCacheAware { kAllow, kPossiblyDisallow };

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
  // The frame that opened this one (window.open), if any.
  WebLocalFrame* Opener() const { return opener_; }
  void SetOpener(WebLocalFrame* opener) { opener_ = opener; }
  WebLocalFrame* Parent() const;
  WebLocalFrame* Top();

  // The main world's context (made when there is none yet), and an
  // existing world's (empty when it has none).
  v8::Local<v8::Context> MainWorldScriptContext() const;
  v8::Local<v8::Context> GetScriptContextFromWorldId(v8::Isolate* isolate,
                                                     int world_id) const;

  // Runs `source` in the main world; uncaught exceptions go to the page's
  // error handling and console.
  void ExecuteScript(const std::string& source);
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
  WebLocalFrame* opener_ = nullptr;
  bool initial_empty_ = true;
};

}  // namespace blink

#endif  // BLINK_PUBLIC_WEB_WEB_LOCAL_FRAME_H_
