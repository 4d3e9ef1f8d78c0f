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

 protected:
  // Fills the selected part's box, `text` being what the piece shows.
  void PaintHighlight(litehtml::element& piece, const std::string& text,
                      litehtml::uint_ptr hdc, int x, int y);
  bool shows_hyphen() const { return shows_hyphen_; }
  // `text` with a hyphen in place of the soft hyphen ending it.
  static std::string WithHyphen(const std::string& text);

 private:
  size_t begin_ = 0;
  size_t end_ = 0;
  bool shows_hyphen_ = false;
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
    if (!shows_hyphen()) {
      Base::draw(hdc, x, y, clip);
      return;
    }
    std::string& shown =
        this->m_use_transformed ? this->m_transformed_text : this->m_text;
    std::string text = shown;
    shown = WithHyphen(text);
    Base::draw(hdc, x, y, clip);
    shown = text;
  }
};

using SelectableWord = Selectable<litehtml::el_text>;
using SelectableSpace = Selectable<litehtml::el_space>;

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_LAYOUT_SELECTABLE_TEXT_H_
