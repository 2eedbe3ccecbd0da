// The platform layer's marking of a label's shortcut letter.
#include "ravnbok_gui_base/platform.hpp"

#include <algorithm>

#include <FL/Fl.H>
#include <FL/Fl_Widget.H>
#include <FL/fl_draw.H>

// FLTK 1.3's own drawing and measuring of a plain label: exported by the
// library, though no header declares them.
void fl_normal_label(Fl_Label const* label, int x, int y, int w, int h, Fl_Align align);
void fl_normal_measure(Fl_Label const* label, int& w, int& h);

namespace quorix {
namespace {

// What fl_draw_shortcut asks of fl_draw: 1 the letter after "&" underlined,
// 2 the "&" left out without a mark.
constexpr char underline_the_letter = 1;
constexpr char leave_out_the_mark = 2;

void draw_label(Fl_Label const* label, int x, int y, int w, int h, Fl_Align align)
{
  // A label FLTK breaks into lines or puts beside an image it marks itself.
  bool const one_line = !(align & FL_ALIGN_WRAP) && !label->image;
  auto const letter = fl_draw_shortcut == underline_the_letter && one_line && label->value
                          ? shortcut_letter(label->value)
                          : std::nullopt;
  if (!letter) return fl_normal_label(label, x, y, w, h, align);
  char const asked = fl_draw_shortcut;
  fl_draw_shortcut = leave_out_the_mark;
  fl_normal_label(label, x, y, w, h, align);
  fl_draw_shortcut = asked;

  // Where fl_draw put the one line, in the label's font, still selected.
  auto const& line = letter->line;
  int const width = static_cast<int>(fl_width(line.data(), static_cast<int>(line.size())) + 0.5);
  int const left = (align & FL_ALIGN_LEFT) ? x : (align & FL_ALIGN_RIGHT) ? x + w - width : x + (w - width) / 2;
  int const height = fl_height();
  int const below_line = (align & FL_ALIGN_TOP)      ? y + height
                         : (align & FL_ALIGN_BOTTOM) ? y + h
                                                     : y + (h - height) / 2 + height;
  int const baseline = below_line - fl_descent();
  int const from = left + static_cast<int>(fl_width(line.data(), static_cast<int>(letter->at)));
  int const to = left + static_cast<int>(fl_width(line.data(), static_cast<int>(letter->at + letter->length)));
  // Where and as thick as the font's underscore lies.
  int const size = label->size;
  int const drop = std::max(1, static_cast<int>(size * 0.15 + 0.5));
  int const thickness = std::max(1, static_cast<int>(size * 0.12));
  if (align & FL_ALIGN_CLIP) fl_push_clip(x, y, w, h);
  fl_rectf(from, baseline + drop, std::max(1, to - from), thickness);
  if (align & FL_ALIGN_CLIP) fl_pop_clip();
}

}  // namespace

std::optional<Shortcut_letter> shortcut_letter(std::string_view label)
{
  Shortcut_letter found;
  bool marked = false;
  for (std::size_t i = 0; i < label.size(); ++i) {
    auto const c = static_cast<unsigned char>(label[i]);
    // Lines, tabs, control characters and symbols FLTK lays out itself.
    if (c < ' ' || c == 127 || c == '@') return std::nullopt;
    if (c != '&' || i + 1 == label.size()) {
      found.line += label[i];
      continue;
    }
    if (label[i + 1] == '&') {
      found.line += '&';
      ++i;
      continue;
    }
    if (marked) continue;
    marked = true;
    found.at = found.line.size();
    auto const lead = static_cast<unsigned char>(label[i + 1]);
    std::size_t const length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    found.length = std::min(length, label.size() - i - 1);
  }
  if (!marked) return std::nullopt;
  return found;
}

void underline_shortcut_letters_exactly() { Fl::set_labeltype(FL_NORMAL_LABEL, draw_label, fl_normal_measure); }

}  // namespace quorix
