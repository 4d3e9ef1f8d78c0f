#ifndef BLINK_RENDERER_CORE_CSS_CSSOM_CSS_RULE_H_
#define BLINK_RENDERER_CORE_CSS_CSSOM_CSS_RULE_H_

// The rules of a style sheet as scripts see them. A sheet's text is read
// into rule objects once script asks for them; a change made through them
// (insertRule, a rule's style, selectorText, a media rule's condition)
// marks the sheet changed, and layout then gets the sheet's rules written
// back as text, in place of the text it had. So a change through these
// objects restyles the page exactly as the same change of the text would.
//
// Rules the engine cannot style with (@layer statements, @container,
// @page, @property...) are kept as written, so that writing the sheet
// back loses nothing.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/memory/scoped_refptr.h"
#include "blink/renderer/core/css/css_style_declaration.h"
#include "blink/renderer/platform/bindings/script_wrappable.h"

namespace blink {

class CSSStyleSheet;
class CSSRule;
class ExceptionState;
class MediaList;

using CSSRuleVector = std::vector<scoped_refptr<CSSRule>>;

class CSSRule : public ScriptWrappable {
 public:
  // The numbers scripts compare rule.type with.
  enum Type : unsigned short {
    kUnknown = 0,
    kStyle = 1,
    kCharset = 2,
    kImport = 3,
    kMedia = 4,
    kFontFace = 5,
    kPage = 6,
    kKeyframes = 7,
    kKeyframe = 8,
    kNamespace = 10,
    kSupports = 12,
  };
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;

  virtual unsigned short type() const = 0;
  virtual std::string cssText() const = 0;
  // Setting a rule's cssText does nothing.
  void setCssText(const std::string&) {}
  CSSStyleSheet* parentStyleSheet() const { return sheet_; }
  CSSRule* parentRule() const { return parent_; }

  // Links to what holds the rule (null when it holds none any more).
  virtual void SetParents(CSSStyleSheet* sheet, CSSRule* parent);
  // Something in the rule changed: its sheet's text is stale.
  void Changed();
  // Grouping rules: the rules inside (null for other kinds).
  virtual CSSRuleVector* ChildRules() { return nullptr; }

 protected:
  CSSRule() = default;
  ~CSSRule() override;

 private:
  CSSStyleSheet* sheet_ = nullptr;
  CSSRule* parent_ = nullptr;
};

// A list of rules (sheet.cssRules, a grouping rule's cssRules): a live view
// of its holder's rules.
class CSSRuleList final : public ScriptWrappable {
 public:
  CSSRuleList(scoped_refptr<ScriptWrappable> holder, const CSSRuleVector* rules)
      : holder_(std::move(holder)), rules_(rules) {}
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  void Trace(ScriptWrappableVisitor& visitor) const override;
  unsigned length() const { return static_cast<unsigned>(rules_->size()); }
  CSSRule* item(unsigned index) const;

 private:
  scoped_refptr<ScriptWrappable> holder_;
  const CSSRuleVector* rules_;
};

// A media query list: a sheet's media, a media rule's condition, an import's
// media. Reads and writes go to its holder.
class MediaList final : public ScriptWrappable {
 public:
  MediaList(scoped_refptr<ScriptWrappable> holder,
            std::function<std::string()> get,
            std::function<void(const std::string&)> set)
      : holder_(std::move(holder)), get_(std::move(get)), set_(std::move(set)) {}
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  void Trace(ScriptWrappableVisitor& visitor) const override;
  std::string mediaText() const { return get_(); }
  void setMediaText(const std::string& text);
  unsigned length() const;
  std::string item(unsigned index) const;
  void appendMedium(const std::string& medium);
  void deleteMedium(const std::string& medium, ExceptionState& es);

  // The queries of a media text, trimmed, empty ones dropped.
  static std::vector<std::string> Split(const std::string& text);

 private:
  scoped_refptr<ScriptWrappable> holder_;
  std::function<std::string()> get_;
  std::function<void(const std::string&)> set_;
};

// Rules whose style is a declaration block: style rules, @font-face,
// keyframes, @page.
class CSSDeclarationsRule : public CSSRule,
                            public CSSStyleDeclaration::RuleOwner {
 public:
  CSSStyleDeclaration* style() const { return style_.get(); }
  void DeclarationsChanged() override;

 protected:
  explicit CSSDeclarationsRule(std::string_view block);
  ~CSSDeclarationsRule() override;
  // "{ a: b; }", or the block as written while it holds nested rules that
  // the declarations cannot show.
  std::string BlockText() const;

 private:
  scoped_refptr<CSSStyleDeclaration> style_;
  std::string nested_block_;
};

class CSSStyleRule final : public CSSDeclarationsRule {
 public:
  CSSStyleRule(std::string selector, std::string_view block)
      : CSSDeclarationsRule(block), selector_(std::move(selector)) {}
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  unsigned short type() const override { return kStyle; }
  std::string cssText() const override;
  std::string selectorText() const { return selector_; }
  // An invalid selector leaves the rule as it was.
  void setSelectorText(const std::string& text);

 private:
  std::string selector_;
};

class CSSFontFaceRule final : public CSSDeclarationsRule {
 public:
  explicit CSSFontFaceRule(std::string_view block) : CSSDeclarationsRule(block) {}
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  unsigned short type() const override { return kFontFace; }
  std::string cssText() const override;
};

class CSSPageRule final : public CSSDeclarationsRule {
 public:
  CSSPageRule(std::string selector, std::string_view block)
      : CSSDeclarationsRule(block), selector_(std::move(selector)) {}
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  unsigned short type() const override { return kPage; }
  std::string cssText() const override;
  std::string selectorText() const { return selector_; }
  void setSelectorText(const std::string& text);

 private:
  std::string selector_;
};

class CSSKeyframeRule final : public CSSDeclarationsRule {
 public:
  CSSKeyframeRule(std::string key, std::string_view block)
      : CSSDeclarationsRule(block), key_(std::move(key)) {}
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  unsigned short type() const override { return kKeyframe; }
  std::string cssText() const override;
  std::string keyText() const { return key_; }
  void setKeyText(const std::string& text, ExceptionState& es);
  // "from"/"to"/percentages, normalized ("from" is "0%"); empty when invalid.
  static std::string NormalizeKeys(std::string_view text);

 private:
  std::string key_;
};

// Rules holding rules.
class CSSParentRule : public CSSRule {
 public:
  scoped_refptr<CSSRuleList> cssRules();
  CSSRuleVector* ChildRules() override { return &rules_; }
  void SetParents(CSSStyleSheet* sheet, CSSRule* parent) override;

 protected:
  explicit CSSParentRule(CSSRuleVector rules);
  ~CSSParentRule() override;
  // "{\n  rule\n  rule\n}"
  std::string BodyText() const;

  CSSRuleVector rules_;
};

// @media, @supports, @layer blocks.
class CSSGroupingRule : public CSSParentRule {
 public:
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  unsigned insertRule(const std::string& rule, unsigned index,
                      ExceptionState& es);
  void deleteRule(unsigned index, ExceptionState& es);

 protected:
  CSSGroupingRule(std::string_view body, int depth);
};

// @media and @supports.
class CSSConditionRule : public CSSGroupingRule {
 public:
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  std::string conditionText() const { return condition_; }

 protected:
  CSSConditionRule(std::string condition, std::string_view body, int depth)
      : CSSGroupingRule(body, depth), condition_(std::move(condition)) {}
  std::string condition_;
};

class CSSMediaRule final : public CSSConditionRule {
 public:
  CSSMediaRule(std::string condition, std::string_view body, int depth)
      : CSSConditionRule(std::move(condition), body, depth) {}
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  unsigned short type() const override { return kMedia; }
  std::string cssText() const override;
  scoped_refptr<MediaList> media();
};

class CSSSupportsRule final : public CSSConditionRule {
 public:
  CSSSupportsRule(std::string condition, std::string_view body, int depth)
      : CSSConditionRule(std::move(condition), body, depth) {}
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  unsigned short type() const override { return kSupports; }
  std::string cssText() const override;
};

class CSSLayerBlockRule final : public CSSGroupingRule {
 public:
  CSSLayerBlockRule(std::string name, std::string_view body, int depth)
      : CSSGroupingRule(body, depth), name_(std::move(name)) {}
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  unsigned short type() const override { return kUnknown; }
  std::string cssText() const override;
  std::string name() const { return name_; }

 private:
  std::string name_;
};

class CSSKeyframesRule final : public CSSParentRule {
 public:
  CSSKeyframesRule(std::string name, std::string_view body);
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  unsigned short type() const override { return kKeyframes; }
  std::string cssText() const override;
  std::string name() const { return name_; }
  void setName(const std::string& name);
  unsigned length() const { return static_cast<unsigned>(rules_.size()); }
  CSSKeyframeRule* item(unsigned index) const;
  void appendRule(const std::string& rule);
  void deleteRule(const std::string& select);
  CSSKeyframeRule* findRule(const std::string& select) const;

 private:
  std::string name_;
};

class CSSImportRule final : public CSSRule {
 public:
  CSSImportRule(std::string text, std::string href, std::string media)
      : text_(std::move(text)), href_(std::move(href)), media_(std::move(media)) {}
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  unsigned short type() const override { return kImport; }
  std::string cssText() const override { return text_; }
  std::string href() const { return href_; }
  scoped_refptr<MediaList> media();
  // The imported sheet is styled by the engine but not read into rules.
  CSSStyleSheet* styleSheet() const { return nullptr; }

 private:
  std::string text_;
  std::string href_;
  std::string media_;
};

// @charset, @namespace, @layer statements and the at-rules the engine has
// no object for: kept as written.
class CSSVerbatimRule final : public CSSRule {
 public:
  CSSVerbatimRule(unsigned short type, std::string text)
      : type_(type), text_(std::move(text)) {}
  unsigned short type() const override { return type_; }
  std::string cssText() const override { return text_; }

 private:
  unsigned short type_;
  std::string text_;
};

// Reading rules from text.
struct CSSRuleParser {
  // Grouping rules nested deeper are refused (reading them is recursive).
  static constexpr int kMaxNesting = 64;
  // Every rule of a sheet or block body; what cannot be read is dropped.
  static CSSRuleVector ParseList(std::string_view text, int depth);
  // Exactly one rule (insertRule): null with `*error` set when the text is
  // not one valid rule. `in_group` refuses @import, @charset and
  // @namespace.
  static scoped_refptr<CSSRule> ParseOne(std::string_view text, bool in_group,
                                         int depth, std::string* error);
};

// Inserts `text` as a rule at `index` of `rules` held by `sheet`/`parent`,
// with the errors insertRule throws.
unsigned InsertRuleInto(CSSRuleVector& rules, const std::string& text,
                        unsigned index, CSSStyleSheet* sheet, CSSRule* parent,
                        bool in_group, int depth, ExceptionState& es);
void DeleteRuleFrom(CSSRuleVector& rules, unsigned index, ExceptionState& es);
// The rule texts joined one per line, each line prefixed by `indent`.
std::string JoinRules(const CSSRuleVector& rules, const std::string& indent);

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_CSS_CSSOM_CSS_RULE_H_
