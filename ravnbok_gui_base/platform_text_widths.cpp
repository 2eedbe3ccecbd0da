// Texts measured as drawn, from a font's glyphs looked up once.
#include "ravnbok_gui_base/platform.hpp"

#include <algorithm>
#include <limits>
#include <optional>

#include <FL/fl_draw.H>

#include "ravnbok_gui_base/internal/font_glyphs.hpp"

namespace quorix {

using internal::Font_glyphs;
using internal::plain_utf8_line;
using internal::screen_driver_draws;

// Only the screen's driver measures with Xft; a print's measures its own way.
Text_widths::Text_widths() : font(screen_driver_draws() ? fl_xftfont : nullptr) {}

// The stored font counts only while it is still the one FLTK draws with. Once another font is
// selected, the glyph table would describe the wrong font, so the methods fall back to fl_width.
bool Text_widths::from_glyphs() const { return font != nullptr && font == fl_xftfont; }

double Text_widths::operator()(std::string_view text)
{
  // Text with a newline is kept from the glyph path, which answers with the widest line and not
  // with the width of the whole text.
  if (from_glyphs() && text.find('\n') == std::string_view::npos)
    if (auto const width = Font_glyphs::of(static_cast<XftFont*>(font)).widest_plain_line(text)) return *width;
  return fl_width(text.data(), static_cast<int>(text.size()));
}

double Text_widths::widest_line(std::string_view text)
{
  if (from_glyphs())
    if (auto const width = Font_glyphs::of(static_cast<XftFont*>(font)).widest_plain_line(text)) return *width;
  double widest = 0;
  // The <= gives a last, empty line its turn: "ab\n" has size 3, so the passes start at 0 and 3,
  // and start = 4 ends the loop.
  for (std::size_t start = 0; start <= text.size();) {
    auto const end = std::min(text.find('\n', start), text.size());
    auto const line = text.substr(start, end - start);
    widest = std::max(widest, fl_width(line.data(), static_cast<int>(line.size())));
    start = end + 1;
  }
  return widest;
}

double Text_widths::most_per_byte()
{
  // Without the glyph table no bound is known, and infinity is the one answer that cannot be too
  // small.
  if (!from_glyphs()) return std::numeric_limits<double>::infinity();
  return Font_glyphs::of(static_cast<XftFont*>(font)).most_per_byte();
}

std::optional<std::size_t> Text_widths::fitting(std::string_view line, double room)
{
  // No value means the line could not be judged here, unlike 0, which means not even its first
  // character fits.
  if (!plain_utf8_line(line)) return std::nullopt;
  auto const* const start = reinterpret_cast<FcChar8 const*>(line.data());
  auto const* next = start;
  int left = static_cast<int>(line.size());
  if (!from_glyphs()) {
    // Advances are never negative: the widths of longer prefixes only grow.
    std::size_t fits = 0;
    while (left > 0) {
      FcChar32 character = 0;
      int const used = FcUtf8ToUcs4(next, &character, left);
      if (used <= 0) break;
      next += used;
      left -= used;
      auto const end = static_cast<std::size_t>(next - start);
      // Each pass measures the whole prefix again, so a long line costs far more here than by
      // adding advances.
      if (fl_width(line.data(), static_cast<int>(end)) > room) break;
      fits = end;
    }
    return fits;
  }
  auto& of = Font_glyphs::of(static_cast<XftFont*>(font));
  int width = 0;
  while (left > 0) {
    FcChar32 character = 0;
    int const used = FcUtf8ToUcs4(next, &character, left);
    if (used <= 0) break;
    // next moves on only after the check, so the character that overflows is left out: with
    // advances of 7 and a room of 15 the sums are 7, 14 and 21, and the result covers two
    // characters. It counts bytes, so "å" adds two.
    width += of(character).advance;
    if (width > room) break;
    next += used;
    left -= used;
  }
  return static_cast<std::size_t>(next - start);
}

}  // namespace quorix
