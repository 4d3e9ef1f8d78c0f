#ifndef BLINK_RENDERER_CORE_LAYOUT_STYLE_CASCADE_H_
#define BLINK_RENDERER_CORE_LAYOUT_STYLE_CASCADE_H_

// The cascade of a document's author sheets, ours rather than the layout
// engine's: rules read by StyleRuleCollector, selectors matched by the
// same code as querySelector() against the document's own elements, and
// declarations ordered by importance, cascade layer, specificity and
// order. The layout engine gets each element's winning declarations,
// parsed by it once per rule.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <litehtml/litehtml.h>

#include "blink/renderer/core/css/media_query_evaluator.h"
#include "blink/renderer/core/css/style_rule_collector.h"

namespace blink {

class Element;
class SelectorQuery;

class StyleCascade {
 public:
  struct Rule {
    std::shared_ptr<const SelectorQuery> selectors;
    std::string base_url;
    // `--name: value` declarations alone, applied before the others so
    // that every var() sees the element's cascaded custom properties.
    std::string custom;
    std::string normal_text;
    std::string important_text;
    // Parsed once; null when they hold var() (parsed per element).
    std::unique_ptr<litehtml::style> normal;
    std::unique_ptr<litehtml::style> important;
    std::vector<int> media;
    int layer_rank = 0;
  };
  // One selector of one rule.
  struct Entry {
    const Rule* rule;
    size_t selector;
    uint32_t specificity;
    size_t order;
    std::string pseudo_element;
    bool dynamic;
  };
  // A selector whose match may change with the element's state, and
  // whether it matched when the element was styled.
  struct DynamicCheck {
    const Entry* entry;
    bool matched;
  };

  // `rules` are rewritten for the layout engine by `rewrite`.
  StyleCascade(const StyleRuleCollector& rules, const MediaValues& values,
               std::string (*rewrite)(const std::string&));
  StyleCascade(const StyleCascade&) = delete;
  StyleCascade& operator=(const StyleCascade&) = delete;
  ~StyleCascade();

  // A distinct number per cascade made in the process.
  uint64_t serial() const { return serial_; }
  // What LayoutDocument hands the engine to style an element by this
  // cascade (an empty sheet that stands for it).
  const litehtml::css& marker() const { return marker_; }
  const MediaValues& media_values() const { return values_; }
  // Whether some selector depends on an element's state or on the
  // elements around it (see SelectorQuery::IsDynamic).
  bool has_dynamic_selectors() const { return has_dynamic_; }

  // Evaluates the media conditions for `values`; returns whether any of
  // them now holds differently.
  bool SetMediaValues(const MediaValues& values);

  // The entries matching `element` (its `pseudo_element` when not empty)
  // in the order their normal declarations apply (the last wins), and the
  // dynamic ones tried (when `checks` is given).
  void Collect(const Element& element, const std::string& pseudo_element,
               std::vector<const Entry*>* out,
               std::vector<DynamicCheck>* checks) const;
  // The same for the element, its ::before and its ::after at once.
  void CollectAll(const Element& element, std::vector<const Entry*>* self,
                  std::vector<const Entry*>* before,
                  std::vector<const Entry*>* after,
                  std::vector<DynamicCheck>* checks) const;
  // `matched` in the order important declarations apply: layers reversed,
  // declarations outside every layer first.
  static void OrderForImportant(std::vector<const Entry*>* matched);
  // Whether any of `checks` matches `element` differently now.
  bool DynamicMatchChanged(const Element& element,
                           const std::vector<DynamicCheck>& checks) const;

  // The cascade the styling (or the pseudo-class check) under way uses.
  static const StyleCascade* Current();
  class Scope {
   public:
    explicit Scope(const StyleCascade* cascade);
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
    ~Scope();

   private:
    const StyleCascade* previous_;
  };

 private:
  bool Applies(const Rule& rule) const;
  void AddCandidates(const std::vector<size_t>* bucket,
                     std::vector<size_t>* out) const;

  uint64_t serial_;
  litehtml::css marker_;
  MediaValues values_;
  std::vector<std::string> media_conditions_;
  std::vector<char> media_results_;
  std::vector<std::unique_ptr<Rule>> rules_;
  std::vector<Entry> entries_;
  using Buckets = std::unordered_map<std::string, std::vector<size_t>>;
  Buckets by_id_;
  Buckets by_class_;
  Buckets by_tag_;
  std::vector<size_t> everywhere_;
  bool has_pseudo_elements_ = false;
  bool has_dynamic_ = false;
};

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_LAYOUT_STYLE_CASCADE_H_
