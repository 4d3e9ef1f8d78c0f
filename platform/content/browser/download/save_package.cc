// Saving a page: the renderer writes out its document as it is now, the
// browser fetches the files it refers to and writes the HTML alone, the
// HTML with a folder of its files, or one MHTML file, as a download of the
// page's context.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/base64.h"
#include "base/files/file_util.h"
#include "base/functional/bind.h"
#include "base/memory/weak_ptr.h"
#include "base/rand_util.h"
#include "base/strings/string_util.h"
#include "base/task/thread_pool.h"
#include "base/time/time.h"
#include "content/browser/download/download_manager_impl.h"
#include "content/browser/renderer_host/render_frame_host_impl.h"
#include "content/browser/web_contents/web_contents_impl.h"
#include "content/public/browser/browser_context.h"
#include "content/public/browser/storage_partition.h"
#include "content/public/browser/whole_body_load.h"
#include "mojo/public/cpp/bindings/receiver.h"
#include "mojo/public/cpp/bindings/remote.h"
#include "mojo/public/cpp/system/data_pipe_drainer.h"
#include "net/base/data_url.h"
#include "net/base/filename_util.h"
#include "net/base/generate_filename.h"
#include "net/base/net_errors.h"

namespace content {

namespace {

// Used when a fetched file comes without a type. The query is not part of the path and case is
// ignored, so "/img/Logo.PNG?v=2" gives "image/png". An unlisted extension gives the generic
// binary type.
std::string GuessMimeType(const GURL& url) {
  const std::string path = base::ToLowerASCII(url.path());
  static const std::pair<const char*, const char*> kTypes[] = {
      {".png", "image/png"},  {".jpg", "image/jpeg"}, {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},  {".svg", "image/svg+xml"},
      {".webp", "image/webp"}, {".css", "text/css"},
      {".js", "text/javascript"}, {".ico", "image/x-icon"},
  };
  for (const auto& [extension, type] : kTypes) {
    if (base::EndsWith(path, extension)) return type;
  }
  return "application/octet-stream";
}

// A content id from the renderer goes into a header line: only the
// characters of a plain id are kept.
std::string ContentId(const std::string& name) {
  // Line breaks and angle brackets are dropped, so the result cannot end the header line or its
  // "<...>" early: "<a b@c>" becomes "ab@c". The result is empty if no character qualifies, and
  // MakeMHTML then leaves the header out.
  std::string id;
  for (char c : name) {
    if (base::IsAsciiAlpha(c) || base::IsAsciiDigit(c) || c == '.' ||
        c == '-' || c == '_' || c == '@')
      id.push_back(c);
  }
  return id;
}

// MIME limits base64 lines to 76 characters. 60 bytes encode to 80 characters, giving one line of
// 76 and one of 4; the last append stops at the end of the string. Empty data adds nothing.
void AppendBase64Lines(const std::string& data, std::string* out) {
  const std::string encoded = base::Base64Encode(data);
  for (size_t i = 0; i < encoded.size(); i += 76) {
    out->append(encoded, i, 76);
    out->append("\r\n");
  }
}

// One save, from the renderer's answer to the written files; owns itself.
class SavePackage {
 public:
  SavePackage(WebContentsImpl* contents, const base::FilePath& main_file,
              const base::FilePath& dir_path,
              WebContents::SavePageType type)
      : context_(contents->GetBrowserContext()),
        manager_(static_cast<DownloadManagerImpl*>(
                     context_->GetDownloadManager())
                     ->GetWeakPtr()),
        page_url_(contents->GetPrimaryMainFrame()->GetLastCommittedURL()),
        main_file_(main_file),
        dir_path_(dir_path),
        type_(type) {}

  // Creates the download before asking the renderer for anything, so the save is visible, and can
  // be marked as failed, from the beginning. From here control passes to OnSerialized, then around
  // FetchNext and OnFetched once per resource, then to Write and Finish. One step is pending at a
  // time, which is why the callbacks can hold a raw `this`.
  void Start(RenderFrameHostImpl* frame) {
    const bool mhtml = type_ == WebContents::SAVE_PAGE_TYPE_AS_MHTML;
    download::DownloadItem* item = manager_->CreateSavePackageDownload(
        page_url_, main_file_, mhtml ? "multipart/related" : "text/html",
        frame->GetFrameTreeNodeId());
    item_id_ = item->GetId();
    const mojom::SaveForm form =
        type_ == WebContents::SAVE_PAGE_TYPE_AS_COMPLETE_HTML
            ? mojom::SaveForm::kWithFolder
        : mhtml ? mojom::SaveForm::kParts
                : mojom::SaveForm::kMarkupOnly;
    // Only the folder's last path component goes to the renderer, for example "Page_files" out of
    // "/home/u/Page_files". The other two forms have no folder and pass an empty string.
    frame->SerializeDocument(
        form,
        form == mojom::SaveForm::kWithFolder ? dir_path_.BaseName().value()
                                             : std::string(),
        base::BindOnce(&SavePackage::OnSerialized, base::Unretained(this)));
  }

 private:
  void OnSerialized(const std::string& html,
                    std::vector<mojom::SavedResourcePtr> resources) {
    // Empty markup is how a failed serialization shows up here, so the download is failed and no
    // empty page is written.
    if (html.empty()) {
      Fail();
      return;
    }
    html_ = html;
    if (type_ == WebContents::SAVE_PAGE_TYPE_AS_ONLY_HTML) {
      Write();
      return;
    }
    resources_ = std::move(resources);
    FetchNext();
  }

  // Handles the resource at `next_`, one at a time and in list order. Each path below hands `done`
  // on or runs it once, and that is what moves the save forward; a path that lost it would leave
  // the save waiting forever.
  void FetchNext() {
    if (next_ >= resources_.size()) {
      Write();
      return;
    }
    const GURL url(resources_[next_]->url);
    auto done = base::BindOnce(&SavePackage::OnFetched, base::Unretained(this));
    // Moving the string out leaves the optional itself engaged, so OnFetched can still tell from
    // has_value() that the renderer supplied this content.
    if (resources_[next_]->content) {
      // A frame's document or a style sheet as the renderer wrote it out.
      std::move(done).Run(true, std::move(*resources_[next_]->content),
                          resources_[next_]->mime_type == "text/css"
                              ? "text/css"
                              : "text/html");
      return;
    }
    // The limit passed to the load, 256u << 20, is 268,435,456 bytes.
    if (url.SchemeIsHTTPOrHTTPS()) {
      // A page's file bigger than this is left out rather than held.
      load_ = std::make_unique<WholeBodyLoad>(
          context_->GetDefaultStoragePartition()
              ->GetURLLoaderFactoryForBrowserProcess(),
          url, 256u << 20, std::move(done));
      return;
    }
    // The body is inside the URL itself, so nothing is loaded. A URL that does not parse counts as
    // a failed fetch.
    if (url.SchemeIs("data")) {
      std::string mime, charset, data;
      const bool ok = net::DataURL::Parse(url, &mime, &charset, &data);
      std::move(done).Run(ok, std::move(data), mime);
      return;
    }
    base::FilePath path;
    // Local files only for a local page, as the page itself could load
    // them; the renderer's list is not trusted further.
    if (url.SchemeIsFile() && page_url_.SchemeIsFile() &&
        net::FileURLToFilePath(url, &path)) {
      // Reading may block, so it happens on the thread pool; the reply comes back to this
      // sequence, where the members may be used.
      base::ThreadPool::PostTaskAndReplyWithResult(
          FROM_HERE, {base::MayBlock()},
          base::BindOnce(
              [](const base::FilePath& path) {
                std::string data;
                // An empty optional marks a failed read, which keeps it apart from a file that is
                // merely empty.
                if (!base::ReadFileToString(path, &data))
                  return std::optional<std::string>();
                return std::optional<std::string>(std::move(data));
              },
              path),
          base::BindOnce(
              [](WholeBodyLoad::Done done, const GURL& url,
                 std::optional<std::string> data) {
                std::move(done).Run(data.has_value(),
                                    data ? std::move(*data) : std::string(),
                                    GuessMimeType(url));
              },
              std::move(done), url));
      return;
    }
    // Other schemes, and local files named by a page that is not local, are skipped without
    // failing the save.
    std::move(done).Run(false, std::string(), std::string());
  }

  // A resource that failed is left out and the save goes on. `next_` must still point at the
  // resource while its record is built, so it is advanced only afterwards.
  void OnFetched(bool ok, std::string body, std::string mime_type) {
    if (ok) {
      fetched_.push_back({GURL(resources_[next_]->url),
                          resources_[next_]->local_name, std::move(body),
                          mime_type.empty()
                              ? GuessMimeType(GURL(resources_[next_]->url))
                              : mime_type,
                          resources_[next_]->content.has_value()});
    }
    ++next_;
    // Not from inside the load's own call.
    base::SequencedTaskRunner::GetCurrentDefault()->PostTask(
        FROM_HERE, base::BindOnce(
                       [](SavePackage* self) {
                         // `load_` may be the object whose callback led to OnFetched; destroying
                         // it there would free it while its code is still running. Posting also
                         // keeps a long run of inline resources from nesting ever deeper on the
                         // stack.
                         self->load_.reset();
                         self->FetchNext();
                       },
                       base::Unretained(this)));
  }

  void Write() {
    if (type_ == WebContents::SAVE_PAGE_TYPE_AS_MHTML) {
      Finish(MakeMHTML());
      return;
    }
    // With nothing fetched there is nothing to put in a folder, so none is created.
    if (type_ == WebContents::SAVE_PAGE_TYPE_AS_ONLY_HTML || fetched_.empty()) {
      Finish(html_);
      return;
    }
    // The folder's files first, on the downloads' file thread.
    std::vector<std::pair<base::FilePath, std::string>> files;
    for (Fetched& file : fetched_) {
      // Names come from the renderer: only plain names inside the folder.
      const std::string name = net::SanitizeFileName(file.local_name);
      // A name that sanitizing would change is skipped and not renamed, as a renamed file would no
      // longer match the name the renderer gave it.
      if (name.empty() || name != file.local_name) continue;
      files.emplace_back(dir_path_.Append(name), std::move(file.body));
    }
    // Without the manager there is neither a file thread nor an item to complete, so the save ends
    // here.
    if (!manager_) {
      delete this;
      return;
    }
    // The page's HTML is handed over only in the reply, after the folder has been dealt with, so
    // the download does not get its data before that work is done.
    manager_->file_task_runner()->PostTaskAndReply(
        FROM_HERE,
        base::BindOnce(
            [](const base::FilePath& dir,
               std::vector<std::pair<base::FilePath, std::string>> files) {
              base::CreateDirectory(dir);
              for (const auto& [path, data] : files) base::WriteFile(path, data);
            },
            dir_path_, std::move(files)),
        base::BindOnce(
            [](SavePackage* self) { self->Finish(self->html_); },
            base::Unretained(this)));
  }

  std::string MakeMHTML() {
    // 12 random bytes encode to 16 characters, which makes the boundary 43 long, within MIME's
    // limit of 70. Base64 text contains no hyphen, so no line of a part's body can be mistaken for
    // the boundary. The random part may contain "/" or "+", and "/" is allowed in the header only
    // because the value is quoted.
    const std::string boundary =
        "----MultipartBoundary--" + base::Base64Encode(base::RandBytesAsString(12)) + "----";
    std::string out;
    out += "From: <Saved by Kestrune>\r\n";
    out += "Snapshot-Content-Location: " + page_url_.spec() + "\r\n";
    out += "MIME-Version: 1.0\r\n";
    out += "Content-Type: multipart/related;\r\n\ttype=\"text/html\";\r\n\tboundary=\"" +
           boundary + "\"\r\n\r\n";
    // Writes one part: delimiter, headers, blank line, encoded body. Encoding each body in base64
    // lets text and binary files go through the same path.
    auto part = [&](const std::string& type, const GURL& location,
                    const std::string& data, const std::string& content_id) {
      out += "--" + boundary + "\r\n";
      out += "Content-Type: " + type + "\r\n";
      if (!content_id.empty()) out += "Content-ID: <" + content_id + ">\r\n";
      out += "Content-Transfer-Encoding: base64\r\n";
      out += "Content-Location: " + location.spec() + "\r\n\r\n";
      AppendBase64Lines(data, &out);
      out += "\r\n";
    };
    // The page comes first because a multipart/related reader takes the first part as the root
    // when no other is named.
    part("text/html", page_url_, html_, std::string());
    for (const Fetched& file : fetched_) {
      // A frame's document is found by the content id its frame names.
      part(file.mime_type, file.url, file.body,
           file.from_renderer && file.mime_type == "text/html"
               ? ContentId(file.local_name)
               : std::string());
    }
    // The two extra hyphens after the boundary mark the end of the last part.
    out += "--" + boundary + "--\r\n";
    return out;
  }

  // Deletes the object, so callers must return without touching a member. `data` may refer to
  // html_, so it has to be passed on before the delete.
  void Finish(const std::string& data) {
    if (manager_) manager_->SetSavePackageData(item_id_, data);
    delete this;
  }

  // Like Finish, ends the object's life; nothing may use it afterwards.
  void Fail() {
    if (manager_) manager_->FailSavePackage(item_id_);
    delete this;
  }

  struct Fetched {
    GURL url;
    std::string local_name;
    std::string body;
    std::string mime_type;
    // True for content the renderer wrote out itself. Together with an HTML type it marks a
    // frame's document, which gets a Content-ID in MHTML.
    bool from_renderer = false;
  };

  BrowserContext* const context_;
  // The context's downloads may end first (at shutdown).
  const base::WeakPtr<DownloadManagerImpl> manager_;
  // Taken when the save begins, so a later navigation of the tab does not change the recorded
  // location or whether local files may be read.
  const GURL page_url_;
  // Given to the download as its target; this class does not write it itself.
  const base::FilePath main_file_;
  const base::FilePath dir_path_;
  const WebContents::SavePageType type_;
  // An id and not a pointer, since the item can be removed while resources are still being
  // fetched.
  uint32_t item_id_ = 0;
  std::string html_;
  std::vector<mojom::SavedResourcePtr> resources_;
  // Index into resources_ of the one being fetched; Write runs once it reaches the end.
  size_t next_ = 0;
  // Set only while an HTTP or HTTPS resource is being fetched.
  std::unique_ptr<WholeBodyLoad> load_;
  // Successful fetches only, so it may be shorter than resources_.
  std::vector<Fetched> fetched_;
};

}  // namespace

bool WebContentsImpl::SavePage(const base::FilePath& main_file,
                               const base::FilePath& dir_path,
                               SavePageType save_type) {
  auto* frame = static_cast<RenderFrameHostImpl*>(GetPrimaryMainFrame());
  // The document is written out by the renderer, so a frame without a live one cannot be saved.
  if (!GetBrowserContext() || !frame || !frame->IsRenderFrameLive() ||
      main_file.empty()) {
    return false;
  }
  (new SavePackage(this, main_file, dir_path, save_type))->Start(frame);
  // True means the save has begun, not that it succeeded; a later failure shows on the download
  // item.
  return true;
}

}  // namespace content
