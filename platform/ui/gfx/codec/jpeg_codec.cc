#include "ui/gfx/codec/jpeg_codec.h"

// jpeglib.h needs FILE and size_t declared first.
#include <setjmp.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <jerror.h>
#include <jpeglib.h>

#include <algorithm>

#include "ui/gfx/codec/decode_limits.h"

namespace gfx {

namespace {

// Every 8x8 block of a Huffman-coded JPEG costs at least one bit (its DC
// difference), and a block covers 64 pixels of 4 output bytes.
constexpr uint64_t kMaxJpegRatio = 64 * 4 * 8;

// libjpeg reports errors through these hooks and is left by longjmp; the
// functions that call it below keep nothing that needs destroying.
struct ErrorManager {
  jpeg_error_mgr manager;
  jmp_buf jump;
};

[[noreturn]] void ErrorExit(j_common_ptr cinfo) {
  longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
}

// Warnings about odd but readable data are tolerated, as decoders commonly
// do; a file that ends before its image does is not: libjpeg would fill
// the rest with grey.
void EmitMessage(j_common_ptr cinfo, int msg_level) {
  if (msg_level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF)
    ErrorExit(cinfo);
}

void OutputNothing(j_common_ptr cinfo) {}

void InstallErrorManager(ErrorManager* errors) {
  jpeg_std_error(&errors->manager);
  errors->manager.error_exit = &ErrorExit;
  errors->manager.emit_message = &EmitMessage;
  errors->manager.output_message = &OutputNothing;
}

struct HeaderInfo {
  int width = 0;
  int height = 0;
  bool cmyk = false;
};

bool ReadHeader(jpeg_decompress_struct* cinfo,
                ErrorManager* errors,
                base::span<const uint8_t> input,
                HeaderInfo* info) {
  if (setjmp(errors->jump))
    return false;
  jpeg_mem_src(cinfo, input.data(), static_cast<unsigned long>(input.size()));
  if (jpeg_read_header(cinfo, TRUE) != JPEG_HEADER_OK || cinfo->arith_code)
    return false;
  info->width = static_cast<int>(cinfo->image_width);
  info->height = static_cast<int>(cinfo->image_height);
  info->cmyk = cinfo->jpeg_color_space == JCS_CMYK ||
               cinfo->jpeg_color_space == JCS_YCCK;
  cinfo->out_color_space = info->cmyk ? JCS_CMYK : JCS_EXT_BGRA;
  return true;
}

// Writes the image into `pixels` (rows `stride` bytes apart); CMYK rows go
// through `cmyk_row` (width x 4 bytes).
bool ReadPixels(jpeg_decompress_struct* cinfo,
                ErrorManager* errors,
                uint8_t* pixels,
                size_t stride,
                uint8_t* cmyk_row) {
  if (setjmp(errors->jump))
    return false;
  if (!jpeg_start_decompress(cinfo))
    return false;
  const bool cmyk = cinfo->out_color_space == JCS_CMYK;
  const JDIMENSION width = cinfo->output_width;
  while (cinfo->output_scanline < cinfo->output_height) {
    uint8_t* out = pixels + cinfo->output_scanline * stride;
    JSAMPROW row = cmyk ? cmyk_row : out;
    if (jpeg_read_scanlines(cinfo, &row, 1) != 1)
      return false;
    if (cmyk) {
      // Adobe's files, the ones that carry CMYK at all, store the
      // channels inverted.
      for (JDIMENSION x = 0; x < width; ++x) {
        const uint32_t k = cmyk_row[x * 4 + 3];
        out[x * 4 + 0] = static_cast<uint8_t>(cmyk_row[x * 4 + 2] * k / 255);
        out[x * 4 + 1] = static_cast<uint8_t>(cmyk_row[x * 4 + 1] * k / 255);
        out[x * 4 + 2] = static_cast<uint8_t>(cmyk_row[x * 4 + 0] * k / 255);
        out[x * 4 + 3] = 255;
      }
    }
  }
  jpeg_finish_decompress(cinfo);
  return true;
}

struct EncodeOutput {
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
};

bool WriteImage(jpeg_compress_struct* cinfo,
                ErrorManager* errors,
                const ImageSkiaRep& rep,
                int quality,
                EncodeOutput* output) {
  if (setjmp(errors->jump))
    return false;
  jpeg_mem_dest(cinfo, &output->buffer, &output->size);
  cinfo->image_width = static_cast<JDIMENSION>(rep.pixel_width());
  cinfo->image_height = static_cast<JDIMENSION>(rep.pixel_height());
  // The fourth byte is alpha; libjpeg-turbo skips it.
  cinfo->input_components = 4;
  cinfo->in_color_space = JCS_EXT_BGRX;
  jpeg_set_defaults(cinfo);
  jpeg_set_quality(cinfo, quality, TRUE);
  jpeg_start_compress(cinfo, TRUE);
  uint8_t* pixels = rep.pixels();
  const size_t stride = static_cast<size_t>(rep.row_bytes());
  while (cinfo->next_scanline < cinfo->image_height) {
    JSAMPROW row = pixels + cinfo->next_scanline * stride;
    jpeg_write_scanlines(cinfo, &row, 1);
  }
  jpeg_finish_compress(cinfo);
  return true;
}

}  // namespace

// static
ImageSkiaRep JPEGCodec::Decode(base::span<const uint8_t> input, float scale) {
  if (input.empty())
    return ImageSkiaRep();
  jpeg_decompress_struct cinfo;
  ErrorManager errors;
  InstallErrorManager(&errors);
  cinfo.err = &errors.manager;
  jpeg_create_decompress(&cinfo);

  ImageSkiaRep rep;
  HeaderInfo info;
  if (ReadHeader(&cinfo, &errors, input, &info) &&
      DecodedSizeIsAcceptable(info.width, info.height) &&
      EncodedSizeCanHold(static_cast<uint64_t>(info.width) * info.height * 4,
                         input.size(), kMaxJpegRatio)) {
    rep = ImageSkiaRep::CreateARGB32(info.width, info.height, scale);
    std::vector<uint8_t> cmyk_row;
    if (info.cmyk)
      cmyk_row.resize(static_cast<size_t>(info.width) * 4);
    if (!rep.is_null() &&
        ReadPixels(&cinfo, &errors, rep.pixels(),
                   static_cast<size_t>(rep.row_bytes()), cmyk_row.data())) {
      cairo_surface_mark_dirty(rep.surface());
    } else {
      rep = ImageSkiaRep();
    }
  }
  jpeg_destroy_decompress(&cinfo);
  return rep;
}

// static
bool JPEGCodec::Encode(const ImageSkiaRep& rep,
                       int quality,
                       std::vector<uint8_t>* output) {
  output->clear();
  if (rep.is_null() || !rep.IsN32())
    return false;
  jpeg_compress_struct cinfo;
  ErrorManager errors;
  InstallErrorManager(&errors);
  cinfo.err = &errors.manager;
  jpeg_create_compress(&cinfo);
  EncodeOutput encoded;
  const bool ok =
      WriteImage(&cinfo, &errors, rep, std::clamp(quality, 0, 100), &encoded);
  jpeg_destroy_compress(&cinfo);
  if (ok && encoded.buffer)
    output->assign(encoded.buffer, encoded.buffer + encoded.size);
  free(encoded.buffer);
  return ok && !output->empty();
}

}  // namespace gfx
