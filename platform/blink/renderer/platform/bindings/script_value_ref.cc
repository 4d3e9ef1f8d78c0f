/*
 * Keeps every non-empty reference in a doubly linked list per isolate, with the list heads in a
 * thread-local map, so one isolate's values can be visited together. Set links a reference and
 * Clear or Forget unlinks it; between calls a non-null isolate_ means it is linked. A reference
 * must therefore be set and cleared on the same thread.
 */
#include <new>
#include <unordered_map>

#include "blink/renderer/platform/bindings/script_wrappable_visitor.h"

namespace blink {

namespace {

// The set values of each isolate, so they can all be dropped before it
// goes.
std::unordered_map<v8::Isolate*, ScriptValueRef*>& Heads() {
  static thread_local std::unordered_map<v8::Isolate*, ScriptValueRef*> heads;
  return heads;
}

}  // namespace

thread_local void (*ScriptValueRef::stored_barrier)(const ScriptValueRef&) =
    nullptr;

ScriptValueRef::ScriptValueRef(v8::Isolate* isolate, DOMWrapperWorld* world,
                               v8::Local<v8::Value> value) {
  Set(isolate, world, value);
}

ScriptValueRef::~ScriptValueRef() {
  Clear();
}

void ScriptValueRef::Set(v8::Isolate* isolate, DOMWrapperWorld* world,
                         v8::Local<v8::Value> value) {
  Clear();
  if (value.IsEmpty())
    return;
  world_ = world;
  isolate_ = isolate;
  value_.Reset(isolate, value);
  Link();
  if (stored_barrier)
    stored_barrier(*this);
}

void ScriptValueRef::Clear() {
  if (!isolate_)
    return;
  // Unlink looks the list up by isolate_, so it has to run before that field is reset.
  Unlink();
  value_.Reset();
  isolate_ = nullptr;
  world_ = nullptr;
}

void ScriptValueRef::Link() {
  // For an isolate's first value, operator[] creates a null head, which is then filled through
  // this reference.
  ScriptValueRef*& head = Heads()[isolate_];
  next_ = head;
  prev_ = nullptr;
  if (head)
    head->prev_ = this;
  head = this;
}

void ScriptValueRef::Unlink() {
  auto& heads = Heads();
  auto it = heads.find(isolate_);
  if (prev_)
    prev_->next_ = next_;
  else if (it != heads.end())
    it->second = next_;
  if (next_)
    next_->prev_ = prev_;
  prev_ = next_ = nullptr;
  if (it != heads.end() && !it->second)
    heads.erase(it);
}

void ScriptValueRef::Forget() {
  Unlink();
  // An empty reference in place of the stale one; nothing is released.
  new (&value_) v8::TracedReference<v8::Value>();
  isolate_ = nullptr;
  world_ = nullptr;
}

void ScriptValueRef::ForgetUnreported(v8::Isolate* isolate, uint32_t epoch) {
  auto& heads = Heads();
  auto it = heads.find(isolate);
  ScriptValueRef* ref = it == heads.end() ? nullptr : it->second;
  while (ref) {
    // Forget nulls next_ and may erase the map entry, so the successor is read first.
    ScriptValueRef* next = ref->next_;
    if (ref->trace_epoch_ != epoch)
      ref->Forget();
    ref = next;
  }
}

void ScriptValueRef::ClearAllForIsolate(v8::Isolate* isolate) {
  auto& heads = Heads();
  while (true) {
    auto it = heads.find(isolate);
    if (it == heads.end() || !it->second)
      break;
    // Clearing the head moves the next reference up; the last one erases the entry and ends the
    // loop.
    it->second->Clear();
  }
}

}  // namespace blink
