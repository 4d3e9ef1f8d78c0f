/*
 * Declares the script-facing object through which a browser context's schemes are registered,
 * intercepted and queried. It holds no scheme state itself: its methods read the script arguments
 * and pass the work to the context's SchemeHandlerRegistry. The list behind GetStandardSchemes is
 * separate from that registry and shared by the whole process.
 */
#ifndef SHELL_BROWSER_API_KESTRUNE_API_PROTOCOL_H_
#define SHELL_BROWSER_API_KESTRUNE_API_PROTOCOL_H_

#include <string>
#include <vector>

#include "gin/wrappable.h"
#include "shell/browser/net/scheme_handler_registry.h"
#include "v8.h"

namespace gin {
class Arguments;
}

namespace kestrune {

class KestruneBrowserContext;

// The standard schemes the application declared privileged, in the order
// it declared them.
const std::vector<std::string>& GetStandardSchemes();

namespace api {

// session.protocol: the schemes a session serves from JavaScript.
class Protocol : public gin::Wrappable<Protocol> {
 public:
  static gin::WrapperInfo kWrapperInfo;

  static v8::Local<v8::Value> Create(v8::Isolate* isolate,
                                     KestruneBrowserContext* context);

  Protocol(const Protocol&) = delete;
  Protocol& operator=(const Protocol&) = delete;

  // gin::Wrappable:
  gin::ObjectTemplateBuilder GetObjectTemplateBuilder(
      v8::Isolate* isolate) override;
  const char* GetTypeName() override;

 private:
  explicit Protocol(KestruneBrowserContext* context);
  ~Protocol() override;

  // The type is a template parameter so that each instance has the plain signature SetMethod
  // binds; both templates differ only in the intercept flag they pass on.
  template <ProtocolType type>
  bool Register(gin::Arguments* args) {
    return RegisterOrIntercept(type, false, args);
  }
  template <ProtocolType type>
  bool Intercept(gin::Arguments* args) {
    return RegisterOrIntercept(type, true, args);
  }
  bool RegisterOrIntercept(ProtocolType type, bool intercept,
                           gin::Arguments* args);
  bool Unregister(gin::Arguments* args);
  bool Unintercept(gin::Arguments* args);
  bool IsRegistered(const std::string& scheme);
  bool IsIntercepted(const std::string& scheme);
  v8::Local<v8::Promise> IsHandledDeprecated(gin::Arguments* args);

  // Borrowed from the context given to the constructor and not freed here, so it has to outlive
  // this object.
  SchemeHandlerRegistry* registry_;
};

}  // namespace api
}  // namespace kestrune

#endif  // SHELL_BROWSER_API_KESTRUNE_API_PROTOCOL_H_
