#ifndef UI_BASE_ACCELERATORS_ACCELERATOR_TARGET_H_
#define UI_BASE_ACCELERATORS_ACCELERATOR_TARGET_H_

#include "ui/base/accelerators/accelerator.h"

namespace ui {

// Something a keyboard shortcut can be registered for.
class AcceleratorTarget {
 public:
  // Runs the shortcut; true when it was handled (later targets of the same
  // shortcut are then not asked).
  virtual bool AcceleratorPressed(const Accelerator& accelerator) = 0;
  // False while the target does not take shortcuts.
  virtual bool CanHandleAccelerators() const = 0;

 protected:
  virtual ~AcceleratorTarget() = default;
};

}  // namespace ui

#endif  // UI_BASE_ACCELERATORS_ACCELERATOR_TARGET_H_
