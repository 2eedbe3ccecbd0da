// A font's glyphs and advances as Xft gives them, looked up once, for the
// platform layer's drawing and measuring of texts: what FLTK 1.3 looks up
// again in Xft for every text it draws or measures.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <FL/Fl.H>
#include <FL/Fl_Device.H>
#include <FL/x.H>
#include <X11/Xft/Xft.h>

// FLTK's current Xft font: exported, but declared only for FLTK's own build.
extern void* fl_xftfont;

namespace quorix::internal {

// A font's glyph and advance for each character, looked up in Xft once: a
// table's texts use few characters, most of them below 256. Kept while the
// program runs; the font is held open, so that no other font can take its
// address.
class Font_glyphs {
public:
  struct Glyph {
    FT_UInt glyph = 0;
    int advance = 0;
    // The box of its image, from the pen on the baseline.
    short left = 0, top = 0;
    unsigned short width = 0, height = 0;
    bool known = false;
  };

  static Font_glyphs& of(XftFont* font)
  {
    if (last == nullptr || last->font != font || last->display != fl_display) find(font);
    return *last;
  }

  Glyph const& operator()(FcChar32 character)
  {
    if (character >= 256) {
      auto [at, added] = others.try_emplace(character);
      if (added) at->second = from_xft(character);
      return at->second;
    }
    Glyph& glyph = glyphs[character];
    if (!glyph.known) glyph = from_xft(character);
    return glyph;
  }

  // The fl_width of the text's widest line, when FLTK reads it as UTF-8
  // that fontconfig reads alike and it holds no control character but line
  // ends; else none. Stricter than FLTK, it leaves to fl_width a character
  // that stands for a surrogate. A column's texts are measured with it, a
  // byte at a time where they are ASCII.
  std::optional<int> widest_plain_line(std::string_view text)
  {
    auto const* p = reinterpret_cast<unsigned char const*>(text.data());
    auto const* const end = p + text.size();
    auto const follows = [&](std::ptrdiff_t at, unsigned char least, unsigned char most) {
      return end - p > at && p[at] >= least && p[at] <= most;
    };
    int width = 0;
    int widest = 0;
    while (p < end) {
      unsigned const c = *p;
      if (auto const advance = ascii[c]; advance >= 0) {
        width += advance;
        ++p;
        continue;
      } else if (advance == not_looked_up) {
        width += ascii[c] = static_cast<std::int16_t>((*this)(c).advance);
        ++p;
        continue;
      }
      if (c == '\n') {
        widest = std::max(widest, width);
        width = 0;
        ++p;
        continue;
      }
      FcChar32 character = 0;
      int length = 0;
      if (c >= 0xc2 && c <= 0xdf && follows(1, 0x80, 0xbf)) {
        character = ((c & 0x1fU) << 6) | (p[1] & 0x3fU);
        length = 2;
      } else if (c >= 0xe0 && c <= 0xef && follows(1, c == 0xe0 ? 0xa0 : 0x80, c == 0xed ? 0x9f : 0xbf) &&
                 follows(2, 0x80, 0xbf)) {
        character = ((c & 0x0fU) << 12) | ((p[1] & 0x3fU) << 6) | (p[2] & 0x3fU);
        length = 3;
      } else if (c >= 0xf0 && c <= 0xf4 && follows(1, c == 0xf0 ? 0x90 : 0x80, c == 0xf4 ? 0x8f : 0xbf) &&
                 follows(2, 0x80, 0xbf) && follows(3, 0x80, 0xbf)) {
        character = ((c & 0x07U) << 18) | ((p[1] & 0x3fU) << 12) | ((p[2] & 0x3fU) << 6) | (p[3] & 0x3fU);
        length = 4;
      } else {
        // A control character, or not UTF-8 as FLTK reads it.
        return std::nullopt;
      }
      if (character < two_bytes.size()) {
        auto& known = two_bytes[character];
        if (known == not_looked_up) known = static_cast<std::int16_t>((*this)(character).advance);
        width += known;
      } else {
        width += (*this)(character).advance;
      }
      p += length;
    }
    return std::max(widest, width);
  }

  // The most a byte of a line can add to its fl_width: no glyph is wider
  // than the font's widest advance, give or take the pixel its rounding
  // may add, and FLTK shows a byte that is not UTF-8 as a character of its
  // own. Looking up every byte's glyph instead cost a view's first showing
  // a millisecond and more.
  double most_per_byte() const { return font->max_advance_width + 1; }

  Font_glyphs(Display* display, XftFont* font) : display(display), font(XftFontCopy(display, font)) {}
  Font_glyphs(Font_glyphs const&) = delete;
  Font_glyphs& operator=(Font_glyphs const&) = delete;

private:
  [[gnu::noinline]] static void find(XftFont* font)
  {
    auto found = std::find_if(all.begin(), all.end(),
                              [font](auto const& f) { return f->font == font && f->display == fl_display; });
    if (found == all.end()) found = all.insert(all.end(), std::make_unique<Font_glyphs>(fl_display, font));
    last = found->get();
  }

  Glyph from_xft(FcChar32 character) const
  {
    FT_UInt const glyph = XftCharIndex(display, font, character);
    XGlyphInfo extents{};
    XftGlyphExtents(display, font, &glyph, 1, &extents);
    return {glyph,          extents.xOff,  static_cast<short>(-extents.x), static_cast<short>(-extents.y),
            extents.width, extents.height, true};
  }

  Display* const display;
  XftFont* const font;
  std::array<Glyph, 256> glyphs{};
  std::unordered_map<FcChar32, Glyph> others;
  static constexpr std::int16_t not_looked_up = -2;
  // The advances of the printable ASCII characters, -1 for every other byte.
  std::array<std::int16_t, 256> ascii = [] {
    std::array<std::int16_t, 256> advances{};
    advances.fill(-1);
    std::fill(advances.begin() + 0x20, advances.begin() + 0x7f, not_looked_up);
    return advances;
  }();
  // Of the characters of two bytes.
  std::array<std::int16_t, 0x800> two_bytes = [] {
    std::array<std::int16_t, 0x800> advances{};
    advances.fill(not_looked_up);
    return advances;
  }();

  static inline std::vector<std::unique_ptr<Font_glyphs>> all;
  static inline Font_glyphs* last = nullptr;
};

// Whether FLTK draws through X itself: not a print, nor an image surface.
inline bool screen_driver_draws()
{
  return fl_graphics_driver->class_name() == Fl_Xlib_Graphics_Driver::class_id;
}

inline bool plain_utf8_line(std::string_view text)
{
  bool ascii = true;
  for (char const c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
    ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  }
  // UTF-8 as FLTK reads it: fontconfig also takes a character spelt with
  // more bytes than it needs ("\xC0\x9A"), which FLTK shows as two signs.
  return ascii || fl_utf8test(text.data(), static_cast<unsigned>(text.size())) != 0;
}

}  // namespace quorix::internal
