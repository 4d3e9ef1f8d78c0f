#ifndef BLINK_RENDERER_CORE_CSS_STYLE_ENGINE_H_
#define BLINK_RENDERER_CORE_CSS_STYLE_ENGINE_H_

// A document's author style sheets, for layout: the texts of its <style>
// elements and of the sheets its <link rel=stylesheet> elements fetched,
// in document order (ActiveStyleSheets), with FrameClient::
// StyleSheetsChanged whenever that list or a text changes.
//
// The sheets their @import rules name are fetched here too, before the
// importing sheet counts as loaded; layout finds their texts with
// ImportedStyleSheet. Fetching stops at kMaxImportDepth levels and
// kMaxImports sheets per document, and never fetches a sheet twice for
// one owner, so an @import loop ends.
//
// A sheet still loading blocks the scripts that come after it (parser-
// inserted and deferred ones) and delays the load event. Its owner gets
// load (or error, when its own fetch failed) once it and its imports are
// in.

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/memory/scoped_refptr.h"
#include "blink/renderer/platform/loader/fetch/resource_fetcher.h"
#include "url/gurl.h"

namespace blink {

class CSSStyleSheet;
class DocumentLoader;
class Element;

struct ActiveStyleSheet {
  // The <style> or <link> element.
  const Element* owner;
  std::string text;
  // What url() and @import in the text are relative to.
  GURL base_url;
  // The owner's media attribute.
  std::string media;
};

class StyleEngine {
 public:
  static constexpr int kMaxImportDepth = 16;
  static constexpr size_t kMaxImports = 256;

  explicit StyleEngine(DocumentLoader& loader);
  StyleEngine(const StyleEngine&) = delete;
  StyleEngine& operator=(const StyleEngine&) = delete;
  ~StyleEngine();

  std::vector<ActiveStyleSheet> ActiveStyleSheets() const;
  // The text of a sheet an @import named (null: never imported, still
  // loading, or failed).
  const std::string* ImportedStyleSheet(const GURL& url) const;
  bool HasScriptBlockingSheets() const { return loading_sheets_ > 0; }

  // The owners of the sheets that have their text, in document order
  // (disabled ones and those of shadow trees included).
  std::vector<Element*> SheetOwners() const;
  // The script object of `owner`'s sheet, made on first use (null while
  // it has no text). Changes made through it reach ActiveStyleSheets.
  CSSStyleSheet* SheetFor(Element& owner);

  // A <style> or <link> was inserted, removed or changed.
  void OwnerChanged(Element& owner);
  // Cancels every fetch.
  void Stop();

  // The @import URLs at the head of a sheet's text, resolved.
  static std::vector<GURL> ImportURLs(const std::string& text,
                                      const GURL& base_url);

 private:
  struct Sheet;
  struct Import;

  void Update(Sheet& sheet);
  void StartLinkFetch(Sheet& sheet);
  void OnLinkFetched(Element* owner, FetchResult result);
  // Fetches what `text` imports for `sheet`, at `depth`.
  void AddImports(Sheet& sheet, const std::string& text, const GURL& base,
                  int depth);
  void OnImportFetched(const GURL& url, FetchResult result);
  void ImportSettled(Sheet& sheet);
  void SetLoading(Sheet& sheet, bool loading);
  void RemoveSheet(Element* owner);
  void Changed();

  DocumentLoader& loader_;
  std::map<Element*, std::unique_ptr<Sheet>> sheets_;
  std::map<std::string, std::unique_ptr<Import>> imports_;
  int loading_sheets_ = 0;
  bool stopped_ = false;
};

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_CSS_STYLE_ENGINE_H_
