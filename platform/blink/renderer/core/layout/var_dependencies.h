#ifndef BLINK_RENDERER_CORE_LAYOUT_VAR_DEPENDENCIES_H_
#define BLINK_RENDERER_CORE_LAYOUT_VAR_DEPENDENCIES_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace blink {

// The custom properties an element's declarations read through var(),
// split by what a change of them redoes: painting only (colors,
// backgrounds, shadows...) or layout too. A change of a custom property
// restyles only the elements that read it (and lays out only when one of
// them reads it for layout).
class VarDependencies {
 public:
  // Notes the var()s of `declarations` (a declaration block).
  void Add(std::string_view declarations);
  // Notes what `other` notes too.
  void Add(const VarDependencies& other);
  void Clear();
  bool empty() const { return paint_.empty() && layout_.empty() && !all_; }

  enum class Reads { kNone, kPaint, kLayout };
  // How much the element reads of the custom properties `names` (their
  // ids, InternPropertyName).
  Reads Of(const std::vector<uint32_t>& names) const;

 private:
  std::vector<uint32_t> paint_;
  std::vector<uint32_t> layout_;
  // Some name could not be kept: every change counts, for layout.
  bool all_ = false;
};

// Whether a declaration of `property` (lower case) only changes pixels,
// never a box's size or place.
bool IsPaintOnlyProperty(std::string_view property);

// When the declaration blocks `before` and `after` differ only in custom
// properties (set, changed or removed): their names into `names`, and
// true. False when anything else differs too.
bool DifferOnlyInCustomProperties(const std::string& before,
                                  const std::string& after,
                                  std::vector<std::string>* names);

// The `--name: value` declarations of a declaration block, in order.
std::string CustomDeclarations(std::string_view declarations);

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_LAYOUT_VAR_DEPENDENCIES_H_
