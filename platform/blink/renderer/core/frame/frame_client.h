#ifndef BLINK_RENDERER_CORE_FRAME_FRAME_CLIENT_H_
#define BLINK_RENDERER_CORE_FRAME_FRAME_CLIENT_H_

#include <optional>
#include <string>

#include "url/gurl.h"
#include "v8.h"

namespace blink {

class HTMLElement;
class HTMLFormElement;
class HTMLIFrameElement;
class HTMLScriptElement;
class LocalFrame;

enum class ConsoleLevel { kDebug, kInfo, kWarning, kError };

// What a frame asks of whoever hosts it (the renderer, or a test). Every
// method has a do-nothing default; dialogs answer as if dismissed.
class FrameClient {
 public:
  virtual ~FrameClient() = default;

  // console.* and uncaught exceptions, with the script's line and source.
  virtual void AddConsoleMessage(ConsoleLevel level, const std::string& message,
                                 int line, const std::string& source) {}
  virtual void RunAlert(const std::string& message) {}
  virtual bool RunConfirm(const std::string& message) { return false; }
  virtual std::optional<std::string> RunPrompt(
      const std::string& message, const std::string& default_value) {
    return std::nullopt;
  }
  // window.close() from script.
  virtual void CloseWindow() {}
  // location assignments, link clicks, reload(): the loader navigates.
  virtual void NavigationRequested(const GURL& url, bool replace) {}
  virtual void ReloadRequested() {}
  virtual void TitleChanged(const std::string& title) {}
  // A form's submission, after its submit event was not cancelled.
  virtual void FormSubmitted(HTMLFormElement& form, HTMLElement* submitter) {}
  // A script element inserted outside the parser: the loader runs it.
  virtual void ScriptInserted(HTMLScriptElement& script) {}
  virtual void StyleSheetsChanged() {}
  virtual void IFrameConnected(HTMLIFrameElement& iframe) {}
  virtual void IFrameDisconnected(HTMLIFrameElement& iframe) {}
  // The document or its style changed: layout should run before the next
  // paint.
  virtual void LayoutInvalidated() {}
  // requestAnimationFrame was called: call LocalFrame::ServiceAnimationFrame
  // at the next frame.
  virtual void ScheduleAnimationFrame() {}
  virtual void DidCreateScriptContext(v8::Local<v8::Context> context,
                                      int world_id) {}
  virtual void WillReleaseScriptContext(v8::Local<v8::Context> context,
                                        int world_id) {}
};

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_FRAME_FRAME_CLIENT_H_
