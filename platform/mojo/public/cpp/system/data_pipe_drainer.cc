/*
 * Pumps a data pipe into a client: a watcher wakes ReadData(), which reads until the pipe is
 * empty, then waits for the next wake-up, or on closure or failure cancels the watcher and reports
 * completion.
 */
#include "mojo/public/cpp/system/data_pipe_drainer.h"

#include <utility>

#include "base/functional/bind.h"

namespace mojo {

DataPipeDrainer::DataPipeDrainer(Client* client,
                                 ScopedDataPipeConsumerHandle source)
    : client_(client),
      source_(std::move(source)),
      watcher_(FROM_HERE, SimpleWatcher::ArmingPolicy::AUTOMATIC) {
  watcher_.Watch(source_.get(),
                 MOJO_HANDLE_SIGNAL_READABLE | MOJO_HANDLE_SIGNAL_PEER_CLOSED,
                 base::BindRepeating(&DataPipeDrainer::ReadData,
                                     base::Unretained(this)));
}

DataPipeDrainer::~DataPipeDrainer() = default;

void DataPipeDrainer::ReadData(MojoResult) {
  // The client may destroy the drainer inside OnDataAvailable(), so this stack copy is checked
  // before any member is used again.
  base::WeakPtr<DataPipeDrainer> alive = weak_factory_.GetWeakPtr();
  for (;;) {
    char buffer[16384];
    uint32_t num_bytes = sizeof(buffer);
    const MojoResult result =
        source_->ReadData(buffer, &num_bytes, MOJO_READ_DATA_FLAG_NONE);
    if (result == MOJO_RESULT_SHOULD_WAIT)
      return;
    if (result != MOJO_RESULT_OK) {
      watcher_.Cancel();
      client_->OnDataComplete();
      return;
    }
    client_->OnDataAvailable(buffer, num_bytes);
    if (!alive)
      return;
  }
}

}  // namespace mojo
