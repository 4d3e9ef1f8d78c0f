#ifndef MOJO_PUBLIC_CPP_BASE_BASE_TYPES_H_
#define MOJO_PUBLIC_CPP_BASE_BASE_TYPES_H_

#include <stdint.h>

#include <string>

#include "base/files/file_path.h"
#include "base/unguessable_token.h"
#include "mojo/public/cpp/bindings/lib/bindings_internal.h"
#include "mojo/public/cpp/bindings/lib/buffer.h"
#include "mojo/public/cpp/bindings/lib/serialization.h"

// Wire forms of the base types that interfaces carry.

namespace mojo {
namespace internal {

class ValidationContext;

// mojo_base.mojom.UnguessableToken.
struct UnguessableToken_Data {
  StructHeader header;
  uint64_t high;
  uint64_t low;
  static bool Validate(const void* data, ValidationContext* context);
};
static_assert(sizeof(UnguessableToken_Data) == 24);

// mojo_base.mojom.FilePath: offset 8 refers to the path string.
struct FilePath_Data {
  StructHeader header;
  Pointer<String_Data> path;
  static bool Validate(const void* data, ValidationContext* context);
};
static_assert(sizeof(FilePath_Data) == 16);

// mojo_base.mojom.String16: offset 8 refers to an array of UTF-16 code
// units.
struct String16_Data {
  StructHeader header;
  Pointer<Array_Data<uint16_t>> data;
  static bool Validate(const void* data, ValidationContext* context);
};
static_assert(sizeof(String16_Data) == 16);

Fragment<UnguessableToken_Data> SerializeUnguessableToken(
    const base::UnguessableToken& token,
    Serializer* serializer);
// False for the all-zero token, which no sender may send.
bool DeserializeUnguessableToken(const UnguessableToken_Data* data,
                                 base::UnguessableToken* token);

Fragment<FilePath_Data> SerializeFilePath(const base::FilePath& path,
                                          Serializer* serializer);
base::FilePath DeserializeFilePath(const FilePath_Data* data);
// The same, in the form generated readers use; never fails.
bool DeserializeFilePath(const FilePath_Data* data, base::FilePath* out);

Fragment<String16_Data> SerializeString16(const std::u16string& text,
                                          Serializer* serializer);
// Code units are taken as they are, unpaired surrogates included; never
// fails.
bool DeserializeString16(const String16_Data* data, std::u16string* out);

}  // namespace internal
}  // namespace mojo

#endif  // MOJO_PUBLIC_CPP_BASE_BASE_TYPES_H_
