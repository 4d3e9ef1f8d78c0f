/*
 * Measures observed elements and tells script when their size changes or when they cross into or
 * out of a root area. An observer enters one of two static lists when it gains a target and asks
 * for a frame; UpdateLayoutObservers then walks the frame tree, parent before children, running
 * UpdateFrame on each frame. There, intersections are computed for the listed observers before a
 * callback runs, and resize observations follow in rounds of Gather and Deliver that move ever
 * deeper into the tree. Between measuring and calling back, results wait as entry objects in
 * queue_ or active_. Callbacks are script and can change lists, observers and frames, so the
 * delivering loops run over copies.
 */
#include "blink/renderer/core/layout_observers/layout_observers.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "base/strings/string_number_conversions.h"
#include "base/strings/string_split.h"
#include "base/strings/string_util.h"
#include "blink/renderer/bindings/core/script_state.h"
#include "blink/renderer/bindings/core/v8_binding.h"
#include "blink/renderer/bindings/core/v8_binding_helpers.h"
#include "blink/renderer/bindings/core/wrapper_store.h"
#include "blink/renderer/core/dom/document.h"
#include "blink/renderer/core/dom/element.h"
#include "blink/renderer/core/events/event.h"
#include "blink/renderer/core/frame/frame_client.h"
#include "blink/renderer/core/frame/local_dom_window.h"
#include "blink/renderer/core/frame/local_frame.h"
#include "blink/renderer/core/geometry/dom_rect.h"
#include "blink/renderer/core/timing/performance.h"

namespace blink {

namespace {

// Every observer that observes something, in the order they began: the
// frame's step visits them in that order. Held so that an observer with
// targets lives on while script keeps no reference to it.
std::vector<scoped_refptr<ResizeObserver>>& ResizeObservers() {
  // One list serves all frames, which is why Gather filters its observations by document.
  static std::vector<scoped_refptr<ResizeObserver>> observers;
  return observers;
}

std::vector<scoped_refptr<IntersectionObserver>>& IntersectionObservers() {
  static std::vector<scoped_refptr<IntersectionObserver>> observers;
  return observers;
}

// Adds the observer unless it is already listed. The search keeps it to one entry, so a single
// Untrack is enough and no callback runs twice in a step; an observer that gains more targets
// keeps its first place.
template <typename T>
void Track(std::vector<scoped_refptr<T>>& list, T* observer) {
  for (const auto& o : list) {
    if (o.get() == observer) return;
  }
  list.emplace_back(observer);
}

// Removing the entry releases the list's reference, which may be the last one. The observers
// therefore call this as their final statement and touch no member afterwards.
template <typename T>
void Untrack(std::vector<scoped_refptr<T>>& list, T* observer) {
  std::erase_if(list, [observer](const auto& o) { return o.get() == observer; });
}

double PixelValue(const std::string& computed) {
  // Computed lengths come as "12px" (or "0").
  double value = std::strtod(computed.c_str(), nullptr);
  // strtod stops at the first character that isn't part of a number, so "12px" gives 12 and a
  // keyword such as "auto" gives 0. It also accepts "inf" and "nan", which this check turns into 0
  // so that they can't spread through the size sums.
  return std::isfinite(value) ? value : 0;
}

// Being connected is not enough: the frame may have moved on to another document while script
// still holds the element.
bool ShownBy(const Element& element, LocalFrame& frame) {
  return element.isConnected() && &element.GetDocument() == frame.GetDocument();
}

LayoutRect BoundingRect(Element& element) {
  scoped_refptr<DOMRect> rect = element.getBoundingClientRect();
  return {rect->x(), rect->y(), rect->width(), rect->height()};
}

// Rendered means that layout yields at least one client rect, whatever its size. A box of zero
// area that still has a rect can thus intersect.
bool IsRendered(Element& element) {
  DocumentLayout* layout = element.GetDocument().Layout();
  return layout && !layout->ClientRects(element).empty();
}

// Measures all the boxes at once, whichever one the observer asked for, since the entry exposes
// them together. Without layout, or for an element that is disconnected or not rendered, all sizes
// stay 0; Gather relies on this to report an element that disappears as 0 by 0.
ObservedSizes SizesOf(Element& element) {
  ObservedSizes sizes;
  DocumentLayout* layout = element.GetDocument().Layout();
  if (!layout || !element.isConnected() || !IsRendered(element)) return sizes;
  BoxMetrics m = layout->Metrics(element);
  double pl = PixelValue(layout->ComputedValue(element, "padding-left"));
  double pr = PixelValue(layout->ComputedValue(element, "padding-right"));
  double pt = PixelValue(layout->ComputedValue(element, "padding-top"));
  double pb = PixelValue(layout->ComputedValue(element, "padding-bottom"));
  // Inline boxes have no client box: their fragments' union is their box.
  if (m.client_width == 0 && m.client_height == 0) {
    // The content and device sizes stay 0 here; only the border box gets the union's size.
    LayoutRect r = BoundingRect(element);
    sizes.border_width = r.width;
    sizes.border_height = r.height;
    return sizes;
  }
  sizes.border_width = m.offset_width;
  sizes.border_height = m.offset_height;
  // The client box includes padding but not borders, so taking the padding off leaves the content
  // box: a client width of 100 with 10 on each side gives 80. The clamp keeps the result from
  // going negative when padding exceeds the client box.
  sizes.content_width = std::max(0.0, m.client_width - pl - pr);
  sizes.content_height = std::max(0.0, m.client_height - pt - pb);
  sizes.content_left = pl;
  sizes.content_top = pt;
  double dpr = layout->Viewport().device_pixel_ratio;
  // Device pixels are whole numbers: a content width of 80.5 at a ratio of 1.5 is 120.75, reported
  // as 121.
  sizes.device_width = std::round(sizes.content_width * dpr);
  sizes.device_height = std::round(sizes.content_height * dpr);
  return sizes;
}

// Observations are made at the next frame.
void ScheduleFrameFor(Element& target) {
  LocalDOMWindow* window = target.GetDocument().domWindow();
  LocalFrame* frame = window ? window->frame() : nullptr;
  // The request goes to every ancestor that has a client as well, because the frame's step reaches
  // a child frame by recursion from its parent.
  for (; frame; frame = frame->Parent()) {
    if (frame->client()) frame->client()->ScheduleAnimationFrame();
  }
}

// Whether a frame still shows the document of `element`.
bool DocumentShown(const Element& element) {
  LocalDOMWindow* window = element.GetDocument().domWindow();
  return window && window->frame() && !window->frame()->IsDetached();
}

// Both removes the gone targets and answers whether none is left, so the caller can use the result
// directly to decide whether to drop the observer itself.
template <typename Observations>
bool DropGone(Observations& observations) {
  std::erase_if(observations,
                [](const auto& o) { return !DocumentShown(*o.target); });
  return observations.empty();
}

// Counts parent links, so a document is at depth 0, its root element at 1 and that element's
// children at 2. The resize rounds use this to order their work.
size_t DepthOf(const Node& node) {
  size_t depth = 0;
  for (const Node* n = node.parentNode(); n; n = n->parentNode()) ++depth;
  return depth;
}

// Calls an observer's callback with (entries, observer) in its world.
void CallBack(v8::Isolate* isolate, const ScriptValueRef& callback,
              ScriptWrappable* observer,
              const std::function<v8::Local<v8::Value>()>& entries) {
  if (callback.IsEmpty() || !isolate) return;
  v8::HandleScope scope(isolate);
  v8::Local<v8::Function> function = callback.Get(isolate).As<v8::Function>();
  v8::Local<v8::Context> context;
  // A function whose context is gone, or has no ScriptState, can't be run, so the call is dropped.
  if (!function->GetCreationContext().ToLocal(&context) ||
      !ScriptState::From(context))
    return;
  v8::Context::Scope context_scope(context);
  v8::Local<v8::Value> self = WrapperStore::ToV8(context, observer);
  // The entries come as a function so that their conversion to script values happens here, with
  // the callback's handle scope open and its context entered. Converted by the caller, they would
  // have neither.
  v8::Local<v8::Value> args[] = {entries(), self};
  bindings::InvokeAndReport(context, function, self, 2, args);
}

// Gives the page an error event first; the console message follows only if no listener cancels the
// event.
void ReportResizeLoop(LocalFrame& frame) {
  LocalDOMWindow* window = frame.DomWindow();
  if (!window) return;
  static const char kMessage[] =
      "ResizeObserver loop completed with undelivered notifications.";
  ErrorEventInit init;
  init.cancelable = true;
  init.message = kMessage;
  scoped_refptr<ErrorEvent> event = ErrorEvent::Create("error", init);
  event->SetTrusted(true);
  bool canceled = !window->DispatchEvent(*event);
  if (!canceled && frame.client())
    frame.client()->AddConsoleMessage(ConsoleLevel::kError, kMessage, 0, "");
}

// Runs the whole step for one frame, without its children. Times are milliseconds since the
// window's time origin, clamped at 0, and 0 when there is no window.
void UpdateFrame(LocalFrame& frame) {
  if (!frame.GetDocument() || frame.IsDetached()) return;
  double now = 0;
  if (LocalDOMWindow* window = frame.DomWindow())
    now = std::max(0.0, MonotonicMs() - window->time_origin_ms());
  // Intersections first: a resize callback's changes show at the next
  // frame, as the browser's steps order them.
  std::vector<scoped_refptr<IntersectionObserver>> intersection =
      IntersectionObservers();
  // All observers compute before the first one delivers, so one observer's callback can't alter
  // what another measures in this step. The copy of the list keeps the observers alive and the
  // loop valid when callbacks observe or disconnect.
  for (const auto& observer : intersection) observer->Update(frame, now);
  for (const auto& observer : intersection) observer->Deliver();

  // Resize observations: deliver the shallowest first, then again for
  // what the callbacks changed deeper down, until nothing is left; what
  // is left at a shallower depth is reported as a loop.
  size_t min_depth = 0;
  // The first round has no depth limit; later ones accept only targets deeper than the shallowest
  // one of the round before.
  bool first = true;
  bool skipped = false;
  for (int round = 0; round < 64; ++round) {
    // Copied afresh each round, so observers that a callback has just started take part in the
    // next one.
    std::vector<scoped_refptr<ResizeObserver>> observers = ResizeObservers();
    size_t shallowest = std::numeric_limits<size_t>::max();
    // Reset each round, so only the last round's skips count towards the loop error.
    skipped = false;
    for (const auto& observer : observers) {
      shallowest = std::min(
          shallowest, observer->Gather(frame, first ? 0 : min_depth, &skipped));
    }
    // No observer gathered anything, so there is nothing left to deliver.
    if (shallowest == std::numeric_limits<size_t>::max()) break;
    first = false;
    // If a round gathers targets at depths 3 and 5, the next takes only depth 4 and below in the
    // tree. A callback that resizes its own target at depth 3 therefore can't trigger itself again
    // in this frame. The limit rises with every round, which makes the rounds run out.
    min_depth = shallowest + 1;
    for (const auto& observer : observers) observer->Deliver();
  }
  if (skipped) ReportResizeLoop(frame);
}

}  // namespace

// --- resize observers ------------------------------------------------------------

scoped_refptr<ResizeObserverSize> ResizeObserverSize::Create(double inline_size,
                                                             double block_size) {
  return scoped_refptr<ResizeObserverSize>(
      new ResizeObserverSize(inline_size, block_size));
}

// Holds a copy of the sizes as they were when gathered, so later layout changes don't alter an
// entry that script has kept.
ResizeObserverEntry::ResizeObserverEntry(Element* target,
                                         const ObservedSizes& sizes)
    : target_(target), sizes_(sizes) {}
ResizeObserverEntry::~ResizeObserverEntry() = default;

void ResizeObserverEntry::Trace(ScriptWrappableVisitor& visitor) const {
  visitor.Trace(target_.get());
}

// The position is the content box's offset inside the padding box, not a place on the page: with a
// left padding of 10 and a top padding of 5, x is 10 and y is 5.
scoped_refptr<DOMRect> ResizeObserverEntry::contentRect() const {
  return DOMRect::Create({sizes_.content_left, sizes_.content_top,
                          sizes_.content_width, sizes_.content_height});
}

ResizeObserver::ResizeObserver() = default;
ResizeObserver::~ResizeObserver() = default;

scoped_refptr<ResizeObserver> ResizeObserver::Create(
    v8::Isolate* isolate, DOMWrapperWorld* world,
    v8::Local<v8::Function> callback) {
  scoped_refptr<ResizeObserver> observer(new ResizeObserver());
  observer->isolate_ = isolate;
  observer->callback_.Set(isolate, world, callback);
  return observer;
}

// Makes the callback, the targets and the undelivered entries known to the visitor as reachable
// from this observer.
void ResizeObserver::Trace(ScriptWrappableVisitor& visitor) const {
  visitor.Trace(callback_);
  for (const auto& o : observations_) visitor.Trace(o.target.get());
  for (const auto& entry : active_) visitor.Trace(entry.get());
}

// Each target has at most one observation; asking again with the same box does nothing, and with
// another box replaces the old choice.
void ResizeObserver::observe(Element* target, Box box) {
  for (Observation& o : observations_) {
    if (o.target.get() == target) {
      // Observed again with another box: reported anew.
      if (o.box != box) {
        o.box = box;
        o.last.reset();
      }
      return;
    }
  }
  observations_.push_back({scoped_refptr<Element>(target), box, std::nullopt});
  Track(ResizeObservers(), this);
  // Without this request the first report would have to wait until something else caused a frame.
  ScheduleFrameFor(*target);
}

// Entries already gathered for the target stay in active_ and are still delivered.
void ResizeObserver::unobserve(Element* target) {
  std::erase_if(observations_,
                [target](const auto& o) { return o.target.get() == target; });
  if (observations_.empty()) Untrack(ResizeObservers(), this);
}

void ResizeObserver::disconnect() {
  observations_.clear();
  // Unlike unobserve, this also discards gathered entries. If another observer's callback
  // disconnects this one in mid-round, its Deliver finds nothing to report.
  active_.clear();
  Untrack(ResizeObservers(), this);
}

// Compares each target's current size with the last one reported and turns the differences into
// entries. Returns the largest size_t when nothing was gathered, which UpdateFrame takes as the
// sign to stop.
size_t ResizeObserver::Gather(LocalFrame& frame, size_t min_depth,
                              bool* skipped) {
  size_t shallowest = std::numeric_limits<size_t>::max();
  for (Observation& o : observations_) {
    // One observer can have targets in several documents; each is measured only in the step of the
    // frame that shows it.
    if (&o.target->GetDocument() != frame.GetDocument()) continue;
    ObservedSizes sizes = SizesOf(*o.target);
    std::pair<double, double> now;
    switch (o.box) {
      case Box::kContentBox:
        now = {sizes.content_width, sizes.content_height};
        break;
      case Box::kBorderBox:
        now = {sizes.border_width, sizes.border_height};
        break;
      case Box::kDevicePixelContentBox:
        now = {sizes.device_width, sizes.device_height};
        break;
    }
    // Before the first report the last size counts as 0 by 0: an element
    // that is not rendered is not reported at once.
    std::pair<double, double> last = o.last.value_or(std::make_pair(0.0, 0.0));
    if (now == last) continue;
    size_t depth = DepthOf(*o.target);
    // The last size is left untouched, so the difference is still there at the next frame, when
    // the first round has no depth limit and can report it.
    if (depth < min_depth) {
      *skipped = true;
      continue;
    }
    // Recorded when gathered rather than when delivered, so a change made by the callback counts
    // as a new difference in the next round.
    o.last = now;
    active_.push_back(
        scoped_refptr<ResizeObserverEntry>(new ResizeObserverEntry(o.target.get(), sizes)));
    shallowest = std::min(shallowest, depth);
  }
  return shallowest;
}

bool ResizeObserver::Deliver() {
  if (active_.empty()) return false;
  // The callback may disconnect the observer or drop script's reference to it; this reference
  // keeps it alive until the call returns.
  scoped_refptr<ResizeObserver> protect(this);
  std::vector<scoped_refptr<ResizeObserverEntry>> entries;
  // The active list is emptied before script runs, so no entry is delivered twice and the callback
  // can't change the list being converted.
  entries.swap(active_);
  CallBack(isolate_, callback_, this,
           [&] { return bindings::ToV8(isolate_, entries); });
  return true;
}

bool ResizeObserver::DropGoneTargets() { return DropGone(observations_); }

// --- intersection observers --------------------------------------------------------

IntersectionObserverEntry::IntersectionObserverEntry(Element* target,
                                                     const Data& data)
    : target_(target), data_(data) {}
IntersectionObserverEntry::~IntersectionObserverEntry() = default;

void IntersectionObserverEntry::Trace(ScriptWrappableVisitor& visitor) const {
  visitor.Trace(target_.get());
}

scoped_refptr<DOMRect> IntersectionObserverEntry::rootBounds() const {
  return data_.root_bounds ? DOMRect::Create(*data_.root_bounds) : nullptr;
}
scoped_refptr<DOMRect> IntersectionObserverEntry::boundingClientRect() const {
  return DOMRect::Create(data_.bounding_client_rect);
}
scoped_refptr<DOMRect> IntersectionObserverEntry::intersectionRect() const {
  return DOMRect::Create(data_.intersection_rect);
}

// Writes all four sides with a unit, whatever shorthand was parsed: "10px 5%" reads back as "10px
// 5% 10px 5%".
std::string RootMargin::ToString() const {
  auto one = [](const Length& l) {
    std::string number = base::NumberToString(l.value);
    return number + (l.percent ? "%" : "px");
  };
  return one(top) + " " + one(right) + " " + one(bottom) + " " + one(left);
}

// Empty or blank text is valid and leaves all four sides at 0 pixels. A single bad part rejects
// the whole text.
std::optional<RootMargin> RootMargin::Parse(const std::string& text) {
  std::vector<std::string> parts =
      base::SplitString(text, " \t\n\r\f", base::TRIM_WHITESPACE,
                        base::SPLIT_WANT_NONEMPTY);
  if (parts.size() > 4) return std::nullopt;
  std::vector<Length> lengths;
  for (const std::string& part : parts) {
    Length l;
    std::string number;
    if (base::EndsWith(part, "px")) {
      number = part.substr(0, part.size() - 2);
    } else if (base::EndsWith(part, "%")) {
      number = part.substr(0, part.size() - 1);
      l.percent = true;
    } else if (part == "0") {
      // Only the exact text "0" may go without a unit; "5" and "0.0" are rejected.
      number = "0";
    } else {
      return std::nullopt;
    }
    // A bare "px" or "%" leaves an empty number and fails here, as do text that isn't a number and
    // values that aren't finite.
    if (number.empty() || !base::StringToDouble(number, &l.value) ||
        !std::isfinite(l.value))
      return std::nullopt;
    lengths.push_back(l);
  }
  RootMargin m;
  // Sides left out copy the opposite side, or the top when only one length is given: "1px 2px 3px"
  // sets top 1, right and left 2, bottom 3.
  switch (lengths.size()) {
    case 0:
      break;
    case 1:
      m.top = m.right = m.bottom = m.left = lengths[0];
      break;
    case 2:
      m.top = m.bottom = lengths[0];
      m.right = m.left = lengths[1];
      break;
    case 3:
      m.top = lengths[0];
      m.right = m.left = lengths[1];
      m.bottom = lengths[2];
      break;
    // Exactly four lengths, since longer lists were turned away above.
    default:
      m.top = lengths[0];
      m.right = lengths[1];
      m.bottom = lengths[2];
      m.left = lengths[3];
      break;
  }
  return m;
}

IntersectionObserver::IntersectionObserver() = default;
IntersectionObserver::~IntersectionObserver() = default;

scoped_refptr<IntersectionObserver> IntersectionObserver::Create(
    v8::Isolate* isolate, DOMWrapperWorld* world,
    v8::Local<v8::Function> callback, Element* root, const RootMargin& margin,
    std::vector<double> thresholds) {
  scoped_refptr<IntersectionObserver> observer(new IntersectionObserver());
  observer->isolate_ = isolate;
  observer->callback_.Set(isolate, world, callback);
  // A null root selects the viewport of the frame being updated. Otherwise the reference keeps the
  // root element alive as long as the observer.
  observer->root_ = scoped_refptr<Element>(root);
  observer->margin_ = margin;
  observer->thresholds_ = std::move(thresholds);
  // With no thresholds given, a single 0 makes any contact with the root count as reaching one.
  if (observer->thresholds_.empty()) observer->thresholds_.push_back(0);
  return observer;
}

void IntersectionObserver::Trace(ScriptWrappableVisitor& visitor) const {
  visitor.Trace(callback_);
  visitor.Trace(root_.get());
  for (const auto& o : observations_) visitor.Trace(o.target.get());
  for (const auto& entry : queue_) visitor.Trace(entry.get());
}

void IntersectionObserver::observe(Element* target) {
  for (const Observation& o : observations_) {
    // An observation holds only its target and history, so observing again has nothing to change
    // and keeps that history.
    if (o.target.get() == target) return;
  }
  observations_.push_back({scoped_refptr<Element>(target)});
  Track(IntersectionObservers(), this);
  ScheduleFrameFor(*target);
}

void IntersectionObserver::unobserve(Element* target) {
  std::erase_if(observations_,
                [target](const auto& o) { return o.target.get() == target; });
  if (observations_.empty()) Untrack(IntersectionObservers(), this);
}

void IntersectionObserver::disconnect() {
  // Entries already queued are kept, so takeRecords still returns them after a disconnect.
  observations_.clear();
  Untrack(IntersectionObservers(), this);
}

// Hands over the queue and leaves it empty. Entries that script takes this way are not passed to
// the callback as well.
std::vector<scoped_refptr<IntersectionObserverEntry>>
IntersectionObserver::takeRecords() {
  std::vector<scoped_refptr<IntersectionObserverEntry>> records;
  records.swap(queue_);
  return records;
}

// Builds the root's rectangle, grows it by the margin, then compares each shown target with it. It
// only queues entries; script hears of them through Deliver or takeRecords.
void IntersectionObserver::Update(LocalFrame& frame, double now) {
  // The implicit root is the frame's viewport; an explicit root must be
  // in the same document as the target.
  if (root_ && &root_->GetDocument() != frame.GetDocument()) return;
  // Looks for a target in this frame first, so that observers busy elsewhere cost no layout work
  // here.
  bool any = false;
  for (const Observation& o : observations_) {
    if (ShownBy(*o.target, frame)) any = true;
  }
  if (!any) return;
  DocumentLayout* layout = frame.GetDocument()->Layout();
  if (!layout) return;
  LayoutRect root_rect;
  bool root_ok = true;
  if (root_) {
    // A root that is disconnected or not rendered doesn't end the update: its targets are computed
    // as not intersecting, so those that were inside get an entry for leaving.
    root_ok = root_->isConnected() && IsRendered(*root_);
    if (root_ok) {
      // The root's padding box (where its content scrolls).
      LayoutRect border = BoundingRect(*root_);
      BoxMetrics m = layout->Metrics(*root_);
      // Moves in from the border box by the client offsets: a root at x 50 with a left border of 2
      // starts at 52.
      root_rect = {border.x + m.client_left, border.y + m.client_top,
                   m.client_width, m.client_height};
    }
  } else {
    ViewportMetrics v = layout->Viewport();
    root_rect = {0, 0, static_cast<double>(v.width),
                 static_cast<double>(v.height)};
  }
  // Percentages refer to the root itself, horizontal sides to its width and vertical sides to its
  // height.
  auto resolve = [](const RootMargin::Length& l, double basis) {
    return l.percent ? l.value * basis / 100 : l.value;
  };
  LayoutRect grown = root_rect;
  // A positive margin moves the edge outwards, so the size must grow by both sides to move the far
  // edge too. For a root 1000 wide at x 0 with 10% left and right, x becomes -100 and the width
  // 1200. Negative margins shrink the area in the same way.
  grown.x -= resolve(margin_.left, root_rect.width);
  grown.y -= resolve(margin_.top, root_rect.height);
  grown.width += resolve(margin_.left, root_rect.width) +
                 resolve(margin_.right, root_rect.width);
  grown.height += resolve(margin_.top, root_rect.height) +
                  resolve(margin_.bottom, root_rect.height);

  for (Observation& o : observations_) {
    if (!ShownBy(*o.target, frame)) continue;
    IntersectionObserverEntry::Data data;
    data.time = now;
    data.root_bounds = grown;
    bool rendered = IsRendered(*o.target);
    data.bounding_client_rect = rendered ? BoundingRect(*o.target) : LayoutRect();
    bool contained = !root_;
    if (root_) {
      // The search starts at the parent, so a root that observes itself is not contained. A target
      // outside the root never intersects, even if the two overlap on screen.
      for (Node* n = o.target->parentNode(); n; n = n->parentNode()) {
        if (n == root_.get()) contained = true;
      }
    }
    const LayoutRect& t = data.bounding_client_rect;
    // The overlap runs from the larger of the near edges to the smaller of the far ones. A target
    // from 900 to 1100 against a root from 0 to 1000 overlaps from 900 to 1000.
    double left = std::max(t.x, grown.x);
    double top = std::max(t.y, grown.y);
    double right = std::min(t.x + t.width, grown.x + grown.width);
    double bottom = std::min(t.y + t.height, grown.y + grown.height);
    // Edge-adjacent boxes intersect (with zero area), as the web computes.
    bool intersecting = rendered && root_ok && contained && right >= left &&
                        bottom >= top;
    if (intersecting) {
      data.intersection_rect = {left, top, right - left, bottom - top};
      double area = t.width * t.height;
      double inter = (right - left) * (bottom - top);
      // The share of the target that lies inside, so 100 of 200 pixels at full height gives 0.5. A
      // target without area would divide by zero and counts as wholly visible instead; the cap at
      // 1 absorbs rounding.
      data.intersection_ratio = area > 0 ? std::min(1.0, inter / area) : 1.0;
    }
    data.is_intersecting = intersecting;
    // How many thresholds the ratio reached (0 when not intersecting);
    // the first computation always reports (the previous index is -1).
    int index = 0;
    if (intersecting) {
      for (double threshold : thresholds_) {
        // With thresholds 0 and 0.5, a ratio of 0.6 gives 2, 0.3 gives 1, and a box that merely
        // touches the root gives 1 for its ratio of 0.
        if (data.intersection_ratio >= threshold) ++index;
      }
    }
    // The flag is compared as well because the count can miss a change: with 0.5 as the only
    // threshold, going from outside to a ratio of 0.2 leaves the count at 0 but is still reported.
    // Movement between two thresholds queues nothing.
    if (index != o.previous_index || intersecting != o.previous_intersecting) {
      queue_.push_back(scoped_refptr<IntersectionObserverEntry>(
          new IntersectionObserverEntry(o.target.get(), data)));
    }
    // Stored whether or not an entry was queued, so the next frame compares with this one.
    o.previous_index = index;
    o.previous_intersecting = intersecting;
  }
}

bool IntersectionObserver::Deliver() {
  if (queue_.empty()) return false;
  scoped_refptr<IntersectionObserver> protect(this);
  // Taken before the call, so entries queued from here on belong to a later delivery.
  std::vector<scoped_refptr<IntersectionObserverEntry>> entries = takeRecords();
  CallBack(isolate_, callback_, this,
           [&] { return bindings::ToV8(isolate_, entries); });
  return true;
}

bool IntersectionObserver::DropGoneTargets() { return DropGone(observations_); }

// --- the frame's step ------------------------------------------------------------

bool HasLayoutObservers() {
  return !ResizeObservers().empty() || !IntersectionObservers().empty();
}

void UpdateLayoutObservers(LocalFrame& frame, double now_ms) {
  if (!HasLayoutObservers()) return;
  // Observers of pages navigated away from (or of closed frames) would
  // otherwise keep those documents alive for good.
  if (!frame.Parent()) {
    // DropGoneTargets shortens each observer's own list while erase_if runs, and an observer left
    // with no targets loses its place in the list.
    std::erase_if(ResizeObservers(),
                  [](const auto& o) { return o->DropGoneTargets(); });
    std::erase_if(IntersectionObservers(),
                  [](const auto& o) { return o->DropGoneTargets(); });
  }
  UpdateFrame(frame);
  // Callbacks may add or remove child frames, so the loop runs over a copy. Each child is looked
  // up by pointer in the current list before it is used, since a removed frame may no longer
  // exist.
  std::vector<LocalFrame*> children = frame.Children();
  for (LocalFrame* child : children) {
    const auto& now = frame.Children();
    if (std::find(now.begin(), now.end(), child) != now.end())
      UpdateLayoutObservers(*child, now_ms);
  }
}

}  // namespace blink
