#ifndef MOJO_PUBLIC_CPP_SYSTEM_DATA_PIPE_DRAINER_H_
#define MOJO_PUBLIC_CPP_SYSTEM_DATA_PIPE_DRAINER_H_

#include <cstddef>

#include "mojo/public/cpp/system/data_pipe.h"
#include "mojo/public/cpp/system/simple_watcher.h"

namespace mojo {

// Reads a data pipe to its end on the thread it was made on, handing each
// piece to its client as it comes. The client hears OnDataComplete once,
// when the producer closed and all was read (or the pipe failed); the
// drainer may be destroyed from either callback.
class DataPipeDrainer {
 public:
  class Client {
   public:
    virtual void OnDataAvailable(const void* data, size_t num_bytes) = 0;
    virtual void OnDataComplete() = 0;

   protected:
    virtual ~Client() = default;
  };

  DataPipeDrainer(Client* client, ScopedDataPipeConsumerHandle source);
  DataPipeDrainer(const DataPipeDrainer&) = delete;
  DataPipeDrainer& operator=(const DataPipeDrainer&) = delete;
  ~DataPipeDrainer();

 private:
  void ReadData(MojoResult result);

  Client* const client_;
  ScopedDataPipeConsumerHandle source_;
  SimpleWatcher watcher_;
  base::WeakPtrFactory<DataPipeDrainer> weak_factory_{this};
};

}  // namespace mojo

#endif  // MOJO_PUBLIC_CPP_SYSTEM_DATA_PIPE_DRAINER_H_
