#ifndef BLINK_RENDERER_CORE_LAYOUT_PAGE_CONTAINER_H_
#define BLINK_RENDERER_CORE_LAYOUT_PAGE_CONTAINER_H_

#include <cairo.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <pango/pango.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <list>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include <litehtml/litehtml.h>

#include "blink/renderer/core/layout/web_fonts.h"

namespace blink {

class Element;
struct Shadow;

// The widths of texts measured in one font (measuring is a large share of
// styling). Every page of a thread asking for the same font shares them,
// so a page loaded again, or its like, measures only words new to it.
struct TextWidths {
  std::unordered_map<std::string, int> widths;
};

// One font the page asked for: a pango description with its metrics and
// the widths measured in it.
struct PageFont {
  PangoFontDescription* description = nullptr;
  unsigned decoration = 0;
  int size = 0;
  int ascent = 0;
  int descent = 0;
  int underline_position = 0;
  int underline_thickness = 1;
  int strikethrough_position = 0;
  int x_height = 0;
  std::shared_ptr<TextWidths> text_widths;
  // What the page asked for, to find its fonts again when web fonts
  // arrive.
  std::string css_families;
  int weight = 400;
  bool italic = false;
  // Text properties of the elements that use it (CSS pixels; OpenType
  // feature settings as pango reads them).
  int letter_spacing = 0;
  int word_spacing = 0;
  std::string features;
};

// What the page asks of the world outside layout: where resources are,
// and what happens when it navigates or its title changes. Every method
// has a harmless default so a bare container can render a string.
class PageContainerClient {
 public:
  virtual ~PageContainerClient() = default;
  // Bytes of the resource at `url` if they are at hand now without a load;
  // the default decodes data: URLs. Layout never opens files or sockets:
  // whatever else a page shows comes from its loader.
  virtual bool FetchResource(const std::string& url, std::string* bytes);
  // The decoded image of `url` its document already fetched (not owned;
  // null when there is none yet). Asked at every layout and paint, so an
  // image that arrives later shows from the next one on.
  virtual cairo_surface_t* FetchedImage(const std::string& url) {
    return nullptr;
  }
  virtual void OnTitle(const std::string& title) {}
  virtual void OnAnchorClick(const std::string& url) {}
  virtual void OnCursor(const std::string& cursor) {}
  // A stylesheet linked by <link rel=stylesheet>, already fetched.
  virtual void OnImportCss(const std::string& url, std::string* text);
  // Loads the file of an @font-face rule; the default has data: URLs.
  virtual void FetchFont(const std::string& url, WebFonts::FetchCallback done);
  // A web font came in (or failed): text is styled and laid out again.
  virtual void OnWebFontsChanged() {}
  // Paints the document of the iframe `owner` into its content box
  // (coordinates of `cr`), clipped to it.
  virtual void PaintEmbeddedContent(Element* owner, cairo_t* cr,
                                    const litehtml::position& content_box) {}
};

// The litehtml document container: draws with cairo and pango on the
// cairo_t passed as `hdc`, measures text, decodes images with gdk-pixbuf
// and creates our element subclass for every tag.
class PageContainer : public litehtml::document_container {
 public:
  explicit PageContainer(PageContainerClient* client = nullptr);
  PageContainer(const PageContainer&) = delete;
  PageContainer& operator=(const PageContainer&) = delete;
  virtual ~PageContainer();

  void SetViewportSize(int width, int height);

  // Boxes laid out again for each layout of their parent (nested tables,
  // nested flex containers) cost time exponential in their depth, and
  // each layout of a box costs litehtml time linear in its depth: a layout
  // pass spends at most kLayoutBudget (a box's layout costs its depth),
  // and lays nothing more out past that.
  static constexpr size_t kLayoutBudget = 10000000;
  void BeginLayoutPass() {
    layout_budget_left_ = kLayoutBudget;
    ++layout_pass_;
  }
  // Counts layout passes: what a pass learnt holds until the next one.
  uint64_t layout_pass() const { return layout_pass_; }
  bool layout_budget_spent() const { return layout_budget_left_ == 0; }
  bool ChargeLayout(size_t cost) {
    if (cost > layout_budget_left_) {
      layout_budget_left_ = 0;
      return false;
    }
    layout_budget_left_ -= cost;
    return true;
  }

  int viewport_width() const { return viewport_width_; }
  int viewport_height() const { return viewport_height_; }
  // The document's scroll offset (sticky boxes stick to the viewport).
  void set_document_scroll(int x, int y) {
    document_scroll_x_ = x;
    document_scroll_y_ = y;
  }
  int document_scroll_x() const { return document_scroll_x_; }
  int document_scroll_y() const { return document_scroll_y_; }
  void SetDeviceScaleFactor(float scale) { device_scale_ = scale; }
  float device_scale_factor() const { return device_scale_; }
  // Printing: print media, and (unless asked for) no backgrounds.
  void SetPrintMedia(bool print) { print_media_ = print; }
  bool print_media() const { return print_media_; }
  void SetSkipBackgrounds(bool skip) { skip_backgrounds_ = skip; }
  // While an <img> draws: its picture (`src`) is content, printed with or
  // without backgrounds.
  void SetContentImage(const char* src) { content_image_ = src; }
  void SetBaseUrl(const std::string& url) { base_url_ = url; }
  const std::string& base_url() const { return base_url_; }

  // Decodes `bytes` as the image of `url` (replacing any earlier one).
  bool AddImage(const std::string& url, const std::string& bytes);
  // The decoded image of `url` as a cairo surface (not owned), or null.
  cairo_surface_t* GetImage(const std::string& url);
  std::string ResolveUrl(const std::string& src,
                         const char* baseurl = nullptr) const;

  // Text helpers for form controls, in the container's fonts.
  int TextWidth(const std::string& text, litehtml::uint_ptr font);
  // `as_shapes`: the glyphs' outlines filled, no text a reader finds.
  void DrawTextAt(cairo_t* cr, const std::string& text,
                  litehtml::uint_ptr font, litehtml::web_color color, int x,
                  int baseline, bool as_shapes = false);
  // Byte offset in `text` nearest to `x` (in pixels from its start).
  size_t OffsetAtX(const std::string& text, litehtml::uint_ptr font, int x);
  // A layout of `text` in `font`, wrapped at `wrap_width` (no wrapping
  // when < 0). The caller unrefs it.
  PangoLayout* CreateTextLayout(const std::string& text,
                                litehtml::uint_ptr font, int wrap_width);
  // Text drawn until EndEllipsis that runs past `right` (viewport
  // coordinates) ends in an ellipsis there (text-overflow: ellipsis).
  void BeginEllipsis(int right) { ellipses_.push_back({right, false}); }
  void EndEllipsis() {
    if (!ellipses_.empty()) ellipses_.pop_back();
  }
  // Some text of the page runs right to left: lines must be reordered.
  bool saw_right_to_left_text() const { return saw_right_to_left_text_; }
  // Some style of the page breaks text the engine's way does not (see
  // text_breaking.h): blocks regroup their text before laying it out.
  bool saw_text_breaking() const { return saw_text_breaking_; }
  void NoteTextBreaking() { saw_text_breaking_ = true; }
  // Inline boxes with a unicode-bidi of their own.
  bool saw_bidi_isolation() const { return saw_bidi_isolation_; }
  void NoteBidiIsolation() { saw_bidi_isolation_ = true; }
  // Some text has soft hyphens or tabs: laid out lines are finished.
  bool saw_hyphens_or_tabs() const { return saw_hyphens_or_tabs_; }
  // `text` cut between its characters into pieces no wider than `width`
  // (each at least one character).
  std::vector<std::string> SplitToWidth(const std::string& text,
                                        litehtml::uint_ptr font, int width);
  // Until EndLineClamp, text below `bottom` is hidden and the last word
  // drawn at or below `last_top` (on the last line shown) ends in an
  // ellipsis, cut to end by `right` (viewport coordinates).
  void BeginLineClamp(int last_top, int bottom, int right);
  void EndLineClamp(cairo_t* cr);
  // Clips `cr` to what the engine's clip stack allows now.
  void ApplyClips(cairo_t* cr);
  // Painting under a transform or into a group: the clips so far are
  // applied to `cr` where they are and the stack starts empty, until
  // EndClipIsolation gives it back.
  void BeginClipIsolation(cairo_t* cr);
  void EndClipIsolation();
  // An iframe's document, painted by the client within the clips.
  void PaintEmbeddedContent(Element* owner, cairo_t* cr,
                            const litehtml::position& content_box);
  // Text drawn from now on casts these shadows (not owned; null for
  // none). Returns the ones set before.
  const std::vector<Shadow>* SetTextShadows(const std::vector<Shadow>* shadows) {
    const std::vector<Shadow>* before = text_shadows_;
    text_shadows_ = shadows;
    return before;
  }
  PageFont* font(litehtml::uint_ptr handle) const {
    return reinterpret_cast<PageFont*>(handle);
  }
  size_t measured_text_count() const { return measure_calls_; }
  WebFonts& web_fonts() { return *web_fonts_; }
  // Finds the fonts of every font again, after @font-face rules changed.
  void RefreshFonts();
  // `font` with letter and word spacing and font features (the same font
  // when all are none). Owned by the container.
  litehtml::uint_ptr SpacedFont(litehtml::uint_ptr font, int letter_spacing,
                                int word_spacing, const std::string& features);
  // The metrics `font` has now (web fonts change them as they arrive).
  bool GetFontMetrics(litehtml::uint_ptr font, litehtml::font_metrics* fm);

  // litehtml::document_container:
  litehtml::uint_ptr create_font(const litehtml::tchar_t* face_name, int size,
                                 int weight, litehtml::font_style italic,
                                 unsigned int decoration,
                                 litehtml::font_metrics* fm) override;
  void delete_font(litehtml::uint_ptr font) override;
  int text_width(const litehtml::tchar_t* text,
                 litehtml::uint_ptr font) override;
  void draw_text(litehtml::uint_ptr hdc, const litehtml::tchar_t* text,
                 litehtml::uint_ptr font, litehtml::web_color color,
                 const litehtml::position& pos) override;
  // Words split further where a line may break inside them: after a
  // hyphen inside a word ("col-|md-4").
  void split_text(
      const char* text,
      const std::function<void(const litehtml::tchar_t*)>& on_word,
      const std::function<void(const litehtml::tchar_t*)>& on_space) override;
  int pt_to_px(int pt) const override;
  int get_default_font_size() const override;
  const litehtml::tchar_t* get_default_font_name() const override;
  void draw_list_marker(litehtml::uint_ptr hdc,
                        const litehtml::list_marker& marker) override;
  void load_image(const litehtml::tchar_t* src,
                  const litehtml::tchar_t* baseurl,
                  bool redraw_on_ready) override;
  void get_image_size(const litehtml::tchar_t* src,
                      const litehtml::tchar_t* baseurl,
                      litehtml::size& sz) override;
  void draw_background(litehtml::uint_ptr hdc,
                       const litehtml::background_paint& bg) override;
  void draw_borders(litehtml::uint_ptr hdc, const litehtml::borders& borders,
                    const litehtml::position& draw_pos, bool root) override;
  void set_caption(const litehtml::tchar_t* caption) override;
  void set_base_url(const litehtml::tchar_t* base_url) override;
  void link(const std::shared_ptr<litehtml::document>& doc,
            const litehtml::element::ptr& el) override;
  void on_anchor_click(const litehtml::tchar_t* url,
                       const litehtml::element::ptr& el) override;
  void set_cursor(const litehtml::tchar_t* cursor) override;
  void transform_text(litehtml::tstring& text,
                      litehtml::text_transform tt) override;
  void import_css(litehtml::tstring& text, const litehtml::tstring& url,
                  litehtml::tstring& baseurl) override;
  void set_clip(const litehtml::position& pos,
                const litehtml::border_radiuses& radius, bool valid_x,
                bool valid_y) override;
  void del_clip() override;
  void get_client_rect(litehtml::position& client) const override;
  std::shared_ptr<litehtml::element> create_element(
      const litehtml::tchar_t* tag_name,
      const litehtml::string_map& attributes,
      const std::shared_ptr<litehtml::document>& doc) override;
  void get_media_features(litehtml::media_features& media) const override;
  void get_language(litehtml::tstring& language,
                    litehtml::tstring& culture) const override;

 private:
  struct Image {
    cairo_surface_t* surface = nullptr;
    int width = 0;
    int height = 0;
  };

  PangoLayout* LayoutFor(PageFont* font, const std::string& text);
  // Finds the fonts of `font` (its families mapped to web fonts) and
  // measures them.
  void ResolveFont(PageFont* font);
  void WebFontsChanged();
  // The image of `url`, the client's first (surface null when none).
  Image FindImage(const std::string& url);

  PageContainerClient* client_;
  std::unique_ptr<PageContainerClient> default_client_;
  PangoFontMap* font_map_ = nullptr;
  PangoContext* pango_context_ = nullptr;
  PangoLayout* measure_layout_ = nullptr;
  size_t measure_calls_ = 0;
  int viewport_width_ = 800;
  int viewport_height_ = 600;
  int document_scroll_x_ = 0;
  int document_scroll_y_ = 0;
  float device_scale_ = 1.0f;
  bool print_media_ = false;
  bool skip_backgrounds_ = false;
  const char* content_image_ = nullptr;
  size_t layout_budget_left_ = kLayoutBudget;
  uint64_t layout_pass_ = 0;
  std::string base_url_;
  std::map<std::string, Image> images_;
  struct Clip {
    litehtml::position box;
    litehtml::border_radiuses radius;
    bool valid_x;
    bool valid_y;
  };
  std::vector<Clip> clips_;
  std::vector<std::vector<Clip>> isolated_clips_;
  struct Ellipsis {
    int right;
    // Drawn: the text after it is hidden.
    bool drawn;
    // Drawn after the next text even when it fits (a clamped last line).
    bool always = false;
  };
  std::vector<Ellipsis> ellipses_;
  struct PendingWord {
    std::string text;
    litehtml::uint_ptr font;
    litehtml::web_color color;
    litehtml::position pos;
  };
  struct LineClamp {
    int last_top, bottom, right;
    std::optional<PendingWord> last_word;
  };
  std::vector<LineClamp> line_clamps_;
  bool saw_right_to_left_text_ = false;
  bool saw_text_breaking_ = false;
  bool saw_bidi_isolation_ = false;
  bool saw_hyphens_or_tabs_ = false;
  void DrawHeldWord(cairo_t* cr, const PendingWord& word);
  std::unique_ptr<WebFonts> web_fonts_;
  std::set<PageFont*> fonts_;
  std::map<std::tuple<PageFont*, int, int, std::string>,
           std::unique_ptr<PageFont>>
      spaced_fonts_;
  int web_font_serial_ = 0;
  const std::vector<Shadow>* text_shadows_ = nullptr;
};

// The fonts pango is to use for a family the page declares with its own
// faces (none while they load); nullopt for other families.
using WebFontFamilies =
    std::function<std::optional<std::string>(const std::string&)>;

// A CSS font-family list as pango's comma-separated family list, with the
// CSS generic names mapped to fontconfig's aliases.
std::string PangoFamilies(const char* css_families,
                          const WebFontFamilies& web_font = {});

// Adds a rounded rectangle to the path of `cr`.
void AddRoundedRect(cairo_t* cr, double x, double y, double w, double h,
                    const litehtml::border_radiuses& r);
void SetSourceColor(cairo_t* cr, const litehtml::web_color& color);

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_LAYOUT_PAGE_CONTAINER_H_
