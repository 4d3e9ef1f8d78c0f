/*
 * Turns the collected rules into one entry per selector and finds, in cascade order, those that
 * match an element. The constructor evaluates the media conditions, rewrites and parses the
 * declarations and files the entries into buckets; CollectAll() draws candidates from the buckets,
 * drops those whose media or selector fails and sorts the rest for normal declarations.
 * OrderForImportant() sorts the same list again for important ones. Results and dynamic checks
 * point into entries_, which does not change after construction, so they are valid only while the
 * cascade lives.
 */
#include "blink/renderer/core/layout/style_cascade.h"

#include <algorithm>
#include <atomic>

#include "blink/renderer/core/css/selector_query.h"
#include "blink/renderer/core/dom/element.h"

namespace blink {

namespace {

thread_local const StyleCascade* g_current = nullptr;

std::string Lower(const std::string& s) {
  std::string out = s;
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}
// Atomic, so cascades made on different threads still get distinct numbers; counting starts at 1,
// so 0 is never the first serial.
std::atomic<uint64_t> g_next_serial{1};

// Of `color: red`, `--a: 1` and an important `width: 2px`, the flags (false, true) give `--a: 1;`,
// (false, false) give `color: red;` and (true, false) give `width: 2px !important;`. Custom
// properties are taken whatever their importance.
std::string JoinDeclarations(const std::vector<CSSDeclaration>& decls,
                             bool important, bool custom) {
  std::string out;
  for (const CSSDeclaration& d : decls) {
    bool is_custom = d.name.size() > 2 && d.name[0] == '-' && d.name[1] == '-';
    if (is_custom != custom || (!custom && d.important != important)) continue;
    out += d.name;
    out += ": ";
    out += d.value;
    if (important) out += " !important";
    out += ";";
  }
  return out;
}

// The cascade order of normal declarations: layer, specificity, order.
bool NormalBefore(const StyleCascade::Entry* a, const StyleCascade::Entry* b) {
  // The layer outweighs specificity: a lone tag selector in a higher-ranked layer sorts after, and
  // so beats, an id selector in a lower one.
  if (a->rule->layer_rank != b->rule->layer_rank)
    return a->rule->layer_rank < b->rule->layer_rank;
  if (a->specificity != b->specificity) return a->specificity < b->specificity;
  return a->order < b->order;
}

}  // namespace

StyleCascade::StyleCascade(const StyleRuleCollector& collected,
                           const MediaValues& values,
                           std::string (*rewrite)(const std::string&))
    : serial_(g_next_serial++),
      values_(values),
      media_conditions_(collected.media_conditions()) {
  // A rule's `media` holds indexes into these results, so a condition shared by many rules is
  // evaluated once.
  media_results_.resize(media_conditions_.size());
  for (size_t i = 0; i < media_conditions_.size(); ++i)
    media_results_[i] = EvaluateMediaQueryList(media_conditions_[i], values_);
  // Runs on across rules, one step per selector, so it follows the order in which the rules were
  // collected.
  size_t order = 0;
  for (const CollectedStyleRule& source : collected.rules()) {
    auto rule = std::make_unique<Rule>();
    rule->selectors = source.parsed;
    // A rule without parsed selectors adds no entries at all.
    if (!rule->selectors) continue;
    rule->base_url = source.base_url;
    rule->media = source.media;
    rule->layer_rank = collected.LayerRank(source.layer);
    // Custom declarations stay as written; only the normal and important texts go through
    // `rewrite`.
    rule->custom = JoinDeclarations(source.declarations, false, true);
    rule->normal_text =
        rewrite(JoinDeclarations(source.declarations, false, false));
    rule->important_text =
        rewrite(JoinDeclarations(source.declarations, true, false));
    // Null also comes back for an empty text, so a null `normal` by itself does not mean var():
    // normal_text tells the two apart.
    auto parse = [&](const std::string& text) {
      std::unique_ptr<litehtml::style> parsed;
      if (!text.empty() && text.find("var(") == std::string::npos) {
        parsed = std::make_unique<litehtml::style>();
        parsed->add(text.c_str(), rule->base_url.c_str(), nullptr);
      }
      return parsed;
    };
    rule->normal = parse(rule->normal_text);
    rule->important = parse(rule->important_text);
    // A rule `h1, .a` makes two entries sharing one Rule, each with its own specificity. An
    // element matching both gets both, so a result can name the same rule twice.
    for (size_t i = 0; i < rule->selectors->size(); ++i) {
      // The raw pointer stays good after `rule` is moved into rules_ below, because moving a
      // unique_ptr leaves the object where it is.
      Entry entry{rule.get(),
                  i,
                  rule->selectors->Specificity(i),
                  order++,
                  rule->selectors->PseudoElement(i),
                  rule->selectors->IsDynamic(i)};
      has_pseudo_elements_ =
          has_pseudo_elements_ || !entry.pseudo_element.empty();
      has_dynamic_ = has_dynamic_ || entry.dynamic;
      // Taken before the push_back below, so it is the position this entry will have.
      size_t index = entries_.size();
      SelectorQuery::SubjectKey key = rule->selectors->KeyOf(i);
      switch (key.kind) {
        case SelectorQuery::SubjectKey::kId:
          by_id_[key.name].push_back(index);
          break;
        case SelectorQuery::SubjectKey::kClass:
          by_class_[key.name].push_back(index);
          break;
        case SelectorQuery::SubjectKey::kTag:
          by_tag_[key.name].push_back(index);
          break;
        case SelectorQuery::SubjectKey::kNone:
          everywhere_.push_back(index);
          break;
      }
      entries_.push_back(std::move(entry));
    }
    rules_.push_back(std::move(rule));
  }
}

StyleCascade::~StyleCascade() = default;

// Equal values return at once. Otherwise the loop runs to its end even after a change is found,
// since every stored result has to be refreshed for Applies().
bool StyleCascade::SetMediaValues(const MediaValues& values) {
  if (values == values_) return false;
  values_ = values;
  bool changed = false;
  for (size_t i = 0; i < media_conditions_.size(); ++i) {
    char now = EvaluateMediaQueryList(media_conditions_[i], values_);
    changed = changed || now != media_results_[i];
    media_results_[i] = now;
  }
  return changed;
}

// All the conditions of a rule must hold; a rule with none applies.
bool StyleCascade::Applies(const Rule& rule) const {
  for (int m : rule.media) {
    if (!media_results_[m]) return false;
  }
  return true;
}

void StyleCascade::AddCandidates(const std::vector<size_t>* bucket,
                                 std::vector<size_t>* out) const {
  if (bucket) out->insert(out->end(), bucket->begin(), bucket->end());
}

// CollectAll() always writes to its `self` list, so a pseudo-element request passes one that is
// thrown away. The checks then include the element's own dynamic selectors as well. Names other
// than before and after give an empty result.
void StyleCascade::Collect(const Element& element,
                           const std::string& pseudo_element,
                           std::vector<const Entry*>* out,
                           std::vector<DynamicCheck>* checks) const {
  static const std::string kBefore = "before", kAfter = "after";
  std::vector<const Entry*> ignored;
  if (pseudo_element.empty())
    CollectAll(element, out, nullptr, nullptr, checks);
  else if (pseudo_element == kBefore)
    CollectAll(element, &ignored, out, nullptr, checks);
  else if (pseudo_element == kAfter)
    CollectAll(element, &ignored, nullptr, out, checks);
  else
    out->clear();
}

// `self` must not be null, while `before`, `after` and `checks` may be. The lists are cleared
// first, but `checks` is only appended to.
void StyleCascade::CollectAll(const Element& element,
                              std::vector<const Entry*>* self,
                              std::vector<const Entry*>* before,
                              std::vector<const Entry*>* after,
                              std::vector<DynamicCheck>* checks) const {
  static const std::string kBefore = "before", kAfter = "after";
  self->clear();
  if (before) before->clear();
  if (after) after->clear();
  // Kept per thread to reuse its memory between calls. The loop below reads it while matching, so
  // nothing called from there may enter CollectAll() again on the same thread.
  thread_local std::vector<size_t> candidates;
  candidates.clear();
  AddCandidates(&everywhere_, &candidates);
  auto find = [](const Buckets& buckets, const std::string& key) {
    auto it = buckets.find(key);
    return it == buckets.end() ? nullptr : &it->second;
  };
  if (!by_tag_.empty()) {
    // Outside the HTML namespace a local name can hold capitals: `linearGradient` is looked up as
    // `lineargradient`. The bucket only proposes; MatchesAt() decides.
    AddCandidates(find(by_tag_, element.IsHTMLNamespace()
                                    ? element.localName()
                                    : Lower(element.localName())),
                  &candidates);
  }
  if (!by_id_.empty()) {
    if (const std::string* id = element.FastGetAttribute("id"))
      AddCandidates(find(by_id_, *id), &candidates);
  }
  if (!by_class_.empty()) {
    for (const std::string& c : element.ClassNames())
      AddCandidates(find(by_class_, c), &candidates);
  }
  // A class listed twice brings its bucket in twice; without this step its entries would be
  // matched and returned twice.
  std::sort(candidates.begin(), candidates.end());
  candidates.erase(std::unique(candidates.begin(), candidates.end()),
                   candidates.end());
  for (size_t index : candidates) {
    const Entry& entry = entries_[index];
    std::vector<const Entry*>* out = self;
    if (!entry.pseudo_element.empty()) {
      // The list chosen may itself be null when the caller did not ask for that pseudo-element,
      // and such entries are skipped too.
      out = entry.pseudo_element == kBefore  ? before
            : entry.pseudo_element == kAfter ? after
                                             : nullptr;
      // Other pseudo-elements (::marker, ::placeholder...) are not styled.
      if (!out) continue;
    }
    // Checked before matching, so a rule whose media fails leaves no dynamic check. When its media
    // later holds, SetMediaValues() reports that, not DynamicMatchChanged().
    if (!Applies(*entry.rule)) continue;
    bool matched = entry.rule->selectors->MatchesAt(
        entry.selector, element,
        entry.pseudo_element.empty() ? nullptr : &entry.pseudo_element);
    // Recorded for failures as well as matches, since a selector that fails now, such as one with
    // :hover, may match later.
    if (entry.dynamic && checks) checks->push_back({&entry, matched});
    if (matched) out->push_back(&entry);
  }
  for (std::vector<const Entry*>* out : {self, before, after}) {
    if (out) std::stable_sort(out->begin(), out->end(), NormalBefore);
  }
}

// With layer ranks 0, 1 and 2, normal declarations apply as 0, 1, 2 and important ones as 2, 1, 0,
// so rank 0 comes last and wins. Within a layer, specificity and order still rise.
void StyleCascade::OrderForImportant(std::vector<const Entry*>* matched) {
  std::stable_sort(matched->begin(), matched->end(),
                   [](const Entry* a, const Entry* b) {
                     if (a->rule->layer_rank != b->rule->layer_rank)
                       return a->rule->layer_rank > b->rule->layer_rank;
                     if (a->specificity != b->specificity)
                       return a->specificity < b->specificity;
                     return a->order < b->order;
                   });
}

// Matches each recorded selector again and stops at the first result that differs; with no checks
// the answer is false. The checks have to come from this cascade while it is alive.
bool StyleCascade::DynamicMatchChanged(
    const Element& element, const std::vector<DynamicCheck>& checks) const {
  for (const DynamicCheck& check : checks) {
    const Entry& entry = *check.entry;
    bool now = entry.rule->selectors->MatchesAt(
        entry.selector, element,
        entry.pseudo_element.empty() ? nullptr : &entry.pseudo_element);
    if (now != check.matched) return true;
  }
  return false;
}

const StyleCascade* StyleCascade::Current() {
  return g_current;
}

// Saves the cascade in use before replacing it, so an inner scope can end without losing the outer
// one. The pointer is not owned: the cascade has to outlive the scope.
StyleCascade::Scope::Scope(const StyleCascade* cascade) : previous_(g_current) {
  g_current = cascade;
}

StyleCascade::Scope::~Scope() {
  g_current = previous_;
}

}  // namespace blink
