/*
 * Shows a text above a strip with one OK button, whose action hides the window. The display only
 * points to the buffer member, which the constructor attaches and the destructor detaches.
 */
#include "ravnbok_gui_base/error_dialogue.hpp"

#include <FL/Fl_Text_Display.H>

#include "quorix/ignore_error.hpp"
#include "quorix/u8string.hpp"
#include "ravnbok_gui_base/button.hpp"
#include "ravnbok_gui_base/button_group.hpp"
#include "ravnbok_gui_base/place.hpp"
#include "ravnbok_gui_base/text_words.hpp"
#include "ravnbok_gui_base/widget_factory.hpp"

namespace quorix {

Error_dialogue::Error_dialogue(std::u8string const& title, std::u8string const& text)
    : Dialogue_window(title, true, -1), close_action([this] { hide(); })
{
  Widget_factory const factory;
  int const strip = look_and_feel.button_area_height;
  text_display = factory.create<Whole_word_text<Fl_Text_Display>>(inner.x, inner.y, inner.w, inner.h - strip);
  auto const buttons = factory.create<Button_group>(inner.x, inner.y + inner.h - strip, inner.w, strip);
  Place place;
  place.to_rightmargin().left(factory.general());
  place.down_nospacing((strip - factory.bh()) / 2);
  factory.create<OK_button>(&place, factory.general(), factory.bh(), &close_action);
  buttons->end();
  // Takes over from the corner box the base constructor added, so the text gets the room when the
  // window grows.
  resizable(text_display);
  buffer.text(as_charptr(text.c_str()));
  text_display->buffer(&buffer);
  end();
}

Error_dialogue::~Error_dialogue()
{
  // The display is deleted with the window's children, after the buffer member is gone, so it must
  // let go of it here.
  ignore_error([this] { text_display->buffer(nullptr); });
}

}  // namespace quorix
