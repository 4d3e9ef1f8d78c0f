// process._linkedBinding("kestrune_common_vyrk"): archive readers as script
// objects of the class "Archive", for the file-system wrapper of node_init.

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/files/file_path.h"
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

// Keys are internalized, so that V8 finds the layout of earlier objects with
// the same keys again.
void Set(v8::Local<v8::Context> context,
         v8::Local<v8::Object> object,
         const char* key,
         v8::Local<v8::Value> value) {
  v8::Local<v8::String> name =
      v8::String::NewFromUtf8(context->GetIsolate(), key,
                              v8::NewStringType::kInternalized)
          .ToLocalChecked();
  object->Set(context, name, value).Check();
}

// A plain object with the given properties, made in one step: the records
// below are made for every file read from an archive, and adding properties
// one by one to a new object costs more than the lookup itself.
v8::Local<v8::Object> MakeRecord(
    v8::Isolate* isolate,
    std::initializer_list<std::pair<const char*, v8::Local<v8::Value>>>
        properties) {
  std::vector<v8::Local<v8::Name>> names;
  std::vector<v8::Local<v8::Value>> values;
  names.reserve(properties.size());
  values.reserve(properties.size());
  for (const auto& [key, value] : properties) {
    names.push_back(
        v8::String::NewFromUtf8(isolate, key, v8::NewStringType::kInternalized)
            .ToLocalChecked());
    values.push_back(value);
  }
  v8::Local<v8::Value> prototype = v8::Object::New(isolate)->GetPrototype();
  return v8::Object::New(isolate, prototype, names.data(), values.data(),
                         names.size());
}

bool ToFilePath(v8::Isolate* isolate,
                v8::Local<v8::Value> value,
                base::FilePath* out) {
  if (!value->IsString())
    return false;
  v8::String::Utf8Value utf8(isolate, value);
  if (!*utf8)
    return false;
  std::string s(*utf8, utf8.length());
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
      isolate,
      {{"size", v8::Integer::NewFromUnsigned(isolate, file_info.size)},
       {"unpacked", v8::Boolean::New(isolate, file_info.unpacked)},
       {"offset",
        v8::Number::New(isolate, static_cast<double>(file_info.offset))}});
  if (file_info.integrity) {
    v8::Local<v8::Context> context = isolate->GetCurrentContext();
    v8::Local<v8::Object> integrity = MakeRecord(
        isolate, {{"algorithm", V8String(isolate, "SHA256")},
                  {"hash", V8String(isolate, file_info.integrity->hash)}});
    Set(context, result, "integrity", integrity);
  }
  info.GetReturnValue().Set(result);
}

void Stat(const v8::FunctionCallbackInfo<v8::Value>& info) {
  base::FilePath path;
  Archive* archive = GetArchiveAndPath(info, &path);
  Archive::Stats stats;
  if (!archive || !archive->Stat(path, &stats))
    return;
  v8::Isolate* isolate = info.GetIsolate();
  info.GetReturnValue().Set(MakeRecord(
      isolate,
      {{"size", v8::Integer::NewFromUnsigned(isolate, stats.size)},
       {"offset", v8::Number::New(isolate, static_cast<double>(stats.offset))},
       {"type", v8::Integer::New(isolate, static_cast<int>(stats.type))}}));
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

void Realpath(const v8::FunctionCallbackInfo<v8::Value>& info) {
  base::FilePath path;
  Archive* archive = GetArchiveAndPath(info, &path);
  base::FilePath realpath;
  if (!archive || !archive->Realpath(path, &realpath))
    return;
  info.GetReturnValue().Set(V8String(info.GetIsolate(), realpath.value()));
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
    info.GetReturnValue().Set(MakeRecord(
        isolate, {{"isVyrk", v8::True(isolate)},
                  {"vyrkPath", V8String(isolate, vyrk_path.value())},
                  {"filePath", V8String(isolate, file_path.value())}}));
  } else {
    info.GetReturnValue().Set(
        MakeRecord(isolate, {{"isVyrk", v8::False(isolate)}}));
  }
}

void Initialize(v8::Local<v8::Object> exports,
                v8::Local<v8::Value> unused,
                v8::Local<v8::Context> context,
                void* priv) {
  v8::Isolate* isolate = context->GetIsolate();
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
      {"realpath", &Realpath},
      {"copyFileOut", &CopyFileOut},
      {"getFdAndValidateIntegrityLater", &GetFdAndValidateIntegrityLater},
  };
  for (const auto& [name, callback] : methods) {
    archive_template->PrototypeTemplate()->Set(
        V8String(isolate, name),
        v8::FunctionTemplate::New(isolate, callback, v8::Local<v8::Value>(),
                                  signature));
  }
  Set(context, exports, "Archive",
      archive_template->GetFunction(context).ToLocalChecked());
  Set(context, exports, "splitPath",
      v8::FunctionTemplate::New(isolate, &SplitPath)
          ->GetFunction(context)
          .ToLocalChecked());
}

}  // namespace

KESTRUNE_LINKED_MODULE_CONTEXT_AWARE(kestrune_common_vyrk, Initialize)
