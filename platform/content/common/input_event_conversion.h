#ifndef CONTENT_COMMON_INPUT_EVENT_CONVERSION_H_
#define CONTENT_COMMON_INPUT_EVENT_CONVERSION_H_

#include <memory>

#include "blink/public/common/input/web_input_event.h"
#include "blink/public/mojom/widget/frame_widget.mojom.h"

namespace content {

// The page's input records as they travel between browser and renderer.
blink::mojom::InputEventPtr InputEventToMojom(
    const blink::WebInputEvent& event);
// Null for a record of no kind the page takes.
std::unique_ptr<blink::WebInputEvent> InputEventFromMojom(
    const blink::mojom::InputEvent& event);

}  // namespace content

#endif  // CONTENT_COMMON_INPUT_EVENT_CONVERSION_H_
