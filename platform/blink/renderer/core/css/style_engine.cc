/*
 * Keeps the style sheets of a document's <style> and <link> elements, from a change of the owner
 * to the text that layout reads. OwnerChanged() drops, keeps or replaces an owner's sheet; a
 * <style> has its text at once, a <link> gets it from a fetch. Both then pass through
 * AddImports(), which shares fetched imports between sheets and counts those a sheet still waits
 * for, until ImportSettled() ends the load. SetLoading() keeps the count of loading sheets that
 * scripts and the document's completion depend on. Changed() tells the frame, and
 * ActiveStyleSheets() hands out the result in tree order.
 */
#include "blink/renderer/core/css/style_engine.h"

#include <algorithm>

#include "blink/renderer/core/css/cssom/css_style_sheet.h"
#include "base/functional/bind.h"
#include "base/location.h"
#include "base/strings/string_util.h"
#include "base/task/single_thread_task_runner.h"
#include "blink/renderer/core/dom/document.h"
#include "blink/renderer/core/dom/element.h"
#include "blink/renderer/core/frame/frame_client.h"
#include "blink/renderer/core/frame/local_frame.h"
#include "blink/renderer/core/frame/url_resolver.h"
#include "blink/renderer/core/html/html_element.h"
#include "blink/renderer/core/loader/document_loader.h"
#include "blink/renderer/core/loader/text_resource_decoder.h"
#include "blink/renderer/core/script/script_runner.h"
#include "net/base/net_errors.h"

namespace blink {

struct StyleEngine::Sheet {
  // sheets_ is keyed by the raw pointer to this element, and the reference keeps that key valid
  // while the entry exists.
  scoped_refptr<Element> owner;
  bool is_link = false;
  GURL href;
  std::string media;
  // The text layout gets, once it is there.
  std::string text;
  // A <style>'s own text (`text` before any change through `cssom`).
  std::string source_text;
  // Made by SheetFor() when first asked for. Once script has modified its rules, its text replaces
  // `text` for layout.
  scoped_refptr<CSSStyleSheet> cssom;
  // Kept apart from `text` because an empty sheet that has arrived is still a sheet.
  bool has_text = false;
  GURL base_url;
  std::unique_ptr<BufferedResourceLoader> fetch;
  // What was fetched for this owner (its own URL and its imports'), so a
  // loop of imports is fetched once.
  std::set<std::string> seen;
  // Goes up once for each waiter entered in an Import and down once when that waiter is served;
  // the two must stay paired.
  int pending_imports = 0;
  // Counted in loading_sheets_ and in the document's load event delay.
  bool loading = false;
};

// One entry per URL, shared by the sheets that import it. It stays after the fetch, failed or not,
// so a later sheet importing the same URL causes no second request.
struct StyleEngine::Import {
  struct Waiter {
    Element* owner;
    // The depth at which the import's own imports will be added, one more than that of the import
    // itself.
    int depth;
  };
  GURL base_url;
  std::string text;
  bool done = false;
  bool failed = false;
  std::unique_ptr<BufferedResourceLoader> fetch;
  std::vector<Waiter> waiters;
};

namespace {

bool IsStyleSheetOwner(const Element& e) {
  if (!e.IsHTMLElement())
    return false;
  if (e.HasTagName("style"))
    return true;
  if (e.HasTagName("link")) {
    const auto& link = static_cast<const HTMLLinkElement&>(e);
    const std::string* href = link.FastGetAttribute("href");
    // A link with no href or an empty one owns no sheet, so OwnerChanged() removes the sheet it
    // had before.
    return link.IsStyleSheet() && href && !href->empty();
  }
  return false;
}

std::string MediaOf(const Element& e) {
  const std::string* media = e.FastGetAttribute("media");
  return media ? *media : std::string();
}

// Skips white space and comments from `i`.
size_t SkipBlanks(const std::string& s, size_t i) {
  while (i < s.size()) {
    if (base::IsAsciiWhitespace(s[i])) {
      ++i;
    } else if (s.compare(i, 2, "/*") == 0) {
      size_t end = s.find("*/", i + 2);
      // A comment that never closes swallows the rest of the text.
      i = end == std::string::npos ? s.size() : end + 2;
    } else {
      break;
    }
  }
  return i;
}

bool StartsWithAt(const std::string& s, size_t i, std::string_view word) {
  // `i` must not exceed the size: the subtraction is unsigned and would wrap.
  return s.size() - i >= word.size() &&
         base::EqualsCaseInsensitiveASCII(std::string_view(s).substr(i, word.size()),
                                          word);
}

// A quoted string at `i` (quote included); npos when unterminated.
size_t ReadQuoted(const std::string& s, size_t i, std::string* out) {
  // Returns the index after the closing quote: for "a.css" starting at 0, quotes included, that is
  // 7. An unterminated string leaves `out` as it was.
  char quote = s[i];
  size_t end = s.find(quote, i + 1);
  if (end == std::string::npos)
    return std::string::npos;
  *out = s.substr(i + 1, end - i - 1);
  return end + 1;
}

}  // namespace

StyleEngine::StyleEngine(DocumentLoader& loader) : loader_(loader) {}

StyleEngine::~StyleEngine() = default;

// Scans only the head of the sheet and stops at the first thing that cannot precede an @import.
// Media or other conditions after the URL are skipped, so they do not keep an import from being
// listed. Repeated URLs are kept; AddImports() filters them.
std::vector<GURL> StyleEngine::ImportURLs(const std::string& text,
                                          const GURL& base_url) {
  // @import rules come first (after @charset and @layer statements).
  std::vector<GURL> urls;
  size_t i = 0;
  while (true) {
    i = SkipBlanks(text, i);
    if (i >= text.size())
      break;
    if (StartsWithAt(text, i, "@charset") || StartsWithAt(text, i, "@layer")) {
      // Whichever comes first decides: "@layer a, b;" is a statement and the scan goes on, "@layer
      // a {" opens a block, after which imports no longer count.
      size_t semi = text.find_first_of(";{", i);
      if (semi == std::string::npos || text[semi] == '{')
        break;
      i = semi + 1;
      continue;
    }
    if (!StartsWithAt(text, i, "@import"))
      break;
    i = SkipBlanks(text, i + 7);
    if (i >= text.size())
      break;
    std::string target;
    if (text[i] == '"' || text[i] == '\'') {
      i = ReadQuoted(text, i, &target);
    } else if (StartsWithAt(text, i, "url(")) {
      i = SkipBlanks(text, i + 4);
      if (i < text.size() && (text[i] == '"' || text[i] == '\'')) {
        i = ReadQuoted(text, i, &target);
      } else {
        size_t close = text.find(')', i);
        if (close != std::string::npos) {
          target = text.substr(i, close - i);
          while (!target.empty() && base::IsAsciiWhitespace(target.back()))
            target.pop_back();
        }
        // Without a closing parenthesis this is npos, which ends the scan below.
        i = close;
      }
    } else {
      break;
    }
    if (i == std::string::npos)
      break;
    // The search starts behind the target, so a semicolon inside the URL does not end the rule. A
    // last @import without a semicolon still counts.
    size_t semi = text.find(';', i);
    GURL url = ResolveURL(base_url, target);
    if (!target.empty() && url.is_valid())
      urls.push_back(url);
    if (semi == std::string::npos)
      break;
    i = semi + 1;
  }
  return urls;
}

std::vector<ActiveStyleSheet> StyleEngine::ActiveStyleSheets() const {
  std::vector<const Sheet*> sheets;
  for (const auto& [owner, sheet] : sheets_) {
    if (sheet->has_text && !sheet->owner->FastHasAttribute("disabled") &&
        !(sheet->cssom && sheet->cssom->disabled()))
      sheets.push_back(sheet.get());
  }
  // The map is ordered by no property of the tree, and the cascade needs tree order. The bit is
  // masked out because others can be set with it: a contained node gives 16 + 4.
  std::sort(sheets.begin(), sheets.end(), [](const Sheet* a, const Sheet* b) {
    // 4: `b` follows `a`.
    return (a->owner->compareDocumentPosition(b->owner.get()) & 4) != 0;
  });
  std::vector<ActiveStyleSheet> out;
  out.reserve(sheets.size());
  for (const Sheet* sheet : sheets) {
    // The parsed object is written back to text only if script changed its rules; otherwise layout
    // gets the text as it came.
    const bool scripted = sheet->cssom && sheet->cssom->RulesModified();
    out.push_back({sheet->owner.get(),
                   scripted ? sheet->cssom->Text() : sheet->text,
                   sheet->base_url, sheet->media});
  }
  return out;
}

// Unlike ActiveStyleSheets(), this keeps the owners of disabled sheets.
std::vector<Element*> StyleEngine::SheetOwners() const {
  std::vector<Element*> owners;
  for (const auto& [owner, sheet] : sheets_) {
    if (sheet->has_text)
      owners.push_back(owner);
  }
  std::sort(owners.begin(), owners.end(), [](Element* a, Element* b) {
    return (a->compareDocumentPosition(b) & 4) != 0;
  });
  return owners;
}

CSSStyleSheet* StyleEngine::SheetFor(Element& owner) {
  auto it = sheets_.find(&owner);
  if (it == sheets_.end() || !it->second->has_text)
    return nullptr;
  Sheet& sheet = *it->second;
  // Created once and then reused, so script gets the same object each time and its edits are not
  // lost.
  if (!sheet.cssom) {
    sheet.cssom = CSSStyleSheet::CreateForOwner(
        owner, sheet.text, sheet.is_link ? sheet.href.spec() : std::string());
  }
  return sheet.cssom.get();
}

const std::string* StyleEngine::ImportedStyleSheet(const GURL& url) const {
  auto it = imports_.find(url.spec());
  // Null covers an import never requested, one still on its way and one that failed.
  if (it == imports_.end() || !it->second->done || it->second->failed)
    return nullptr;
  return &it->second->text;
}

void StyleEngine::OwnerChanged(Element& owner) {
  if (stopped_)
    return;
  if (!owner.isConnected() || !IsStyleSheetOwner(owner)) {
    RemoveSheet(&owner);
    return;
  }
  auto it = sheets_.find(&owner);
  Sheet* existing = it == sheets_.end() ? nullptr : it->second.get();
  bool is_link = owner.HasTagName("link");
  if (is_link) {
    GURL href = GURL(static_cast<HTMLLinkElement&>(owner).href());
    // The same URL is not fetched again, even while its fetch is still running; only a change of
    // media is taken over.
    if (existing && existing->href == href) {
      if (existing->media != MediaOf(owner)) {
        existing->media = MediaOf(owner);
        if (existing->cssom)
          existing->cssom->SetMediaText(existing->media);
        Changed();
      }
      return;
    }
  } else if (existing && existing->source_text == owner.DescendantTextContent()) {
    // Only the media changed: the sheet (and what script did to it) stays.
    if (existing->media != MediaOf(owner)) {
      existing->media = MediaOf(owner);
      if (existing->cssom)
        existing->cssom->SetMediaText(existing->media);
      Changed();
    }
    return;
  }
  RemoveSheet(&owner);
  auto sheet = std::make_unique<Sheet>();
  sheet->owner = &owner;
  sheet->is_link = is_link;
  sheet->media = MediaOf(owner);
  // The reference survives the move into the map, because the Sheet itself stays where it is on
  // the heap.
  Sheet& s = *sheet;
  sheets_[&owner] = std::move(sheet);
  if (is_link) {
    s.href = GURL(static_cast<HTMLLinkElement&>(owner).href());
    StartLinkFetch(s);
    return;
  }
  s.text = owner.DescendantTextContent();
  s.source_text = s.text;
  s.has_text = true;
  s.base_url = owner.GetDocument().BaseURL();
  // Bare documents fetch nothing and fire nothing.
  if (loader_.IsBare()) {
    Changed();
    return;
  }
  AddImports(s, s.text, s.base_url, 1);
  // With imports pending, the load event is left to ImportSettled(). The text is usable already,
  // so Changed() below does not wait for them.
  if (s.pending_imports > 0) {
    SetLoading(s, true);
  } else {
    // A <style> is loaded once parsed; its load event comes from a task.
    base::SingleThreadTaskRunner::GetCurrentDefault()->PostTask(
        FROM_HERE,
        base::BindOnce(
            [](base::WeakPtr<DocumentLoader> loader,
               scoped_refptr<Element> owner) {
              if (loader && !loader->IsStopped())
                DocumentLoader::FireSimpleEvent(*owner, "load");
            },
            loader_.GetWeakPtr(), scoped_refptr<Element>(&owner)));
  }
  Changed();
}

void StyleEngine::StartLinkFetch(Sheet& sheet) {
  // The sheet's own URL counts as seen, so a sheet that imports itself is not fetched twice.
  sheet.seen.insert(sheet.href.spec());
  SetLoading(sheet, true);
  // The failure is delivered from a task, so the error event does not fire in the middle of
  // OwnerChanged(). The raw owner serves only as a key to look up, since the sheet may be gone by
  // then.
  if (!sheet.href.is_valid()) {
    base::SingleThreadTaskRunner::GetCurrentDefault()->PostTask(
        FROM_HERE,
        base::BindOnce(
            [](base::WeakPtr<DocumentLoader> loader, Element* owner) {
              if (loader && !loader->IsStopped()) {
                FetchResult failed;
                failed.net_error = net::ERR_INVALID_URL;
                loader->GetStyleEngine().OnLinkFetched(owner,
                                                       std::move(failed));
              }
            },
            loader_.GetWeakPtr(), sheet.owner.get()));
    return;
  }
  sheet.fetch = std::make_unique<BufferedResourceLoader>();
  sheet.fetch->Start(
      loader_.Fetcher(),
      loader_.MakeRequest(sheet.href, RequestDestination::kStyle),
      base::BindOnce(&StyleEngine::OnLinkFetched, base::Unretained(this),
                     sheet.owner.get()));
}

void StyleEngine::OnLinkFetched(Element* owner, FetchResult result) {
  auto it = sheets_.find(owner);
  if (it == sheets_.end())
    return;
  Sheet& sheet = *it->second;
  // Has to come before ImportSettled(), which returns early while a fetch is set and would leave
  // the sheet loading.
  sheet.fetch.reset();
  const std::string& mime = result.response.mime_type;
  // A missing MIME type is accepted, and a document in quirks mode accepts every type.
  bool css = mime.empty() || mime == "text/css" ||
             sheet.owner->GetDocument().compatMode() == "BackCompat";
  if (result.net_error != net::OK || !css) {
    if (result.net_error != net::OK)
      loader_.ReportLoadFailure(sheet.href, result.net_error);
    else
      loader_.AddConsoleError(
          "Refused to apply style from '" + sheet.href.spec() +
              "' because its MIME type ('" + mime +
              "') is not a style sheet's.",
          sheet.href.spec());
    // The event handler may remove the element and with it the sheet, hence the extra reference.
    // The entry stays without text, so layout and SheetFor() pass over it.
    scoped_refptr<Element> protect(sheet.owner);
    SetLoading(sheet, false);
    DocumentLoader::FireSimpleEvent(*protect, "error");
    return;
  }
  sheet.text = TextResourceDecoder::Decode(result.body,
                                           result.response.charset, false)
                   .text;
  sheet.has_text = true;
  // After a redirect, relative URLs resolve against the address that answered.
  sheet.base_url = result.response.url.is_valid() ? result.response.url
                                                  : sheet.href;
  AddImports(sheet, sheet.text, sheet.base_url, 1);
  if (sheet.pending_imports == 0)
    ImportSettled(sheet);
  else
    Changed();
}

void StyleEngine::AddImports(Sheet& sheet, const std::string& text,
                             const GURL& base, int depth) {
  // A sheet's direct imports have depth 1 and the imports inside those have depth 2; beyond the
  // limit they are dropped without waiting.
  if (depth > kMaxImportDepth)
    return;
  for (const GURL& url : ImportURLs(text, base)) {
    const std::string& spec = url.spec();
    // This ends loops: if a imports b and b imports a, the second a is skipped. It also keeps a
    // sheet from waiting twice for one URL.
    if (!sheet.seen.insert(spec).second)
      continue;
    auto it = imports_.find(spec);
    if (it == imports_.end()) {
      // The limit holds for all sheets of this engine together. Imports already in the map are
      // still used once it is reached.
      if (imports_.size() >= kMaxImports)
        continue;
      auto import = std::make_unique<Import>();
      import->base_url = url;
      import->fetch = std::make_unique<BufferedResourceLoader>();
      Import& raw = *import;
      // The entry goes into the map before the fetch starts, because OnImportFetched() finds it
      // there by URL.
      it = imports_.emplace(spec, std::move(import)).first;
      raw.fetch->Start(loader_.Fetcher(),
                       loader_.MakeRequest(url, RequestDestination::kStyle),
                       base::BindOnce(&StyleEngine::OnImportFetched,
                                      base::Unretained(this), url));
    }
    Import& import = *it->second;
    // An import fetched earlier is followed right away, and a failed one adds nothing to wait for.
    if (import.done) {
      if (!import.failed)
        AddImports(sheet, import.text, import.base_url, depth + 1);
      continue;
    }
    import.waiters.push_back({sheet.owner.get(), depth + 1});
    ++sheet.pending_imports;
  }
}

void StyleEngine::OnImportFetched(const GURL& url, FetchResult result) {
  auto it = imports_.find(url.spec());
  if (it == imports_.end())
    return;
  Import& import = *it->second;
  import.fetch.reset();
  import.done = true;
  if (result.net_error != net::OK) {
    import.failed = true;
    loader_.ReportLoadFailure(url, result.net_error);
  } else {
    import.text = TextResourceDecoder::Decode(result.body,
                                              result.response.charset, false)
                      .text;
    if (result.response.url.is_valid())
      import.base_url = result.response.url;
  }
  // The list is moved out first, since the loop can add imports and fire load events, and either
  // may lead back into this class.
  std::vector<Import::Waiter> waiters = std::move(import.waiters);
  import.waiters.clear();
  for (const Import::Waiter& waiter : waiters) {
    // Looked up anew for each waiter, because the load event of an earlier one may have removed
    // this sheet.
    auto sheet_it = sheets_.find(waiter.owner);
    if (sheet_it == sheets_.end())
      continue;
    Sheet& sheet = *sheet_it->second;
    // Nested imports are added before the count goes down. With one pending and two found inside,
    // it goes from 1 to 3 and then to 2; the other way round it would touch 0 and settle too
    // early. A failed import counts as settled too.
    if (!import.failed)
      AddImports(sheet, import.text, import.base_url, waiter.depth);
    if (--sheet.pending_imports == 0)
      ImportSettled(sheet);
  }
  Changed();
}

void StyleEngine::ImportSettled(Sheet& sheet) {
  if (!sheet.has_text || sheet.fetch)
    return;
  // SetLoading() can set off scripts that remove the sheet. After that call only `owner` is used,
  // and the map is asked whether it still has an entry.
  scoped_refptr<Element> owner(sheet.owner);
  bool was_loading = sheet.loading;
  SetLoading(sheet, false);
  Changed();
  if (was_loading && sheets_.count(owner.get()))
    DocumentLoader::FireSimpleEvent(*owner, "load");
}

void StyleEngine::SetLoading(Sheet& sheet, bool loading) {
  // Repeated calls have no effect, so each sheet is counted at most once in loading_sheets_.
  if (sheet.loading == loading)
    return;
  sheet.loading = loading;
  if (loading) {
    ++loading_sheets_;
    return;
  }
  --loading_sheets_;
  // Scripts are released only when the last sheet is done, while completion is checked each time
  // one finishes.
  if (loading_sheets_ == 0)
    loader_.GetScriptRunner().StyleSheetsUnblocked();
  loader_.CheckCompleted();
}

void StyleEngine::RemoveSheet(Element* owner) {
  auto it = sheets_.find(owner);
  if (it == sheets_.end())
    return;
  // Taken out of the map before anything else is called, so code run from here no longer finds it,
  // yet kept alive until the end of the function.
  std::unique_ptr<Sheet> sheet = std::move(it->second);
  sheets_.erase(it);
  if (sheet->cssom)
    sheet->cssom->OwnerGone();
  bool had_text = sheet->has_text;
  // A sheet removed in mid-load has to give back its count, or loading_sheets_ would never return
  // to 0.
  if (sheet->loading)
    SetLoading(*sheet, false);
  if (had_text)
    Changed();
}

void StyleEngine::Stop() {
  // From here on OwnerChanged() does nothing. Fetches and waiters are dropped, but sheets that
  // have their text stay and can still be read.
  stopped_ = true;
  for (auto& [owner, sheet] : sheets_)
    sheet->fetch.reset();
  for (auto& [url, import] : imports_) {
    import->fetch.reset();
    import->waiters.clear();
  }
}

void StyleEngine::Changed() {
  loader_.frame().StyleSheetsChanged();
}

}  // namespace blink
