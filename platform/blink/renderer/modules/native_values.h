#ifndef BLINK_RENDERER_MODULES_NATIVE_VALUES_H_
#define BLINK_RENDERER_MODULES_NATIVE_VALUES_H_

// Values the device modules' native halves pass to and take from their
// script halves. What they take the script half has checked; these still
// read anything else as nothing.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "v8.h"

namespace blink {

void SetProperty(v8::Isolate* isolate, v8::Local<v8::Context> context,
                 v8::Local<v8::Object> object, const char* key, v8::Local<v8::Value> value);

v8::Local<v8::Value> Uint(v8::Isolate* isolate, uint32_t value);

// A fresh ArrayBuffer holding `bytes`.
v8::Local<v8::Value> BytesToV8(v8::Isolate* isolate, const std::vector<uint8_t>& bytes);

// The bytes of a buffer or view; none for anything else.
std::vector<uint8_t> BytesOf(v8::Local<v8::Value> value);

// A number (string) property of `object`, or none.
std::optional<double> NumberOf(v8::Isolate* isolate, v8::Local<v8::Value> object,
                               const char* key);
std::optional<std::string> StringOf(v8::Isolate* isolate, v8::Local<v8::Value> object,
                                    const char* key);

}  // namespace blink

#endif  // BLINK_RENDERER_MODULES_NATIVE_VALUES_H_
