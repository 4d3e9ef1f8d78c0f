/*
 * Builds an upload body by wrapping each source, be it bytes, a file range or a pipe getter, in
 * its DataElement type and adding it at the end of one vector, so the order of the calls is the
 * order of the elements.
 */
#include "services/network/public/cpp/resource_request_body.h"

#include <utility>

namespace network {

ResourceRequestBody::ResourceRequestBody() = default;
ResourceRequestBody::~ResourceRequestBody() = default;

void ResourceRequestBody::AppendBytes(std::vector<uint8_t> bytes) {
  elements_.emplace_back(DataElementBytes(std::move(bytes)));
}

void ResourceRequestBody::AppendFileRange(
    const base::FilePath& path,
    uint64_t offset,
    uint64_t length,
    base::Time expected_modification_time) {
  elements_.emplace_back(
      DataElementFile(path, offset, length, expected_modification_time));
}

void ResourceRequestBody::AppendDataPipe(
    mojo::PendingRemote<mojom::DataPipeGetter> data_pipe_getter) {
  elements_.emplace_back(DataElementDataPipe(std::move(data_pipe_getter)));
}

// Drops whatever was appended before: after two AppendBytes() calls and this one, the list holds
// one element.
void ResourceRequestBody::SetToChunkedDataPipe(
    mojo::PendingRemote<mojom::ChunkedDataPipeGetter> getter) {
  // A chunked body is the whole body.
  elements_.clear();
  elements_.emplace_back(DataElementChunkedDataPipe(std::move(getter)));
}

}  // namespace network
