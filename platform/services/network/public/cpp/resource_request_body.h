/*
 * Holds an upload body as a reference-counted list of data elements. Callers add to it through the
 * Append methods, or replace the whole list with a single chunked pipe, and readers walk it
 * through elements(). The reference count is thread-safe, but nothing here locks the list itself.
 */
#ifndef SERVICES_NETWORK_PUBLIC_CPP_RESOURCE_REQUEST_BODY_H_
#define SERVICES_NETWORK_PUBLIC_CPP_RESOURCE_REQUEST_BODY_H_

#include <stdint.h>

#include <vector>

#include "base/memory/ref_counted.h"
#include "services/network/public/cpp/data_element.h"

namespace network {

// The body of a request: an ordered list of elements, shared by the request
// and whoever shows it to applications.
class ResourceRequestBody
    : public base::RefCountedThreadSafe<ResourceRequestBody> {
 public:
  ResourceRequestBody();
  ResourceRequestBody(const ResourceRequestBody&) = delete;
  ResourceRequestBody& operator=(const ResourceRequestBody&) = delete;

  void AppendBytes(std::vector<uint8_t> bytes);
  void AppendFileRange(const base::FilePath& path,
                       uint64_t offset,
                       uint64_t length,
                       base::Time expected_modification_time);
  void AppendDataPipe(
      mojo::PendingRemote<mojom::DataPipeGetter> data_pipe_getter);
  void SetToChunkedDataPipe(
      mojo::PendingRemote<mojom::ChunkedDataPipeGetter> getter);

  // Points at the member itself, so it is usable only while the caller keeps the body alive.
  std::vector<DataElement>* elements_mutable() { return &elements_; }
  const std::vector<DataElement>* elements() const { return &elements_; }

 private:
  friend class base::RefCountedThreadSafe<ResourceRequestBody>;
  // Private so that the body goes away through the release of its last reference; the friend
  // declaration lets the base class do that.
  ~ResourceRequestBody();

  std::vector<DataElement> elements_;
};

}  // namespace network

#endif  // SERVICES_NETWORK_PUBLIC_CPP_RESOURCE_REQUEST_BODY_H_
