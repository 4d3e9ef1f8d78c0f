#ifndef SHELL_BROWSER_API_KESTRUNE_API_NET_LOG_H_
#define SHELL_BROWSER_API_KESTRUNE_API_NET_LOG_H_

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/files/file.h"
#include "base/memory/scoped_refptr.h"
#include "base/memory/weak_ptr.h"
#include "base/task/sequenced_task_runner.h"
#include "gin/wrappable.h"
#include "mojo/public/cpp/bindings/remote.h"
#include "services/network/public/mojom/network_service.mojom.h"
#include "shell/common/gin_helper/promise.h"
#include "v8.h"

namespace gin {
class Arguments;
}

namespace kestrune {

class KestruneBrowserContext;

namespace api {

// A session's netLog: writes the network service's event log of the
// session's context into a file, one export at a time. UI thread; the file
// is opened and written on a pool sequence.
class NetLog : public gin::Wrappable<NetLog> {
 public:
  static gin::WrapperInfo kWrapperInfo;

  static v8::Local<v8::Value> Create(v8::Isolate* isolate,
                                     KestruneBrowserContext* browser_context);

  NetLog(const NetLog&) = delete;
  NetLog& operator=(const NetLog&) = delete;

  // gin::Wrappable:
  gin::ObjectTemplateBuilder GetObjectTemplateBuilder(
      v8::Isolate* isolate) override;
  const char* GetTypeName() override;

 private:
  class FileSink;
  // An export being stopped: its pipe, its file and the stop's promise.
  struct Stopping {
    Stopping();
    ~Stopping();
    mojo::Remote<network::mojom::NetLogExporter> exporter;
    std::unique_ptr<FileSink> sink;
    std::optional<gin_helper::Promise<void>> promise;
  };

  NetLog(v8::Isolate* isolate, KestruneBrowserContext* browser_context);
  ~NetLog() override;

  v8::Local<v8::Value> StartLogging(gin::Arguments* args);
  v8::Local<v8::Promise> StopLogging(gin::Arguments* args);
  bool IsCurrentlyLogging() const { return exporter_.is_bound(); }

  void OnFileOpened(int32_t capture_mode, uint64_t max_size,
                    std::string constants, std::unique_ptr<base::File> file);
  void OnStartResult(int32_t net_error);
  void OnExporterGone();
  void SettleStart(std::optional<std::string> error);
  void OnStopped(Stopping* stopping, int32_t net_error);
  void DropStoppingSoon(Stopping* stopping);

  v8::Isolate* const isolate_;
  KestruneBrowserContext* const browser_context_;
  mojo::Remote<network::mojom::NetLogExporter> exporter_;
  std::optional<gin_helper::Promise<void>> start_promise_;
  // The file of the export in progress and what drains into it.
  std::unique_ptr<FileSink> sink_;
  std::vector<std::unique_ptr<Stopping>> stopping_;
  scoped_refptr<base::SequencedTaskRunner> file_runner_;
  base::WeakPtrFactory<NetLog> weak_factory_{this};
};

}  // namespace api
}  // namespace kestrune

#endif  // SHELL_BROWSER_API_KESTRUNE_API_NET_LOG_H_
