#include "ravnbok_gui_base/control_rows.hpp"

#include <algorithm>

#include <FL/Fl.H>
#include <FL/Fl_Light_Button.H>
#include <FL/fl_draw.H>

#include "ravnbok_gui_base/look_and_feel.hpp"

namespace quorix {

Control_rows::Control_rows(int x, int y, int w, int h) : Fl_Group(x, y, w, h) {}

void Control_rows::keep_together(Fl_Widget const* first, Fl_Widget const* last)
{
  kept_together.emplace_back(first, last);
}

void Control_rows::stretch(Fl_Widget const* widget) { stretching.push_back(widget); }

int Control_rows::height_for(int width) { return lay_out(0, 0, width, false); }

int Control_rows::least_width()
{
  take_in_new_controls();
  int widest = 0;
  for (auto const& control : controls)
    if (shown(control)) widest = std::max(widest, least_of(control));
  return widest + 2 * look_and_feel.margin_x;
}

void Control_rows::resize(int x, int y, int w, int h)
{
  Fl_Widget::resize(x, y, w, h);
  lay_out(x, y, w, true);
}

void Control_rows::take_in_new_controls()
{
  for (int i = static_cast<int>(controls.size()); i < children(); ++i) {
    auto* const widget = child(i);
    controls.push_back({widget, widget->y(), widget->w(), widget->h(), width_for_label(*widget)});
  }
  // Asked for before or after the controls were taken in.
  for (auto& control : controls) {
    control.stretches = std::find(stretching.begin(), stretching.end(), control.widget) != stretching.end();
    // Its text may have changed since.
    if (control.stretches) control.label_w = width_for_label(*control.widget);
    // A stretching control's width as built is only the room it had then.
    control.w = control.stretches ? control.label_w
                                  : std::max(control.built_w, control.built_w && control.h ? control.label_w : 0);
  }
  for (auto const& [first, last] : kept_together) {
    bool inside = false;
    for (auto& control : controls) {
      if (inside) control.after_previous = true;
      if (control.widget == first) inside = true;
      if (control.widget == last) inside = false;
    }
  }
}

int Control_rows::lay_out(int x, int y, int width, bool move)
{
  take_in_new_controls();
  int const margin = look_and_feel.margin_x;
  int const spacing = look_and_feel.spacing_x;
  // Each line leaves below its controls the room the form cursor leaves.
  int const gap = look_and_feel.line_step - look_and_feel.button_height;
  int const pad = look_and_feel.line_step / 4;
  int const left = x + margin;
  int const right = x + width - margin;
  int top = y + pad;
  int cursor = left;
  int advance = 0;
  auto const next_line = [&] {
    if (cursor == left) return;
    top += advance;
    cursor = left;
    advance = 0;
  };
  auto const put = [&](Control const& control, int w) {
    if (move) control.widget->resize(cursor, top, w, control.h);
    cursor += w + spacing;
    advance = std::max(advance, control.h + gap);
  };
  // A control too wide for the line it starts narrows towards its label.
  auto const flow = [&](Control const& control) {
    if (cursor != left && cursor + control.w > right) next_line();
    int const w = control.stretches ? std::max(control.w, right - cursor)
                                    : std::max(least_of(control), std::min(control.w, right - cursor));
    put(control, w);
  };

  bool placed = false;
  for (std::size_t i = 0; i < controls.size();) {
    // One line as built: the controls made at one height.
    std::size_t end = i;
    int natural = -spacing;
    int least = -spacing;
    bool stretches = false;
    for (; end < controls.size() && (end == i || !shown(controls[end]) || controls[end].built_y == controls[i].built_y);
         ++end) {
      if (!shown(controls[end])) continue;
      natural += controls[end].w + spacing;
      least += least_of(controls[end]) + spacing;
      stretches = stretches || controls[end].stretches;
    }
    if (placed) next_line();
    for (std::size_t k = i; k < end; ++k)
      if (!shown(controls[k]) && move) controls[k].widget->position(x, y);
    placed = placed || natural >= 0;
    int const room = right - left;
    if (natural > room && least <= room && !stretches) {
      // The whole line fits when its controls give up part of what they
      // have beyond their labels, each the same share.
      double const share = double(room - least) / (natural - least);
      for (; i < end; ++i)
        if (shown(controls[i]))
          put(controls[i], least_of(controls[i]) + static_cast<int>((controls[i].w - least_of(controls[i])) * share));
      continue;
    }
    while (i < end) {
      if (!shown(controls[i])) {
        ++i;
        continue;
      }
      // Kept together where the line has room; one wider than the whole
      // line goes a control at a time.
      std::size_t last = i + 1;
      int together = controls[i].w;
      for (; last < end && controls[last].after_previous; ++last)
        if (shown(controls[last])) together += spacing + controls[last].w;
      if (cursor != left && cursor + together > right) next_line();
      for (; i < last; ++i)
        if (shown(controls[i])) flow(controls[i]);
    }
  }
  return placed ? top + advance + pad - y : 0;
}

bool Control_rows::shown(Control const& control) { return control.h > 0 && (control.w > 0 || control.stretches); }

int Control_rows::least_of(Control const& control)
{
  return control.label_w > 0 && !control.stretches ? std::min(control.w, control.label_w) : control.w;
}

int width_for_label(Fl_Widget const& widget)
{
  auto const* const text = widget.label();
  if (!text || !*text || widget.labeltype() == FL_NO_LABEL) return 0;
  auto const align = widget.align();
  bool const outside = align & (FL_ALIGN_LEFT | FL_ALIGN_RIGHT | FL_ALIGN_TOP | FL_ALIGN_BOTTOM);
  bool const inside = (align & FL_ALIGN_INSIDE) || !outside;
  if (!inside) return 0;
  fl_font(widget.labelfont(), widget.labelsize());
  int w = 0, h = 0;
  fl_measure(text, w, h, 0);
  // A check box's or radio button's mark takes a square of the box's height.
  int const beside = dynamic_cast<Fl_Light_Button const*>(&widget) ? widget.h() : Fl::box_dw(widget.box());
  return w + beside + look_and_feel.spacing_x;
}

}  // namespace quorix
