#ifndef BLINK_RENDERER_CORE_FULLSCREEN_FULLSCREEN_H_
#define BLINK_RENDERER_CORE_FULLSCREEN_FULLSCREEN_H_

// Element full screen: requestFullscreen(), exitFullscreen() and the
// document's fullscreen element. The element's own frame asks its host
// (FrameClient::EnterFullscreen), which asks the browser; once granted the
// element and the <iframe>s that hold its frame become their documents'
// fullscreen elements (matched by :fullscreen, which the user-agent sheet
// lays out over the viewport) and "fullscreenchange" fires at each.

#include <string>

#include "base/functional/callback.h"

namespace blink {

class Document;
class Element;
class LocalFrame;

class Fullscreen {
 public:
  // What a request or an exit ended in: empty when it succeeded, else the
  // TypeError's message.
  using Done = base::OnceCallback<void(const std::string& error)>;

  // `element` asks for full screen. Needs a user activation (consumed)
  // and, in a child frame, an <iframe allowfullscreen>. Failures fire
  // "fullscreenerror" at the element.
  static void RequestFullscreen(Element& element, Done done);
  // document.exitFullscreen(): the whole page leaves full screen.
  static void ExitFullscreen(Document& document, Done done);
  // The browser ended full screen (Escape, the window left it): every
  // document of `frame`'s page leaves it, with its events.
  static void DidExitFullscreen(LocalFrame& frame);

  static Element* FullscreenElement(const Document& document);
  // Whether the document's frame may go full screen at all.
  static bool FullscreenEnabled(const Document& document);

  // The frame that shows `document`, searched from `frame`'s page.
  static LocalFrame* FrameOf(const Document& document, LocalFrame& frame);
};

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_FULLSCREEN_FULLSCREEN_H_
