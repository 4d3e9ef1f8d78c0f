#ifndef BLINK_RENDERER_MODULES_DEVICE_SCRIPT_H_
#define BLINK_RENDERER_MODULES_DEVICE_SCRIPT_H_

// What the device modules' script halves share, joined into each half's
// source when it is compiled.

#include <array>
#include <cstddef>

namespace blink {

// The source of `parts` one after the other, made at compile time.
template <size_t... N>
constexpr std::array<char, (N + ...) - sizeof...(N) + 1> JoinScript(const char (&... parts)[N]) {
  std::array<char, (N + ...) - sizeof...(N) + 1> out{};
  size_t at = 0;
  auto append = [&](const char* part, size_t size) {
    for (size_t i = 0; i + 1 < size; ++i) out[at++] = part[i];
  };
  (append(parts, N), ...);
  out[at] = '\0';
  return out;
}

// defineHandler(cls, name): the `on<name>` property of `cls`' instances, one
// listener each, as the web has event handler properties. It needs the
// half's own `ObjectDefineProperty`, taken before the page could replace it.
inline constexpr char kEventHandlerScript[] = R"js(
  const handlers = new WeakMap();
  function defineHandler(cls, name) {
    ObjectDefineProperty(cls.prototype, 'on' + name, {
      configurable: true, enumerable: true,
      get() { const h = handlers.get(this); return (h && h[name]) || null; },
      set(value) {
        let h = handlers.get(this);
        if (!h) { h = { listeners: {} }; handlers.set(this, h); }
        if (h[name]) this.removeEventListener(name, h.listeners[name]);
        if (typeof value === 'function') {
          h[name] = value;
          h.listeners[name] = (event) => value.call(this, event);
          this.addEventListener(name, h.listeners[name]);
        } else {
          h[name] = null;
        }
      },
    });
  }
)js";

}  // namespace blink

#endif  // BLINK_RENDERER_MODULES_DEVICE_SCRIPT_H_
