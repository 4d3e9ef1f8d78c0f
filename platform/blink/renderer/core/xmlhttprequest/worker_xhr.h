#ifndef BLINK_RENDERER_CORE_XMLHTTPREQUEST_WORKER_XHR_H_
#define BLINK_RENDERER_CORE_XMLHTTPREQUEST_WORKER_XHR_H_

#include "v8.h"

namespace blink {

// Gives a worker's context XMLHttpRequest (with XMLHttpRequestUpload,
// XMLHttpRequestEventTarget and ProgressEvent), asynchronous requests on
// the worker's fetch(), made on first use.
void InstallWorkerXMLHttpRequest(v8::Local<v8::Context> context);

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_XMLHTTPREQUEST_WORKER_XHR_H_
