/*
 * Keeps a window's timeline of performance entries and passes new ones to the observers that asked
 * for their type. Entries arrive through AddEntry, which stores them by kind and queues them on
 * matching observers; a single posted task then calls the observers' callbacks, so script does not
 * run while an entry is being added. The navigation entry is held apart: it exists from
 * construction and is filled in as the load reaches its milestones. Performance holds references
 * to its observers, while they point back with a raw pointer that its destructor clears.
 */
#include "blink/renderer/core/timing/performance.h"

#include <algorithm>
#include <cmath>

#include "base/functional/bind.h"
#include "base/location.h"
#include "base/task/single_thread_task_runner.h"
#include "base/time/time.h"
#include "blink/renderer/bindings/core/script_state.h"
#include "blink/renderer/bindings/core/v8_binding.h"
#include "blink/renderer/bindings/core/v8_binding_helpers.h"
#include "blink/renderer/bindings/core/wrapper_store.h"
#include "blink/renderer/core/dom/document.h"
#include "blink/renderer/core/frame/local_dom_window.h"

namespace blink {

namespace {

// Only the address matters: it identifies the Performance among the window's attachments.
const char kPerformanceKey = 0;
// As browsers buffer by default: a page that loads without end cannot make
// its renderer keep every entry.
constexpr size_t kMaxResourceEntries = 250;
// Marks and measures share one list, so this limits their combined number.
constexpr size_t kMaxMarksAndMeasures = 100000;

}  // namespace

double MonotonicMs() {
  return (base::TimeTicks::Now() - base::TimeTicks()).InMillisecondsF();
}

// --- entries -------------------------------------------------------------------

PerformanceEntry::PerformanceEntry(std::string name, std::string entry_type,
                                   double start, double duration)
    : name_(std::move(name)),
      entry_type_(std::move(entry_type)),
      start_time_(start),
      duration_(duration) {}

PerformanceEntry::~PerformanceEntry() = default;

// The detail is a script value, so it must be reported here to stay reachable while the entry
// lives. Entry classes without their own Trace rely on this one.
void PerformanceEntry::Trace(ScriptWrappableVisitor& visitor) const {
  visitor.Trace(detail_);
}

scoped_refptr<PerformanceMark> PerformanceMark::Create(std::string name,
                                                       double start) {
  return scoped_refptr<PerformanceMark>(
      new PerformanceMark(std::move(name), "mark", start, 0));
}

// Stores a length instead of the end: start 10 and end 25 give a duration of 15. An end before the
// start gives a negative duration, as nothing is clamped.
scoped_refptr<PerformanceMeasure> PerformanceMeasure::Create(std::string name,
                                                             double start,
                                                             double end) {
  return scoped_refptr<PerformanceMeasure>(
      new PerformanceMeasure(std::move(name), "measure", start, end - start));
}

// The entry's name is the URL and its start is the fetch start. A fetch from 12 to 40 gets a
// duration of 28.
PerformanceResourceTiming::PerformanceResourceTiming(
    std::string url, std::string entry_type, const ResourceTimes& times)
    : PerformanceEntry(std::move(url), std::move(entry_type), times.fetch_start,
                       times.response_end - times.fetch_start),
      times_(times) {}

scoped_refptr<PerformanceResourceTiming> PerformanceResourceTiming::Create(
    std::string url, const ResourceTimes& times) {
  return scoped_refptr<PerformanceResourceTiming>(
      new PerformanceResourceTiming(std::move(url), "resource", times));
}

PerformanceNavigationTiming::PerformanceNavigationTiming(
    std::string url, const ResourceTimes& times, std::string type,
    uint16_t redirect_count)
    : PerformanceResourceTiming(std::move(url), "navigation", times),
      type_(std::move(type)),
      redirect_count_(redirect_count) {}

// A filter that is not set matches everything, and with both set an entry must pass both. The
// result shares the entry objects with the input and leaves the input list's order alone.
std::vector<scoped_refptr<PerformanceEntry>> FilterEntries(
    const std::vector<scoped_refptr<PerformanceEntry>>& entries,
    const std::optional<std::string>& name,
    const std::optional<std::string>& type) {
  std::vector<scoped_refptr<PerformanceEntry>> out;
  for (const auto& entry : entries) {
    if (name && entry->name() != *name) continue;
    if (type && entry->entryType() != *type) continue;
    out.push_back(entry);
  }
  // In the order of their start times (stable: equal times keep the order
  // they were added in).
  std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
    return a->startTime() < b->startTime();
  });
  return out;
}

// --- observer entry lists --------------------------------------------------------

PerformanceObserverEntryList::PerformanceObserverEntryList(
    std::vector<scoped_refptr<PerformanceEntry>> entries)
    : entries_(std::move(entries)) {}
PerformanceObserverEntryList::~PerformanceObserverEntryList() = default;

// Filtering with no filters is done just for the sort, so the list is in start time order even if
// entries were queued in another order.
scoped_refptr<PerformanceObserverEntryList>
PerformanceObserverEntryList::Create(
    std::vector<scoped_refptr<PerformanceEntry>> entries) {
  return scoped_refptr<PerformanceObserverEntryList>(
      new PerformanceObserverEntryList(
          FilterEntries(entries, std::nullopt, std::nullopt)));
}

void PerformanceObserverEntryList::Trace(
    ScriptWrappableVisitor& visitor) const {
  for (const auto& entry : entries_) visitor.Trace(entry.get());
}

std::vector<scoped_refptr<PerformanceEntry>>
PerformanceObserverEntryList::getEntriesByType(const std::string& type) const {
  return FilterEntries(entries_, std::nullopt, type);
}

std::vector<scoped_refptr<PerformanceEntry>>
PerformanceObserverEntryList::getEntriesByName(
    const std::string& name, const std::optional<std::string>& type) const {
  return FilterEntries(entries_, name, type);
}

// --- observers -----------------------------------------------------------------

const std::vector<std::string>& PerformanceObserver::SupportedEntryTypes() {
  static const std::vector<std::string> types{"mark", "measure", "navigation",
                                              "resource"};
  return types;
}

PerformanceObserver::PerformanceObserver(Performance* performance)
    : performance_(performance) {}

PerformanceObserver::~PerformanceObserver() = default;

// The callback is stored together with the world it belongs to, and the isolate is kept because
// Deliver needs it to open a handle scope outside any script call.
scoped_refptr<PerformanceObserver> PerformanceObserver::Create(
    Performance* performance, v8::Isolate* isolate, DOMWrapperWorld* world,
    v8::Local<v8::Function> callback) {
  scoped_refptr<PerformanceObserver> observer(
      new PerformanceObserver(performance));
  observer->isolate_ = isolate;
  observer->callback_.Set(isolate, world, callback);
  return observer;
}

// Queued entries may be held by nothing but this buffer until delivery, so their script values
// have to be traced from here.
void PerformanceObserver::Trace(ScriptWrappableVisitor& visitor) const {
  visitor.Trace(callback_);
  for (const auto& entry : buffer_) visitor.Trace(entry.get());
}

bool PerformanceObserver::ObserveTypes(const std::vector<std::string>& types,
                                       bool buffered) {
  const auto& supported = SupportedEntryTypes();
  std::vector<std::string> known;
  for (const std::string& type : types) {
    if (std::find(supported.begin(), supported.end(), type) != supported.end())
      known.push_back(type);
  }
  // Returning before any change leaves an earlier observation as it was.
  if (known.empty()) return false;
  // set_multiple_types has to be called before this, since the flag picks the mode. With it set,
  // observing "mark" and then "measure" leaves only "measure"; without it, both are observed.
  if (multiple_types_) {
    types_ = known;
  } else {
    for (const std::string& type : known) {
      if (std::find(types_.begin(), types_.end(), type) == types_.end())
        types_.push_back(type);
    }
  }
  ran_observe_ = true;
  // Once the Performance is destroyed there is nothing to register with, yet the call still counts
  // as a successful observe.
  if (!performance_) return true;
  // Registering again is harmless, because AddObserver skips an observer it already has.
  performance_->AddObserver(this);
  if (buffered) {
    for (const std::string& type : known) {
      for (auto& entry : performance_->Buffered(type)) Queue(entry);
    }
  }
  return true;
}

// Entries not yet delivered are discarded. The pointer to the Performance is kept, so the observer
// can observe again later.
void PerformanceObserver::disconnect() {
  buffer_.clear();
  types_.clear();
  ran_observe_ = false;
  // This may release the last reference to the observer, so no member may be touched after it.
  if (performance_) performance_->RemoveObserver(this);
}

std::vector<scoped_refptr<PerformanceEntry>>
PerformanceObserver::takeRecords() {
  std::vector<scoped_refptr<PerformanceEntry>> records;
  // Swapping empties the buffer in the same step, so an entry is handed out once, either here or
  // to the callback.
  records.swap(buffer_);
  return records;
}

bool PerformanceObserver::Observes(const std::string& type) const {
  return std::find(types_.begin(), types_.end(), type) != types_.end();
}

void PerformanceObserver::Queue(scoped_refptr<PerformanceEntry> entry) {
  buffer_.push_back(std::move(entry));
}

void PerformanceObserver::Deliver() {
  // With nothing queued the callback is not called, for example when disconnect or takeRecords
  // emptied the buffer after the task was posted.
  if (buffer_.empty() || callback_.IsEmpty() || !isolate_) return;
  // The callback may disconnect this observer, which drops the reference the Performance holds.
  scoped_refptr<PerformanceObserver> protect(this);
  v8::HandleScope scope(isolate_);
  v8::Local<v8::Function> function =
      callback_.Get(isolate_).As<v8::Function>();
  // The callback runs in the context its function was created in. If that context or its
  // ScriptState is gone, the return comes before takeRecords and the entries stay in the buffer.
  v8::Local<v8::Context> context;
  if (!function->GetCreationContext().ToLocal(&context) ||
      !ScriptState::From(context))
    return;
  v8::Context::Scope context_scope(context);
  // The buffer is emptied before script runs, so entries queued during the callback collect for a
  // later delivery instead of joining this list.
  auto list = PerformanceObserverEntryList::Create(takeRecords());
  // The observer is passed both as `this` and as the second argument.
  v8::Local<v8::Value> self = WrapperStore::ToV8(context, this);
  v8::Local<v8::Object> options = v8::Object::New(isolate_);
  v8::Local<v8::Value> args[] = {WrapperStore::ToV8(context, list.get()), self,
                                 options};
  bindings::InvokeAndReport(context, function, self, 3, args);
}

// --- performance -----------------------------------------------------------------

Performance::Performance(LocalDOMWindow& window)
    : window_(&window),
      origin_monotonic_ms_(window.time_origin_ms()),
      time_origin_unix_ms_(base::Time::Now().InMillisecondsFSinceUnixEpoch() -
                           (MonotonicMs() - window.time_origin_ms())) {
  // The wall-clock origin above is the current time less what has passed since the window's
  // monotonic origin: if that origin is 1000 and the clock reads 1250, it lies 250 ms before now.
  // The load times below stay 0, which places the navigation entry's start at the origin itself.
  ResourceTimes times;
  times.initiator_type = "navigation";
  std::string url;
  // A window without a document yields an entry with an empty name.
  if (Document* document = window.document()) url = document->URL();
  navigation_ = scoped_refptr<PerformanceNavigationTiming>(
      new PerformanceNavigationTiming(url, times, "navigate", 0));
}

Performance::~Performance() {
  // Script can keep an observer alive longer than this object, so the raw back pointers must be
  // cleared.
  for (const auto& observer : observers_) observer->PerformanceGone();
}

// The window's attachment holds the reference, so the returned pointer is borrowed. Later calls
// find the same object by its key.
Performance* Performance::From(LocalDOMWindow& window) {
  if (auto* existing =
          static_cast<Performance*>(window.GetAttachment(&kPerformanceKey)))
    return existing;
  scoped_refptr<Performance> performance(new Performance(window));
  Performance* raw = performance.get();
  // The raw pointer is taken earlier because the reference is moved away here. The callback lets
  // the object forget the window, as script may still hold it afterwards.
  window.SetAttachment(&kPerformanceKey, std::move(performance),
                       [raw] { raw->WindowGone(); });
  return raw;
}

// A delivery task that is already posted checks this pointer and then does nothing.
void Performance::WindowGone() { window_ = nullptr; }

void Performance::Trace(ScriptWrappableVisitor& visitor) const {
  EventTarget::Trace(visitor);
  visitor.Trace(navigation_.get());
  for (const auto& entry : marks_and_measures_) visitor.Trace(entry.get());
  for (const auto& entry : resources_) visitor.Trace(entry.get());
  for (const auto& observer : observers_) visitor.Trace(observer.get());
}

double Performance::now() const {
  // Coarsened to 5 microseconds, as browsers do against timing attacks.
  double ms = MonotonicMs() - origin_monotonic_ms_;
  // One millisecond has 200 steps of 5 microseconds: 12.3478 becomes 2469.56, is floored to 2469
  // and gives 12.345. Flooring means the result is not ahead of the real clock.
  return std::floor(ms * 200) / 200;
}

// Storing and notifying are separate steps: an entry of another type is kept in neither list but
// is still offered to the observers.
void Performance::AddEntry(scoped_refptr<PerformanceEntry> entry) {
  if (entry->entryType() == "resource") {
    // At the limit older entries are kept and the new one is turned away, until
    // clearResourceTimings makes room.
    if (resources_.size() >= kMaxResourceEntries) return;
    resources_.push_back(entry);
  } else if (entry->entryType() == "mark" || entry->entryType() == "measure") {
    if (marks_and_measures_.size() >= kMaxMarksAndMeasures) return;
    marks_and_measures_.push_back(entry);
  }
  bool queued = false;
  for (const auto& observer : observers_) {
    if (observer->Observes(entry->entryType())) {
      observer->Queue(entry);
      queued = true;
    }
  }
  if (queued) ScheduleDelivery();
}

void Performance::ScheduleDelivery() {
  // Entries added before the task runs share it, so a burst of marks reaches an observer as one
  // list.
  if (delivery_scheduled_) return;
  delivery_scheduled_ = true;
  // The task holds a reference, so the object outlives the wait even if the window lets go of it.
  scoped_refptr<Performance> self(this);
  base::SingleThreadTaskRunner::GetCurrentDefault()->PostTask(
      FROM_HERE, base::BindOnce(
                     [](scoped_refptr<Performance> performance) {
                       // Cleared before the callbacks run, so that an entry added by one of them
                       // can post a new task.
                       performance->delivery_scheduled_ = false;
                       if (!performance->window_) return;
                       // Callbacks may add or remove observers, which would invalidate iteration
                       // over the member list. The copy also keeps each observer alive until its
                       // turn.
                       std::vector<scoped_refptr<PerformanceObserver>> copy =
                           performance->observers_;
                       for (const auto& observer : copy) observer->Deliver();
                     },
                     self));
}

// Searches backwards, so of several marks with one name the most recently added wins, even if its
// start time is earlier than another's.
std::optional<double> Performance::MarkTime(const std::string& name) const {
  for (auto it = marks_and_measures_.rbegin(); it != marks_and_measures_.rend();
       ++it) {
    if ((*it)->entryType() == "mark" && (*it)->name() == name)
      return (*it)->startTime();
  }
  return std::nullopt;
}

// An empty result means the name is no milestone, which a caller must tell apart from a milestone
// whose time is 0.
std::optional<double> Performance::NavigationMilestone(
    const std::string& name) const {
  const NavigationTimes& t = navigation_->nav_;
  const ResourceTimes& r = navigation_->times_;
  const std::pair<const char*, double> milestones[] = {
      {"navigationStart", 0},
      {"fetchStart", r.fetch_start},
      {"responseEnd", r.response_end},
      {"domInteractive", t.dom_interactive},
      {"domContentLoadedEventStart", t.dom_content_loaded_start},
      {"domContentLoadedEventEnd", t.dom_content_loaded_end},
      {"domComplete", t.dom_complete},
      {"loadEventStart", t.load_event_start},
      {"loadEventEnd", t.load_event_end},
  };
  for (const auto& [key, value] : milestones) {
    if (name == key) return value;
  }
  return std::nullopt;
}

void Performance::clearMarks(const std::optional<std::string>& name) {
  // Measures live in the same list, so the type is checked even when no name is given.
  std::erase_if(marks_and_measures_, [&](const auto& e) {
    return e->entryType() == "mark" && (!name || e->name() == *name);
  });
}

void Performance::clearMeasures(const std::optional<std::string>& name) {
  std::erase_if(marks_and_measures_, [&](const auto& e) {
    return e->entryType() == "measure" && (!name || e->name() == *name);
  });
}

void Performance::clearResourceTimings() { resources_.clear(); }

// The navigation entry is included from the start, before its load has finished. It is placed
// first, so the stable sort keeps it ahead of a mark that also starts at 0.
std::vector<scoped_refptr<PerformanceEntry>> Performance::getEntries() const {
  std::vector<scoped_refptr<PerformanceEntry>> all;
  all.push_back(navigation_);
  all.insert(all.end(), resources_.begin(), resources_.end());
  all.insert(all.end(), marks_and_measures_.begin(), marks_and_measures_.end());
  return FilterEntries(all, std::nullopt, std::nullopt);
}

std::vector<scoped_refptr<PerformanceEntry>> Performance::getEntriesByType(
    const std::string& type) const {
  // Going through getEntries lets "navigation" be found too, although that entry is in neither
  // list.
  return FilterEntries(getEntries(), std::nullopt, type);
}

std::vector<scoped_refptr<PerformanceEntry>> Performance::getEntriesByName(
    const std::string& name, const std::optional<std::string>& type) const {
  return FilterEntries(getEntries(), name, type);
}

std::vector<scoped_refptr<PerformanceEntry>> Performance::Buffered(
    const std::string& type) const {
  return getEntriesByType(type);
}

void Performance::AddResourceTiming(const std::string& url,
                                    const ResourceTimes& times) {
  AddEntry(PerformanceResourceTiming::Create(url, times));
}

void Performance::MarkMilestone(Milestone milestone) {
  NavigationTimes& t = navigation_->nav_;
  // The clock is read once, so milestones that set two fields give both the same time.
  const double at = now();
  switch (milestone) {
    case Milestone::kDomInteractive:
      t.dom_interactive = at;
      // The document's bytes are all in once parsing ends.
      navigation_->times_.response_end = at;
      break;
    case Milestone::kDomContentLoadedStart:
      t.dom_content_loaded_start = at;
      break;
    case Milestone::kDomContentLoadedEnd:
      t.dom_content_loaded_end = at;
      break;
    case Milestone::kDomComplete:
      t.dom_complete = at;
      break;
    case Milestone::kLoadEventStart:
      t.load_event_start = at;
      break;
    case Milestone::kLoadEventEnd:
      t.load_event_end = at;
      // Observers of navigation hear of the entry once it is complete.
      for (const auto& observer : observers_) {
        // ScheduleDelivery may be called for several observers here; its flag keeps that to one
        // task.
        if (observer->Observes("navigation")) {
          observer->Queue(navigation_);
          ScheduleDelivery();
        }
      }
      break;
  }
}

// Observers are compared by identity. A second entry for the same one would queue each new
// performance entry on it twice.
void Performance::AddObserver(PerformanceObserver* observer) {
  for (const auto& o : observers_) {
    if (o.get() == observer) return;
  }
  observers_.emplace_back(observer);
}

void Performance::RemoveObserver(PerformanceObserver* observer) {
  std::erase_if(observers_,
                [observer](const auto& o) { return o.get() == observer; });
}

void RecordNavigationMilestone(LocalDOMWindow* window,
                               Performance::Milestone milestone) {
  // A null window is ignored. The first milestone creates the Performance if script has not asked
  // for it yet.
  if (window) Performance::From(*window)->MarkMilestone(milestone);
}

}  // namespace blink
