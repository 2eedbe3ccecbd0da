// The voucher files dialogue and the note editor at the normal and the
// largest zoom: nothing outside its window, overlapping or clipped, and a
// screenshot of each to look at.
#include <string>

#include <gtest/gtest.h>
#include <FL/Fl_Text_Buffer.H>
#include <FL/Fl_Text_Editor.H>
#include <FL/Fl_Window.H>

#include "ravnbok_engine/process_tempdir.hpp"
#include "ravnbok_gui/daybook/create_note_dialogue.hpp"
#include "ravnbok_gui/daybook/daybook_vouchers_dialogue.hpp"
#include "tests/ravnbok_engine/voucher_fixtures.hpp"
#include "tests/ravnbok_gui/daybook/daybook_test_book.hpp"
#include "tests/ravnbok_gui/shell/layout_check.hpp"
#include "tests/support_gui/gui_test.hpp"

using namespace quorix;

namespace {

// The parameter is the zoom factor that SetUp passes to use_program_look_and_feel, so it is in
// force before a test body opens a dialogue.
class Voucher_files_layout_test : public test_support::Gui_test, public testing::WithParamInterface<double> {
protected:
  void SetUp() override
  {
    Gui_test::SetUp();
    test_support::use_program_look_and_feel(GetParam());
  }

  // Only registers a handler, so it has to be called before the run_dialogue that opens the window
  // with this title.
  void look_at(std::string const& title, std::string const& name)
  {
    // The name is captured by value because the handler runs after this call has returned.
    when_shown(title, [name](Fl_Window& window) {
      shell_test::expect_laid_out(window);
      shell_test::expect_inside_main_window(window);
      // Moved only after the check against the main window, which therefore sees the dialogue
      // where it was opened.
      window.position(0, 0);
      screenshot(window, name);
      window.hide();
    });
  }

  // Members are destroyed in reverse order, so the files go first and the book last.
  daybook_test::Test_book test_book;
  Process_tempdir process_tempdir{u8"ravnbok-temp-"};
  test_support::Temp_dir files;
};

}  // namespace

TEST_P(Voucher_files_layout_test, TheDialoguesFitAndShowEverything)
{
  // Only the first element spells out std::pair; the element type is deduced from it and the other
  // braces convert to it.
  for (auto const& [number, name] : {std::pair{"12", "Kvittering for kaffe og wienerbrød.pdf"},
                                     {"", "scan af bon fra Ærø.jpg"}, {"F7", "faktura.pdf"}}) {
    // The file has to exist before its path is handed to the book. All three get the same PDF
    // bytes, even the one named .jpg.
    test_support::write_file(files / name, voucher_fixtures::pdf_bytes);
    test_book.book.add_daybook_voucher(Transaction_or_invoice_number(std::string(number)), files / name);
  }
  look_at("Ravnbok - Ravn ApS 2024 - Bilagsfiler hørende til kassekladden", "voucher-files");
  run_dialogue<Daybook_vouchers_dialogue>(test_book.book);

  std::filesystem::path note;
  // Registered ahead of look_at for the same title, so that the long text is meant to be in place
  // when the layout is checked. This handler leaves the window open; the one from look_at hides
  // it.
  when_shown("Opret notat", [](Fl_Window& window) {
    dynamic_cast<Create_note_dialogue&>(window).editor().buffer()->text(
        "Kaffe og wienerbrød til mødet på Ærø, betalt kontant; der blev ikke givet nogen bon, og beløbet er "
        "derfor bogført på dette notat, som er skrevet så langt, at det må brydes over flere linjer i vinduet.\n\n"
        "Bo Ravn");
  });
  look_at("Opret notat", "note");
  run_dialogue<Create_note_dialogue>(note);
}

// Each value gives a separate run with a fresh fixture and book.
INSTANTIATE_TEST_SUITE_P(Zoom, Voucher_files_layout_test, testing::Values(1.0, 1.4));
