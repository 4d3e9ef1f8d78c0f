#ifndef SHELL_SERVICES_NODE_PUBLIC_MOJOM_NODE_SERVICE_H_
#define SHELL_SERVICES_NODE_PUBLIC_MOJOM_NODE_SERVICE_H_

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "base/files/file_path.h"
#include "mojo/public/cpp/base/base_types.h"
#include "mojo/public/cpp/bindings/lib/bindings_internal.h"
#include "mojo/public/cpp/bindings/message.h"
#include "mojo/public/cpp/bindings/message_port_descriptor.h"
#include "mojo/public/cpp/bindings/pending_remote.h"
#include "mojo/public/cpp/bindings/transferable_message.h"

// node.mojom.NodeService: the browser process's connection to a utility
// process that runs Node. One message, Initialize, without a reply.

namespace network {
namespace mojom {
class URLLoaderFactory;
class HostResolver;
}  // namespace mojom
}  // namespace network

namespace node {
namespace mojom {

// Everything the utility process needs to start the script.
struct NodeServiceParams {
  NodeServiceParams();
  NodeServiceParams(NodeServiceParams&&);
  NodeServiceParams& operator=(NodeServiceParams&&);
  ~NodeServiceParams();

  base::FilePath script;
  std::vector<std::string> args;
  std::vector<std::string> exec_args;
  // The utility end of the message channel to the parent.
  mojo::MessagePortDescriptor port;
  mojo::PendingRemote<network::mojom::URLLoaderFactory> url_loader_factory;
  mojo::PendingRemote<network::mojom::HostResolver> host_resolver;
};
using NodeServiceParamsPtr = std::unique_ptr<NodeServiceParams>;

namespace internal {

inline constexpr uint32_t kNodeService_Initialize_Name = 0x00119d7f;

struct NodeServiceParams_Data {
  mojo::internal::StructHeader header;
  mojo::internal::Pointer<mojo::internal::FilePath_Data> script;
  mojo::internal::Pointer<mojo::internal::Array_Data<
      mojo::internal::Pointer<mojo::internal::String_Data>>>
      args;
  mojo::internal::Pointer<mojo::internal::Array_Data<
      mojo::internal::Pointer<mojo::internal::String_Data>>>
      exec_args;
  mojo::internal::Pointer<mojo::internal::MessagePortDescriptor_Data> port;
  mojo::internal::Interface_Data url_loader_factory;
  mojo::internal::Interface_Data host_resolver;
  static bool Validate(const void* data,
                       mojo::internal::ValidationContext* context);
};
static_assert(sizeof(NodeServiceParams_Data) == 56);
static_assert(offsetof(NodeServiceParams_Data, script) == 8);
static_assert(offsetof(NodeServiceParams_Data, args) == 16);
static_assert(offsetof(NodeServiceParams_Data, exec_args) == 24);
static_assert(offsetof(NodeServiceParams_Data, port) == 32);
static_assert(offsetof(NodeServiceParams_Data, url_loader_factory) == 40);
static_assert(offsetof(NodeServiceParams_Data, host_resolver) == 48);

struct NodeService_Initialize_Params_Data {
  mojo::internal::StructHeader header;
  mojo::internal::Pointer<NodeServiceParams_Data> params;
  static bool Validate(const void* data,
                       mojo::internal::ValidationContext* context);
};
static_assert(sizeof(NodeService_Initialize_Params_Data) == 16);

}  // namespace internal

class NodeServiceProxy;
class NodeServiceStub;

class NodeService {
 public:
  static constexpr char Name_[] = "node.mojom.NodeService";
  static constexpr uint32_t Version_ = 0;
  using Proxy_ = NodeServiceProxy;
  using Stub_ = NodeServiceStub;
  static bool ValidateRequest_(mojo::Message* message,
                               mojo::internal::ValidationContext* context);
  // The interface has no replies: any response is rejected.
  static bool ValidateResponse_(mojo::Message* message,
                                mojo::internal::ValidationContext* context);

  virtual ~NodeService() = default;

  virtual void Initialize(NodeServiceParamsPtr params) = 0;
};

class NodeServiceProxy : public NodeService {
 public:
  explicit NodeServiceProxy(mojo::MessageReceiverWithResponder* receiver);
  void Initialize(NodeServiceParamsPtr params) override;

 private:
  mojo::MessageReceiverWithResponder* const receiver_;
};

class NodeServiceStub : public mojo::MessageReceiverWithResponderStatus {
 public:
  NodeServiceStub() = default;
  void set_sink(NodeService* sink) { sink_ = sink; }
  NodeService* sink() const { return sink_; }

  bool Accept(mojo::Message* message) override;
  bool AcceptWithResponder(
      mojo::Message* message,
      std::unique_ptr<mojo::MessageReceiverWithStatus> responder) override;

 private:
  NodeService* sink_ = nullptr;
};

// The Initialize message as the proxy sends it.
mojo::Message BuildNodeServiceInitializeMessage(NodeServiceParamsPtr params);
// Reads a validated Initialize message; null when a value does not convert
// (a handle that is not a pipe, an empty port token).
NodeServiceParamsPtr ReadNodeServiceInitializeMessage(mojo::Message* message);

}  // namespace mojom
}  // namespace node

#endif  // SHELL_SERVICES_NODE_PUBLIC_MOJOM_NODE_SERVICE_H_
