#ifndef BLINK_RENDERER_CORE_SCRIPT_SCRIPT_RUNNER_H_
#define BLINK_RENDERER_CORE_SCRIPT_SCRIPT_RUNNER_H_

// Runs a document's script elements when and where their kind says:
// - parser-inserted classic scripts block the parser: inline ones run at
//   their end tag (after the style sheets loading then), src ones once
//   fetched;
// - defer scripts and module scripts (without async) after parsing, in
//   document order;
// - async scripts, and module scripts with async, as soon as they are in;
// - scripts inserted by script: inline ones at once (at the end of the
//   DOM call that inserted them), src ones as soon as they are in, in
//   insertion order when `async` was set to false;
// - nomodule classic scripts and unknown types do not run.
// A src script that cannot be fetched fires error at its element; one that
// ran fires load (module scripts always do). document.currentScript is the
// classic script running. A script whose element moved to another document
// before it ran does not run.

#include <deque>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "base/memory/scoped_refptr.h"
#include "base/memory/weak_ptr.h"
#include "blink/renderer/platform/loader/fetch/resource_fetcher.h"
#include "blink/renderer/platform/loader/fetch/resource_memory.h"
#include "url/gurl.h"

namespace blink {

class Document;
class DocumentLoader;
class HTMLScriptElement;
struct ModuleScript;

class ScriptRunner {
 public:
  explicit ScriptRunner(DocumentLoader& loader);
  ScriptRunner(const ScriptRunner&) = delete;
  ScriptRunner& operator=(const ScriptRunner&) = delete;
  ~ScriptRunner();

  // The parser reached `script`'s end tag: true when parsing must wait
  // until the loader's ResumeParser.
  bool PrepareParserInserted(HTMLScriptElement& script);
  void PrepareScriptInserted(HTMLScriptElement& script);
  // Parsing ended: deferred scripts may run now, then
  // DocumentLoader::DeferredScriptsDone.
  void FinishedParsing();
  // No style sheet blocks scripts any more (runs from a task).
  void StyleSheetsUnblocked();
  // Scripts that hold the load event back (all but dynamic imports).
  bool HasPendingScripts() const;
  // Cancels the fetches; nothing runs any more.
  void Stop();

 private:
  struct PendingScript;
  enum class Kind { kClassic, kModule, kNone };

  static Kind KindOf(const HTMLScriptElement& script);
  std::unique_ptr<PendingScript> Prepare(HTMLScriptElement& script,
                                         bool parser_inserted);
  void Fetch(PendingScript& script);
  void OnClassicFetched(PendingScript* script, FetchResult result);
  void OnModuleReady(PendingScript* script, ModuleScript* root,
                     ModuleScript* error);
  void Execute(std::unique_ptr<PendingScript> script);
  void ProcessReady();
  void ScheduleProcessReady();

  DocumentLoader& loader_;
  std::unique_ptr<PendingScript> parser_blocking_;
  std::deque<std::unique_ptr<PendingScript>> deferred_;
  std::deque<std::unique_ptr<PendingScript>> in_order_;
  std::list<std::unique_ptr<PendingScript>> as_soon_as_possible_;
  // The external classic scripts the document fetched: their sources
  // stay with the compiled scripts for the document's life.
  std::vector<TrackedResourceMemory> fetched_scripts_;
  bool parsing_finished_ = false;
  bool deferred_done_ = false;
  bool processing_ = false;
  bool process_again_ = false;
  bool stopped_ = false;
  base::WeakPtrFactory<ScriptRunner> weak_factory_{this};
};

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_SCRIPT_SCRIPT_RUNNER_H_
