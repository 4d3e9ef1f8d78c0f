/*
 * Loads, links and runs JavaScript modules for one document loader and one script world.
 * FetchGraph() and FetchInlineGraph() start from a root; as each module arrives it is compiled,
 * its imports are resolved to URLs, and those not yet visited are fetched in turn. When nothing is
 * pending or a fetch failed, the graph's callback gets the root, or null, and the module whose
 * error must be reported. RunModuleScript() and FinishImport() take that result and evaluate the
 * root. Graphs share modules through `map_`, keyed by URL, and Stop() cuts off all outstanding
 * work through the weak pointers.
 */
#include "blink/renderer/core/script/modulator.h"

#include <algorithm>

#include "base/functional/bind.h"
#include "base/location.h"
#include "base/strings/string_util.h"
#include "base/task/single_thread_task_runner.h"
#include "blink/renderer/bindings/core/dom_wrapper_world.h"
#include "blink/renderer/bindings/core/script_state.h"
#include "blink/renderer/bindings/core/v8_binding.h"
#include "blink/renderer/core/dom/document.h"
#include "blink/renderer/core/frame/local_frame.h"
#include "blink/renderer/core/frame/url_resolver.h"
#include "blink/renderer/core/loader/document_loader.h"
#include "blink/renderer/core/loader/frame_loader.h"
#include "blink/renderer/core/loader/text_resource_decoder.h"
#include "blink/renderer/core/script/run_in_context.h"
#include "blink/renderer/core/script/script_mime_types.h"
#include "net/base/net_errors.h"

namespace blink {

// One walk over a root and what it imports. `pending` counts the modules asked for but not yet
// settled, and callbacks hold a raw pointer to this struct, so it must stay in `graphs_` until the
// count is zero. `visited` holds URL specs, so a module imported twice or in a cycle is fetched
// once per graph.
struct Modulator::GraphFetch {
  ModuleScript* root = nullptr;
  std::set<std::string> visited;
  int pending = 0;
  bool failed = false;
  // The callback ran (a failure ends a graph before its fetches do).
  bool finished = false;
  // The first module to settle with a compile or resolve error. Unlike `failed`, it does not stop
  // the walk, and the root is still handed on with it.
  ModuleScript* error_source = nullptr;
  GraphCallback callback;
};

// An import() whose promise is not settled yet. `url` is kept for the failure message, and the
// global handle keeps the resolver alive across tasks.
struct Modulator::DynamicImport {
  GURL url;
  v8::Global<v8::Promise::Resolver> resolver;
};

namespace {

v8::Local<v8::Value> MakeTypeError(v8::Isolate* isolate,
                                   const std::string& message) {
  return v8::Exception::TypeError(bindings::V8String(isolate, message));
}

// import()'s base: what the calling script's options carry (classic scripts
// of the engine record their base URL there), else its URL, else none.
GURL ReferrerBase(v8::Isolate* isolate, v8::Local<v8::Data> options,
                  v8::Local<v8::Value> resource_name) {
  // The first entry of the options array counts only when it is a string that parses as a URL.
  // Otherwise the script's own name is tried below.
  if (!options.IsEmpty() && options->IsFixedArray()) {
    v8::Local<v8::PrimitiveArray> array = options.As<v8::PrimitiveArray>();
    if (array->Length() > 0) {
      v8::Local<v8::Primitive> first = array->Get(isolate, 0);
      if (first->IsString()) {
        GURL base(bindings::ToStdString(isolate, first));
        if (base.is_valid())
          return base;
      }
    }
  }
  if (!resource_name.IsEmpty() && resource_name->IsString()) {
    GURL url(bindings::ToStdString(isolate, resource_name));
    // A script's name may be a label and not a location, so only URLs with a standard scheme,
    // which relative specifiers can be resolved against, are taken.
    if (url.is_valid() && url.IsStandard())
      return url;
  }
  return GURL();
}

// The reactions of an import's evaluation: `data` holds the import's
// resolver and the module's namespace.
template <bool kFulfilled>
void SettleImport(const v8::FunctionCallbackInfo<v8::Value>& info) {
  // Entry 0 of the data array is the resolver and entry 1 the namespace, in the order
  // FinishImport() stores them. A rejection passes on the evaluation's own reason, which arrives
  // as the first argument.
  v8::Local<v8::Context> context = info.GetIsolate()->GetCurrentContext();
  v8::Local<v8::Array> data = info.Data().As<v8::Array>();
  v8::Local<v8::Promise::Resolver> resolver =
      data->Get(context, 0).ToLocalChecked().As<v8::Promise::Resolver>();
  if (kFulfilled)
    resolver->Resolve(context, data->Get(context, 1).ToLocalChecked()).Check();
  else
    resolver->Reject(context, info[0]).Check();
}

void RejectWith(v8::Local<v8::Context> context,
                v8::Local<v8::Promise::Resolver> resolver,
                v8::Local<v8::Value> reason) {
  resolver->Reject(context, reason).Check();
}

}  // namespace

Modulator::Modulator(DocumentLoader& loader, int world_id)
    : loader_(loader), world_id_(world_id) {}

Modulator::~Modulator() {
  Stop();
}

v8::Isolate* Modulator::isolate() const {
  return loader_.frame().isolate();
}

v8::Local<v8::Context> Modulator::context() const {
  ScriptState* state = loader_.frame().GetScriptState(world_id_);
  return state ? state->context() : v8::Local<v8::Context>();
}

// Finds the modulator for a context that is still current. The window comparison turns away a
// context left over from a document the frame has since replaced, and a stopped or bare loader
// gives null too. Callers must handle null, as script can outlive its document.
Modulator* Modulator::From(v8::Local<v8::Context> context) {
  ScriptState* state = ScriptState::From(context);
  if (!state || !state->ContextIsValid())
    return nullptr;
  LocalFrame* frame = state->frame();
  if (!frame || frame->IsDetached() || state->window() != frame->DomWindow())
    return nullptr;
  DocumentLoader* loader = frame->Loader().GetDocumentLoader();
  if (!loader || loader->IsStopped() || loader->IsBare())
    return nullptr;
  return &loader->GetModulator(state->world()->id());
}

GURL Modulator::Resolve(const std::string& specifier, const GURL& base,
                        std::string* error) {
  // Only these three prefixes are resolved against `base`; anything else must be an absolute URL
  // by itself. With a base path of /js/a.js, "./b.js" gives /js/b.js and "/b.js" gives /b.js,
  // while plain "b.js" has no scheme and is an error. `error` is written only on failure.
  bool relative = specifier.rfind("/", 0) == 0 ||
                  specifier.rfind("./", 0) == 0 ||
                  specifier.rfind("../", 0) == 0;
  GURL url = relative ? ResolveURL(base, specifier) : GURL(specifier);
  if (!url.is_valid()) {
    *error = "Failed to resolve module specifier \"" + specifier +
             "\". Relative references must start with either \"/\", "
             "\"./\", or \"../\".";
    return GURL();
  }
  return url;
}

// The weak pointers go first, so posted tasks and fetch answers that arrive later do nothing.
// Graphs and the identity table hold raw pointers to modules and are therefore emptied before
// `inline_modules_` and `map_`, which own them. Callbacks of unfinished graphs are dropped without
// running, so the promises of open imports stay unsettled.
void Modulator::Stop() {
  stopped_ = true;
  weak_factory_.InvalidateWeakPtrs();
  graphs_.clear();
  imports_.clear();
  by_identity_.clear();
  inline_modules_.clear();
  map_.clear();
}

ModuleScript* Modulator::Find(v8::Local<v8::Module> module) const {
  // Identity hashes are not unique, so every module with the same hash is compared by its actual
  // record.
  auto range = by_identity_.equal_range(module->GetIdentityHash());
  for (auto it = range.first; it != range.second; ++it) {
    if (it->second->record == module)
      return it->second;
  }
  return nullptr;
}

// --- fetching ---------------------------------------------------------------

ModuleScript* Modulator::FetchSingle(const GURL& url, base::OnceClosure done) {
  auto it = map_.find(url.spec());
  // A module stays in the map even when it failed, so asking for its URL again gives the same
  // outcome without a new request.
  if (it != map_.end()) {
    ModuleScript* module = it->second.get();
    if (module->fetched) {
      // From a task, so a long chain of known modules is no recursion.
      base::SingleThreadTaskRunner::GetCurrentDefault()->PostTask(
          FROM_HERE, std::move(done));
    } else {
      // The fetch is already under way: this caller is told together with the others by
      // OnFetched().
      module->waiters.push_back(std::move(done));
    }
    return module;
  }
  auto module = std::make_unique<ModuleScript>();
  ModuleScript* raw = module.get();
  raw->url = url;
  raw->base_url = url;
  raw->waiters.push_back(std::move(done));
  raw->fetch = std::make_unique<BufferedResourceLoader>();
  // Entered before the fetch starts, so a second request for the URL joins this one. The map owns
  // the module through a pointer, which keeps `raw` valid as the map grows.
  map_[url.spec()] = std::move(module);
  raw->fetch->Start(loader_.Fetcher(),
                    loader_.MakeRequest(url, RequestDestination::kScript),
                    base::BindOnce(&Modulator::OnFetched,
                                   weak_factory_.GetWeakPtr(), raw));
  return raw;
}

void Modulator::OnFetched(ModuleScript* module, FetchResult result) {
  module->fetch.reset();
  // Set before the waiters run, so that one that asks for this module again gets a posted task and
  // does not join a list already taken.
  module->fetched = true;
  if (result.net_error != net::OK) {
    module->fetch_failed = true;
    loader_.ReportLoadFailure(module->url, result.net_error);
  } else if (!IsJavaScriptMimeType(result.response.mime_type)) {
    module->fetch_failed = true;
    loader_.AddConsoleError(
        "Failed to load module script: Expected a JavaScript module script "
        "but the server responded with a MIME type of \"" +
            result.response.mime_type + "\".",
        module->url.spec());
  } else {
    // Imports resolve against the URL that answered, while `url` and the map key stay as
    // requested. If /a.js is redirected to /lib/a.js, its "./b.js" means /lib/b.js.
    if (result.response.url.is_valid())
      module->base_url = result.response.url;
    module->memory.emplace(ResourceKind::kScript, result.body.size(),
                           result.body.size());
    Compile(*module,
            TextResourceDecoder::Decode(result.body, result.response.charset,
                                        false)
                .text,
            1);
  }
  // A waiter may finish a graph and so run page script, which can stop or destroy this object. The
  // list is therefore moved to a local, and the weak pointer is tested before each call.
  std::vector<base::OnceClosure> waiters = std::move(module->waiters);
  module->waiters.clear();
  base::WeakPtr<Modulator> self = weak_factory_.GetWeakPtr();
  for (base::OnceClosure& waiter : waiters) {
    if (!self)
      return;
    std::move(waiter).Run();
  }
}

// Leaves the module in one of three states: a record with its imports resolved, an `error` to be
// reported when the graph runs, or `fetch_failed` when there is no exception to report. Settle()
// tells them apart.
void Modulator::Compile(ModuleScript& module, const std::string& source,
                        int start_line) {
  v8::Isolate* isolate = this->isolate();
  v8::HandleScope scope(isolate);
  v8::Local<v8::Context> context = this->context();
  if (context.IsEmpty()) {
    module.fetch_failed = true;
    return;
  }
  v8::Context::Scope context_scope(context);
  v8::TryCatch try_catch(isolate);
  v8::ScriptOrigin origin(isolate,
                          bindings::V8String(isolate, module.url.spec()),
                          start_line - 1, 0, false, -1, v8::Local<v8::Value>(),
                          false, false, true);
  v8::ScriptCompiler::Source compile_source(
      bindings::V8String(isolate, source), origin);
  v8::Local<v8::Module> record;
  if (!v8::ScriptCompiler::CompileModule(isolate, &compile_source)
           .ToLocal(&record)) {
    if (try_catch.HasCaught()) {
      module.error.Reset(isolate, try_catch.Exception());
      module.error_message.Reset(isolate, try_catch.Message());
    } else {
      module.fetch_failed = true;
    }
    return;
  }
  module.record.Reset(isolate, record);
  // ResolveCallback() and import.meta are handed only a V8 module and find its ModuleScript, and
  // with it the base URL, through this table.
  by_identity_.emplace(record->GetIdentityHash(), &module);
  v8::Local<v8::FixedArray> requests = record->GetModuleRequests();
  for (int i = 0; i < requests->Length(); ++i) {
    v8::Local<v8::ModuleRequest> request =
        requests->Get(context, i).As<v8::ModuleRequest>();
    std::string specifier =
        bindings::ToStdString(isolate, request->GetSpecifier());
    std::string error;
    GURL url = Resolve(specifier, module.base_url, &error);
    if (!url.is_valid()) {
      v8::Local<v8::Value> exception = MakeTypeError(isolate, error);
      // One specifier that cannot be resolved makes the whole module an error, found before
      // anything runs. The imports gathered so far are dropped, so none of them is fetched on its
      // behalf.
      module.error.Reset(isolate, exception);
      module.error_message.Reset(isolate,
                                 v8::Exception::CreateMessage(isolate, exception));
      module.imports.clear();
      return;
    }
    module.imports.push_back(url);
  }
}

void Modulator::FetchGraph(const GURL& url, GraphCallback callback) {
  if (stopped_)
    return;
  // After Stop() nothing starts and `callback` never runs. Otherwise the graph is stored and
  // counted as pending before the fetch, because the completion callback reaches it by raw
  // pointer.
  auto graph = std::make_unique<GraphFetch>();
  graph->callback = std::move(callback);
  GraphFetch* raw = graph.get();
  graphs_.push_back(std::move(graph));
  raw->visited.insert(url.spec());
  ++raw->pending;
  raw->root = FetchSingle(
      url, base::BindOnce(
               [](base::WeakPtr<Modulator> self, GraphFetch* graph,
                  std::string spec) {
                 if (self)
                   self->Settle(graph, self->map_[spec].get());
               },
               weak_factory_.GetWeakPtr(), raw, url.spec()));
}

void Modulator::FetchInlineGraph(const std::string& source,
                                 const GURL& base_url, int start_line,
                                 GraphCallback callback) {
  if (stopped_)
    return;
  auto module = std::make_unique<ModuleScript>();
  ModuleScript* raw_module = module.get();
  // An inline module bears the document's URL for error messages but is not entered in `map_`, so
  // it cannot be imported by that URL, and several in one document stay apart. Its imports resolve
  // against the `base_url` passed in.
  module->url = loader_.document().url();
  module->base_url = base_url;
  module->fetched = true;
  inline_modules_.push_back(std::move(module));
  Compile(*raw_module, source, start_line);
  auto graph = std::make_unique<GraphFetch>();
  graph->callback = std::move(callback);
  graph->root = raw_module;
  GraphFetch* raw = graph.get();
  graphs_.push_back(std::move(graph));
  // The root settles from a task like every other module.
  ++raw->pending;
  base::SingleThreadTaskRunner::GetCurrentDefault()->PostTask(
      FROM_HERE,
      base::BindOnce(
          [](base::WeakPtr<Modulator> self, GraphFetch* graph,
             ModuleScript* root) {
            if (self)
              self->Settle(graph, root);
          },
          weak_factory_.GetWeakPtr(), raw, raw_module));
}

void Modulator::Visit(GraphFetch& graph, const GURL& url) {
  // The insertion is also the cycle check: if a imports b and b imports a, the second visit to a
  // finds its URL present and stops.
  if (graph.failed || !graph.visited.insert(url.spec()).second)
    return;
  // The URL just added is counted, so a graph may reach the limit exactly and fails on the next
  // new one. Settle(), which called this, sees `failed` and finishes the graph.
  if (graph.visited.size() > kMaxModulesPerGraph) {
    graph.failed = true;
    loader_.AddConsoleError(
        "A module graph of more than " + std::to_string(kMaxModulesPerGraph) +
            " modules was not loaded.",
        url.spec());
    return;
  }
  ++graph.pending;
  GraphFetch* raw = &graph;
  FetchSingle(url, base::BindOnce(
                       [](base::WeakPtr<Modulator> self, GraphFetch* graph,
                          std::string spec) {
                         if (self)
                           self->Settle(graph, self->map_[spec].get());
                       },
                       weak_factory_.GetWeakPtr(), raw, url.spec()));
}

// Takes one module off the count, then adds its unvisited imports. A root with two new imports
// goes from 1 to 0 to 2, and when both settle without imports of their own the count reaches 0 and
// the graph ends. The zero test must come after the visits, or the graph would end at its root.
void Modulator::Settle(GraphFetch* graph, ModuleScript* module) {
  --graph->pending;
  if (!graph->finished && !graph->failed) {
    // A failed fetch ends the graph at once, whereas an error in a module is noted and the other
    // modules go on loading. Once the graph has failed, later arrivals only lower the count.
    if (module->fetch_failed) {
      graph->failed = true;
    } else if (!module->error.IsEmpty()) {
      if (!graph->error_source)
        graph->error_source = module;
    } else {
      std::vector<GURL> imports = module->imports;
      for (const GURL& url : imports)
        Visit(*graph, url);
    }
  }
  if (graph->failed || graph->pending == 0)
    FinishGraph(graph);
}

// Can run several times for a failed graph. With 3 pending and one failing, the first call reports
// null with 2 left, and the call that brings the count to 0 erases the graph. `finished` keeps the
// callback to a single run.
void Modulator::FinishGraph(GraphFetch* graph) {
  GraphCallback callback;
  ModuleScript* root = nullptr;
  ModuleScript* error_source = nullptr;
  if (!graph->finished) {
    graph->finished = true;
    callback = std::move(graph->callback);
    if (!graph->failed) {
      root = graph->root;
      error_source = graph->error_source;
    }
  }
  // A graph that failed early lives until its last fetch answered.
  if (graph->pending == 0) {
    graphs_.erase(std::find_if(graphs_.begin(), graphs_.end(),
                               [graph](const std::unique_ptr<GraphFetch>& g) {
                                 return g.get() == graph;
                               }));
  }
  // Runs last and from a local: the graph may be erased by now, and the callback may run page
  // script that starts new graphs or stops this object.
  if (callback)
    std::move(callback).Run(root, error_source);
}

// --- running ----------------------------------------------------------------

v8::MaybeLocal<v8::Module> Modulator::ResolveCallback(
    v8::Local<v8::Context> context, v8::Local<v8::String> specifier,
    v8::Local<v8::FixedArray> import_assertions,
    v8::Local<v8::Module> referrer) {
  // V8 calls this for each import while it links a graph and needs the answer at once, so nothing
  // can be fetched here. Resolving against the same base as Compile() gives the same URL, under
  // which the graph's fetch stored the module. A module without a record becomes a TypeError.
  v8::Isolate* isolate = context->GetIsolate();
  Modulator* modulator = From(context);
  ModuleScript* from = modulator ? modulator->Find(referrer) : nullptr;
  std::string error = "Cannot resolve a module of an inactive document.";
  if (from) {
    GURL url = Resolve(bindings::ToStdString(isolate, specifier),
                       from->base_url, &error);
    auto it = modulator->map_.find(url.spec());
    if (it != modulator->map_.end() && !it->second->record.IsEmpty())
      return it->second->record.Get(isolate);
  }
  isolate->ThrowException(MakeTypeError(isolate, error));
  return v8::MaybeLocal<v8::Module>();
}

v8::MaybeLocal<v8::Value> Modulator::Evaluate(ModuleScript* root,
                                              v8::TryCatch& try_catch) {
  v8::Isolate* isolate = this->isolate();
  v8::Local<v8::Context> context = this->context();
  v8::Local<v8::Module> module = root->record.Get(isolate);
  // A module shared with an earlier graph may be linked or evaluated already. Linking is then
  // skipped, and evaluating it again does not run its body a second time. On an empty result the
  // exception is in the caller's TryCatch.
  if (module->GetStatus() == v8::Module::kUninstantiated &&
      !module->InstantiateModule(context, &ResolveCallback).FromMaybe(false))
    return v8::MaybeLocal<v8::Value>();
  return module->Evaluate(context);
}

void Modulator::ReportException(v8::Local<v8::Value> exception,
                                v8::Local<v8::Message> message) {
  v8::Isolate* isolate = this->isolate();
  if (message.IsEmpty())
    message = v8::Exception::CreateMessage(isolate, exception);
  loader_.frame().ReportException(context(), exception, message);
}

void Modulator::RunModuleScript(ModuleScript* root,
                                ModuleScript* error_source) {
  // A null root means a graph that failed to load, so there is nothing to run.
  if (stopped_ || !root)
    return;
  v8::Isolate* isolate = this->isolate();
  v8::HandleScope scope(isolate);
  v8::Local<v8::Context> context = this->context();
  if (context.IsEmpty())
    return;
  RunInContext(context, [&] {
    // An error anywhere in the graph keeps all of it from running, even when the root itself
    // compiled.
    if (error_source) {
      ReportException(error_source->error.Get(isolate),
                      error_source->error_message.Get(isolate));
      return;
    }
    v8::TryCatch try_catch(isolate);
    v8::Local<v8::Value> result;
    if (!Evaluate(root, try_catch).ToLocal(&result)) {
      // Terminated execution also leaves an empty result but is no error of the page, so it is not
      // reported.
      if (try_catch.HasCaught() && !try_catch.HasTerminated())
        ReportException(try_catch.Exception(), try_catch.Message());
      return;
    }
    if (!result->IsPromise())
      return;
    v8::Local<v8::Promise> promise = result.As<v8::Promise>();
    if (promise->State() == v8::Promise::kRejected) {
      // Marked as handled because it is reported right here; otherwise it would also count as an
      // unhandled rejection.
      promise->MarkAsHandled();
      ReportException(promise->Result(), v8::Local<v8::Message>());
      return;
    }
    if (promise->State() != v8::Promise::kPending)
      return;
    // Top-level await: what it throws later is reported then.
    v8::Local<v8::Function> report;
    if (!v8::Function::New(
             context,
             [](const v8::FunctionCallbackInfo<v8::Value>& info) {
               v8::Local<v8::Context> current =
                   info.GetIsolate()->GetCurrentContext();
               // The frame is looked up from the context when the rejection comes. Nothing of this
               // object is captured, as it may be gone by then.
               if (LocalFrame* frame = LocalFrame::FromContext(current))
                 frame->ReportException(
                     current, info[0],
                     v8::Exception::CreateMessage(info.GetIsolate(), info[0]));
             })
             .ToLocal(&report))
      return;
    v8::Local<v8::Promise> ignored;
    if (promise->Catch(context, report).ToLocal(&ignored))
      ignored->MarkAsHandled();
  });
}

// --- import() and import.meta ---------------------------------------------------

v8::MaybeLocal<v8::Promise> Modulator::Import(const std::string& specifier,
                                              const GURL& base) {
  v8::Isolate* isolate = this->isolate();
  v8::EscapableHandleScope scope(isolate);
  v8::Local<v8::Context> context = this->context();
  v8::Local<v8::Promise::Resolver> resolver;
  if (!v8::Promise::Resolver::New(context).ToLocal(&resolver))
    return v8::MaybeLocal<v8::Promise>();
  std::string error;
  // A caller without a usable base falls back to the document's base URL. A specifier that cannot
  // be resolved rejects the promise and does not throw, so script sees every such failure in the
  // same way.
  GURL url = Resolve(specifier,
                     base.is_valid() ? base : loader_.document().BaseURL(),
                     &error);
  if (!url.is_valid()) {
    RejectWith(context, resolver, MakeTypeError(isolate, error));
    return scope.Escape(resolver->GetPromise());
  }
  auto import = std::make_unique<DynamicImport>();
  import->url = url;
  import->resolver.Reset(isolate, resolver);
  DynamicImport* raw = import.get();
  // Stored before the fetch starts, since FinishImport() looks the import up in this list by its
  // address.
  imports_.push_back(std::move(import));
  FetchGraph(url, base::BindOnce(&Modulator::FinishImport,
                                 weak_factory_.GetWeakPtr(), raw));
  return scope.Escape(resolver->GetPromise());
}

void Modulator::FinishImport(DynamicImport* import, ModuleScript* root,
                             ModuleScript* error_source) {
  // The pointer is only compared until it is found in the list. Ownership then moves to a local,
  // so the resolver lasts through the page code run below, whatever that does to `imports_`.
  auto it = std::find_if(imports_.begin(), imports_.end(),
                         [import](const std::unique_ptr<DynamicImport>& i) {
                           return i.get() == import;
                         });
  if (it == imports_.end())
    return;
  std::unique_ptr<DynamicImport> owned = std::move(*it);
  imports_.erase(it);
  v8::Isolate* isolate = this->isolate();
  v8::HandleScope scope(isolate);
  v8::Local<v8::Context> context = this->context();
  if (context.IsEmpty())
    return;
  RunInContext(context, [&] {
    v8::Local<v8::Promise::Resolver> resolver = owned->resolver.Get(isolate);
    if (!root) {
      RejectWith(context, resolver,
                 MakeTypeError(isolate,
                               "Failed to fetch dynamically imported module: " +
                                   owned->url.spec()));
      return;
    }
    if (error_source) {
      RejectWith(context, resolver, error_source->error.Get(isolate));
      return;
    }
    v8::TryCatch try_catch(isolate);
    v8::Local<v8::Value> result;
    if (!Evaluate(root, try_catch).ToLocal(&result)) {
      // After a termination no more script can run, so the promise is left as it is.
      if (try_catch.HasCaught() && !try_catch.HasTerminated())
        RejectWith(context, resolver, try_catch.Exception());
      return;
    }
    // Settles with the namespace once the evaluation has.
    v8::Local<v8::Array> data = v8::Array::New(isolate, 2);
    // Both reactions share this array, since a V8 callback carries a single data value. A module
    // still waiting at a top-level await keeps the import pending until it is done.
    data->Set(context, 0, resolver).Check();
    data->Set(context, 1, root->record.Get(isolate)->GetModuleNamespace())
        .Check();
    v8::Local<v8::Function> fulfilled, rejected;
    v8::Local<v8::Promise> ignored;
    if (v8::Function::New(context, &SettleImport<true>, data)
            .ToLocal(&fulfilled) &&
        v8::Function::New(context, &SettleImport<false>, data)
            .ToLocal(&rejected) &&
        result.As<v8::Promise>()
            ->Then(context, fulfilled, rejected)
            .ToLocal(&ignored)) {
      ignored->MarkAsHandled();
    }
  });
}

v8::MaybeLocal<v8::Promise> Modulator::HostImportModuleDynamically(
    v8::Local<v8::Context> context, v8::Local<v8::Data> host_defined_options,
    v8::Local<v8::Value> resource_name, v8::Local<v8::String> specifier,
    v8::Local<v8::FixedArray> import_assertions) {
  v8::Isolate* isolate = context->GetIsolate();
  v8::EscapableHandleScope scope(isolate);
  Modulator* modulator = From(context);
  // Without a modulator the caller still gets a promise, already rejected, because an empty result
  // would tell V8 that an exception is pending.
  if (!modulator) {
    v8::Local<v8::Promise::Resolver> resolver;
    if (!v8::Promise::Resolver::New(context).ToLocal(&resolver))
      return v8::MaybeLocal<v8::Promise>();
    RejectWith(context, resolver,
               MakeTypeError(isolate,
                             "Cannot import module from an inactive browsing "
                             "context."));
    return scope.Escape(resolver->GetPromise());
  }
  v8::Local<v8::Promise> promise;
  if (!modulator
           ->Import(bindings::ToStdString(isolate, specifier),
                    ReferrerBase(isolate, host_defined_options, resource_name))
           .ToLocal(&promise))
    return v8::MaybeLocal<v8::Promise>();
  return scope.Escape(promise);
}

// Fills import.meta for a module known to this document and leaves it empty for others. "url" is
// the base URL, so it shows where a redirected module really came from and agrees with how its
// imports resolve.
void Modulator::HostInitializeImportMetaObject(v8::Local<v8::Context> context,
                                               v8::Local<v8::Module> module,
                                               v8::Local<v8::Object> meta) {
  v8::Isolate* isolate = context->GetIsolate();
  Modulator* modulator = From(context);
  ModuleScript* script = modulator ? modulator->Find(module) : nullptr;
  if (!script)
    return;
  v8::Local<v8::String> base = bindings::V8String(isolate, script->base_url.spec());
  meta->CreateDataProperty(context, bindings::V8AtomicString(isolate, "url"),
                           base)
      .Check();
  v8::Local<v8::Function> resolve;
  if (!v8::Function::New(
           context,
           [](const v8::FunctionCallbackInfo<v8::Value>& info) {
             v8::Isolate* isolate = info.GetIsolate();
             std::string specifier;
             if (info.Length() > 0)
               specifier = bindings::ToStdString(isolate, info[0]);
             std::string error;
             // The base travels as the function's data, so resolve() needs no modulator and works
             // even after the document has gone. It only computes a URL and fetches nothing.
             GURL url = Resolve(specifier,
                                GURL(bindings::ToStdString(isolate, info.Data())),
                                &error);
             if (!url.is_valid()) {
               isolate->ThrowException(MakeTypeError(isolate, error));
               return;
             }
             info.GetReturnValue().Set(bindings::V8String(isolate, url.spec()));
           },
           base, 1)
           .ToLocal(&resolve))
    return;
  meta->CreateDataProperty(context,
                           bindings::V8AtomicString(isolate, "resolve"), resolve)
      .Check();
}

// The hooks belong to the isolate and are shared by its contexts, which is why both are static and
// find their modulator through From().
void Modulator::InstallIsolateHooks(v8::Isolate* isolate) {
  isolate->SetHostImportModuleDynamicallyCallback(
      &Modulator::HostImportModuleDynamically);
  isolate->SetHostInitializeImportMetaObjectCallback(
      &Modulator::HostInitializeImportMetaObject);
}

}  // namespace blink
