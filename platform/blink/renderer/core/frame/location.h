#ifndef BLINK_RENDERER_CORE_FRAME_LOCATION_H_
#define BLINK_RENDERER_CORE_FRAME_LOCATION_H_

#include <string>

#include "base/memory/scoped_refptr.h"
#include "blink/renderer/platform/bindings/script_wrappable.h"
#include "url/gurl.h"

namespace blink {

class ExceptionState;
class LocalDOMWindow;

// window.location: reads the document's URL. Changing anything but the
// fragment asks the frame client to navigate; a fragment change moves
// within the document (a history entry and hashchange).
class Location final : public ScriptWrappable {
 public:
  explicit Location(LocalDOMWindow& window);
  void WindowGone() { window_ = nullptr; }
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  void Trace(ScriptWrappableVisitor& visitor) const override;

  std::string href() const;
  void setHref(const std::string& url, ExceptionState& es);
  std::string origin() const;
  std::string protocol() const;
  void setProtocol(const std::string& value, ExceptionState& es);
  std::string host() const;
  void setHost(const std::string& value, ExceptionState& es);
  std::string hostname() const;
  void setHostname(const std::string& value, ExceptionState& es);
  std::string port() const;
  void setPort(const std::string& value, ExceptionState& es);
  std::string pathname() const;
  void setPathname(const std::string& value, ExceptionState& es);
  std::string search() const;
  void setSearch(const std::string& value, ExceptionState& es);
  std::string hash() const;
  void setHash(const std::string& value, ExceptionState& es);
  void assign(const std::string& url, ExceptionState& es);
  void replace(const std::string& url, ExceptionState& es);
  void reload();

 private:
  ~Location() override;
  const GURL& url() const;
  void Navigate(const GURL& url, bool replace, ExceptionState& es);
  // Rebuilds the URL with one component changed.
  void SetComponent(const std::string& component, const std::string& value,
                    ExceptionState& es);

  // Not owned: the window owns this object and clears the pointer when
  // it goes first.
  LocalDOMWindow* window_;
};

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_FRAME_LOCATION_H_
