#ifndef BLINK_RENDERER_CORE_FRAME_LOCAL_DOM_WINDOW_H_
#define BLINK_RENDERER_CORE_FRAME_LOCAL_DOM_WINDOW_H_

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/memory/scoped_refptr.h"
#include "blink/renderer/core/dom/document_layout.h"
#include "blink/renderer/core/events/event_target.h"

namespace blink {

class CSSStyleDeclaration;
class CustomElementRegistry;
class DOMWrapperWorld;
class Document;
class Element;
class ExceptionState;
class History;
class LocalFrame;
class Location;
class MediaQueryList;
class MessageEvent;
class CacheStorage;
class DOMStorage;
class Navigator;

// Script run later on behalf of one world (a timer's handler, an
// animation frame callback). Implemented by the bindings.
class ScheduledAction {
 public:
  virtual ~ScheduledAction() = default;
  // `argument`: the animation frame's timestamp (ignored by timers).
  virtual void Run(double argument) = 0;
  virtual void Trace(ScriptWrappableVisitor& visitor) const {}
};

// A load a script started (fetch): kept by the window, and dropped
// (cancelling it) when the window's frame goes.
class ScriptLoad {
 public:
  virtual ~ScriptLoad() = default;
};

// A connection's (socket's, load's, worker's) hold on its window: when the
// window drops it with its frame, `on_window_gone` ends the connection;
// when the connection ends first, it releases the hold without the call.
class WindowHold final : public ScriptLoad {
 public:
  static WindowHold* Add(LocalDOMWindow& window,
                         std::function<void()> on_window_gone);
  // Takes `hold` back from `window` (if it is still there) and nulls it.
  static void Release(LocalDOMWindow& window, WindowHold*& hold);
  explicit WindowHold(std::function<void()> on_window_gone)
      : on_window_gone_(std::move(on_window_gone)) {}
  ~WindowHold() override;
  // The connection went first: nothing to call any more.
  void Detach() { on_window_gone_ = nullptr; }

 private:
  std::function<void()> on_window_gone_;
};

// The window of a frame's current document: the global object of each of
// the frame's worlds wraps it. Timers and animation frame callbacks are
// kept per world: one world can neither see nor cancel another's.
class LocalDOMWindow : public EventTarget {
 public:
  static scoped_refptr<LocalDOMWindow> Create(LocalFrame* frame);
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  void Trace(ScriptWrappableVisitor& visitor) const override;
  LocalDOMWindow* ToLocalDOMWindow() override { return this; }

  LocalFrame* frame() const { return frame_; }
  void FrameDestroyed();
  Document* document() const { return document_.get(); }
  void SetDocument(scoped_refptr<Document> document);

  CustomElementRegistry* customElements();
  CustomElementRegistry* ExistingCustomElementRegistry() const {
    return custom_elements_.get();
  }
  Location* location();
  History* history();
  Navigator* navigator();
  // The page's own user agent, as the browser gave it with the document;
  // empty: the process's.
  const std::string& user_agent() const { return user_agent_; }
  void set_user_agent(std::string user_agent) { user_agent_ = std::move(user_agent); }
  // Null with a SecurityError for a document that may have no storage.
  DOMStorage* localStorage(ExceptionState& es);
  DOMStorage* sessionStorage(ExceptionState& es);
  // Those made so far (null before first use).
  DOMStorage* ExistingStorage(bool session) const;
  // Null with a SecurityError for a document that may have no storage.
  CacheStorage* caches(ExceptionState& es);
  // Script loads in flight; Take hands one back (null when it was dropped).
  ScriptLoad* AddScriptLoad(std::unique_ptr<ScriptLoad> load);
  std::unique_ptr<ScriptLoad> TakeScriptLoad(ScriptLoad* load);

  // Timers (setTimeout/setInterval) on the main thread's task runner.
  int SetTimer(DOMWrapperWorld* world, std::unique_ptr<ScheduledAction> action,
               double delay_ms, bool repeat);
  void ClearTimer(DOMWrapperWorld* world, int id);

  // requestAnimationFrame; the frame's painter drives ServiceAnimationFrame.
  int RequestAnimationFrame(DOMWrapperWorld* world,
                            std::unique_ptr<ScheduledAction> action);
  void CancelAnimationFrame(DOMWrapperWorld* world, int id);
  void ServiceAnimationFrame(double timestamp_ms);
  bool HasAnimationFrameCallbacks() const { return !animation_frames_.empty(); }

  // Dialogs and closing, routed to the frame client.
  void alert(const std::string& message);
  // Asks the embedder to print the page (see core/layout/print_frame.h).
  void print();
  bool confirm(const std::string& message);
  std::optional<std::string> prompt(const std::string& message,
                                    const std::string& default_value);
  void close();
  // A frame's window takes or gives up the focus as its <iframe> element in
  // the parent page; a top-level page may not raise or lower its own window.
  void focus();
  void blur();
  // Asks the browser for other bounds of the page's window (main frames
  // only; frames ignore it).
  void moveTo(int x, int y) { RequestWindowRect(0, x, y); }
  void moveBy(int x, int y) { RequestWindowRect(1, x, y); }
  void resizeTo(int width, int height) { RequestWindowRect(2, width, height); }
  void resizeBy(int x, int y) { RequestWindowRect(3, x, y); }
  void RequestWindowRect(int kind, int x, int y);
  bool closed() const;
  const std::string& name() const { return name_; }
  void setName(const std::string& name) { name_ = name; }
  std::string origin() const;
  bool isSecureContext() const;

  // The frame tree as windows.
  LocalDOMWindow* parent() const;
  LocalDOMWindow* top() const;
  Element* frameElement() const;
  unsigned length() const;

  // The viewport and what the layout says of it (see document_layout.h).
  int32_t innerWidth();
  int32_t innerHeight();
  int32_t outerWidth();
  int32_t outerHeight();
  double scrollX();
  double scrollY();
  double devicePixelRatio();
  void scrollTo(const ScrollToOptions& options);
  void scrollTo(double x, double y);
  void scrollBy(const ScrollToOptions& options);
  void scrollBy(double x, double y);
  scoped_refptr<CSSStyleDeclaration> getComputedStyle(
      Element* element, const std::optional<std::string>& pseudo_element);
  scoped_refptr<MediaQueryList> matchMedia(const std::string& query);
  // The lists matchMedia made, evaluated again at each frame.
  void AddMediaQueryList(MediaQueryList* list);
  void RemoveMediaQueryList(MediaQueryList* list);
  void EvaluateMediaQueryLists();

  // Queues a message for this window (postMessage from `source`, which may
  // be null). Dropped when `target_origin` does not match.
  // Posts a message event from `source` (a window, local or in another
  // renderer) with the serialized `data`, dispatched in a later task while
  // the window still has its frame.
  void QueueMessageEvent(scoped_refptr<EventTarget> source, std::string origin,
                         std::vector<uint8_t> data);
  void PostMessageFrom(LocalDOMWindow* source, std::vector<uint8_t> data,
                       const std::string& target_origin, ExceptionState& es);

  // When the window's document began, in milliseconds of the monotonic
  // clock (base::TimeTicks): the zero of performance.now(), of event time
  // stamps and of animation frame times.
  double time_origin_ms() const { return time_origin_ms_; }

  // Objects other parts of the engine make for the window on first use
  // (performance, crypto, screen...), under a key of their own; `gone`
  // runs when the window goes, so they never reach a freed window.
  ScriptWrappable* GetAttachment(const void* key) const;
  void SetAttachment(const void* key, scoped_refptr<ScriptWrappable> object,
                     std::function<void()> gone);
  void RemoveAttachment(const void* key) { attachments_.erase(key); }

 protected:
  bool IsPassiveByDefault(const std::string& type) const override;
  // A storage listener makes the window hear other documents' changes.
  void AddedEventListener(const std::string& type) override;

 private:
  std::string user_agent_;
  struct Timer {
    DOMWrapperWorld* world;
    std::unique_ptr<ScheduledAction> action;
    double interval_ms;
    bool repeat;
    int nesting;
  };
  struct AnimationFrame {
    int id;
    DOMWrapperWorld* world;
    std::unique_ptr<ScheduledAction> action;
  };

  explicit LocalDOMWindow(LocalFrame* frame);
  ~LocalDOMWindow() override;
  void ScheduleTimer(int id, double delay_ms);
  void FireTimer(int id);

  LocalFrame* frame_;
  scoped_refptr<Document> document_;
  scoped_refptr<CustomElementRegistry> custom_elements_;
  scoped_refptr<Location> location_;
  scoped_refptr<History> history_;
  scoped_refptr<Navigator> navigator_;
  scoped_refptr<DOMStorage> local_storage_;
  scoped_refptr<DOMStorage> session_storage_;
  scoped_refptr<CacheStorage> caches_;
  std::vector<std::unique_ptr<ScriptLoad>> script_loads_;
  std::map<int, Timer> timers_;
  int next_timer_id_ = 1;
  int timer_nesting_ = 0;
  std::vector<AnimationFrame> animation_frames_;
  int next_animation_frame_id_ = 1;
  std::string name_;
  bool close_requested_ = false;
  // Not owned: each list removes itself when it goes.
  std::vector<MediaQueryList*> media_query_lists_;
  struct Attachment {
    scoped_refptr<ScriptWrappable> object;
    std::function<void()> gone;
  };
  std::map<const void*, Attachment> attachments_;
  double time_origin_ms_;
};

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_FRAME_LOCAL_DOM_WINDOW_H_
