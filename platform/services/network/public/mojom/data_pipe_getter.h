#ifndef SERVICES_NETWORK_PUBLIC_MOJOM_DATA_PIPE_GETTER_H_
#define SERVICES_NETWORK_PUBLIC_MOJOM_DATA_PIPE_GETTER_H_

#include <stdint.h>

#include <memory>

#include "base/functional/callback.h"
#include "mojo/public/cpp/bindings/lib/bindings_internal.h"
#include "mojo/public/cpp/bindings/lib/validation_context.h"
#include "mojo/public/cpp/bindings/message.h"
#include "mojo/public/cpp/bindings/pending_receiver.h"
#include "mojo/public/cpp/system/data_pipe.h"
#include "services/network/public/mojom/status_and_size_reply.h"

// network.mojom.DataPipeGetter: the source of an upload body of known size
// (a blob), which can be read more than once and shared by cloning.
//
//   interface DataPipeGetter {
//     // Writes the whole body into `pipe`; replies with a status (0 for
//     // success) and the size once known.
//     Read(handle<data_pipe_producer> pipe) => (int32 status, uint64 size);
//     Clone(pending_receiver<DataPipeGetter> receiver);
//   };

namespace network {
namespace mojom {

namespace internal {

inline constexpr uint32_t kDataPipeGetter_Read_Name = 0;
inline constexpr uint32_t kDataPipeGetter_Clone_Name = 1;

// Read's request and Clone's: one handle.
struct DataPipeGetter_Handle_Params_Data {
  mojo::internal::StructHeader header;
  mojo::internal::Handle_Data handle;
  uint32_t padding;
  static bool Validate(const void* data,
                       mojo::internal::ValidationContext* context);
};

}  // namespace internal

class DataPipeGetterProxy;
class DataPipeGetterStub;

class DataPipeGetter {
 public:
  static constexpr char Name_[] = "network.mojom.DataPipeGetter";
  static constexpr uint32_t Version_ = 0;
  using Proxy_ = DataPipeGetterProxy;
  using Stub_ = DataPipeGetterStub;
  static bool ValidateRequest_(mojo::Message* message,
                               mojo::internal::ValidationContext* context);
  static bool ValidateResponse_(mojo::Message* message,
                                mojo::internal::ValidationContext* context);

  using ReadCallback = internal::StatusAndSizeCallback;

  virtual ~DataPipeGetter() = default;

  virtual void Read(mojo::ScopedDataPipeProducerHandle pipe,
                    ReadCallback callback) = 0;
  virtual void Clone(mojo::PendingReceiver<DataPipeGetter> receiver) = 0;
};

class DataPipeGetterProxy : public DataPipeGetter {
 public:
  explicit DataPipeGetterProxy(mojo::MessageReceiverWithResponder* receiver);

  void Read(mojo::ScopedDataPipeProducerHandle pipe,
            ReadCallback callback) override;
  void Clone(mojo::PendingReceiver<DataPipeGetter> receiver) override;

 private:
  mojo::MessageReceiverWithResponder* const receiver_;
};

class DataPipeGetterStub : public mojo::MessageReceiverWithResponderStatus {
 public:
  DataPipeGetterStub() = default;
  void set_sink(DataPipeGetter* sink) { sink_ = sink; }
  DataPipeGetter* sink() const { return sink_; }

  bool Accept(mojo::Message* message) override;
  bool AcceptWithResponder(
      mojo::Message* message,
      std::unique_ptr<mojo::MessageReceiverWithStatus> responder) override;

 private:
  DataPipeGetter* sink_ = nullptr;
};

}  // namespace mojom
}  // namespace network

#endif  // SERVICES_NETWORK_PUBLIC_MOJOM_DATA_PIPE_GETTER_H_
