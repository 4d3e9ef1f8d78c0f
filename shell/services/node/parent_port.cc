/*
 * Exposes the utility process's channel to its parent as a script object. Initialize wraps the
 * port in a paused connector, and Start lets messages flow through Accept to the wrapper's
 * listeners. PostMessage serializes a value and sends it the other way. The C++ object and its
 * wrapper both last as long as the process; before Initialize and after Close the script methods
 * do nothing with the channel.
 */
#include "shell/services/node/parent_port.h"

#include <utility>

#include "base/functional/bind.h"
#include "base/task/single_thread_task_runner.h"
#include "gin/arguments.h"
#include "gin/object_template_builder.h"
#include "mojo/public/cpp/bindings/transferable_message.h"
#include "shell/common/api/message_port.h"
#include "shell/common/gin_helper/dictionary.h"
#include "shell/common/node_bindings.h"
#include "shell/common/node_includes.h"
#include "shell/common/v8_value_serializer.h"

namespace kestrune {

gin::WrapperInfo ParentPort::kWrapperInfo = {gin::kEmbedderNativeGin};

namespace {

// The singleton's wrapper stays alive with the process, whatever the
// script holds.
v8::Global<v8::Object>& Wrapper() {
  // Allocated and never freed, so no static destructor touches a V8 handle at process exit.
  static v8::Global<v8::Object>* wrapper = new v8::Global<v8::Object>();
  return *wrapper;
}

}  // namespace

// static
ParentPort* ParentPort::GetInstance() {
  static ParentPort* instance = new ParentPort();
  return instance;
}

// static
gin::Handle<ParentPort> ParentPort::Create(v8::Isolate* isolate) {
  gin::Handle<ParentPort> handle = gin::CreateHandle(isolate, GetInstance());
  // Gin deletes a wrapped object once its wrapper is collected. This strong handle prevents that
  // for the singleton and needs to be set only once.
  if (!handle.IsEmpty() && Wrapper().IsEmpty())
    Wrapper().Reset(isolate, handle.ToV8().As<v8::Object>());
  return handle;
}

ParentPort::ParentPort() = default;
ParentPort::~ParentPort() = default;

void ParentPort::Initialize(mojo::MessagePortDescriptor port) {
  port_ = std::move(port);
  connector_ = std::make_unique<mojo::Connector>(
      port_.TakeHandleToEntangleWithEmbedder(),
      mojo::Connector::SINGLE_THREADED_SEND,
      base::SingleThreadTaskRunner::GetCurrentDefault(), "parent port");
  // Messages that arrive before the script calls start() wait instead of being emitted with no
  // listener attached.
  connector_->PauseIncomingMethodCallProcessing();
  connector_->set_incoming_receiver(this);
  // Each message is emitted in a callback scope of its own.
  connector_->set_dispatch_when_readable(true);
  // Unretained holds because the singleton is never destroyed.
  connector_->set_connection_error_handler(
      base::BindOnce(&ParentPort::Close, base::Unretained(this)));
}

// Blocks until outgoing messages are written. NodeService calls it on exit, before it closes its
// own connection with the exit code.
void ParentPort::FlushOutgoing() {
  if (IsOpen())
    connector_->FlushOutgoingBlocking();
}

bool ParentPort::IsOpen() const {
  return connector_ && connector_->is_valid();
}

void ParentPort::Close() {
  if (!IsOpen())
    return;
  // The descriptor lent its handle to the connector and must get it back before it is reset. The
  // IsOpen check above makes a repeated Close harmless.
  port_.GiveDisentangledHandle(connector_->PassMessagePipe());
  connector_.reset();
  port_.Reset();
}

void ParentPort::PostMessage(gin::Arguments* args) {
  v8::Local<v8::Value> value;
  // A call without arguments throws, whereas posting on a closed port is silently ignored.
  if (!args->GetNext(&value)) {
    args->ThrowError();
    return;
  }
  if (!IsOpen())
    return;
  mojo::TransferableMessage message;
  if (!SerializeV8Value(args->isolate(), value, &message))
    return;
  // The value's getters ran meanwhile.
  if (IsOpen())
    MessagePort::SendMessage(args->isolate(), connector_.get(),
                             std::move(message), {});
}

void ParentPort::Start() {
  if (IsOpen())
    connector_->ResumeIncomingMethodCallProcessing();
}

void ParentPort::Pause() {
  if (IsOpen())
    connector_->PauseIncomingMethodCallProcessing();
}

// Returning false reports a malformed message to the connector as an error. A well-formed message
// that cannot be emitted, for want of an isolate or a wrapper, is dropped with true, which keeps
// the channel open.
bool ParentPort::Accept(mojo::Message* message) {
  mojo::TransferableMessage transferable;
  if (!mojo::DeserializeTransferableMessage(message, &transferable))
    return false;
  v8::Isolate* isolate = v8::Isolate::TryGetCurrent();
  if (!isolate)
    return true;
  v8::HandleScope handle_scope(isolate);
  v8::Local<v8::Object> wrapper;
  if (!GetWrapper(isolate).ToLocal(&wrapper))
    return true;
  MessagePort::EmitMessage(isolate, wrapper, std::move(transferable));
  return true;
}

gin::ObjectTemplateBuilder ParentPort::GetObjectTemplateBuilder(
    v8::Isolate* isolate) {
  return gin::Wrappable<ParentPort>::GetObjectTemplateBuilder(isolate)
      .SetMethod("postMessage", &ParentPort::PostMessage)
      .SetMethod("start", &ParentPort::Start)
      .SetMethod("pause", &ParentPort::Pause);
}

const char* ParentPort::GetTypeName() {
  return "ParentPort";
}

}  // namespace kestrune

namespace {

// Each call to createParentPort returns a handle to the same singleton, so scripts share one port
// and one paused state.
void Initialize(v8::Local<v8::Object> exports,
                v8::Local<v8::Value> unused,
                v8::Local<v8::Context> context,
                void* priv) {
  gin_helper::Dictionary dict(context->GetIsolate(), exports);
  dict.SetMethod("createParentPort", &kestrune::ParentPort::Create);
}

}  // namespace

KESTRUNE_LINKED_MODULE_CONTEXT_AWARE(kestrune_utility_parent_port, Initialize)
