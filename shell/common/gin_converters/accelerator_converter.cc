#include "shell/common/gin_converters/accelerator_converter.h"

#include <string>

#include "shell/common/ui/accelerator_util.h"

namespace kestrune {

bool ConvertAcceleratorFromJS(v8::Isolate* isolate,
                              v8::Local<v8::Value> value,
                              ui::Accelerator* out) {
  std::string text;
  if (value.IsEmpty() || !value->IsString() ||
      !gin::ConvertFromV8(isolate, value, &text)) {
    return false;
  }
  return accelerator_util::StringToAccelerator(text, out);
}

}  // namespace kestrune
