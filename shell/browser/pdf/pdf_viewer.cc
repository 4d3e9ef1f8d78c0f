/*
 * Keeps PDF bodies under random tokens and serves the viewer page that shows them. AddPdfStream
 * stores a body and returns the viewer's URL with its token. ServePdfViewerRequest then sends
 * requests for the viewer's own files to the file loader's sequence and requests for document
 * parts to the render sequence. There the token is looked up, the document opened with poppler or
 * taken from a small cache, and the part made as JSON or PNG. The result goes back to the file
 * loader's sequence, which serves it from a file in memory. The stream table is shared between
 * threads and locked, while the cache belongs to the render sequence alone.
 */
#include "shell/browser/pdf/pdf_viewer.h"

#include <cairo.h>
#include <poppler.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "base/files/file.h"
#include "base/files/file_util.h"
#include "base/files/scoped_file.h"
#include "base/functional/bind.h"
#include "base/json/json_writer.h"
#include "base/no_destructor.h"
#include "base/path_service.h"
#include "base/base_paths.h"
#include "base/strings/string_number_conversions.h"
#include "base/strings/string_split.h"
#include "base/strings/string_util.h"
#include "base/task/thread_pool.h"
#include "base/unguessable_token.h"
#include "base/values.h"
#include "content/public/browser/file_url_loader.h"
#include "net/base/net_errors.h"
#include "services/printing/pdf_documents.h"

namespace kestrune {

const char kPdfViewerExtensionId[] = "mhjfbmdgcfjbbpaeojofohoefgiehjai";

namespace {

// Documents kept for viewers; the oldest go first.
constexpr size_t kMaxStreams = 16;
// 1 GiB over all bodies together.
constexpr size_t kMaxStreamBytes = size_t{1} << 30;
// A drawn page stays within this many pixels a side, whatever the zoom.
constexpr double kMaxPageSide = 8192;

struct PdfStream {
  GURL url;
  std::string body;
};

// Read from the UI thread (adds) and the render sequence (reads).
struct StreamTable {
  std::mutex lock;
  // New streams go to the back, so the front is the oldest. The shared pointers let a reader go on
  // using a body after its entry has been dropped.
  std::deque<std::pair<std::string, std::shared_ptr<const PdfStream>>> streams;
};

StreamTable& Streams() {
  static base::NoDestructor<StreamTable> table;
  return *table;
}

// Returns a shared pointer taken under the lock, so the body stays valid after the lock is
// released. Null means that the token is unknown or its stream has been dropped.
std::shared_ptr<const PdfStream> FindStream(const std::string& token) {
  StreamTable& table = Streams();
  std::lock_guard<std::mutex> hold(table.lock);
  for (const auto& [key, stream] : table.streams) {
    if (key == token) return stream;
  }
  return nullptr;
}

// Poppler reads untrusted bytes: one sequence, away from the UI thread.
scoped_refptr<base::SequencedTaskRunner> RenderSequence() {
  static base::NoDestructor<scoped_refptr<base::SequencedTaskRunner>> runner(
      base::ThreadPool::CreateSequencedTaskRunner({base::MayBlock()}));
  return *runner;
}

// Open documents of the render sequence, by stream.
struct OpenDocument {
  // Owns the bytes that `document` reads in place, so it must live at least as long as the
  // document does.
  std::shared_ptr<const PdfStream> stream;
  PopplerDocument* document = nullptr;
  std::string error;
};

// Has no lock: only tasks on the render sequence may touch it.
std::map<std::string, OpenDocument>& OpenDocuments() {
  static base::NoDestructor<std::map<std::string, OpenDocument>> documents;
  return *documents;
}

// Returns the cached document for a token or parses it now. A failed parse is cached too, with a
// null document and its error text, so later requests get the same answer without parsing again.
// The reference is good until the entry is evicted by a later call, so it must not be kept beyond
// the current task.
OpenDocument& Open(const std::string& token,
                   std::shared_ptr<const PdfStream> stream) {
  auto& documents = OpenDocuments();
  auto found = documents.find(token);
  if (found != documents.end()) return found->second;
  // At most four documents stay open. The entry removed is the first in token order; the tokens
  // are random, so this says nothing about age. A removed document is simply parsed again when
  // next asked for.
  if (documents.size() >= 4) {
    // The document is released before erase() drops the stream whose bytes it reads. The struct
    // has no destructor to do this.
    if (documents.begin()->second.document)
      g_object_unref(documents.begin()->second.document);
    documents.erase(documents.begin());
  }
  OpenDocument& open = documents[token];
  open.stream = std::move(stream);
  // The bytes are wrapped, not copied, which is why open.stream was set first and stays in the
  // entry.
  GBytes* bytes = g_bytes_new_static(open.stream->body.data(),
                                     open.stream->body.size());
  GError* error = nullptr;
  open.document = poppler_document_new_from_bytes(bytes, nullptr, &error);
  // Drops only this function's reference; the document holds its own for as long as it needs the
  // bytes.
  g_bytes_unref(bytes);
  if (!open.document) {
    open.error = error && error->message ? error->message : "not a PDF document";
    if (error) g_error_free(error);
  }
  return open;
}

base::File FileWithContents(const std::string& contents) {
  // The contents get a file descriptor without any file on disk, and the memory is freed when the
  // last descriptor closes.
  base::ScopedFD fd(memfd_create("pdf-viewer", MFD_CLOEXEC));
  if (!fd.is_valid()) return base::File();
  if (!base::WriteFileDescriptor(fd.get(), contents)) return base::File();
  // Writing left the offset at the end, so it is moved back to the start.
  lseek(fd.get(), 0, SEEK_SET);
  return base::File(std::move(fd));
}

// The request and both ends of its answer, moved together from task to task. Each path has to
// finish by completing the client with an error or by passing all three to ServeFileRange.
struct Pending {
  network::mojom::URLRequestPtr request;
  mojo::PendingReceiver<network::mojom::URLLoader> loader;
  mojo::PendingRemote<network::mojom::URLLoaderClient> client;
};

void ServeContents(Pending pending, const char* type_name, std::string contents) {
  content::FileRange range;
  range.file = FileWithContents(contents);
  if (!range.file.IsValid()) {
    content::CompleteWithError(std::move(pending.client), net::ERR_FAILED);
    return;
  }
  range.size = contents.size();
  // No such file exists: a name like "page.png" stands where ServeViewerFile gives a real path.
  range.path = base::FilePath(type_name);
  content::ServeFileRange(std::move(pending.request), std::move(range),
                          content::NewResponseHead(std::nullopt),
                          std::move(pending.loader), std::move(pending.client));
}

std::string DocumentInfo(OpenDocument& open) {
  base::Value::Dict info;
  info.Set("url", open.stream->url.spec());
  if (!open.document) {
    info.Set("error", "This PDF document could not be opened: " + open.error);
  } else {
    base::Value::List pages;
    const int count = poppler_document_get_n_pages(open.document);
    for (int i = 0; i < count; ++i) {
      PopplerPage* page = poppler_document_get_page(open.document, i);
      // A page that cannot be loaded is still listed, as 0 by 0, so that positions in the list
      // keep matching page numbers.
      double width = 0, height = 0;
      if (page) {
        poppler_page_get_size(page, &width, &height);
        g_object_unref(page);
      }
      base::Value::Dict size;
      size.Set("width", width);
      size.Set("height", height);
      pages.Append(std::move(size));
    }
    info.Set("pages", std::move(pages));
    // A document without a title leaves the key out. The string belongs to the caller and is freed
    // here.
    if (gchar* title = poppler_document_get_title(open.document)) {
      info.Set("title", title);
      g_free(title);
    }
  }
  std::string json;
  base::JSONWriter::Write(info, &json);
  return json;
}

// Cairo calls this repeatedly with successive pieces of the PNG, and `closure` is the string that
// collects them.
cairo_status_t AppendPng(void* closure, const unsigned char* data,
                         unsigned int length) {
  static_cast<std::string*>(closure)->append(
      reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

// The page as PNG, or empty when it cannot be drawn.
std::string RenderPage(OpenDocument& open, int index, double scale) {
  if (!open.document || index < 0 ||
      index >= poppler_document_get_n_pages(open.document)) {
    return std::string();
  }
  PopplerPage* page = poppler_document_get_page(open.document, index);
  if (!page) return std::string();
  double width = 0, height = 0;
  poppler_page_get_size(page, &width, &height);
  // Written as a negation so that a NaN size is refused as well; the division below needs a
  // positive side.
  if (!(width > 0 && height > 0)) {
    g_object_unref(page);
    return std::string();
  }
  // The longer side sets the limit. A page of 1024 by 2048 points at scale 16 would be 32768
  // pixels high; 8192 / 2048 lowers the scale to 4, and the image becomes 4096 by 8192.
  scale = std::min(scale, kMaxPageSide / std::max(width, height));
  const int pixel_width = std::max(1, static_cast<int>(std::ceil(width * scale)));
  const int pixel_height = std::max(1, static_cast<int>(std::ceil(height * scale)));
  cairo_surface_t* surface = printing::RenderPageImage(
      page, scale, pixel_width, pixel_height, /*for_printing=*/false);
  std::string png;
  if (surface) {
    if (cairo_surface_write_to_png_stream(surface, &AppendPng, &png) !=
        CAIRO_STATUS_SUCCESS) {
      // A partly written image is thrown away, because callers take any non-empty string for a
      // complete PNG.
      png.clear();
    }
    cairo_surface_destroy(surface);
  }
  g_object_unref(page);
  return png;
}

// Answers go out from the file loader's sequence, like every file answer.
void PostServe(Pending pending, const char* type_name, std::string contents) {
  // type_name crosses to another sequence as a bare pointer, so callers must pass a string
  // literal.
  content::GetFileLoaderTaskRunner()->PostTask(
      FROM_HERE, base::BindOnce(&ServeContents, std::move(pending), type_name,
                                std::move(contents)));
}

// The words of a page with their boxes in points from the top left:
// [[text, left, top, right, bottom], ...].
std::string PageText(OpenDocument& open, int index, bool* found) {
  *found = false;
  // `found` stays false for a document that did not open or a page out of range. A page that
  // exists but has no words gives true and "[]".
  if (!open.document || index < 0 ||
      index >= poppler_document_get_n_pages(open.document)) {
    return std::string();
  }
  PopplerPage* page = poppler_document_get_page(open.document, index);
  if (!page) return std::string();
  *found = true;
  base::Value::List words;
  gchar* text = poppler_page_get_text(page);
  PopplerRectangle* rects = nullptr;
  guint count = 0;
  if (text && poppler_page_get_text_layout(page, &rects, &count)) {
    std::string word;
    PopplerRectangle box{};
    // Ends the current word and adds it with its box. Runs of spaces call this with an empty word,
    // which adds nothing.
    auto flush = [&]() {
      if (word.empty()) return;
      base::Value::List entry;
      entry.Append(word);
      entry.Append(box.x1);
      entry.Append(box.y1);
      entry.Append(box.x2);
      entry.Append(box.y2);
      words.Append(std::move(entry));
      word.clear();
    };
    // One box a character, in the order of the page's text.
    guint i = 0;
    // `c` moves by whole UTF-8 characters while `i` counts them, which keeps text and boxes in
    // step. A space also uses up its box. The loop ends with whichever runs out first.
    for (const gchar* c = text; *c && i < count; c = g_utf8_next_char(c), ++i) {
      const gunichar ch = g_utf8_get_char(c);
      if (g_unichar_isspace(ch)) {
        flush();
        continue;
      }
      const PopplerRectangle& r = rects[i];
      if (word.empty()) {
        // The first character's box starts the word's box, and later ones widen it. Characters
        // spanning x 10 to 18 and 18 to 21 give a word from 10 to 21.
        box = r;
      } else {
        box.x1 = std::min(box.x1, r.x1);
        box.y1 = std::min(box.y1, r.y1);
        box.x2 = std::max(box.x2, r.x2);
        box.y2 = std::max(box.y2, r.y2);
      }
      // Appends all the bytes of the character, which can be more than one.
      word.append(c, g_utf8_next_char(c) - c);
    }
    // The last word has no space after it to end it.
    flush();
  }
  g_free(rects);
  g_free(text);
  g_object_unref(page);
  std::string json;
  base::JSONWriter::Write(words, &json);
  return json;
}

void ServeDocumentPart(std::string token, std::string part, double scale,
                       Pending pending) {
  // The table is asked on every request, even when the document is still open. Once a stream has
  // been dropped, its parts are no longer found.
  std::shared_ptr<const PdfStream> stream = FindStream(token);
  if (!stream) {
    content::CompleteWithError(std::move(pending.client), net::ERR_FILE_NOT_FOUND);
    return;
  }
  OpenDocument& open = Open(token, std::move(stream));
  if (part == "info") {
    PostServe(std::move(pending), "info.json", DocumentInfo(open));
    return;
  }
  // Page numbers in requests start at 1 and poppler's at 0. "12.json" loses its 5-character
  // ending, gives 12 and reads index 11; "0.json" gives index -1, which PageText refuses.
  int page = 0;
  if (base::EndsWith(part, ".json") &&
      base::StringToInt(part.substr(0, part.size() - 5), &page)) {
    bool found = false;
    std::string json = PageText(open, page - 1, &found);
    if (!found) {
      content::CompleteWithError(std::move(pending.client), net::ERR_FILE_NOT_FOUND);
      return;
    }
    PostServe(std::move(pending), "text.json", std::move(json));
    return;
  }
  std::string png;
  if (base::EndsWith(part, ".png") &&
      base::StringToInt(part.substr(0, part.size() - 4), &page)) {
    png = RenderPage(open, page - 1, scale);
  }
  // One check covers an unknown part name, a number that does not parse, a page out of range and a
  // page that could not be drawn.
  if (png.empty()) {
    content::CompleteWithError(std::move(pending.client), net::ERR_FILE_NOT_FOUND);
    return;
  }
  PostServe(std::move(pending), "page.png", std::move(png));
}

void ServeViewerFile(std::string name, Pending pending) {
  base::FilePath dir;
  if (!base::PathService::Get(base::DIR_ASSETS, &dir)) {
    content::CompleteWithError(std::move(pending.client), net::ERR_FILE_NOT_FOUND);
    return;
  }
  const base::FilePath path = dir.Append("resources").Append("pdf").Append(name);
  content::FileRange range;
  range.file = base::File(path, base::File::FLAG_OPEN | base::File::FLAG_READ);
  if (!range.file.IsValid()) {
    content::CompleteWithError(std::move(pending.client), net::ERR_FILE_NOT_FOUND);
    return;
  }
  // The size is read from the opened file, so it describes the same file that is served.
  range.size = static_cast<uint64_t>(range.file.GetLength());
  range.path = path;
  content::ServeFileRange(std::move(pending.request), std::move(range),
                          content::NewResponseHead(std::nullopt),
                          std::move(pending.loader), std::move(pending.client));
}

}  // namespace

// Takes over the body and returns the address the viewer is to be opened at. The token in its
// query is the only key to the body.
GURL AddPdfStream(const GURL& url, std::string body) {
  const std::string token = base::UnguessableToken::Create().ToString();
  auto stream = std::make_shared<PdfStream>();
  stream->url = url;
  stream->body = std::move(body);
  {
    StreamTable& table = Streams();
    std::lock_guard<std::mutex> hold(table.lock);
    table.streams.emplace_back(token, std::move(stream));
    size_t total = 0;
    for (const auto& entry : table.streams) total += entry.second->body.size();
    // Drops from the front until both limits hold, but never the stream just added. With bodies of
    // 600 MiB and then 600 MiB, the total of 1200 MiB exceeds 1024 and the first goes. A single
    // body of 2 GiB stays.
    while (table.streams.size() > 1 &&
           (table.streams.size() > kMaxStreams || total > kMaxStreamBytes)) {
      total -= table.streams.front().second->body.size();
      table.streams.pop_front();
    }
  }
  return GURL(std::string("chrome-extension://") + kPdfViewerExtensionId +
              "/index.html?stream=" + token);
}

void ServePdfViewerRequest(
    network::mojom::URLRequestPtr request,
    mojo::PendingReceiver<network::mojom::URLLoader> loader,
    mojo::PendingRemote<network::mojom::URLLoaderClient> client) {
  // The URL is copied out first, because the request is moved into `pending` before the path is
  // examined.
  const GURL url(request->url);
  const std::string path = url.path();
  Pending pending{std::move(request), std::move(loader), std::move(client)};
  // The viewer's own files: a fixed list, no paths of the request's making.
  for (const char* name : {"index.html", "index.css", "main.js"}) {
    if (path == std::string("/") + name) {
      content::GetFileLoaderTaskRunner()->PostTask(
          FROM_HERE, base::BindOnce(&ServeViewerFile, std::string(name),
                                    std::move(pending)));
      return;
    }
  }
  // "/_doc/<token>/3.png?scale=2" splits into "_doc", the token and "3.png"; the query is not part
  // of the path.
  const std::vector<std::string> parts = base::SplitString(
      path, "/", base::KEEP_WHITESPACE, base::SPLIT_WANT_NONEMPTY);
  if (parts.size() != 3 || parts[0] != "_doc") {
    content::CompleteWithError(std::move(pending.client), net::ERR_FILE_NOT_FOUND);
    return;
  }
  double scale = 1.0;
  for (const std::string& pair : base::SplitString(
           url.query(), "&", base::KEEP_WHITESPACE, base::SPLIT_WANT_NONEMPTY)) {
    // The scale has to parse and lie above 0 and at most 16. When it is given more than once, the
    // last one counts.
    if (base::StartsWith(pair, "scale=") &&
        base::StringToDouble(pair.substr(6), &scale) && scale > 0 && scale <= 16) {
      continue;
    }
    // A failed or refused value may already have been written to `scale`, so it is set back:
    // "scale=99" draws at 1.0.
    if (base::StartsWith(pair, "scale=")) scale = 1.0;
  }
  RenderSequence()->PostTask(
      FROM_HERE, base::BindOnce(&ServeDocumentPart, parts[1], parts[2], scale,
                                std::move(pending)));
}

}  // namespace kestrune
