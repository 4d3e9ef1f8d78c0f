/*
 * Gives each renderer hook an empty body, so an embedder overrides just those it needs and the
 * render thread can call the rest at no cost. No state is kept between calls, and frames and
 * contexts passed in are left untouched.
 */
#include "content/public/renderer/content_renderer_client.h"

namespace content {

ContentRendererClient::ContentRendererClient() = default;
ContentRendererClient::~ContentRendererClient() = default;

void ContentRendererClient::RenderThreadStarted() {}
// Adds nothing to `binders`, so no process-wide interface is offered by default.
void ContentRendererClient::ExposeInterfacesToBrowser(
    mojo::BinderMap* binders) {}
void ContentRendererClient::RenderFrameCreated(RenderFrame* render_frame) {}
void ContentRendererClient::RunScriptsAtDocumentStart(
    RenderFrame* render_frame) {}
void ContentRendererClient::RunScriptsAtDocumentEnd(
    RenderFrame* render_frame) {}
void ContentRendererClient::RunScriptsAtDocumentIdle(
    RenderFrame* render_frame) {}
void ContentRendererClient::WorkerScriptReadyForEvaluationOnWorkerThread(
    v8::Local<v8::Context> context) {}
void ContentRendererClient::WillDestroyWorkerContextOnWorkerThread(
    v8::Local<v8::Context> context) {}

}  // namespace content
