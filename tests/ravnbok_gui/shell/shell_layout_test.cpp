// Every dialogue and the master data view at the smallest readable and the
// largest zoom: nothing outside its window, overlapping or clipped, and a
// screenshot of each to look at.
#include <filesystem>

#include <gtest/gtest.h>
#include <FL/Fl_Window.H>

#include "ravnbok_gui/shell/book_close_dialogue.hpp"
#include "ravnbok_gui/shell/debtor_activation_dialogue.hpp"
#include "ravnbok_gui/shell/edit_autobackup_dialogue.hpp"
#include "ravnbok_gui/shell/edit_company_information_dialogue.hpp"
#include "ravnbok_gui/shell/edit_settings_dialogue.hpp"
#include "ravnbok_gui/shell/edit_zoom_level_dialogue.hpp"
#include "ravnbok_gui/shell/help_about_dialogue.hpp"
#include "ravnbok_gui/shell/metadata_panel.hpp"
#include "ravnbok_gui/shell/new_book_dialogue.hpp"
#include "tests/ravnbok_gui/shell/installation.hpp"
#include "tests/ravnbok_gui/shell/layout_check.hpp"
#include "tests/ravnbok_gui/shell/shell_test_support.hpp"

using namespace quorix;
using namespace shell_test;

namespace {

// Runs each form once per zoom, with books made by the shared shell fixture. For a dialogue,
// look_at first registers a callback for the window title, and run_dialogue then opens the form
// and blocks until that callback has checked, photographed and hidden it. The master data panel
// has no loop of its own, so its test puts it in a plain window and checks it directly.
class Shell_layout_test : public Shell_test, public testing::WithParamInterface<double> {
protected:
  void SetUp() override
  {
    Shell_test::SetUp();
    // The zoom must be set before a test body builds a form or reads look_and_feel.panel_width.
    test_support::use_program_look_and_feel(GetParam());
  }

  // The dialogue's form judged and photographed, then closed.
  void look_at(std::string const& title, std::string const& name)
  {
    // The name is captured by value because the callback runs after look_at has returned.
    when_shown(title, [name](Fl_Window& window) {
      SCOPED_TRACE(name);
      expect_laid_out(window);
      expect_inside_main_window(window);
      photograph(window, name);
      // Hiding the window ends the dialogue's loop; without it run_dialogue would not return.
      window.hide();
    });
  }

  // Only what fits the virtual screen can be photographed; the widest forms
  // at the largest zoom do not fit its 1280 pixels.
  static void photograph(Fl_Window& window, std::string const& name)
  {
    // Moved to the corner so that a form as large as the screen still fits on it. This comes after
    // the position check in look_at, which would otherwise judge the moved window.
    window.position(0, 0);
    pump();
    if (window.w() <= Fl::w() && window.h() <= Fl::h()) screenshot(window, name);
  }

  Book full_book()
  {
    auto book = create(u8"Ravn ApS 2024", true);
    auto information = complete_company_information();
    // The doubled backslash stores a backslash and an n, not a line break.
    information[Company_information::greeting_key] = u8"Med venlig hilsen\\nBo Ravn";
    book.update_company_information(information);
    return book;
  }
};

}  // namespace

TEST_P(Shell_layout_test, DialoguesFitAndShowEverything)
{
  auto old_book = full_book();
  Book new_book;
  look_at("Ravnbok - Ravn ApS 2024 - Afslut regnskab", "book-close");
  run_dialogue<Book_close_dialogue>(user_files, general, temporary, old_book, new_book,
                                    u8"Ravnbok - Ravn ApS 2024 - Afslut regnskab");

  look_at("Ravnbok - Redigér faste fakturadata - Ravn ApS 2024", "company");
  run_dialogue<Edit_company_information_dialogue>(old_book);

  look_at("Ravnbok - midlertidige indstillinger", "settings");
  run_dialogue<Edit_settings_dialogue>(general, temporary);

  user_files.set_autoback_directory(home.path());
  look_at("Ravnbok - opsætning af automatisk sikkerhedskopiering", "autobackup");
  run_dialogue<Edit_autobackup_dialogue>(user_files);

  look_at("Ravnbok - Større/mindre tekst", "zoom");
  run_dialogue<Edit_zoom_level_dialogue>();

  test_support::Temp_dir folder;
  // The copy lives in folder, which is declared first and so outlasts both dialogues that use the
  // installation.
  auto const installation = copied_installation(folder.path());
  look_at("Ravnbok - Om Ravnbok", "about");
  run_dialogue<Help_about_dialogue>(installation);

  Book created;
  look_at(as_charptr(New_book_dialogue::title), "new-book");
  run_dialogue<New_book_dialogue>(installation, general, temporary, user_files, created, Book_name_chooser());

  // Created without the debtor flag, unlike full_book, so there is still something to activate.
  auto plain = create(u8"Krage ApS 2024");
  look_at("Ravnbok - Krage ApS 2024 - Aktivér debitorregnskab", "debtor-activation");
  run_debtor_activation_dialogue(plain, u8"Ravnbok - Krage ApS 2024 - Aktivér debitorregnskab");
}

TEST_P(Shell_layout_test, MasterDataViewFitsAndShowsEverything)
{
  auto book = full_book();
  book.set_closed();
  auto& window = make_window<Fl_Window>(look_and_feel.panel_width, look_and_feel.panel_height, "Stamdata");
  // The window is still the current FLTK group, so it adopts the panel and deletes it.
  auto* const panel = new Metadata_panel(book, true);
  window.end();
  show(window);
  expect_laid_out(*panel);
  photograph(window, "metadata");
}

// Each test runs twice, at 1.0 and at 1.4.
INSTANTIATE_TEST_SUITE_P(Zoom, Shell_layout_test, testing::Values(1.0, 1.4));
