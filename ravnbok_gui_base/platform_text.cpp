// A table's texts drawn with a few X requests.
#include "ravnbok_gui_base/platform.hpp"

#include <algorithm>
#include <array>
#include <bitset>
#include <vector>

#include <FL/Fl.H>
#include <FL/Fl_Device.H>
#include <FL/fl_draw.H>
#include <FL/x.H>
#include <X11/Xft/Xft.h>

// FLTK's current Xft font: exported, but declared only for FLTK's own build.
extern void* fl_xftfont;

namespace quorix {

// Each character's glyph and advance in a font, looked up in Xft once for
// the characters below 256: a table's texts use few of them.
struct Font_glyphs {
  struct Glyph {
    FT_UInt glyph = 0;
    int advance = 0;
  };

  Glyph of(XftFont* font, FcChar32 character)
  {
    if (character >= 256) return from_xft(font, character);
    if (fonts.empty() || fonts[last].font != font) find(font);
    auto& found = fonts[last];
    if (!found.known[character]) {
      found.glyphs[character] = from_xft(font, character);
      found.known[character] = true;
    }
    return found.glyphs[character];
  }

private:
  // Makes the font's glyphs the last used, known or new.
  [[gnu::noinline]] void find(XftFont* font)
  {
    auto found = std::find_if(fonts.begin(), fonts.end(), [font](auto const& f) { return f.font == font; });
    if (found == fonts.end()) found = fonts.insert(fonts.end(), Known{font, {}, {}});
    last = static_cast<std::size_t>(found - fonts.begin());
  }

  static Glyph from_xft(XftFont* font, FcChar32 character)
  {
    FT_UInt const glyph = XftCharIndex(fl_display, font, character);
    XGlyphInfo extents{};
    XftGlyphExtents(fl_display, font, &glyph, 1, &extents);
    return {glyph, extents.xOff};
  }

  struct Known {
    XftFont* font = nullptr;
    std::array<Glyph, 256> glyphs{};
    std::bitset<256> known;
  };
  std::vector<Known> fonts;
  std::size_t last = 0;
};

// Lines drawn together share their colour, font and clip.
struct Text_drawing_pass::Kept_lines {
  struct Run {
    Region clip = nullptr;
    XftColor colour{};
    XftFont* font = nullptr;
    int baseline = 0;
    std::vector<XftGlyphSpec> glyphs;
  };
  std::vector<Run> runs;

  struct Fill {
    unsigned long pixel = 0;
    std::vector<XRectangle> rectangles;
  };
  std::vector<Fill> fills;

  Font_glyphs glyphs;

  Kept_lines() = default;
  Kept_lines(Kept_lines const&) = delete;
  Kept_lines& operator=(Kept_lines const&) = delete;
  ~Kept_lines()
  {
    for (auto const& run : runs)
      if (run.clip != nullptr) XDestroyRegion(run.clip);
  }

  // The X server composes a run's glyphs in a mask as large as all of them
  // together: a run for each line of text keeps it to the lines.
  Run& run_for(Region clip, XftColor const& colour, XftFont* font, int baseline)
  {
    for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
      if (run->baseline != baseline || run->font != font || run->colour.pixel != colour.pixel ||
          run->colour.color.red != colour.color.red || run->colour.color.green != colour.color.green ||
          run->colour.color.blue != colour.color.blue)
        continue;
      bool const same_clip =
          clip == nullptr ? run->clip == nullptr : run->clip != nullptr && XEqualRegion(clip, run->clip) != 0;
      if (same_clip) return *run;
    }
    Run run;
    if (clip != nullptr) {
      run.clip = XCreateRegion();
      XUnionRegion(clip, run.clip, run.clip);
    }
    run.colour = colour;
    run.font = font;
    run.baseline = baseline;
    runs.push_back(std::move(run));
    return runs.back();
  }

  // Every kept rectangle lay wholly inside the clip it was kept under, so
  // none is clipped; FLTK's colour and clip are put back after.
  void draw_fills(Drawable into)
  {
    if (fills.empty()) return;
    XSetClipMask(fl_display, fl_gc, None);
    for (auto const& fill : fills) {
      XSetForeground(fl_display, fl_gc, fill.pixel);
      XFillRectangles(fl_display, into, fl_gc, const_cast<XRectangle*>(fill.rectangles.data()),
                      static_cast<int>(fill.rectangles.size()));
    }
    fills.clear();
    fl_color(fl_color());
    fl_restore_clip();
  }

  void draw(Drawable into)
  {
    draw_fills(into);
    if (runs.empty()) return;
    XftDraw* const xft = XftDrawCreate(fl_display, into, fl_visual->visual, fl_colormap);
    for (auto const& run : runs) {
      XftDrawSetClip(xft, run.clip);
      XftDrawGlyphSpec(xft, &run.colour, run.font, run.glyphs.data(), static_cast<int>(run.glyphs.size()));
    }
    XftDrawDestroy(xft);
  }
};

namespace {

Text_drawing_pass* current_pass = nullptr;

bool through_fltk = false;

// Whether FLTK draws through X itself: not a print, nor an image surface.
bool screen_driver_draws() { return fl_graphics_driver->class_name() == Fl_Xlib_Graphics_Driver::class_id; }

// What FLTK draws into now, when it draws through X itself without moving
// what it draws: a window, a double-buffered window's back buffer or an
// offscreen pixmap; not a print, nor an image surface, which moves it.
unsigned long x_drawable_being_drawn()
{
  if (through_fltk || !screen_driver_draws()) return 0;
  return fl_window;
}

bool plain_utf8_line(std::string_view text)
{
  bool ascii = true;
  for (char const c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
    ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  }
  if (ascii) return true;
  int characters = 0;
  int widest = 0;
  return FcUtf8Len(reinterpret_cast<FcChar8 const*>(text.data()), static_cast<int>(text.size()), &characters,
                   &widest) != 0;
}

// A plain UTF-8 line's characters in turn.
template <typename Use>
void for_each_character(std::string_view text, Use const& use)
{
  auto const* next = reinterpret_cast<FcChar8 const*>(text.data());
  int left = static_cast<int>(text.size());
  while (left > 0) {
    if (*next < 0x80) {
      use(FcChar32{*next});
      ++next;
      --left;
      continue;
    }
    FcChar32 character = 0;
    int const used = FcUtf8ToUcs4(next, &character, left);
    if (used <= 0) break;
    next += used;
    left -= used;
    use(character);
  }
}

// A plain line's fl_width: the sum of its glyphs' advances.
int line_width(Font_glyphs& glyphs, XftFont* font, std::string_view text)
{
  int width = 0;
  for_each_character(text, [&](FcChar32 character) { width += glyphs.of(font, character).advance; });
  return width;
}

// The colour as FLTK hands it to Xft.
XftColor xft_colour(Fl_Color colour)
{
  XftColor result{};
  result.pixel = fl_xpixel(colour);
  unsigned char r = 0;
  unsigned char g = 0;
  unsigned char b = 0;
  Fl::get_color(colour, r, g, b);
  result.color.red = static_cast<unsigned short>(r * 0x101);
  result.color.green = static_cast<unsigned short>(g * 0x101);
  result.color.blue = static_cast<unsigned short>(b * 0x101);
  result.color.alpha = 0xffff;
  return result;
}

}  // namespace

bool Text_drawing_pass::keeps_for(unsigned long into) const { return drawable != 0 && drawable == into; }

Text_drawing_pass* Text_drawing_pass::keeping()
{
  Text_drawing_pass* const pass = current_pass;
  return pass != nullptr && pass->keeps_for(fl_window) ? pass : nullptr;
}

Text_drawing_pass::Kept_lines& Text_drawing_pass::kept_lines()
{
  if (kept == nullptr) kept = std::make_unique<Kept_lines>();
  return *kept;
}

Texts_through_fltk::Texts_through_fltk() : before(through_fltk) { through_fltk = true; }

Texts_through_fltk::~Texts_through_fltk() { through_fltk = before; }

Text_drawing_pass::Text_drawing_pass() : outer(current_pass), drawable(x_drawable_being_drawn())
{
  current_pass = this;
}

Text_drawing_pass::~Text_drawing_pass()
{
  current_pass = outer;
  // Drawn only into what the lines were kept for: a pass that outlives its
  // drawing, as when the table is let go, draws nothing.
  if (kept != nullptr && keeps_for(x_drawable_being_drawn())) kept->draw(drawable);
}

bool fill_cell(int x, int y, int w, int h, Fl_Color colour)
{
  Text_drawing_pass* const pass = Text_drawing_pass::keeping();
  if (pass == nullptr) return false;
  if (w <= 0 || h <= 0) return true;
  Region const clip = fl_clip_region();
  if (clip != nullptr) {
    int const inside = XRectInRegion(clip, x, y, static_cast<unsigned>(w), static_cast<unsigned>(h));
    if (inside == RectangleOut) return true;
    if (inside != RectangleIn) return false;
  }
  auto& fills = pass->kept_lines().fills;
  unsigned long const pixel = fl_xpixel(colour);
  auto fill = std::find_if(fills.begin(), fills.end(), [pixel](auto const& f) { return f.pixel == pixel; });
  if (fill == fills.end()) fill = fills.insert(fills.end(), Text_drawing_pass::Kept_lines::Fill{pixel, {}});
  fill->rectangles.push_back(
      XRectangle{static_cast<short>(x), static_cast<short>(y), static_cast<unsigned short>(w), static_cast<unsigned short>(h)});
  return true;
}

bool keeping_texts()
{
  return Text_drawing_pass::keeping() != nullptr && fl_xftfont != nullptr;
}

void draw_kept_fills()
{
  Text_drawing_pass* const pass = Text_drawing_pass::keeping();
  if (pass != nullptr && pass->kept != nullptr) pass->kept->draw_fills(pass->drawable);
}

bool draw_text_line(std::string_view text, double width, int x, int y, int w, int h, Fl_Align align, Fl_Color colour)
{
  Text_drawing_pass* const pass = Text_drawing_pass::keeping();
  auto* const font = static_cast<XftFont*>(fl_xftfont);
  if (pass == nullptr || font == nullptr) return false;
  if (!plain_utf8_line(text)) return false;
  Region const clip = fl_clip_region();
  if (clip != nullptr && XEmptyRegion(clip)) return true;

  // Where fl_draw puts a single line.
  int const height = fl_height();
  int const baseline = y + (h - height) / 2 + height - fl_descent();
  int const rounded = static_cast<int>(width + .5);
  int pen = (align & FL_ALIGN_LEFT) != 0 ? x : (align & FL_ALIGN_RIGHT) != 0 ? x + w - rounded : x + (w - rounded) / 2;

  auto& kept = pass->kept_lines();
  auto& glyphs = kept.run_for(clip, xft_colour(colour), font, baseline).glyphs;
  for_each_character(text, [&](FcChar32 character) {
    auto const glyph = kept.glyphs.of(font, character);
    glyphs.push_back(XftGlyphSpec{glyph.glyph, static_cast<short>(pen), static_cast<short>(baseline)});
    pen += glyph.advance;
  });
  return true;
}

double kept_text_width(std::string_view text)
{
  Text_drawing_pass* const pass = Text_drawing_pass::keeping();
  auto* const font = static_cast<XftFont*>(fl_xftfont);
  if (pass == nullptr || font == nullptr || !plain_utf8_line(text)) return -1;
  return line_width(pass->kept_lines().glyphs, font, text);
}

// Only the screen's driver measures with Xft; a print's measures its own way.
Text_widths::Text_widths()
    : font(screen_driver_draws() ? fl_xftfont : nullptr), glyphs(std::make_unique<Font_glyphs>())
{
}

Text_widths::~Text_widths() = default;

double Text_widths::operator()(std::string_view text)
{
  if (font == nullptr || font != fl_xftfont || !plain_utf8_line(text))
    return fl_width(text.data(), static_cast<int>(text.size()));
  return line_width(*glyphs, static_cast<XftFont*>(font), text);
}

}  // namespace quorix
