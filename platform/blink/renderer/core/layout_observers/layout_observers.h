#ifndef BLINK_RENDERER_CORE_LAYOUT_OBSERVERS_LAYOUT_OBSERVERS_H_
#define BLINK_RENDERER_CORE_LAYOUT_OBSERVERS_LAYOUT_OBSERVERS_H_

#include <optional>
#include <string>
#include <vector>

#include "base/memory/scoped_refptr.h"
#include "blink/renderer/core/dom/document_layout.h"
#include "blink/renderer/platform/bindings/script_wrappable.h"
#include "blink/renderer/platform/bindings/script_wrappable_visitor.h"

namespace blink {

class DOMRect;
class Element;
class LocalFrame;

class ResizeObserverSize final : public ScriptWrappable {
 public:
  static scoped_refptr<ResizeObserverSize> Create(double inline_size,
                                                  double block_size);
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  double inlineSize() const { return inline_size_; }
  double blockSize() const { return block_size_; }

 private:
  ResizeObserverSize(double inline_size, double block_size)
      : inline_size_(inline_size), block_size_(block_size) {}
  ~ResizeObserverSize() override = default;
  double inline_size_;
  double block_size_;
};

// The boxes of an element that resize observers report, in CSS pixels
// (device pixels for the last).
struct ObservedSizes {
  double content_width = 0, content_height = 0;
  double border_width = 0, border_height = 0;
  double device_width = 0, device_height = 0;
  // The content box relative to the padding box (contentRect).
  double content_left = 0, content_top = 0;
};

class ResizeObserverEntry final : public ScriptWrappable {
 public:
  ResizeObserverEntry(Element* target, const ObservedSizes& sizes);
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  void Trace(ScriptWrappableVisitor& visitor) const override;

  Element* target() const { return target_.get(); }
  scoped_refptr<DOMRect> contentRect() const;
  const ObservedSizes& sizes() const { return sizes_; }

 private:
  ~ResizeObserverEntry() override;
  scoped_refptr<Element> target_;
  ObservedSizes sizes_;
};

class ResizeObserver final : public ScriptWrappable {
 public:
  enum class Box { kContentBox, kBorderBox, kDevicePixelContentBox };
  static scoped_refptr<ResizeObserver> Create(v8::Isolate* isolate,
                                              DOMWrapperWorld* world,
                                              v8::Local<v8::Function> callback);
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  void Trace(ScriptWrappableVisitor& visitor) const override;

  void observe(Element* target, Box box);
  void unobserve(Element* target);
  void disconnect();

  // One round of the frame's steps: gathers the observations whose size
  // changed at a depth below `min_depth` into the active list; returns the
  // least depth gathered. Whether any deeper than allowed were skipped is
  // kept for the loop error.
  size_t Gather(LocalFrame& frame, size_t min_depth, bool* skipped);
  // Calls back with the active entries; returns whether it called.
  bool Deliver();
  // Lets go of targets whose document no frame shows any more; true when
  // none is left.
  bool DropGoneTargets();

 private:
  struct Observation {
    scoped_refptr<Element> target;
    Box box;
    // The last size reported; none before the first report.
    std::optional<std::pair<double, double>> last;
  };
  ResizeObserver();
  ~ResizeObserver() override;

  v8::Isolate* isolate_ = nullptr;
  ScriptValueRef callback_;
  std::vector<Observation> observations_;
  std::vector<scoped_refptr<ResizeObserverEntry>> active_;
};

class IntersectionObserverEntry final : public ScriptWrappable {
 public:
  struct Data {
    double time = 0;
    std::optional<LayoutRect> root_bounds;
    LayoutRect bounding_client_rect;
    LayoutRect intersection_rect;
    bool is_intersecting = false;
    double intersection_ratio = 0;
  };
  IntersectionObserverEntry(Element* target, const Data& data);
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  void Trace(ScriptWrappableVisitor& visitor) const override;

  double time() const { return data_.time; }
  scoped_refptr<DOMRect> rootBounds() const;
  scoped_refptr<DOMRect> boundingClientRect() const;
  scoped_refptr<DOMRect> intersectionRect() const;
  bool isIntersecting() const { return data_.is_intersecting; }
  double intersectionRatio() const { return data_.intersection_ratio; }
  Element* target() const { return target_.get(); }

 private:
  ~IntersectionObserverEntry() override;
  scoped_refptr<Element> target_;
  Data data_;
};

// A root margin: four lengths, each in pixels or a percentage of the
// root's size.
struct RootMargin {
  struct Length {
    double value = 0;
    bool percent = false;
  };
  Length top, right, bottom, left;
  // The margin as scripts read it back ("10px 0px 10px 0px").
  std::string ToString() const;
  // CSS margin shorthand syntax of px and % lengths; none when invalid.
  static std::optional<RootMargin> Parse(const std::string& text);
};

class IntersectionObserver final : public ScriptWrappable {
 public:
  // `thresholds` sorted, each within [0, 1] (the bindings check).
  static scoped_refptr<IntersectionObserver> Create(
      v8::Isolate* isolate, DOMWrapperWorld* world,
      v8::Local<v8::Function> callback, Element* root,
      const RootMargin& margin, std::vector<double> thresholds);
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  void Trace(ScriptWrappableVisitor& visitor) const override;

  Element* root() const { return root_.get(); }
  std::string rootMargin() const { return margin_.ToString(); }
  const std::vector<double>& thresholds() const { return thresholds_; }
  void observe(Element* target);
  void unobserve(Element* target);
  void disconnect();
  std::vector<scoped_refptr<IntersectionObserverEntry>> takeRecords();

  // Computes the observations of targets shown by `frame`; queues entries
  // for those that crossed a threshold.
  void Update(LocalFrame& frame, double now);
  bool Deliver();
  bool DropGoneTargets();

 private:
  struct Observation {
    scoped_refptr<Element> target;
    // How many thresholds the last ratio reached; -1 before the first
    // computation.
    int previous_index = -1;
    bool previous_intersecting = false;
  };
  IntersectionObserver();
  ~IntersectionObserver() override;

  v8::Isolate* isolate_ = nullptr;
  ScriptValueRef callback_;
  scoped_refptr<Element> root_;
  RootMargin margin_;
  std::vector<double> thresholds_;
  std::vector<Observation> observations_;
  std::vector<scoped_refptr<IntersectionObserverEntry>> queue_;
};

// The frame's step after layout and before paint: intersection and
// resize observations of the documents of `frame` and its children. Does
// nothing when no observer observes anything.
void UpdateLayoutObservers(LocalFrame& frame, double now_ms);
// Whether an observer observes something (a frame is then due after
// layout changes).
bool HasLayoutObservers();

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_LAYOUT_OBSERVERS_LAYOUT_OBSERVERS_H_
