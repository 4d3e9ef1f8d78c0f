#ifndef BLINK_RENDERER_CORE_FILEAPI_FILE_READER_H_
#define BLINK_RENDERER_CORE_FILEAPI_FILE_READER_H_

#include <optional>
#include <string>

#include "base/memory/weak_ptr.h"
#include "blink/renderer/core/events/event_target.h"
#include "blink/renderer/core/fileapi/blob.h"

namespace blink {

class DOMException;
class ExceptionState;

// Reads a blob for script: the result and the events come from a task of
// their own (loadstart, progress, load, loadend), never from inside the
// read call. A reader is kept alive while it reads.
class FileReader final : public EventTarget {
 public:
  enum ReadyState : uint16_t { kEmpty = 0, kLoading = 1, kDone = 2 };
  enum class ReadType { kArrayBuffer, kBinaryString, kText, kDataURL };
  // What result holds.
  enum class ResultKind { kNull, kString, kArrayBuffer };

  static scoped_refptr<FileReader> Create();
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;

  void readAsArrayBuffer(Blob* blob, ExceptionState& es);
  void readAsBinaryString(Blob* blob, ExceptionState& es);
  void readAsText(Blob* blob, const std::optional<std::string>& label,
                  ExceptionState& es);
  void readAsDataURL(Blob* blob, ExceptionState& es);
  void abort();

  uint16_t readyState() const { return state_; }
  DOMException* error() const { return nullptr; }
  ResultKind result_kind() const { return result_kind_; }
  // The text, or the bytes of the ArrayBuffer.
  const std::string& result_data() const { return result_; }
  // Bumped whenever the result changes, so that a cached ArrayBuffer can
  // be told stale.
  uint32_t result_generation() const { return generation_; }

  // The result string of each read type for `bytes` of type `type`.
  static std::string Encode(ReadType read_type, std::string_view bytes,
                            const std::string& type);

 private:
  FileReader() = default;
  void Start(Blob* blob, ReadType type, ExceptionState& es);
  void Finish(uint32_t read_id);
  void Fire(const std::string& type, uint64_t loaded, uint64_t total);

  uint16_t state_ = kEmpty;
  ResultKind result_kind_ = ResultKind::kNull;
  std::string result_;
  uint32_t generation_ = 0;
  // Identifies the read in progress: an abort or a new read makes a
  // queued completion stale.
  uint32_t read_id_ = 0;
  scoped_refptr<Blob> blob_;
  ReadType read_type_ = ReadType::kArrayBuffer;
  base::WeakPtrFactory<FileReader> weak_factory_{this};
};

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_FILEAPI_FILE_READER_H_
