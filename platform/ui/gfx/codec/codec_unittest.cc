/*
 * Tests the PNG and JPEG codecs by encoding small bitmaps built in memory and decoding them again.
 * PNG must give opaque pixels back exactly and translucent ones within one step per channel, while
 * JPEG gets a wider tolerance and always comes back opaque. The refusal tests start from a file
 * that decodes, then cut it short or rewrite the size in its header, and expect a null
 * representation. The helpers that patch headers rely on the fixed byte layout of the two formats.
 */
#include <stdint.h>

#include <vector>

#include "gtest/gtest.h"
#include "ui/gfx/codec/jpeg_codec.h"
#include "ui/gfx/codec/png_codec.h"
#include "ui/gfx/image/image_skia_rep.h"
#include "ui/gfx/image/test_support/image_test_util.h"

namespace gfx {
namespace {

using test::PixelAt;

ImageSkiaRep MakeRep(int width,
                     int height,
                     const std::vector<uint32_t>& pixels,
                     float scale = 1.0f) {
  return test::MakeRep(width, height, scale, pixels);
}

int Channel(uint32_t pixel, int shift) {
  return static_cast<int>((pixel >> shift) & 0xFF);
}

// Compares byte by byte, because a difference of one in the top channel would look huge if the
// pixels were compared as whole numbers.
void ExpectNear(uint32_t expected, uint32_t actual, int tolerance) {
  for (int shift : {0, 8, 16, 24}) {
    EXPECT_NEAR(Channel(expected, shift), Channel(actual, shift), tolerance)
        << std::hex << "expected " << expected << ", got " << actual;
  }
}

// The CRC-32 that PNG chunks carry, worked out bit by bit: the register starts as all ones and is
// inverted at the end.
uint32_t Crc32(const uint8_t* data, size_t size) {
  uint32_t crc = 0xFFFFFFFF;
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int k = 0; k < 8; ++k)
      crc = (crc & 1) ? 0xEDB88320 ^ (crc >> 1) : crc >> 1;
  }
  return ~crc;
}

// Writes the most significant byte first, as PNG stores its integers; the four bytes from `offset`
// must already exist.
void PutBigEndian(std::vector<uint8_t>* bytes, size_t offset, uint32_t v) {
  (*bytes)[offset] = v >> 24;
  (*bytes)[offset + 1] = (v >> 16) & 0xFF;
  (*bytes)[offset + 2] = (v >> 8) & 0xFF;
  (*bytes)[offset + 3] = v & 0xFF;
}

// The PNG with its IHDR claiming another size (and a CRC to match).
std::vector<uint8_t> WithClaimedSize(std::vector<uint8_t> png,
                                     uint32_t width,
                                     uint32_t height) {
  // The 8-byte signature, 4-byte chunk length and 4-byte type put the width at 16 and the height
  // at 20. The type starts at 12, so 17 covered bytes end where the CRC begins, at 29.
  PutBigEndian(&png, 16, width);
  PutBigEndian(&png, 20, height);
  // The CRC covers the chunk type and its 13 data bytes.
  PutBigEndian(&png, 29, Crc32(&png[12], 17));
  return png;
}

std::vector<uint8_t> EncodePng(const ImageSkiaRep& rep) {
  std::vector<uint8_t> png;
  EXPECT_TRUE(PNGCodec::Encode(rep, &png));
  return png;
}

TEST(PNGCodecTest, RoundTripKeepsTranslucentPixels) {
  // Premultiplied values, so no colour channel exceeds its alpha. PNG stores straight alpha, and
  // the division and multiplication on the way round each come with rounding, hence the tolerance
  // of 1 below.
  const std::vector<uint32_t> pixels = {0xFFFF0000, 0x80008000, 0x00000000,
                                        0xC8081018, 0x01010101, 0xFF5A5046};
  const ImageSkiaRep rep = MakeRep(3, 2, pixels, 2.0f);
  const std::vector<uint8_t> png = EncodePng(rep);
  // Colour type 6: RGB with alpha.
  ASSERT_GT(png.size(), 26u);
  EXPECT_EQ(6, png[25]);
  const ImageSkiaRep back = PNGCodec::Decode(png, 2.0f);
  ASSERT_FALSE(back.is_null());
  EXPECT_EQ(3, back.pixel_width());
  EXPECT_EQ(2, back.pixel_height());
  EXPECT_EQ(2.0f, back.scale());
  for (int i = 0; i < 6; ++i)
    ExpectNear(pixels[i], PixelAt(back, i % 3, i / 3), 1);
}

TEST(PNGCodecTest, OpaqueBitmapsAreWrittenWithoutAlpha) {
  std::vector<uint32_t> pixels;
  // The largest step, 19 * 0x0C = 228, still fits in a byte, so no channel carries into the next
  // and alpha stays 255.
  for (int i = 0; i < 20; ++i)
    pixels.push_back(0xFF000000 | (i * 0x0A0B0C));
  const ImageSkiaRep rep = MakeRep(5, 4, pixels);
  const std::vector<uint8_t> png = EncodePng(rep);
  EXPECT_EQ(2, png[25]);  // Colour type 2: RGB.
  const ImageSkiaRep back = PNGCodec::Decode(png, 1.0f);
  ASSERT_FALSE(back.is_null());
  for (int i = 0; i < 20; ++i)
    EXPECT_EQ(pixels[i], PixelAt(back, i % 5, i / 5));
}

TEST(PNGCodecTest, RefusesWhatIsNoCompletePng) {
  const std::vector<uint8_t> png =
      EncodePng(MakeRep(64, 64, std::vector<uint32_t>(64 * 64, 0xFF102030)));
  // Taking 20 bytes off the end removes the 12-byte IEND chunk and 8 bytes of the chunk before it.
  // 16000 x 16000 is 256,000,000 pixels, below kMaxDecodedPixels (268,435,456), so the limits on
  // size alone would let it through.
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"empty", {}},
      {"garbage", std::vector<uint8_t>(300, 0x5A)},
      {"signature only", std::vector<uint8_t>(png.begin(), png.begin() + 8)},
      {"cut in the image data",
       std::vector<uint8_t>(png.begin(), png.begin() + png.size() - 20)},
      // 1x1 of data claiming 100000 x 100000 (past cairo's sides), and one
      // claiming 16000 x 16000 (within them, but far more than the data
      // can expand to).
      {"claims 100000x100000", WithClaimedSize(png, 100000, 100000)},
      {"claims 16000x16000", WithClaimedSize(png, 16000, 16000)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(PNGCodec::Decode(c.bytes, 1.0f).is_null());
  }
  // The untouched file decodes, so the cases above fail for their fault.
  EXPECT_FALSE(PNGCodec::Decode(png, 1.0f).is_null());
}

TEST(PNGCodecTest, EncodeRefusesNullBitmaps) {
  // Starts with content, to show that a refused encode also empties the output.
  std::vector<uint8_t> out = {1, 2, 3};
  EXPECT_FALSE(PNGCodec::Encode(ImageSkiaRep(), &out));
  EXPECT_TRUE(out.empty());
}

std::vector<uint8_t> EncodeJpeg(const ImageSkiaRep& rep, int quality) {
  std::vector<uint8_t> jpeg;
  EXPECT_TRUE(JPEGCodec::Encode(rep, quality, &jpeg));
  return jpeg;
}

TEST(JPEGCodecTest, RoundTripIsOpaqueAndClose) {
  const ImageSkiaRep rep =
      MakeRep(16, 16, std::vector<uint32_t>(256, 0xFFC86432), 3.0f);
  const std::vector<uint8_t> jpeg = EncodeJpeg(rep, 95);
  ASSERT_GE(jpeg.size(), 2u);
  // 0xFF 0xD8 is the start-of-image marker that opens a JPEG.
  EXPECT_EQ(0xFF, jpeg[0]);
  EXPECT_EQ(0xD8, jpeg[1]);
  const ImageSkiaRep back = JPEGCodec::Decode(jpeg, 3.0f);
  ASSERT_FALSE(back.is_null());
  EXPECT_EQ(16, back.pixel_width());
  EXPECT_EQ(3.0f, back.scale());
  ExpectNear(0xFFC86432, PixelAt(back, 7, 9), 3);

  // Translucent pixels come out as stored: as if over black.
  const ImageSkiaRep translucent =
      MakeRep(8, 8, std::vector<uint32_t>(64, 0x80400000));
  const ImageSkiaRep over_black =
      JPEGCodec::Decode(EncodeJpeg(translucent, 100), 1.0f);
  ASSERT_FALSE(over_black.is_null());
  // Red stays at the stored 0x40; dividing by the alpha would have brought it to about 0x80.
  ExpectNear(0xFF400000, PixelAt(over_black, 3, 3), 3);
}

TEST(JPEGCodecTest, QualityIsClampedAndMatters) {
  // The unsigned product wraps around and scatters the colours like noise, which gives the quality
  // setting detail to discard. A flat image would hardly change in size.
  std::vector<uint32_t> busy;
  for (int i = 0; i < 64 * 64; ++i)
    busy.push_back(0xFF000000 | ((i * 2654435761u) & 0xFFFFFF));
  const ImageSkiaRep rep = MakeRep(64, 64, busy);
  EXPECT_LT(EncodeJpeg(rep, 10).size(), EncodeJpeg(rep, 95).size());
  EXPECT_EQ(EncodeJpeg(rep, 100), EncodeJpeg(rep, 1000));
  EXPECT_EQ(EncodeJpeg(rep, 0), EncodeJpeg(rep, -7));
}

TEST(JPEGCodecTest, RefusesTruncatedAndLyingFiles) {
  std::vector<uint32_t> busy;
  for (int i = 0; i < 64 * 64; ++i)
    busy.push_back(0xFF000000 | ((i * 2654435761u) & 0xFFFFFF));
  const std::vector<uint8_t> jpeg = EncodeJpeg(MakeRep(64, 64, busy), 90);
  // The baseline frame header: marker, length, precision, height, width.
  size_t sof = 0;
  // Position 0 holds the start-of-image marker, so a `sof` of 0 can stand for "not found".
  for (size_t i = 0; i + 1 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
      sof = i;
      break;
    }
  }
  ASSERT_NE(0u, sof);
  // Overwrites height and width with the same side: 60000 is 0xEA60, stored as 0xEA, 0x60. The
  // frame header has no checksum to bring up to date.
  auto claiming = [&](int side) {
    std::vector<uint8_t> liar = jpeg;
    liar[sof + 5] = side >> 8;
    liar[sof + 6] = side & 0xFF;
    liar[sof + 7] = side >> 8;
    liar[sof + 8] = side & 0xFF;
    return liar;
  };
  // The half file keeps its header and passes the size checks; it fails once libjpeg warns of the
  // early end, which EmitMessage turns into an error. At 16000 x 16000 the raw 1,024,000,000 bytes
  // would need an input of at least 499,968 bytes under kMaxJpegRatio.
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"empty", {}},
      {"garbage", std::vector<uint8_t>(300, 0x5A)},
      {"cut short", std::vector<uint8_t>(jpeg.begin(),
                                         jpeg.begin() + jpeg.size() / 2)},
      // Past cairo's sides; within them, but far more than the data can
      // hold.
      {"claims 60000x60000", claiming(60000)},
      {"claims 16000x16000", claiming(16000)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(JPEGCodec::Decode(c.bytes, 1.0f).is_null());
  }
  EXPECT_FALSE(JPEGCodec::Decode(jpeg, 1.0f).is_null());
}

}  // namespace
}  // namespace gfx
