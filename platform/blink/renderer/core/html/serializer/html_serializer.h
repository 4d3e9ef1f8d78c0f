#ifndef BLINK_RENDERER_CORE_HTML_SERIALIZER_HTML_SERIALIZER_H_
#define BLINK_RENDERER_CORE_HTML_SERIALIZER_HTML_SERIALIZER_H_

#include <string>

namespace blink {

class Node;

// The HTML fragment serialization algorithm (innerHTML's getter), over the
// children of `node`; template contents included. Iterative.
std::string SerializeChildren(const Node& node);
// outerHTML: the node itself and its subtree.
std::string SerializeNode(const Node& node);

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_HTML_SERIALIZER_HTML_SERIALIZER_H_
