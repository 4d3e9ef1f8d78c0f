/*
 * Links and unlinks wrapper entries in a doubly linked list threaded through the entries
 * themselves, newest first.
 */
#include "blink/renderer/bindings/core/dom_wrapper_world.h"

#include "blink/renderer/bindings/core/wrapper_store.h"

namespace blink {

void DOMWrapperWorld::AddWrapper(WrapperEntry* entry) {
  entry->world_prev = nullptr;
  entry->world_next = first_wrapper_;
  if (first_wrapper_)
    first_wrapper_->world_prev = entry;
  first_wrapper_ = entry;
}

void DOMWrapperWorld::RemoveWrapper(WrapperEntry* entry) {
  if (entry->world_prev)
    entry->world_prev->world_next = entry->world_next;
  else if (first_wrapper_ == entry)
    first_wrapper_ = entry->world_next;
  if (entry->world_next)
    entry->world_next->world_prev = entry->world_prev;
  // With the links null and the entry no longer the head, removing it again changes nothing.
  entry->world_prev = entry->world_next = nullptr;
}

}  // namespace blink
