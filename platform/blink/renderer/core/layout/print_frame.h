#ifndef BLINK_RENDERER_CORE_LAYOUT_PRINT_FRAME_H_
#define BLINK_RENDERER_CORE_LAYOUT_PRINT_FRAME_H_

#include <functional>

#include "blink/renderer/core/layout/print_layout.h"

namespace blink {

class LocalFrame;

// Prints the frame's document (see PrintToPdf): "beforeprint" goes to its
// window first and "afterprint" after; the title and URL of the header
// and footer are the document's when `settings` has none. While a
// frame prints, a second request (from a handler of those events) gets
// kAlreadyPrinting.
PrintOutput PrintFrameToPdf(LocalFrame& frame, PrintSettings settings);

// What window.print() of the frame's documents (and of its child frames
// without one of their own) does: the embedder's handler. Without one it
// does nothing.
void SetScriptedPrintHandler(LocalFrame& frame, std::function<void()> handler);
// By address only: the frame may be going.
void ClearScriptedPrintHandler(const LocalFrame* frame);
void RunScriptedPrint(LocalFrame& frame);

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_LAYOUT_PRINT_FRAME_H_
