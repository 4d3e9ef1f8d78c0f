#ifndef BLINK_RENDERER_CORE_EDITING_SPELL_CHECKER_H_
#define BLINK_RENDERER_CORE_EDITING_SPELL_CHECKER_H_

#include <cairo.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "base/memory/scoped_refptr.h"
#include "base/memory/weak_ptr.h"
#include "blink/public/web/web_text_check_client.h"
#include "blink/renderer/core/dom/character_data.h"
#include "blink/renderer/core/dom/element.h"

namespace blink {

class LocalFrame;
class LocalFrameView;

// The spelling of a frame's editable text: text controls and editable
// elements are checked by the frame's text-check client when they gain
// the focus or are edited, and their misspelled words are kept as
// markers that the painters underline.
class SpellChecker {
 public:
  // A text control's markers: byte ranges of its UTF-8 value.
  using ControlMarkers = std::vector<std::pair<size_t, size_t>>;

  explicit SpellChecker(LocalFrame& frame) : frame_(frame) {}
  SpellChecker(const SpellChecker&) = delete;
  SpellChecker& operator=(const SpellChecker&) = delete;
  ~SpellChecker();

  // The client, or none (every marker goes).
  void SetClient(WebTextCheckClient* client);
  WebTextCheckClient* client() const { return client_; }

  // The text of `element` (a text control, or inside an editable
  // element) changed, or it gained the focus: it is checked again soon.
  void ElementEdited(Element& element);
  // The frame's document is going: nothing it holds is checked.
  void Clear();

  // What the painters draw.
  const ControlMarkers* MarkersOfControl(const Element& control) const;
  void PaintEditableMarkers(LocalFrameView& view, cairo_t* cr);
  // The wavy underline of a misspelled word from x to x + width.
  static void PaintSquiggle(cairo_t* cr, double x, double baseline, double width);

  // The misspelled word at the caret (or making up the selection) of
  // `target`'s text control or editable element; empty for none.
  std::u16string MisspelledWordAtSelection(Element& target);
  // Selects that word, so an edit can replace it; false when there is none.
  bool SelectMisspelledWordAtSelection(Element& target);

 private:
  class Completion;
  struct Run {
    scoped_refptr<Text> text;
    size_t start;  // in the checked text
  };
  struct Checked {
    scoped_refptr<Element> element;
    bool control = false;
    std::u16string text;       // as last checked
    std::vector<Run> runs;     // editable elements: where each text node is
    std::vector<WebTextCheckingResult> results;
    ControlMarkers control_markers;
  };

  Element* CheckedElementOf(Element& element) const;
  static bool IsCheckable(Element& element);
  std::u16string TextOf(Element& element, std::vector<Run>* runs) const;
  void CheckPending();
  void Finished(Element* element, std::u16string text,
                const std::vector<WebTextCheckingResult>& results);
  // The checked element's marker holding the selection, -1 for none.
  int MarkerAtSelection(Element& element, const Checked& checked) const;

  void Repaint();

  LocalFrame& frame_;
  WebTextCheckClient* client_ = nullptr;
  std::map<Element*, Checked> checked_;
  std::vector<scoped_refptr<Element>> pending_;
  bool check_posted_ = false;
  base::WeakPtrFactory<SpellChecker> weak_factory_{this};
};

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_EDITING_SPELL_CHECKER_H_
