/*
 * Drives the dialogue that turns on debtor accounting in a book, from the account it proposes to
 * the activated book read back from disk. Saving first has the book check the account and invoice
 * number, then brings up the form for the company's data, then activates and tells the user while
 * the dialogue still shows. Each later window's step is queued from inside the step before it,
 * ahead of the click or key that brings the window up. Where nothing may change, the home folder's
 * tree is compared before and after.
 */
#include "ravnbok_gui/shell/debtor_activation_dialogue.hpp"

#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "ravnbok_gui/shell/edit_company_information_dialogue.hpp"
#include "tests/ravnbok_engine/book_folders.hpp"
#include "tests/ravnbok_gui/shell/shell_test_support.hpp"

using namespace quorix;
using namespace shell_test;

namespace {

using Info = Company_information;
using Dialogue = Activate_debtor_accounting_dialogue;

// The steps find their windows by these titles, so they must match the texts the program builds
// for this book's name.
std::string const title = "Ravnbok - Ravn ApS 2024 - Aktivér debitorregnskab";
std::string const company_title = "Ravnbok - Redigér faste fakturadata - Ravn ApS 2024";
std::string const error_title = as_charptr(Dialogue::error_title);

// Functions rather than constants, so that the colours are read from look_and_feel at the moment
// of the check.
unsigned normal() { return look_and_feel.colours.normal.background; }
unsigned error() { return look_and_feel.colours.error.background; }
// The fields hide the getter behind their setters.
unsigned background(Fl_Widget const& field) { return field.color(); }

class Debtor_activation_test : public Shell_test {
protected:

  // A book of the fixture's chart with the debtor account's lines rewritten.
  Book with_debtor_line(std::string const& line)
  {
    // Works on a copy of the chart. The replacement runs from the account number up to the line's
    // end but not over it, so the new line is given without a line break. The chart must hold
    // account 5600, or replace throws.
    std::string text(book_edit_fixture::chart_text);
    auto const at = text.find("5600;");
    text.replace(at, text.find('\n', at) - at, line);
    return Book(user_files, general, temporary, u8"Ravn ApS 2024", Simple_date(2024, 1, 1),
                Simple_date(2024, 12, 31), book_edit_fixture::chart(text), book_edit_fixture::vat_codes(), {}, {}, {},
                {}, {}, {});
  }

  Book reopened(Book& book)
  {
    // The caller's book is let go before the folder is opened again, so what comes back is read
    // from disk. The caller is left with an empty book.
    book = Book();
    return Book(user_files, general, temporary, std::u8string(u8"Ravn ApS 2024"));
  }

  // Runs the dialogue; the step sees it shown, updated from the start.
  void run(Book& book, std::function<void(Dialogue&)> step)
  {
    // The step is copied into the closure, which runs later, from inside the dialogue. It has to
    // end with the dialogue hidden or saved, or the call below does not come back.
    when_shown(title, [step](Fl_Window& window) { step(dynamic_cast<Dialogue&>(window)); });
    run_debtor_activation_dialogue(book, u8"Ravnbok - Ravn ApS 2024 - Aktivér debitorregnskab");
  }

  // Searched for inside the given dialogue, as the company's form has a button with the same
  // label.
  static Fl_Widget& save_button(Dialogue& dialogue) { return *labelled(dialogue, "&Gem"); }
};

}  // namespace

TEST_F(Debtor_activation_test, ProposesTheDebAccountElseDebitorerElseNothing)
{
  struct Case {
    char const* name;
    std::string line;
    std::string number;
    std::string account_name;
  };
  // The shortcut is the fourth field of a line. The first case has it under another name, the
  // second has the name without the shortcut, and the third has neither, so each way of finding
  // the account is tried alone.
  Case const cases[] = {
      {"shortcut deb", "5600;Kunder i alt;a;deb", "5600", "Kunder i alt"},
      {"named Debitorer", "5600;Debitorer;a", "5600", "Debitorer"},
      {"neither", "5600;Kunder i alt;a", "", ""},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    auto book = with_debtor_line(c.line);
    run(book, [&](Dialogue& dialogue) {
      EXPECT_EQ(text_of(*dialogue.account_input()), c.number);
      EXPECT_EQ(label_of(dialogue.account_name_label()), c.account_name);
      // An empty proposal is not coloured as an error, although saving it is refused.
      EXPECT_EQ(background(dialogue.account_input()->text_field()), normal());
      EXPECT_EQ(text_of(*dialogue.invoice_input()), "");
      EXPECT_EQ(background(*dialogue.invoice_input()), normal());
      if (c.number == "5600") screenshot(dialogue, "proposed");
      dialogue.hide();
    });
    // The book is let go before its folder is removed, so that the next case can create one of the
    // same name.
    book = Book();
    user_files.remove_book_folder(u8"Ravn ApS 2024");
  }
}

TEST_F(Debtor_activation_test, TypingShowsTheAccountsNameAndColoursWhatWillBeRefused)
{
  struct Account_case {
    std::u8string typed;
    std::string account_name;
    bool acceptable;
  };
  // An account is found by number, shortcut or name. Finding it and accepting it are separate:
  // 1000 shows its name and is still coloured, while 9999 has no name to show. An empty field
  // keeps the normal colour.
  Account_case const accounts[] = {
      {u8"5820", "Bank", true}, {u8"b", "Bank", true},     {u8"Bank", "Bank", true},
      {u8"1000", "Salg", false}, {u8"9999", "", false},   {u8"", "", true},
  };
  struct Invoice_case {
    std::u8string typed;
    bool acceptable;
  };
  // The F is optional and may be small, but needs a number after it. 9999999 is accepted while 0
  // and 10000000, one more, are not.
  Invoice_case const invoices[] = {{u8"F17", true}, {u8"17", true},        {u8"f9999999", true}, {u8"", true},
                                   {u8"0", false},  {u8"10000000", false}, {u8"F", false},       {u8"abc", false}};
  auto book = create();
  run(book, [&](Dialogue& dialogue) {
    for (auto const& c : accounts) {
      SCOPED_TRACE(u8string_to_string(c.typed));
      type(*dialogue.account_input(), c.typed);
      EXPECT_EQ(label_of(dialogue.account_name_label()), c.account_name);
      EXPECT_EQ(background(dialogue.account_input()->text_field()), c.acceptable ? normal() : error());
    }
    for (auto const& c : invoices) {
      SCOPED_TRACE(u8string_to_string(c.typed));
      type(*dialogue.invoice_input(), c.typed);
      EXPECT_EQ(background(*dialogue.invoice_input()), c.acceptable ? normal() : error());
    }
    // Leaves both fields refused at once for the picture.
    type(*dialogue.account_input(), u8"1000");
    type(*dialogue.invoice_input(), u8"0");
    screenshot(dialogue, "refused-colours");
    dialogue.hide();
  });
}

TEST_F(Debtor_activation_test, TheBookRefusesABadAccountOrInvoiceNumberAndTheDialogueStaysOpen)
{
  struct Case {
    std::u8string account;
    std::u8string invoice;
    std::string message;
  };
  // Each case has one fault: a bad account goes with invoice number 1, and a bad invoice number
  // with account 5600, so the message can come from nothing else. The shortcut b stands for 5820,
  // the bank account with the postings.
  Case const cases[] = {
      {u8"b", u8"1", "Der findes allerede posteringer på konto 5820"},
      {u8"6000", u8"1", "Konto 6000 er ikke en aktivkonto"},
      {u8"9999", u8"1", "Ugyldig debitorkonto"},
      {u8"", u8"1", "Ugyldig debitorkonto"},
      {u8"5600", u8"", "Første fakturanummer er ikke gyldigt"},
      {u8"5600", u8"10000000", "Første fakturanummer er ikke gyldigt"},
  };
  // Postings on the bank. The refusal comes before the company's form: it
  // used to come only after the user had filled that in and saved it.
  auto book = closable();
  // Taken once the book exists and before the dialogue runs, so that anything a refused save
  // writes would show in the comparison at the end.
  auto const folder = book_folders::tree(home.path());
  run(book, [&](Dialogue& dialogue) {
    for (auto const& c : cases) {
      SCOPED_TRACE(c.message);
      type(*dialogue.account_input(), c.account);
      type(*dialogue.invoice_input(), c.invoice);
      std::string shown;
      answer_box(error_title, &shown);
      click(save_button(dialogue));
      EXPECT_EQ(shown, c.message);
      EXPECT_EQ(shown_window(company_title), nullptr);
      EXPECT_TRUE(dialogue.shown());
      // The field keeps what was typed: b is not turned into 5820.
      EXPECT_EQ(text_of(*dialogue.account_input()), u8string_to_string(c.account));
    }
    dialogue.hide();
  });
  EXPECT_FALSE(book.debtor_accounting_is_used());
  EXPECT_EQ(book_folders::tree(home.path()), folder);
}

TEST_F(Debtor_activation_test, ActivationAfterTheCompanyDataIsKeptByTheBook)
{
  auto book = create();
  // Set from inside the innermost step, since the dialogue is gone when run returns. It starts
  // false, so a message that never came fails the test too.
  bool message_while_shown = false;
  run(book, [&](Dialogue& dialogue) {
    // The account is left as proposed; the invoice number is all the user adds before saving.
    type(*dialogue.invoice_input(), u8"F17");
    when_shown(company_title, [&](Fl_Window& window) {
      auto& company = dynamic_cast<Edit_company_information_dialogue&>(window);
      for (auto const& [key, text] : complete_company_information()) type(*company.field(key), text);
      // Queued before the form is saved, as the message follows from that click.
      when_shown("Ravnbok", [&](Fl_Window& box) {
        EXPECT_EQ(shown_text(box), "Debitormodulet er aktiveret");
        message_while_shown = dialogue.shown();
        press_return(box);
      });
      click(*labelled(company, "&Gem"));
    });
    click(save_button(dialogue));
  });
  EXPECT_TRUE(message_while_shown);

  auto const again = reopened(book);
  EXPECT_TRUE(again.debtor_accounting_is_used());
  EXPECT_EQ(again.get_debtor_account_number(), Book::Account_number(5600));
  // The F is not part of the stored number: F17 reads back as 17.
  EXPECT_EQ(again.get_next_invoice_number(), Invoice_number(17));
  EXPECT_EQ(again.cget_layout().get_account_description(std::u8string(u8"&deb")).get_account_number(),
            Book::Account_number(5600));
  EXPECT_EQ(again.cget_company_information().at(Info::cvr_key), u8"12345678");
}

TEST_F(Debtor_activation_test, CancellingChangesNothing)
{
  struct Case {
    char const* name;
    bool via_company;
  };
  // Escape is pressed either in the dialogue itself or in the company form. A book without stored
  // company data cannot go on without that form, so leaving it ends the whole activation.
  for (auto const& c : {Case{"the dialogue", false}, Case{"the company data, none stored", true}}) {
    SCOPED_TRACE(c.name);
    auto book = create();
    auto const folder = book_folders::tree(home.path());
    std::string shown;
    run(book, [&](Dialogue& dialogue) {
      type(*dialogue.invoice_input(), u8"17");
      if (c.via_company) {
        when_shown(company_title, [](Fl_Window& company) { press_escape(company); });
        answer_box("Ravnbok", &shown);
        click(save_button(dialogue));
        // The dialogue has closed by itself after the message, so this branch needs no Escape of
        // its own.
        EXPECT_FALSE(dialogue.shown());
      } else {
        press_escape(dialogue);
      }
    });
    // The message belongs to the way through the company form; the other branch queues no answer
    // for a box.
    EXPECT_EQ(shown, c.via_company ? "Aktivering af debitormodul afbrudt - faste fakturadata ikke udfyldt" : "");
    EXPECT_FALSE(book.debtor_accounting_is_used());
    EXPECT_EQ(book_folders::tree(home.path()), folder);
    book = Book();
    user_files.remove_book_folder(u8"Ravn ApS 2024");
  }
}

TEST_F(Debtor_activation_test, AWriteProtectedOrClosedBookIsRefusedBeforeTheDialogueShows)
{
  struct Case {
    bool read_only;
    std::string message;
  };
  // Each state gets a book of its own, so that the message can come from that state alone.
  for (auto const& c : {Case{true, "Regnskabet er skrivebeskyttet"}, Case{false, "Regnskabet er afsluttet"}}) {
    SCOPED_TRACE(c.message);
    auto book = create();
    if (c.read_only)
      book.set_read_only(true);
    else
      book.set_closed();
    // No step is queued here: the refusal has to come as an exception before the dialogue, and
    // nothing would close one that did come up.
    EXPECT_THROW_MSG(run_debtor_activation_dialogue(book, u8"Ravnbok - Ravn ApS 2024 - Aktivér debitorregnskab"),
                     std::runtime_error, c.message);
    EXPECT_EQ(shown_window(title), nullptr);
    book = Book();
    user_files.remove_book_folder(u8"Ravn ApS 2024");
  }
}
