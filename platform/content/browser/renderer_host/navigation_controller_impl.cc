/*
 * Keeps a page's session history and turns loads, reloads and history moves into navigations of
 * the main frame. A request goes either to Navigate(), which records what is pending and starts a
 * NavigationRequest, or to NavigateWithinDocument() when the document shown can serve it. The list
 * of entries changes on commit, when DidCommitMainFrame() updates it and then tells the page.
 * Entries made by one document share a document id, which is how a history move knows whether it
 * can stay within the document. A pending navigation is either a new entry outside the list or an
 * index into it.
 */
#include "content/browser/renderer_host/navigation_controller_impl.h"

#include <utility>

#include "base/strings/utf_string_conversions.h"
#include "content/browser/renderer_host/frame_tree_node.h"
#include "content/browser/renderer_host/navigation_request.h"
#include "content/browser/renderer_host/render_frame_host_impl.h"
#include "content/browser/web_contents/web_contents_impl.h"
#include "net/base/load_flags.h"
#include "content/public/browser/navigation_details.h"

namespace content {

namespace {

// Entry ids tell entries apart; document ids are shared by the entries of one document. Both count
// over all controllers, so two tabs never hand out the same number.
int g_next_entry_id = 1;
int g_next_document_id = 1;

}  // namespace

NavigationController::LoadURLParams::LoadURLParams(const GURL& url)
    : url(url) {}
NavigationController::LoadURLParams::LoadURLParams(const LoadURLParams&) =
    default;
NavigationController::LoadURLParams&
NavigationController::LoadURLParams::operator=(const LoadURLParams&) = default;
NavigationController::LoadURLParams::~LoadURLParams() = default;

NavigationEntryImpl::NavigationEntryImpl(const GURL& url)
    : unique_id_(g_next_entry_id++), url_(url) {}

NavigationEntryImpl::~NavigationEntryImpl() = default;

int NavigationEntryImpl::GetUniqueID() const {
  return unique_id_;
}

const GURL& NavigationEntryImpl::GetURL() const {
  return url_;
}

const std::u16string& NavigationEntryImpl::GetTitle() const {
  return title_;
}

std::u16string NavigationEntryImpl::GetTitleForDisplay() const {
  // An entry with no title shows its URL, even one that does not parse.
  if (!title_.empty())
    return title_;
  return base::UTF8ToUTF16(url_.possibly_invalid_spec());
}

NavigationControllerImpl::NavigationControllerImpl(
    WebContentsImpl* web_contents)
    : web_contents_(web_contents) {}

NavigationControllerImpl::~NavigationControllerImpl() = default;

// Starts a navigation to another document. A negative history_index means a new entry, otherwise
// it is the entry to go to. `load` may be null and is read only during the call, so callers can
// pass a local.
void NavigationControllerImpl::Navigate(const GURL& url,
                                        bool renderer_initiated,
                                        bool replace,
                                        int history_index,
                                        const LoadURLParams* load,
                                        std::optional<GlobalRenderFrameHostId> initiator,
                                        int load_flags) {
  pending_index_ = history_index;
  // Just one form of pending state is kept: a new entry, or an index into the list with no entry
  // of its own.
  if (history_index < 0)
    pending_entry_ = std::make_unique<NavigationEntryImpl>(url);
  else
    pending_entry_.reset();
  NavigationRequest::Params params;
  params.url = url;
  params.renderer_initiated = renderer_initiated;
  params.replace = replace;
  params.history_index = history_index;
  params.initiator = initiator;
  params.load_flags = load_flags;
  if (load) {
    // Added to the flags the caller passed, not put in their place.
    if (load->reload_type == ReloadType::BYPASSING_CACHE)
      params.load_flags |= net::LOAD_BYPASS_CACHE;
    params.extra_headers = load->extra_headers;
    params.referrer = load->referrer.url;
    // A POST type without a body leaves the request's default method.
    if (load->load_type == LOAD_TYPE_HTTP_POST && load->post_data) {
      params.method = "POST";
      params.post_data = load->post_data;
    }
    params.blob_body = load->blob_body;
    params.blob_mime_type = load->blob_mime_type;
    // A data: document only; it is not posted (nothing receives the body).
    if (load->load_type == LOAD_TYPE_DATA && url.SchemeIs("data") &&
        load->base_url_for_data_url.is_valid()) {
      params.base_url_for_data_url = load->base_url_for_data_url;
      params.method = "GET";
      params.post_data.reset();
    }
  }
  // Saved and restored rather than set to false, so that a navigation started from within another
  // leaves the flag true for the outer one.
  const bool was_in_navigate = in_navigate_;
  in_navigate_ = true;
  web_contents_->Navigate(web_contents_->root(), std::move(params));
  in_navigate_ = was_in_navigate;
}

// True only while Navigate() is on the stack, not for as long as an entry is pending.
bool NavigationControllerImpl::IsNavigatingToPendingEntry() {
  return in_navigate_;
}

void NavigationControllerImpl::DidCommitMainFrame(
    const NavigationRequest& request) {
  // The list is updated first, so the details below describe the entry just committed.
  CommitMainFrame(request);
  const NavigationRequest::Params& params = request.params();
  LoadCommittedDetails details;
  details.entry = GetLastCommittedEntry();
  details.is_same_document = params.same_document;
  // A reload passes replace together with its index, and so does not count as replacing: its entry
  // is updated in place.
  details.did_replace_entry = params.replace && params.history_index < 0;
  // No entry exists when a same-document commit came before any other; there is nothing to
  // announce then.
  if (details.entry) web_contents_->NavigationEntryCommitted(details);
}

// Brings the list in line with a committed navigation: a valid history index moves to that entry,
// anything else makes a new one. Same-document commits return early and leave the pending state
// alone.
void NavigationControllerImpl::CommitMainFrame(
    const NavigationRequest& request) {
  const NavigationRequest::Params& params = request.params();
  if (params.same_document) {
    // The navigation under way to another document, if any, goes on.
    NavigationEntryImpl* current = entries_.empty()
                                       ? nullptr
                                       : entries_[last_committed_index_].get();
    if (!current)
      return;
    // A history move within the document only changes the position; the entry keeps its URL and
    // title.
    if (params.history_index >= 0 &&
        params.history_index < static_cast<int>(entries_.size())) {
      last_committed_index_ = params.history_index;
      return;
    }
    auto entry = std::make_unique<NavigationEntryImpl>(params.url);
    // Sharing the document id lets a later back or forward between the two entries go without a
    // load. The title is carried over because the document is the same.
    entry->set_document_id(current->document_id());
    entry->set_title(current->GetTitle());
    if (params.replace) {
      entries_[last_committed_index_] = std::move(entry);
    } else {
      // Going somewhere new drops the forward entries: with A B C D and B current, moving to E
      // leaves A B E and index 2.
      entries_.resize(last_committed_index_ + 1);
      entries_.push_back(std::move(entry));
      last_committed_index_ = static_cast<int>(entries_.size()) - 1;
    }
    return;
  }
  // A fresh number even for a reload or a return to an old entry, since the document is loaded
  // anew. Neighbouring entries keep their old id, so moving to them afterwards is a navigation to
  // another document.
  const int document_id = g_next_document_id++;
  if (params.history_index >= 0 &&
      params.history_index < static_cast<int>(entries_.size())) {
    last_committed_index_ = params.history_index;
    // The committed URL may differ from the one stored, for instance after a redirect. The title
    // is emptied until the new document sets its own.
    entries_[last_committed_index_]->set_url(params.url);
    entries_[last_committed_index_]->set_title(std::u16string());
    entries_[last_committed_index_]->set_document_id(document_id);
  } else {
    auto entry = std::make_unique<NavigationEntryImpl>(params.url);
    entry->set_document_id(document_id);
    // With nothing committed there is no entry to replace, so a replacing load is appended like
    // any other.
    if (params.replace && last_committed_index_ >= 0) {
      entries_[last_committed_index_] = std::move(entry);
    } else {
      // For the first commit the index is -1, so this resizes to 0 and the new entry becomes index
      // 0.
      entries_.resize(last_committed_index_ + 1);
      entries_.push_back(std::move(entry));
      last_committed_index_ = static_cast<int>(entries_.size()) - 1;
    }
  }
  pending_entry_.reset();
  pending_index_ = -1;
}

// Takes an offset from the last committed entry, not from a pending one, and returns the target's
// index, or -1 if it lies outside the list or belongs to another document.
int NavigationControllerImpl::IndexWithinDocument(int offset) {
  NavigationEntry* current = GetLastCommittedEntry();
  const int index = last_committed_index_ + offset;
  NavigationEntry* target = GetEntryAtIndex(index);
  if (!current || !target ||
      static_cast<NavigationEntryImpl*>(target)->document_id() !=
          static_cast<NavigationEntryImpl*>(current)->document_id()) {
    return -1;
  }
  return index;
}

// Tells whether the document on screen is the one the current entry stands for. A dead renderer, a
// navigation under way or a differing URL rules it out, and a move within the document would then
// have nothing to act on.
bool NavigationControllerImpl::ShowsLastCommittedDocument() {
  NavigationEntry* current = GetLastCommittedEntry();
  RenderFrameHostImpl* host = web_contents_->root()->current_frame_host();
  return current && host && host->IsRenderFrameLive() &&
         !web_contents_->root()->navigation_request() &&
         host->GetLastCommittedURL() == current->GetURL();
}

// The target must have a fragment: from "/a#x", "/a#y" is a move but "/a" is a load. The entry is
// dereferenced last, after ShowsLastCommittedDocument() has shown that it exists.
bool NavigationControllerImpl::IsFragmentMove(const GURL& url) {
  return url.is_valid() && url.has_ref() && ShowsLastCommittedDocument() &&
         SpecWithoutRef(url) == SpecWithoutRef(GetLastCommittedEntry()->GetURL());
}

// An index of -1 makes a new entry; otherwise it names one of the same document. With -1, a
// committed entry must exist, which LoadURLWithParams() makes sure of through IsFragmentMove().
void NavigationControllerImpl::NavigateWithinDocument(const GURL& url,
                                                      int index) {
  NavigationRequest::Params params;
  params.url = url;
  params.history_index = index;
  // Relative to the committed entry: index 1 with entry 3 current gives -2. A new entry has offset
  // 0.
  params.history_offset = index < 0 ? 0 : index - last_committed_index_;
  // The same URL again takes the place of its entry.
  params.replace = index < 0 && url == GetLastCommittedEntry()->GetURL();
  // Nothing is pending for such a move; what is left from an earlier navigation would otherwise
  // keep GetCurrentEntryIndex() off the committed entry.
  pending_entry_.reset();
  pending_index_ = -1;
  web_contents_->NavigateWithinDocument(web_contents_->root(),
                                        std::move(params));
}

void NavigationControllerImpl::SetTitle(const std::u16string& title) {
  // Goes to the committed entry even while another is pending; before the first commit the title
  // is dropped.
  if (NavigationEntryImpl* entry =
          last_committed_index_ >= 0 ? entries_[last_committed_index_].get()
                                     : nullptr) {
    entry->set_title(title);
  }
}

void NavigationControllerImpl::NavigateFromRenderer(
    const GURL& url,
    bool replace,
    GlobalRenderFrameHostId initiator) {
  Navigate(url, /*renderer_initiated=*/true, replace, -1, nullptr, initiator);
}

void NavigationControllerImpl::NavigateToBlobFromRenderer(
    const GURL& url, bool replace, GlobalRenderFrameHostId initiator,
    std::string body, std::string mime_type) {
  LoadURLParams load(url);
  // The content travels with the request as body and type, beside the URL.
  load.blob_body = std::move(body);
  load.blob_mime_type = std::move(mime_type);
  Navigate(url, /*renderer_initiated=*/true, replace, -1, &load, initiator);
}

void NavigationControllerImpl::PostFromRenderer(const GURL& url,
                                                std::string post_data,
                                                std::string extra_headers) {
  LoadURLParams load(url);
  load.load_type = LOAD_TYPE_HTTP_POST;
  load.post_data = std::move(post_data);
  load.extra_headers = std::move(extra_headers);
  Navigate(url, /*renderer_initiated=*/true, /*replace=*/false, -1, &load);
}

void NavigationControllerImpl::LoadURL(const GURL& url) {
  LoadURLWithParams(LoadURLParams(url));
}

void NavigationControllerImpl::LoadURLWithParams(const LoadURLParams& params) {
  // A URL that differs only in its fragment moves within the document shown and does not reload
  // it.
  if (IsFragmentMove(params.url)) {
    NavigateWithinDocument(params.url, -1);
    return;
  }
  Navigate(params.url, /*renderer_initiated=*/false, /*replace=*/false, -1,
           &params);
}

void NavigationControllerImpl::Reload(ReloadType reload_type,
                                      bool check_for_repost) {
  if (last_committed_index_ < 0)
    return;
  // The index keeps the reload on its own entry, so forward entries survive, unlike with a new
  // load.
  Navigate(entries_[last_committed_index_]->GetURL(),
           /*renderer_initiated=*/false, /*replace=*/true,
           last_committed_index_, nullptr, std::nullopt,
           // A plain reload asks the server whether the stored copy holds.
           reload_type == ReloadType::BYPASSING_CACHE ? net::LOAD_BYPASS_CACHE
                                                      : net::LOAD_VALIDATE_CACHE);
}

// A new entry comes first; a reload or history move has none of its own and returns the listed
// entry it heads for.
NavigationEntry* NavigationControllerImpl::GetPendingEntry() {
  if (pending_entry_)
    return pending_entry_.get();
  return pending_index_ >= 0 ? GetEntryAtIndex(pending_index_) : nullptr;
}

// Clears the record only; it does not stop a navigation under way.
void NavigationControllerImpl::DiscardNonCommittedEntries() {
  pending_entry_.reset();
  pending_index_ = -1;
}

NavigationEntry* NavigationControllerImpl::GetLastCommittedEntry() {
  return GetEntryAtIndex(last_committed_index_);
}

// Null for an index out of range, which covers -1 before the first commit, so
// GetLastCommittedEntry() needs no test of its own.
NavigationEntry* NavigationControllerImpl::GetEntryAtIndex(int index) {
  if (index < 0 || index >= static_cast<int>(entries_.size()))
    return nullptr;
  return entries_[index].get();
}

int NavigationControllerImpl::GetEntryCount() {
  return static_cast<int>(entries_.size());
}

// Counts a history move as done while it is still pending. With entry 3 committed, two quick
// GoBack() calls across documents aim at 2 and then at 1. A pending new entry has no index, so the
// committed one is used.
int NavigationControllerImpl::GetCurrentEntryIndex() {
  return pending_index_ >= 0 ? pending_index_ : last_committed_index_;
}

int NavigationControllerImpl::GetLastCommittedEntryIndex() {
  return last_committed_index_;
}

bool NavigationControllerImpl::CanGoBack() {
  return CanGoToOffset(-1);
}

bool NavigationControllerImpl::CanGoForward() {
  return CanGoToOffset(1);
}

bool NavigationControllerImpl::CanGoToOffset(int offset) {
  const int index = GetCurrentEntryIndex() + offset;
  return index >= 0 && index < GetEntryCount();
}

void NavigationControllerImpl::GoBack() {
  GoToOffset(-1);
}

void NavigationControllerImpl::GoForward() {
  GoToOffset(1);
}

void NavigationControllerImpl::GoToIndex(int index) {
  if (index < 0 || index >= GetEntryCount())
    return;
  // Three conditions for staying in the document: another entry, the same document id, and that
  // document still on screen. The current index itself goes to Navigate() and loads again.
  if (index != last_committed_index_ &&
      IndexWithinDocument(index - last_committed_index_) == index &&
      ShowsLastCommittedDocument()) {
    NavigateWithinDocument(entries_[index]->GetURL(), index);
    return;
  }
  Navigate(entries_[index]->GetURL(), /*renderer_initiated=*/false,
           /*replace=*/false, index);
}

void NavigationControllerImpl::GoToOffset(int offset) {
  // The offset counts from a pending history move if there is one, while GoToIndex() compares
  // documents with the committed entry.
  if (CanGoToOffset(offset))
    GoToIndex(GetCurrentEntryIndex() + offset);
}

// Refused while anything is pending, since clearing the list would leave a pending index pointing
// at the wrong entry or none.
bool NavigationControllerImpl::CanPruneAllButLastCommitted() {
  return last_committed_index_ >= 0 && !pending_entry_ && pending_index_ < 0;
}

void NavigationControllerImpl::PruneAllButLastCommitted() {
  if (!CanPruneAllButLastCommitted())
    return;
  // Moved out before the clear, which would destroy it; the entry object stays the same, so
  // pointers to it remain valid.
  std::unique_ptr<NavigationEntryImpl> kept =
      std::move(entries_[last_committed_index_]);
  entries_.clear();
  entries_.push_back(std::move(kept));
  // The kept entry is now the only one, whatever its index was before.
  last_committed_index_ = 0;
}

}  // namespace content
