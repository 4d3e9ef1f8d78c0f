#ifndef BLINK_RENDERER_CORE_WORKERS_WORKER_MESSAGE_H_
#define BLINK_RENDERER_CORE_WORKERS_WORKER_MESSAGE_H_

#include <cstdint>
#include <memory>
#include <vector>

#include "base/memory/scoped_refptr.h"
#include "blink/renderer/bindings/core/v8_binding.h"
#include "mojo/public/cpp/bindings/message_port_descriptor.h"
#include "v8.h"

namespace blink {

class DOMWrapperWorld;
class MessageEvent;
class MessagePort;

// A message between a page and one of its workers, in flight from one
// thread (and isolate) to the other: the structured clone of the value,
// the memory of the array buffers it transfers (moved, not copied; the
// sender's buffers are detached) and the channels of the ports it
// transfers. Made on the sending thread, read once on the receiving one.
struct WorkerMessage {
  WorkerMessage();
  WorkerMessage(WorkerMessage&&);
  WorkerMessage& operator=(WorkerMessage&&);
  ~WorkerMessage();

  std::vector<uint8_t> data;
  std::vector<std::shared_ptr<v8::BackingStore>> array_buffers;
  std::vector<mojo::MessagePortDescriptor> ports;
};

// postMessage(message, transfer) and postMessage(message, {transfer}):
// clones `value` in the current context, moving the ArrayBuffers and
// MessagePorts listed in `transfer` (undefined for none). Throws (with
// `context`'s prefix) and returns false when the value cannot be cloned
// or the list is bad (not a sequence, a duplicate, a detached buffer, a
// closed port, a value that is neither).
bool SerializeWorkerMessage(v8::Isolate* isolate, v8::Local<v8::Value> value,
                            v8::Local<v8::Value> transfer,
                            const bindings::ExceptionContext& context,
                            WorkerMessage* out);

// The value of `message` in the current context, with its transferred
// ports made on the current thread (in `ports`, in transfer order). An
// empty handle when the bytes do not read back (a messageerror).
v8::MaybeLocal<v8::Value> DeserializeWorkerMessage(
    v8::Isolate* isolate, WorkerMessage& message,
    std::vector<scoped_refptr<MessagePort>>* ports);

// The event that delivers `message` in the current context: "message"
// with the value in `world` and the ports, or "messageerror" when it does
// not read back.
scoped_refptr<MessageEvent> CreateWorkerMessageEvent(v8::Isolate* isolate,
                                                     DOMWrapperWorld* world,
                                                     WorkerMessage& message);

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_WORKERS_WORKER_MESSAGE_H_
