// The daybook view in a window of its own over the daybook tests' small
// book, with what its tests share: typing into the grid as keys do, reading
// cells and the balance line, and answering the message boxes it raises.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <FL/Fl.H>
#include <FL/Fl_Text_Buffer.H>
#include <FL/Fl_Text_Display.H>

#include "ravnbok_gui/daybook/daybook_panel.hpp"
#include "ravnbok_gui/daybook/daybook_panel_context.hpp"
#include "ravnbok_gui/daybook/daybook_table.hpp"
#include "ravnbok_gui_base/line_display.hpp"
#include "ravnbok_gui_base/window.hpp"
#include "tests/ravnbok_gui/daybook/daybook_test_book.hpp"
#include "tests/ravnbok_gui/shell/backup_window.hpp"
#include "tests/ravnbok_gui/shell/shell_test_support.hpp"
#include "tests/support_gui/gui_test.hpp"

namespace quorix::daybook_test {

inline std::string text_of(Fl_Text_Display const& display)
{
  std::unique_ptr<char, decltype(&std::free)> const text(display.buffer()->text(), &std::free);
  return text.get();
}

class Daybook_panel_test : public test_support::Gui_test {
protected:
  Daybook_panel& make()
  {
    // As the main window does on a small screen: no larger than the screen.
    auto& window = make_window<quorix::Window>(std::min(look_and_feel.panel_width, Fl::w()),
                                               std::min(look_and_feel.panel_height, Fl::h()), u8"Kassekladde");
    Daybook_requests requests{
        .show_daybook = [this] { requested.push_back("kassekladde"); },
        .show_specific_account = [this](Account_number a) { requested.push_back("konto " + a.to_string()); },
    };
    panel = new Daybook_panel(requests, book, test_book.temporary, context);
    window.end();
    show(window);
    panel->get_table()->take_focus();
    pump();
    return *panel;
  }

  Fl_Window& window() { return *panel->window(); }
  Daybook_table& table() { return *panel->get_table(); }
  std::string balance_line() { return u8string_to_string(panel->balance_display()->get_value()); }

  // Types the text into the cursor's cell as keys do, then Tab.
  void type(std::string const& text)
  {
    for (std::size_t i = 0; i < text.size();) {
      auto const c = static_cast<unsigned char>(text[i]);
      std::size_t const length = c < 0x80 ? 1 : c < 0xe0 ? 2 : 3;
      press_key(window(), c < 0x80 ? c : 0, 0, text.substr(i, length));
      i += length;
    }
    press_tab(window());
  }

  std::string cell_text(long row, long column) { return u8string_to_string(table().get_canonical(row, column, true)); }

  // Every message box that comes up is noted as "title: text" and answered
  // by the next step of the script.
  void answer_boxes(std::vector<std::function<void(Fl_Window&)>> script)
  {
    Fl::add_timeout(0.02, backup_window::try_boxes_step,
                    new backup_window::Boxes_step{
                        [this, script = std::move(script), next = std::size_t{0}](Fl_Window& box) mutable {
                          boxes.push_back(std::string(box.label()) + ": " + shell_test::shown_text(box));
                          script[next++](box);
                          return next == script.size();
                        },
                        std::chrono::steady_clock::now() + std::chrono::seconds(30)});
  }
  static void press_return_on(Fl_Window& box) { press_return(box); }
  static void press_escape_on(Fl_Window& box) { press_escape(box); }

  Test_book test_book;
  Book& book = test_book.book;
  Daybook_panel_context context;
  Daybook_panel* panel = nullptr;
  std::vector<std::string> requested;
  std::vector<std::string> boxes;
};

}  // namespace quorix::daybook_test
