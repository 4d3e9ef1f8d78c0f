#ifndef BLINK_RENDERER_CORE_CSS_STYLE_RULE_COLLECTOR_H_
#define BLINK_RENDERER_CORE_CSS_STYLE_RULE_COLLECTOR_H_

// A document's author style sheets read into one flat list of style rules,
// each with what decides where it stands in the cascade: its cascade
// layer, the media conditions around it and its order. Sheets are read as
// browsers read them: a rule the reader cannot make sense of is dropped
// and reading goes on after it (after its block, or at the next
// declaration inside one).
//
// At-rules: @import (before every other rule but @charset and @layer
// statements; with layer, layer(name), supports() and a media list),
// @layer (statements and blocks, names nested with dots), @media,
// @supports; @font-face and @keyframes are read elsewhere from the sheet's
// text; the rest (@page, @container...) style nothing here.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace blink {

class SelectorQuery;

struct CSSDeclaration {
  std::string name;   // lower case, but for custom properties
  std::string value;  // as written, without !important
  bool important = false;
};

struct CollectedStyleRule {
  std::string selectors;
  // `selectors` parsed.
  std::shared_ptr<const SelectorQuery> parsed;
  std::vector<CSSDeclaration> declarations;
  // Indices into media_conditions(): each must hold for the rule to apply.
  std::vector<int> media;
  // Into the layer list; see LayerRank().
  int layer = 0;
  std::string base_url;
};

class StyleRuleCollector {
 public:
  // Fetches what an @import names, relative to `base_url`; sets the text
  // and the URL the imported sheet's own references are relative to.
  // False when there is none.
  using ImportLoader = std::function<bool(const std::string& url,
                                          const std::string& base_url,
                                          std::string* text,
                                          std::string* sheet_url)>;
  static constexpr int kMaxImportDepth = 16;
  // Conditional and layer blocks nested deeper are dropped (their
  // reading is recursive).
  static constexpr int kMaxNesting = 64;

  explicit StyleRuleCollector(ImportLoader loader = nullptr);

  // A sheet in document order, with its owner's media attribute.
  void AddSheet(std::string_view text, const std::string& base_url,
                const std::string& media = "");

  const std::vector<CollectedStyleRule>& rules() const { return rules_; }
  const std::vector<std::string>& media_conditions() const {
    return media_conditions_;
  }
  // The precedence of a layer among normal declarations: a higher rank
  // wins. Rules outside every layer rank above all layers; a layer's own
  // rules rank above those of the layers nested in it.
  int LayerRank(int layer) const;
  // The dotted name of a layer ("" outside every layer; anonymous layers
  // get a name no sheet can write).
  const std::string& LayerName(int layer) const { return layers_[layer].name; }

  // The declarations of a block (style attribute or rule), read as a
  // browser does; nested rules are skipped.
  static std::vector<CSSDeclaration> ParseDeclarations(std::string_view block);
  // The same for a block whose comments are gone already.
  static std::vector<CSSDeclaration> ParseDeclarationsWithoutComments(
      std::string_view block);
  // An @supports condition.
  static bool EvaluateSupports(std::string_view condition);
  // The text without comments (strings kept whole).
  static std::string WithoutComments(std::string_view text);

 private:
  struct Layer {
    std::string name;
    int parent = -1;
    std::vector<int> children;
  };
  struct Context {
    int layer = 0;
    std::vector<int> media;
    std::string base_url;
    int depth = 0;
    int nesting = 0;
  };
  void ParseRules(std::string_view text, const Context& context, bool top);
  void AddStyleRule(std::string_view prelude, std::string_view block,
                    const Context& context, const std::string& parent);
  bool AddImport(std::string_view prelude, const Context& context);
  int LayerNamed(int parent, std::string_view dotted);
  int AnonymousLayer(int parent);
  int MediaCondition(std::string_view text);

  ImportLoader loader_;
  std::vector<CollectedStyleRule> rules_;
  std::vector<std::string> media_conditions_;
  std::map<std::string, int> media_index_;
  std::vector<Layer> layers_;
  mutable std::vector<int> ranks_;
  int anonymous_layers_ = 0;
  int imports_ = 0;
};

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_CSS_STYLE_RULE_COLLECTOR_H_
