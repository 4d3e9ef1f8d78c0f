#include "ui/base/accelerators/accelerator.h"

#include <tuple>

namespace ui {

bool Accelerator::operator<(const Accelerator& other) const {
  return std::make_tuple(key_state_, key_code_,
                         modifiers_ & kInterestingFlagsMask) <
         std::make_tuple(other.key_state_, other.key_code_,
                         other.modifiers_ & kInterestingFlagsMask);
}

bool Accelerator::operator==(const Accelerator& other) const {
  return !(*this < other) && !(other < *this);
}

}  // namespace ui
