#ifndef BLINK_RENDERER_CORE_DOM_ELEMENT_H_
#define BLINK_RENDERER_CORE_DOM_ELEMENT_H_

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "blink/renderer/core/dom/document_layout.h"
#include "blink/renderer/core/dom/node.h"

namespace blink {

class Attr;
class DOMRect;
class DOMRectList;
class CustomElementDefinition;
class CSSStyleDeclaration;
class DocumentFragment;
class Text;
class DOMStringMap;
class DOMTokenList;
class NamedNodeMap;
class ShadowRoot;

struct Attribute {
  std::string local_name;
  std::string prefix;
  // Empty for no namespace.
  std::string namespace_uri;
  std::string value;

  std::string QualifiedName() const {
    return prefix.empty() ? local_name : prefix + ":" + local_name;
  }
  bool Matches(const Attr& attr) const;
};

struct ShadowRootInitDict {
  std::string mode;
};

// What the layout layer attaches to an element: its box. Owned by the
// element, destroyed with it or when layout replaces it.
class LayoutBoxBase {
 public:
  virtual ~LayoutBoxBase() = default;
};

// User-interaction state the input layer sets; selectors read it.
enum ElementStateFlags : unsigned {
  kStateHover = 1 << 0,
  kStateActive = 1 << 1,
  kStateFocus = 1 << 2,
  kStateFocusVisible = 1 << 3,
  kStateFocusWithin = 1 << 4,
  kStateFullscreen = 1 << 5,
};

enum class CustomElementState {
  kUncustomized,
  kUndefined,
  kFailed,
  kPreCustomized,
  kCustom,
};

class Element : public ContainerNode {
 public:
  // An element of no specific interface (HTMLUnknownElement etc. are
  // HTMLElement subclasses; this is for other namespaces).
  static scoped_refptr<Element> Create(Document& document,
                                       std::string local_name,
                                       std::string namespace_uri,
                                       std::string prefix);
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  void Trace(ScriptWrappableVisitor& visitor) const override;

  NodeType getNodeType() const final { return kElementNode; }
  std::string nodeName() const final { return tagName(); }

  const std::string& localName() const { return local_name_; }
  const std::string& namespaceURI() const { return namespace_uri_; }
  const std::string& prefix() const { return prefix_; }
  // Scripts see "no namespace" and "no prefix" as null.
  std::optional<std::string> NamespaceURIForBindings() const {
    return namespace_uri_.empty() ? std::nullopt
                                  : std::optional<std::string>(namespace_uri_);
  }
  std::optional<std::string> PrefixForBindings() const {
    return prefix_.empty() ? std::nullopt : std::optional<std::string>(prefix_);
  }
  std::string tagName() const;
  // Whether the element is `local_name` in the HTML namespace.
  bool HasTagName(std::string_view local_name) const {
    return is_html_namespace_ && local_name_ == local_name;
  }
  bool IsHTMLNamespace() const { return is_html_namespace_; }

  // Attributes.
  const std::vector<Attribute>& attributes_vector() const {
    return attributes_;
  }
  bool hasAttributes() const { return !attributes_.empty(); }
  std::vector<std::string> getAttributeNames() const;
  std::optional<std::string> getAttribute(const std::string& name) const;
  std::optional<std::string> getAttributeNS(
      const std::optional<std::string>& ns,
      const std::string& local_name) const;
  void setAttribute(const std::string& name, const std::string& value,
                    ExceptionState& es);
  void setAttributeNS(const std::optional<std::string>& ns,
                      const std::string& qualified_name,
                      const std::string& value, ExceptionState& es);
  void removeAttribute(const std::string& name);
  void removeAttributeNS(const std::optional<std::string>& ns,
                         const std::string& local_name);
  bool hasAttribute(const std::string& name) const;
  bool hasAttributeNS(const std::optional<std::string>& ns,
                      const std::string& local_name) const;
  bool toggleAttribute(const std::string& name, std::optional<bool> force,
                       ExceptionState& es);
  scoped_refptr<NamedNodeMap> attributes();
  scoped_refptr<Attr> getAttributeNode(const std::string& name);
  // The Attr object for attributes_[index] (made once, then reused).
  scoped_refptr<Attr> EnsureAttr(size_t index);

  // Fast paths for names without namespace (engine use; `name` is lower
  // case already).
  const std::string* FastGetAttribute(std::string_view name) const;
  bool FastHasAttribute(std::string_view name) const {
    return FastGetAttribute(name) != nullptr;
  }
  void SetAttributeInternal(const std::string& name, const std::string& value);
  void RemoveAttributeInternal(const std::string& name);
  // Parser use: appends without records or reactions; runs the change hook.
  virtual void ParserSetAttributes(std::vector<Attribute> attributes);

  // Reflected attributes.
  std::string id() const;
  void setId(const std::string& value) { SetAttributeInternal("id", value); }
  std::string className() const;
  void setClassName(const std::string& value) {
    SetAttributeInternal("class", value);
  }
  scoped_refptr<DOMTokenList> classList();
  // Parsed class attribute (selector matching).
  const std::vector<std::string>& ClassNames() const { return class_names_; }
  bool HasClass(std::string_view name) const;

  // Tree navigation over elements only.
  Element* previousElementSibling() const;
  Element* nextElementSibling() const;

  // Selectors.
  bool matches(const std::string& selectors, ExceptionState& es);
  Element* closest(const std::string& selectors, ExceptionState& es);

  // Markup.
  std::string innerHTML() const;
  void setInnerHTML(const std::string& markup, ExceptionState& es);
  std::string outerHTML() const;
  void setOuterHTML(const std::string& markup, ExceptionState& es);
  void insertAdjacentHTML(const std::string& where, const std::string& markup,
                          ExceptionState& es);
  Element* insertAdjacentElement(const std::string& where, Element* element,
                                 ExceptionState& es);
  void insertAdjacentText(const std::string& where, const std::string& text,
                          ExceptionState& es);
  // The markup's nodes, parsed with this element as context.
  scoped_refptr<DocumentFragment> ParseFragment(const std::string& markup,
                                                ExceptionState& es);

  // Shadow DOM (open and closed roots; scripts see only open ones).
  ShadowRoot* attachShadow(const std::string& mode, ExceptionState& es);
  ShadowRoot* attachShadow(const ShadowRootInitDict& init, ExceptionState& es) {
    return attachShadow(init.mode, es);
  }
  ShadowRoot* shadowRoot() const { return shadow_root_.get(); }
  bool OwnsOtherTrees() const override { return shadow_root_ != nullptr; }
  ShadowRoot* shadowRootForBindings() const;

  // Interaction state (set by the input layer).
  unsigned state_flags() const { return state_flags_; }
  void SetStateFlag(ElementStateFlags flag, bool on);
  bool IsHovered() const { return state_flags_ & kStateHover; }
  bool IsActive() const { return state_flags_ & kStateActive; }
  bool IsFocused() const { return state_flags_ & kStateFocus; }
  virtual bool IsFocusable() const;
  void focus();
  void blur();

  // Form-related state used by selectors; HTML subclasses override.
  virtual bool IsDisabledFormControl() const { return false; }
  virtual bool IsFormControlOrOption() const { return false; }
  virtual bool IsChecked() const { return false; }

  // Custom elements.
  CustomElementState custom_element_state() const { return ce_state_; }
  void SetCustomElementState(CustomElementState state) { ce_state_ = state; }
  CustomElementDefinition* custom_element_definition() const {
    return ce_definition_.get();
  }
  void SetCustomElementDefinition(
      scoped_refptr<CustomElementDefinition> definition);
  const std::string& is_value() const { return is_value_; }
  void SetIsValue(std::string value) { is_value_ = std::move(value); }

  // Inline style (CSSStyleDeclaration over the style attribute).
  scoped_refptr<CSSStyleDeclaration> style();
  scoped_refptr<DOMStringMap> dataset();

  // Geometry, from the layout of the frame showing the document (zero
  // when nothing lays it out). See document_layout.h.
  scoped_refptr<DOMRect> getBoundingClientRect();
  scoped_refptr<DOMRectList> getClientRects();
  int32_t clientTop();
  int32_t clientLeft();
  int32_t clientWidth();
  int32_t clientHeight();
  int32_t scrollWidth();
  int32_t scrollHeight();
  double scrollTop();
  void setScrollTop(double top);
  double scrollLeft();
  void setScrollLeft(double left);
  void scrollTo(const ScrollToOptions& options);
  void scrollTo(double x, double y);
  void scrollBy(const ScrollToOptions& options);
  void scrollBy(double x, double y);
  // `behavior` as scrollIntoView's options give it: "auto", "instant" or
  // "smooth".
  void ScrollIntoView(ScrollAlignment block, ScrollAlignment inline_axis,
                      const std::string& behavior = "auto");
  // Scrolls only along the axes where the element is not wholly in view:
  // to its middle, or just far enough without `center_if_needed`.
  void scrollIntoViewIfNeeded(bool center_if_needed);
  BoxMetrics LayoutMetrics();

  // Layout's box for this element.
  LayoutBoxBase* layout_box() const { return layout_box_.get(); }
  void SetLayoutBox(std::unique_ptr<LayoutBoxBase> box) {
    layout_box_ = std::move(box);
  }

  // Called when an attribute is added, changed or removed (`new_value`
  // null). Subclasses extend it for the attributes they react to.
  virtual void AttributeChanged(const std::string& local_name,
                                const std::string& ns,
                                const std::optional<std::string>& old_value,
                                const std::optional<std::string>& new_value);

  // How on* content attributes become handlers (set by the bindings):
  // called with the event type and the code, or nullopt when removed.
  using HandlerAttributeHook = void (*)(Element& element,
                                        const std::string& type,
                                        const std::optional<std::string>& code);
  static void SetHandlerAttributeHook(HandlerAttributeHook hook);

  // Called by the inline style object after it rewrote the attribute.
  void InlineStyleChanged();

 protected:
  Element(Document& document, std::string local_name,
          std::string namespace_uri, std::string prefix);
  ~Element() override;
  scoped_refptr<Node> CloneShallow(Document& document) const override;
  bool IsEqualShallow(const Node& other) const override;
  bool PrepareForDestruction(std::vector<Node*>& dying) override;
  void InsertedInto(ContainerNode& insertion_point) override;
  void RemovedFrom(ContainerNode& insertion_point) override;
  void DidMoveToNewDocument(Document& old_document) override;
  // Copies per-element state besides attributes (input values...).
  virtual void CloneNonAttributeState(const Element& source) {}
  // Makes a new element of the same kind for cloning.
  virtual scoped_refptr<Element> CloneElementWithoutAttributes(
      Document& document) const;

 private:
  friend class Attr;
  friend class NamedNodeMap;
  size_t FindAttribute(std::string_view qualified_name) const;
  size_t FindAttributeNS(const std::string& ns,
                         std::string_view local_name) const;
  void ChangeAttribute(size_t index, const std::string& value);
  void AppendAttribute(Attribute attribute);
  void RemoveAttributeAt(size_t index);
  std::string AdjustedName(const std::string& name) const;

  std::string local_name_;
  std::string namespace_uri_;
  std::string prefix_;
  bool is_html_namespace_;
  unsigned state_flags_ = 0;
  CustomElementState ce_state_ = CustomElementState::kUncustomized;
  std::vector<Attribute> attributes_;
  std::vector<std::string> class_names_;
  // Not owned: each holds a reference to this element and unregisters.
  std::vector<Attr*> attr_nodes_;
  NamedNodeMap* attributes_map_ = nullptr;
  DOMTokenList* class_list_ = nullptr;
  CSSStyleDeclaration* inline_style_ = nullptr;
  DOMStringMap* dataset_ = nullptr;
  scoped_refptr<ShadowRoot> shadow_root_;
  scoped_refptr<CustomElementDefinition> ce_definition_;
  std::string is_value_;
  std::unique_ptr<LayoutBoxBase> layout_box_;
  friend class DOMTokenList;
  friend class CSSStyleDeclaration;
  friend class DOMStringMap;
  friend class Document;
};

// An attribute as a node (Element.attributes, getAttributeNode). Lives
// while referenced; reads through to its element while attached.
class Attr : public Node {
 public:
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  void Trace(ScriptWrappableVisitor& visitor) const override;
  NodeType getNodeType() const override { return kAttributeNode; }
  std::string nodeName() const override { return name(); }
  std::optional<std::string> nodeValue() const override { return value(); }
  void setNodeValue(const std::optional<std::string>& v) override {
    setValue(v.value_or(""));
  }

  std::string name() const;
  const std::string& localName() const { return local_name_; }
  const std::string& namespaceURI() const { return namespace_uri_; }
  const std::string& prefix() const { return prefix_; }
  std::optional<std::string> NamespaceURIForBindings() const {
    return namespace_uri_.empty() ? std::nullopt
                                  : std::optional<std::string>(namespace_uri_);
  }
  std::optional<std::string> PrefixForBindings() const {
    return prefix_.empty() ? std::nullopt : std::optional<std::string>(prefix_);
  }
  bool specified() const { return true; }
  std::string value() const;
  void setValue(const std::string& value);
  Element* ownerElement() const { return element_.get(); }
  void Detach(std::string value);

 protected:
  scoped_refptr<Node> CloneShallow(Document& document) const override;

 private:
  friend class Element;
  Attr(Element& element, const Attribute& attribute);
  Attr(Document& document, const Attribute& attribute);
  ~Attr() override;

  scoped_refptr<Element> element_;
  std::string local_name_, namespace_uri_, prefix_;
  // The value once detached from the element.
  std::string detached_value_;
};

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_DOM_ELEMENT_H_
