/*
 * Implements a frame's window: it hands out the document and objects made on first use, runs
 * timers and animation frame callbacks, delivers messages, and passes dialogs to the frame's
 * client and viewport questions to the document's layout. The window is reference counted and may
 * outlive its frame. FrameDestroyed() then clears frame_ and drops scheduled work, which is why
 * methods test frame_ before using it. Posted tasks hold a reference to the window and look at its
 * state again when they run, so work cancelled meanwhile is simply not found.
 */
#include "blink/renderer/core/frame/local_dom_window.h"
#include "blink/renderer/core/layout/print_frame.h"

#include "blink/renderer/core/frame/navigator.h"
#include "blink/renderer/core/storage/cache_storage.h"
#include "blink/renderer/core/storage/dom_storage.h"

#include <algorithm>
#include <cmath>

#include "base/functional/bind.h"
#include "base/location.h"
#include "base/task/single_thread_task_runner.h"
#include "base/time/time.h"
#include "blink/renderer/core/css/css_style_declaration.h"
#include "blink/renderer/core/css/media_query_list.h"
#include "blink/renderer/core/dom/custom_element.h"
#include "blink/renderer/core/dom/document.h"
#include "blink/renderer/core/dom/exception_state.h"
#include "blink/renderer/core/events/event.h"
#include "blink/renderer/core/frame/frame_client.h"
#include "blink/renderer/core/frame/history.h"
#include "blink/renderer/core/frame/local_frame.h"
#include "blink/renderer/core/html/html_element.h"
#include "blink/renderer/core/frame/location.h"
#include "blink/renderer/core/html/html_element.h"
#include "blink/renderer/platform/bindings/script_wrappable_visitor.h"
#include "services/network/public/cpp/secure_origin_allowlist.h"

namespace blink {

// Called from the constructor and the destructor. The registration is by plain pointer, so it must
// not outlast the window.
void RegisterWindowForNetworkState(LocalDOMWindow* window);
void UnregisterWindowForNetworkState(LocalDOMWindow* window);

// Subtracting the null TimeTicks turns the present moment into plain milliseconds, the unit
// ServiceAnimationFrame() subtracts from frame times.
LocalDOMWindow::LocalDOMWindow(LocalFrame* frame)
    : frame_(frame),
      time_origin_ms_((base::TimeTicks::Now() - base::TimeTicks())
                          .InMillisecondsF()) {
  RegisterWindowForNetworkState(this);
}

// Scripts may still hold the navigator, document, location or history after the window is freed,
// so each is told to forget its pointer back to it.
LocalDOMWindow::~LocalDOMWindow() {
  UnregisterWindowForNetworkState(this);
  if (navigator_)
    navigator_->WindowGone();
  if (document_)
    document_->SetDOMWindow(nullptr);
  if (location_)
    location_->WindowGone();
  if (history_)
    history_->WindowGone();
  // WindowDestroyed() must not call RemoveMediaQueryList(), which would erase from the vector
  // being walked.
  for (MediaQueryList* list : media_query_lists_)
    list->WindowDestroyed();
  // For the same reason a `gone` callback must not call RemoveAttachment(). The callback may be
  // empty, and calling an empty std::function is an error.
  for (auto& [key, attachment] : attachments_) {
    if (attachment.gone) attachment.gone();
  }
}

// Keys are compared by address, so each user needs a static object of its own as key. Null means
// that nothing was attached yet.
ScriptWrappable* LocalDOMWindow::GetAttachment(const void* key) const {
  auto it = attachments_.find(key);
  return it == attachments_.end() ? nullptr : it->second.object.get();
}

// An attachment already under `key` is replaced without its `gone` being run.
void LocalDOMWindow::SetAttachment(const void* key,
                                   scoped_refptr<ScriptWrappable> object,
                                   std::function<void()> gone) {
  attachments_[key] = Attachment{std::move(object), std::move(gone)};
}

scoped_refptr<LocalDOMWindow> LocalDOMWindow::Create(LocalFrame* frame) {
  return scoped_refptr<LocalDOMWindow>(new LocalDOMWindow(frame));
}

// Whatever the window keeps for scripts has to be reported here, pending callbacks included: what
// a waiting timer's handler refers to is reachable only through its action.
void LocalDOMWindow::Trace(ScriptWrappableVisitor& visitor) const {
  EventTarget::Trace(visitor);
  visitor.Trace(document_.get());
  visitor.Trace(custom_elements_.get());
  visitor.Trace(location_.get());
  visitor.Trace(history_.get());
  visitor.Trace(navigator_.get());
  visitor.Trace(local_storage_.get());
  visitor.Trace(session_storage_.get());
  visitor.Trace(caches_.get());
  for (const auto& [key, attachment] : attachments_)
    visitor.Trace(attachment.object.get());
  for (const auto& [id, timer] : timers_)
    timer.action->Trace(visitor);
  for (const AnimationFrame& frame : animation_frames_)
    frame.action->Trace(visitor);
  // A media query list lives on for its change listeners.
  for (MediaQueryList* list : media_query_lists_) {
    // The window holds plain pointers to the lists. One without listeners is not reported, so it
    // can be collected once scripts let go of it.
    if (list->HasEventListeners())
      visitor.Trace(list);
  }
}

// frame_ is cleared first, so that whatever the destructors below call already sees a window
// without a frame. Timer tasks already posted still run, but FireTimer() finds nothing to do.
void LocalDOMWindow::FrameDestroyed() {
  frame_ = nullptr;
  // Nothing scheduled runs for a window without a frame.
  timers_.clear();
  animation_frames_.clear();
  // Moved out first: a load's destructor may not touch the list.
  std::vector<std::unique_ptr<ScriptLoad>> loads = std::move(script_loads_);
  // By now script_loads_ is empty, so a WindowHold whose callback calls Release() finds nothing to
  // take, and the load is destroyed just once, here.
  loads.clear();
}

// The window owns the hold; the caller gets a plain pointer for Release(). It must give that
// pointer up when `on_window_gone` runs, as the hold is freed right after.
WindowHold* WindowHold::Add(LocalDOMWindow& window,
                            std::function<void()> on_window_gone) {
  return static_cast<WindowHold*>(window.AddScriptLoad(
      std::make_unique<WindowHold>(std::move(on_window_gone))));
}

// The caller's pointer is nulled before anything else, so a second Release() does nothing.
void WindowHold::Release(LocalDOMWindow& window, WindowHold*& hold) {
  if (!hold)
    return;
  WindowHold* taken = hold;
  hold = nullptr;
  // Detached before it is destroyed, or the destructor would report a lost window to a connection
  // that ended by itself.
  taken->Detach();
  // The returned owner is a temporary, so the hold is deleted at the end of this statement.
  window.TakeScriptLoad(taken);
}

WindowHold::~WindowHold() {
  // Moved out first: the call may release other holds of the window.
  if (std::function<void()> gone = std::move(on_window_gone_)) {
    // A moved-from std::function may still hold something; this makes sure it is empty during the
    // call.
    on_window_gone_ = nullptr;
    gone();
  }
}

// The returned pointer stays good while the vector grows, since only the owning pointers are
// moved, not the loads.
ScriptLoad* LocalDOMWindow::AddScriptLoad(std::unique_ptr<ScriptLoad> load) {
  script_loads_.push_back(std::move(load));
  return script_loads_.back().get();
}

// `load` is only compared, not dereferenced, so asking for one that FrameDestroyed() has already
// dropped gives null.
std::unique_ptr<ScriptLoad> LocalDOMWindow::TakeScriptLoad(ScriptLoad* load) {
  for (auto it = script_loads_.begin(); it != script_loads_.end(); ++it) {
    if (it->get() == load) {
      // Taken out before the erase, which would otherwise destroy the load.
      std::unique_ptr<ScriptLoad> taken = std::move(*it);
      script_loads_.erase(it);
      return taken;
    }
  }
  return nullptr;
}

// The old document is detached before the new one is attached. In this order, setting the same
// document again leaves it attached.
void LocalDOMWindow::SetDocument(scoped_refptr<Document> document) {
  if (document_)
    document_->SetDOMWindow(nullptr);
  document_ = std::move(document);
  if (document_)
    document_->SetDOMWindow(this);
}

// Unlike ExistingCustomElementRegistry(), this makes the registry when there is none yet.
CustomElementRegistry* LocalDOMWindow::customElements() {
  if (!custom_elements_)
    custom_elements_ = CustomElementRegistry::Create();
  return custom_elements_.get();
}

// Made on first use and then kept, so scripts get the same object each time. It refers back to the
// window without owning it, until the destructor calls WindowGone().
Location* LocalDOMWindow::location() {
  if (!location_)
    location_ = scoped_refptr<Location>(new Location(*this));
  return location_.get();
}

History* LocalDOMWindow::history() {
  if (!history_)
    history_ = scoped_refptr<History>(new History(*this));
  return history_.get();
}

Navigator* LocalDOMWindow::navigator() {
  if (!navigator_)
    navigator_ = scoped_refptr<Navigator>(new Navigator(*this));
  return navigator_.get();
}

// Listeners for these types are passive unless they say otherwise, so that scrolling need not wait
// to see whether they cancel the event.
bool LocalDOMWindow::IsPassiveByDefault(const std::string& type) const {
  return type == "touchstart" || type == "touchmove" || type == "wheel" ||
         type == "mousewheel";
}

// --- timers ------------------------------------------------------------------------

int LocalDOMWindow::SetTimer(DOMWrapperWorld* world,
                             std::unique_ptr<ScheduledAction> action,
                             double delay_ms, bool repeat) {
  // Ids start at 1, so 0 tells the caller that no timer was set, and clearing 0 does nothing.
  if (!frame_ || !base::SingleThreadTaskRunner::HasCurrentDefault())
    return 0;
  // Written as a negation so that NaN, for which every comparison is false, becomes 0 along with
  // negative delays.
  if (!(delay_ms >= 0))
    delay_ms = 0;
  // Timers nested more than 5 deep wait at least 4 ms, as in browsers.
  int nesting = timer_nesting_ + 1;
  // Outside a handler timer_nesting_ is 0, so a timer set there has nesting 1. In a chain of zero
  // delays, each set by the one before, the first five keep 0 ms and the sixth gets 4.
  if (nesting > 5 && delay_ms < 4)
    delay_ms = 4;
  int id = next_timer_id_++;
  timers_[id] = Timer{world, std::move(action), delay_ms, repeat, nesting};
  ScheduleTimer(id, delay_ms);
  return id;
}

// A posted task is not taken back when its timer is cleared; it carries only the id, which
// FireTimer() looks up. Its reference keeps the window alive until the delay is over.
void LocalDOMWindow::ScheduleTimer(int id, double delay_ms) {
  base::SingleThreadTaskRunner::GetCurrentDefault()->PostDelayedTask(
      FROM_HERE,
      base::BindOnce(
          [](scoped_refptr<LocalDOMWindow> window, int id) {
            window->FireTimer(id);
          },
          scoped_refptr<LocalDOMWindow>(this), id),
      base::TimeDelta::FromMillisecondsD(delay_ms));
}

// All worlds draw ids from one counter, so an id can belong to another world; such a timer is left
// alone.
void LocalDOMWindow::ClearTimer(DOMWrapperWorld* world, int id) {
  auto it = timers_.find(id);
  if (it != timers_.end() && it->second.world == world)
    timers_.erase(it);
}

void LocalDOMWindow::FireTimer(int id) {
  auto it = timers_.find(id);
  // Reached when the timer was cleared, or the frame went, while the task was waiting.
  if (it == timers_.end() || !frame_)
    return;
  Timer& timer = it->second;
  int saved_nesting = timer_nesting_;
  // SetTimer() reads this while the handler runs, and so counts new timers as one level deeper.
  // The old value is put back at the end.
  timer_nesting_ = timer.nesting;
  if (!timer.repeat) {
    // A one-shot timer is gone before its handler runs.
    std::unique_ptr<ScheduledAction> action = std::move(timer.action);
    // `timer` refers into this entry and is not valid after the erase, hence the move of the
    // action beforehand.
    timers_.erase(it);
    action->Run(0);
  } else {
    // The handler may clear this interval (or others) while it runs.
    ScheduledAction* action = timer.action.get();
    action->Run(0);
    // Looked up anew, as the handler may have erased the entry that `it` points to.
    auto again = timers_.find(id);
    if (again != timers_.end() && again->second.action.get() == action) {
      // Stops at 6, which is enough to stay above the limit. An interval of 0 set outside a
      // handler has nesting 1, reaches 6 after its fifth run, and waits 4 ms from then on;
      // interval_ms itself keeps the requested value.
      again->second.nesting = std::min(again->second.nesting + 1, 6);
      double interval = again->second.interval_ms;
      if (again->second.nesting > 5 && interval < 4)
        interval = 4;
      // The next run is posted only after the handler returns, so time spent in the handler adds
      // to the period.
      ScheduleTimer(id, interval);
    }
  }
  timer_nesting_ = saved_nesting;
}

// --- animation frames -------------------------------------------------------------

int LocalDOMWindow::RequestAnimationFrame(
    DOMWrapperWorld* world, std::unique_ptr<ScheduledAction> action) {
  if (!frame_)
    return 0;
  int id = next_animation_frame_id_++;
  // Taken before the push. Only the first callback in an empty list asks the client for a frame;
  // later ones share it.
  bool first = animation_frames_.empty();
  animation_frames_.push_back({id, world, std::move(action)});
  if (first && frame_->client())
    frame_->client()->ScheduleAnimationFrame();
  return id;
}

void LocalDOMWindow::CancelAnimationFrame(DOMWrapperWorld* world, int id) {
  animation_frames_.erase(
      std::remove_if(animation_frames_.begin(), animation_frames_.end(),
                     [&](const AnimationFrame& f) {
                       return f.id == id && f.world == world;
                     }),
      animation_frames_.end());
}

// Callbacks get the time since the window's origin: with an origin of 1000, a frame at 1016 passes
// 16. A timestamp not past the origin is handed on as it is.
void LocalDOMWindow::ServiceAnimationFrame(double timestamp_ms) {
  // A callback may drop the last other reference to the window while this loop still uses it.
  scoped_refptr<LocalDOMWindow> protect(this);
  // Callbacks requested meanwhile wait for the next frame.
  std::vector<AnimationFrame> callbacks = std::move(animation_frames_);
  animation_frames_.clear();
  // Callbacks requested while these run asked for the next frame already.
  for (AnimationFrame& f : callbacks) {
    // A callback can remove the frame; the callbacks after it are then dropped unrun.
    if (!frame_)
      break;
    // Frame times count from the time origin, as performance.now() does.
    f.action->Run(timestamp_ms > time_origin_ms_ ? timestamp_ms - time_origin_ms_
                                                 : timestamp_ms);
  }
}

// --- dialogs -----------------------------------------------------------------------

void LocalDOMWindow::alert(const std::string& message) {
  if (frame_ && frame_->client())
    frame_->client()->RunAlert(message);
}

void LocalDOMWindow::print() {
  if (frame_) RunScriptedPrint(*frame_);
}

// Without a frame or client the answer is false, as if the user had declined.
bool LocalDOMWindow::confirm(const std::string& message) {
  return frame_ && frame_->client() && frame_->client()->RunConfirm(message);
}

std::optional<std::string> LocalDOMWindow::prompt(
    const std::string& message, const std::string& default_value) {
  // No value stands for a dismissed prompt, as opposed to an empty answer.
  if (!frame_ || !frame_->client())
    return std::nullopt;
  return frame_->client()->RunPrompt(message, default_value);
}

// `kind` is the number the header's wrappers pass: 0 moveTo, 1 moveBy, 2 resizeTo, 3 resizeBy. For
// 1 and 3, x and y are differences.
void LocalDOMWindow::RequestWindowRect(int kind, int x, int y) {
  if (!frame_ || frame_->Parent() || !frame_->client()) return;
  frame_->client()->RequestWindowRect(kind, x, y);
}

void LocalDOMWindow::close() {
  // Only a top-level window closes; frames ignore it.
  if (!frame_ || frame_->Parent() || close_requested_)
    return;
  // Without the embedder's leave, a script closes only a window it has not
  // navigated in (no window here is opened by script).
  if (!frame_->GetSettings().allow_scripts_to_close_windows &&
      history_ && history_->length() > 1) {
    // history_ is read directly in the condition above, so that closing doesn't create a History
    // just to count it; none made counts as not navigated.
    if (frame_->client()) {
      frame_->client()->AddConsoleMessage(
          ConsoleLevel::kWarning,
          "Scripts may close only the windows that were opened by them.", 0,
          std::string());
    }
    return;
  }
  // Set before the client is called, so closed() is already true and a further close() is ignored
  // even if the client runs script meanwhile.
  close_requested_ = true;
  if (frame_->client())
    frame_->client()->CloseWindow();
}

// The focus belongs to the parent's document, where this frame is represented by its owner
// element; a top-level window has no parent and returns.
void LocalDOMWindow::focus() {
  LocalFrame* parent = frame_ ? frame_->Parent() : nullptr;
  if (!parent || !frame_->Owner() || !parent->GetDocument())
    return;
  parent->GetDocument()->SetFocusedElement(frame_->Owner());
}

void LocalDOMWindow::blur() {
  LocalFrame* parent = frame_ ? frame_->Parent() : nullptr;
  if (!parent || !frame_->Owner() || !parent->GetDocument())
    return;
  Document* document = parent->GetDocument();
  // Only if the frame has the focus, so as not to take it from another element of the parent page.
  if (document->FocusedElement() == frame_->Owner())
    document->SetFocusedElement(nullptr);
}

// True as soon as close() is accepted, though the frame may still be there.
bool LocalDOMWindow::closed() const {
  return !frame_ || close_requested_;
}

// "null" is also how an origin without a name of its own is serialized.
std::string LocalDOMWindow::origin() const {
  return frame_ ? frame_->origin().Serialize() : "null";
}

// Calls itself up through the embedding windows, so one insecure ancestor makes all below it
// insecure. A window without a frame is judged by its document's URL alone.
bool LocalDOMWindow::isSecureContext() const {
  if (!document_)
    return false;
  if (!network::IsUrlPotentiallyTrustworthy(document_->url()))
    return false;
  // A frame is secure only inside secure frames: a secure page framed by
  // an insecure one runs in its embedder's insecure context.
  LocalFrame* parent = frame_ ? frame_->Parent() : nullptr;
  if (!parent)
    return true;
  // A parent frame that has no window counts as insecure.
  const LocalDOMWindow* embedder = parent->DomWindow();
  return embedder && embedder->isSecureContext();
}

// A top-level window is its own parent, as scripts expect; null is only for a window without a
// frame.
LocalDOMWindow* LocalDOMWindow::parent() const {
  if (!frame_)
    return nullptr;
  return frame_->Parent() ? frame_->Parent()->DomWindow()
                          : const_cast<LocalDOMWindow*>(this);
}

LocalDOMWindow* LocalDOMWindow::top() const {
  if (!frame_)
    return nullptr;
  return frame_->Top()->DomWindow();
}

Element* LocalDOMWindow::frameElement() const {
  if (!frame_ || !frame_->Owner())
    return nullptr;
  // The cast relies on a frame's owner always being an element.
  return static_cast<Element*>(frame_->Owner());
}

unsigned LocalDOMWindow::length() const {
  return frame_ ? static_cast<unsigned>(frame_->Children().size()) : 0;
}

// --- messages ------------------------------------------------------------------------

void LocalDOMWindow::QueueMessageEvent(scoped_refptr<EventTarget> source,
                                       std::string origin,
                                       std::vector<uint8_t> data) {
  // Needs a current task runner; PostMessageFrom() checks for one before it calls this.
  base::SingleThreadTaskRunner::GetCurrentDefault()->PostTask(
      FROM_HERE,
      base::BindOnce(
          [](scoped_refptr<LocalDOMWindow> target, scoped_refptr<EventTarget> source,
             std::string origin, std::vector<uint8_t> data) {
            // The frame may have gone between the post and this task.
            if (!target->frame())
              return;
            MessageEventInit init;
            init.origin = origin;
            init.source = source;
            scoped_refptr<MessageEvent> event =
                MessageEvent::Create("message", std::move(init));
            event->SetTrusted(true);
            event->serialized_data() = std::move(data);
            target->DispatchEvent(*event);
          },
          scoped_refptr<LocalDOMWindow>(this), std::move(source), std::move(origin),
          std::move(data)));
}

// The target "*" accepts any receiver and "/" only one of the sender's own origin. Anything else
// must parse as a URL and is cut down to its origin, so a path in it makes no difference.
void LocalDOMWindow::PostMessageFrom(LocalDOMWindow* source,
                                     std::vector<uint8_t> data,
                                     const std::string& target_origin,
                                     ExceptionState& es) {
  if (!frame_)
    return;
  std::string source_origin = source ? source->origin() : "null";
  if (target_origin != "*") {
    std::string wanted = target_origin == "/" ? source_origin : target_origin;
    if (target_origin != "/") {
      GURL url(target_origin);
      if (!url.is_valid()) {
        // A malformed target is the one case reported to the caller.
        es.ThrowDOMException(DOMExceptionCode::kSyntaxError,
                             "Invalid target origin '" + target_origin +
                                 "' in a call to 'postMessage'.");
        return;
      }
      wanted = url::Origin::Create(url).Serialize();
    }
    // A message for another origin is dropped without a word.
    if (wanted != origin())
      return;
  }
  if (!base::SingleThreadTaskRunner::HasCurrentDefault())
    return;
  QueueMessageEvent(scoped_refptr<LocalDOMWindow>(source), source_origin,
                    std::move(data));
}

}  // namespace blink

namespace blink {

// --- layout ----------------------------------------------------------------------

namespace {

// Without a document or layout the getters below answer from default metrics.
ViewportMetrics ViewportOf(const LocalDOMWindow& window) {
  Document* document = window.document();
  DocumentLayout* layout = document ? document->Layout() : nullptr;
  return layout ? layout->Viewport() : ViewportMetrics();
}

// Scripts can pass NaN or infinity as scroll positions; both count as 0.
double FiniteOrZero(double v) {
  return std::isfinite(v) ? v : 0;
}

}  // namespace

int32_t LocalDOMWindow::innerWidth() { return ViewportOf(*this).width; }
int32_t LocalDOMWindow::innerHeight() { return ViewportOf(*this).height; }
int32_t LocalDOMWindow::outerWidth() { return ViewportOf(*this).outer_width; }
int32_t LocalDOMWindow::outerHeight() {
  return ViewportOf(*this).outer_height;
}
double LocalDOMWindow::scrollX() { return ViewportOf(*this).scroll_x; }
double LocalDOMWindow::scrollY() { return ViewportOf(*this).scroll_y; }
double LocalDOMWindow::devicePixelRatio() {
  Document* document = this->document();
  // Without a layout the ratio is 1 and not whatever default metrics hold, since pages divide and
  // multiply by it.
  return document && document->Layout()
             ? ViewportOf(*this).device_pixel_ratio
             : 1.0;
}

void LocalDOMWindow::scrollTo(const ScrollToOptions& options) {
  DocumentLayout* layout = document_ ? document_->Layout() : nullptr;
  if (!layout)
    return;
  // An axis left out stays empty, which is different from 0: scrollTo({top: 50}) names no
  // horizontal position.
  std::optional<double> x, y;
  if (options.left)
    x = FiniteOrZero(*options.left);
  if (options.top)
    y = FiniteOrZero(*options.top);
  // "auto" leaves the choice to the layout, while other values than "smooth" jump at once. The
  // lambda captures locals by reference, so ScrollSmoothly() has to call it before it returns.
  if (options.behavior == "smooth" ||
      (options.behavior == "auto" && layout->ScrollBehaviorIsSmooth(nullptr)))
    layout->ScrollSmoothly([&] { layout->ScrollViewportTo(x, y); });
  else
    layout->ScrollViewportTo(x, y);
}

void LocalDOMWindow::scrollTo(double x, double y) {
  scrollTo(ScrollToOptions{x, y});
}

// Turned into an absolute scrollTo() from the current position: at 300, {top: 50} asks for 350. An
// axis left out counts as a difference of 0.
void LocalDOMWindow::scrollBy(const ScrollToOptions& options) {
  ViewportMetrics v = ViewportOf(*this);
  scrollTo(ScrollToOptions{
      v.scroll_x + FiniteOrZero(options.left.value_or(0)),
      v.scroll_y + FiniteOrZero(options.top.value_or(0)), options.behavior});
}

void LocalDOMWindow::scrollBy(double x, double y) {
  scrollBy(ScrollToOptions{x, y});
}

scoped_refptr<CSSStyleDeclaration> LocalDOMWindow::getComputedStyle(
    Element* element, const std::optional<std::string>& pseudo_element) {
  // `element` is dereferenced here and must not be null.
  return CSSStyleDeclaration::CreateComputed(*element);
}

scoped_refptr<MediaQueryList> LocalDOMWindow::matchMedia(
    const std::string& query) {
  return MediaQueryList::Create(*this, query);
}

// No reference is taken, so a list must call RemoveMediaQueryList() before it is freed.
void LocalDOMWindow::AddMediaQueryList(MediaQueryList* list) {
  media_query_lists_.push_back(list);
}

void LocalDOMWindow::RemoveMediaQueryList(MediaQueryList* list) {
  media_query_lists_.erase(
      std::remove(media_query_lists_.begin(), media_query_lists_.end(), list),
      media_query_lists_.end());
}

// The copy holds references, so a list that a listener drops stays alive until the loop is done.
// Lists made meanwhile are not in the copy and wait for the next evaluation.
void LocalDOMWindow::EvaluateMediaQueryLists() {
  // Listeners may make or drop lists: go over the ones there are now.
  std::vector<scoped_refptr<MediaQueryList>> lists(media_query_lists_.begin(),
                                                   media_query_lists_.end());
  for (const auto& list : lists)
    list->MediaChanged();
}

}  // namespace blink
