/*
 * Defines the interface for fetching a chunked body, with the message layouts, proxy and stub that
 * carry it over a message pipe. A caller uses the proxy, itself a ChunkedDataPipeGetter, which
 * writes messages; the stub on the far side feeds them to its sink, the real implementation. The
 * nested aliases and static validators let generic binding code reach these parts from the
 * interface type alone.
 */
#ifndef SERVICES_NETWORK_PUBLIC_MOJOM_CHUNKED_DATA_PIPE_GETTER_H_
#define SERVICES_NETWORK_PUBLIC_MOJOM_CHUNKED_DATA_PIPE_GETTER_H_

#include <stdint.h>

#include <memory>

#include "base/functional/callback.h"
#include "mojo/public/cpp/bindings/lib/bindings_internal.h"
#include "mojo/public/cpp/bindings/lib/validation_context.h"
#include "mojo/public/cpp/bindings/message.h"
#include "mojo/public/cpp/system/data_pipe.h"
#include "services/network/public/mojom/status_and_size_reply.h"

// network.mojom.ChunkedDataPipeGetter: the source of an upload body whose
// size may not be known when the upload starts.
//
//   interface ChunkedDataPipeGetter {
//     // The total size, once known; a non-zero status when the body could
//     // not be produced.
//     GetSize() => (int32 status, uint64 size);
//     // Writes the body into `pipe`, from the start.
//     StartReading(handle<data_pipe_producer> pipe);
//   };

namespace network {
namespace mojom {

namespace internal {

// These numbers go into each message and are compared on arrival, so both ends must agree on them;
// changing one breaks a peer built with the old value.
inline constexpr uint32_t kChunkedDataPipeGetter_GetSize_Name = 0;
inline constexpr uint32_t kChunkedDataPipeGetter_StartReading_Name = 1;

struct ChunkedDataPipeGetter_GetSize_Params_Data {
  mojo::internal::StructHeader header;
  static bool Validate(const void* data,
                       mojo::internal::ValidationContext* context);
};

struct ChunkedDataPipeGetter_StartReading_Params_Data {
  mojo::internal::StructHeader header;
  mojo::internal::Handle_Data pipe;
  // After an 8-byte header and a 4-byte handle, this fills the struct from 12 to 16 bytes, a
  // multiple of eight.
  uint32_t padding;
  static bool Validate(const void* data,
                       mojo::internal::ValidationContext* context);
};

}  // namespace internal

// Declared early for the Proxy_ and Stub_ aliases in the interface, which the proxy in turn needs
// complete as its base class.
class ChunkedDataPipeGetterProxy;
class ChunkedDataPipeGetterStub;

class ChunkedDataPipeGetter {
 public:
  static constexpr char Name_[] = "network.mojom.ChunkedDataPipeGetter";
  static constexpr uint32_t Version_ = 0;
  using Proxy_ = ChunkedDataPipeGetterProxy;
  using Stub_ = ChunkedDataPipeGetterStub;
  static bool ValidateRequest_(mojo::Message* message,
                               mojo::internal::ValidationContext* context);
  static bool ValidateResponse_(mojo::Message* message,
                                mojo::internal::ValidationContext* context);

  using GetSizeCallback = internal::StatusAndSizeCallback;

  virtual ~ChunkedDataPipeGetter() = default;

  virtual void GetSize(GetSizeCallback callback) = 0;
  // Ownership of the producer handle passes to the implementation, and the caller gets no reply.
  virtual void StartReading(mojo::ScopedDataPipeProducerHandle pipe) = 0;
};

class ChunkedDataPipeGetterProxy : public ChunkedDataPipeGetter {
 public:
  explicit ChunkedDataPipeGetterProxy(
      mojo::MessageReceiverWithResponder* receiver);

  void GetSize(GetSizeCallback callback) override;
  void StartReading(mojo::ScopedDataPipeProducerHandle pipe) override;

 private:
  // Not owned; each call goes through it, so it must outlive the proxy's use.
  mojo::MessageReceiverWithResponder* const receiver_;
};

class ChunkedDataPipeGetterStub
    : public mojo::MessageReceiverWithResponderStatus {
 public:
  ChunkedDataPipeGetterStub() = default;
  // The sink is borrowed and must stay alive while messages can arrive. While it is null, both
  // Accept methods return false.
  void set_sink(ChunkedDataPipeGetter* sink) { sink_ = sink; }
  ChunkedDataPipeGetter* sink() const { return sink_; }

  bool Accept(mojo::Message* message) override;
  bool AcceptWithResponder(
      mojo::Message* message,
      std::unique_ptr<mojo::MessageReceiverWithStatus> responder) override;

 private:
  ChunkedDataPipeGetter* sink_ = nullptr;
};

}  // namespace mojom
}  // namespace network

#endif  // SERVICES_NETWORK_PUBLIC_MOJOM_CHUNKED_DATA_PIPE_GETTER_H_
