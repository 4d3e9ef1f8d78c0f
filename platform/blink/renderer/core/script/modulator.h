#ifndef BLINK_RENDERER_CORE_SCRIPT_MODULATOR_H_
#define BLINK_RENDERER_CORE_SCRIPT_MODULATOR_H_

// Module scripts of one document in one world: the module map (one fetch
// and one V8 module per URL), fetching a module's whole graph before it
// runs, instantiating and evaluating it, dynamic import() and import.meta.
//
// Specifiers resolve as in browsers: absolute URLs, and "/", "./", "../"
// references against the importing module's URL (the document's base URL
// for inline modules and classic scripts); anything else is a TypeError.
// Modules must come with a JavaScript MIME type. A graph of more than
// kMaxModulesPerGraph modules fails as if one could not be fetched, so an
// endless chain of imports ends; cycles are fetched once per module.
//
// The isolate's hooks for import() and import.meta are installed with
// InstallIsolateHooks; hosts that route those hooks themselves (Node
// contexts in the same isolate) call HostImportModuleDynamically and
// HostInitializeImportMetaObject for the engine's contexts.

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/functional/callback.h"
#include "base/memory/weak_ptr.h"
#include "blink/renderer/platform/loader/fetch/resource_fetcher.h"
#include "blink/renderer/platform/loader/fetch/resource_memory.h"
#include "url/gurl.h"
#include "v8.h"

namespace blink {

class DocumentLoader;

struct ModuleScript {
  // The URL it was asked for (its module map key), and the one its
  // response came from (what its imports resolve against).
  GURL url;
  GURL base_url;
  bool fetched = false;
  bool fetch_failed = false;
  v8::Global<v8::Module> record;
  // A parse or resolution error, thrown when a graph with it runs.
  v8::Global<v8::Value> error;
  v8::Global<v8::Message> error_message;
  std::vector<GURL> imports;
  std::unique_ptr<BufferedResourceLoader> fetch;
  std::vector<base::OnceClosure> waiters;
  // A fetched module's source, counted while the map keeps it.
  std::optional<TrackedResourceMemory> memory;
};

class Modulator {
 public:
  static constexpr size_t kMaxModulesPerGraph = 2048;

  // `root` null: a module of the graph could not be fetched (or the graph
  // was too large). `error_source`: the module whose error the graph
  // throws when run, or null.
  using GraphCallback =
      base::OnceCallback<void(ModuleScript* root, ModuleScript* error_source)>;

  Modulator(DocumentLoader& loader, int world_id);
  Modulator(const Modulator&) = delete;
  Modulator& operator=(const Modulator&) = delete;
  ~Modulator();

  static Modulator* From(v8::Local<v8::Context> context);

  void FetchGraph(const GURL& url, GraphCallback callback);
  void FetchInlineGraph(const std::string& source, const GURL& base_url,
                        int start_line, GraphCallback callback);
  // Runs a fetched graph; what it throws goes to the page.
  void RunModuleScript(ModuleScript* root, ModuleScript* error_source);
  // Drops every module and fetch; later calls do nothing.
  void Stop();

  // `specifier` against `base`; invalid with `error` set when it does not
  // resolve.
  static GURL Resolve(const std::string& specifier, const GURL& base,
                      std::string* error);

  static void InstallIsolateHooks(v8::Isolate* isolate);
  static v8::MaybeLocal<v8::Promise> HostImportModuleDynamically(
      v8::Local<v8::Context> context, v8::Local<v8::Data> host_defined_options,
      v8::Local<v8::Value> resource_name, v8::Local<v8::String> specifier,
      v8::Local<v8::FixedArray> import_assertions);
  static void HostInitializeImportMetaObject(v8::Local<v8::Context> context,
                                             v8::Local<v8::Module> module,
                                             v8::Local<v8::Object> meta);

 private:
  struct GraphFetch;
  struct DynamicImport;

  v8::Isolate* isolate() const;
  v8::Local<v8::Context> context() const;
  ModuleScript* Find(v8::Local<v8::Module> module) const;
  // Starts (or joins) the fetch of one module; `done` runs from a task.
  ModuleScript* FetchSingle(const GURL& url, base::OnceClosure done);
  void OnFetched(ModuleScript* module, FetchResult result);
  void Compile(ModuleScript& module, const std::string& source,
               int start_line);
  void Visit(GraphFetch& graph, const GURL& url);
  void Settle(GraphFetch* graph, ModuleScript* module);
  void FinishGraph(GraphFetch* graph);
  // Instantiates and evaluates; the evaluation's promise, or empty with
  // the exception left in `try_catch`.
  v8::MaybeLocal<v8::Value> Evaluate(ModuleScript* root,
                                     v8::TryCatch& try_catch);
  void ReportException(v8::Local<v8::Value> exception,
                       v8::Local<v8::Message> message);
  v8::MaybeLocal<v8::Promise> Import(const std::string& specifier,
                                     const GURL& base);
  void FinishImport(DynamicImport* import, ModuleScript* root,
                    ModuleScript* error_source);

  static v8::MaybeLocal<v8::Module> ResolveCallback(
      v8::Local<v8::Context> context, v8::Local<v8::String> specifier,
      v8::Local<v8::FixedArray> import_assertions,
      v8::Local<v8::Module> referrer);

  DocumentLoader& loader_;
  int world_id_;
  bool stopped_ = false;
  std::map<std::string, std::unique_ptr<ModuleScript>> map_;
  std::vector<std::unique_ptr<ModuleScript>> inline_modules_;
  std::unordered_multimap<int, ModuleScript*> by_identity_;
  std::vector<std::unique_ptr<GraphFetch>> graphs_;
  std::vector<std::unique_ptr<DynamicImport>> imports_;
  base::WeakPtrFactory<Modulator> weak_factory_{this};
};

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_SCRIPT_MODULATOR_H_
