// process._linkedBinding("kestrune_common_vyrk"): archive readers as script
// objects of the class "Archive", for the file-system wrapper of node_init.

#include <stdlib.h>

#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/files/file_path.h"
#include "base/logging.h"
#include "shell/common/node_bindings.h"
#include "shell/common/node_includes.h"
#include "shell/common/vyrk/archive.h"
#include "shell/common/vyrk/vyrk_util.h"

namespace {

using kestrune::vyrk::Archive;

v8::Local<v8::String> V8String(v8::Isolate* isolate, const std::string& s) {
  return v8::String::NewFromUtf8(isolate, s.data(), v8::NewStringType::kNormal,
                                 static_cast<int>(s.size()))
      .ToLocalChecked();
}

// The records below are made for every file read from an archive, and
// making them costs more than the lookup itself: their keys are internalized
// once per binding, and each record is made in one step (adding properties
// one by one to a new object is slower still).
enum class Record { kFileInfo, kIntegrity, kStats, kSplitVyrk, kSplitPlain };

constexpr size_t kMaxRecordKeys = 3;
constexpr const char* kRecordKeys[][kMaxRecordKeys] = {
    {"size", "unpacked", "offset"}, {"algorithm", "hash", nullptr},
    {"size", "offset", "type"},     {"isVyrk", "vyrkPath", "filePath"},
    {"isVyrk", nullptr, nullptr},
};

struct RecordKeys {
  v8::Global<v8::String> keys[std::size(kRecordKeys)][kMaxRecordKeys];
  v8::Global<v8::String> integrity;
  v8::Global<v8::Value> prototype;
};

v8::Local<v8::String> Internalized(v8::Isolate* isolate, const char* key) {
  return v8::String::NewFromUtf8(isolate, key, v8::NewStringType::kInternalized)
      .ToLocalChecked();
}

void Set(v8::Local<v8::Context> context,
         v8::Local<v8::Object> object,
         const char* key,
         v8::Local<v8::Value> value) {
  object->Set(context, Internalized(context->GetIsolate(), key), value).Check();
}

RecordKeys* NewRecordKeys(v8::Isolate* isolate) {
  auto* records = new RecordKeys;
  for (size_t i = 0; i < std::size(kRecordKeys); ++i) {
    for (size_t k = 0; k < kMaxRecordKeys && kRecordKeys[i][k]; ++k)
      records->keys[i][k].Reset(isolate,
                                Internalized(isolate, kRecordKeys[i][k]));
  }
  records->integrity.Reset(isolate, Internalized(isolate, "integrity"));
  records->prototype.Reset(isolate, v8::Object::New(isolate)->GetPrototype());
  return records;
}

RecordKeys* GetRecordKeys(const v8::FunctionCallbackInfo<v8::Value>& info) {
  return static_cast<RecordKeys*>(info.Data().As<v8::External>()->Value());
}

// A plain object with the keys of `kind` and the given values, in order.
v8::Local<v8::Object> MakeRecord(
    const v8::FunctionCallbackInfo<v8::Value>& info,
    Record kind,
    std::initializer_list<v8::Local<v8::Value>> values) {
  v8::Isolate* isolate = info.GetIsolate();
  const RecordKeys* records = GetRecordKeys(info);
  const size_t index = static_cast<size_t>(kind);
  v8::Local<v8::Name> names[kMaxRecordKeys];
  v8::Local<v8::Value> record_values[kMaxRecordKeys];
  size_t count = 0;
  for (v8::Local<v8::Value> value : values) {
    CHECK_LT(count, kMaxRecordKeys);
    names[count] = records->keys[index][count].Get(isolate);
    record_values[count++] = value;
  }
  return v8::Object::New(isolate, records->prototype.Get(isolate), names,
                         record_values, count);
}

bool ToFilePath(v8::Isolate* isolate,
                v8::Local<v8::Value> value,
                base::FilePath* out) {
  if (!value->IsString())
    return false;
  v8::Local<v8::String> string = value.As<v8::String>();
  // Written straight into the path's own buffer: no intermediate copies.
  std::string s(static_cast<size_t>(string->Utf8Length(isolate)), '\0');
  string->WriteUtf8(
      isolate, s.data(), static_cast<int>(s.size()), nullptr,
      v8::String::NO_NULL_TERMINATION | v8::String::REPLACE_INVALID_UTF8);
  // A NUL would silently cut the path short in every system call.
  if (s.find('\0') != std::string::npos)
    return false;
  *out = base::FilePath(s);
  return true;
}

// Bound to its script object through internal field 0. The script object
// owns the wrapper: when it is collected the wrapper goes, dropping its
// reference on the reader (the cache keeps its own).
class ArchiveWrap {
 public:
  ArchiveWrap(v8::Isolate* isolate,
              v8::Local<v8::Object> object,
              std::shared_ptr<Archive> archive)
      : archive_(std::move(archive)) {
    object->SetAlignedPointerInInternalField(0, this);
    handle_.Reset(isolate, object);
    MakeWeakHandle();
  }
  ArchiveWrap(const ArchiveWrap&) = delete;
  ArchiveWrap& operator=(const ArchiveWrap&) = delete;
  virtual ~ArchiveWrap() { handle_.Reset(); }

  // Keeps the script object alive while native code needs it.
  virtual void MakeStrong() {
    handle_.ClearWeak();
    ++refs_;
  }
  virtual void MakeWeak() {
    if (refs_ > 0 && --refs_ == 0)
      MakeWeakHandle();
  }

  Archive* archive() const { return archive_.get(); }

  static ArchiveWrap* From(v8::Local<v8::Object> object) {
    if (object->InternalFieldCount() < 1)
      return nullptr;
    return static_cast<ArchiveWrap*>(
        object->GetAlignedPointerFromInternalField(0));
  }

 private:
  void MakeWeakHandle() {
    handle_.SetWeak(this, &ArchiveWrap::OnCollected,
                    v8::WeakCallbackType::kParameter);
  }
  static void OnCollected(const v8::WeakCallbackInfo<ArchiveWrap>& info) {
    delete info.GetParameter();
  }

  int refs_ = 0;
  v8::Global<v8::Object> handle_;
  std::shared_ptr<Archive> archive_;
};

void ThrowError(v8::Isolate* isolate, const char* message) {
  isolate->ThrowException(
      v8::Exception::Error(V8String(isolate, std::string(message))));
}

void ArchiveNew(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  if (!info.IsConstructCall()) {
    ThrowError(isolate, "Requires constructor call");
    return;
  }
  base::FilePath path;
  if (info.Length() < 1 || !ToFilePath(isolate, info[0], &path)) {
    ThrowError(isolate, "failed to convert path to V8");
    return;
  }
  std::shared_ptr<Archive> archive =
      kestrune::vyrk::GetOrCreateVyrkArchive(path);
  if (!archive) {
    ThrowError(isolate, "failed to initialize archive");
    return;
  }
  new ArchiveWrap(isolate, info.This(), std::move(archive));
}

// The receiver is checked by the methods' signature; the path argument is
// converted here. False when either is missing.
Archive* GetArchiveAndPath(const v8::FunctionCallbackInfo<v8::Value>& info,
                           base::FilePath* path) {
  info.GetReturnValue().Set(false);
  ArchiveWrap* wrap = ArchiveWrap::From(info.This());
  if (!wrap || !wrap->archive())
    return nullptr;
  if (path &&
      (info.Length() < 1 || !ToFilePath(info.GetIsolate(), info[0], path))) {
    return nullptr;
  }
  return wrap->archive();
}

void GetFileInfo(const v8::FunctionCallbackInfo<v8::Value>& info) {
  base::FilePath path;
  Archive* archive = GetArchiveAndPath(info, &path);
  Archive::FileInfo file_info;
  if (!archive || !archive->GetFileInfo(path, &file_info))
    return;
  v8::Isolate* isolate = info.GetIsolate();
  v8::Local<v8::Object> result = MakeRecord(
      info, Record::kFileInfo,
      {v8::Integer::NewFromUnsigned(isolate, file_info.size),
       v8::Boolean::New(isolate, file_info.unpacked),
       v8::Number::New(isolate, static_cast<double>(file_info.offset))});
  if (file_info.integrity) {
    v8::Local<v8::Object> integrity =
        MakeRecord(info, Record::kIntegrity,
                   {V8String(isolate, "SHA256"),
                    V8String(isolate, file_info.integrity->hash)});
    result
        ->Set(isolate->GetCurrentContext(),
              GetRecordKeys(info)->integrity.Get(isolate), integrity)
        .Check();
  }
  info.GetReturnValue().Set(result);
}

void Stat(const v8::FunctionCallbackInfo<v8::Value>& info) {
  base::FilePath path;
  Archive* archive = GetArchiveAndPath(info, &path);
  Archive::Stats stats;
  // stat(path, true) follows a link in the last component, as fs.stat does.
  const bool follow_links = info.Length() > 1 && info[1]->IsTrue();
  if (!archive || !archive->Stat(path, &stats, follow_links))
    return;
  v8::Isolate* isolate = info.GetIsolate();
  info.GetReturnValue().Set(
      MakeRecord(info, Record::kStats,
                 {v8::Integer::NewFromUnsigned(isolate, stats.size),
                  v8::Number::New(isolate, static_cast<double>(stats.offset)),
                  v8::Integer::New(isolate, static_cast<int>(stats.type))}));
}

void Readdir(const v8::FunctionCallbackInfo<v8::Value>& info) {
  base::FilePath path;
  Archive* archive = GetArchiveAndPath(info, &path);
  std::vector<base::FilePath> files;
  if (!archive || !archive->Readdir(path, &files))
    return;
  v8::Isolate* isolate = info.GetIsolate();
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  v8::Local<v8::Array> result =
      v8::Array::New(isolate, static_cast<int>(files.size()));
  for (size_t i = 0; i < files.size(); ++i) {
    result
        ->Set(context, static_cast<uint32_t>(i),
              V8String(isolate, files[i].value()))
        .Check();
  }
  info.GetReturnValue().Set(result);
}

// A lookup that answers with a path (realpath, readlink), or false.
template <bool (Archive::*kLookup)(const base::FilePath&, base::FilePath*)
              const>
void PathLookup(const v8::FunctionCallbackInfo<v8::Value>& info) {
  base::FilePath path;
  Archive* archive = GetArchiveAndPath(info, &path);
  base::FilePath result;
  if (!archive || !(archive->*kLookup)(path, &result))
    return;
  info.GetReturnValue().Set(V8String(info.GetIsolate(), result.value()));
}

void CopyFileOut(const v8::FunctionCallbackInfo<v8::Value>& info) {
  base::FilePath path;
  Archive* archive = GetArchiveAndPath(info, &path);
  base::FilePath out;
  if (!archive || !archive->CopyFileOut(path, &out))
    return;
  info.GetReturnValue().Set(V8String(info.GetIsolate(), out.value()));
}

void GetFdAndValidateIntegrityLater(
    const v8::FunctionCallbackInfo<v8::Value>& info) {
  Archive* archive = GetArchiveAndPath(info, nullptr);
  info.GetReturnValue().Set(archive ? archive->GetUnsafeFD() : -1);
}

void SplitPath(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  info.GetReturnValue().Set(false);
  base::FilePath path;
  if (info.Length() < 1 || !ToFilePath(isolate, info[0], &path))
    return;
  base::FilePath vyrk_path;
  base::FilePath file_path;
  if (kestrune::vyrk::GetVyrkArchivePath(path, &vyrk_path, &file_path,
                                         /*allow_root=*/true)) {
    info.GetReturnValue().Set(
        MakeRecord(info, Record::kSplitVyrk,
                   {v8::True(isolate), V8String(isolate, vyrk_path.value()),
                    V8String(isolate, file_path.value())}));
  } else {
    info.GetReturnValue().Set(
        MakeRecord(info, Record::kSplitPlain, {v8::False(isolate)}));
  }
}

// Whether the read log is asked for, looked up in the environment on every
// call: through process.env each lookup costs as much as a small read.
void IsReadLogRequested(const v8::FunctionCallbackInfo<v8::Value>& info) {
  const char* value = getenv("KESTRUNE_LOG_VYRK_READS");
  info.GetReturnValue().Set(value != nullptr && value[0] != '\0');
}

// (process, require): node_init for a Node worker thread, whose environment
// Node makes without the framework's start. `require` is the internal
// require that the thread's start script builds.
void RunNodeInit(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  if (info.Length() < 2 || !info[0]->IsObject() || !info[1]->IsFunction()) {
    isolate->ThrowException(v8::Exception::TypeError(
        V8String(isolate, "runNodeInit needs process and a require function")));
    return;
  }
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  node::Environment* env = node::GetCurrentEnvironment(context);
  if (!env)
    return;
  kestrune::NodeBindings::RunNodeInit(env, context, info[0], info[1]);
}

void Initialize(v8::Local<v8::Object> exports,
                v8::Local<v8::Value> unused,
                v8::Local<v8::Context> context,
                void* priv) {
  v8::Isolate* isolate = context->GetIsolate();
  // Freed with the environment, after which none of the methods can run.
  RecordKeys* records = NewRecordKeys(isolate);
  node::AddEnvironmentCleanupHook(
      isolate, [](void* arg) { delete static_cast<RecordKeys*>(arg); },
      records);
  v8::Local<v8::External> data = v8::External::New(isolate, records);
  v8::Local<v8::FunctionTemplate> archive_template =
      v8::FunctionTemplate::New(isolate, &ArchiveNew);
  archive_template->SetClassName(V8String(isolate, "Archive"));
  archive_template->InstanceTemplate()->SetInternalFieldCount(1);
  // The signature makes V8 refuse receivers that are not "Archive" objects
  // before any method runs.
  v8::Local<v8::Signature> signature =
      v8::Signature::New(isolate, archive_template);
  const std::pair<const char*, v8::FunctionCallback> methods[] = {
      {"getFileInfo", &GetFileInfo},
      {"stat", &Stat},
      {"readdir", &Readdir},
      {"realpath", &PathLookup<&Archive::Realpath>},
      {"readlink", &PathLookup<&Archive::Readlink>},
      {"copyFileOut", &CopyFileOut},
      {"getFdAndValidateIntegrityLater", &GetFdAndValidateIntegrityLater},
  };
  for (const auto& [name, callback] : methods) {
    archive_template->PrototypeTemplate()->Set(
        V8String(isolate, name),
        v8::FunctionTemplate::New(isolate, callback, data, signature));
  }
  Set(context, exports, "Archive",
      archive_template->GetFunction(context).ToLocalChecked());
  Set(context, exports, "isReadLogRequested",
      v8::FunctionTemplate::New(isolate, &IsReadLogRequested)
          ->GetFunction(context)
          .ToLocalChecked());
  Set(context, exports, "splitPath",
      v8::FunctionTemplate::New(isolate, &SplitPath, data)
          ->GetFunction(context)
          .ToLocalChecked());
  Set(context, exports, "runNodeInit",
      v8::FunctionTemplate::New(isolate, &RunNodeInit)
          ->GetFunction(context)
          .ToLocalChecked());
}

}  // namespace

KESTRUNE_LINKED_MODULE_CONTEXT_AWARE(kestrune_common_vyrk, Initialize)
