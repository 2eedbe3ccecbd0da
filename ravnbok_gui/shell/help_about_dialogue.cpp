/*
 * Builds two complete texts from installation files, keeps each in its own FLTK text buffer, and
 * lets one text display point at either of them. The constructor reads the files, lays out the
 * display above a row of buttons and shows the first text. The buttons then only change which
 * buffer the display uses, so no file is read again. Hiding or destroying the box detaches the
 * buffer.
 */
#include "ravnbok_gui/shell/help_about_dialogue.hpp"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <FL/Fl_Text_Display.H>

#include "quorix/logging.hpp"
#include "quorix/u8string.hpp"
#include "ravnbok_engine/ravnbok_installation_files.hpp"
#include "ravnbok_gui_base/button.hpp"
#include "ravnbok_gui_base/button_group.hpp"
#include "ravnbok_gui_base/place.hpp"
#include "ravnbok_gui_base/text_words.hpp"
#include "ravnbok_gui_base/widget_factory.hpp"

namespace quorix {
namespace {

std::string const separator = "\n-----------\n\n";

// The whole file; nothing for one that is missing or cannot be read. Each
// file stands alone, so an empty terms file does not hide the libraries'
// notices after it.
std::string file_text(std::filesystem::path const& path)
{
  std::ifstream in(path, std::ios::binary);
  std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // A failed open sets the fail bit without the end-of-file bit and is logged. The iterators read
  // the stream's buffer directly and leave those bits alone, so a file that opens but is empty
  // gives no warning.
  if (!in && !in.eof()) logging::Log_warning() << "about box: " << path << " could not be read";
  return text;
}

}  // namespace

Help_about_dialogue::Help_about_dialogue(Ravnbok_installation_files const& installation_files)
    : Dialogue_window(u8"Ravnbok - Om Ravnbok", true, -1),
      about_action([this] { about(); }),
      history_action([this] { history(); }),
      close_action([this] { hide(); })
{
  logging::Log_trace() << "Help_about_dialogue " << __FILE__ << ":" << __LINE__;
  std::string const heading = u8string_to_string(installation_files.get_version_information_string()) +
                              "Find opdateringer på https://www.ravnbok.dk\n" + "\n" +
                              as_charptr(u8"Fejl i Ravnbok er omhyggeligt håndkodede og er skabt helt uden "
                                         u8"anvendelse af AI-teknologi\n") +
                              "\n" + separator;
  // The heading already ends in a separator, so an empty licence text leaves two in a row before
  // the notices.
  std::string const about_text = heading + file_text(installation_files.Ravnbok_licence_path()) + separator +
                                 file_text(installation_files.third_party_licences_path());
  std::string const history_text = heading + file_text(installation_files.version_history_path());
  // The buffer copies the text, so the local strings may go when the constructor ends.
  about_buffer.text(about_text.c_str());
  history_buffer.text(history_text.c_str());

  Widget_factory const factory;
  Place place;
  int const text_height = inner.h - look_and_feel.button_area_height;
  text_display = factory.create<Whole_word_text<Fl_Text_Display>>(place.x, place.y, inner.w, text_height);
  // Makes the parent the current group again; otherwise FLTK could put the widgets made next
  // inside the display.
  text_display->end();
  place.down_nospacing(text_height);
  auto const buttons = factory.create<Button_group>(place.x, place.y, inner.w, look_and_feel.button_area_height);
  Place in_buttons;
  // The button gets the address of a member, which is still there after the constructor returns.
  factory.create<Button>(&in_buttons, factory.general(), factory.bh(), u8"Om Ravnbok", &about_action);
  factory.create<Button>(&in_buttons, factory.general(), factory.bh(), u8"Versionshistorik", &history_action);
  factory.create<OK_button>(&in_buttons, factory.general(), factory.bh(), &close_action);
  buttons->end();
  // Extra height goes to the text; the button row keeps its own.
  resizable(text_display);
  end();
  about();
}

Help_about_dialogue::~Help_about_dialogue()
{
  // For a box destroyed without hide(); after hide() it changes nothing.
  if (text_display) text_display->buffer(nullptr);
}

void Help_about_dialogue::about() { text_display->buffer(&about_buffer); }

void Help_about_dialogue::history() { text_display->buffer(&history_buffer); }

void Help_about_dialogue::hide()
{
  // The display stays without a buffer until about() or history() is called again.
  text_display->buffer(nullptr);
  Dialogue_window::hide();
}

}  // namespace quorix
