/*
 * Shows warnings with one button to go on and one to leave, and reports the choice through the
 * caller's bool. That bool is false from construction on and turns true only in ignore_warnings,
 * so closing the window in another way counts as a no. It must outlive the dialogue's use.
 */
#include "ravnbok_gui/daybook/warnings_dialogue.hpp"

#include <FL/Fl_Text_Display.H>

#include "quorix/ignore_error.hpp"
#include "quorix/logging.hpp"
#include "ravnbok_gui_base/button.hpp"
#include "ravnbok_gui_base/button_group.hpp"
#include "ravnbok_gui_base/place.hpp"
#include "ravnbok_gui_base/text_words.hpp"
#include "ravnbok_gui_base/widget_factory.hpp"

namespace quorix {

Warnings_dialogue::Warnings_dialogue(std::string const& warnings, gsl::not_null<bool*> go_on_)
    : Dialogue_window(title, true, -1),
      go_on(go_on_),
      ignore_action([this] { ignore_warnings(); }),
      close_action([this] { hide(); })
{
  *go_on = false;
  buffer.text(warnings.c_str());
  Widget_factory const factory;
  int const buttons_h = look_and_feel.button_area_height;
  text_display = factory.create<Whole_word_text<Fl_Text_Display>>(inner.x, inner.y, inner.w, inner.h - buttons_h).get();
  // An FLTK text display is a group and becomes the current one when built; without this, later
  // widgets would land inside it.
  text_display->end();
  text_display->buffer(&buffer);
  auto const group = factory.create<Button_group>(inner.x, inner.y + inner.h - buttons_h, inner.w, buttons_h);
  Place place(group.get());
  factory.create<Button>(&place, factory.wide(), factory.bh(), accept_label, &ignore_action);
  factory.create<Cancel_button>(&place, factory.wide(), factory.bh(), reject_label, &close_action);
  group->end();
  resizable(text_display);
}

Warnings_dialogue::~Warnings_dialogue()
{
  // The display only points to the buffer, so it is detached before the buffer member is
  // destroyed.
  ignore_error([this] {
    if (text_display) text_display->buffer(nullptr);
  });
}

void Warnings_dialogue::ignore_warnings()
{
  *go_on = true;
  hide();
}

}  // namespace quorix
