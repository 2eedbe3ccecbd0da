/*
 * Shows the caller's string in an input field and writes it back only through ok_action;
 * cancelling just hides the window.
 */
#include "ravnbok_gui_base/short_text_dialogue.hpp"

#include "ravnbok_gui_base/any_input_field.hpp"
#include "ravnbok_gui_base/button.hpp"
#include "ravnbok_gui_base/place.hpp"
#include "ravnbok_gui_base/widget_factory.hpp"

namespace quorix {

// The string is held by reference and written when OK is pressed, so it must outlive the dialogue.
Short_text_dialogue::Short_text_dialogue(std::u8string& text_, std::u8string const& title)
    : Dialogue_window(3, title, true, -1), text(text_), ok([this] { ok_action(); }), cancel([this] { hide(); })
{
  Widget_factory const factory;
  Place place;
  field = factory.create<any_input_field>(&place, inner.w, factory.bh());
  field->set_value(text);
  place.next_line();
  factory.create<OK_button>(&place, factory.general(), factory.bh(), &ok);
  factory.create<Cancel_button>(&place, factory.general(), factory.bh(), &cancel);
  end();
  field->take_focus();
}

Short_text_dialogue::~Short_text_dialogue() = default;

void Short_text_dialogue::ok_action()
{
  // An emptied field is stored too, as an empty text.
  text = field->get_value();
  hide();
}

}  // namespace quorix
