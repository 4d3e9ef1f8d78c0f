#ifndef BLINK_RENDERER_CORE_DOM_DOCUMENT_H_
#define BLINK_RENDERER_CORE_DOM_DOCUMENT_H_

// The document of a frame: the root of its node tree.
//
// Engine API for the layers built on it:
// - Loader: a LocalFrame owns its Document; its FrameLoader commits each
//   document and its DocumentLoader (core/loader/) parses it with
//   HTMLDocumentParser, running scripts at each </script>, so they run
//   where they stand. SetReadyState() moves "loading" -> "interactive" ->
//   "complete" and fires readystatechange. BaseURL() follows <base href>.
// - Layout/paint: DocumentClient::LayoutInvalidated() is called (once per
//   change burst) whenever the tree, an attribute or inline style changed;
//   Node::NeedsStyleRecalc()/ChildNeedsStyleRecalc() mark the dirty
//   subtrees and dom_tree_version() counts changes. Each element has a
//   slot for layout's box (Element::SetLayoutBox).
// - Input: SetHoverElement/SetActiveElement/SetFocusedElement set the
//   interaction state selectors see (:hover, :active, :focus).
// - Frame: DocumentClient receives title changes, inserted scripts,
//   iframes, style sheet owners, image sources and form submissions; the
//   frame hands what loads to its DocumentLoader.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "blink/renderer/core/css/cssom/adopted_sheet_list.h"
#include "blink/renderer/core/dom/node.h"
#include "url/gurl.h"

namespace blink {

class Comment;
class DocumentFragment;
class DocumentLayout;
class DocumentType;
class FontFaceSet;
class DOMImplementation;
class DOMSelection;
class Element;
class Event;
class HTMLCollection;
class HTMLBodyElement;
class HTMLElement;
class HTMLFormElement;
class HTMLHeadElement;
class HTMLIFrameElement;
class SpellChecker;
class WebAutofillClient;
class HTMLImageElement;
class HTMLInputElement;
class HTMLScriptElement;
class LocalDOMWindow;
class Text;

// What a document reports to the frame that shows it.
class DocumentClient {
 public:
  virtual ~DocumentClient() = default;
  virtual void TitleChanged(const std::string& title) {}
  // document.cookie.
  virtual std::string GetCookies(const Document& document) { return std::string(); }
  virtual void SetCookie(const Document& document, const std::string& line) {}
  // A script element became connected outside the parser.
  virtual void ScriptInserted(HTMLScriptElement& script) {}
  virtual void IFrameConnected(HTMLIFrameElement& iframe) {}
  virtual void IFrameDisconnected(HTMLIFrameElement& iframe) {}
  // A connected iframe's src or srcdoc changed.
  virtual void IFrameSourceChanged(HTMLIFrameElement& iframe) {}
  // A <style> or <link rel=stylesheet> was inserted, removed or changed.
  virtual void StyleSheetOwnerChanged(Element& owner) {}
  // The spelling of the frame's editable text; none without a frame.
  virtual SpellChecker* GetSpellChecker() { return nullptr; }
  // Who offers suggestions for the frame's text fields, if anyone.
  virtual WebAutofillClient* GetAutofillClient() { return nullptr; }
  // An <img>'s src changed.
  virtual void ImageSourceChanged(HTMLImageElement& image) {}
  // A <link> suggests connecting to, or resolving the host of, an http or
  // https `url`.
  virtual void PreconnectHinted(const GURL& url, bool allow_credentials) {}
  virtual void DnsPrefetchHinted(const GURL& url) {}
  // A form was submitted (after its submit event was not cancelled).
  virtual void FormSubmitted(HTMLFormElement& form, HTMLElement* submitter) {}
  // A file input was activated: the user may choose its files.
  virtual void FileChooserRequested(HTMLInputElement& input) {}
  // A colour input was activated: the user may choose its colour.
  virtual void ColorChooserRequested(HTMLInputElement& input) {}
  // A date input was activated: the user may choose its day.
  virtual void DateChooserRequested(HTMLInputElement& input) {}
  // Whether the user acted on the page just now, keeping the activation.
  virtual bool HasUserActivation() const { return false; }
  // Whether the user acted on the page just now (a click, a key), using
  // that activation up.
  virtual bool ConsumeUserActivation() { return false; }
  // Something visible changed; layout should run at the next frame.
  virtual void LayoutInvalidated() {}
  // Pixels changed without the layout (a canvas drew): paint at the next
  // frame.
  virtual void PaintInvalidated() {}
  virtual void FocusChanged(Element* old_focus, Element* new_focus) {}
  // The document's fullscreen element left it (core/fullscreen).
  virtual void FullscreenElementRemoved(Element& element) {}
  // A link was followed or a form wants to go somewhere.
  virtual void NavigationRequested(const GURL& url, bool replace) {}
  // The user asked for a link in a background tab (4) or a new window (6).
  virtual void OpenURLElsewhere(const GURL& url, int disposition) {}
  // A link or form goes to the frame or window `target` names (rel: the
  // link's relations): true when something other than the document's own
  // frame took it.
  virtual bool NavigateTarget(const GURL& url, const std::string& target,
                              const std::string& rel, bool is_post = false,
                              const std::string& content_type = std::string(),
                              const std::string& body = std::string()) {
    return false;
  }
  // A link with a download attribute was followed: `url` is to be saved,
  // under `suggested_name` (the attribute's value) when it has one.
  virtual void DownloadRequested(const GURL& url,
                                 const std::string& suggested_name) {}
  // The layout of the frame showing the document, for scripts' geometry
  // queries; null when nothing lays it out.
  virtual DocumentLayout* GetLayout() { return nullptr; }
};

class Document : public ContainerNode {
 public:
  enum class ReadyState { kLoading, kInteractive, kComplete };

  static scoped_refptr<Document> CreateHTML(const GURL& url = GURL());
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  void Trace(ScriptWrappableVisitor& visitor) const override;

  NodeType getNodeType() const override { return kDocumentNode; }
  std::string nodeName() const override { return "#document"; }
  // Events go on from the document to its window (except load).
  EventTarget* GetParentForEvent(Event& event) override;

  // Node references from the document's own nodes (see node.cc). The tree
  // is taken down when the last ordinary reference goes; the object itself
  // when nodes of it no longer exist either.
  void GuardRef() { ++guard_count_; }
  void GuardRelease();

  DocumentClient* client() const { return client_; }
  DocumentLayout* Layout() const {
    return client_ ? client_->GetLayout() : nullptr;
  }
  void SetClient(DocumentClient* client) { client_ = client; }
  LocalDOMWindow* domWindow() const { return window_; }
  // document.fonts, made when first asked for.
  FontFaceSet* fonts();
  FontFaceSet* fonts_if_created() const { return fonts_.get(); }
  void SetDOMWindow(LocalDOMWindow* window);
  // The selection of a document a window shows (null otherwise).
  DOMSelection* GetSelection();
  DOMImplementation* implementation();

  const GURL& url() const { return url_; }
  void SetURL(const GURL& url) { url_ = url; }
  std::string URL() const;
  GURL CompleteURL(const std::string& relative) const;
  // The href of the first <base href> (resolved against the fallback), or
  // the fallback: the URL, or for about:blank and about:srcdoc documents
  // the base URL of the document that made them (set by the loader).
  GURL BaseURL() const;
  void SetFallbackBaseURL(const GURL& url) { fallback_base_url_ = url; }
  // A <base> was inserted, removed or given another href.
  void BaseElementChanged() { base_href_dirty_ = true; }

  bool IsHTMLDocument() const { return true; }
  std::string compatMode() const {
    return quirks_mode_ ? "BackCompat" : "CSS1Compat";
  }
  void SetQuirksMode(bool quirks) { quirks_mode_ = quirks; }
  const std::string& characterSet() const { return character_set_; }
  void SetCharacterSet(const std::string& name) { character_set_ = name; }
  const std::string& contentType() const { return content_type_; }
  void SetContentType(const std::string& type) { content_type_ = type; }

  DocumentType* doctype() const;
  Element* documentElement() const;
  HTMLHeadElement* head() const;
  HTMLElement* body() const;
  std::string title() const;
  std::string cookie() const;
  void setCookie(const std::string& line);
  void setTitle(const std::string& title);

  std::string readyState() const;
  ReadyState ready_state() const { return ready_state_; }
  // Fires readystatechange at the document.
  void SetReadyState(ReadyState state);

  // Focus, hover and active element (set by the input layer).
  Element* activeElement() const;
  Element* FocusedElement() const { return focused_.get(); }
  // Focus a pointer gave shows no focus ring (:focus-visible) but in
  // fields that take text.
  void SetFocusedElement(Element* element, bool by_pointer = false);
  Element* HoverElement() const { return hover_.get(); }
  void SetHoverElement(Element* element);
  Element* ActiveStateElement() const { return active_.get(); }
  // The element shown over the viewport (core/fullscreen), or null.
  Element* fullscreen_element() const { return fullscreen_.get(); }
  void set_fullscreen_element(scoped_refptr<Element> element);
  void SetActiveElement(Element* element);
  bool hasFocus() const;

  // Factories (createElement validates and lower-cases the name).
  scoped_refptr<Element> createElement(const std::string& local_name,
                                       ExceptionState& es);
  scoped_refptr<Element> createElementNS(const std::optional<std::string>& ns,
                                         const std::string& qualified_name,
                                         ExceptionState& es);
  // The element for a known-valid name, in the HTML namespace.
  scoped_refptr<Element> CreateHTMLElement(const std::string& local_name);
  scoped_refptr<Element> CreateElementNS(const std::string& ns,
                                         const std::string& local_name,
                                         const std::string& prefix);
  scoped_refptr<Text> createTextNode(const std::string& data);
  scoped_refptr<Comment> createComment(const std::string& data);
  scoped_refptr<DocumentFragment> createDocumentFragment();
  scoped_refptr<Event> createEvent(const std::string& interface_name,
                                   ExceptionState& es);
  scoped_refptr<Node> importNode(Node* node, bool deep, ExceptionState& es);
  Node* adoptNode(Node* node, ExceptionState& es);
  // Moves `node` (and its subtree) to this document.
  void AdoptNode(Node& node);

  Element* getElementById(const std::string& id) const;
  // Layout queries (see document_layout.h).
  Element* elementFromPoint(double x, double y);
  Element* scrollingElement();
  scoped_refptr<HTMLCollection> forms();
  scoped_refptr<HTMLCollection> images();
  scoped_refptr<HTMLCollection> links();
  scoped_refptr<HTMLCollection> scripts();
  scoped_refptr<HTMLCollection> getElementsByName(const std::string& name);

  // The inert document that owns template contents.
  Document& EnsureTemplateContentsOwner();
  bool IsTemplateContentsOwner() const { return is_template_owner_; }

  // Change tracking for live collections and layout.
  uint64_t dom_tree_version() const { return dom_tree_version_; }
  void DomTreeChanged();
  // Changes that can change which elements a collection holds: elements
  // inserted or removed, attributes changed (text changes do not count).
  uint64_t element_tree_version() const { return element_tree_version_; }
  void ElementTreeChanged() { ++element_tree_version_; }
  void ScheduleLayoutUpdate();
  // Layout calls this once it has caught up; the next change notifies
  // DocumentClient::LayoutInvalidated again.
  void LayoutUpdated() { layout_scheduled_ = false; }
  void NodeWillBeRemoved(Node& node);
  // Called by <title>, <style>, <link> when they change.
  void TitleElementChanged();

  // The script element running now (set by the loader).
  Element* currentScript() const;
  void SetCurrentScript(Element* script);

 protected:
  explicit Document(const GURL& url);
  ~Document() override;
  scoped_refptr<Node> CloneShallow(Document& document) const override;
  bool PrepareForDestruction(std::vector<Node*>& dying) override;

 public:
  void ChildrenChanged() override;

 private:
  void TakeDownTree();
  void ClearSelection();
  scoped_refptr<HTMLCollection> CachedCollection(int kind,
                                                 const std::string& key);

  DocumentClient* client_ = nullptr;
  LocalDOMWindow* window_ = nullptr;
  GURL url_;
  GURL fallback_base_url_;
  std::string character_set_ = "UTF-8";
  std::string content_type_ = "text/html";
  mutable bool base_href_dirty_ = false;
  mutable std::optional<std::string> base_href_;
  bool quirks_mode_ = false;
  ReadyState ready_state_ = ReadyState::kLoading;
  int guard_count_ = 0;
  bool tree_taken_down_ = false;
  bool is_template_owner_ = false;
  bool layout_scheduled_ = false;
  bool changing_focus_ = false;
  uint64_t dom_tree_version_ = 0;
  uint64_t element_tree_version_ = 0;
  scoped_refptr<Element> focused_;
  scoped_refptr<Element> hover_;
  scoped_refptr<Element> active_;
  scoped_refptr<Element> fullscreen_;
  scoped_refptr<Element> current_script_;
  scoped_refptr<Document> template_owner_;
  std::string last_title_;
  scoped_refptr<DOMSelection> selection_;
  scoped_refptr<DOMImplementation> implementation_;

 public:
  AdoptedSheetList& adopted_sheets() { return adopted_sheets_; }

 private:
  AdoptedSheetList adopted_sheets_;
  scoped_refptr<FontFaceSet> fonts_;
};

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_DOM_DOCUMENT_H_
