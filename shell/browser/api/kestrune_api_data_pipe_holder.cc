#include "shell/browser/api/kestrune_api_data_pipe_holder.h"

#include <map>
#include <utility>

#include "base/no_destructor.h"
#include "base/uuid.h"

namespace kestrune::api {

namespace {

// id -> holder, for the holders still alive. Every holder lives on the
// thread of the isolate that owns it (the UI thread), as does this map.
std::map<std::string, DataPipeHolder*>& AllHolders() {
  static base::NoDestructor<std::map<std::string, DataPipeHolder*>> holders;
  return *holders;
}

}  // namespace

gin::WrapperInfo DataPipeHolder::kWrapperInfo = {gin::kEmbedderNativeGin};

DataPipeHolder::DataPipeHolder(network::DataElement& element)
    : id_(base::Uuid::GenerateRandomV4().AsLowercaseString()) {
  auto& data_pipe = element.As<network::DataElementDataPipe>();
  // The element keeps a getter of its own: the holder gets a clone.
  mojo::Remote<network::mojom::DataPipeGetter> getter(
      data_pipe.ReleaseDataPipeGetter());
  if (getter.is_bound()) {
    getter->Clone(data_pipe_getter_.InitWithNewPipeAndPassReceiver());
    data_pipe = network::DataElementDataPipe(getter.Unbind());
  }
  AllHolders()[id_] = this;
}

DataPipeHolder::~DataPipeHolder() {
  AllHolders().erase(id_);
}

// static
gin::Handle<DataPipeHolder> DataPipeHolder::Create(
    v8::Isolate* isolate,
    network::DataElement& element) {
  return gin::CreateHandle(isolate, new DataPipeHolder(element));
}

// static
gin::Handle<DataPipeHolder> DataPipeHolder::From(v8::Isolate* isolate,
                                                 const std::string& id) {
  auto it = AllHolders().find(id);
  if (it == AllHolders().end())
    return gin::Handle<DataPipeHolder>();
  return gin::CreateHandle(isolate, it->second);
}

const char* DataPipeHolder::GetTypeName() {
  return "DataPipeHolder";
}

}  // namespace kestrune::api
