// A table's texts drawn with a few X requests.
#include "ravnbok_gui_base/platform.hpp"

#include <algorithm>
#include <climits>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include <FL/Fl.H>
#include <FL/Fl_Device.H>
#include <FL/fl_draw.H>
#include <FL/x.H>
#include <X11/Xft/Xft.h>
#include <X11/extensions/Xrender.h>

#include "ravnbok_gui_base/internal/font_glyphs.hpp"
#include "ravnbok_gui_base/internal/own_glyphs.hpp"

// FLTK's own engraved box, and the grays its frames are drawn in: exported,
// but declared only for FLTK's own build.
void fl_engraved_box(int x, int y, int w, int h, Fl_Color colour);
uchar* fl_gray_ramp();

namespace quorix {

using internal::Font_glyphs;
using internal::Own_glyphs;
using internal::plain_utf8_line;
using internal::screen_driver_draws;

namespace {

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

}  // namespace

// Lines drawn together share their colour, font and clip.
struct Text_drawing_pass::Kept_lines {
  struct Run {
    Region clip = nullptr;
    XftColor colour{};
    XftFont* font = nullptr;
    int baseline = 0;
    std::vector<XftGlyphSpec> glyphs;
    // Where its glyphs' images lie, up and down.
    int top = INT_MAX, bottom = INT_MIN;
    // Glyphs of cut lines, each line's within the rows of its rectangle of
    // the clip, whose rectangles lie in rows apart. Such a run's clip is
    // the list of those rectangles, not a region: a region grows at a cost
    // that rises with each rectangle added.
    bool cut = false;
    std::vector<std::pair<int, int>> cut_rows;
    std::vector<XRectangle> cut_rectangles;

    bool drawn_as(XftColor const& other_colour, XftFont* other_font) const
    {
      return font == other_font && colour.pixel == other_colour.pixel && colour.color.red == other_colour.color.red &&
             colour.color.green == other_colour.color.green && colour.color.blue == other_colour.color.blue;
    }
    bool looks_as(Region other_clip, XftColor const& other_colour, XftFont* other_font) const
    {
      if (!drawn_as(other_colour, other_font)) return false;
      return other_clip == nullptr ? clip == nullptr : clip != nullptr && XEqualRegion(other_clip, clip) != 0;
    }
  };
  std::vector<Run> runs;

  struct Fill {
    unsigned long pixel = 0;
    std::vector<XRectangle> rectangles;
  };
  std::vector<Fill> fills;
  struct Lines {
    unsigned long pixel = 0;
    std::vector<XSegment> segments;
  };
  std::vector<Lines> lines;

  template <typename Kept>
  static Kept& of_pixel(std::vector<Kept>& kept, unsigned long pixel)
  {
    auto found = std::find_if(kept.begin(), kept.end(), [pixel](auto const& k) { return k.pixel == pixel; });
    if (found == kept.end()) found = kept.insert(kept.end(), Kept{pixel, {}});
    return *found;
  }

  // The line being kept, and its glyphs' boxes.
  std::vector<XftGlyphSpec> line;
  struct Box {
    int left, top, right, bottom;
    bool empty() const { return right <= left; }
    bool meets(Box const& o) const { return left < o.right && o.left < right && top < o.bottom && o.top < bottom; }
    Box moved(int x, int y) const { return {left + x, top + y, right + x, bottom + y}; }
  };
  std::vector<Box> boxes;

  // A line's glyphs laid out from a pen at 0 on the baseline at 0. A cell's
  // line is measured and then kept: the last one laid out is kept for that.
  struct Laid_out_glyph {
    FT_UInt glyph;
    int x;
    Box box;  // empty for a glyph without an image
  };
  struct Laid_out {
    XftFont* font = nullptr;
    std::string text;
    int width = 0;
    Box ink{INT_MAX, INT_MAX, INT_MIN, INT_MIN};  // empty for a line without images
    std::vector<Laid_out_glyph> glyphs;
  };
  Laid_out laid_out;

  // Null for a line that is not plain UTF-8 text.
  Laid_out const* lay_out(XftFont* font, std::string_view text)
  {
    if (laid_out.font == font && laid_out.text == text) return &laid_out;
    if (!plain_utf8_line(text)) return nullptr;
    laid_out.font = font;
    laid_out.text.assign(text);
    laid_out.glyphs.clear();
    Box ink{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    auto& of = Font_glyphs::of(font);
    int pen = 0;
    for_each_character(text, [&](FcChar32 character) {
      auto const& glyph = of(character);
      Box box{pen, 0, pen, 0};
      if (glyph.width != 0 && glyph.height != 0) {
        box = {pen + glyph.left, glyph.top, pen + glyph.left + glyph.width, glyph.top + glyph.height};
        ink.left = std::min(ink.left, box.left);
        ink.top = std::min(ink.top, box.top);
        ink.right = std::max(ink.right, box.right);
        ink.bottom = std::max(ink.bottom, box.bottom);
      }
      laid_out.glyphs.push_back({glyph.glyph, pen, box});
      pen += glyph.advance;
    });
    laid_out.width = pen;
    laid_out.ink = ink;
    return &laid_out;
  }

  std::vector<char> marks;
  std::vector<std::size_t> shown, cut_glyphs;

  static void keep(Run& run, XftGlyphSpec const& glyph, Box const& box)
  {
    run.glyphs.push_back(glyph);
    if (box.empty()) return;
    run.top = std::min(run.top, box.top);
    run.bottom = std::max(run.bottom, box.bottom);
  }

  // A line cut by a clip that is one rectangle: its glyphs wholly inside go
  // with the uncut lines; those the rectangle cuts, with every glyph whose
  // box meets theirs, go with the cut glyphs of other rows under one clip
  // made of all their rectangles, which cuts each as its own did; those
  // wholly outside show nothing. False when the line cannot be kept so.
  bool keep_cut(Region clip, XftColor const& colour, XftFont* font, int baseline)
  {
    XRectangle r{};
    XClipBox(clip, &r);
    if (XRectInRegion(clip, r.x, r.y, r.width, r.height) != RectangleIn) return false;
    Box const inside{r.x, r.y, r.x + r.width, r.y + r.height};
    std::size_t const n = line.size();
    enum : char { nothing, whole, cut_glyph };
    marks.assign(n, nothing);
    shown.clear();
    cut_glyphs.clear();
    for (std::size_t i = 0; i < n; ++i) {
      auto const& b = boxes[i];
      if (b.empty() || !b.meets(inside)) continue;
      shown.push_back(i);
      bool const within = inside.left <= b.left && b.right <= inside.right && inside.top <= b.top && b.bottom <= inside.bottom;
      marks[i] = within ? whole : cut_glyph;
      if (!within) cut_glyphs.push_back(i);
    }
    // Each glyph the cut meets takes along the shown glyphs its box meets,
    // and those theirs.
    for (std::size_t next = 0; next < cut_glyphs.size(); ++next) {
      auto const& b = boxes[cut_glyphs[next]];
      if (b.top < inside.top || b.bottom > inside.bottom) return false;
      for (auto const j : shown)
        if (marks[j] == whole && boxes[j].meets(b)) {
          marks[j] = cut_glyph;
          cut_glyphs.push_back(j);
        }
    }
    auto const apart = [&](Run const& run) {
      return std::ranges::all_of(run.cut_rows,
                                 [&](auto const& rows) { return rows.second <= inside.top || inside.bottom <= rows.first; });
    };
    auto found = std::find_if(runs.begin(), runs.end(),
                              [&](Run const& run) { return run.cut && run.drawn_as(colour, font) && apart(run); });
    if (found == runs.end()) {
      Run run;
      run.cut = true;
      run.colour = colour;
      run.font = font;
      runs.push_back(std::move(run));
      found = runs.end() - 1;
    }
    // Both runs are found before either is kept in: a new run moves them.
    auto const at = static_cast<std::size_t>(found - runs.begin());
    bool const any_whole = std::ranges::any_of(shown, [&](std::size_t i) { return marks[i] == whole; });
    Run* const uncut = any_whole ? &run_for(nullptr, colour, font, baseline) : nullptr;
    Run& cut_run = runs[at];
    cut_run.cut_rectangles.push_back(r);
    cut_run.cut_rows.emplace_back(inside.top, inside.bottom);
    for (auto const i : shown) keep(marks[i] == whole ? *uncut : cut_run, line[i], boxes[i]);
    return true;
  }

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
    for (auto run = runs.rbegin(); run != runs.rend(); ++run)
      if (!run->cut && run->baseline == baseline && run->looks_as(clip, colour, font)) return *run;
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

  // Rectangles that make one rectangle together, as a row's cells of one
  // colour do, and then such rows: the X server fills a few large ones
  // much faster than many small ones, and the pixels are the same.
  static void join_touching(std::vector<XRectangle>& rectangles)
  {
    auto const join = [&](auto const& lines_up, auto const& touches, auto const& grow) {
      std::sort(rectangles.begin(), rectangles.end(), lines_up);
      std::size_t kept = 0;
      for (std::size_t i = 1; i < rectangles.size(); ++i) {
        if (touches(rectangles[kept], rectangles[i]))
          grow(rectangles[kept], rectangles[i]);
        else
          rectangles[++kept] = rectangles[i];
      }
      if (!rectangles.empty()) rectangles.resize(kept + 1);
    };
    constexpr int most = 0x7fff;
    join([](XRectangle const& a, XRectangle const& b) { return std::tie(a.y, a.height, a.x) < std::tie(b.y, b.height, b.x); },
         [](XRectangle const& a, XRectangle const& b) {
           return a.y == b.y && a.height == b.height && a.x + a.width == b.x && a.width + b.width <= most;
         },
         [](XRectangle& a, XRectangle const& b) { a.width = static_cast<unsigned short>(a.width + b.width); });
    join([](XRectangle const& a, XRectangle const& b) { return std::tie(a.x, a.width, a.y) < std::tie(b.x, b.width, b.y); },
         [](XRectangle const& a, XRectangle const& b) {
           return a.x == b.x && a.width == b.width && a.y + a.height == b.y && a.height + b.height <= most;
         },
         [](XRectangle& a, XRectangle const& b) { a.height = static_cast<unsigned short>(a.height + b.height); });
  }

  // Every kept rectangle lay wholly inside the clip it was kept under, so
  // none is clipped; FLTK's colour and clip are put back after.
  void draw_fills(Drawable into)
  {
    if (fills.empty() && lines.empty()) return;
    XSetClipMask(fl_display, fl_gc, None);
    for (auto& fill : fills) {
      join_touching(fill.rectangles);
      XSetForeground(fl_display, fl_gc, fill.pixel);
      XFillRectangles(fl_display, into, fl_gc, const_cast<XRectangle*>(fill.rectangles.data()),
                      static_cast<int>(fill.rectangles.size()));
    }
    fills.clear();
    for (auto& line : lines) {
      XSetForeground(fl_display, fl_gc, line.pixel);
      XDrawSegments(fl_display, into, fl_gc, line.segments.data(), static_cast<int>(line.segments.size()));
    }
    lines.clear();
    fl_color(fl_color());
    fl_restore_clip();
  }

  void draw(Drawable into)
  {
    draw_fills(into);
    if (runs.empty()) return;
    std::vector<Own_glyphs*> own;
    for (auto const& run : runs) {
      own.push_back(&Own_glyphs::of(run.font));
      own.back()->want(run.glyphs);
    }
    for (auto* o : own) o->fetch();
    XftDraw* const xft = XftDrawCreate(fl_display, into, fl_visual->visual, fl_colormap);
    // Runs of one look, each wholly below the ones before, have their
    // glyphs that share no pixel sent in one request.
    Run const* batch = nullptr;
    Own_glyphs* batch_glyphs = nullptr;
    int batch_bottom = INT_MIN;
    auto const flush = [&] {
      if (batch != nullptr) batch_glyphs->flush(XftDrawSrcPicture(xft, &batch->colour), XftDrawPicture(xft));
      batch = nullptr;
    };
    for (std::size_t i = 0; i < runs.size(); ++i) {
      auto const& run = runs[i];
      bool const joins = batch != nullptr && !run.cut && !batch->cut && run.top >= batch_bottom &&
                         run.looks_as(batch->clip, batch->colour, batch->font);
      if (!joins) {
        flush();
        if (run.cut)
          XftDrawSetClipRectangles(xft, 0, 0, run.cut_rectangles.data(), static_cast<int>(run.cut_rectangles.size()));
        else
          XftDrawSetClip(xft, run.clip);
      }
      Picture const picture = own[i]->plain() ? XftDrawPicture(xft) : 0;
      if (picture == 0) {
        XftDrawGlyphSpec(xft, &run.colour, run.font, run.glyphs.data(), static_cast<int>(run.glyphs.size()));
        continue;
      }
      own[i]->draw(XftDrawSrcPicture(xft, &run.colour), picture, run.glyphs);
      if (!joins) {
        batch = &run;
        batch_glyphs = own[i];
      }
      batch_bottom = joins ? std::max(batch_bottom, run.bottom) : run.bottom;
    }
    flush();
    XftDrawDestroy(xft);
  }
};

namespace {

Text_drawing_pass* current_pass = nullptr;

bool through_fltk = false;

// What FLTK draws into now, when it draws through X itself without moving
// what it draws: a window, a double-buffered window's back buffer or an
// offscreen pixmap; not a print, nor an image surface, which moves it.
unsigned long x_drawable_being_drawn()
{
  if (through_fltk || !screen_driver_draws()) return 0;
  return fl_window;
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

namespace {

// Where a rectangle lies against the clip: drawn later without a clip, it
// must lie wholly inside, or wholly outside and not be drawn at all.
int against_clip(int x, int y, int w, int h)
{
  if (w <= 0 || h <= 0) return RectangleOut;
  Region const clip = fl_clip_region();
  if (clip == nullptr) return RectangleIn;
  return XRectInRegion(clip, x, y, static_cast<unsigned>(w), static_cast<unsigned>(h));
}

void keep_fill(Text_drawing_pass::Kept_lines& kept, int x, int y, int w, int h, Fl_Color colour)
{
  if (w <= 0 || h <= 0) return;
  Text_drawing_pass::Kept_lines::of_pixel(kept.fills, fl_xpixel(colour))
      .rectangles.push_back(XRectangle{static_cast<short>(x), static_cast<short>(y), static_cast<unsigned short>(w),
                                       static_cast<unsigned short>(h)});
}

void keep_line(Text_drawing_pass::Kept_lines& kept, Fl_Color colour, int x, int y, int x1, int y1)
{
  Text_drawing_pass::Kept_lines::of_pixel(kept.lines, fl_xpixel(colour))
      .segments.push_back(
          XSegment{static_cast<short>(x), static_cast<short>(y), static_cast<short>(x1), static_cast<short>(y1)});
}

// The lines fl_frame draws, each in its gray.
void keep_frame(Text_drawing_pass::Kept_lines& kept, char const* grays, int x, int y, int w, int h)
{
  uchar const* const g = fl_gray_ramp();
  auto const gray = [&] { return static_cast<Fl_Color>(g[static_cast<int>(*grays++)]); };
  while (*grays != 0) {
    keep_line(kept, gray(), x, y, x + w - 1, y);
    ++y;
    if (--h <= 0) break;
    keep_line(kept, gray(), x, y + h - 1, x, y);
    ++x;
    if (--w <= 0) break;
    keep_line(kept, gray(), x, y + h - 1, x + w - 1, y + h - 1);
    if (--h <= 0) break;
    keep_line(kept, gray(), x + w - 1, y + h - 1, x + w - 1, y);
    if (--w <= 0) break;
  }
}

}  // namespace

bool fill_cell(int x, int y, int w, int h, Fl_Color colour)
{
  Text_drawing_pass* const pass = Text_drawing_pass::keeping();
  if (pass == nullptr) return false;
  int const inside = against_clip(x, y, w, h);
  if (inside == RectangleOut) return true;
  if (inside != RectangleIn) return false;
  keep_fill(pass->kept_lines(), x, y, w, h, colour);
  return true;
}

bool fill_rectangles(std::vector<Fill_rectangle> const& rectangles, Fl_Color colour)
{
  if (!screen_driver_draws()) return false;
  std::vector<XRectangle> filled;
  for (auto const& r : rectangles)
    if (r.w > 0 && r.h > 0)
      filled.push_back(XRectangle{static_cast<short>(r.x), static_cast<short>(r.y), static_cast<unsigned short>(r.w),
                                  static_cast<unsigned short>(r.h)});
  fl_color(colour);
  if (!filled.empty()) XFillRectangles(fl_display, fl_window, fl_gc, filled.data(), static_cast<int>(filled.size()));
  return true;
}

bool draw_engraved_box(int x, int y, int w, int h, Fl_Color colour)
{
  Text_drawing_pass* const pass = Text_drawing_pass::keeping();
  if (pass == nullptr || Fl::get_boxtype(FL_ENGRAVED_BOX) != &fl_engraved_box) return false;
  int const inside = against_clip(x, y, w, h);
  if (inside == RectangleOut) return true;
  if (inside != RectangleIn) return false;
  auto& kept = pass->kept_lines();
  keep_frame(kept, "HHWWWWHH", x, y, w, h);
  keep_fill(kept, x + 2, y + 2, w - 4, h - 4, Fl::draw_box_active() != 0 ? colour : fl_inactive(colour));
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

bool Text_drawing_pass::keep_text_line(std::string_view text, double width, int x, int y, int w, int h,
                                       Fl_Align align, Fl_Color colour, bool clipped_to_box)
{
  Text_drawing_pass* const pass = keeping();
  auto* const font = static_cast<XftFont*>(fl_xftfont);
  if (pass == nullptr || font == nullptr) return false;
  auto& kept = pass->kept_lines();
  auto const* const laid_out = kept.lay_out(font, text);
  if (laid_out == nullptr) return false;
  Region clip = fl_clip_region();
  std::unique_ptr<std::remove_pointer_t<Region>, decltype(&XDestroyRegion)> box_clip(nullptr, &XDestroyRegion);
  if (clipped_to_box) {
    if (w <= 0 || h <= 0) return true;
    box_clip.reset(XCreateRegion());
    XRectangle box{static_cast<short>(x), static_cast<short>(y), static_cast<unsigned short>(w), static_cast<unsigned short>(h)};
    XUnionRectWithRegion(&box, box_clip.get(), box_clip.get());
    if (clip != nullptr) XIntersectRegion(box_clip.get(), clip, box_clip.get());
    clip = box_clip.get();
  }
  if (clip != nullptr && XEmptyRegion(clip)) return true;

  // Where fl_draw puts a single line.
  int const height = fl_height();
  int const baseline = y + (h - height) / 2 + height - fl_descent();
  int const rounded = static_cast<int>(width + .5);
  int const start =
      (align & FL_ALIGN_LEFT) != 0 ? x : (align & FL_ALIGN_RIGHT) != 0 ? x + w - rounded : x + (w - rounded) / 2;

  auto& line = kept.line;
  line.clear();
  for (auto const& glyph : laid_out->glyphs)
    line.push_back(XftGlyphSpec{glyph.glyph, static_cast<short>(start + glyph.x), static_cast<short>(baseline)});
  auto const ink = laid_out->ink.empty() ? laid_out->ink : laid_out->ink.moved(start, baseline);
  // A line the clip does not cut goes with the other lines on its baseline
  // whatever their clips, as a row's header and cells do.
  if (clip != nullptr && (ink.empty() || XRectInRegion(clip, ink.left, ink.top, static_cast<unsigned>(ink.right - ink.left),
                                                         static_cast<unsigned>(ink.bottom - ink.top)) == RectangleIn))
    clip = nullptr;
  auto const xft = xft_colour(colour);
  if (clip != nullptr) {
    // Each glyph's box, for the cut.
    auto& boxes = kept.boxes;
    boxes.clear();
    for (auto const& glyph : laid_out->glyphs) boxes.push_back(glyph.box.moved(start, baseline));
    if (kept.keep_cut(clip, xft, font, baseline)) return true;
  }
  auto& run = kept.run_for(clip, xft, font, baseline);
  run.glyphs.insert(run.glyphs.end(), line.begin(), line.end());
  if (!ink.empty()) {
    run.top = std::min(run.top, ink.top);
    run.bottom = std::max(run.bottom, ink.bottom);
  }
  return true;
}

bool draw_text_line(std::string_view text, double width, int x, int y, int w, int h, Fl_Align align, Fl_Color colour)
{
  return Text_drawing_pass::keep_text_line(text, width, x, y, w, h, align, colour, false);
}

bool draw_clipped_text_line(std::string_view text, double width, int x, int y, int w, int h, Fl_Align align,
                            Fl_Color colour)
{
  return Text_drawing_pass::keep_text_line(text, width, x, y, w, h, align, colour, true);
}

double kept_text_width(std::string_view text)
{
  Text_drawing_pass* const pass = Text_drawing_pass::keeping();
  auto* const font = static_cast<XftFont*>(fl_xftfont);
  if (pass == nullptr || font == nullptr) return -1;
  auto const* const laid_out = pass->kept_lines().lay_out(font, text);
  return laid_out == nullptr ? -1 : laid_out->width;
}

}  // namespace quorix
