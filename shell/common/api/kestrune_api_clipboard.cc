// process._linkedBinding("kestrune_common_clipboard"): the `clipboard`
// module, plain functions over the clipboard of the calling thread. A
// trailing "selection" argument picks the primary selection; anything
// else, or nothing, the clipboard.

#include <stdint.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/strings/utf_string_conversions.h"
#include "gin/converter_base.h"
#include "node_buffer.h"
#include "shell/common/application_readiness.h"
#include "shell/common/gin_converters/image_converter.h"
#include "shell/common/gin_helper/arguments.h"
#include "shell/common/gin_helper/dictionary.h"
#include "shell/common/gin_helper/error_thrower.h"
#include "shell/common/node_bindings.h"
#include "shell/common/node_includes.h"
#include "shell/common/process_util.h"
#include "ui/base/clipboard/clipboard.h"
#include "ui/base/clipboard/scoped_clipboard_writer.h"
#include "ui/gfx/codec/png_codec.h"
#include "ui/gfx/image/image.h"

namespace {

using ui::Clipboard;
using ui::ClipboardBuffer;

// Looked up anew on each call rather than cached, because the clipboard object belongs to the
// thread that asks for it.
Clipboard* GetClipboard() {
  return Clipboard::GetForCurrentThread();
}

// The optional last argument: consumed only when it is a string.
ClipboardBuffer GetClipboardBuffer(gin_helper::Arguments* args) {
  std::string type;
  // GetNext must succeed before `type` is compared. The match is exact, so "Selection" or an empty
  // string still means the clipboard.
  if (args->GetNext(&type) && type == "selection")
    return ClipboardBuffer::kSelection;
  return ClipboardBuffer::kCopyPaste;
}

std::vector<std::u16string> AvailableFormats(gin_helper::Arguments* args) {
  std::vector<std::u16string> formats;
  // The types are listed for one buffer at a time, so a script that wants those of both has to
  // call twice.
  GetClipboard()->ReadAvailableTypes(GetClipboardBuffer(args), &formats);
  return formats;
}

// `format` takes the first script argument, so the buffer name is looked for in the second:
// has("text/html", "selection").
bool Has(const std::string& format, gin_helper::Arguments* args) {
  return GetClipboard()->IsFormatAvailable(format, GetClipboardBuffer(args));
}

// The bytes of `format` from the buffer that holds it: the clipboard, else
// the selection.
std::string ReadBytes(const std::string& format) {
  Clipboard* clipboard = GetClipboard();
  ClipboardBuffer buffer = ClipboardBuffer::kCopyPaste;
  // The selection is chosen only when the clipboard lacks the format and the selection has it.
  // When neither has it, `buffer` stays the clipboard and the read goes there.
  if (!clipboard->IsFormatAvailable(format, buffer) &&
      clipboard->IsFormatAvailable(format, ClipboardBuffer::kSelection)) {
    buffer = ClipboardBuffer::kSelection;
  }
  std::string data;
  clipboard->ReadData(format, buffer, &data);
  return data;
}

// Returns the bytes as a JavaScript string, which suits text. For binary formats ReadBuffer hands
// over the same bytes without a string conversion. Neither takes a buffer name, since ReadBytes
// picks the buffer.
std::string Read(const std::string& format) {
  return ReadBytes(format);
}

v8::Local<v8::Value> ReadBuffer(v8::Isolate* isolate,
                                const std::string& format) {
  const std::string data = ReadBytes(format);
  v8::Local<v8::Object> buffer;
  // The bytes are copied because `data` dies with this function. An empty result means that Node
  // could not make the Buffer, and an empty handle is passed on in its place.
  if (!node::Buffer::Copy(isolate, data.data(), data.size()).ToLocal(&buffer))
    return v8::Local<v8::Value>();
  return buffer;
}

void WriteBuffer(v8::Isolate* isolate,
                 const std::string& format,
                 v8::Local<v8::Value> buffer,
                 gin_helper::Arguments* args) {
  // Has to come before Data() and Length(), which accept nothing but a Buffer, and before the
  // writer exists, so that a wrong argument leaves the clipboard untouched.
  if (!node::Buffer::HasInstance(buffer)) {
    gin_helper::ErrorThrower(isolate).ThrowError(
        "buffer must be a node Buffer");
    return;
  }
  // The writer collects what it is given and commits it to the chosen buffer when it goes out of
  // scope. The other write functions rely on this too.
  ui::ScopedClipboardWriter writer(GetClipboardBuffer(args));
  // The explicit length keeps zero bytes inside the data; a string built from the pointer alone
  // would stop at the first one.
  writer.WriteUnsanitizedData(
      base::UTF8ToUTF16(format),
      std::string(node::Buffer::Data(buffer), node::Buffer::Length(buffer)));
}

// The image's bitmap as PNG; a bitmap that cannot be copied writes
// nothing, and so leaves the buffer as it was.
void WriteImageTo(ui::ScopedClipboardWriter* writer, const gfx::Image& image) {
  // Only the 1x representation is written; representations for other scales do not reach the
  // clipboard.
  writer->WriteImage(image.ToImageSkia()->GetRepresentation(1.0f));
}

// Puts up to five formats on the buffer through a single writer, so they are committed together as
// alternatives for the same content. Each key is optional, and one that is missing or does not
// convert is skipped without stopping the others.
void Write(const gin_helper::Dictionary& given, gin_helper::Arguments* args) {
  // Read whole before anything is written: a read that throws writes
  // nothing.
  gin_helper::Dictionary data;
  // From here on the values come from `data`, not from the script's own object. On failure the
  // function returns before a writer exists, so nothing is committed.
  if (!gin_helper::CopyOptions(args->isolate(), given.GetHandle(), &data))
    return;
  ui::ScopedClipboardWriter writer(GetClipboardBuffer(args));
  std::u16string text;
  // The bookmark is nested because `text` serves as its URL: {text, bookmark} writes both formats,
  // while a bookmark without text is ignored.
  if (data.Get("text", &text)) {
    writer.WriteText(text);
    std::u16string bookmark;
    if (data.Get("bookmark", &bookmark))
      writer.WriteBookmark(bookmark, base::UTF16ToUTF8(text));
  }
  std::string rtf;
  if (data.Get("rtf", &rtf))
    writer.WriteRTF(rtf);
  std::u16string html;
  if (data.Get("html", &html))
    writer.WriteHTML(html, std::string());
  gfx::Image image;
  if (data.Get("image", &image))
    WriteImageTo(&writer, image);
}

std::u16string ReadText(gin_helper::Arguments* args) {
  // Parsed once and kept, because GetClipboardBuffer consumes the argument: a second call would
  // look at the one after it and could pick another buffer for the read than for the check.
  const ClipboardBuffer buffer = GetClipboardBuffer(args);
  std::u16string text;
  // Without plain text in the buffer the read is skipped and the result is an empty string, not an
  // error.
  if (GetClipboard()->IsFormatAvailable(ui::kMimeTypeText, buffer))
    GetClipboard()->ReadText(buffer, &text);
  return text;
}

void WriteText(const std::u16string& text, gin_helper::Arguments* args) {
  ui::ScopedClipboardWriter writer(GetClipboardBuffer(args));
  writer.WriteText(text);
}

std::string ReadRTF(gin_helper::Arguments* args) {
  std::string rtf;
  GetClipboard()->ReadRTF(GetClipboardBuffer(args), &rtf);
  return rtf;
}

void WriteRTF(const std::string& rtf, gin_helper::Arguments* args) {
  ui::ScopedClipboardWriter writer(GetClipboardBuffer(args));
  writer.WriteRTF(rtf);
}

std::u16string ReadHTML(gin_helper::Arguments* args) {
  std::u16string markup;
  std::string url;
  // ReadHTML reports the whole markup together with the range of the copied fragment inside it.
  // The zeros make an untouched range count as empty.
  uint32_t start = 0;
  uint32_t end = 0;
  GetClipboard()->ReadHTML(GetClipboardBuffer(args), &markup, &url, &start,
                           &end);
  // Guards both steps below: substr throws when `start` lies past the end, and `end - start` would
  // wrap around when `end` is smaller. With 20 characters, start 5 and end 12, the result is the 7
  // characters from index 5. An `end` beyond the markup is cut off by substr itself.
  if (start >= markup.size() || end <= start)
    return std::u16string();
  return markup.substr(start, end - start);
}

void WriteHTML(const std::u16string& html, gin_helper::Arguments* args) {
  ui::ScopedClipboardWriter writer(GetClipboardBuffer(args));
  writer.WriteHTML(html, std::string());
}

// Takes no buffer argument and reads the clipboard alone. The object returned has both keys in
// every case, so scripts test for empty strings rather than for missing properties.
v8::Local<v8::Value> ReadBookmark(v8::Isolate* isolate) {
  std::u16string title;
  std::string url;
  GetClipboard()->ReadBookmark(ClipboardBuffer::kCopyPaste, &title, &url);
  gin_helper::Dictionary dict = gin_helper::Dictionary::CreateEmpty(isolate);
  dict.Set("title", title);
  dict.Set("url", url);
  return dict.GetHandle();
}

void WriteBookmark(const std::u16string& title,
                   const std::string& url,
                   gin_helper::Arguments* args) {
  ui::ScopedClipboardWriter writer(GetClipboardBuffer(args));
  writer.WriteBookmark(title, url);
}

gfx::Image ReadImage(gin_helper::Arguments* args) {
  // Only the main process has to wait for app ready; in other processes the first test fails and
  // the read goes ahead.
  if (kestrune::IsBrowserProcess() && !kestrune::IsApplicationReady()) {
    args->ThrowError(
        "clipboard.readImage is available only after app ready in the main "
        "process");
    return gfx::Image();
  }
  // The clipboard waits for the owner without running this thread's tasks:
  // no script runs, and no second read starts, before this one returns.
  std::vector<uint8_t> png;
  GetClipboard()->ReadPng(GetClipboardBuffer(args), &png);
  // Decoded at scale 1, so one pixel counts as one unit of size. Bytes that do not decode give a
  // null representation and the script gets an empty image instead of an exception.
  gfx::ImageSkiaRep rep = gfx::PNGCodec::Decode(png, 1.0f);
  if (rep.is_null())
    return gfx::Image();
  return gfx::Image(gfx::ImageSkia(rep));
}

void WriteImage(const gfx::Image& image, gin_helper::Arguments* args) {
  ui::ScopedClipboardWriter writer(GetClipboardBuffer(args));
  WriteImageTo(&writer, image);
}

// Gives an empty string whatever was passed to writeFindText, which drops its text.
std::u16string ReadFindText() {
  return std::u16string();
}

void WriteFindText(const std::u16string& text) {}

// Empties just the buffer picked by the argument; the other one keeps its content.
void Clear(gin_helper::Arguments* args) {
  GetClipboard()->Clear(GetClipboardBuffer(args));
}

void Initialize(v8::Local<v8::Object> exports,
                v8::Local<v8::Value> unused,
                v8::Local<v8::Context> context,
                void* priv) {
  // The Isolate and Arguments parameters of these functions are filled in by the binding and use
  // up no script argument. That is why writeText(text, "selection") matches WriteText(text, args).
  gin_helper::Dictionary dict(context->GetIsolate(), exports);
  dict.SetMethod("availableFormats", &AvailableFormats);
  dict.SetMethod("has", &Has);
  dict.SetMethod("read", &Read);
  dict.SetMethod("write", &Write);
  dict.SetMethod("readText", &ReadText);
  dict.SetMethod("writeText", &WriteText);
  dict.SetMethod("readRTF", &ReadRTF);
  dict.SetMethod("writeRTF", &WriteRTF);
  dict.SetMethod("readHTML", &ReadHTML);
  dict.SetMethod("writeHTML", &WriteHTML);
  dict.SetMethod("readBookmark", &ReadBookmark);
  dict.SetMethod("writeBookmark", &WriteBookmark);
  dict.SetMethod("readImage", &ReadImage);
  dict.SetMethod("writeImage", &WriteImage);
  dict.SetMethod("readFindText", &ReadFindText);
  dict.SetMethod("writeFindText", &WriteFindText);
  dict.SetMethod("readBuffer", &ReadBuffer);
  dict.SetMethod("writeBuffer", &WriteBuffer);
  dict.SetMethod("clear", &Clear);
}

}  // namespace

// The first argument is the name scripts pass to process._linkedBinding, so the two must change
// together.
KESTRUNE_LINKED_MODULE_CONTEXT_AWARE(kestrune_common_clipboard, Initialize)
