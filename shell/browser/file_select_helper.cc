/*
 * Turns a page's file chooser request into a native dialog and hands the result to the page's
 * listener. The accept types are first mapped to extension filters on a pool thread, because that
 * may read the MIME glob files; the reply opens the dialog, whose callback stores the directory
 * and then either reports the paths or starts a recursive folder walk on the pool. Callbacks bound
 * along the way hold references that keep the helper alive between steps. The web contents are
 * held weakly and checked again after the waits, and whichever step answers first takes the
 * listener out of listener_.
 */
#include "shell/browser/file_select_helper.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <utility>

#include "base/environment.h"
#include "base/files/file_enumerator.h"
#include "base/files/file_util.h"
#include "base/functional/bind.h"
#include "base/no_destructor.h"
#include "base/strings/string_util.h"
#include "base/task/thread_pool.h"
#include "components/prefs/pref_service.h"
#include "content/public/browser/render_frame_host.h"
#include "content/public/browser/web_contents.h"
#include "shell/browser/api/kestrune_api_web_contents.h"
#include "shell/browser/kestrune_browser_context.h"
#include "shell/browser/native_window.h"
#include "shell/browser/ui/file_dialog.h"

namespace kestrune {

namespace {

// Read by ShowDialog as the starting directory and written by OnDialogClosed after an accepted
// choice.
constexpr char kLastDirectoryPref[] = "selectfile.last_directory";

// The open properties of the dialog module.
constexpr int kOpenFile = 1 << 0;
constexpr int kOpenDirectory = 1 << 1;
constexpr int kMultiSelections = 1 << 2;

// MIME type -> extensions from the shared MIME table's glob files, read
// once: "*.ext" globs only (weight:type:glob lines).
const std::map<std::string, std::set<std::string>>& MimeGlobs() {
  // The lambda runs on the first call and its map lives until the process ends, so later changes
  // to the glob files are not seen. That first call does blocking reads.
  static base::NoDestructor<std::map<std::string, std::set<std::string>>> globs(
      [] {
        std::map<std::string, std::set<std::string>> out;
        std::vector<std::string> dirs;
        const char* home = getenv("XDG_DATA_HOME");
        const char* user_home = getenv("HOME");
        if (home && *home)
          dirs.push_back(home);
        else if (user_home)
          dirs.push_back(std::string(user_home) + "/.local/share");
        const char* data_dirs = getenv("XDG_DATA_DIRS");
        std::string list = data_dirs && *data_dirs ? data_dirs
                                                   : "/usr/local/share:/usr/share";
        // Splits at colons and skips empty parts: "/a::/b" gives "/a" and "/b". The last part has
        // no colon after it, so colon becomes list.size() and start ends one past it, which stops
        // the loop.
        for (size_t start = 0; start <= list.size();) {
          size_t colon = list.find(':', start);
          if (colon == std::string::npos)
            colon = list.size();
          if (colon > start)
            dirs.push_back(list.substr(start, colon - start));
          start = colon + 1;
        }
        for (const std::string& dir : dirs) {
          std::ifstream in(dir + "/mime/globs2");
          std::string line;
          while (std::getline(in, line)) {
            if (line.empty() || line[0] == '#')
              continue;
            size_t first = line.find(':');
            // When there is no first colon, first + 1 wraps to 0 and this search fails too, so the
            // check below catches both.
            size_t second = line.find(':', first + 1);
            if (first == std::string::npos || second == std::string::npos)
              continue;
            // For "50:image/png:*.png" first is 2 and second is 12, so the type is the 9
            // characters from index 3 and the glob is "*.png".
            std::string type = line.substr(first + 1, second - first - 1);
            std::string glob = line.substr(second + 1);
            // Flags after the glob (":cs") end it.
            glob = glob.substr(0, glob.find(':'));
            // At least one character must follow "*.", and no further wildcard may: "*.tar.gz" is
            // kept as "tar.gz", while "*.[ch]" is dropped.
            if (glob.size() < 3 || glob.compare(0, 2, "*.") != 0 ||
                glob.find_first_of("*?[", 2) != std::string::npos)
              continue;
            out[base::ToLowerASCII(type)].insert(glob.substr(2));
          }
        }
        return out;
      }());
  return *globs;
}

}  // namespace

// Exact types are a single map lookup; a wildcard scans the map. Collecting into a set removes
// extensions shared by several types and gives the sorted order.
std::vector<std::string> FileSelectHelper::ExtensionsForMimeType(
    const std::string& mime_type) {
  const std::string type = base::ToLowerASCII(mime_type);
  std::set<std::string> found;
  const auto& globs = MimeGlobs();
  if (type.size() > 2 && type.compare(type.size() - 2, 2, "/*") == 0) {
    const std::string prefix = type.substr(0, type.size() - 1);
    for (const auto& [name, extensions] : globs) {
      if (name.compare(0, prefix.size(), prefix) == 0)
        found.insert(extensions.begin(), extensions.end());
    }
  } else if (auto it = globs.find(type); it != globs.end()) {
    found = it->second;
  }
  return std::vector<std::string>(found.begin(), found.end());
}

file_dialog::Filters FileSelectHelper::FiltersForAcceptTypes(
    const std::vector<std::string>& accept_types) {
  std::vector<std::string> extensions;
  // Counts the accept entries that added at least one extension, not the extensions themselves; it
  // decides the description below.
  size_t valid = 0;
  const char* wildcard_description = nullptr;
  // Overwritten by each entry that counts, so it is meaningful when valid is 1, the case in which
  // it is read.
  bool single_added_many = false;
  for (const std::string& accept : accept_types) {
    size_t before = extensions.size();
    if (!accept.empty() && accept[0] == '.') {
      if (accept.size() > 1)
        extensions.push_back(accept.substr(1));
    } else {
      if (!base::IsStringASCII(accept))
        continue;
      const std::string type = base::ToLowerASCII(accept);
      if (type == "image/*")
        wildcard_description = "Image Files";
      else if (type == "audio/*")
        wildcard_description = "Audio Files";
      else if (type == "video/*")
        wildcard_description = "Video Files";
      for (std::string& e : ExtensionsForMimeType(type))
        extensions.push_back(std::move(e));
    }
    if (extensions.size() > before) {
      ++valid;
      single_added_many = extensions.size() - before > 1;
    }
  }
  if (!valid)
    return {};
  // Each extension once, in the order the accept types gave them.
  std::vector<std::string> unique;
  for (const std::string& e : extensions) {
    if (std::find(unique.begin(), unique.end(), e) == unique.end())
      unique.push_back(e);
  }
  // "image/jpeg" with jpg and jpeg has valid 1 and several extensions, hence "Custom Files";
  // ".txt" has valid 1 and one extension, hence "*.txt". Reading unique[0] is in range because a
  // nonzero valid means that an extension was added.
  std::string description;
  if (valid > 1 || (single_added_many && !wildcard_description))
    description = "Custom Files";
  else if (wildcard_description)
    description = wildcard_description;
  else
    description = "*." + unique[0];
  return {{description, unique}, {"All Files", {"*"}}};
}

FileSelectHelper::FileSelectHelper(
    api::WebContents* contents,
    scoped_refptr<content::FileSelectListener> listener,
    blink::mojom::FileChooserMode mode)
    : listener_(std::move(listener)), mode_(mode) {
  if (contents)
    contents_ = contents->GetWeakPtr();
}

// Reached with listener_ still set when a bound callback is dropped without running; Notify and
// Cancel both move it out, so after them nothing is sent here.
FileSelectHelper::~FileSelectHelper() {
  // A request is answered once, whatever ended it.
  if (listener_)
    listener_->FileSelectionCanceled();
}

void FileSelectHelper::RunFileChooser(
    content::RenderFrameHost* frame,
    scoped_refptr<content::FileSelectListener> listener,
    const blink::mojom::FileChooserParams& params) {
  content::WebContents* contents =
      content::WebContents::FromRenderFrameHost(frame);
  api::WebContents* api_contents =
      contents ? api::WebContents::From(contents) : nullptr;
  scoped_refptr<FileSelectHelper> helper(new FileSelectHelper(
      api_contents, std::move(listener), params.mode));
  const std::vector<std::string> accept_types = params.accept_types;
  // The reply owns a reference to the helper, which otherwise would die when this function
  // returns, and copies of the strings, so params need not outlive the call.
  base::ThreadPool::PostTaskAndReplyWithResult(
      FROM_HERE, {base::MayBlock()},
      base::BindOnce(&FileSelectHelper::FiltersForAcceptTypes, accept_types),
      base::BindOnce(
          [](scoped_refptr<FileSelectHelper> helper, std::string title,
             std::string default_file_name, file_dialog::Filters filters) {
            helper->ShowDialog(title, default_file_name, std::move(filters));
          },
          helper, params.title, params.default_file_name));
}

void FileSelectHelper::ShowDialog(const std::string& title,
                                  const std::string& default_file_name,
                                  file_dialog::Filters filters) {
  api::WebContents* contents = contents_.get();
  NativeWindow* window = contents ? contents->owner_window() : nullptr;
  // Without a window to show it for, the request is answered as cancelled
  // (left unanswered, the page's input would wait for good).
  if (!window || !contents->web_contents())
    return Cancel();
  auto* context = static_cast<KestruneBrowserContext*>(
      contents->web_contents()->GetBrowserContext());
  base::FilePath default_path;
  if (context && context->prefs())
    default_path = context->prefs()->GetFilePath(kLastDirectoryPref);
  if (!default_file_name.empty())
    default_path = default_path.Append(default_file_name);

  file_dialog::DialogSettings settings;
  settings.parent_window = window;
  // A chooser always says what it is for.
  settings.title = !title.empty() ? title
                   : mode_ == blink::mojom::FileChooserMode::kSave ? "Save File"
                   : mode_ == blink::mojom::FileChooserMode::kUploadFolder
                       ? "Select Folder"
                       : "Open File";
  settings.default_path = default_path;
  settings.filters = std::move(filters);
  scoped_refptr<FileSelectHelper> self(this);
  auto done = base::BindOnce(&FileSelectHelper::OnDialogClosed, self);
  switch (mode_) {
    case blink::mojom::FileChooserMode::kSave:
      file_dialog::ShowSaveDialog(settings, std::move(done));
      return;
    case blink::mojom::FileChooserMode::kUploadFolder:
      settings.properties = kOpenDirectory;
      break;
    case blink::mojom::FileChooserMode::kOpenMultiple:
      settings.properties = kOpenFile | kMultiSelections;
      break;
    case blink::mojom::FileChooserMode::kOpen:
      settings.properties = kOpenFile;
      break;
  }
  file_dialog::ShowOpenDialog(settings, std::move(done));
}

void FileSelectHelper::OnDialogClosed(bool accepted,
                                      std::vector<base::FilePath> paths) {
  if (!accepted || paths.empty())
    return Cancel();
  // The next chooser of the session opens where this one ended.
  if (api::WebContents* contents = contents_.get()) {
    auto* context = contents->web_contents()
                        ? static_cast<KestruneBrowserContext*>(
                              contents->web_contents()->GetBrowserContext())
                        : nullptr;
    if (context && context->prefs()) {
      context->prefs()->SetFilePath(kLastDirectoryPref, paths[0].DirName());
    }
  }
  if (mode_ == blink::mojom::FileChooserMode::kUploadFolder)
    return StartEnumeration(paths[0]);
  Notify(paths);
}

void FileSelectHelper::StartEnumeration(const base::FilePath& folder) {
  // Notify passes this to the listener along with the files; in the other modes it stays empty.
  base_dir_ = folder;
  base::ThreadPool::PostTaskAndReplyWithResult(
      FROM_HERE, {base::MayBlock()},
      base::BindOnce(
          [](base::FilePath folder) {
            std::vector<base::FilePath> files;
            base::FileEnumerator walk(folder, true,
                                      base::FileEnumerator::FILES);
            // Next returns an empty path at the end. The walk is recursive and yields files
            // without their directories, in no promised order, hence the sort.
            for (base::FilePath p = walk.Next(); !p.empty(); p = walk.Next())
              files.push_back(p);
            std::sort(files.begin(), files.end());
            return files;
          },
          folder),
      base::BindOnce(&FileSelectHelper::OnEnumerated,
                     scoped_refptr<FileSelectHelper>(this)));
}

void FileSelectHelper::OnEnumerated(std::vector<base::FilePath> files) {
  if (!contents_)
    return Cancel();
  // An empty folder still counts as a selection, with no files in it.
  Notify(files);
}

void FileSelectHelper::Notify(const std::vector<base::FilePath>& paths) {
  if (!contents_ || !listener_)
    return Cancel();
  std::vector<content::FileChooserFileInfo> files;
  for (const base::FilePath& path : paths)
    files.push_back({path, std::u16string()});
  // Taken out before the call, so that neither the destructor nor a later Cancel can answer a
  // second time.
  scoped_refptr<content::FileSelectListener> listener = std::move(listener_);
  listener->FileSelected(std::move(files), base_dir_, mode_);
}

void FileSelectHelper::Cancel() {
  if (scoped_refptr<content::FileSelectListener> listener =
          std::move(listener_))
    listener->FileSelectionCanceled();
}

// Skips the dialog and the stored directory, since the folder is given. The callback bound in
// StartEnumeration keeps the helper alive after this returns, and OnEnumerated cancels if there
// are no contents by then.
void FileSelectHelper::EnumerateDirectory(
    content::WebContents* contents,
    scoped_refptr<content::FileSelectListener> listener,
    const base::FilePath& path) {
  scoped_refptr<FileSelectHelper> helper(new FileSelectHelper(
      api::WebContents::From(contents), std::move(listener),
      blink::mojom::FileChooserMode::kUploadFolder));
  helper->StartEnumeration(path);
}

}  // namespace kestrune
