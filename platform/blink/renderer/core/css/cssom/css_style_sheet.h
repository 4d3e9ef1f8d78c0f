#ifndef BLINK_RENDERER_CORE_CSS_CSSOM_CSS_STYLE_SHEET_H_
#define BLINK_RENDERER_CORE_CSS_CSSOM_CSS_STYLE_SHEET_H_

// Style sheets as scripts see them: the sheet of a <style> or
// <link rel=stylesheet> (made by the style engine for its owner, read from
// the owner's text) and sheets made with new CSSStyleSheet(), which the
// document and shadow roots adopt (adoptedStyleSheets). See css_rule.h for
// how a change made through a sheet reaches layout.

#include <optional>
#include <string>
#include <vector>

#include "base/memory/scoped_refptr.h"
#include "blink/renderer/core/css/cssom/css_rule.h"
#include "blink/renderer/platform/bindings/script_wrappable.h"

namespace blink {

class Document;
class Element;
class ExceptionState;
class Node;
class ShadowRoot;

struct CSSStyleSheetInit {
  std::optional<std::string> base_url;
  std::string media;
  bool disabled = false;
};

class CSSStyleSheet final : public ScriptWrappable {
 public:
  // A sheet of many rules costs its page, not the browser: the sizes are
  // bounded so that a hostile page runs out of its own memory first.
  static constexpr size_t kMaxRules = 1 << 20;

  // new CSSStyleSheet(options), for `document`.
  static scoped_refptr<CSSStyleSheet> Create(Document& document,
                                             const CSSStyleSheetInit& init);
  // The sheet of a <style>/<link>, whose text is `text`.
  static scoped_refptr<CSSStyleSheet> CreateForOwner(Element& owner,
                                                     const std::string& text,
                                                     const std::string& href);
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  void Trace(ScriptWrappableVisitor& visitor) const override;

  std::string type() const { return "text/css"; }
  std::optional<std::string> href() const;
  Element* ownerNode() const { return owner_.get(); }
  CSSRule* ownerRule() const { return nullptr; }
  CSSStyleSheet* parentStyleSheet() const { return nullptr; }
  std::optional<std::string> title() const;
  scoped_refptr<MediaList> media();
  bool disabled() const { return disabled_; }
  void setDisabled(bool disabled);

  scoped_refptr<CSSRuleList> cssRules();
  unsigned insertRule(const std::string& rule, unsigned index,
                      ExceptionState& es);
  void deleteRule(unsigned index, ExceptionState& es);
  // The old forms: addRule(selector, style, index) returns -1.
  int addRule(const std::string& selector, const std::string& style,
              std::optional<unsigned> index, ExceptionState& es);
  void removeRule(unsigned index, ExceptionState& es);
  // replace() is replaceSync() with the promise made by the bindings.
  void replaceSync(const std::string& text, ExceptionState& es);

  // The DevTools' edit of any sheet: its rules read again from `text`.
  void ReplaceText(const std::string& text);
  bool IsConstructed() const { return constructed_; }
  Document* ConstructorDocument() const { return constructor_document_.get(); }
  // The owner left the document (or its text changed, making a new sheet).
  void OwnerGone();
  // Whether layout must read Text() in place of the owner's own text.
  bool RulesModified() const { return modified_; }
  // The rules written back as a sheet's text.
  const std::string& Text() const;
  const std::string& MediaText() const { return media_; }
  // The owner's media attribute changed.
  void SetMediaText(const std::string& media) { media_ = media; }
  // Called by the rules: something changed.
  void RulesChanged();

 private:
  CSSStyleSheet();
  ~CSSStyleSheet() override;
  void SetRules(CSSRuleVector rules);
  void Notify();

  scoped_refptr<Element> owner_;
  scoped_refptr<Document> constructor_document_;
  std::string href_;
  std::string media_;
  bool disabled_ = false;
  bool constructed_ = false;
  bool modified_ = false;
  CSSRuleVector rules_;
  mutable std::string text_;
  mutable bool text_dirty_ = true;
};

class StyleSheetList final : public ScriptWrappable {
 public:
  explicit StyleSheetList(Document& document);
  // A shadow root's own sheets.
  explicit StyleSheetList(ShadowRoot& root);
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  void Trace(ScriptWrappableVisitor& visitor) const override;
  unsigned length() const;
  CSSStyleSheet* item(unsigned index) const;

 private:
  ~StyleSheetList() override;
  std::vector<CSSStyleSheet*> Sheets() const;
  scoped_refptr<Node> scope_;
};

// document.adoptedStyleSheets and shadowRoot.adoptedStyleSheets.
struct AdoptedStyleSheets {
  static std::vector<scoped_refptr<CSSStyleSheet>> Get(Node& scope);
  // Only constructed sheets of the scope's document may be adopted.
  static void Set(Node& scope, std::vector<scoped_refptr<CSSStyleSheet>> sheets,
                  ExceptionState& es);
  // The texts layout adds after the scope's own sheets, with their media.
  struct Text {
    std::string text;
    std::string media;
  };
  static std::vector<Text> TextsFor(const Node& scope);
  // A shadow tree's sheets as one text: its <style> sheets (as script left
  // them) and then the sheets it adopted.
  static std::string ShadowTreeText(ShadowRoot& root);
};

// The CSS namespace object.
struct CSSNamespace {
  static bool supports(const std::string& property,
                       const std::optional<std::string>& value);
  static std::string escape(const std::string& ident);
};

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_CSS_CSSOM_CSS_STYLE_SHEET_H_
