#include <algorithm>
#include <cstddef>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support_gui/gui_test.hpp"

// After GoogleTest: X11's macros would break it.
#include <FL/Fl.H>
#include <FL/fl_draw.H>

#include "ravnbok_gui_base/look_and_feel.hpp"
#include "ravnbok_gui_base/platform.hpp"

using namespace quorix;

namespace {

using Text_widths_test = test_support::Gui_test;

double fltk_width(std::string_view text) { return fl_width(text.data(), static_cast<int>(text.size())); }

// Every kind of character a cell may hold: ASCII, Danish letters, signs
// beyond Latin-1 and beyond 16 bits, a combining mark, characters the font
// lacks; and lines FLTK reads its own way, which are not cut: a control
// character, bytes that are not UTF-8, a character cut short.
struct Text {
  std::string text;
  bool plain = true;
};
std::vector<Text> const texts{
    {""},
    {"Husleje maj"},
    {"HUSLEJE MAJ MØDELOKALE WWW KVARTAL IV"},
    {"købt kaffe og æbler på tørvej, bilag 1042"},
    {"€ 1.000 – “pris” ‰"},
    {"Kaffe ☕ og 🍰"},
    {"A\u030Abenra\u030A"},
    {"漢字 ก ∰"},
    {"faneblad\tog", false},
    {"\x89\x89\x85 r\xE6kke", false},
    {"slut \xE2\x80", false},
};

// Sizing a column sums the advances of a text's characters from a table
// of the font, and cuts a cell's text with it: both must be what fl_width
// measures, and no text may be wider than its bytes allow.
TEST_F(Text_widths_test, MeasureAndCutAsFltkMeasures)
{
  for (double const zoom : {1.0, 1.4}) {
    SCOPED_TRACE(zoom);
    test_support::use_program_look_and_feel(zoom);
    fl_open_display();
    look_and_feel.font_select();
    Text_widths width_of;
    double const most_per_byte = width_of.most_per_byte();
    for (auto const& [text, plain] : texts) {
      SCOPED_TRACE(text);
      EXPECT_EQ(width_of(text), fltk_width(text));
      EXPECT_LE(fltk_width(text), static_cast<double>(text.size()) * most_per_byte);
      for (int room = -1; room <= static_cast<int>(fltk_width(text)) + 1; ++room) {
        auto const fits = width_of.fitting(text, room);
        ASSERT_EQ(fits.has_value(), plain) << room;
        if (!fits) continue;
        // Whole characters, as many as fit.
        ASSERT_LE(*fits, text.size());
        std::string_view const kept(text.data(), *fits);
        EXPECT_LE(fltk_width(kept), std::max(room, 0)) << room;
        if (*fits < text.size()) {
          EXPECT_NE(static_cast<unsigned char>(text[*fits]) & 0xC0, 0x80) << room << ": half a character";
          std::size_t const next = *fits + static_cast<std::size_t>(fl_utf8len1(text[*fits]));
          EXPECT_GT(fltk_width(std::string_view(text.data(), next)), room) << room;
        }
      }
    }
    // Where FLTK's reading of UTF-8 ends: characters spelt with more bytes
    // than they need, a surrogate, beyond U+10FFFF, cut short, a line end;
    // then a byte alone, and bytes at random.
    for (std::string const bytes : {"\xC0\x9A", "\xC1\xBF", "\xE0\x80\x80", "\xE0\x9F\xBF", "\xED\xA0\x80",
                                    "\xED\x9F\xBF", "\xF0\x80\x80\x80", "\xF0\x90\x80\x80", "\xF4\x8F\xBF\xBF",
                                    "\xF4\x90\x80\x80", "\xF5\x80\x80\x80", "\xEF\xBF", "a\nb", "\x7F", "\xC2\x85"}) {
      EXPECT_EQ(width_of(bytes), fltk_width(bytes)) << bytes;
      EXPECT_LE(fltk_width(bytes), static_cast<double>(bytes.size()) * most_per_byte) << bytes;
    }
    std::mt19937 random(7);
    for (int round = 0; round < 2000; ++round) {
      std::string bytes(static_cast<std::size_t>(1 + round % 12), ' ');
      for (auto& byte : bytes) byte = static_cast<char>(round < 255 ? round + 1 : 1 + random() % 255);
      if (round < 255) bytes.resize(1);
      EXPECT_LE(fltk_width(bytes), static_cast<double>(bytes.size()) * most_per_byte) << round;
      EXPECT_EQ(width_of(bytes), fltk_width(bytes)) << round;
    }
  }
  test_support::use_program_look_and_feel(1.0);
}

}  // namespace
