#include "blink/renderer/core/frame/local_dom_window.h"

#include "blink/renderer/core/dom/custom_element.h"
#include "blink/renderer/core/dom/document.h"
#include "blink/renderer/platform/bindings/script_wrappable_visitor.h"

namespace blink {

LocalDOMWindow::LocalDOMWindow(LocalFrame* frame) : frame_(frame) {}

LocalDOMWindow::~LocalDOMWindow() {
  if (document_)
    document_->SetDOMWindow(nullptr);
}

scoped_refptr<LocalDOMWindow> LocalDOMWindow::Create(LocalFrame* frame) {
  return scoped_refptr<LocalDOMWindow>(new LocalDOMWindow(frame));
}

void LocalDOMWindow::Trace(ScriptWrappableVisitor& visitor) const {
  EventTarget::Trace(visitor);
  visitor.Trace(document_.get());
  visitor.Trace(custom_elements_.get());
}

void LocalDOMWindow::SetDocument(scoped_refptr<Document> document) {
  if (document_)
    document_->SetDOMWindow(nullptr);
  document_ = std::move(document);
  if (document_)
    document_->SetDOMWindow(this);
}

CustomElementRegistry* LocalDOMWindow::customElements() {
  if (!custom_elements_)
    custom_elements_ = CustomElementRegistry::Create();
  return custom_elements_.get();
}

bool LocalDOMWindow::IsPassiveByDefault(const std::string& type) const {
  return type == "touchstart" || type == "touchmove" || type == "wheel" ||
         type == "mousewheel";
}

}  // namespace blink
