/*
 * Decides when each script element of a document runs. Preparing an element yields a pending
 * record that either runs at once or waits in one of four places: the parser-blocking slot, the
 * in-order queue, the as-soon-as-possible list or the deferred queue. Fetch callbacks, the end of
 * parsing and unblocked style sheets lead to ProcessReady, which runs what is ready in that order
 * and then lets the loader check for completion. Scripts run there can re-enter or stop the
 * runner, so records leave their queue before they run, and a weak pointer is tested after each
 * run.
 */
#include "blink/renderer/core/script/script_runner.h"

#include "base/functional/bind.h"
#include "base/location.h"
#include "base/strings/string_util.h"
#include "base/task/single_thread_task_runner.h"
#include "blink/renderer/core/css/style_engine.h"
#include "blink/renderer/core/dom/document.h"
#include "blink/renderer/core/frame/local_frame.h"
#include "blink/renderer/core/html/html_element.h"
#include "blink/renderer/core/loader/document_loader.h"
#include "blink/renderer/core/loader/text_resource_decoder.h"
#include "blink/renderer/core/script/modulator.h"
#include "blink/renderer/core/script/script_mime_types.h"
#include "net/base/net_errors.h"

namespace blink {

struct ScriptRunner::PendingScript {
  // Keeps the element alive while the script waits, even if the page removes it.
  scoped_refptr<HTMLScriptElement> element;
  // The element's document when it was prepared.
  const Document* document = nullptr;
  Kind kind = Kind::kClassic;
  bool external = false;
  bool ready = false;
  // Nothing to run: error at the element instead.
  bool failed = false;
  std::string source;
  GURL url;
  GURL base_url;
  int start_line = 1;
  // Owned by the Modulator; set by OnModuleReady and handed back to the Modulator in Execute.
  ModuleScript* module_root = nullptr;
  ModuleScript* module_error = nullptr;
  std::unique_ptr<BufferedResourceLoader> fetch;
};

ScriptRunner::ScriptRunner(DocumentLoader& loader) : loader_(loader) {}

ScriptRunner::~ScriptRunner() = default;

ScriptRunner::Kind ScriptRunner::KindOf(const HTMLScriptElement& script) {
  auto trimmed = [](const std::string& s) {
    size_t b = s.find_first_not_of(" \t\n\r\f");
    size_t e = s.find_last_not_of(" \t\n\r\f");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
  };
  // language counts only when there is no type attribute. Type ' Module ' gives kModule,
  // 'text/plain' gives kNone, and language 'JavaScript1.5' is tested as 'text/JavaScript1.5' and
  // gives kClassic.
  if (const std::string* type = script.FastGetAttribute("type")) {
    std::string t = trimmed(*type);
    if (t.empty() || IsJavaScriptMimeType(t))
      return Kind::kClassic;
    if (base::EqualsCaseInsensitiveASCII(t, "module"))
      return Kind::kModule;
    return Kind::kNone;
  }
  if (const std::string* language = script.FastGetAttribute("language")) {
    if (!language->empty() && !IsJavaScriptMimeType("text/" + *language))
      return Kind::kNone;
  }
  return Kind::kClassic;
}

std::unique_ptr<ScriptRunner::PendingScript> ScriptRunner::Prepare(
    HTMLScriptElement& script, bool parser_inserted) {
  if (stopped_ || script.already_started() || !script.isConnected())
    return nullptr;
  bool has_src = script.FastHasAttribute("src");
  if (!has_src && script.text().empty())
    return nullptr;
  Kind kind = KindOf(script);
  if (kind == Kind::kNone)
    return nullptr;
  // Set only after the checks above, so an element that was empty, detached or of an unknown type
  // can be prepared again later. A nomodule classic script is marked and then dropped for good.
  script.SetAlreadyStarted(true);
  if (kind == Kind::kClassic && script.FastHasAttribute("nomodule"))
    return nullptr;
  Document& document = script.GetDocument();
  auto pending = std::make_unique<PendingScript>();
  pending->element = &script;
  pending->document = &document;
  pending->kind = kind;
  if (has_src) {
    const std::string& src = *script.FastGetAttribute("src");
    // An empty src would resolve to the document's base URL, so it is turned into an invalid URL
    // instead.
    GURL url = src.empty() ? GURL() : document.CompleteURL(src);
    pending->external = true;
    pending->url = url;
    pending->base_url = url;
    if (!url.is_valid()) {
      // An empty or broken src: error from a task, nothing else.
      base::SingleThreadTaskRunner::GetCurrentDefault()->PostTask(
          FROM_HERE,
          base::BindOnce(
              [](base::WeakPtr<DocumentLoader> loader,
                 scoped_refptr<HTMLScriptElement> element) {
                if (loader && !loader->IsStopped())
                  DocumentLoader::FireSimpleEvent(*element, "error");
              },
              loader_.GetWeakPtr(), scoped_refptr<HTMLScriptElement>(&script)));
      return nullptr;
    }
    // The fetch is given the record's address, which stays the same when its unique_ptr moves into
    // a queue.
    Fetch(*pending);
    return pending;
  }
  pending->source = script.text();
  pending->url = document.url();
  pending->base_url = document.BaseURL();
  pending->start_line = script.parser_start_line();
  if (kind == Kind::kModule) {
    loader_.GetModulator(0).FetchInlineGraph(
        pending->source, pending->base_url, pending->start_line,
        base::BindOnce(&ScriptRunner::OnModuleReady,
                       weak_factory_.GetWeakPtr(), pending.get()));
    return pending;
  }
  pending->ready = true;
  return pending;
}

void ScriptRunner::Fetch(PendingScript& script) {
  PendingScript* raw = &script;
  if (script.kind == Kind::kModule) {
    loader_.GetModulator(0).FetchGraph(
        script.url, base::BindOnce(&ScriptRunner::OnModuleReady,
                                   weak_factory_.GetWeakPtr(), raw));
    return;
  }
  // The loader belongs to the script and the script to this runner, which is what the unretained
  // pointer below rests on.
  script.fetch = std::make_unique<BufferedResourceLoader>();
  script.fetch->Start(
      loader_.Fetcher(),
      loader_.MakeRequest(script.url, RequestDestination::kScript),
      base::BindOnce(&ScriptRunner::OnClassicFetched, base::Unretained(this),
                     raw));
}

void ScriptRunner::OnClassicFetched(PendingScript* script, FetchResult result) {
  script->fetch.reset();
  const std::string& mime = result.response.mime_type;
  if (result.net_error != net::OK) {
    script->failed = true;
    loader_.ReportLoadFailure(script->url, result.net_error);
  } else if (IsBlockedClassicScriptMimeType(mime)) {
    script->failed = true;
    loader_.AddConsoleError("Refused to execute script from '" +
                                script->url.spec() + "' because its MIME type ('" +
                                mime + "') is not executable.",
                            script->url.spec());
  } else {
    // The response's charset wins over the element's charset attribute.
    std::string charset = result.response.charset;
    if (charset.empty()) {
      if (const std::string* attr = script->element->FastGetAttribute("charset"))
        charset = *attr;
    }
    script->source =
        TextResourceDecoder::Decode(result.body, charset, false).text;
    fetched_scripts_.emplace_back(ResourceKind::kScript, result.body.size(),
                                  script->source.size());
    // After a redirect the final URL becomes both the script's name and its base.
    if (result.response.url.is_valid()) {
      script->url = result.response.url;
      script->base_url = result.response.url;
    }
  }
  script->ready = true;
  ProcessReady();
}

void ScriptRunner::OnModuleReady(PendingScript* script, ModuleScript* root,
                                 ModuleScript* error) {
  script->module_root = root;
  script->module_error = error;
  // A root that comes with an error has not failed: the script runs, throws at the window, and its
  // element still gets load.
  if (!root)
    script->failed = true;
  script->ready = true;
  ProcessReady();
}

// Returns true when the parser must stop until the script has run. A module never stops it, with
// or without src. For classic scripts async and defer count only with src, so an inline one with
// async runs at once, unless a style sheet still blocks scripts.
bool ScriptRunner::PrepareParserInserted(HTMLScriptElement& script) {
  std::unique_ptr<PendingScript> pending = Prepare(script, true);
  if (!pending)
    return false;
  bool is_async = script.FastHasAttribute("async");
  if (pending->kind == Kind::kModule) {
    if (is_async)
      as_soon_as_possible_.push_back(std::move(pending));
    else
      deferred_.push_back(std::move(pending));
    return false;
  }
  if (pending->external) {
    if (is_async) {
      as_soon_as_possible_.push_back(std::move(pending));
      return false;
    }
    if (script.FastHasAttribute("defer")) {
      deferred_.push_back(std::move(pending));
      return false;
    }
    parser_blocking_ = std::move(pending);
    return true;
  }
  if (loader_.GetStyleEngine().HasScriptBlockingSheets()) {
    parser_blocking_ = std::move(pending);
    return true;
  }
  Execute(std::move(pending));
  return false;
}

void ScriptRunner::PrepareScriptInserted(HTMLScriptElement& script) {
  std::unique_ptr<PendingScript> pending = Prepare(script, false);
  if (!pending)
    return;
  // An inline classic script runs before this method returns, without waiting for style sheets.
  if (!pending->external && pending->kind == Kind::kClassic) {
    Execute(std::move(pending));
    return;
  }
  if (script.async())
    as_soon_as_possible_.push_back(std::move(pending));
  else
    in_order_.push_back(std::move(pending));
  // An inline module of a graph already known may be ready from a task.
}

void ScriptRunner::Execute(std::unique_ptr<PendingScript> script) {
  if (stopped_)
    return;
  scoped_refptr<HTMLScriptElement> element = script->element;
  Document& document = loader_.document();
  // A script whose element went to another document does not run.
  if (&element->GetDocument() != script->document ||
      script->document != &document)
    return;
  if (script->failed) {
    DocumentLoader::FireSimpleEvent(*element, "error");
    return;
  }
  // Scripts nest: one that inserts an inline script gets here again, so the outer currentScript is
  // put back afterwards.
  scoped_refptr<Element> previous(document.currentScript());
  LocalFrame& frame = loader_.frame();
  if (script->kind == Kind::kClassic) {
    // Scripts in shadow trees are not shown to the page.
    document.SetCurrentScript(&element->TreeRoot() == &document ? element.get()
                                                                : nullptr);
    frame.ExecuteScript(0, script->source, script->url.spec(),
                        script->start_line, script->base_url);
  } else {
    document.SetCurrentScript(nullptr);
    loader_.GetModulator(0).RunModuleScript(script->module_root,
                                            script->module_error);
  }
  if (!loader_.IsStopped())
    document.SetCurrentScript(previous.get());
  // An inline classic script gets no load event.
  if (script->external || script->kind == Kind::kModule)
    DocumentLoader::FireSimpleEvent(*element, "load");
}

void ScriptRunner::ProcessReady() {
  // A call from inside a running script only asks the outer loop for another pass, so the queues
  // are not walked twice at once.
  if (processing_) {
    process_again_ = true;
    return;
  }
  processing_ = true;
  // Null once the runner is destroyed or stopped, as Stop invalidates weak pointers. Members must
  // not be touched after destruction; after a stop, processing_ stays set and turns later calls
  // away.
  base::WeakPtr<ScriptRunner> self = weak_factory_.GetWeakPtr();
  auto blocked = [this] {
    return loader_.GetStyleEngine().HasScriptBlockingSheets();
  };
  do {
    process_again_ = false;
    if (stopped_)
      break;
    if (parser_blocking_ && parser_blocking_->ready && !blocked()) {
      Execute(std::move(parser_blocking_));
      if (!self)
        return;
      loader_.ResumeParser();
      if (!self)
        return;
      // continue jumps to the loop condition, so this must be set or the loop would end here with
      // the other queues unvisited.
      process_again_ = true;
      continue;
    }
    // Only the front may run: with the first not ready and the second ready, neither runs.
    while (!stopped_ && !in_order_.empty() && in_order_.front()->ready) {
      std::unique_ptr<PendingScript> next = std::move(in_order_.front());
      in_order_.pop_front();
      Execute(std::move(next));
      if (!self)
        return;
    }
    // Here a script that is not ready holds back nothing: with A waiting and B and C ready, B
    // runs, the scan restarts at A, then C runs.
    for (auto it = as_soon_as_possible_.begin();
         !stopped_ && it != as_soon_as_possible_.end();) {
      if (!(*it)->ready) {
        ++it;
        continue;
      }
      std::unique_ptr<PendingScript> next = std::move(*it);
      as_soon_as_possible_.erase(it);
      Execute(std::move(next));
      if (!self)
        return;
      // The script may have added or run others: start over.
      it = as_soon_as_possible_.begin();
    }
    if (parsing_finished_ && !stopped_) {
      // Deferred scripts keep their order too, and also wait for style sheets and for a
      // parser-blocking script.
      while (!stopped_ && !parser_blocking_ && !deferred_.empty() &&
             deferred_.front()->ready && !blocked()) {
        std::unique_ptr<PendingScript> next = std::move(deferred_.front());
        deferred_.pop_front();
        Execute(std::move(next));
        if (!self)
          return;
      }
      // Reached even if nothing was deferred; the flag limits the notice to one.
      if (!stopped_ && deferred_.empty() && !deferred_done_) {
        deferred_done_ = true;
        loader_.DeferredScriptsDone();
        if (!self)
          return;
      }
    }
  } while (process_again_);
  processing_ = false;
  if (!stopped_)
    loader_.CheckCompleted();
}

// Runs from a task, so no script starts inside the caller's stack.
void ScriptRunner::ScheduleProcessReady() {
  base::SingleThreadTaskRunner::GetCurrentDefault()->PostTask(
      FROM_HERE,
      base::BindOnce(&ScriptRunner::ProcessReady, weak_factory_.GetWeakPtr()));
}

void ScriptRunner::FinishedParsing() {
  parsing_finished_ = true;
  ProcessReady();
}

void ScriptRunner::StyleSheetsUnblocked() {
  ScheduleProcessReady();
}

// A script being run is not counted, since it has left its queue.
bool ScriptRunner::HasPendingScripts() const {
  return parser_blocking_ || !deferred_.empty() || !in_order_.empty() ||
         !as_soon_as_possible_.empty();
}

void ScriptRunner::Stop() {
  stopped_ = true;
  // Module callbacks carry raw pointers to the records freed below, so they are cut off first.
  weak_factory_.InvalidateWeakPtrs();
  parser_blocking_.reset();
  deferred_.clear();
  in_order_.clear();
  as_soon_as_possible_.clear();
}

}  // namespace blink
