#ifndef BLINK_RENDERER_CORE_XMLHTTPREQUEST_WORKER_XHR_H_
#define BLINK_RENDERER_CORE_XMLHTTPREQUEST_WORKER_XHR_H_

#include "v8.h"

namespace blink {

// Gives a worker's context XMLHttpRequest (with XMLHttpRequestUpload,
// XMLHttpRequestEventTarget and ProgressEvent), asynchronous requests on
// the worker's fetch(), synchronous ones on a load the worker waits for,
// made on first use.
void InstallWorkerXMLHttpRequest(v8::Local<v8::Context> context);

// The native half of a synchronous request (with the worker's fetch).
void WorkerXhrLoadSync(const v8::FunctionCallbackInfo<v8::Value>& info);

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_XMLHTTPREQUEST_WORKER_XHR_H_
