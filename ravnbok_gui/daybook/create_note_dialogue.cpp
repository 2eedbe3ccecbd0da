/*
 * Lets the user type a text and turns it into a PDF whose path goes back through a reference the
 * caller handed in. The buffer is a member while the editor belongs to the window, so the two are
 * parted before either is destroyed. Saving ends in one of three ways, a written note, a message
 * that there was no text, or an error box, and the window closes after each.
 */
#include "ravnbok_gui/daybook/create_note_dialogue.hpp"

#include <cstdlib>
#include <exception>
#include <memory>
#include <system_error>

#include <FL/Fl.H>
#include <FL/Fl_Text_Editor.H>

#include "quorix/logging.hpp"
#include "quorix/u8string.hpp"
#include "ravnbok_engine/process_tempdir.hpp"
#include "ravnbok_gui/daybook/note_pdf.hpp"
#include "ravnbok_gui_base/button.hpp"
#include "ravnbok_gui_base/button_group.hpp"
#include "ravnbok_gui_base/choice_dialogue.hpp"
#include "ravnbok_gui_base/place.hpp"
#include "ravnbok_gui_base/platform.hpp"
#include "ravnbok_gui_base/text_words.hpp"
#include "ravnbok_gui_base/widget_factory.hpp"

namespace quorix {
namespace {

// Pastes go through the platform layer, which reads a large text whole where
// FLTK's own reading fails; a double click takes a whole Danish word.
class Note_editor : public Whole_word_text<Fl_Text_Editor> {
public:
  using Whole_word_text::Whole_word_text;

  int handle(int event) override
  {
    if (event == FL_KEYBOARD && is_paste_key()) return paste(Paste_source::clipboard);
    if (event == FL_PUSH && Fl::event_button() == FL_MIDDLE_MOUSE) {
      // The text goes in where the click landed, not where the cursor stood, so the insert
      // position is moved before the paste.
      insert_position(xy_to_position(Fl::event_x(), Fl::event_y(), CURSOR_POS));
      Fl::focus(this);
      return paste(Paste_source::primary_selection);
    }
    return Whole_word_text::handle(event);
  }

private:
  // Reports the event as used whatever came of the paste, so that the editor's own handling does
  // not run as well.
  int paste(Paste_source source)
  {
    paste_or_tell(*this, source);
    return 1;
  }
};

}  // namespace

// Only a reference to the path is kept, so the caller's path must live as long as the dialogue.
Create_note_dialogue::Create_note_dialogue(std::filesystem::path& note_file_)
    : Dialogue_window(u8"Opret notat", true, -1),
      note_file(note_file_),
      cancel_action([this] { hide(); }),
      save_action([this] { save(); })
{
  int const buttons_h = look_and_feel.button_area_height;
  text_editor = add_widget<Note_editor>(inner.x, inner.y, inner.w, inner.h - buttons_h).get();
  text_editor->buffer(&buffer);
  text_editor->wrap_mode(Fl_Text_Display::WRAP_AT_BOUNDS, 0);
  // The editor takes up changes of the window's size; the button row keeps its height.
  resizable(text_editor);
  auto const group = add_widget<Button_group>(inner.x, inner.y + inner.h - buttons_h, inner.w, buttons_h);
  Widget_factory const factory;
  Place place(group.get());
  place.space_down();
  factory.create<Cancel_button>(&place, factory.general(), factory.bh(), &cancel_action);
  factory.create<Button>(&place, factory.general(), factory.bh(), u8"&Gem notat", &save_action, FL_F + 10);
  group->end();
  text_editor->take_focus();
}

// Covers a dialogue destroyed without hide(). After hide() the editor already has no buffer and
// nothing changes.
Create_note_dialogue::~Create_note_dialogue() { text_editor->buffer(nullptr); }

void Create_note_dialogue::hide()
{
  text_editor->buffer(nullptr);
  Dialogue_window::hide();
}

void Create_note_dialogue::save()
{
  // Fl_Text_Buffer::text() returns a copy made with malloc, which the caller must release with
  // free, not delete.
  std::unique_ptr<char, decltype(&std::free)> const raw(buffer.text(), &std::free);
  std::u8string const text = string_to_u8string(raw ? raw.get() : "");
  if (text.empty()) {
    message(u8"Ingen tekst? - Ingen note oprettet");
  } else {
    // Declared outside the try so that the handler can tell whether there is a folder to remove:
    // it is still empty when make_subdir itself failed.
    std::filesystem::path folder;
    try {
      folder = Process_tempdir::make_subdir();
      auto const file = folder / "notat.pdf";
      write_note_pdf(text, file);
      // Assigned only after the write has returned, so a failure leaves the caller's path
      // untouched.
      note_file = file;
    } catch (std::exception const& e) {
      logging::Log_error() << "Create_note_dialogue::save: " << e.what();
      // A note that is not whole is not handed on, and leaves nothing.
      std::error_code ignored;
      if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
      alert(u8"Fejl under oprettelse af notat", e);
    }
  }
  hide();
}

}  // namespace quorix
