/*
 * Commits edited copies of a book's settings back to the book and checks what was applied. The
 * commit tests take a Metadata_settings from a book, change fields on a copy and call
 * commit_changed_with_respect_to with the earlier copy, the book and a question function. The
 * return value, the book's getters and its journal then show the outcome. Scripted_questions takes
 * the place of the message box, so a test both picks the answers and sees what was asked. The
 * other tests cover validity and the plain-text printout.
 */
#include "ravnbok_gui/shell/metadata_settings.hpp"

#include <string>

#include <gtest/gtest.h>

#include "ravnbok_engine/book.hpp"
#include "tests/ravnbok_engine/book_edit_fixture.hpp"
#include "tests/ravnbok_gui/scripted_questions.hpp"

using namespace quorix;
using namespace quorix::book_edit_fixture;

namespace {

class Metadata_settings_test : public Book_edit_test {
protected:
  // Keeps the journal texts about the name or the write protection, in journal order, so that
  // other entries don't disturb the comparison. The second search word lacks its first letter on
  // purpose: it then matches the word with a capital as well as a small s.
  std::vector<std::u8string> comments(Book const& book)
  {
    std::vector<std::u8string> texts;
    for (auto const& entry : book.cget_journal().get_all_entries())
      if (entry.text.find(u8"navn") != std::u8string::npos || entry.text.find(u8"krivebeskyt") != std::u8string::npos)
        texts.push_back(entry.text);
    return texts;
  }
};

std::u8string const lift_question =
    u8"Du er i gang med at ophæve skrivebeskyttelsen af regnskabet\nEr du helt sikker på, det er meningen?";

}  // namespace

TEST_F(Metadata_settings_test, WriteProtectionIsLiftedFirstAfterTheQuestionAndSetLast)
{
  auto book = create();
  Metadata_settings const old(book);
  // No answers are scripted, since protecting a book must not ask. The empty asked list below
  // confirms it.
  test::Scripted_questions none;

  // Protecting and renaming together: the rename comes first, or it would
  // be refused.
  auto edited = old;
  edited.name = u8"Ravn ApS 2024 B";
  edited.write_protected = true;
  EXPECT_TRUE(edited.commit_changed_with_respect_to(old, book, none.function()));
  EXPECT_EQ(book.get_book_name(), u8"Ravn ApS 2024 B");
  EXPECT_TRUE(book.is_read_only());
  EXPECT_TRUE(none.asked.empty());

  // Lifting it together with a new name asks; "Nej! (Esc)" applies nothing.
  Metadata_settings const protected_book(book);
  // The baseline is the book as it now is, protected. Measured against old, which was unprotected,
  // setting write_protected to false would be no change at all.
  edited = protected_book;
  edited.name = u8"Ravn ApS 2024 C";
  edited.write_protected = false;
  // An answer is the button's place counted from one: 1 is the refusal, and the 2 further down is
  // the second button, which lifts the protection.
  test::Scripted_questions no({1});
  EXPECT_FALSE(edited.commit_changed_with_respect_to(protected_book, book, no.function()));
  ASSERT_EQ(no.asked.size(), 1u);
  EXPECT_EQ(no.asked[0], (test::Asked{lift_question, {u8"Nej! (Esc)", u8"Ja, &fjern skrivebeskyttelsen", u8""}}));
  // The refusal holds back the rename as well, not only the lifting.
  EXPECT_EQ(book.get_book_name(), u8"Ravn ApS 2024 B");
  EXPECT_TRUE(book.is_read_only());

  test::Scripted_questions yes({2});
  EXPECT_TRUE(edited.commit_changed_with_respect_to(protected_book, book, yes.function()));
  EXPECT_EQ(book.get_book_name(), u8"Ravn ApS 2024 C");
  EXPECT_FALSE(book.is_read_only());
  // The journal shows the two opposite orders: rename then protect, and later lift then rename.
  // The attempt answered with no, which lies between them, has left no entry.
  EXPECT_EQ(comments(book), (std::vector<std::u8string>{u8"Regnskabets navn ændret fra 'Ravn ApS 2024' til 'Ravn ApS 2024 B'",
                                                        u8"Skrivebeskyttet", u8"Skrivebeskyttelse ophævet",
                                                        u8"Regnskabets navn ændret fra 'Ravn ApS 2024 B' til 'Ravn ApS 2024 C'"}));
}

TEST_F(Metadata_settings_test, PeriodAndInvoiceNumberChangeThroughTheBookAndARefusalChangesNothing)
{
  auto book = create(u8"Ravn ApS 2024", true);
  Metadata_settings const old(book);
  test::Scripted_questions none;
  auto edited = old;
  edited.end = Simple_date(2025, 6, 30);
  edited.next_invoice_number = Invoice_number(100);
  EXPECT_FALSE(old == edited);
  EXPECT_TRUE(edited.commit_changed_with_respect_to(old, book, none.function()));
  EXPECT_EQ(book.get_date_to(), Simple_date(2025, 6, 30));
  EXPECT_EQ(book.get_next_invoice_number(), Invoice_number(100));
  // Against a snapshot taken after the commit nothing differs, so the result is false. False
  // therefore means that nothing was applied, whether there was nothing to do or the user said no;
  // a refused value throws instead.
  EXPECT_FALSE(edited.commit_changed_with_respect_to(Metadata_settings(book), book, none.function()));

  // A refused period keeps the new name and number out of the book too.
  Metadata_settings const now(book);
  edited = now;
  edited.name = u8"Ravn ApS 2024-25";
  // The end now lies one day before the start of 2024-01-01. The name and the number are valid in
  // themselves, so only the period can cause the refusal.
  edited.end = Simple_date(2023, 12, 31);
  edited.next_invoice_number = Invoice_number(200);
  EXPECT_THROW_MSG(edited.commit_changed_with_respect_to(now, book, none.function()), std::runtime_error,
                   "Slutdato for regnskabet skal være senere end startdato");
  EXPECT_EQ(Metadata_settings(book), now);
  // The name under which the user's files list the book must be unchanged too, not just the name
  // the book itself reports.
  EXPECT_EQ(user_files.get_book_names(), std::vector<std::u8string>{u8"Ravn ApS 2024"});
}

TEST_F(Metadata_settings_test, ValidityAsksForAnInvoiceNumberOnlyWithDebtorAccounting)
{
  auto plain = create();
  auto debtor = create(u8"Krage ApS 2024", true);
  Metadata_settings settings(plain);
  // A default-constructed number counts as missing. The same settings are then judged against both
  // books, so only the book's use of debtor accounting makes the difference.
  settings.next_invoice_number = Invoice_number();
  EXPECT_TRUE(settings.is_valid(plain));
  EXPECT_FALSE(settings.is_valid(debtor));
  // Each fault is mended before the next is made, so that every refusal below has a single cause.
  settings.next_invoice_number = Invoice_number(1);
  settings.start = Simple_date();
  EXPECT_FALSE(settings.is_valid(plain));
  settings.start = Simple_date(2024, 1, 1);
  settings.name.clear();
  EXPECT_FALSE(settings.is_valid(plain));
}

TEST_F(Metadata_settings_test, ThePrintoutPutsTheValuesInColumnThirty)
{
  auto book = create(u8"Ravn ApS 2024", true);
  book.set_closed();
  book.set_read_only(true);
  // Taken from the book, because the time of the last update differs from run to run.
  auto const updated = book.get_last_update_time().iso();
  // Labels are filled up with blanks to 29 characters, so "Regnskabsnavn:" with its 14 gets 15
  // blanks. A backup that was never made keeps its label and the blanks, with no value after them.
  std::string const expected = "\n"
                               "Regnskabsnavn:               Ravn ApS 2024\n"
                               "Startdato:                   2024-01-01\n"
                               "Slutdato:                    2024-12-31\n"
                               "Senest opdateret:            " + updated + "\n"
                               "Senest sikkerhedskopieret:   \n"
                               "Debitorregnskab benyttes\n"
                               "Næste fakturanummer er F2\n"
                               "Regnskabet er afsluttet\n"
                               "Regnskabet er skrivebeskyttet\n";
  EXPECT_EQ(u8string_to_string(metadata_printout(book, true)), expected);
  EXPECT_EQ(u8string_to_string(remote_backup_text(book.get_metadata())), "");

  Metadata uploaded = book.get_metadata();
  // The text has three forms: empty without a timestamp, the time alone when no file name is
  // known, and both once the name is set. The changes are made to a local Metadata, not through
  // the book.
  uploaded.set_upload_timestamp(Simple_date_time(2024, 3, 1, 10, 0, 0));
  EXPECT_EQ(u8string_to_string(remote_backup_text(uploaded)), "Seneste fjernsikkerhedskopi: 2024-03-01T10:00:00");
  uploaded.set_upload_filename(u8"ravn.ravbak");
  EXPECT_EQ(u8string_to_string(remote_backup_text(uploaded)),
            "Sikkerhedskopien 'ravn.ravbak' blev fjernkopieret 2024-03-01T10:00:00");
}
