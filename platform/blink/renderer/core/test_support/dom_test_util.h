#ifndef BLINK_RENDERER_CORE_TEST_SUPPORT_DOM_TEST_UTIL_H_
#define BLINK_RENDERER_CORE_TEST_SUPPORT_DOM_TEST_UTIL_H_

#include <functional>
#include <string>

#include "base/memory/scoped_refptr.h"
#include "blink/renderer/core/events/event_target.h"

namespace blink {

class Document;
class Event;
class Node;

// The tree in the html5lib test format: one line per node, "| " and two
// spaces per level, elements as <tag> (<svg tag> for foreign ones),
// attributes sorted on their own lines, text in quotes, comments as
// <!-- data -->, template contents under "content".
std::string DumpTree(const Node& root);

// A document parsed from `markup`.
scoped_refptr<Document> ParseTestDocument(const std::string& markup);

// A native listener running a function.
class TestListener : public EventListener {
 public:
  using Function = std::function<void(Event&, EventTarget&)>;
  static scoped_refptr<TestListener> Create(Function function);
  void Invoke(Event& event, EventTarget& current_target) override;

 private:
  explicit TestListener(Function function);
  Function function_;
};

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_TEST_SUPPORT_DOM_TEST_UTIL_H_
