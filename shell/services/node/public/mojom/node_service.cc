/*
 * Turns an Initialize call into a mojo message and back. The proxy moves the parameters into a
 * message and hands it to its receiver; at the other end the stub rebuilds the parameters and
 * passes them to its sink. A message must have passed ValidateRequest_ before the stub reads it,
 * because the reader casts the payload and follows its pointers without checks of its own. Pipes
 * travel as handles attached to the message, and the payload holds only their indexes and
 * versions. Reading moves those handles out, so a message can be read only once.
 */
#include "shell/services/node/public/mojom/node_service.h"

#include <utility>

#include "mojo/public/cpp/bindings/lib/serialization.h"
#include "mojo/public/cpp/bindings/lib/validation_context.h"
#include "mojo/public/cpp/bindings/lib/validation_util.h"

namespace node {
namespace mojom {

namespace mi = mojo::internal;

NodeServiceParams::NodeServiceParams() = default;
NodeServiceParams::NodeServiceParams(NodeServiceParams&&) = default;
NodeServiceParams& NodeServiceParams::operator=(NodeServiceParams&&) = default;
NodeServiceParams::~NodeServiceParams() = default;

namespace internal {

// static
bool NodeServiceParams_Data::Validate(const void* data,
                                      mi::ValidationContext* context) {
  // Must come first: it checks the header and claims the struct's bytes, and the cast below relies
  // on both.
  if (!mi::ValidateStructHeaderAndClaimMemory(
          data, sizeof(NodeServiceParams_Data), context)) {
    return false;
  }
  const auto* object = static_cast<const NodeServiceParams_Data*>(data);
  // The false in each call means not nullable, so a null pointer or an invalid handle fails. An
  // empty array still passes, since it is encoded as a header with zero elements and not as null.
  // The chain stops at the first failure.
  return mi::ValidateStruct(object->script, false, "script", context) &&
         mi::ValidateArray(object->args, false, mi::ContainerValidateParams(),
                           "args", context) &&
         mi::ValidateArray(object->exec_args, false,
                           mi::ContainerValidateParams(), "exec_args",
                           context) &&
         mi::ValidateStruct(object->port, false, "port", context) &&
         mi::ValidateInterface(object->url_loader_factory, false,
                               "url_loader_factory", context) &&
         mi::ValidateInterface(object->host_resolver, false, "host_resolver",
                               context);
}

// static
bool NodeService_Initialize_Params_Data::Validate(
    const void* data,
    mi::ValidationContext* context) {
  if (!mi::ValidateStructHeaderAndClaimMemory(
          data, sizeof(NodeService_Initialize_Params_Data), context)) {
    return false;
  }
  // Checking params also runs NodeServiceParams_Data::Validate on the nested struct, so this one
  // call covers the whole payload.
  return mi::ValidateStruct(
      static_cast<const NodeService_Initialize_Params_Data*>(data)->params,
      false, "params", context);
}

}  // namespace internal

namespace {

constexpr uint32_t kInitializeIndex = 0;

// Moves one pipe out of the message and joins it with the version sent beside it. On failure, out
// keeps the value it had.
template <typename Interface>
bool TakePendingRemote(mojo::Message* message,
                       const mi::Interface_Data& data,
                       mojo::PendingRemote<Interface>* out) {
  mojo::ScopedMessagePipeHandle pipe =
      mi::TakeMessagePipe(message, data.handle);
  if (!pipe.is_valid())
    return false;
  *out = mojo::PendingRemote<Interface>(std::move(pipe), data.version);
  return true;
}

}  // namespace

// static
bool NodeService::ValidateRequest_(mojo::Message* message,
                                   mi::ValidationContext* context) {
  if (message->name() != internal::kNodeService_Initialize_Name)
    return mi::ReportUnknownMethod(message, context);
  // The flags are checked before the payload: a message that expects a reply, or is one, is
  // refused without looking at its fields.
  return mi::ValidateMessageIsRequestWithoutResponse(message, context) &&
         mi::ValidateMessagePayload<
             internal::NodeService_Initialize_Params_Data>(message, context);
}

// static
bool NodeService::ValidateResponse_(mojo::Message* message,
                                    mi::ValidationContext* context) {
  return mi::ReportUnknownMethod(message, context);
}

mojo::Message BuildNodeServiceInitializeMessage(NodeServiceParamsPtr params) {
  mojo::Message message(internal::kNodeService_Initialize_Name, 0);
  mi::Serializer serializer(&message);
  // The request takes the first 16 bytes of the payload, so the parameter struct allocated next
  // starts at offset 16.
  auto request =
      serializer.AllocateStruct<internal::NodeService_Initialize_Params_Data>();
  auto data = serializer.AllocateStruct<internal::NodeServiceParams_Data>();
  request->params.Set(data.data());

  auto script = mi::SerializeFilePath(params->script, &serializer);
  data->script.Set(script.data());
  auto args = serializer.SerializeStringArray(params->args);
  data->args.Set(args.data());
  auto exec_args = serializer.SerializeStringArray(params->exec_args);
  data->exec_args.Set(exec_args.data());
  // Handles are numbered in the order they are attached: the port gets index 0, the loader factory
  // 1 and the host resolver 2. Moving one of these blocks changes the indexes in the message.
  auto port =
      mi::SerializeMessagePortDescriptor(std::move(params->port), &serializer);
  data->port.Set(port.data());
  // Read before PassPipe, which empties the remote.
  const uint32_t loader_version = params->url_loader_factory.version();
  data->url_loader_factory = serializer.AttachInterface(
      params->url_loader_factory.PassPipe(), loader_version);
  const uint32_t resolver_version = params->host_resolver.version();
  data->host_resolver = serializer.AttachInterface(
      params->host_resolver.PassPipe(), resolver_version);
  return message;
}

NodeServiceParamsPtr ReadNodeServiceInitializeMessage(mojo::Message* message) {
  const auto* request =
      reinterpret_cast<const internal::NodeService_Initialize_Params_Data*>(
          message->payload());
  const internal::NodeServiceParams_Data* data = request->params.Get();
  // Built empty and unbound first, then filled field by field.
  auto params = std::make_unique<NodeServiceParams>();
  params->script = mi::DeserializeFilePath(data->script.Get());
  params->args = mi::DeserializeStringArray(data->args.Get());
  params->exec_args = mi::DeserializeStringArray(data->exec_args.Get());
  // Stops at the first endpoint that does not convert. Endpoints already moved into params are
  // closed when it is destroyed on return, so the caller never gets a partly filled result.
  if (!mi::DeserializeMessagePortDescriptor(data->port.Get(), message,
                                            &params->port) ||
      !TakePendingRemote(message, data->url_loader_factory,
                         &params->url_loader_factory) ||
      !TakePendingRemote(message, data->host_resolver,
                         &params->host_resolver)) {
    return nullptr;
  }
  return params;
}

// The receiver is borrowed, not owned, and has to outlive the proxy.
NodeServiceProxy::NodeServiceProxy(mojo::MessageReceiverWithResponder* receiver)
    : receiver_(receiver) {}

void NodeServiceProxy::Initialize(NodeServiceParamsPtr params) {
  mojo::Message message = BuildNodeServiceInitializeMessage(std::move(params));
  receiver_->Accept(&message);
}

bool NodeServiceStub::Accept(mojo::Message* message) {
  // Without a sink the message is refused before its handles are taken out.
  if (!sink_ || message->name() != internal::kNodeService_Initialize_Name)
    return false;
  NodeServiceParamsPtr params = ReadNodeServiceInitializeMessage(message);
  // Validation passed but a value did not convert, so the failure is reported here under the
  // interface name and method index. The sink is not called.
  if (!params) {
    mi::ReportDeserializationFailure(message, NodeService::Name_,
                                     kInitializeIndex, false);
    return false;
  }
  sink_->Initialize(std::move(params));
  return true;
}

bool NodeServiceStub::AcceptWithResponder(
    mojo::Message* message,
    std::unique_ptr<mojo::MessageReceiverWithStatus> responder) {
  // Initialize has no reply; the validator already refused such a message.
  return false;
}

}  // namespace mojom
}  // namespace node
