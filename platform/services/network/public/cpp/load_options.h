#ifndef SERVICES_NETWORK_PUBLIC_CPP_LOAD_OPTIONS_H_
#define SERVICES_NETWORK_PUBLIC_CPP_LOAD_OPTIONS_H_

#include <cstdint>
#include <string_view>

namespace network {

// Load options of URLLoaderFactory::CreateLoaderAndStart.

// The request's headers were written by the browser (the application's
// request listeners), not by the page: those the web forbids pages to set
// (Cookie, Referer, Origin...) go out as written, all but the ones that
// frame the message itself (Host, Content-Length, Connection,
// Transfer-Encoding...). The browser's interceptor clears it on every
// request a renderer starts.
inline constexpr uint32_t kURLLoadOptionBrowserWrittenHeaders = 1u << 20;

// The factory's header client sees (and may change) the request's headers
// as they are about to go out, and the response's headers as they came.
inline constexpr uint32_t kURLLoadOptionUseHeaderClientForRequest = 1u << 4;
inline constexpr uint32_t kURLLoadOptionUseHeaderClientForResponse = 1u << 6;

// The forbidden headers that even the browser's listeners do not set:
// HTTP itself owns them.
inline bool IsMessageFramingHeader(std::string_view lower_case_name) {
  for (std::string_view name :
       {"host", "content-length", "connection", "transfer-encoding",
        "keep-alive", "upgrade", "te", "trailer", "expect"}) {
    if (lower_case_name == name)
      return true;
  }
  return false;
}

}  // namespace network

#endif  // SERVICES_NETWORK_PUBLIC_CPP_LOAD_OPTIONS_H_
