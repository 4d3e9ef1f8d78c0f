/*
 * Gives script the document's animation clock without keeping a time of its own: each read goes
 * through the document to its layout and that layout's animations.
 */
#include "blink/renderer/core/animation/document_timeline.h"

#include "blink/renderer/core/animation/document_animations.h"
#include "blink/renderer/core/dom/document.h"
#include "blink/renderer/core/dom/document_layout.h"
#include "blink/renderer/platform/bindings/script_wrappable_visitor.h"

namespace blink {

scoped_refptr<DocumentTimeline> DocumentTimeline::Create(Document& document) {
  return scoped_refptr<DocumentTimeline>(new DocumentTimeline(document));
}

DocumentTimeline::DocumentTimeline(Document& document) : document_(&document) {}

DocumentTimeline::~DocumentTimeline() = default;

void DocumentTimeline::Trace(ScriptWrappableVisitor& visitor) const {
  visitor.Trace(document_.get());
}

std::optional<double> DocumentTimeline::currentTime() const {
  // Looked up on every call, since either link may be null; then the time is null rather than 0,
  // which would be a real time.
  DocumentLayout* layout = document_->Layout();
  DocumentAnimations* animations = layout ? layout->Animations() : nullptr;
  if (!animations) return std::nullopt;
  return animations->CurrentTime();
}

}  // namespace blink
