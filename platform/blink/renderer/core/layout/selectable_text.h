#ifndef BLINK_RENDERER_CORE_LAYOUT_SELECTABLE_TEXT_H_
#define BLINK_RENDERER_CORE_LAYOUT_SELECTABLE_TEXT_H_

// The words and spaces of the page's text, able to paint the part of them
// the document's selection covers: a highlight behind the glyphs.

#include <cstddef>
#include <memory>
#include <string>

#include <litehtml/litehtml.h>
#include <litehtml/el_space.h>
#include <litehtml/el_text.h>

namespace blink {

// What of a piece is selected, in bytes of its text.
class SelectablePiece {
 public:
  virtual ~SelectablePiece() = default;
  void SetSelected(size_t begin, size_t end) {
    begin_ = begin;
    end_ = end;
  }
  void ClearSelected() { begin_ = end_ = 0; }
  bool HasSelection() const { return end_ > begin_; }
  // Whether the piece ends a line at its soft hyphen, which then shows.
  void SetShowsHyphen(bool shows) { shows_hyphen_ = shows; }
  // How its letters are ordered when drawn: 0 as they are; overridden,
  // 1 left to right and 2 right to left; 3 in a left-to-right and 4 in a
  // right-to-left context.
  void SetForcedDirection(int direction) { forced_direction_ = direction; }

 protected:
  // Fills the selected part's box, `text` being what the piece shows.
  void PaintHighlight(litehtml::element& piece, const std::string& text,
                      litehtml::uint_ptr hdc, int x, int y);
  bool shows_hyphen() const { return shows_hyphen_; }
  int forced_direction() const { return forced_direction_; }
  // `text` with a hyphen in place of the soft hyphen ending it.
  static std::string WithHyphen(const std::string& text);

 private:
  size_t begin_ = 0;
  size_t end_ = 0;
  bool shows_hyphen_ = false;
  int forced_direction_ = 0;
};

template <typename Base>
class Selectable : public Base, public SelectablePiece {
 public:
  Selectable(const char* text, const std::shared_ptr<litehtml::document>& doc)
      : Base(text, doc) {}
  void draw(litehtml::uint_ptr hdc, int x, int y,
            const litehtml::position* clip) override {
    if (HasSelection())
      PaintHighlight(*this, this->m_text, hdc, x, y);
    if (!shows_hyphen() && !forced_direction()) {
      Base::draw(hdc, x, y, clip);
      return;
    }
    std::string& shown =
        this->m_use_transformed ? this->m_transformed_text : this->m_text;
    std::string text = shown;
    if (shows_hyphen()) shown = WithHyphen(text);
    // An override (LRO or RLO ... PDF) orders the letters as it says; a
    // mark (LRM or RLM) gives them their context.
    static const char* const kBefore[] = {"", "\xE2\x80\xAD", "\xE2\x80\xAE",
                                          "\xE2\x80\x8E", "\xE2\x80\x8F"};
    if (forced_direction() == 1 || forced_direction() == 2)
      shown = kBefore[forced_direction()] + shown + "\xE2\x80\xAC";
    else if (forced_direction() == 3 || forced_direction() == 4)
      shown = kBefore[forced_direction()] + shown;
    Base::draw(hdc, x, y, clip);
    shown = text;
  }
};

using SelectableWord = Selectable<litehtml::el_text>;
using SelectableSpace = Selectable<litehtml::el_space>;

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_LAYOUT_SELECTABLE_TEXT_H_
