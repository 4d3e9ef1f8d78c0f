#ifndef BLINK_RENDERER_CORE_CSS_CSSOM_ADOPTED_SHEET_LIST_H_
#define BLINK_RENDERER_CORE_CSS_CSSOM_ADOPTED_SHEET_LIST_H_

#include <vector>

#include "base/memory/scoped_refptr.h"

namespace blink {

class CSSStyleSheet;

// The sheets a document or shadow root adopted (see css_style_sheet.h).
class AdoptedSheetList {
 public:
  AdoptedSheetList();
  AdoptedSheetList(const AdoptedSheetList&) = delete;
  AdoptedSheetList& operator=(const AdoptedSheetList&) = delete;
  ~AdoptedSheetList();
  void Clear();

  std::vector<scoped_refptr<CSSStyleSheet>> sheets;
};

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_CSS_CSSOM_ADOPTED_SHEET_LIST_H_
