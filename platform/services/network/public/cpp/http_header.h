/*
 * Builds a heap-allocated header from a name and a value, moving both strings in unchecked and
 * handing ownership to the caller.
 */
#ifndef SERVICES_NETWORK_PUBLIC_CPP_HTTP_HEADER_H_
#define SERVICES_NETWORK_PUBLIC_CPP_HTTP_HEADER_H_

#include <memory>
#include <string>

#include "services/network/public/mojom/url_loader.mojom.h"

namespace network {

inline mojom::HttpHeaderPtr MakeHttpHeader(std::string name,
                                           std::string value) {
  auto header = std::make_unique<mojom::HttpHeader>();
  header->name = std::move(name);
  header->value = std::move(value);
  return header;
}

}  // namespace network

#endif  // SERVICES_NETWORK_PUBLIC_CPP_HTTP_HEADER_H_
