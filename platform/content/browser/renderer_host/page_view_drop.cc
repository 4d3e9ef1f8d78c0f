// Drags from other programs over a page: the page hears of the files'
// names and types and of the text while they are dragged; the files'
// bytes are read here (the renderer opens no file) and go with the drop.
// And the input method's text, to the page.

#include <memory>
#include <utility>

#include "base/files/file.h"
#include "base/files/file_util.h"
#include "base/functional/bind.h"
#include "base/logging.h"
#include "base/functional/callback_helpers.h"
#include "base/task/thread_pool.h"
#include "content/browser/renderer_host/page_view.h"
#include "net/base/mime_util.h"

namespace content {

namespace {

// What one drop hands the page at most: the files past it are left out.
constexpr int64_t kMaxDroppedBytes = int64_t{128} << 20;

// The drag without the files' bytes.
blink::mojom::ExternalDragPtr DescribeDrag(const ui::DropData& data) {
  auto drag = std::make_unique<blink::mojom::ExternalDrag>();
  for (const base::FilePath& path : data.files) {
    auto file = std::make_unique<blink::mojom::DraggedFile>();
    file->name = path.BaseName().value();
    file->mime_type = net::GetSharedMimeTypeOfName(path);
    drag->files.push_back(std::move(file));
  }
  drag->text = data.text;
  drag->uri_list = data.uri_list;
  drag->allowed_operations = data.allowed_operations;
  return drag;
}

// Reads the dropped files (blocking): regular files only, within the
// limit of a drop.
blink::mojom::ExternalDragPtr ReadDroppedFiles(ui::DropData data) {
  blink::mojom::ExternalDragPtr drag = DescribeDrag(data);
  std::vector<blink::mojom::DraggedFilePtr> read;
  int64_t total = 0;
  for (size_t i = 0; i < data.files.size(); ++i) {
    const base::FilePath& path = data.files[i];
    base::File::Info info;
    std::string bytes;
    if (!base::GetFileInfo(path, &info) || info.is_directory ||
        total + info.size > kMaxDroppedBytes ||
        !base::ReadRegularFileToString(path, &bytes,
                                       kMaxDroppedBytes - total)) {
      LOG(WARNING) << "Not handing the page the dropped " << path.value();
      continue;
    }
    total += static_cast<int64_t>(bytes.size());
    blink::mojom::DraggedFilePtr file = std::move(drag->files[i]);
    file->last_modified_ms = info.last_modified.InMillisecondsSinceUnixEpoch();
    file->bytes.assign(bytes.begin(), bytes.end());
    read.push_back(std::move(file));
  }
  drag->files = std::move(read);
  return drag;
}

}  // namespace

int PageView::OnDragUpdated(const ui::DropData& data, const gfx::Point& point) {
  if (!widget_.is_bound()) return ui::kDragNone;
  gfx::Point screen = point;
  ConvertPointToScreen(this, &screen);
  widget_->DragTargetOver(
      point.x(), point.y(), screen.x(), screen.y(), 0, DescribeDrag(data),
      base::BindOnce(
          [](base::WeakPtr<PageView> self, int32_t operation) {
            if (self) self->drag_operation_ = operation;
          },
          weak_factory_.GetWeakPtr()));
  // The page answers later: the last answer stands until then.
  return drag_operation_;
}

void PageView::OnDragExited() {
  drag_operation_ = ui::kDragNone;
  if (widget_.is_bound()) widget_->DragTargetLeave();
}

int PageView::OnPerformDrop(const ui::DropData& data, const gfx::Point& point) {
  const int operation = drag_operation_;
  drag_operation_ = ui::kDragNone;
  if (!widget_.is_bound()) return ui::kDragNone;
  if (operation == ui::kDragNone) {
    widget_->DragTargetLeave();
    return ui::kDragNone;
  }
  gfx::Point screen = point;
  ConvertPointToScreen(this, &screen);
  base::ThreadPool::PostTaskAndReplyWithResult(
      FROM_HERE, {base::MayBlock()}, base::BindOnce(&ReadDroppedFiles, data),
      base::BindOnce(
          [](base::WeakPtr<PageView> self, gfx::Point point, gfx::Point screen,
             blink::mojom::ExternalDragPtr drag) {
            if (!self || !self->widget_.is_bound()) return;
            self->widget_->DragTargetDrop(point.x(), point.y(), screen.x(),
                                          screen.y(), 0, std::move(drag),
                                          base::DoNothing());
          },
          weak_factory_.GetWeakPtr(), point, screen));
  return operation;
}

bool PageView::OnImeComposition(const std::string& text) {
  if (!widget_.is_bound()) return false;
  widget_->ImeSetComposition(text);
  return true;
}

bool PageView::OnImeCommit(const std::string& text) {
  if (!widget_.is_bound()) return false;
  widget_->ImeCommitText(text);
  return true;
}

}  // namespace content
