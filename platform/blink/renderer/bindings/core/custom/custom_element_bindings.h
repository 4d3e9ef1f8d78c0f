#ifndef BLINK_RENDERER_BINDINGS_CORE_CUSTOM_CUSTOM_ELEMENT_BINDINGS_H_
#define BLINK_RENDERER_BINDINGS_CORE_CUSTOM_CUSTOM_ELEMENT_BINDINGS_H_

#include <string>

#include "base/memory/scoped_refptr.h"
#include "v8.h"

namespace blink {

class Document;
class Element;
class ExceptionState;

// document.createElement(name, {is}): a defined autonomous custom element
// is constructed at once (running its constructor); others are created
// undefined and upgraded when their definition comes.
scoped_refptr<Element> CreateElementForBindings(v8::Isolate* isolate,
                                                Document& document,
                                                const std::string& name,
                                                const std::string& is,
                                                ExceptionState& es);

}  // namespace blink

#endif  // BLINK_RENDERER_BINDINGS_CORE_CUSTOM_CUSTOM_ELEMENT_BINDINGS_H_
