#ifndef SERVICES_NETWORK_NET_LOG_H_
#define SERVICES_NETWORK_NET_LOG_H_

#include <deque>
#include <memory>
#include <string>

#include "base/memory/weak_ptr.h"
#include "base/values.h"
#include "mojo/public/cpp/bindings/pending_receiver.h"
#include "mojo/public/cpp/bindings/receiver.h"
#include "mojo/public/cpp/system/data_pipe_producer.h"
#include "services/network/public/mojom/network_service.mojom.h"

namespace network {

class NetLogExporter;

// The event log of one network context: loads report their steps here and
// every running exporter writes those its capture mode allows.
class NetLog {
 public:
  enum class Phase { kNone = 0, kBegin = 1, kEnd = 2 };

  NetLog();
  NetLog(const NetLog&) = delete;
  NetLog& operator=(const NetLog&) = delete;
  ~NetLog();

  void CreateExporter(mojo::PendingReceiver<mojom::NetLogExporter> receiver);

  bool IsCapturing() const { return !exporters_.empty(); }
  // A fresh id for the source (a load) that events are about.
  uint32_t NextSourceId() { return ++last_source_id_; }
  // `params` may hold sensitive values under "sensitive" keys (headers with
  // cookies or credentials); only the modes that include them write them.
  void AddEvent(const char* type, uint32_t source_id, Phase phase,
                base::Value::Dict params);

 private:
  friend class NetLogExporter;
  void Remove(NetLogExporter* exporter);

  uint32_t last_source_id_ = 0;
  std::deque<std::unique_ptr<NetLogExporter>> exporters_;
};

}  // namespace network

#endif  // SERVICES_NETWORK_NET_LOG_H_
