/*
 * Converts tokens, file paths and UTF-16 strings to and from their wire structs, and checks
 * received bytes before they are read as such. For paths and strings, serializing allocates the
 * fixed struct first, then the text it refers to, and sets the pointer last. Deserializing follows
 * those pointers without checking them, so Validate must have accepted the data first.
 */
#include "mojo/public/cpp/base/base_types.h"

#include <optional>

#include "mojo/public/cpp/bindings/lib/validation_util.h"

namespace mojo {
namespace internal {

// static
bool UnguessableToken_Data::Validate(const void* data,
                                     ValidationContext* context) {
  return ValidateStructHeaderAndClaimMemory(data, sizeof(UnguessableToken_Data),
                                            context);
}

// static
bool FilePath_Data::Validate(const void* data, ValidationContext* context) {
  if (!ValidateStructHeaderAndClaimMemory(data, sizeof(FilePath_Data),
                                          context)) {
    return false;
  }
  // The path field may be read only now that the header check has accepted the struct's bytes.
  return ValidateString(static_cast<const FilePath_Data*>(data)->path, false,
                        "path", context);
}

// static
bool String16_Data::Validate(const void* data, ValidationContext* context) {
  if (!ValidateStructHeaderAndClaimMemory(data, sizeof(String16_Data),
                                          context)) {
    return false;
  }
  return ValidateArray(static_cast<const String16_Data*>(data)->data, false,
                       ContainerValidateParams(), "data", context);
}

Fragment<UnguessableToken_Data> SerializeUnguessableToken(
    const base::UnguessableToken& token,
    Serializer* serializer) {
  // The token is stored whole in the struct as two 64-bit halves, so there is no pointer to set.
  auto data = serializer->AllocateStruct<UnguessableToken_Data>();
  data->high = token.GetHighForSerialization();
  data->low = token.GetLowForSerialization();
  return data;
}

bool DeserializeUnguessableToken(const UnguessableToken_Data* data,
                                 base::UnguessableToken* token) {
  std::optional<base::UnguessableToken> result =
      base::UnguessableToken::Deserialize(data->high, data->low);
  // A refused pair of halves leaves *token as it was.
  if (!result)
    return false;
  *token = *result;
  return true;
}

Fragment<FilePath_Data> SerializeFilePath(const base::FilePath& path,
                                          Serializer* serializer) {
  auto data = serializer->AllocateStruct<FilePath_Data>();
  auto text = serializer->SerializeString(path.value());
  data->path.Set(text.data());
  return data;
}

base::FilePath DeserializeFilePath(const FilePath_Data* data) {
  return base::FilePath(DeserializeString(data->path.Get()));
}

bool DeserializeFilePath(const FilePath_Data* data, base::FilePath* out) {
  *out = DeserializeFilePath(data);
  return true;
}

Fragment<String16_Data> SerializeString16(const std::u16string& text,
                                          Serializer* serializer) {
  auto data = serializer->AllocateStruct<String16_Data>();
  // char16_t and uint16_t have the same size, so the code units are written as they are; the count
  // is in units, not bytes.
  auto units = serializer->SerializeScalarArray<uint16_t>(
      base::span<const uint16_t>(
          reinterpret_cast<const uint16_t*>(text.data()), text.size()));
  data->data.Set(units.data());
  return data;
}

bool DeserializeString16(const String16_Data* data, std::u16string* out) {
  const Array_Data<uint16_t>* units = data->data.Get();
  // Sizes the string first so that the copy has room. The copy counts bytes, so 3 units are 6.
  out->assign(units->size(), u'\0');
  CopyBytes(out->data(), units->storage(), units->size() * sizeof(char16_t));
  return true;
}

}  // namespace internal
}  // namespace mojo
