#ifndef BLINK_RENDERER_CORE_FILEAPI_BLOB_H_
#define BLINK_RENDERER_CORE_FILEAPI_BLOB_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base/memory/scoped_refptr.h"
#include "blink/renderer/platform/bindings/script_wrappable.h"

namespace blink {

// An immutable run of bytes in memory; slices share their parent's bytes.
class Blob : public ScriptWrappable {
 public:
  static scoped_refptr<Blob> Create(std::string bytes, const std::string& type);
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;

  uint64_t size() const { return length_; }
  const std::string& type() const { return type_; }
  // slice(start, end, contentType) with the negative-offset rules.
  scoped_refptr<Blob> slice(std::optional<int64_t> start,
                            std::optional<int64_t> end,
                            const std::optional<std::string>& content_type) const;
  std::string_view bytes() const {
    return std::string_view(*data_).substr(offset_, length_);
  }
  // The type as blobs keep it: lower case, empty unless printable ASCII.
  static std::string NormalizeType(const std::string& type);

 protected:
  Blob(std::shared_ptr<const std::string> data, size_t offset, size_t length,
       std::string type);

 private:
  std::shared_ptr<const std::string> data_;
  size_t offset_;
  size_t length_;
  std::string type_;
};

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_FILEAPI_BLOB_H_
