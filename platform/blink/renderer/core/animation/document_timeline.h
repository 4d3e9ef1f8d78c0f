#ifndef BLINK_RENDERER_CORE_ANIMATION_DOCUMENT_TIMELINE_H_
#define BLINK_RENDERER_CORE_ANIMATION_DOCUMENT_TIMELINE_H_

#include <optional>

#include "base/memory/scoped_refptr.h"
#include "blink/renderer/platform/bindings/script_wrappable.h"

namespace blink {

class Document;

// document.timeline: the time of the document's animations.
class DocumentTimeline final : public ScriptWrappable {
 public:
  static scoped_refptr<DocumentTimeline> Create(Document& document);
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  void Trace(ScriptWrappableVisitor& visitor) const override;

  // In milliseconds; null while the document is not shown.
  std::optional<double> currentTime() const;

 private:
  explicit DocumentTimeline(Document& document);
  ~DocumentTimeline() override;
  scoped_refptr<Document> document_;
};

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_ANIMATION_DOCUMENT_TIMELINE_H_
