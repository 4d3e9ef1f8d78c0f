#ifndef SHELL_BROWSER_API_KESTRUNE_API_DATA_PIPE_HOLDER_H_
#define SHELL_BROWSER_API_KESTRUNE_API_DATA_PIPE_HOLDER_H_

#include <string>

#include "gin/handle.h"
#include "gin/wrappable.h"
#include "mojo/public/cpp/bindings/remote.h"
#include "services/network/public/cpp/data_element.h"
#include "services/network/public/mojom/data_pipe_getter.mojom.h"

namespace kestrune::api {

// A blob element of a request body handed to JavaScript: a clone of the
// element's data-pipe getter kept under a fresh decimal id ("1" first), so
// that the body can be found by that id and read once. The element keeps
// its own getter.
class DataPipeHolder : public gin::Wrappable<DataPipeHolder> {
 public:
  static gin::WrapperInfo kWrapperInfo;

  // `element` must be of the data-pipe kind. Empty when no wrapper could be
  // made.
  static gin::Handle<DataPipeHolder> Create(v8::Isolate* isolate,
                                            network::DataElement& element);
  // The live holder made with `id`, or an empty handle.
  static gin::Handle<DataPipeHolder> From(v8::Isolate* isolate,
                                          const std::string& id);

  DataPipeHolder(const DataPipeHolder&) = delete;
  DataPipeHolder& operator=(const DataPipeHolder&) = delete;

  const std::string& id() const { return id_; }
  // The whole body as a Buffer; rejects with "Could not get blob data" when
  // it cannot be read (also on every read after the first).
  v8::Local<v8::Promise> ReadAll(v8::Isolate* isolate);
  // gin::Wrappable:
  const char* GetTypeName() override;

 private:
  explicit DataPipeHolder(network::DataElement& element);
  ~DataPipeHolder() override;

  std::string id_;
  mojo::Remote<network::mojom::DataPipeGetter> data_pipe_getter_;
};

}  // namespace kestrune::api

#endif  // SHELL_BROWSER_API_KESTRUNE_API_DATA_PIPE_HOLDER_H_
