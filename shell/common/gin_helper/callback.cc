#include "shell/common/gin_helper/callback.h"

#include <limits>

#include "base/check.h"
#include "base/location.h"
#include "content/public/browser/browser_task_traits.h"
#include "content/public/browser/browser_thread.h"
#include "gin/per_isolate_data.h"
#include "gin/public/wrapper_info.h"
#include "shell/common/process_util.h"

namespace gin_helper {

// --- PersistentJsFunction ---------------------------------------------------

struct PersistentJsFunction::Shared {
  Shared(v8::Isolate* isolate, v8::Local<v8::Value> value) {
    if (!value.IsEmpty() && value->IsFunction())
      function.Reset(isolate, value.As<v8::Function>());
  }
  ~Shared() { function.Reset(); }

  std::atomic<int32_t> ref_count{1};
  v8::Global<v8::Function> function;
};

PersistentJsFunction::PersistentJsFunction(v8::Isolate* isolate,
                                           v8::Local<v8::Value> value)
    : shared_(new Shared(isolate, value)) {}

PersistentJsFunction::PersistentJsFunction(const PersistentJsFunction& other)
    : shared_(other.shared_) {
  if (shared_) {
    int32_t previous = shared_->ref_count.fetch_add(1);
    CHECK_LT(previous, std::numeric_limits<int32_t>::max() - 1)
        << "too many references to one JavaScript function";
  }
}

PersistentJsFunction::PersistentJsFunction(
    PersistentJsFunction&& other) noexcept
    : shared_(other.shared_) {
  other.shared_ = nullptr;
}

PersistentJsFunction& PersistentJsFunction::operator=(
    const PersistentJsFunction& other) {
  if (this != &other) {
    PersistentJsFunction copy(other);
    *this = std::move(copy);
  }
  return *this;
}

PersistentJsFunction& PersistentJsFunction::operator=(
    PersistentJsFunction&& other) noexcept {
  if (this != &other) {
    Release();
    shared_ = other.shared_;
    other.shared_ = nullptr;
  }
  return *this;
}

PersistentJsFunction::~PersistentJsFunction() {
  Release();
}

void PersistentJsFunction::Release() {
  Shared* shared = shared_;
  shared_ = nullptr;
  if (!shared || shared->ref_count.fetch_sub(1) != 1)
    return;
  if (kestrune::IsBrowserProcess() &&
      !content::BrowserThread::CurrentlyOn(content::BrowserThread::UI)) {
    // When the UI thread no longer takes tasks the holder is leaked: the
    // handle must not be touched on this thread.
    content::GetUIThreadTaskRunner({})->DeleteSoon(
        FROM_HERE_WITH_EXPLICIT_FUNCTION("Destruct"), shared);
    return;
  }
  delete shared;
}

bool PersistentJsFunction::IsAlive() const {
  return shared_ && !shared_->function.IsEmpty();
}

v8::Local<v8::Function> PersistentJsFunction::NewHandle(
    v8::Isolate* isolate) const {
  if (!IsAlive())
    return v8::Local<v8::Function>();
  return v8::Local<v8::Function>::New(isolate, shared_->function);
}

// --- Translated functions ---------------------------------------------------

namespace {

// Owns the translater of one function made by CreateFunctionFromTranslater;
// the function reaches it through the External bound as its first argument.
class TranslaterHolder {
 public:
  TranslaterHolder(v8::Isolate* isolate, const Translater& translater)
      : translater_(translater) {
    handle_.Reset(isolate, v8::External::New(isolate, this));
    handle_.SetWeak(this, &TranslaterHolder::FirstWeakCallback,
                    v8::WeakCallbackType::kParameter);
  }
  TranslaterHolder(const TranslaterHolder&) = delete;
  TranslaterHolder& operator=(const TranslaterHolder&) = delete;
  ~TranslaterHolder() {
    if (!handle_.IsEmpty()) {
      handle_.ClearWeak();
      handle_.Reset();
    }
  }

  v8::Local<v8::External> GetHandle(v8::Isolate* isolate) const {
    return v8::Local<v8::External>::New(isolate, handle_);
  }
  const Translater& translater() const { return translater_; }

 private:
  // The translater may hold JavaScript functions, whose release touches
  // other handles; that waits for the second pass.
  static void FirstWeakCallback(
      const v8::WeakCallbackInfo<TranslaterHolder>& data) {
    data.GetParameter()->handle_.Reset();
    data.SetSecondPassCallback(&TranslaterHolder::SecondWeakCallback);
  }
  static void SecondWeakCallback(
      const v8::WeakCallbackInfo<TranslaterHolder>& data) {
    delete data.GetParameter();
  }

  Translater translater_;
  v8::Global<v8::External> handle_;
};

// Key of the call-translater template in the per-isolate registry. There
// is one isolate in the browser; keeping the template per isolate lets
// several isolates share a process.
gin::WrapperInfo kCallTranslaterInfo = {gin::kEmbedderNativeGin};

constexpr char kOneTimeKey[] = "oneTime";
constexpr char kCalledKey[] = "called";

void CallTranslater(v8::Local<v8::External> external,
                    v8::Local<v8::Object> state,
                    gin_helper::Arguments* args) {
  v8::Isolate* isolate = args->isolate();
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  v8::Local<v8::String> one_time_key = gin::StringToV8(isolate, kOneTimeKey);
  v8::Local<v8::String> called_key = gin::StringToV8(isolate, kCalledKey);

  const bool one_time = state->Has(context, one_time_key).ToChecked();
  if (one_time) {
    if (state->Has(context, called_key).ToChecked()) {
      args->ThrowTypeError("One-time callback was called more than once");
      return;
    }
    CHECK(state->Set(context, called_key, v8::True(isolate)).ToChecked());
  }

  auto* holder = static_cast<TranslaterHolder*>(external->Value());
  holder->translater().Run(args);

  // A one-time function is spent: free what it held right away rather than
  // when the function is collected. Every later call throws above, before
  // the External is read.
  if (one_time)
    delete holder;
}

v8::Local<v8::FunctionTemplate> GetCallTranslaterTemplate(
    v8::Isolate* isolate) {
  gin::PerIsolateData* data = gin::PerIsolateData::From(isolate);
  CHECK(data) << "the isolate has no binding-layer data (no IsolateHolder)";
  v8::Local<v8::FunctionTemplate> templ =
      data->GetFunctionTemplate(&kCallTranslaterInfo);
  if (templ.IsEmpty()) {
    templ = CreateFunctionTemplate(isolate, &CallTranslater);
    data->SetFunctionTemplate(&kCallTranslaterInfo, templ);
  }
  return templ;
}

}  // namespace

v8::Local<v8::Value> CreateFunctionFromTranslater(v8::Isolate* isolate,
                                                  const Translater& translater,
                                                  bool one_time) {
  v8::EscapableHandleScope handle_scope(isolate);
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  v8::Local<v8::FunctionTemplate> call_translater =
      GetCallTranslaterTemplate(isolate);

  auto* holder = new TranslaterHolder(isolate, translater);
  v8::Local<v8::External> external = holder->GetHandle(isolate);

  v8::Local<v8::Object> state = v8::Object::New(isolate);
  if (one_time) {
    CHECK(state
              ->Set(context, gin::StringToV8(isolate, kOneTimeKey),
                    v8::True(isolate))
              .ToChecked());
  }

  v8::Local<v8::Function> function =
      call_translater->GetFunction(context).ToLocalChecked();

  // The holder stays owned by the External's weak handle: if no function
  // comes out of this, the collector frees it.
  v8::Local<v8::Value> bind;
  if (!function->Get(context, gin::StringToV8(isolate, "bind"))
           .ToLocal(&bind) ||
      !bind->IsFunction()) {
    return v8::Local<v8::Value>();
  }
  v8::Local<v8::Value> bind_args[] = {function, external, state};
  v8::Local<v8::Value> bound;
  if (!bind.As<v8::Function>()
           ->Call(context, function, std::size(bind_args), bind_args)
           .ToLocal(&bound)) {
    return v8::Local<v8::Value>();
  }
  return handle_scope.Escape(bound);
}

}  // namespace gin_helper
