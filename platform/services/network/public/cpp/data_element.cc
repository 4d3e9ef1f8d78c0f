/*
 * Builds the pieces of a request body and moves them around. Bytes, a pipe getter or a file range
 * is wrapped in its own type, which is then moved into a DataElement, whose variant holds one kind
 * at a time. Call type() before As<T>(), because std::get fails on a kind the variant does not
 * hold.
 */
#include "services/network/public/cpp/data_element.h"

#include <utility>

namespace network {

DataElementBytes::DataElementBytes() = default;
DataElementBytes::DataElementBytes(std::vector<uint8_t> bytes)
    : bytes_(std::move(bytes)) {}
DataElementBytes::DataElementBytes(DataElementBytes&&) = default;
DataElementBytes& DataElementBytes::operator=(DataElementBytes&&) = default;
DataElementBytes::~DataElementBytes() = default;

DataElementDataPipe::DataElementDataPipe() = default;
DataElementDataPipe::DataElementDataPipe(
    mojo::PendingRemote<mojom::DataPipeGetter> data_pipe_getter)
    : data_pipe_getter_(std::move(data_pipe_getter)) {}
DataElementDataPipe::DataElementDataPipe(DataElementDataPipe&&) = default;
DataElementDataPipe& DataElementDataPipe::operator=(DataElementDataPipe&&) =
    default;
DataElementDataPipe::~DataElementDataPipe() = default;

DataElementChunkedDataPipe::DataElementChunkedDataPipe() = default;
DataElementChunkedDataPipe::DataElementChunkedDataPipe(
    mojo::PendingRemote<mojom::ChunkedDataPipeGetter> getter)
    : getter_(std::move(getter)) {}
DataElementChunkedDataPipe::DataElementChunkedDataPipe(
    DataElementChunkedDataPipe&&) = default;
DataElementChunkedDataPipe& DataElementChunkedDataPipe::operator=(
    DataElementChunkedDataPipe&&) = default;
DataElementChunkedDataPipe::~DataElementChunkedDataPipe() = default;

DataElementFile::DataElementFile() = default;
// The range is stored unchecked. Compare the length with kToEndOfFile before adding it to the
// offset: 100 plus that maximum wraps round to 99.
DataElementFile::DataElementFile(const base::FilePath& path,
                                 uint64_t offset,
                                 uint64_t length,
                                 base::Time expected_modification_time)
    : path_(path),
      offset_(offset),
      length_(length),
      expected_modification_time_(expected_modification_time) {}
DataElementFile::DataElementFile(DataElementFile&&) = default;
DataElementFile& DataElementFile::operator=(DataElementFile&&) = default;
DataElementFile::~DataElementFile() = default;

DataElement::DataElement(DataElementBytes bytes) : data_(std::move(bytes)) {}
DataElement::DataElement(DataElementDataPipe data_pipe)
    : data_(std::move(data_pipe)) {}
DataElement::DataElement(DataElementChunkedDataPipe chunked_data_pipe)
    : data_(std::move(chunked_data_pipe)) {}
DataElement::DataElement(DataElementFile file) : data_(std::move(file)) {}
// A moved-from element keeps its variant index, so type() still names the old kind although the
// contents have been moved out.
DataElement::DataElement(DataElement&&) = default;
DataElement& DataElement::operator=(DataElement&&) = default;
DataElement::~DataElement() = default;

// The cases follow the order of the variant's alternatives in the header, so reorder both
// together. Indexes start at 0 but tags at 1: a file has index 3 and gives kFile, which is 4.
DataElement::Tag DataElement::type() const {
  switch (data_.index()) {
    case 0:
      return Tag::kBytes;
    case 1:
      return Tag::kDataPipe;
    case 2:
      return Tag::kChunkedDataPipe;
    default:
      return Tag::kFile;
  }
}

}  // namespace network
