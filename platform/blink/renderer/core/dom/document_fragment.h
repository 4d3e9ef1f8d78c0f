#ifndef BLINK_RENDERER_CORE_DOM_DOCUMENT_FRAGMENT_H_
#define BLINK_RENDERER_CORE_DOM_DOCUMENT_FRAGMENT_H_

#include "blink/renderer/core/css/cssom/adopted_sheet_list.h"
#include "blink/renderer/core/dom/node.h"

namespace blink {

class DocumentFragment : public ContainerNode {
 public:
  static scoped_refptr<DocumentFragment> Create(Document& document);
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  NodeType getNodeType() const override { return kDocumentFragmentNode; }
  std::string nodeName() const override { return "#document-fragment"; }
  Element* getElementById(const std::string& id) const {
    return FindElementById(id);
  }
  // A template's content: its template (null otherwise).
  Element* OwnerHost() const override { return host_; }
  void SetTemplateHost(Element* host) { host_ = host; }

 protected:
  explicit DocumentFragment(Document& document);
  scoped_refptr<Node> CloneShallow(Document& document) const override;

 private:
  // Not owned; the template owns this fragment and clears it.
  Element* host_ = nullptr;
};

// An attached shadow tree. Owned by its host; the root keeps a reference
// back to the host so a wrapper of the root keeps the host alive.
class ShadowRoot final : public DocumentFragment {
 public:
  enum class Mode { kOpen, kClosed };
  static scoped_refptr<ShadowRoot> Create(Element& host, Mode mode);
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  bool IsShadowRoot() const override { return true; }
  Element* OwnerHost() const override { return host_; }
  Element* host() const { return host_; }
  Mode mode() const { return mode_; }
  std::string ModeForBindings() const {
    return mode_ == Mode::kOpen ? "open" : "closed";
  }
  std::string innerHTML() const;
  void setInnerHTML(const std::string& markup, ExceptionState& es);
  Element* activeElement() const;
  void DetachHost() { host_ = nullptr; }
  AdoptedSheetList& adopted_sheets() { return adopted_sheets_; }

 private:
  ShadowRoot(Element& host, Mode mode);
  AdoptedSheetList adopted_sheets_;
  scoped_refptr<Node> CloneShallow(Document& document) const override;

  Element* host_;
  Mode mode_;
};

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_DOM_DOCUMENT_FRAGMENT_H_
