#ifndef BLINK_PUBLIC_WEB_WEB_MEANINGFUL_LAYOUT_H_
#define BLINK_PUBLIC_WEB_WEB_MEANINGFUL_LAYOUT_H_

namespace blink {

// Moments of a document's layout worth telling the embedder of.
enum class WebMeaningfulLayout {
  // The first layout with something to show.
  kVisuallyNonEmpty,
  kFinishedParsing,
  kFinishedLoading,
};

}  // namespace blink

#endif  // BLINK_PUBLIC_WEB_WEB_MEANINGFUL_LAYOUT_H_
