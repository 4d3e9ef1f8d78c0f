#include "base/rand_util.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include "base/check.h"

namespace base {

namespace {

// Kernels without getrandom(2) (ENOSYS) or sandboxes that forbid it fall
// back to the device node.
bool ReadFromUrandom(uint8_t* out, size_t length) {
  int fd;
  do {
    fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0)
    return false;
  bool ok = true;
  while (length > 0) {
    ssize_t n = read(fd, out, length);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    out += n;
    length -= static_cast<size_t>(n);
  }
  close(fd);
  return ok;
}

}  // namespace

void RandBytes(void* output, size_t output_length) {
  uint8_t* out = static_cast<uint8_t*>(output);
  size_t remaining = output_length;
  while (remaining > 0) {
    ssize_t n = getrandom(out, remaining, 0);
    if (n < 0) {
      if (errno == EINTR)
        continue;
      // Handing out predictable bytes would be far worse than stopping.
      CHECK(ReadFromUrandom(out, remaining))
          << "no source of random bytes available";
      return;
    }
    out += n;
    remaining -= static_cast<size_t>(n);
  }
}

void RandBytes(span<uint8_t> output) {
  RandBytes(output.data(), output.size());
}

std::string RandBytesAsString(size_t length) {
  std::string result(length, '\0');
  RandBytes(result.data(), length);
  return result;
}

std::vector<uint8_t> RandBytesAsVector(size_t length) {
  std::vector<uint8_t> result(length);
  RandBytes(result.data(), length);
  return result;
}

uint64_t RandUint64() {
  uint64_t value;
  RandBytes(&value, sizeof(value));
  return value;
}

uint64_t RandGenerator(uint64_t range) {
  if (range == 0)
    return 0;
  // 2^64 mod range: drawing below this leaves a count of values that is an
  // exact multiple of `range`, so the modulo is unbiased.
  const uint64_t threshold = (0 - range) % range;
  uint64_t value;
  do {
    value = RandUint64();
  } while (value < threshold);
  return value % range;
}

int RandInt(int min, int max) {
  if (min > max)
    std::swap(min, max);
  const uint64_t range = static_cast<uint64_t>(static_cast<int64_t>(max) -
                                               static_cast<int64_t>(min)) +
                         1;
  return static_cast<int>(static_cast<int64_t>(min) +
                          static_cast<int64_t>(RandGenerator(range)));
}

double RandDouble() {
  return static_cast<double>(RandUint64() >> 11) * 0x1.0p-53;
}

float RandFloat() {
  return static_cast<float>(RandUint64() >> 40) * 0x1.0p-24f;
}

}  // namespace base
