#ifndef BASE_RAND_UTIL_H_
#define BASE_RAND_UTIL_H_

#include <stddef.h>
#include <stdint.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "base/containers/span.h"

namespace base {

// All of these draw from the kernel CSPRNG (getrandom(2)), so they are
// suitable for tokens and keys, and safe to call from any thread.

uint64_t RandUint64();

// Uniform in [min, max], both inclusive, without modulo bias. If min > max
// the bounds are swapped.
int RandInt(int min, int max);

// Uniform in [0, range) without modulo bias. Returns 0 for a range of 0.
uint64_t RandGenerator(uint64_t range);

// Uniform in [0, 1), with 53 (double) or 24 (float) random bits.
double RandDouble();
float RandFloat();

void RandBytes(void* output, size_t output_length);
void RandBytes(span<uint8_t> output);
std::string RandBytesAsString(size_t length);
std::vector<uint8_t> RandBytesAsVector(size_t length);

// A UniformRandomBitGenerator over RandUint64, for <random> and
// std::shuffle.
class RandomBitGenerator {
 public:
  using result_type = uint64_t;
  static constexpr result_type min() { return 0; }
  static constexpr result_type max() {
    return std::numeric_limits<result_type>::max();
  }
  result_type operator()() const { return RandUint64(); }
};

template <typename Iterator>
void RandomShuffle(Iterator first, Iterator last) {
  std::shuffle(first, last, RandomBitGenerator());
}

}  // namespace base

#endif  // BASE_RAND_UTIL_H_
