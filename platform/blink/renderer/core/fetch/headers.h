#ifndef BLINK_RENDERER_CORE_FETCH_HEADERS_H_
#define BLINK_RENDERER_CORE_FETCH_HEADERS_H_

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/memory/scoped_refptr.h"
#include "blink/renderer/platform/bindings/script_wrappable.h"

namespace blink {

class ExceptionState;

// A header list with the web's rules: names are tokens (kept in lower
// case), values have no CR, LF or NUL and lose surrounding whitespace, and
// the guard decides what may change (a request's forbidden headers are
// dropped without error, a response's Set-Cookie too, immutable lists
// throw).
class Headers final : public ScriptWrappable {
 public:
  enum class Guard { kNone, kRequest, kRequestNoCors, kResponse, kImmutable };
  using List = std::vector<std::pair<std::string, std::string>>;

  static scoped_refptr<Headers> Create(Guard guard = Guard::kNone);
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;

  void append(const std::string& name, const std::string& value, ExceptionState& es);
  void remove(const std::string& name, ExceptionState& es);
  std::optional<std::string> get(const std::string& name, ExceptionState& es) const;
  std::vector<std::string> getSetCookie() const;
  bool has(const std::string& name, ExceptionState& es) const;
  void set(const std::string& name, const std::string& value, ExceptionState& es);

  // Sorted by name, values of a name combined (Set-Cookie ones each on
  // its own): what iteration gives.
  List SortedAndCombined() const;
  const List& list() const { return list_; }
  Guard guard() const { return guard_; }
  void SetGuard(Guard guard) { guard_ = guard; }
  // Appends without the guard's checks (what the engine itself knows).
  void AppendUnchecked(const std::string& name, const std::string& value);
  // Copies `other`'s entries through this list's guard.
  void Fill(const Headers& other, ExceptionState& es);

  static bool IsValidName(const std::string& name);
  static bool IsValidValue(const std::string& value);
  static std::string NormalizeValue(const std::string& value);
  static bool IsForbiddenRequestHeader(const std::string& lower_name);
  static bool IsCorsSafelistedResponseHeader(const std::string& lower_name);

 private:
  explicit Headers(Guard guard) : guard_(guard) {}
  // False (with an exception) when the list may not change; also false,
  // silently, when this guard drops the header.
  bool CanChange(const std::string& lower_name, const std::string& value,
                 ExceptionState& es) const;

  Guard guard_;
  List list_;
};

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_FETCH_HEADERS_H_
