#ifndef BLINK_RENDERER_CORE_FRAME_LOCAL_DOM_WINDOW_H_
#define BLINK_RENDERER_CORE_FRAME_LOCAL_DOM_WINDOW_H_

#include "base/memory/scoped_refptr.h"
#include "blink/renderer/core/events/event_target.h"

namespace blink {

class CustomElementRegistry;
class Document;
class LocalFrame;

// The window of a frame's current document: the global object of each of
// the frame's worlds wraps it.
class LocalDOMWindow : public EventTarget {
 public:
  static scoped_refptr<LocalDOMWindow> Create(LocalFrame* frame);
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  void Trace(ScriptWrappableVisitor& visitor) const override;
  LocalDOMWindow* ToLocalDOMWindow() override { return this; }

  LocalFrame* frame() const { return frame_; }
  void FrameDestroyed() { frame_ = nullptr; }
  Document* document() const { return document_.get(); }
  void SetDocument(scoped_refptr<Document> document);

  CustomElementRegistry* customElements();
  CustomElementRegistry* ExistingCustomElementRegistry() const {
    return custom_elements_.get();
  }

 protected:
  bool IsPassiveByDefault(const std::string& type) const override;

 private:
  explicit LocalDOMWindow(LocalFrame* frame);
  ~LocalDOMWindow() override;

  LocalFrame* frame_;
  scoped_refptr<Document> document_;
  scoped_refptr<CustomElementRegistry> custom_elements_;
};

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_FRAME_LOCAL_DOM_WINDOW_H_
