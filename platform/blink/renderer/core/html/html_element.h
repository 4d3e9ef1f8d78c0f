#ifndef BLINK_RENDERER_CORE_HTML_HTML_ELEMENT_H_
#define BLINK_RENDERER_CORE_HTML_HTML_ELEMENT_H_

#include <optional>
#include <string>

#include "blink/renderer/core/dom/element.h"

namespace blink {

class DocumentFragment;
class HTMLCollection;
class HTMLFormElement;
class ImageResourceContent;
class LocalFrame;

// An element in the HTML namespace. Elements without behaviour of their
// own share this class; each still shows scripts its own interface
// (HTMLDivElement, HTMLSpanElement...), chosen by tag name.
class HTMLElement : public Element {
 public:
  static scoped_refptr<HTMLElement> Create(Document& document,
                                           std::string local_name);
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  bool IsHTMLElement() const final { return true; }

  bool IsFocusable() const override;
  int tabIndex() const;
  void setTabIndex(int value);
  void click();
  std::string innerText() const;
  void setInnerText(const std::string& text);
  // In inner_text.cc.
  std::string outerText() const;
  void setOuterText(const std::string& text, ExceptionState& es);
  bool hidden() const { return FastHasAttribute("hidden"); }

  // Offsets from the layout (see document_layout.h).
  Element* offsetParent();
  int32_t offsetTop();
  int32_t offsetLeft();
  int32_t offsetWidth();
  int32_t offsetHeight();

  // The form this element belongs to (listed elements).
  HTMLFormElement* FormOwner() const;

 protected:
  HTMLElement(Document& document, std::string local_name);
  // A datalist's (or an option's) children changed: the focused field
  // that lists it may offer other suggestions now.
  void ChildrenChanged() override;
  scoped_refptr<Element> CloneElementWithoutAttributes(
      Document& document) const override;
};

class HTMLHtmlElement final : public HTMLElement {
 public:
  explicit HTMLHtmlElement(Document& document)
      : HTMLElement(document, "html") {}
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
};

class HTMLHeadElement final : public HTMLElement {
 public:
  explicit HTMLHeadElement(Document& document)
      : HTMLElement(document, "head") {}
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
};

class HTMLBodyElement final : public HTMLElement {
 public:
  explicit HTMLBodyElement(Document& document)
      : HTMLElement(document, "body") {}
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
};

class HTMLTitleElement final : public HTMLElement {
 public:
  explicit HTMLTitleElement(Document& document)
      : HTMLElement(document, "title") {}
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  std::string text() const { return DescendantTextContent(); }
  void setText(const std::string& text) { setTextContent(text); }

 protected:
  void ChildrenChanged() override;
  void InsertedInto(ContainerNode& insertion_point) override;
  void RemovedFrom(ContainerNode& insertion_point) override;
};

// <base>: the document reads the first one's href as its base URL.
class HTMLBaseElement final : public HTMLElement {
 public:
  explicit HTMLBaseElement(Document& document)
      : HTMLElement(document, "base") {}
  void AttributeChanged(const std::string& name, const std::string& ns,
                        const std::optional<std::string>& old_value,
                        const std::optional<std::string>& value) override;

 protected:
  void InsertedInto(ContainerNode& insertion_point) override;
  void RemovedFrom(ContainerNode& insertion_point) override;
};

class HTMLScriptElement final : public HTMLElement {
 public:
  explicit HTMLScriptElement(Document& document)
      : HTMLElement(document, "script") {}
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  std::string text() const { return DescendantTextContent(); }
  void setText(const std::string& text) { setTextContent(text); }
  // Set by the parser for the scripts it inserts: they run when the parser
  // reaches their end tag, not on insertion.
  bool parser_inserted() const { return parser_inserted_; }
  void SetParserInserted(bool value) { parser_inserted_ = value; }
  bool already_started() const { return already_started_; }
  void SetAlreadyStarted(bool value) { already_started_ = value; }
  // The line of the page its text starts on (for messages).
  int parser_start_line() const { return parser_start_line_; }
  void SetParserStartLine(int line) { parser_start_line_ = line; }
  // Scripts made by script run as soon as they can unless `async` was set
  // to false (or the attribute added); the parser's never are.
  bool async() const { return force_async_ || FastHasAttribute("async"); }
  void setAsync(bool value);
  bool force_async() const { return force_async_; }
  void AttributeChanged(const std::string& name, const std::string& ns,
                        const std::optional<std::string>& old_value,
                        const std::optional<std::string>& value) override;

 protected:
  void InsertedInto(ContainerNode& insertion_point) override;
  void ChildrenChanged() override;
  void CloneNonAttributeState(const Element& source) override;

 private:
  void MaybeStart();

  bool parser_inserted_ = false;
  bool already_started_ = false;
  bool force_async_ = true;
  int parser_start_line_ = 1;
};

class HTMLStyleElement final : public HTMLElement {
 public:
  explicit HTMLStyleElement(Document& document)
      : HTMLElement(document, "style") {}
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;

 protected:
  void InsertedInto(ContainerNode& insertion_point) override;
  void RemovedFrom(ContainerNode& insertion_point) override;
  void ChildrenChanged() override;
};

class HTMLLinkElement final : public HTMLElement {
 public:
  explicit HTMLLinkElement(Document& document)
      : HTMLElement(document, "link") {}
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  std::string href() const;
  bool IsStyleSheet() const;
  void AttributeChanged(const std::string& name, const std::string& ns,
                        const std::optional<std::string>& old_value,
                        const std::optional<std::string>& value) override;

 protected:
  void InsertedInto(ContainerNode& insertion_point) override;
  void RemovedFrom(ContainerNode& insertion_point) override;

 private:
  // rel="preconnect" and rel="dns-prefetch" tell the frame's host.
  void SendNetworkHints();
};

class HTMLImageElement final : public HTMLElement {
 public:
  explicit HTMLImageElement(Document& document);
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  std::string src() const;
  // The URL of the image chosen among src, srcset and the <source>s of a
  // <picture> (empty when none), set by the image loader.
  const std::string& currentSrc() const { return current_src_; }
  double current_density() const { return current_density_; }
  void SetCurrentSource(const std::string& url, double density);
  // Its image is chosen among candidates (it has a srcset or sits in a
  // <picture>), not given by src alone.
  bool ChoosesAmongCandidates() const;
  // Set by the image loader once decoded: the image's size divided by the
  // density it was chosen for.
  unsigned naturalWidth() const { return natural_width_; }
  unsigned naturalHeight() const { return natural_height_; }
  void SetNaturalSize(unsigned w, unsigned h);
  void ParserSetAttributes(std::vector<Attribute> attributes) override;
  void CloneNonAttributeState(const Element& source) override;
  bool complete() const { return complete_; }
  void SetComplete(bool value) { complete_ = value; }
  // The decoded image the element shows (null while loading, or broken).
  ImageResourceContent* CachedImage() const { return image_.get(); }
  void SetCachedImage(scoped_refptr<ImageResourceContent> image);
  void AttributeChanged(const std::string& name, const std::string& ns,
                        const std::optional<std::string>& old_value,
                        const std::optional<std::string>& value) override;

 protected:
  ~HTMLImageElement() override;

 private:
  // Its parent is (or was) a <picture>, whose sources choose its image.
  void InsertedInto(ContainerNode& insertion_point) override;
  void RemovedFrom(ContainerNode& insertion_point) override;
  void SourcesChanged();

  unsigned natural_width_ = 0;
  unsigned natural_height_ = 0;
  std::string current_src_;
  double current_density_ = 1;
  bool parsing_attributes_ = false;
  bool choice_pending_ = false;
  bool complete_ = true;
  scoped_refptr<ImageResourceContent> image_;
};

class HTMLAnchorElement final : public HTMLElement {
 public:
  explicit HTMLAnchorElement(Document& document)
      : HTMLElement(document, "a") {}
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  std::string href() const;
  void setHref(const std::string& value) { SetAttributeInternal("href", value); }
  bool HasActivationBehavior() const override { return true; }
  void ActivationBehavior(Event& event) override;
  bool IsFocusable() const override;
};

class HTMLTemplateElement final : public HTMLElement {
 public:
  explicit HTMLTemplateElement(Document& document);
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  void Trace(ScriptWrappableVisitor& visitor) const override;
  DocumentFragment* content() const;
  bool OwnsOtherTrees() const override { return true; }

 protected:
  ~HTMLTemplateElement() override;
  bool PrepareForDestruction(std::vector<Node*>& dying) override;
  void CloneNonAttributeState(const Element& source) override;
  void DidMoveToNewDocument(Document& old_document) override;

 private:
  mutable scoped_refptr<DocumentFragment> content_;
};

class HTMLIFrameElement final : public HTMLElement {
 public:
  explicit HTMLIFrameElement(Document& document)
      : HTMLElement(document, "iframe") {}
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  std::string src() const;
  // The frame showing this element's document; set by the frame layer.
  LocalFrame* content_frame() const { return content_frame_; }
  void SetContentFrame(LocalFrame* frame) { content_frame_ = frame; }
  // The frame of a webview: the browser shows another page at its place.
  bool is_web_view_slot() const { return is_web_view_slot_; }
  void MarkAsWebViewSlot() { is_web_view_slot_ = true; }
  void AttributeChanged(const std::string& name, const std::string& ns,
                        const std::optional<std::string>& old_value,
                        const std::optional<std::string>& value) override;

 protected:
  void InsertedInto(ContainerNode& insertion_point) override;
  void RemovedFrom(ContainerNode& insertion_point) override;

 private:
  LocalFrame* content_frame_ = nullptr;
  bool is_web_view_slot_ = false;
};

// Makes the element for an HTML tag name (lower case).
scoped_refptr<Element> CreateHTMLElementForTag(Document& document,
                                               const std::string& local_name);

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_HTML_HTML_ELEMENT_H_
