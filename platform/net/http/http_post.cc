/*
 * Sends one HTTP/1.1 POST over a plain TCP socket and parses the answer, blocking the caller
 * meanwhile. HttpPost turns the target into socket addresses without a name lookup, keeps the
 * first that connects, sends the head and then the body, and hands the collected bytes to
 * ParseResponse. The socket is non-blocking, so waiting happens in poll, where the timeout
 * applies. ReadFraming serves twice, to notice the end while receiving and to cut out the body
 * afterwards, so both steps judge the length alike.
 */
#include "net/http/http_post.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <optional>

#include "base/files/scoped_file.h"
#include "base/posix/eintr_wrapper.h"
#include "base/posix/safe_strerror.h"
#include "base/strings/string_number_conversions.h"
#include "base/strings/string_util.h"

namespace net {

namespace {

// Larger responses are not what a local server answers a POST with.
constexpr size_t kMaxResponseSize = 1024 * 1024;

// Room for an IPv4 or IPv6 socket address. The length is that of the structure actually filled in,
// which connect needs along with the pointer.
struct Address {
  sockaddr_storage storage = {};
  socklen_t length = 0;
};

// Text that inet_pton cannot parse adds nothing, so a host name other than "localhost" yields an
// empty list, which HttpPost reports as an error.
std::vector<Address> ResolveLoopback(const HttpPostTarget& target) {
  std::vector<Address> result;
  auto add_v4 = [&](const char* text) {
    Address address;
    auto* v4 = reinterpret_cast<sockaddr_in*>(&address.storage);
    v4->sin_family = AF_INET;
    v4->sin_port = htons(target.port);
    if (inet_pton(AF_INET, text, &v4->sin_addr) == 1) {
      address.length = sizeof(sockaddr_in);
      result.push_back(address);
    }
  };
  auto add_v6 = [&](const char* text) {
    Address address;
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&address.storage);
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(target.port);
    if (inet_pton(AF_INET6, text, &v6->sin6_addr) == 1) {
      address.length = sizeof(sockaddr_in6);
      result.push_back(address);
    }
  };
  // HttpPost tries the addresses in this order, so a server listening only on IPv6 is still
  // reached after the IPv4 attempt fails.
  if (base::EqualsCaseInsensitiveASCII(target.host, "localhost")) {
    add_v4("127.0.0.1");
    add_v6("::1");
  } else if (target.host.find(':') != std::string::npos) {
    add_v6(target.host.c_str());
  } else {
    add_v4(target.host.c_str());
  }
  return result;
}

// Poll takes a negative timeout as "wait forever", so zero and negative times become 0, which
// polls once without waiting. The cap of 1 << 30 keeps long times within an int.
int TimeoutMs(base::TimeDelta timeout) {
  const int64_t ms = timeout.InMilliseconds();
  return ms > 0 ? static_cast<int>(std::min<int64_t>(ms, 1 << 30)) : 0;
}

// Waits for `events` on `fd`; false on timeout or error.
bool WaitFor(int fd, short events, base::TimeDelta timeout) {
  pollfd entry = {fd, events, 0};
  const int ready = HANDLE_EINTR(poll(&entry, 1, TimeoutMs(timeout)));
  // A hang-up or socket error also counts as ready, so that the caller's next socket call reports
  // the actual cause instead of a timeout.
  return ready == 1 && (entry.revents & (events | POLLHUP | POLLERR));
}

base::ScopedFD Connect(const Address& address,
                       base::TimeDelta timeout,
                       std::string* error) {
  // Without SOCK_NONBLOCK, connect, send and recv could block past the timeout. SOCK_CLOEXEC keeps
  // the descriptor out of programs this process executes.
  base::ScopedFD fd(socket(address.storage.ss_family,
                           SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!fd.is_valid()) {
    *error = "socket: " + base::safe_strerror(errno);
    return base::ScopedFD();
  }
  if (connect(fd.get(), reinterpret_cast<const sockaddr*>(&address.storage),
              address.length) != 0) {
    // EINPROGRESS is the normal answer of a non-blocking connect that has not finished yet; other
    // errors are final.
    if (errno != EINPROGRESS) {
      *error = "connect: " + base::safe_strerror(errno);
      return base::ScopedFD();
    }
    if (!WaitFor(fd.get(), POLLOUT, timeout)) {
      *error = "connect: timed out";
      return base::ScopedFD();
    }
    int socket_error = 0;
    socklen_t length = sizeof(socket_error);
    // Poll also wakes up for a refused connection, so being writable does not prove success.
    // SO_ERROR holds the outcome, with 0 meaning connected.
    getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &socket_error, &length);
    if (socket_error != 0) {
      *error = "connect: " + base::safe_strerror(socket_error);
      return base::ScopedFD();
    }
  }
  return fd;
}

// Loops because send may take only part of the data. An empty body skips the loop and succeeds.
bool SendAll(int fd,
             std::string_view data,
             base::TimeDelta timeout,
             std::string* error) {
  while (!data.empty()) {
    // MSG_NOSIGNAL turns a write to a closed connection into an EPIPE error; otherwise SIGPIPE
    // could end the process.
    const ssize_t sent =
        HANDLE_EINTR(send(fd, data.data(), data.size(), MSG_NOSIGNAL));
    if (sent > 0) {
      data.remove_prefix(static_cast<size_t>(sent));
      continue;
    }
    // The send buffer is full: wait for room and try again with the same remaining data. Each wait
    // gets the full timeout anew.
    if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!WaitFor(fd, POLLOUT, timeout)) {
        *error = "send: timed out";
        return false;
      }
      continue;
    }
    *error = "send: " + base::safe_strerror(errno);
    return false;
  }
  return true;
}

// What the head says about the body's length: a Content-Length, chunked,
// or neither (then the body runs to the end of the connection).
struct BodyFraming {
  std::optional<size_t> content_length;
  bool chunked = false;
  bool valid = true;
};

// Takes the head without its final blank line and skips the status line. If Content-Length is
// repeated, the last value stands, but a single unreadable one leaves the framing invalid.
BodyFraming ReadFraming(std::string_view head) {
  BodyFraming framing;
  const size_t status_end = head.find("\r\n");
  std::string_view headers =
      status_end == std::string_view::npos ? "" : head.substr(status_end + 2);
  while (!headers.empty()) {
    const size_t end = headers.find("\r\n");
    std::string_view line = headers.substr(0, end);
    // The last line has no line break after it; emptying the rest there ends the loop.
    headers = end == std::string_view::npos ? "" : headers.substr(end + 2);
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos)
      continue;
    std::string_view name = line.substr(0, colon);
    std::string_view value =
        base::TrimWhitespaceASCII(line.substr(colon + 1), base::TRIM_ALL);
    if (base::EqualsCaseInsensitiveASCII(name, "content-length")) {
      size_t length = 0;
      if (!base::StringToSizeT(value, &length))
        framing.valid = false;
      framing.content_length = length;
    } else if (base::EqualsCaseInsensitiveASCII(name, "transfer-encoding") &&
               base::ToLowerASCII(value).find("chunked") != std::string::npos) {
      framing.chunked = true;
    }
  }
  return framing;
}

// True once `raw` holds a whole response, so that a server that keeps the
// connection open despite "Connection: close" does not stall the upload.
bool IsCompleteResponse(std::string_view raw) {
  const size_t head_end = raw.find("\r\n\r\n");
  if (head_end == std::string_view::npos)
    return false;
  const BodyFraming framing = ReadFraming(raw.substr(0, head_end));
  const std::string_view body = raw.substr(head_end + 4);
  // Chunked goes before Content-Length here and in ParseResponse; the two orders must stay the
  // same.
  if (framing.chunked)
    return body.size() >= 5 && body.substr(body.size() - 5) == "0\r\n\r\n";
  if (framing.content_length)
    return body.size() >= *framing.content_length;
  // With neither header, only the peer closing the connection marks the end.
  return false;
}

// Reads until the response is complete or the peer closes the connection.
bool ReceiveResponse(int fd,
                     base::TimeDelta timeout,
                     std::string* data,
                     std::string* error) {
  char buffer[4096];
  for (;;) {
    const ssize_t received = HANDLE_EINTR(recv(fd, buffer, sizeof(buffer), 0));
    if (received > 0) {
      data->append(buffer, static_cast<size_t>(received));
      // The limit covers head and body together. It is checked after the append, so the data can
      // exceed it by at most one buffer before the read is given up.
      if (data->size() > kMaxResponseSize) {
        *error = "response too large";
        return false;
      }
      if (IsCompleteResponse(*data))
        return true;
      continue;
    }
    // A close counts as success here even in the middle of a response; ParseResponse decides
    // whether what arrived is enough.
    if (received == 0)
      return true;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      if (!WaitFor(fd, POLLIN, timeout)) {
        *error = "receive: timed out";
        return false;
      }
      continue;
    }
    *error = "receive: " + base::safe_strerror(errno);
    return false;
  }
}

// Appends the chunks' data to the body. For "4\r\nWiki\r\n0\r\n\r\n", the size line gives 4 and is
// removed, "Wiki" is appended, 6 bytes are dropped with the line break, and size 0 ends the loop.
// On failure the body may hold the chunks read so far.
bool DecodeChunked(std::string_view data, std::string* body) {
  for (;;) {
    const size_t line_end = data.find("\r\n");
    if (line_end == std::string_view::npos)
      return false;
    std::string_view size_text = data.substr(0, line_end);
    size_text = size_text.substr(0, size_text.find(';'));  // Extensions.
    uint64_t size = 0;
    if (!base::HexStringToUInt64(
            base::TrimWhitespaceASCII(size_text, base::TRIM_ALL), &size)) {
      return false;
    }
    data.remove_prefix(line_end + 2);
    if (size == 0)
      return true;  // Trailers, if any, are not needed.
    // The order matters: the first test keeps the subtraction from wrapping around and substr from
    // throwing on a size beyond the data.
    if (size > data.size() || data.size() - size < 2 ||
        data.substr(size, 2) != "\r\n") {
      return false;
    }
    body->append(data.substr(0, size));
    data.remove_prefix(size + 2);
  }
}

bool ParseResponse(std::string_view raw,
                   HttpResponse* response,
                   std::string* error) {
  const size_t head_end = raw.find("\r\n\r\n");
  if (head_end == std::string_view::npos) {
    *error = "malformed response";
    return false;
  }
  std::string_view head = raw.substr(0, head_end);
  std::string_view rest = raw.substr(head_end + 4);

  const size_t status_end = head.find("\r\n");
  // The shortest accepted line is "HTTP/1.1 200" with 12 characters: the minor version at index 7,
  // a space at 8 and the code at 9 to 11. A reason must be set off by a space at 12.
  std::string_view status_line = head.substr(0, status_end);
  // "HTTP/1.x NNN reason"
  if (status_line.size() < 12 || status_line.substr(0, 7) != "HTTP/1." ||
      status_line[8] != ' ' ||
      !base::StringToInt(status_line.substr(9, 3), &response->status_code) ||
      (status_line.size() > 12 && status_line[12] != ' ')) {
    *error = "malformed status line";
    return false;
  }

  const BodyFraming framing = ReadFraming(head);
  if (!framing.valid) {
    *error = "malformed Content-Length";
    return false;
  }
  // DecodeChunked appends, so a body left from earlier use of the response has to go first.
  response->body.clear();
  if (framing.chunked) {
    if (!DecodeChunked(rest, &response->body)) {
      *error = "malformed chunked body";
      return false;
    }
  } else if (framing.content_length) {
    // Happens when the peer closes early, for example after 7 of 10 announced bytes. Bytes beyond
    // the announced length are dropped below.
    if (rest.size() < *framing.content_length) {
      *error = "response body cut short";
      return false;
    }
    response->body.assign(rest.substr(0, *framing.content_length));
  } else {
    response->body.assign(rest);
  }
  return true;
}

}  // namespace

bool HttpPost(const HttpPostTarget& target,
              const std::vector<std::pair<std::string, std::string>>& headers,
              std::string_view body,
              base::TimeDelta timeout,
              HttpResponse* response,
              std::string* error) {
  std::vector<Address> addresses = ResolveLoopback(target);
  if (addresses.empty()) {
    *error = "not a loopback address: " + target.host;
    return false;
  }

  base::ScopedFD fd;
  // If no address connects, the error text is that of the last attempt.
  for (const Address& address : addresses) {
    fd = Connect(address, timeout, error);
    if (fd.is_valid())
      break;
  }
  if (!fd.is_valid())
    return false;

  // An IPv6 address needs brackets so that its colons are not mixed up with the port's: "::1" with
  // port 8080 becomes "Host: [::1]:8080". Port 80 is the HTTP default and is left out.
  const bool ipv6 = target.host.find(':') != std::string::npos;
  std::string request = "POST " + target.path + " HTTP/1.1\r\nHost: " +
                        (ipv6 ? "[" + target.host + "]" : target.host);
  if (target.port != 80)
    request += ":" + base::NumberToString(target.port);
  request += "\r\n";
  for (const auto& [name, value] : headers)
    request += name + ": " + value + "\r\n";
  request += "Content-Length: " + base::NumberToString(body.size()) +
             "\r\nConnection: close\r\n\r\n";

  if (!SendAll(fd.get(), request, timeout, error) ||
      !SendAll(fd.get(), body, timeout, error)) {
    return false;
  }

  std::string raw;
  if (!ReceiveResponse(fd.get(), timeout, &raw, error))
    return false;
  return ParseResponse(raw, response, error);
}

}  // namespace net
