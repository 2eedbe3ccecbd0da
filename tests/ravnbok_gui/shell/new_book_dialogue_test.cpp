/*
 * Runs the dialogue for a new book in its real window and checks the book it hands back, the files
 * on disk and the list of book names. A test first registers with when_shown what to do once the
 * window appears, then calls run, which opens the dialogue and returns after it has closed. The
 * registration must therefore come before run and the checks of the result after it. A chooser
 * callback in the fixture records the book names offered and answers with whatever the test has
 * put in chosen.
 */
#include "ravnbok_gui/shell/new_book_dialogue.hpp"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <FL/Fl.H>
#include <FL/Fl_Input.H>

#include "quorix/u8path.hpp"
#include "ravnbok_engine/book_paths.hpp"
#include "ravnbok_engine/fingerprint_protected_file.hpp"
#include "ravnbok_engine/ravnbok_installation_files.hpp"
#include "tests/ravnbok_gui/shell/installation.hpp"
#include "tests/ravnbok_gui/shell/shell_test_support.hpp"
#include "tests/support_gui/file_chooser_driver.hpp"

using namespace quorix;
using namespace shell_test;

namespace {

namespace fs = std::filesystem;
std::string const title = "Opret nyt regnskab";

class New_book_dialogue_test : public Shell_test {
protected:
  // The book comes back through result: valid when the form was accepted, invalid after Escape
  // even if it held a book beforehand.
  void run(Book& result)
  {
    run_dialogue<New_book_dialogue>(installation, general, temporary, user_files, result, chooser);
  }

  // Types the three fields as a user would. The default days form a valid period, so a test needs
  // to name only what matters to it.
  void fill(New_book_dialogue& dialogue, std::u8string const& name, std::u8string const& first = u8"2025-01-01",
            std::u8string const& last = u8"2025-12-31")
  {
    type(*dialogue.name_input(), name);
    type(*dialogue.start_input(), first);
    type(*dialogue.end_input(), last);
  }

  // Must stay declared before installation: members are initialised in order of declaration, and
  // installation is copied into this directory. Destruction runs the other way round.
  test_support::Temp_dir program;
  Ravnbok_installation_files installation = copied_installation(program.path());
  std::vector<std::u8string> offered;
  std::u8string chosen;
  // Reads chosen at the moment of the call, so a test can change the answer between two presses of
  // Return. An empty name means that the user cancelled.
  Book_name_chooser chooser = [this](std::u8string const& question, std::vector<std::u8string> const& names) {
    EXPECT_EQ(question, u8"Hvilket regnskab skal kontoplan kopieres fra?");
    offered = names;
    return chosen;
  };
};

// Binary mode keeps line endings as they are, so comparing two results compares the files byte for
// byte.
std::string file_text(fs::path const& file)
{
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace

TEST_F(New_book_dialogue_test, OkCreatesTheBookWithEveryFileUnderItsChecksum)
{
  Book result;
  when_shown(title, [&](Fl_Window& window) {
    auto& dialogue = dynamic_cast<New_book_dialogue&>(window);
    auto const& choice = *dialogue.layout_input();
    // FLTK counts the terminating empty item in size(). The last real entry, the user's own file,
    // is thus at size() - 2 and the copy of a book at size() - 3. The assertion keeps both indices
    // from going below zero.
    ASSERT_GE(choice.size(), 3);
    EXPECT_EQ(choice.value(), 0);
    EXPECT_STREQ(choice.menu()[choice.size() - 3].label(), "-- Kopiér kontoplan fra et eksisterende regnskab --");
    EXPECT_STREQ(choice.menu()[choice.size() - 2].label(),
                 "-- Indlæs egen kontoplan fra fil (LÆS VEJLEDNINGEN FØRST!) --");
    // The blanks around the name are deliberate: the book is expected to be called "Ravn ApS 2025"
    // without them.
    fill(dialogue, u8"  Ravn ApS 2025 ");
    screenshot(dialogue, "filled");
    press_return(dialogue);
  });
  run(result);

  // An assertion rather than an expectation, since everything below uses the book.
  ASSERT_TRUE(result.is_valid());
  EXPECT_EQ(result.get_book_name(), u8"Ravn ApS 2025");
  EXPECT_EQ(result.get_date_from(), Simple_date(2025, 1, 1));
  EXPECT_EQ(result.get_date_to(), Simple_date(2025, 12, 31));
  EXPECT_TRUE(result.cget_daybook().empty());
  EXPECT_FALSE(result.debtor_accounting_is_used());
  EXPECT_EQ(user_files.get_book_names(), std::vector<std::u8string>{u8"Ravn ApS 2025"});
  auto const folder = result.cget_owner().get_book_folder();
  int data_files = 0;
  for (auto const& entry : fs::directory_iterator(folder)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".csv") continue;
    ++data_files;
    EXPECT_TRUE(file_fingerprint::validate_fingerprint(entry.path(), false)) << entry.path();
  }
  // A lower bound, so that the loop can't pass merely because it found no files to check.
  EXPECT_GE(data_files, 13);
  // The form was left on entry 0, so the new book must hold the first installed chart. The two are
  // compared as parsed charts, not as bytes.
  auto const first_chart = installation.layout_dir_path() / u8path(Available_layouts(installation).names().front());
  EXPECT_TRUE(Layout(Book_paths(folder).layout()) == Layout(first_chart));
}

TEST_F(New_book_dialogue_test, ARefusedFormStaysOpenWithTheFocusOnTheField)
{
  // One byte above the longest name that is accepted, which is 100.
  std::u8string const too_long(101, u8'x');
  create(u8"Ravn ApS 2024");
  struct Case {
    std::u8string name, first, last;
    std::string message;
    int focus;  // 0 name, 1 first day, 2 last day, -1 none
  };
  // The first case has every field empty yet reports only the name, which is checked first. The
  // last case collides with the book created above; its -1 means that the focus is not checked.
  Case const cases[] = {
      {u8"", u8"", u8"", "Regnskabet skal have et navn", 0},
      {too_long, u8"2025-01-01", u8"2025-12-31",
       "Regnskabets navn er temmelig langt - brug venligst et kortere navn", 0},
      {u8"Ny", u8"ikke en dato", u8"2025-12-31", "Ugyldig startdato", 1},
      {u8"Ny", u8"2025-01-01", u8"32-01-2025", "Ugyldig slutdato", 2},
      {u8"Ny", u8"2025-01-01", u8"2025-01-01", "Slutdato skal være senere end startdato", 2},
      {u8"Ravn ApS 2024", u8"2025-01-01", u8"2025-12-31",
       "Et regnskab med navn\n\"Ravn ApS 2024\"\n findes allerede", -1},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.message);
    Book result;
    std::string shown;
    when_shown(title, [&](Fl_Window& window) {
      auto& dialogue = dynamic_cast<New_book_dialogue&>(window);
      fill(dialogue, c.name, c.first, c.last);
      // Picks out the case with the same day twice. The first case has equal days too, but they
      // are empty and so don't count.
      if (c.first == c.last && !c.first.empty()) {
        // Typing such a period already marks both days.
        EXPECT_EQ(dialogue.start_input()->text_input().color(), unsigned(colour::light_red));
        EXPECT_EQ(dialogue.end_input()->text_input().color(), unsigned(colour::light_red));
        screenshot(dialogue, "same-days");
      }
      // Has to be registered before Return is pressed, because the error box opens while that key
      // is being handled.
      answer_box(as_charptr(New_book_dialogue::error_title), &shown);
      press_return(dialogue);
      EXPECT_TRUE(dialogue.shown());
      // In the order of Case::focus, which is used as the index.
      Fl_Widget const* const fields[] = {&dialogue.name_input()->text_input(), &dialogue.start_input()->text_input(),
                                         &dialogue.end_input()->text_input()};
      if (c.focus >= 0) {
        EXPECT_EQ(Fl::focus(), fields[c.focus]);
      }
      EXPECT_EQ(text_of(*dialogue.name_input()), u8string_to_string(c.name)) << "the input stays";
      // The refused form is still open, and run returns only when it closes.
      press_escape(dialogue);
    });
    run(result);
    EXPECT_EQ(shown, c.message);
    EXPECT_FALSE(result.is_valid());
  }
  EXPECT_EQ(user_files.get_book_names(), std::vector<std::u8string>{u8"Ravn ApS 2024"});
}

TEST_F(New_book_dialogue_test, TheChartIsCopiedFromAnotherBookWhichStaysAsItWas)
{
  create(u8"Ravn ApS 2024");
  auto const source = Book_paths(user_files.get_book(u8"Ravn ApS 2024").get_book_folder()).layout();
  std::string const before = file_text(source);
  Book result;
  when_shown(title, [&](Fl_Window& window) {
    auto& dialogue = dynamic_cast<New_book_dialogue&>(window);
    fill(dialogue, u8"Ravn ApS 2025");
    // The entry for copying the chart of an existing book.
    dialogue.layout_input()->value(dialogue.layout_input()->size() - 3);
    // Cancelling the choice leaves the form open without a word.
    chosen.clear();
    press_return(dialogue);
    EXPECT_TRUE(dialogue.shown());
    EXPECT_EQ(offered, std::vector<std::u8string>{u8"Ravn ApS 2024"});
    // The same open form is submitted again, now with an answer from the chooser, so the cancelled
    // attempt must not have spoiled it.
    chosen = u8"Ravn ApS 2024";
    press_return(dialogue);
  });
  run(result);
  ASSERT_TRUE(result.is_valid());
  // The source is compared by its bytes, since it must not even be rewritten in another form. The
  // copy only has to hold the same chart.
  EXPECT_EQ(file_text(source), before);
  EXPECT_TRUE(Layout(Book_paths(result.cget_owner().get_book_folder()).layout()) == Layout(source));
  EXPECT_TRUE(Layout(source) == book_edit_fixture::chart());
}

TEST_F(New_book_dialogue_test, CancelLeavesNoBook)
{
  // Starts out with a valid book, so the check after run shows that cancelling empties the result
  // and doesn't just leave it untouched.
  Book result = create();
  when_shown(title, [&](Fl_Window& window) {
    fill(dynamic_cast<New_book_dialogue&>(window), u8"Ny");
    press_escape(window);
  });
  run(result);
  EXPECT_FALSE(result.is_valid());
  EXPECT_EQ(user_files.get_book_names(), std::vector<std::u8string>{u8"Ravn ApS 2024"});
}

TEST_F(New_book_dialogue_test, AChartFileOfTheUsersOwnIsReadAndABadOneRefused)
{
  test_support::Temp_dir files;
  auto const own = files / "egen kontoplan.csv";
  auto const bad = files / "ikke en kontoplan.csv";
  test_support::write_file(own, std::string(book_edit_fixture::chart_text));
  // The lone quotation mark is on the second line, and the error text is expected to name that
  // line.
  test_support::write_file(bad, "ikke;en;kontoplan\n\"\n");
  Book result;
  std::string shown;
  when_shown(title, [&](Fl_Window& window) {
    auto& dialogue = dynamic_cast<New_book_dialogue&>(window);
    fill(dialogue, u8"Ravn ApS 2025");
    // The entry for a chart read from the user's own file.
    dialogue.layout_input()->value(dialogue.layout_input()->size() - 2);
    // A cancelled chooser leaves the form open without a word.
    when_shown("Vælg egen kontoplan", [](Fl_Window& chooser) { test_support::cancel_chooser(chooser); });
    press_return(dialogue);
    EXPECT_TRUE(dialogue.shown());
    // Cancelling the chooser is not an error, so no error box may be open.
    EXPECT_EQ(shown_window(as_charptr(New_book_dialogue::error_title)), nullptr);

    // Every Return opens the chooser anew and needs its own registration: first cancelled, then
    // the bad file, then the good one, all in the same open form.
    when_shown("Vælg egen kontoplan", [&](Fl_Window& chooser) { test_support::choose_in_chooser(chooser, bad); });
    answer_box(as_charptr(New_book_dialogue::error_title), &shown);
    press_return(dialogue);
    EXPECT_TRUE(dialogue.shown());

    when_shown("Vælg egen kontoplan", [&](Fl_Window& chooser) { test_support::choose_in_chooser(chooser, own); });
    press_return(dialogue);
  });
  run(result);
  EXPECT_NE(shown.find("linje 2"), std::string::npos) << shown;
  ASSERT_TRUE(result.is_valid());
  EXPECT_TRUE(Layout(Book_paths(result.cget_owner().get_book_folder()).layout()) == book_edit_fixture::chart());
  EXPECT_EQ(user_files.get_book_names(), std::vector<std::u8string>{u8"Ravn ApS 2025"});
}
