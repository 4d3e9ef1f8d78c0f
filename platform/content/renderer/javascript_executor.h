#ifndef CONTENT_RENDERER_JAVASCRIPT_EXECUTOR_H_
#define CONTENT_RENDERER_JAVASCRIPT_EXECUTOR_H_

#include <map>
#include <string>

#include "content/common/frame.mojom.h"
#include "v8.h"

namespace content {

// Runs the browser's scripts in one frame's main world and answers each
// with its completion value, or what it threw, in structured form. A
// returned promise is answered once it settles. Script results leave the
// renderer as content::V8ValueConverter makes them (functions, symbols and
// undefined become null, cycles null, DOM nodes and other objects their own
// enumerable properties); a thrown Error, whose properties are not
// enumerable, is answered as its text ("TypeError: ...") instead, so that
// the caller learns what went wrong.
class JavaScriptExecutor {
 public:
  using Callback = mojom::Frame::ExecuteJavaScriptCallback;

  // `routing_id` names the frame, so that promise reactions find it again.
  explicit JavaScriptExecutor(int routing_id);
  JavaScriptExecutor(const JavaScriptExecutor&) = delete;
  JavaScriptExecutor& operator=(const JavaScriptExecutor&) = delete;
  ~JavaScriptExecutor();

  void Execute(v8::Local<v8::Context> context,
               const std::u16string& code,
               Callback callback);
  // The main world's context goes with its document: promises still
  // pending in it never settle, so their calls end now (kDocumentGone).
  void ContextReleased();

 private:
  static void OnSettled(const v8::FunctionCallbackInfo<v8::Value>& info);
  void Answer(int request_id,
              mojom::JavaScriptExecutionResultType type,
              v8::Local<v8::Context> context,
              v8::Local<v8::Value> value);

  const int routing_id_;
  int next_request_id_ = 1;
  // Scripts whose promises have not settled yet.
  std::map<int, Callback> pending_;
};

}  // namespace content

#endif  // CONTENT_RENDERER_JAVASCRIPT_EXECUTOR_H_
