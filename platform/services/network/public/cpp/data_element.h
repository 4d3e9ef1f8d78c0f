#ifndef SERVICES_NETWORK_PUBLIC_CPP_DATA_ELEMENT_H_
#define SERVICES_NETWORK_PUBLIC_CPP_DATA_ELEMENT_H_

#include <stdint.h>

#include <limits>
#include <variant>
#include <vector>

#include "base/files/file_path.h"
#include "base/time/time.h"
#include "mojo/public/cpp/bindings/pending_remote.h"
#include "services/network/public/mojom/chunked_data_pipe_getter.mojom.h"
#include "services/network/public/mojom/data_pipe_getter.mojom.h"

namespace network {

class DataElementBytes {
 public:
  DataElementBytes();
  explicit DataElementBytes(std::vector<uint8_t> bytes);
  DataElementBytes(DataElementBytes&&);
  DataElementBytes& operator=(DataElementBytes&&);
  ~DataElementBytes();

  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

// A blob's body, read through its getter (which may be read again).
class DataElementDataPipe {
 public:
  DataElementDataPipe();
  explicit DataElementDataPipe(
      mojo::PendingRemote<mojom::DataPipeGetter> data_pipe_getter);
  DataElementDataPipe(DataElementDataPipe&&);
  DataElementDataPipe& operator=(DataElementDataPipe&&);
  ~DataElementDataPipe();

  // Takes the getter; the element keeps an invalid one.
  mojo::PendingRemote<mojom::DataPipeGetter> ReleaseDataPipeGetter() {
    return std::move(data_pipe_getter_);
  }
  bool has_data_pipe_getter() const { return data_pipe_getter_.is_valid(); }

 private:
  mojo::PendingRemote<mojom::DataPipeGetter> data_pipe_getter_;
};

// A streamed body of a size that may be reported late; readable once.
class DataElementChunkedDataPipe {
 public:
  DataElementChunkedDataPipe();
  explicit DataElementChunkedDataPipe(
      mojo::PendingRemote<mojom::ChunkedDataPipeGetter> getter);
  DataElementChunkedDataPipe(DataElementChunkedDataPipe&&);
  DataElementChunkedDataPipe& operator=(DataElementChunkedDataPipe&&);
  ~DataElementChunkedDataPipe();

  mojo::PendingRemote<mojom::ChunkedDataPipeGetter>
  ReleaseChunkedDataPipeGetter() {
    return std::move(getter_);
  }

 private:
  mojo::PendingRemote<mojom::ChunkedDataPipeGetter> getter_;
};

// A range of a file. Offsets and lengths are 64-bit: files over 4 GiB are
// ordinary uploads.
class DataElementFile {
 public:
  // The length that means "to the end of the file".
  static constexpr uint64_t kToEndOfFile = std::numeric_limits<uint64_t>::max();

  DataElementFile();
  DataElementFile(const base::FilePath& path,
                  uint64_t offset,
                  uint64_t length,
                  base::Time expected_modification_time);
  DataElementFile(DataElementFile&&);
  DataElementFile& operator=(DataElementFile&&);
  ~DataElementFile();

  const base::FilePath& path() const { return path_; }
  uint64_t offset() const { return offset_; }
  uint64_t length() const { return length_; }
  base::Time expected_modification_time() const {
    return expected_modification_time_;
  }

 private:
  base::FilePath path_;
  uint64_t offset_ = 0;
  uint64_t length_ = kToEndOfFile;
  base::Time expected_modification_time_;
};

// One element of a request body. Move-only: two of the kinds own a pipe.
class DataElement {
 public:
  // The kinds, numbered as on the wire.
  enum class Tag : int32_t {
    kBytes = 1,
    kDataPipe = 2,
    kChunkedDataPipe = 3,
    kFile = 4,
  };

  explicit DataElement(DataElementBytes bytes);
  explicit DataElement(DataElementDataPipe data_pipe);
  explicit DataElement(DataElementChunkedDataPipe chunked_data_pipe);
  explicit DataElement(DataElementFile file);
  DataElement(DataElement&&);
  DataElement& operator=(DataElement&&);
  ~DataElement();

  Tag type() const;

  // Each requires the matching type().
  template <typename T>
  T& As() {
    return std::get<T>(data_);
  }
  template <typename T>
  const T& As() const {
    return std::get<T>(data_);
  }

 private:
  std::variant<DataElementBytes,
               DataElementDataPipe,
               DataElementChunkedDataPipe,
               DataElementFile>
      data_;
};

}  // namespace network

#endif  // SERVICES_NETWORK_PUBLIC_CPP_DATA_ELEMENT_H_
