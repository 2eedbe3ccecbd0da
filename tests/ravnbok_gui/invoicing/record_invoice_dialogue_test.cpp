/*
 * Plays a user who records an invoice or credit note that was issued elsewhere, from typed dates
 * to the posted entry and its filed document. The fixture's run opens the dialogue and hands it to
 * a step, which does the work through fields and function keys; handlers for further windows are
 * registered before the key that opens them. After the dialogue has closed, the tests look at the
 * book itself. Two of them expect the first posting to get number 17, so they depend on the
 * numbering of the book from the fixture.
 */
#include "ravnbok_gui/invoicing/record_invoice_dialogue.hpp"

#include <filesystem>
#include <string>

#include <FL/Fl_Input.H>
#include <gtest/gtest.h>

#include "ravnbok_gui/invoicing/customer_input_field.hpp"
#include "ravnbok_gui/invoicing/invoice_item_dialogue.hpp"
#include "ravnbok_gui_base/button.hpp"
#include "ravnbok_gui_base/label.hpp"
#include "ravnbok_gui_base/product_input_field.hpp"
#include "tests/ravnbok_gui/invoicing/invoice_dialogue_book.hpp"

using namespace invoice_test;
using shell_test::label_of;
using shell_test::labelled;
using shell_test::text_of;
using shell_test::type;
namespace fs = std::filesystem;

namespace {

std::string const record_title = title_prefix + "Bogfør eksisterende faktura/kreditnota";
std::string const add_line_title = title_prefix + "Tilføj post til faktura";

using Dialogue_step = std::function<void(Record_invoice_dialogue&)>;

class Record_invoice_test : public Invoice_dialogue_test {
protected:
  // Opens the dialogue, lets step work in it and then sees that it closes, so a step may leave it
  // open and half filled in. If there are unsaved changes, the question about them is answered
  // with Alt+S; its handler has to be in place before Escape is pressed.
  void run(Book& book, Dialogue_step const& step)
  {
    when_shown(record_title, [&](Fl_Window& window) {
      auto& dialogue = dynamic_cast<Record_invoice_dialogue&>(window);
      step(dialogue);
      if (!dialogue.shown()) return;
      if (!dialogue.is_clean()) answer("Ravnbok", nullptr, 's', FL_ALT, "s");
      press_escape(dialogue);
    });
    run_dialogue<Record_invoice_dialogue>(book, general, temporary);
  }

  static void add_line(Record_invoice_dialogue& dialogue, std::u8string const& shortcut)
  {
    // Captures by copy, so the handler holds its own shortcut string. F3 below opens the window it
    // waits for.
    when_shown(add_line_title, [=](Fl_Window& window) {
      auto& line = dynamic_cast<Invoice_item_dialogue&>(window);
      type(line.product_input(), shortcut);
      click(line.save_button());
    });
    press_key(dialogue, FL_F + 3);
  }

  // Keys as the user types them into the focused field.
  static void type_keys(Fl_Window& window, std::string const& text)
  {
    // Sends one key press per byte, so the text must be plain ASCII. No Return follows, which
    // leaves the date typed but not yet entered.
    for (char const c : text) press_key(window, c, 0, std::string(1, c));
  }

  test_support::Temp_dir files;
};

}  // namespace

// Typing a date warns nothing until the date is entered; it is warned about
// once, and a date ahead of today is only marked.
TEST_F(Record_invoice_test, TheDateIsWarnedAboutWhenEntered)
{
  auto book = current_book();
  // Has to lie outside the book's accounting year, or no warning comes.
  auto const after_the_year = (Simple_date::today() + Simple_date::Days(150)).iso();
  std::string warning;
  run(book, [&](Record_invoice_dialogue& dialogue) {
    auto& date = dialogue.invoice_date_input();
    {
      // The watch counts windows with this title while it is in scope, here the time before Return
      // is pressed.
      Window_watch early("Pas nu på!");
      date.text_input().take_focus();
      type_keys(dialogue, after_the_year);
      pump();
      EXPECT_EQ(early.seen, 0);
    }
    answer("Pas nu på!", &warning);
    press_return(dialogue);
    // The dialogue remembers the date it has warned about. Entering the same date again below is
    // therefore silent, even after a visit to another field.
    EXPECT_EQ(dialogue.warned_date().iso(), after_the_year);
    {
      Window_watch again("Pas nu på!");
      type(dialogue.customer_input(), u8"ravn");
      type(date, string_to_u8string(after_the_year));
      EXPECT_EQ(again.seen, 0);
    }
    auto const tomorrow = Simple_date::today() + Simple_date::Days(1);
    type(date, tomorrow.iso_u8string());
    // A different date that needs no warning clears the remembered one.
    EXPECT_FALSE(dialogue.warned_date().is_valid());
    EXPECT_EQ(date.text_input().color(), static_cast<unsigned>(look_and_feel.colours.inverse.background));
    screenshot(dialogue, "dated");
  });
  EXPECT_EQ(warning, "Fakturadato er udenfor regnskabsåret!");
}

// The attached document is filed under the invoice's own number and posted
// with it; the dialogue then starts on the next number.
TEST_F(Record_invoice_test, AnInvoiceIsPostedWithItsFile)
{
  auto book = current_book();
  auto const document = files.path() / "faktura 17 fra Ravn.pdf";
  test_support::write_file(document, "%PDF-1.4\nudstedt andetsteds\n");
  auto const today = Simple_date::today();
  std::string said;
  run(book, [&](Record_invoice_dialogue& dialogue) {
    type(dialogue.customer_input(), u8"ravn");
    type(dialogue.invoice_date_input(), today.iso_u8string());
    type(dialogue.due_date_input(), (today + Simple_date::Days(8)).iso_u8string());
    add_line(dialogue, u8"timer");
    EXPECT_EQ(label_of(&dialogue.sum_label(3)), "1.062,50");
    // Two windows deep: the button in the file window opens the chooser, so the chooser's handler
    // is registered inside the outer one, before the click.
    when_shown(title_prefix + "Bilagsfiler hørende til fakturaen", [&](Fl_Window& window) {
      when_shown("Vælg fil(er), der skal tilføjes som bilag",
                 [&](Fl_Window& chooser) { test_support::choose_in_chooser(chooser, document); });
      click(*labelled(window, "Tilføj fil(er) (F4)"));
      press_escape(window);
    });
    press_key(dialogue, FL_F + 4);
    // ASSERT guards the begin() that follows. Inside this lambda it leaves only the step; run
    // still closes the dialogue.
    ASSERT_EQ(dialogue.attached_vouchers().get_list().size(), 1u);
    // The file already carries number 17 before anything is posted.
    EXPECT_EQ(dialogue.attached_vouchers().get_list().begin()->transaction_number,
              Transaction_or_invoice_number(Invoice_number(17)));

    answer("Ravnbok", &said);
    press_key(dialogue, FL_F + 10);
    // After posting, the same dialogue is empty again and stands at the next number, F18 after 17.
    // It also counts as clean, so run can close it without a question.
    EXPECT_EQ(label_of(&dialogue.number_label()), "F18");
    EXPECT_EQ(text_of(dialogue.invoice_date_input()), "");
    EXPECT_EQ(dialogue.item_table().rows(), 0);
    EXPECT_TRUE(dialogue.attached_vouchers().empty());
    EXPECT_TRUE(dialogue.is_clean());
  });
  EXPECT_EQ(said, "Fakturaen er bogført");
  auto const& invoice = book.cget_invoices().at(Invoice_number(17));
  EXPECT_EQ(invoice.total.to_u8string(true), u8"1.062,50");
  EXPECT_EQ(invoice.invoice_date, today);
  // Searches the entire journal, so the check does not depend on where the entry lands.
  bool recorded_for = false;
  for (auto const& entry : book.cget_journal().get_all_entries())
    recorded_for = recorded_for || entry.text.starts_with(u8"registreret for Ravn & Søn ApS");
  EXPECT_TRUE(recorded_for);
  ASSERT_EQ(book.cget_vouchers().get_list().size(), 1u);
  auto const& record = *book.cget_vouchers().get_list().begin();
  EXPECT_EQ(record.transaction_number, Transaction_or_invoice_number(Invoice_number(17)));
  // Comparing the contents shows that the document itself has reached the book's folder bilag, not
  // merely a record of its name.
  EXPECT_EQ(test_support::read_file(book_folder_path(book) / "bilag" / fs::path(record.filename)),
            "%PDF-1.4\nudstedt andetsteds\n");
}

// Without a file the posting asks; only "on purpose" posts. A credit note is
// recorded with a negative total.
TEST_F(Record_invoice_test, ACreditNoteWithoutAFileIsPostedOnlyOnPurpose)
{
  auto book = current_book();
  std::string question;
  std::string refusal;
  std::string said;
  run(book, [&](Record_invoice_dialogue& dialogue) {
    dialogue.credit_note_box().value(1);
    type(dialogue.customer_input(), u8"krage");
    type(dialogue.invoice_date_input(), Simple_date::today().iso_u8string());
    add_line(dialogue, u8"gebyr");
    when_shown("Ravnbok", [&](Fl_Window& box) {
      question = shell_test::shown_text(box);
      // Escape on the question leads to a second message, so its answer is registered before the
      // key is pressed.
      answer("Fejl ved bogføring af kreditnotaen", &refusal);
      press_escape(box);
    });
    press_key(dialogue, FL_F + 10);
    // The refused attempt must leave no invoice behind. The form keeps its contents, and the next
    // F10 posts the same credit note.
    EXPECT_TRUE(book.cget_invoices().empty());
    when_shown("Ravnbok", [&](Fl_Window& box) {
      answer("Ravnbok", &said);
      // Alt+V is the deliberate choice to post without a file; the confirmation that follows is
      // caught in said.
      press_key(box, 'v', FL_ALT, "v");
    });
    press_key(dialogue, FL_F + 10);
  });
  EXPECT_EQ(question, "Der er ikke vedhæftet nogen bilagsfil!");
  EXPECT_EQ(refusal, "Afbrudt - Vedhæft en bilagsfil");
  EXPECT_EQ(said, "Kreditnotaen er bogført");
  // Still number 17, so the refused attempt used up no number.
  EXPECT_EQ(book.cget_invoices().at(Invoice_number(17)).total.to_u8string(true), u8"-100,00");
}
