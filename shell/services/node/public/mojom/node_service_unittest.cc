/*
 * Tests the Initialize message at three levels: its exact bytes, a full trip over a pipe, and the
 * refusal of incomplete or altered messages. MakeParams fills a parameter set from a Peers object,
 * which keeps the opposite ends so that a test can check that a received endpoint still leads
 * somewhere. The byte and validation tests catch the proxy's message in a recorder and need no
 * task environment. The pipe tests use a real Remote and Receiver with a run loop, and
 * FakeNodeService keeps what arrives.
 */
#include "shell/services/node/public/mojom/node_service.mojom.h"

#include <string.h>

#include <string>
#include <vector>

#include "base/functional/bind.h"
#include "base/run_loop.h"
#include "base/test_support/task_environment.h"
#include "gtest/gtest.h"
#include "mojo/public/cpp/bindings/lib/validation_context.h"
#include "mojo/public/cpp/bindings/receiver.h"
#include "mojo/public/cpp/bindings/remote.h"
#include "mojo/public/cpp/bindings/test_support/test_util.h"
#include "mojo/public/cpp/system/message_pipe.h"

namespace node {
namespace mojom {
namespace {

using mojo::test::ReadPayloadAt;

// The Initialize message as the proxy sends it.
mojo::Message BuildNodeServiceInitializeMessage(NodeServiceParamsPtr params) {
  // The recorder stands in for the pipe: the proxy sends into it at once, so the message can be
  // taken right after the call.
  mojo::test::MessageRecorder recorder;
  NodeServiceProxy(&recorder).Initialize(std::move(params));
  return recorder.TakeMessage();
}

// Holds both ends at first; MakeParams moves one end of each pair out. It has to outlive the
// checks, since destroying it closes the ends that are left.
struct Peers {
  mojo::MessagePortDescriptorPair port;
  mojo::MessagePipe loader;
  mojo::MessagePipe resolver;
};

// Uses up one end of each pair in peers, so every call needs a fresh Peers. The versions 2 and 5
// differ so that a swap of the two remotes, or a lost version, shows up in the checks.
NodeServiceParamsPtr MakeParams(Peers& peers,
                                std::vector<std::string> args,
                                std::vector<std::string> exec_args) {
  auto params = std::make_unique<NodeServiceParams>();
  params->script = base::FilePath("/app/main.mjs");
  params->args = std::move(args);
  params->exec_args = std::move(exec_args);
  params->port = peers.port.TakePort1();
  params->url_loader_factory =
      mojo::PendingRemote<network::mojom::URLLoaderFactory>(
          std::move(peers.loader.handle0), 2);
  params->host_resolver = mojo::PendingRemote<network::mojom::HostResolver>(
      std::move(peers.resolver.handle0), 5);
  return params;
}

// Walks the payload by hand instead of using the reader, so an error made equally in writing and
// reading cannot cancel out. An encoded pointer is an offset counted from the pointer field
// itself, hence the repeated pattern of field position plus stored value.
TEST(MojoNodeServiceTest, InitializeMessageHasTheWireLayout) {
  Peers peers;
  mojo::Message message = BuildNodeServiceInitializeMessage(
      MakeParams(peers, {"--flag", "value"}, {}));

  EXPECT_EQ(0x00119d7fu, message.name());
  // The same id in decimal: 0x00119d7f is 1154431.
  EXPECT_EQ(1154431u, message.name());
  EXPECT_EQ(0u, message.flags());
  // Port pipe, then the two pending remotes, in field order.
  ASSERT_EQ(3u, message.handles().size());

  // Parameter struct: 16 bytes, offset 8 refers to NodeServiceParams.
  EXPECT_EQ(16u, ReadPayloadAt<uint32_t>(message, 0));
  EXPECT_EQ(0u, ReadPayloadAt<uint32_t>(message, 4));
  // The pointer sits at 8 and stores 8, so the struct starts at 16, directly after the request.
  const size_t params = 8 + ReadPayloadAt<uint64_t>(message, 8);
  EXPECT_EQ(16u, params);

  // NodeServiceParams: 56 bytes, version 0.
  EXPECT_EQ(56u, ReadPayloadAt<uint32_t>(message, params));
  EXPECT_EQ(0u, ReadPayloadAt<uint32_t>(message, params + 4));
  // Handles and versions of the pending remotes at 40/44 and 48/52.
  EXPECT_EQ(1u, ReadPayloadAt<uint32_t>(message, params + 40));
  EXPECT_EQ(2u, ReadPayloadAt<uint32_t>(message, params + 44));
  EXPECT_EQ(2u, ReadPayloadAt<uint32_t>(message, params + 48));
  EXPECT_EQ(5u, ReadPayloadAt<uint32_t>(message, params + 52));

  // script: a 16-byte FilePath whose offset 8 refers to the path string.
  const size_t script =
      params + 8 + ReadPayloadAt<uint64_t>(message, params + 8);
  // The script is the first thing allocated after the 56-byte struct: 16 + 56 puts it at payload
  // offset 72.
  EXPECT_EQ(params + 56, script);
  EXPECT_EQ(16u, ReadPayloadAt<uint32_t>(message, script));
  const size_t path = script + 8 + ReadPayloadAt<uint64_t>(message, script + 8);
  const std::string expected_path = "/app/main.mjs";
  // The size counts the 8-byte header and the characters, without padding or a terminator: 8 + 13
  // = 21 for this path.
  EXPECT_EQ(8u + expected_path.size(), ReadPayloadAt<uint32_t>(message, path));
  EXPECT_EQ(0, memcmp(message.payload() + path + 8, expected_path.data(),
                      expected_path.size()));

  // args: an array of two string references.
  const size_t args =
      params + 16 + ReadPayloadAt<uint64_t>(message, params + 16);
  // Two 8-byte pointers after an 8-byte header make 24 bytes; the element count follows the size
  // at offset 4.
  EXPECT_EQ(8u + 2u * 8u, ReadPayloadAt<uint32_t>(message, args));
  EXPECT_EQ(2u, ReadPayloadAt<uint32_t>(message, args + 4));
  // exec_args: empty, but present (a header-only array, not null).
  ASSERT_NE(0u, ReadPayloadAt<uint64_t>(message, params + 24));
  const size_t exec_args =
      params + 24 + ReadPayloadAt<uint64_t>(message, params + 24);
  EXPECT_EQ(8u, ReadPayloadAt<uint32_t>(message, exec_args));
  EXPECT_EQ(0u, ReadPayloadAt<uint32_t>(message, exec_args + 4));

  // port: a MessagePortDescriptor with the first handle.
  const size_t port =
      params + 32 + ReadPayloadAt<uint64_t>(message, params + 32);
  EXPECT_EQ(32u, ReadPayloadAt<uint32_t>(message, port));
  EXPECT_EQ(0u, ReadPayloadAt<uint32_t>(message, port + 8));
  EXPECT_EQ(1u, ReadPayloadAt<uint64_t>(message, port + 24));
}

// Records the parameters it is given.
class FakeNodeService : public NodeService {
 public:
  // The closure is optional: a test that expects no call leaves it null. The parameters are stored
  // before it runs, so they are there when the loop ends.
  void Initialize(NodeServiceParamsPtr params) override {
    received = std::move(params);
    if (quit)
      std::move(quit).Run();
  }
  NodeServiceParamsPtr received;
  base::OnceClosure quit;
};

TEST(MojoNodeServiceTest, InitializeReachesTheServiceWithWorkingEndpoints) {
  base::test::SingleThreadTaskEnvironment environment;
  FakeNodeService service;
  mojo::Remote<NodeService> remote;
  mojo::Receiver<NodeService> receiver(&service,
                                       remote.BindNewPipeAndPassReceiver());
  base::RunLoop loop;
  service.quit = loop.QuitClosure();

  Peers peers;
  // Taken now, because MakeParams moves port1 out of the pair.
  const base::UnguessableToken port_id = peers.port.port1().id();
  remote->Initialize(MakeParams(peers, {}, {"--inspect"}));
  ASSERT_TRUE(mojo::test::RunWithHangGuard(loop));

  ASSERT_TRUE(service.received);
  NodeServiceParams& params = *service.received;
  EXPECT_EQ("/app/main.mjs", params.script.value());
  EXPECT_TRUE(params.args.empty());
  EXPECT_EQ(std::vector<std::string>{"--inspect"}, params.exec_args);
  EXPECT_EQ(port_id, params.port.id());
  EXPECT_EQ(2u, params.url_loader_factory.version());
  EXPECT_EQ(5u, params.host_resolver.version());

  // Each endpoint still reaches its peer.
  const char ping[] = "ping";
  // Writes from the received end and reads at the end the test kept. This proves the pipe itself
  // was moved, which the id and versions alone would not.
  ASSERT_EQ(MOJO_RESULT_OK, mojo::WriteMessageRaw(params.port.handle().get(),
                                                  ping, sizeof(ping), {}));
  std::vector<uint8_t> bytes;
  std::vector<mojo::ScopedHandle> handles;
  EXPECT_EQ(MOJO_RESULT_OK,
            mojo::ReadMessageRaw(peers.port.port0().handle().get(), &bytes,
                                 &handles));
  // The version was checked above, before PassPipe empties the remote.
  mojo::ScopedMessagePipeHandle loader = params.url_loader_factory.PassPipe();
  ASSERT_EQ(MOJO_RESULT_OK,
            mojo::WriteMessageRaw(loader.get(), ping, sizeof(ping), {}));
  EXPECT_EQ(MOJO_RESULT_OK,
            mojo::ReadMessageRaw(peers.loader.handle1.get(), &bytes, &handles));
}

// The proxy sends incomplete parameters without complaint, so the refusal has to come from the
// validator. Each case removes one endpoint from an otherwise full set, which ties the error to
// that endpoint.
TEST(MojoNodeServiceTest, MissingEndpointsFailValidation) {
  struct Case {
    const char* description;
    void (*strip)(NodeServiceParams&);
    const char* expected_error;
  };
  const Case cases[] = {
      {"no host resolver",
       [](NodeServiceParams& p) { p.host_resolver.reset(); },
       "VALIDATION_ERROR_UNEXPECTED_INVALID_HANDLE"},
      {"no url loader factory",
       [](NodeServiceParams& p) { p.url_loader_factory.reset(); },
       "VALIDATION_ERROR_UNEXPECTED_INVALID_HANDLE"},
      {"no port", [](NodeServiceParams& p) { p.port.Reset(); },
       "VALIDATION_ERROR_UNEXPECTED_INVALID_HANDLE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    Peers peers;
    NodeServiceParamsPtr params = MakeParams(peers, {"a"}, {"b"});
    c.strip(*params);
    mojo::Message message =
        BuildNodeServiceInitializeMessage(std::move(params));
    // A context keeps track of the memory and handles already claimed, so each validation gets its
    // own.
    mojo::internal::ValidationContext context(
        message.payload(), message.payload_num_bytes(),
        message.handles().size(), &message, NodeService::Name_);
    EXPECT_FALSE(NodeService::ValidateRequest_(&message, &context));
    EXPECT_NE(std::string::npos, context.ErrorString().find(c.expected_error))
        << context.ErrorString();
  }

  // The same message with a reply flag, or another id, is refused too.
  Peers peers;
  mojo::Message message =
      BuildNodeServiceInitializeMessage(MakeParams(peers, {}, {}));
  // The method id is still the right one here; otherwise the unknown method error would come first
  // and hide the flag check.
  message.set_flags(mojo::kMessageExpectsResponse);
  mojo::internal::ValidationContext flags_context(
      message.payload(), message.payload_num_bytes(), message.handles().size(),
      &message, NodeService::Name_);
  EXPECT_FALSE(NodeService::ValidateRequest_(&message, &flags_context));
  EXPECT_EQ(mojo::internal::VALIDATION_ERROR_MESSAGE_HEADER_INVALID_FLAGS,
            flags_context.error());
  // Clears the flag again so that the id, one above the real one, is the only thing wrong.
  message.set_flags(0);
  message.mutable_header()->name = 0x00119d80;
  mojo::internal::ValidationContext id_context(
      message.payload(), message.payload_num_bytes(), message.handles().size(),
      &message, NodeService::Name_);
  EXPECT_FALSE(NodeService::ValidateRequest_(&message, &id_context));
  EXPECT_EQ(mojo::internal::VALIDATION_ERROR_MESSAGE_HEADER_UNKNOWN_METHOD,
            id_context.error());
}

// The same refusal seen through a bound receiver: the bad message is reported, the pipe closes,
// and the service is never called.
TEST(MojoNodeServiceTest, ReceiverRejectsAMalformedInitialize) {
  base::test::SingleThreadTaskEnvironment environment;
  mojo::test::BadMessageObserver observer;
  FakeNodeService service;
  mojo::Remote<NodeService> remote;
  mojo::Receiver<NodeService> receiver(&service,
                                       remote.BindNewPipeAndPassReceiver());
  base::RunLoop loop;
  // No call reaches the service, so the disconnect is what ends the loop.
  remote.set_disconnect_handler(loop.QuitClosure());

  Peers peers;
  NodeServiceParamsPtr params = MakeParams(peers, {}, {});
  params->host_resolver.reset();
  remote->Initialize(std::move(params));
  ASSERT_TRUE(mojo::test::RunWithHangGuard(loop));
  EXPECT_FALSE(service.received);
  ASSERT_EQ(1u, observer.errors().size());
  EXPECT_NE(std::string::npos,
            observer.errors()[0].find("node.mojom.NodeService"));
}

}  // namespace
}  // namespace mojom
}  // namespace node
