#ifndef BLINK_RENDERER_CORE_ENCODING_TEXT_CODEC_H_
#define BLINK_RENDERER_CORE_ENCODING_TEXT_CODEC_H_

#include <cstdint>
#include <string>
#include <vector>

#include "base/memory/scoped_refptr.h"
#include "blink/renderer/platform/bindings/script_wrappable.h"

namespace blink {

class ExceptionState;

// TextEncoder: UTF-8 only, as the standard has it.
class TextEncoder final : public ScriptWrappable {
 public:
  static scoped_refptr<TextEncoder> Create();
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  std::string encoding() const { return "utf-8"; }
};

struct TextDecoderOptions {
  bool fatal = false;
  bool ignore_bom = false;
};

// TextDecoder for UTF-8 (the labels of UTF-8; others are refused).
class TextDecoder final : public ScriptWrappable {
 public:
  static scoped_refptr<TextDecoder> Create(const std::string& label,
                                           const TextDecoderOptions& options,
                                           ExceptionState& es);
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  std::string encoding() const { return "utf-8"; }
  bool fatal() const { return fatal_; }
  bool ignoreBOM() const { return ignore_bom_; }
  // Decodes `bytes` after what an earlier streaming call left; with
  // `stream` an incomplete sequence at the end waits for the next call.
  // Invalid sequences become U+FFFD, or a TypeError when fatal.
  std::string Decode(const uint8_t* data, size_t size, bool stream,
                     ExceptionState& es);

 private:
  TextDecoder(bool fatal, bool ignore_bom);
  bool fatal_;
  bool ignore_bom_;
  bool bom_seen_ = false;
  std::vector<uint8_t> pending_;
};

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_ENCODING_TEXT_CODEC_H_
