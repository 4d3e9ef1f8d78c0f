#ifndef BLINK_RENDERER_BINDINGS_CORE_DOM_WRAPPER_WORLD_H_
#define BLINK_RENDERER_BINDINGS_CORE_DOM_WRAPPER_WORLD_H_

#include <memory>
#include <string>

#include "v8.h"

namespace blink {

struct WrapperEntry;

// A script world: a set of contexts (one per frame) with their own globals,
// prototypes and wrappers. World 0 is each frame's main world (the page's
// own scripts); others are isolated worlds made on request (999 for the
// framework's preloads, 1048576 and up for extensions). One wrapper per
// engine object per world; wrappers never cross worlds.
class DOMWrapperWorld {
 public:
  static constexpr int kMainWorldId = 0;

  int id() const { return id_; }
  bool IsMainWorld() const { return id_ == kMainWorldId; }
  // The human-readable name (shown in context lists by tools).
  const std::string& name() const { return name_; }
  void set_name(std::string name) { name_ = std::move(name); }

  // The wrappers made in this world (an intrusive list, for teardown).
  WrapperEntry* first_wrapper() const { return first_wrapper_; }
  void AddWrapper(WrapperEntry* entry);
  void RemoveWrapper(WrapperEntry* entry);

 private:
  friend class V8PerIsolateData;
  explicit DOMWrapperWorld(int id) : id_(id) {}

  int id_;
  std::string name_;
  WrapperEntry* first_wrapper_ = nullptr;
};

}  // namespace blink

#endif  // BLINK_RENDERER_BINDINGS_CORE_DOM_WRAPPER_WORLD_H_
