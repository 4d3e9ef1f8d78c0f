#ifndef BLINK_RENDERER_CORE_TIMING_PERFORMANCE_H_
#define BLINK_RENDERER_CORE_TIMING_PERFORMANCE_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/memory/scoped_refptr.h"
#include "blink/renderer/core/events/event_target.h"
#include "blink/renderer/platform/bindings/script_wrappable.h"
#include "blink/renderer/platform/bindings/script_wrappable_visitor.h"

namespace blink {

class LocalDOMWindow;
class Performance;

// The monotonic clock in milliseconds (base::TimeTicks), the clock every
// window's time origin is read from.
double MonotonicMs();

class PerformanceEntry : public ScriptWrappable {
 public:
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  void Trace(ScriptWrappableVisitor& visitor) const override;

  const std::string& name() const { return name_; }
  const std::string& entryType() const { return entry_type_; }
  double startTime() const { return start_time_; }
  double duration() const { return duration_; }
  // Marks and measures: what the page gave as detail (a structured clone,
  // in the world that made the entry).
  ScriptValueRef& detail() { return detail_; }

 protected:
  PerformanceEntry(std::string name, std::string entry_type, double start,
                   double duration);
  ~PerformanceEntry() override;

 private:
  std::string name_;
  std::string entry_type_;
  double start_time_;
  double duration_;
  ScriptValueRef detail_;
};

class PerformanceMark final : public PerformanceEntry {
 public:
  static scoped_refptr<PerformanceMark> Create(std::string name, double start);
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;

 private:
  using PerformanceEntry::PerformanceEntry;
};

class PerformanceMeasure final : public PerformanceEntry {
 public:
  static scoped_refptr<PerformanceMeasure> Create(std::string name,
                                                  double start, double end);
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;

 private:
  using PerformanceEntry::PerformanceEntry;
};

// The times of one load, in milliseconds from the window's time origin
// (0 for what the loader does not report).
struct ResourceTimes {
  std::string initiator_type;
  std::string next_hop_protocol;
  double fetch_start = 0;
  double request_start = 0;
  double response_start = 0;
  double response_end = 0;
  uint64_t transfer_size = 0;
  uint64_t encoded_body_size = 0;
  uint64_t decoded_body_size = 0;
  uint16_t response_status = 0;
};

class PerformanceResourceTiming : public PerformanceEntry {
 public:
  static scoped_refptr<PerformanceResourceTiming> Create(
      std::string url, const ResourceTimes& times);
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;

  const std::string& initiatorType() const { return times_.initiator_type; }
  const std::string& nextHopProtocol() const {
    return times_.next_hop_protocol;
  }
  double workerStart() const { return 0; }
  double redirectStart() const { return 0; }
  double redirectEnd() const { return 0; }
  double fetchStart() const { return times_.fetch_start; }
  // No separate lookup or connection times reach the renderer: they are
  // reported as the fetch start, as for a reused connection.
  double domainLookupStart() const { return times_.fetch_start; }
  double domainLookupEnd() const { return times_.fetch_start; }
  double connectStart() const { return times_.fetch_start; }
  double connectEnd() const { return times_.fetch_start; }
  double secureConnectionStart() const { return 0; }
  double requestStart() const { return times_.request_start; }
  double responseStart() const { return times_.response_start; }
  double responseEnd() const { return times_.response_end; }
  uint64_t transferSize() const { return times_.transfer_size; }
  uint64_t encodedBodySize() const { return times_.encoded_body_size; }
  uint64_t decodedBodySize() const { return times_.decoded_body_size; }
  uint16_t responseStatus() const { return times_.response_status; }

 protected:
  PerformanceResourceTiming(std::string url, std::string entry_type,
                            const ResourceTimes& times);
  ResourceTimes times_;
};

// The milestones of a document's load, from the window's time origin.
struct NavigationTimes {
  double dom_interactive = 0;
  double dom_content_loaded_start = 0;
  double dom_content_loaded_end = 0;
  double dom_complete = 0;
  double load_event_start = 0;
  double load_event_end = 0;
};

class PerformanceNavigationTiming final : public PerformanceResourceTiming {
 public:
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;

  double unloadEventStart() const { return 0; }
  double unloadEventEnd() const { return 0; }
  double domInteractive() const { return nav_.dom_interactive; }
  double domContentLoadedEventStart() const {
    return nav_.dom_content_loaded_start;
  }
  double domContentLoadedEventEnd() const {
    return nav_.dom_content_loaded_end;
  }
  double domComplete() const { return nav_.dom_complete; }
  double loadEventStart() const { return nav_.load_event_start; }
  double loadEventEnd() const { return nav_.load_event_end; }
  std::string type() const { return type_; }
  uint16_t redirectCount() const { return redirect_count_; }

 private:
  friend class Performance;
  PerformanceNavigationTiming(std::string url, const ResourceTimes& times,
                              std::string type, uint16_t redirect_count);
  NavigationTimes nav_;
  std::string type_;
  uint16_t redirect_count_;
};

// Entries filtered as getEntriesByType/ByName filter them.
std::vector<scoped_refptr<PerformanceEntry>> FilterEntries(
    const std::vector<scoped_refptr<PerformanceEntry>>& entries,
    const std::optional<std::string>& name,
    const std::optional<std::string>& type);

class PerformanceObserverEntryList final : public ScriptWrappable {
 public:
  static scoped_refptr<PerformanceObserverEntryList> Create(
      std::vector<scoped_refptr<PerformanceEntry>> entries);
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  void Trace(ScriptWrappableVisitor& visitor) const override;

  std::vector<scoped_refptr<PerformanceEntry>> getEntries() const {
    return entries_;
  }
  std::vector<scoped_refptr<PerformanceEntry>> getEntriesByType(
      const std::string& type) const;
  std::vector<scoped_refptr<PerformanceEntry>> getEntriesByName(
      const std::string& name, const std::optional<std::string>& type) const;

 private:
  explicit PerformanceObserverEntryList(
      std::vector<scoped_refptr<PerformanceEntry>> entries);
  ~PerformanceObserverEntryList() override;
  std::vector<scoped_refptr<PerformanceEntry>> entries_;
};

class PerformanceObserver final : public ScriptWrappable {
 public:
  // The entry types this engine records, sorted.
  static const std::vector<std::string>& SupportedEntryTypes();

  static scoped_refptr<PerformanceObserver> Create(
      Performance* performance, v8::Isolate* isolate, DOMWrapperWorld* world,
      v8::Local<v8::Function> callback);
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  void Trace(ScriptWrappableVisitor& visitor) const override;

  // One entryTypes list (replacing what was observed), or one type.
  // Unknown types are ignored; false when nothing known remains.
  bool ObserveTypes(const std::vector<std::string>& types, bool buffered);
  void disconnect();
  std::vector<scoped_refptr<PerformanceEntry>> takeRecords();

  bool Observes(const std::string& type) const;
  void Queue(scoped_refptr<PerformanceEntry> entry);
  void Deliver();
  void PerformanceGone() { performance_ = nullptr; }
  bool ran_observe() const { return ran_observe_; }
  bool multiple_types() const { return multiple_types_; }
  void set_multiple_types(bool multiple) { multiple_types_ = multiple; }

 private:
  PerformanceObserver(Performance* performance);
  ~PerformanceObserver() override;

  Performance* performance_;
  v8::Isolate* isolate_ = nullptr;
  ScriptValueRef callback_;
  std::vector<std::string> types_;
  std::vector<scoped_refptr<PerformanceEntry>> buffer_;
  bool ran_observe_ = false;
  bool multiple_types_ = false;
};

// window.performance: the entries of the window's document and the
// observers that want to hear of new ones.
class Performance final : public EventTarget {
 public:
  // The window's, made on first use.
  static Performance* From(LocalDOMWindow& window);
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  void Trace(ScriptWrappableVisitor& visitor) const override;

  double now() const;
  // The time origin in milliseconds since the Unix epoch.
  double timeOrigin() const { return time_origin_unix_ms_; }
  double origin_monotonic_ms() const { return origin_monotonic_ms_; }

  void AddEntry(scoped_refptr<PerformanceEntry> entry);
  // The start time of the last mark of that name; none when there is none.
  std::optional<double> MarkTime(const std::string& name) const;
  // The named milestone of the navigation entry ("domComplete"...) when
  // `name` is one; 0 when it has not happened yet.
  std::optional<double> NavigationMilestone(const std::string& name) const;

  void clearMarks(const std::optional<std::string>& name);
  void clearMeasures(const std::optional<std::string>& name);
  void clearResourceTimings();
  std::vector<scoped_refptr<PerformanceEntry>> getEntries() const;
  std::vector<scoped_refptr<PerformanceEntry>> getEntriesByType(
      const std::string& type) const;
  std::vector<scoped_refptr<PerformanceEntry>> getEntriesByName(
      const std::string& name, const std::optional<std::string>& type) const;

  // A load of the document finished (its times from the loader).
  void AddResourceTiming(const std::string& url, const ResourceTimes& times);
  // The document's own load reached a milestone; `member` points into the
  // navigation entry's times.
  enum class Milestone {
    kDomInteractive,
    kDomContentLoadedStart,
    kDomContentLoadedEnd,
    kDomComplete,
    kLoadEventStart,
    kLoadEventEnd,
  };
  void MarkMilestone(Milestone milestone);
  PerformanceNavigationTiming* navigation_entry() const {
    return navigation_.get();
  }

  void AddObserver(PerformanceObserver* observer);
  void RemoveObserver(PerformanceObserver* observer);
  // Entries of `type` already buffered (for observe with buffered).
  std::vector<scoped_refptr<PerformanceEntry>> Buffered(
      const std::string& type) const;

 private:
  explicit Performance(LocalDOMWindow& window);
  ~Performance() override;
  void WindowGone();
  void ScheduleDelivery();

  LocalDOMWindow* window_;
  double origin_monotonic_ms_;
  double time_origin_unix_ms_;
  scoped_refptr<PerformanceNavigationTiming> navigation_;
  std::vector<scoped_refptr<PerformanceEntry>> marks_and_measures_;
  std::vector<scoped_refptr<PerformanceEntry>> resources_;
  std::vector<scoped_refptr<PerformanceObserver>> observers_;
  bool delivery_scheduled_ = false;
};

// The document loader's milestones, for the window's performance.
void RecordNavigationMilestone(LocalDOMWindow* window,
                               Performance::Milestone milestone);

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_TIMING_PERFORMANCE_H_
