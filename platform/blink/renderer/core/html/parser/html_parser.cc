#include "blink/renderer/core/html/parser/html_parser.h"

#include <gumbo.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/check.h"
#include "blink/renderer/core/dom/character_data.h"
#include "blink/renderer/core/dom/document.h"
#include "blink/renderer/core/dom/document_fragment.h"
#include "blink/renderer/core/dom/dom_strings.h"
#include "blink/renderer/core/dom/element.h"
#include "blink/renderer/core/dom/exception_state.h"
#include "blink/renderer/core/dom/mutation_observer.h"
#include "blink/renderer/core/dom/post_connection_steps.h"
#include "blink/renderer/core/html/forms/html_form_controls.h"
#include "blink/renderer/core/html/html_element.h"
#include "blink/renderer/core/html/parser/html_nesting_limiter.h"

namespace blink {

namespace {

// gumbo's own clean-up walks its tree recursively, which deep markup would
// overflow: its memory comes from this arena instead and goes all at once.
class Arena {
 public:
  ~Arena() {
    for (void* block : blocks_)
      free(block);
  }
  static void* Allocate(void* self, size_t size) {
    return static_cast<Arena*>(self)->Get(size);
  }
  static void Deallocate(void*, void*) {}

 private:
  void* Get(size_t size) {
    size = (size + 15) & ~static_cast<size_t>(15);
    if (size > kBlockSize / 4) {
      void* big = malloc(size);
      CHECK(big);
      blocks_.push_back(big);
      return big;
    }
    if (used_ + size > kBlockSize || !current_) {
      current_ = static_cast<char*>(malloc(kBlockSize));
      CHECK(current_);
      blocks_.push_back(current_);
      used_ = 0;
    }
    void* p = current_ + used_;
    used_ += size;
    return p;
  }

  static constexpr size_t kBlockSize = 256 * 1024;
  std::vector<void*> blocks_;
  char* current_ = nullptr;
  size_t used_ = 0;
};

// gumbo's nodes point into the markup (the original text of tags) and are
// read again when tree building resumes after a script: the parse owns it.
struct GumboParse {
  std::string markup;
  Arena arena;
  GumboOutput* output = nullptr;
};

std::unique_ptr<GumboParse> RunGumbo(std::string markup,
                                     GumboTag fragment_context,
                                     GumboNamespaceEnum fragment_namespace) {
  auto parse = std::make_unique<GumboParse>();
  // Deep nesting is flattened at kMaxTreeDepth anyway; gumbo never sees
  // it much deeper (its tree building is quadratic in the depth).
  if (std::optional<std::string> bounded =
          BoundNesting(markup, 2 * HTMLParser::kMaxTreeDepth))
    markup = std::move(*bounded);
  parse->markup = std::move(markup);
  GumboOptions options = kGumboDefaultOptions;
  options.allocator = &Arena::Allocate;
  options.deallocator = &Arena::Deallocate;
  options.userdata = &parse->arena;
  options.max_errors = 0;
  options.fragment_context = fragment_context;
  options.fragment_namespace = fragment_namespace;
  parse->output = gumbo_parse_with_options(&options, parse->markup.data(),
                                           parse->markup.size());
  return parse;
}

const char* NamespaceURI(GumboNamespaceEnum ns) {
  switch (ns) {
    case GUMBO_NAMESPACE_SVG:
      return kSVGNamespace;
    case GUMBO_NAMESPACE_MATHML:
      return kMathMLNamespace;
    case GUMBO_NAMESPACE_HTML:
      break;
  }
  return kHTMLNamespace;
}

std::string TagName(const GumboElement& element) {
  std::string name;
  if (element.tag != GUMBO_TAG_UNKNOWN) {
    name = gumbo_normalized_tagname(element.tag);
  } else {
    GumboStringPiece piece = element.original_tag;
    gumbo_tag_from_original_text(&piece);
    name.assign(piece.data, piece.length);
    name = AsciiLower(name);
  }
  if (element.tag_namespace == GUMBO_NAMESPACE_SVG) {
    GumboStringPiece piece{name.data(), name.size()};
    if (const char* adjusted = gumbo_normalize_svg_tagname(&piece))
      name = adjusted;
  }
  return name;
}

std::vector<Attribute> Attributes(const GumboElement& element) {
  std::vector<Attribute> out;
  out.reserve(element.attributes.length);
  for (unsigned i = 0; i < element.attributes.length; ++i) {
    auto* a = static_cast<const GumboAttribute*>(element.attributes.data[i]);
    Attribute attr;
    std::string name = a->name;
    switch (a->attr_namespace) {
      case GUMBO_ATTR_NAMESPACE_XLINK:
        attr.namespace_uri = kXLinkNamespace;
        attr.prefix = "xlink";
        break;
      case GUMBO_ATTR_NAMESPACE_XML:
        attr.namespace_uri = kXMLNamespace;
        attr.prefix = "xml";
        break;
      case GUMBO_ATTR_NAMESPACE_XMLNS:
        attr.namespace_uri = kXMLNSNamespace;
        if (name != "xmlns")
          attr.prefix = "xmlns";
        break;
      case GUMBO_ATTR_NAMESPACE_NONE:
        break;
    }
    size_t colon = name.find(':');
    if (!attr.prefix.empty() && colon != std::string::npos)
      name = name.substr(colon + 1);
    attr.local_name = std::move(name);
    attr.value = a->value;
    out.push_back(std::move(attr));
  }
  return out;
}

class TreeBuilder {
 public:
  TreeBuilder(Document& document, DocumentParserClient* client,
              bool fragment)
      : document_(document), client_(client), fragment_(fragment) {}

  // Starts inserting the children of `source` into `target`, depth first.
  void Begin(const GumboVector& source_children, ContainerNode& target) {
    stack_.push_back({&source_children, 0, &target, nullptr, 0});
  }

  // document.write: the input grows while it is parsed. `open_ended`
  // input may grow at its end, so the elements still open there wait for
  // it; `after_script` runs after each script (to take in what it wrote).
  void SetOpenEnded(bool open_ended) { open_ended_ = open_ended; }
  void SetAfterScript(std::function<void()> after_script) {
    after_script_ = std::move(after_script);
  }
  // Where the script the parser ran last ended in the markup.
  size_t last_script_end() const { return last_script_end_; }

  // Goes on in `document_children`, a parse of the markup with more
  // written into it after the place reached: the same nodes stand at the
  // same places up to there. False (nothing changed) when they do not.
  bool Remap(const GumboVector& document_children) {
    std::vector<std::pair<const GumboVector*, const GumboNode*>> mapped;
    const GumboVector* children = &document_children;
    for (size_t k = 0; k < stack_.size(); ++k) {
      const GumboNode* source = nullptr;
      if (k > 0) {
        unsigned at = stack_[k - 1].index;
        if (at == 0 || at > children->length)
          return false;
        source = static_cast<const GumboNode*>(children->data[at - 1]);
        if (source->type != GUMBO_NODE_ELEMENT &&
            source->type != GUMBO_NODE_TEMPLATE)
          return false;
        children = &source->v.element.children;
      }
      if (stack_[k].index > children->length)
        return false;
      mapped.push_back({children, source});
    }
    for (size_t k = 0; k < stack_.size(); ++k) {
      stack_[k].children = mapped[k].first;
      stack_[k].source = mapped[k].second;
    }
    // Text written right after text already inserted joins it.
    if (!stack_.empty()) {
      Frame& top = stack_.back();
      const GumboNode* last =
          top.index ? static_cast<const GumboNode*>(top.children->data[top.index - 1])
                    : nullptr;
      if (last && (last->type == GUMBO_NODE_TEXT ||
                   last->type == GUMBO_NODE_WHITESPACE)) {
        std::string_view text = last->v.text.text;
        if (text.size() > top.text_length) {
          AppendText(*top.parent,
                     std::string(text.substr(top.text_length)).c_str());
          top.text_length = text.size();
        }
      }
    }
    return true;
  }

  // Inserts nodes until the end (true) or until a script's end asked the
  // parser to pause (false; Run() goes on from there).
  bool Run() {
    pause_requested_ = false;
    while (!stack_.empty()) {
      Frame& frame = stack_.back();
      if (frame.index >= frame.children->length) {
        // At the open end of written input, the elements still open wait
        // for more (those closed by an end tag or by what follows do not).
        if (open_ended_ && OnOpenEnd())
          return true;
        Element* ended = frame.element;
        const GumboNode* ended_source = frame.source;
        stack_.pop_back();
        // The parser inserts without telling each parent; an element hears
        // once, at its end, that its children changed (a <style> its text,
        // a <title> the document's title).
        if (ended && !fragment_ && ended->firstChild()) {
          scoped_refptr<Element> protect(ended);
          PostConnectionSteps::Scope steps;
          static_cast<Node*>(ended)->ChildrenChanged();
        }
        // Fragments tell no one either: a select of one chooses its option
        // once its options are all there.
        if (ended && fragment_ && ended->HasTagName("select"))
          static_cast<HTMLSelectElement*>(ended)->ResetSelectedness();
        if (ended && ended->HasTagName("script") && !fragment_) {
          // The parser keeps its own references to open elements, so the
          // script may move or remove anything meanwhile.
          scoped_refptr<Element> protect(ended);
          if (ended_source) {
            const GumboElement& source = ended_source->v.element;
            last_script_end_ = source.original_end_tag.length
                                   ? source.end_pos.offset +
                                         source.original_end_tag.length
                                   : std::string::npos;
          }
          if (client_)
            client_->ScriptEnded(*static_cast<HTMLScriptElement*>(ended));
          if (after_script_)
            after_script_();
          if (pause_requested_)
            return false;
        }
        continue;
      }
      // A pause asked for from elsewhere (the loader stopped).
      if (pause_requested_)
        return false;
      auto* node =
          static_cast<const GumboNode*>(frame.children->data[frame.index++]);
      ContainerNode* parent = frame.parent;
      int depth = frame.depth;
      switch (node->type) {
        case GUMBO_NODE_TEXT:
        case GUMBO_NODE_WHITESPACE:
        case GUMBO_NODE_CDATA:
          AppendText(*parent, node->v.text.text);
          frame.text_length = strlen(node->v.text.text);
          break;
        case GUMBO_NODE_COMMENT:
          Insert(*parent, Comment::Create(document_, node->v.text.text));
          break;
        case GUMBO_NODE_ELEMENT:
        case GUMBO_NODE_TEMPLATE: {
          const GumboElement& source = node->v.element;
          scoped_refptr<Element> element = document_.CreateElementNS(
              NamespaceURI(source.tag_namespace), TagName(source), "");
          if (element->HasTagName("script")) {
            auto* script = static_cast<HTMLScriptElement*>(element.get());
            script->SetParserInserted(true);
            if (fragment_)
              script->SetAlreadyStarted(true);
            const GumboNode* text =
                source.children.length
                    ? static_cast<const GumboNode*>(source.children.data[0])
                    : nullptr;
            script->SetParserStartLine(
                text && text->type == GUMBO_NODE_TEXT
                    ? static_cast<int>(text->v.text.start_pos.line)
                    : static_cast<int>(source.start_pos.line));
          }
          element->ParserSetAttributes(Attributes(source));
          Element* raw = element.get();
          // Past the depth limit, nodes become siblings at the limit.
          ContainerNode* child_parent = raw;
          bool shadow_template = false;
          if (raw->HasTagName("template")) {
            child_parent = static_cast<HTMLTemplateElement*>(raw)->content();
            // A declarative shadow root: the template's content becomes
            // its parent's shadow tree, and the template is not kept.
            const std::string* mode = raw->FastGetAttribute("shadowrootmode");
            if (mode && (*mode == "open" || *mode == "closed") &&
                parent->IsElementNode() &&
                !static_cast<Element*>(parent)->shadowRoot()) {
              ExceptionState es;
              if (ShadowRoot* root =
                      static_cast<Element*>(parent)->attachShadow(*mode, es)) {
                child_parent = root;
                shadow_template = true;
              }
            }
          }
          bool document_element = !fragment_ && parent == &document_;
          if (!shadow_template)
            Insert(*parent, std::move(element));
          if (document_element && client_)
            client_->DidCreateDocumentElement();
          int child_depth = depth + 1;
          ContainerNode* next_parent = child_parent;
          if (child_depth > HTMLParser::kMaxTreeDepth &&
              !raw->HasTagName("template")) {
            next_parent = parent;
            child_depth = depth;
          }
          open_.emplace_back(raw);
          stack_.push_back(
              {&source.children, 0, next_parent, raw, child_depth, node});
          break;
        }
        case GUMBO_NODE_DOCUMENT:
          break;
      }
    }
    return true;
  }

  void RequestPause() { pause_requested_ = true; }
  bool Finished() const { return stack_.empty(); }

 private:
  // Whether every open element is at the end of the input, and the
  // innermost was closed by no end tag of its own.
  bool OnOpenEnd() const {
    for (const Frame& f : stack_) {
      if (f.index < f.children->length)
        return false;
    }
    const GumboNode* top = stack_.back().source;
    return !(top && top->v.element.original_end_tag.length);
  }

  struct Frame {
    const GumboVector* children;
    unsigned index;
    ContainerNode* parent;
    // The element whose end this frame is (scripts), or null.
    Element* element;
    int depth;
    // The node whose children these are (null for the document's).
    const GumboNode* source = nullptr;
    // The length of the last text node inserted from `children`.
    size_t text_length = 0;
  };

  void Insert(ContainerNode& parent, scoped_refptr<Node> node) {
    // What the insertion asks for (an iframe's frame) is done before the
    // parser goes on.
    PostConnectionSteps::Scope steps;
    Node* raw = node.get();
    parent.InsertChildBefore(std::move(node), nullptr, true);
    if (!fragment_)
      MutationObserver::QueueChildList(parent, {raw}, {},
                                       raw->previousSibling(), nullptr);
  }

  void AppendText(ContainerNode& parent, const char* text) {
    Node* last = parent.lastChild();
    if (last && last->IsTextNode()) {
      auto* t = static_cast<Text*>(last);
      if (fragment_)
        t->ParserAppendData(text);
      else
        t->appendData(text);
      return;
    }
    Insert(parent, Text::Create(document_, text));
  }

  Document& document_;
  DocumentParserClient* client_;
  bool fragment_;
  bool pause_requested_ = false;
  bool open_ended_ = false;
  std::function<void()> after_script_;
  size_t last_script_end_ = std::string::npos;
  std::vector<Frame> stack_;
  // Every element the parser made stays alive until it finishes.
  std::vector<scoped_refptr<Element>> open_;
};

GumboTag ContextTag(const Element& context) {
  if (!context.IsHTMLNamespace())
    return gumbo_tag_enum(context.localName().c_str());
  GumboTag tag = gumbo_tag_enum(context.localName().c_str());
  // Unknown HTML elements (custom ones too) parse like a div.
  return tag == GUMBO_TAG_UNKNOWN ? GUMBO_TAG_DIV : tag;
}

GumboNamespaceEnum ContextNamespace(const Element& context) {
  if (context.namespaceURI() == kSVGNamespace)
    return GUMBO_NAMESPACE_SVG;
  if (context.namespaceURI() == kMathMLNamespace)
    return GUMBO_NAMESPACE_MATHML;
  return GUMBO_NAMESPACE_HTML;
}

}  // namespace

struct HTMLDocumentParser::State {
  std::unique_ptr<GumboParse> parse;
  std::unique_ptr<TreeBuilder> builder;
};

HTMLDocumentParser::HTMLDocumentParser(std::string markup, Document& document,
                                       DocumentParserClient* client)
    : document_(&document), state_(std::make_unique<State>()) {
  state_->parse = RunGumbo(std::move(markup), GUMBO_TAG_LAST, GUMBO_NAMESPACE_HTML);
  state_->builder = std::make_unique<TreeBuilder>(document, client, false);
}

std::unique_ptr<HTMLDocumentParser> HTMLDocumentParser::CreateScriptCreated(
    Document& document, DocumentParserClient* client) {
  auto parser = std::make_unique<HTMLDocumentParser>("", document, client);
  parser->script_created_ = true;
  parser->state_->builder->SetOpenEnded(true);
  return parser;
}

HTMLDocumentParser::~HTMLDocumentParser() = default;

void HTMLDocumentParser::Write(const std::string& text) {
  if (!state_ || text.empty())
    return;
  if (!after_script_set_) {
    after_script_set_ = true;
    state_->builder->SetAfterScript([this] { TakeWrites(); });
  }
  pending_ += text;
  // Inside a script the parser runs, the text goes in after that script,
  // once it is over.
  if (!running_)
    TakeWrites();
}

void HTMLDocumentParser::Close() {
  if (!script_created_ || !state_)
    return;
  TakeWrites();
  state_->builder->SetOpenEnded(false);
}

void HTMLDocumentParser::TakeWrites() {
  if (pending_.empty() || !state_)
    return;
  std::string written = std::move(pending_);
  pending_.clear();
  std::string markup = state_->parse->markup;
  // After the script the parser ran last (what it wrote before goes
  // first), or at the end of written input.
  size_t at = markup.size();
  if (!script_created_) {
    size_t script_end = state_->builder->last_script_end();
    if (script_end != last_script_end_) {
      last_script_end_ = script_end;
      written_after_script_ = 0;
    }
    if (script_end != std::string::npos)
      at = std::min(markup.size(), script_end + written_after_script_);
    written_after_script_ += written.size();
  }
  if (markup.size() + written.size() > kMaxInput)
    return;  // Runaway writes stop here rather than exhaust memory.
  markup.insert(at, written);
  std::unique_ptr<GumboParse> parse =
      RunGumbo(std::move(markup), GUMBO_TAG_LAST, GUMBO_NAMESPACE_HTML);
  if (started_ &&
      !state_->builder->Remap(parse->output->document->v.document.children))
    return;
  state_->parse = std::move(parse);
}

bool HTMLDocumentParser::Pump() {
  if (finished_ || running_)
    return finished_;
  scoped_refptr<Document> protect(document_);
  running_ = true;
  if (!started_) {
    started_ = true;
    document_->RemoveAllChildren();
    const GumboDocument& source =
        state_->parse->output->document->v.document;
    document_->SetQuirksMode(source.doc_type_quirks_mode ==
                             GUMBO_DOCTYPE_QUIRKS);
    if (source.has_doctype) {
      document_->InsertChildBefore(
          DocumentType::Create(*document_, source.name,
                               source.public_identifier,
                               source.system_identifier),
          nullptr, true);
    }
    state_->builder->Begin(source.children, *document_);
  }
  // Written input that is still open waits for more (or for Close()).
  finished_ = state_->builder->Run() && state_->builder->Finished();
  running_ = false;
  if (finished_)
    state_.reset();
  return finished_;
}

void HTMLDocumentParser::PauseAfterScript() {
  if (state_)
    state_->builder->RequestPause();
}

void HTMLParser::ParseDocument(std::string_view markup, Document& document,
                               DocumentParserClient* client) {
  HTMLDocumentParser parser(std::string(markup), document, client);
  // Without a client nothing asks for a pause; with one, a pause request
  // here is ignored: the whole document is inserted.
  while (!parser.Pump()) {
  }
}

scoped_refptr<DocumentFragment> HTMLParser::ParseFragment(
    std::string_view markup, Element& context) {
  Document& document = context.GetDocument();
  scoped_refptr<DocumentFragment> fragment = document.createDocumentFragment();
  GumboTag tag = ContextTag(context);
  if (tag == GUMBO_TAG_UNKNOWN)
    tag = GUMBO_TAG_DIV;
  std::unique_ptr<GumboParse> parse =
      RunGumbo(std::string(markup), tag, ContextNamespace(context));
  // The fragment's nodes are the children of the root html element.
  const GumboNode* root = parse->output->root;
  TreeBuilder builder(document, nullptr, true);
  if (root && (root->type == GUMBO_NODE_ELEMENT ||
               root->type == GUMBO_NODE_TEMPLATE)) {
    builder.Begin(root->v.element.children, *fragment);
    builder.Run();
  }
  return fragment;
}

}  // namespace blink
