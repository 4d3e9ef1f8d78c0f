/*
 * Reads a blob in two steps: the public read methods all go through Start, which records the
 * request and posts a task, and Finish, run by that task, fires the events and encodes the bytes.
 * The two are tied by read_id_, which a new read and an abort both advance, so a task carrying an
 * older id does nothing. Listeners run inside Fire and may call back into the reader, so state_
 * and read_id_ must be settled before an event and checked again after it.
 */
#include "blink/renderer/core/fileapi/file_reader.h"

#include "base/base64.h"
#include "base/functional/bind.h"
#include "base/task/single_thread_task_runner.h"
#include "blink/renderer/core/dom/exception_state.h"
#include "blink/renderer/core/encoding/text_codec.h"
#include "blink/renderer/core/xmlhttprequest/xml_http_request.h"

namespace blink {

scoped_refptr<FileReader> FileReader::Create() {
  return scoped_refptr<FileReader>(new FileReader());
}

void FileReader::readAsArrayBuffer(Blob* blob, ExceptionState& es) {
  Start(blob, ReadType::kArrayBuffer, es);
}

void FileReader::readAsBinaryString(Blob* blob, ExceptionState& es) {
  Start(blob, ReadType::kBinaryString, es);
}

void FileReader::readAsText(Blob* blob, const std::optional<std::string>&,
                            ExceptionState& es) {
  // Every label decodes as UTF-8: the engine's only decoder.
  Start(blob, ReadType::kText, es);
}

void FileReader::readAsDataURL(Blob* blob, ExceptionState& es) {
  Start(blob, ReadType::kDataURL, es);
}

void FileReader::Start(Blob* blob, ReadType type, ExceptionState& es) {
  if (state_ == kLoading) {
    es.ThrowDOMException(DOMExceptionCode::kInvalidStateError,
                         "The object is already busy reading Blobs.");
    return;
  }
  state_ = kLoading;
  result_kind_ = ResultKind::kNull;
  result_.clear();
  // The result has just been cleared, which counts as a change for whoever caches it by
  // generation.
  ++generation_;
  blob_ = blob;
  read_type_ = type;
  // With a read as id 1, an abort moves the id to 2 and the next read takes 3; the first task
  // still runs, but its 1 no longer matches.
  uint32_t id = ++read_id_;
  // The task holds the reader: script may drop every reference to it.
  base::SingleThreadTaskRunner::GetCurrentDefault()->PostTask(
      FROM_HERE, base::BindOnce(
                     [](scoped_refptr<FileReader> reader, uint32_t id) {
                       reader->Finish(id);
                     },
                     scoped_refptr<FileReader>(this), id));
}

void FileReader::Finish(uint32_t read_id) {
  if (read_id != read_id_ || state_ != kLoading)
    return;
  const uint64_t total = blob_->size();
  Fire("loadstart", 0, total);
  // A loadstart listener may have aborted or started another read.
  if (read_id != read_id_ || state_ != kLoading)
    return;
  // One progress event, already at the total, since the bytes are encoded in one go.
  Fire("progress", total, total);
  // A progress listener may have aborted, which drops blob_; the encoding below would then
  // dereference null.
  if (read_id != read_id_ || state_ != kLoading)
    return;
  result_ = Encode(read_type_, blob_->bytes(), blob_->type());
  result_kind_ = read_type_ == ReadType::kArrayBuffer ? ResultKind::kArrayBuffer
                                                      : ResultKind::kString;
  ++generation_;
  // The state and the blob are settled before the load event: a listener can start a new read only
  // once the state has left kLoading, and clearing blob_ later would drop the new read's blob.
  state_ = kDone;
  blob_ = nullptr;
  Fire("load", total, total);
  // A load listener may have started another read: its loadend is its own.
  if (state_ != kLoading)
    Fire("loadend", total, total);
}

void FileReader::abort() {
  if (state_ != kLoading) {
    return;
  }
  // Makes the task still queued for this read return at once.
  ++read_id_;
  state_ = kDone;
  result_kind_ = ResultKind::kNull;
  result_.clear();
  ++generation_;
  // The size is needed for the events, so it is taken before the reference goes.
  const uint64_t total = blob_ ? blob_->size() : 0;
  blob_ = nullptr;
  Fire("abort", 0, total);
  // An abort listener may have started a new read, which brings its own loadend.
  if (state_ != kLoading)
    Fire("loadend", 0, total);
}

void FileReader::Fire(const std::string& type, uint64_t loaded,
                      uint64_t total) {
  ProgressEventInit init;
  init.length_computable = true;
  init.loaded = loaded;
  init.total = total;
  scoped_refptr<ProgressEvent> event = ProgressEvent::Create(type, init);
  // Holds the reader until dispatch returns, in case a listener drops the other references to it.
  scoped_refptr<FileReader> keep(this);
  DispatchEvent(*event);
}

std::string FileReader::Encode(ReadType read_type, std::string_view bytes,
                               const std::string& type) {
  switch (read_type) {
    case ReadType::kArrayBuffer:
      return std::string(bytes);
    case ReadType::kText: {
      // A byte-order mark goes; invalid sequences become U+FFFD.
      IgnoreException es;
      scoped_refptr<TextDecoder> decoder = TextDecoder::Create("utf-8", {}, es);
      return decoder->Decode(reinterpret_cast<const uint8_t*>(bytes.data()),
                             bytes.size(), false, es);
    }
    case ReadType::kBinaryString: {
      // One code point per byte, U+0000 to U+00FF, as UTF-8.
      std::string out;
      out.reserve(bytes.size());
      for (unsigned char c : bytes) {
        if (c < 0x80) {
          out += static_cast<char>(c);
        } else {
          // Two bytes are enough up to U+00FF: 0xE9 becomes 0xC3 0xA9.
          out += static_cast<char>(0xC0 | (c >> 6));
          out += static_cast<char>(0x80 | (c & 0x3F));
        }
      }
      return out;
    }
    case ReadType::kDataURL: {
      std::string out = "data:";
      // Without a type, the bytes "hi" give "data:application/octet-stream;base64,aGk=".
      out += type.empty() ? "application/octet-stream" : type;
      out += ";base64,";
      base::Base64EncodeAppend(
          base::span<const uint8_t>(
              reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()),
          &out);
      return out;
    }
  }
  return std::string();
}

}  // namespace blink
