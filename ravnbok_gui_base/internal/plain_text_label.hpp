// FLTK draws an "@" in a label as the start of a symbol and drops the rest
// of the text: "info@firma.dk" shows as "info". Texts that come from data,
// such as messages holding a path or an address, are drawn with a label
// type of our own that shows every character as it is.
#pragma once

#include <FL/Fl.H>
#include <FL/Fl_Widget.H>
#include <FL/fl_draw.H>
#include <gsl/pointers>

namespace quorix::internal {

inline constexpr auto plain_text_labeltype = static_cast<Fl_Labeltype>(FL_FREE_LABELTYPE);

inline void draw_plain_text_label(Fl_Label const* label, int x, int y, int w, int h, Fl_Align align)
{
  fl_font(label->font, label->size);
  fl_color(static_cast<Fl_Color>(label->color));
  fl_draw(label->value, x, y, w, h, align, label->image, 0);
}

inline void measure_plain_text_label(Fl_Label const* label, int& w, int& h)
{
  fl_font(label->font, label->size);
  fl_measure(label->value, w, h, 0);
}

inline void draw_label_as_plain_text(gsl::not_null<Fl_Widget*> widget)
{
  static bool const registered = [] {
    Fl::set_labeltype(plain_text_labeltype, draw_plain_text_label, measure_plain_text_label);
    return true;
  }();
  (void)registered;
  widget->labeltype(plain_text_labeltype);
}

}  // namespace quorix::internal
