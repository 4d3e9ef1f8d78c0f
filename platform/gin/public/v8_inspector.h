/*
 * Declares both sides of the conversation with the engine's inspector. The embedder creates a
 * V8Inspector for an isolate with its V8InspectorClient, reports contexts under a group id, and
 * connects a session to that group. Protocol messages go in through the session's
 * dispatchProtocolMessage(); replies and events come back through the Channel given to connect().
 * The inspector and session are implemented by the library, the client and channel by the
 * embedder.
 */
#ifndef GIN_PUBLIC_V8_INSPECTOR_H_
#define GIN_PUBLIC_V8_INSPECTOR_H_

// The part of V8's inspector (as libnode's V8 10.2 exports it) that the
// protocol agents use. libnode ships no header for it, so the classes are
// declared here with the exact layout and virtual-method order of that
// build: every virtual method keeps its place, including the ones nobody
// here calls or overrides, because the library calls through these tables.

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <vector>

#include "v8.h"

namespace v8_inspector {

// Incomplete here, so it can be handed on by pointer but not created, read or deleted.
class V8StackTrace;
class V8InspectorClient;

// Borrowed characters, Latin-1 (8-bit) or UTF-16.
class StringView {
 public:
  // An empty view counts as 8-bit and has a null pointer, so check the length before reading
  // characters.
  StringView() : is_8bit_(true), length_(0), characters8_(nullptr) {}
  StringView(const uint8_t* characters, size_t length)
      : is_8bit_(true), length_(length), characters8_(characters) {}
  // `length` counts 16-bit units, not bytes or characters: 3 units take 6 bytes, and a character
  // outside the basic plane takes 2 units.
  StringView(const uint16_t* characters, size_t length)
      : is_8bit_(false), length_(length), characters16_(characters) {}

  bool is8Bit() const { return is_8bit_; }
  size_t length() const { return length_; }
  // Neither accessor checks the width; ask is8Bit() first, since the wrong one reinterprets the
  // same pointer.
  const uint8_t* characters8() const { return characters8_; }
  const uint16_t* characters16() const { return characters16_; }

 private:
  // The library reads these fields directly, so their order and types are fixed. On a 64-bit build
  // the flag is at offset 0, the length at 8 and the pointer at 16.
  bool is_8bit_;
  size_t length_;
  union {
    const uint8_t* characters8_;
    const uint16_t* characters16_;
  };
};

// Owns its characters, unlike StringView. A view obtained from string() must not be used after the
// buffer is destroyed.
class StringBuffer {
 public:
  virtual ~StringBuffer() = default;
  virtual StringView string() const = 0;
  static std::unique_ptr<StringBuffer> create(StringView view);
};

// Passed by reference to contextCreated only.
class V8ContextInfo {
 public:
  // `origin` and `auxData` start as empty views and are filled in by the caller before
  // contextCreated(). The views only borrow, so their characters must live through that call.
  V8ContextInfo(v8::Local<v8::Context> context, int context_group_id,
                StringView human_readable_name)
      : context(context),
        contextGroupId(context_group_id),
        humanReadableName(human_readable_name),
        hasMemoryOnConsole(false) {}
  V8ContextInfo(const V8ContextInfo&) = delete;
  V8ContextInfo& operator=(const V8ContextInfo&) = delete;

  v8::Local<v8::Context> context;
  const int contextGroupId;
  StringView humanReadableName;
  StringView origin;
  StringView auxData;
  bool hasMemoryOnConsole;

  // Gives the id under which the inspector knows the context, the same kind of id that
  // contextById() takes.
  static int executionContextId(v8::Local<v8::Context> context);
};

class V8InspectorSession {
 public:
  virtual ~V8InspectorSession() = default;

  class Inspectable {
   public:
    virtual v8::Local<v8::Value> get(v8::Local<v8::Context> context) = 0;
    // Declared after get(), unlike the destructors of the other classes with virtual methods here,
    // which come first; the table depends on this position.
    virtual ~Inspectable() = default;
  };

  virtual void addInspectedObject(std::unique_ptr<Inspectable> object) = 0;
  // Static, so it takes no table entry. It tells whether the engine handles a method itself: true
  // for "Runtime.evaluate", false for "Page.navigate", which the embedder must answer.
  static bool canDispatchMethod(StringView method);
  // The channel's sendResponse() can run before this returns, so the caller must not hold a lock
  // or state that the channel also needs.
  virtual void dispatchProtocolMessage(StringView message) = 0;
  // Not called here; kept for the table's order (their result types are
  // of no use to us, so they are declared opaquely).
  virtual void state_slot() = 0;
  // A class returned by value usually needs a hidden result address, which a `void` declaration
  // does not pass, so calling such a placeholder would misplace its arguments.
  virtual void supportedDomains_slot() = 0;
  virtual void initializeCommandLineAPIScope_slot(int execution_context_id) = 0;
  // Only requests a pause for when script next runs; cancelPauseOnNextStatement() withdraws it.
  // breakProgram() pauses the script that is already running.
  virtual void schedulePauseOnNextStatement(StringView break_reason,
                                            StringView break_details) = 0;
  virtual void cancelPauseOnNextStatement() = 0;
  virtual void breakProgram(StringView break_reason,
                            StringView break_details) = 0;
  virtual void setSkipAllPauses(bool skip) = 0;
  // With true, the paused script is terminated instead of continued.
  virtual void resume(bool terminate_on_resume) = 0;
  virtual void stepOver() = 0;
};

class V8Inspector {
 public:
  class Channel {
   public:
    virtual ~Channel() = default;
    // `call_id` is the id of the request being answered; notifications have none. Ownership of the
    // message passes to the channel.
    virtual void sendResponse(int call_id,
                              std::unique_ptr<StringBuffer> message) = 0;
    virtual void sendNotification(std::unique_ptr<StringBuffer> message) = 0;
    virtual void flushProtocolNotifications() = 0;
  };

  // `client` is a plain pointer and stays the caller's; it must outlive the inspector.
  static std::unique_ptr<V8Inspector> create(v8::Isolate* isolate,
                                             V8InspectorClient* client);
  virtual ~V8Inspector() = default;

  virtual void contextCreated(const V8ContextInfo& info) = 0;
  // Pairs with contextCreated() and must come while the context is still usable.
  virtual void contextDestroyed(v8::Local<v8::Context> context) = 0;
  virtual void resetContextGroup(int context_group_id) = 0;
  virtual v8::MaybeLocal<v8::Context> contextById(int context_id) = 0;
  virtual void uniqueDebuggerId_slot(int context_id) = 0;
  virtual void idleStarted() = 0;
  virtual void idleFinished() = 0;
  // `task` serves only as an identity: the same pointer must be given when the task starts,
  // finishes or is canceled. A recurring task stays known after it finishes, until canceled.
  virtual void asyncTaskScheduled(StringView task_name, void* task,
                                  bool recurring) = 0;
  virtual void asyncTaskCanceled(void* task) = 0;
  virtual void asyncTaskStarted(void* task) = 0;
  virtual void asyncTaskFinished(void* task) = 0;
  virtual void allAsyncTasksCanceled() = 0;
  virtual void storeCurrentStackTrace_slot(StringView description) = 0;
  virtual void externalAsyncTaskStarted_slot(const void* parent) = 0;
  virtual void externalAsyncTaskFinished_slot(const void* parent) = 0;
  // Returns the id that exceptionRevoked() later takes.
  virtual unsigned exceptionThrown(v8::Local<v8::Context> context,
                                   StringView message,
                                   v8::Local<v8::Value> exception,
                                   StringView detailed_message, StringView url,
                                   unsigned line_number, unsigned column_number,
                                   std::unique_ptr<V8StackTrace> stack_trace,
                                   int script_id) = 0;
  virtual void exceptionRevoked(v8::Local<v8::Context> context,
                                unsigned exception_id, StringView message) = 0;
  virtual bool associateExceptionData(v8::Local<v8::Context> context,
                                      v8::Local<v8::Value> exception,
                                      v8::Local<v8::Name> key,
                                      v8::Local<v8::Value> value) = 0;
  // `channel` is not owned and must outlive the session. `state` restores an earlier session's
  // saved state; an empty view starts afresh.
  virtual std::unique_ptr<V8InspectorSession> connect(int context_group_id,
                                                      Channel* channel,
                                                      StringView state) = 0;
};

// What the embedder tells the inspector. Every method has a default; the
// order is the library's.
class V8InspectorClient {
 public:
  virtual ~V8InspectorClient() = default;

  // Called when script pauses. An override should keep handling protocol messages and return only
  // after quitMessageLoopOnPause(); this default returns at once, so the script does not stay
  // paused.
  virtual void runMessageLoopOnPause(int context_group_id) {}
  virtual void quitMessageLoopOnPause() {}
  virtual void runIfWaitingForDebugger(int context_group_id) {}
  virtual void muteMetrics(int context_group_id) {}
  virtual void unmuteMetrics(int context_group_id) {}
  virtual void beginUserGesture() {}
  virtual void endUserGesture() {}
  virtual std::unique_ptr<StringBuffer> serializeToWebDriverValue(
      v8::Local<v8::Value> value, int max_depth) {
    return nullptr;
  }
  virtual std::unique_ptr<StringBuffer> valueSubtype(
      v8::Local<v8::Value> value) {
    return nullptr;
  }
  virtual std::unique_ptr<StringBuffer> descriptionForValueSubtype(
      v8::Local<v8::Context> context, v8::Local<v8::Value> value) {
    return nullptr;
  }
  virtual bool isInspectableHeapObject(v8::Local<v8::Object> object) {
    return true;
  }
  // An empty handle means the group has no default context to offer.
  virtual v8::Local<v8::Context> ensureDefaultContextInGroup(
      int context_group_id) {
    return v8::Local<v8::Context>();
  }
  virtual void beginEnsureAllContextsInGroup(int context_group_id) {}
  virtual void endEnsureAllContextsInGroup(int context_group_id) {}
  virtual void installAdditionalCommandLineAPI(v8::Local<v8::Context> context,
                                               v8::Local<v8::Object> object) {}
  virtual void consoleAPIMessage(int context_group_id,
                                 v8::Isolate::MessageErrorLevel level,
                                 const StringView& message,
                                 const StringView& url, unsigned line_number,
                                 unsigned column_number,
                                 V8StackTrace* stack_trace) {}
  virtual v8::MaybeLocal<v8::Value> memoryInfo(v8::Isolate* isolate,
                                               v8::Local<v8::Context> context) {
    return v8::MaybeLocal<v8::Value>();
  }
  virtual void consoleTime(const StringView& title) {}
  virtual void consoleTimeEnd(const StringView& title) {}
  virtual void consoleTimeStamp(const StringView& title) {}
  virtual void consoleClear(int context_group_id) {}
  virtual double currentTimeMS() { return 0; }
  typedef void (*TimerCallback)(void*);
  // `data` is passed to the callback and also identifies the timer in cancelTimer().
  virtual void startRepeatingTimer(double interval, TimerCallback callback,
                                   void* data) {}
  virtual void cancelTimer(void* data) {}
  virtual bool canExecuteScripts(int context_group_id) { return true; }
  virtual void maxAsyncCallStackDepthChanged(int depth) {}
  virtual std::unique_ptr<StringBuffer> resourceNameToUrl(
      const StringView& resource_name) {
    return nullptr;
  }
  virtual int64_t generateUniqueId() { return 0; }
  virtual void dispatchError(v8::Local<v8::Context> context,
                             v8::Local<v8::Message> message,
                             v8::Local<v8::Value> exception) {}
};

}  // namespace v8_inspector

#endif  // GIN_PUBLIC_V8_INSPECTOR_H_
