// A frame's file choosers: the request goes to the contents' delegate, the
// answer comes back as the chosen files' names and sizes, and the frame
// may then read exactly those files (the renderer opens no file itself).

#include <utility>

#include "base/files/file.h"
#include "base/files/file_util.h"
#include "base/functional/bind.h"
#include "base/logging.h"
#include "base/strings/utf_string_conversions.h"
#include "base/task/thread_pool.h"
#include "content/browser/renderer_host/render_frame_host_impl.h"
#include "content/browser/web_contents/web_contents_impl.h"
#include "content/public/browser/file_select_listener.h"
#include "content/public/browser/web_contents_delegate.h"
#include "mojo/public/cpp/bindings/message.h"
#include "net/base/mime_util.h"

namespace content {

namespace {

// What a page may ask for in one request.
constexpr size_t kMaxAcceptTypes = 1024;
// Applied to the title, the default file name and the accept types one by one, not to their sum; a
// string of exactly 4096 bytes still passes.
constexpr size_t kMaxStringBytes = 4096;
// The largest file a frame is handed whole.
constexpr int64_t kMaxChosenFileBytes = int64_t{128} << 20;

// What the stat on the thread pool learns of one file, as plain values that can cross back to the
// frame's sequence and become a mojom ChosenFile there.
struct ChosenFileRecord {
  base::FilePath path;
  std::string name;
  std::string relative_path;
  std::string mime_type;
  int64_t last_modified_ms = 0;
  int64_t size = 0;
};

// Stats the chosen files (blocking): regular files only, below the size
// limit.
std::vector<ChosenFileRecord> DescribeFiles(
    std::vector<FileChooserFileInfo> files, base::FilePath base_dir) {
  std::vector<ChosenFileRecord> out;
  for (const FileChooserFileInfo& file : files) {
    base::File::Info info;
    // A file that cannot be statted, a directory or a file above 134217728 bytes is skipped
    // without failing the rest, so the answer may hold fewer files than the user chose, or none.
    if (!base::GetFileInfo(file.path, &info) || info.is_directory ||
        info.size > kMaxChosenFileBytes) {
      LOG(WARNING) << "Not handing the page " << file.path.value();
      continue;
    }
    ChosenFileRecord record;
    record.path = file.path;
    record.name = file.display_name.empty()
                      ? file.path.BaseName().value()
                      : base::UTF16ToUTF8(file.display_name);
    // Only a chosen folder gives a relative path, and it starts with the folder's own name: with
    // base_dir /home/u/photos, the file /home/u/photos/trip/a.jpg becomes photos/trip/a.jpg.
    // Otherwise the field stays empty.
    if (!base_dir.empty() && base_dir.IsParent(file.path)) {
      base::FilePath relative;
      base_dir.AppendRelativePath(file.path, &relative);
      record.relative_path =
          base_dir.BaseName().Append(relative).value();
    }
    record.mime_type = net::GetSharedMimeTypeOfName(file.path);
    record.last_modified_ms = info.last_modified.InMillisecondsSinceUnixEpoch();
    record.size = info.size;
    out.push_back(std::move(record));
  }
  return out;
}

// The frame's end of one request: answers the renderer once, with files
// or cancelled; dropped unanswered, it answers cancelled.
class FrameFileChooser final : public FileSelectListener {
 public:
  // The frame is held weakly because the delegate may keep this listener longer than the frame
  // lives.
  FrameFileChooser(base::WeakPtr<RenderFrameHostImpl> frame,
                   mojom::FrameHost::RunFileChooserCallback callback)
      : frame_(std::move(frame)), callback_(std::move(callback)) {}

  void FileSelected(std::vector<FileChooserFileInfo> files,
                    const base::FilePath& base_dir,
                    blink::mojom::FileChooserMode mode) override {
    if (callback_.is_null())
      return;
    // The bound reference keeps this object alive while the files are statted. Without it the
    // destructor could answer "cancelled" before Described runs.
    base::ThreadPool::PostTaskAndReplyWithResult(
        FROM_HERE, {base::MayBlock()},
        base::BindOnce(&DescribeFiles, std::move(files), base_dir),
        base::BindOnce(&FrameFileChooser::Described,
                       scoped_refptr<FrameFileChooser>(this)));
  }

  // No value means cancelled, which differs from an empty list: that is a choice whose files were
  // all skipped.
  void FileSelectionCanceled() override { Answer(std::nullopt); }

 private:
  ~FrameFileChooser() override {
    if (!callback_.is_null())
      Answer(std::nullopt);
  }

  void Described(std::vector<ChosenFileRecord> records) {
    std::vector<blink::mojom::ChosenFilePtr> files;
    std::vector<base::FilePath> paths;
    for (ChosenFileRecord& record : records) {
      auto file = std::make_unique<blink::mojom::ChosenFile>();
      // The renderer hands this same path back to ReadChosenFile, so it must equal the path
      // granted below.
      file->path = record.path.value();
      file->name = std::move(record.name);
      file->relative_path = std::move(record.relative_path);
      file->mime_type = std::move(record.mime_type);
      file->last_modified_ms = record.last_modified_ms;
      file->size = record.size;
      files.push_back(std::move(file));
      paths.push_back(record.path);
    }
    // Granting comes before the answer: a read that arrived ahead of the grant would be reported
    // as a bad message.
    if (frame_)
      frame_->GrantChosenFiles(paths);
    Answer(std::move(files));
  }

  void Answer(std::optional<std::vector<blink::mojom::ChosenFilePtr>> files) {
    // Running the callback leaves it null, so a second answer stops here.
    if (callback_.is_null())
      return;
    if (frame_)
      frame_->FileChooserClosed();
    std::move(callback_).Run(std::move(files));
  }

  base::WeakPtr<RenderFrameHostImpl> frame_;
  mojom::FrameHost::RunFileChooserCallback callback_;
};

}  // namespace

// Ends in one of three ways: a bad message for oversized input, an immediate "cancelled", or a
// listener that now owns the callback.
void RenderFrameHostImpl::RunFileChooser(
    blink::mojom::FileChooserParamsPtr params,
    RunFileChooserCallback callback) {
  bool sane = params->accept_types.size() <= kMaxAcceptTypes &&
              params->title.size() <= kMaxStringBytes &&
              params->default_file_name.size() <= kMaxStringBytes;
  for (const std::string& type : params->accept_types)
    sane = sane && type.size() <= kMaxStringBytes;
  if (!sane) {
    mojo::ReportBadMessage("a file chooser request out of bounds");
    return;
  }
  WebContentsDelegate* delegate = web_contents()->GetDelegate();
  // One chooser at a time for a frame; a second request is cancelled and the open one is left
  // alone.
  if (file_chooser_open_ || !delegate) {
    std::move(callback).Run(std::nullopt);
    return;
  }
  // Set before the delegate is called, since it may answer within the call, as the default
  // delegate below does, and Answer then reports the chooser closed.
  file_chooser_open_ = true;
  auto listener = base::MakeRefCounted<FrameFileChooser>(
      weak_factory_.GetWeakPtr(), std::move(callback));
  delegate->RunFileChooser(this, std::move(listener), *params);
}

// Adds to the earlier grants, so files from a previous chooser stay readable.
void RenderFrameHostImpl::GrantChosenFiles(
    const std::vector<base::FilePath>& paths) {
  chosen_files_.insert(paths.begin(), paths.end());
}

void RenderFrameHostImpl::ReadChosenFile(const std::string& path,
                                         ReadChosenFileCallback callback) {
  const base::FilePath file(path);
  // The lookup compares paths as they are written: a grant for /a/b.txt does not cover /a/./b.txt.
  if (!chosen_files_.count(file)) {
    // Only a compromised renderer names a file its user did not choose.
    mojo::ReportBadMessage("a read of a file the user did not choose");
    return;
  }
  base::ThreadPool::PostTaskAndReplyWithResult(
      FROM_HERE, {base::MayBlock()},
      base::BindOnce(
          [](base::FilePath file) {
            std::string bytes;
            // The limit is passed again because the file may have grown since it was statted.
            bool ok = base::ReadRegularFileToString(file, &bytes,
                                                    kMaxChosenFileBytes);
            return std::make_pair(ok, std::move(bytes));
          },
          file),
      base::BindOnce(
          [](ReadChosenFileCallback callback,
             std::pair<bool, std::string> result) {
            std::vector<uint8_t> bytes(result.second.begin(),
                                       result.second.end());
            // The flag tells a failed read from an empty file.
            std::move(callback).Run(result.first, std::move(bytes));
          },
          std::move(callback)));
}

}  // namespace content

namespace content {

// Without an override the request is cancelled at once, inside the call, so the renderer still
// gets its answer.
void WebContentsDelegate::RunFileChooser(
    RenderFrameHost* frame, scoped_refptr<FileSelectListener> listener,
    const blink::mojom::FileChooserParams& params) {
  listener->FileSelectionCanceled();
}

void WebContentsDelegate::EnumerateDirectory(
    WebContents* source, scoped_refptr<FileSelectListener> listener,
    const base::FilePath& path) {
  listener->FileSelectionCanceled();
}

}  // namespace content
