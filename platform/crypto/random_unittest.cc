#include "crypto/random.h"

#include <gtest/gtest.h>

#include <vector>

namespace crypto {
namespace {

TEST(RandomTest, BothFormsFillTheWholeBuffer) {
  uint8_t key[32] = {};
  RandBytes(key);
  EXPECT_NE(std::vector<uint8_t>(32, 0), std::vector<uint8_t>(key, key + 32));
  // The last byte too: 64 draws leave it zero with probability 2^-512.
  uint8_t last = 0;
  for (int i = 0; i < 64; ++i) {
    uint8_t bytes[17] = {};
    RandBytes(bytes, sizeof(bytes));
    last |= bytes[16];
  }
  EXPECT_NE(0, last);
}

}  // namespace
}  // namespace crypto
