/*
 * Runs the dialogue that closes a book into its successor, on books kept in the fixture's home
 * folder. A step is queued with when_shown before run enters the dialogue, because run comes back
 * once the dialogue is gone; the step works the fields and ends it by Enter, Escape or hide.
 * Afterwards the test reads both books: after a refusal or a failure the new one is invalid, the
 * old one is still open and the index holds the old name alone.
 */
#include "ravnbok_gui/shell/book_close_dialogue.hpp"

#include <cerrno>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <FL/Fl.H>
#include <FL/Fl_Input.H>

#include "ravnbok_engine/internal/system_calls.hpp"
#include "tests/ravnbok_gui/shell/shell_test_support.hpp"

using namespace quorix;
using namespace shell_test;

namespace {

// Both the dialogue's title and the text when_shown looks for, so the two have to stay the same
// string.
std::string const title = "Ravnbok - Ravn ApS 2024 - Afslut regnskab";

class Book_close_dialogue_test : public Shell_test {
protected:
  // new_book is filled in by the dialogue and stays invalid unless the closing goes through.
  void run(Book& old_book, Book& new_book)
  {
    run_dialogue<Book_close_dialogue>(user_files, general, temporary, old_book, new_book,
                                      string_to_u8string(title));
  }
};

}  // namespace

TEST_F(Book_close_dialogue_test, ProposesTheNextPeriodAndOkClosesTheBookIntoIt)
{
  auto old_book = closable();
  Book new_book;
  when_shown(title, [](Fl_Window& window) {
    auto& dialogue = dynamic_cast<Book_close_dialogue&>(window);
    EXPECT_EQ(text_of(*dialogue.name_input()), "Ravn ApS 2025");
    EXPECT_EQ(text_of(*dialogue.start_input()), "2025-01-01");
    EXPECT_TRUE(dialogue.start_input()->text_input().readonly());
    EXPECT_EQ(text_of(*dialogue.end_input()), "2025-12-31");
    press_return(dialogue);
  });
  run(old_book, new_book);

  ASSERT_TRUE(new_book.is_valid());
  EXPECT_EQ(new_book.get_book_name(), u8"Ravn ApS 2025");
  EXPECT_EQ(new_book.cget_daybook().size(), 2u);
  EXPECT_TRUE(old_book.is_closed());
}

TEST_F(Book_close_dialogue_test, ABadLastDayOrNameKeepsTheDialogueOpenWithTheFocusOnTheField)
{
  // One old book serves all four cases, since a refused closing has to leave it open and usable.
  auto old_book = closable();
  Book new_book;
  struct Case {
    std::u8string name;
    std::u8string end;
    std::string message;
    // With no_field the focus goes unchecked; it does not say that no field has it.
    enum { no_field, end_field, name_field } focus;
  };
  // The first last day equals the new period's first day, so a period of a single day is refused;
  // the second has month 13. The last name is the old book's own, which is still in the index.
  Case const cases[] = {
      {u8"Ravn ApS 2025", u8"2025-01-01", "Ugyldig slutdato", Case::end_field},
      {u8"Ravn ApS 2025", u8"31-13-2025", "Ugyldig slutdato", Case::end_field},
      {u8"", u8"2025-12-31", "Det nye regnskab skal have et navn", Case::name_field},
      {u8"Ravn ApS 2024", u8"2025-12-31", "Et regnskab med navn\n\"Ravn ApS 2024\"\n findes allerede", Case::no_field}};
  for (auto const& c : cases) {
    SCOPED_TRACE(c.message);
    std::string shown;
    when_shown(title, [&](Fl_Window& window) {
      auto& dialogue = dynamic_cast<Book_close_dialogue&>(window);
      type(*dialogue.name_input(), c.name);
      type(*dialogue.end_input(), c.end);
      // Looked at before Enter: the bad day is coloured while it is typed, not first when it is
      // refused.
      if (c.end == u8"2025-01-01") {
        EXPECT_EQ(dialogue.end_input()->text_input().color(), unsigned(colour::light_red));
      }
      // The answer is queued before Enter, since the error box comes up inside press_return and
      // has to be closed for that call to come back.
      answer_box(as_charptr(Book_close_dialogue::error_title), &shown);
      press_return(dialogue);
      EXPECT_TRUE(dialogue.shown());
      if (c.focus != Case::no_field) {
        auto* const focus = c.focus == Case::end_field ? dialogue.end_input() : dialogue.name_input();
        EXPECT_EQ(Fl::focus(), &focus->text_input());
      }
      press_escape(dialogue);
    });
    run(old_book, new_book);
    EXPECT_EQ(shown, c.message);
    EXPECT_FALSE(new_book.is_valid());
    EXPECT_FALSE(old_book.is_closed());
  }
  EXPECT_EQ(user_files.get_book_names(), std::vector<std::u8string>{u8"Ravn ApS 2024"});
}

TEST_F(Book_close_dialogue_test, ABookThatMayNotBeClosedIsRefusedBeforeTheDialogueShows)
{
  auto old_book = closable();
  // A voucher and a text, with no account or amount, are enough to count as an entry not yet
  // posted.
  Daybook_entry rent;
  rent.voucher = u8"7";
  rent.text = u8"husleje";
  old_book.update_daybook({rent});
  Book new_book;
  EXPECT_THROW_MSG(run(old_book, new_book), std::runtime_error,
                   "Kassekladden indeholder poster, der ikke er bogførte;\n- du skal bogføre posterne eller slette "
                   "dem,\nfør du kan afslutte regnskabet");
  EXPECT_EQ(shown_window(title), nullptr);
}

// Marking the old book closed can fail after the new book was made. The
// close used to report that failure and leave the new book in the index, so
// the next attempt made a second successor; now the new book goes again and
// the dialogue stays open for another try.
TEST_F(Book_close_dialogue_test, AFailureToMarkTheOldBookClosedRemovesTheNewBookAgain)
{
  auto old_book = closable();
  Book new_book;
  // The old book's new master data is being synced: the marking, in the
  // commit that gives the new book its index row.
  auto const marking = [this] {
    return test_support::read_file(home / "1" / "stamdata.csv").find("\"Afsluttet\";\"ja\"") != std::string::npos;
  };
  std::string shown;
  when_shown(title, [&](Fl_Window& window) {
    answer_box(as_charptr(Book_close_dialogue::error_title), &shown);
    {
      // The hook answers 0 to let a call through and an errno to fail it. It fails one fsync, the
      // first after the mark is in the file, so the syncs of the clean-up that follows succeed.
      // The inner block takes the hook away before the checks.
      system_calls::scoped_fault_hook hook([&, failed = false](system_calls::call c) mutable {
        if (failed || c != system_calls::call::fsync || !marking()) return 0;
        failed = true;
        return EIO;
      });
      press_return(window);
    }
    EXPECT_TRUE(window.shown());
    window.hide();
  });
  run(old_book, new_book);

  EXPECT_NE(shown.find("stamdata.csv"), std::string::npos) << shown;
  // The old book lies in folder 1; the successor would have had folder 2.
  EXPECT_FALSE(std::filesystem::exists(home / "2"));
  EXPECT_FALSE(new_book.is_valid());
  EXPECT_FALSE(old_book.is_closed());
  EXPECT_EQ(user_files.get_book_names(), std::vector<std::u8string>{u8"Ravn ApS 2024"});
}
