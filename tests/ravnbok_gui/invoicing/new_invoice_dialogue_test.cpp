#include "ravnbok_gui/invoicing/new_invoice_dialogue.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ravnbok_engine/ravnbok_user_files.hpp"
#include "ravnbok_gui/invoicing/customer_input_field.hpp"
#include "ravnbok_gui/invoicing/invoice_item_dialogue.hpp"
#include "ravnbok_gui_base/button.hpp"
#include "ravnbok_gui_base/label.hpp"
#include "ravnbok_gui_base/product_input_field.hpp"
#include "tests/ravnbok_gui/invoicing/invoice_dialogue_book.hpp"
#include "tests/ravnbok_gui/shell/hung_share.hpp"

using namespace invoice_test;
using shell_test::label_of;
using shell_test::labelled;
using shell_test::text_of;
using shell_test::type;
namespace fs = std::filesystem;

namespace {

std::string const new_title = title_prefix + "Ny faktura/kreditnota";
std::string const add_line_title = title_prefix + "Tilføj post til faktura";
std::string const edit_line_title = title_prefix + "Redigér fakturalinje";
std::string const folder_title = "Vælg folder, hvortil faktura (pdf-format) kopieres";

using Dialogue_step = std::function<void(New_invoice_dialogue&)>;

std::string amount_text(Money amount) { return u8string_to_string(amount.to_u8string(true)); }

// "account amount" of every posting on the number, comments left out.
Texts postings(Book const& book, Invoice_number number)
{
  Texts texts;
  for (auto const& entry : book.cget_journal().get_entries_for_transaction(Transaction_or_invoice_number(number)))
    if (!entry.is_comment())
      texts.push_back(u8string_to_string(entry.account.to_u8string()) + " " + amount_text(entry.amount));
  return texts;
}

std::string pdf_text(fs::path const& file)
{
  return test_support::run_command("pdftotext -layout '" + file.string() + "' -");
}

class New_invoice_test : public Invoice_dialogue_test {
protected:
  // Runs the dialogue on the book; the step drives it from inside, and
  // the dialogue is closed afterwards, dropping what is left.
  void run(Book& book, Dialogue_step const& step)
  {
    when_shown(new_title, [&](Fl_Window& window) {
      auto& dialogue = dynamic_cast<New_invoice_dialogue&>(window);
      step(dialogue);
      if (!dialogue.shown()) return;
      if (!dialogue.is_clean()) answer("Ravnbok", nullptr, 's', FL_ALT, "s");
      press_escape(dialogue);
    });
    run_dialogue<New_invoice_dialogue>(book, installation, general);
  }

  // A line through the line dialogue: the product, then units when given.
  static void add_line(New_invoice_dialogue& dialogue, std::u8string const& shortcut, std::u8string const& units = {})
  {
    when_shown(add_line_title, [=](Fl_Window& window) {
      auto& line = dynamic_cast<Invoice_item_dialogue&>(window);
      type(line.product_input(), shortcut);
      if (!units.empty()) type(line.units_input(), units);
      click(line.save_button());
    });
    press_key(dialogue, FL_F + 3);
  }

  // Posts into the folder, answering the message that follows; returns the
  // message's text.
  std::string post(New_invoice_dialogue& dialogue, fs::path const& folder,
                   std::string const& chooser_title = folder_title)
  {
    std::string said;
    when_shown(chooser_title, [&](Fl_Window& chooser) {
      answer("Ravnbok", &said);
      test_support::choose_in_chooser(chooser, folder);
    });
    press_key(dialogue, FL_F + 10);
    return said;
  }

  test_support::Temp_dir copies;
};

}  // namespace

// The line follows what the user types: units or unit price recompute the
// amount, a typed amount stands and empties the units.
TEST_F(New_invoice_test, TheLineDialogueFillsAndPricesALine)
{
  auto book = current_book();
  Invoice_item item;
  when_shown(add_line_title, [](Fl_Window& window) {
    auto& line = dynamic_cast<Invoice_item_dialogue&>(window);
    type(line.product_input(), u8"TIMER");
    EXPECT_EQ(text_of(line.text_input()), "Konsulenttimer");
    EXPECT_EQ(label_of(&line.account_label()), "1000, Salg, momskode S");
    EXPECT_EQ(label_of(&line.unit_label()), "stk");
    EXPECT_EQ(text_of(line.units_input()), "1");
    EXPECT_EQ(text_of(line.amount_input()), "850,00");
    type(line.units_input(), u8"2,5");
    EXPECT_EQ(text_of(line.amount_input()), "2.125,00");
    type(line.amount_input(), u8"2000");
    EXPECT_EQ(text_of(line.units_input()), "");
    type(line.text_input(), u8"Rådgivning marts");
    // The same product again keeps what was typed.
    type(line.product_input(), u8"timer");
    EXPECT_EQ(text_of(line.text_input()), "Rådgivning marts");
    screenshot(line, "line");
    click(line.save_button());
  });
  run_dialogue<Invoice_item_dialogue>(u8"Ravnbok - Ravn ApS - Tilføj post til faktura", book, book.cget_customers(),
                                      book.cget_products(), true, item);
  EXPECT_TRUE(item.is_valid());
  EXPECT_EQ(item.text(), u8"Rådgivning marts");
  EXPECT_EQ(item.amount_less_vat().to_u8string(true), u8"2.000,00");
}

TEST_F(New_invoice_test, TheLineDialogueRefusesAnIncompleteLineAndEscapeLeavesNoLine)
{
  auto book = current_book();
  for (bool text_only : {false, true}) {
    SCOPED_TRACE(text_only);
    Invoice_item item;
    std::string refusal;
    when_shown(add_line_title, [&](Fl_Window& window) {
      auto& line = dynamic_cast<Invoice_item_dialogue&>(window);
      type(line.product_input(), u8"gebyr");
      // No unit: only the amount can be typed.
      EXPECT_FALSE(line.units_input().active());
      EXPECT_FALSE(line.unit_price_input().active());
      EXPECT_EQ(text_of(line.amount_input()), "100,00");
      type(line.product_input(), u8"");
      EXPECT_FALSE(line.amount_input().active());
      if (text_only) {
        type(line.text_input(), u8"Tak for handlen");
        click(line.save_button());
        return;
      }
      type(line.text_input(), u8"");
      answer("Fejl i fakturapost", &refusal);
      click(line.save_button());
      EXPECT_TRUE(line.shown());
      press_escape(line);
    });
    run_dialogue<Invoice_item_dialogue>(u8"Ravnbok - Ravn ApS - Tilføj post til faktura", book,
                                        book.cget_customers(), book.cget_products(), true, item);
    EXPECT_EQ(item.is_text_only(), text_only);
    EXPECT_FALSE(item.is_valid());
    if (!text_only) {
      EXPECT_EQ(refusal, "Vælg produkt");
      EXPECT_TRUE(item.text().empty());
    }
  }
}

// A fresh dialogue is dated today under the next number; it closes at once
// while clean and asks once a customer or a line is there.
TEST_F(New_invoice_test, AFreshDialogueAndItsClosingRule)
{
  auto book = current_book();
  auto const today = Simple_date::today();
  int questions = 0;
  std::string refusal;
  when_shown(new_title, [&](Fl_Window& window) {
    auto& dialogue = dynamic_cast<New_invoice_dialogue&>(window);
    EXPECT_EQ(label_of(&dialogue.number_label()), "F17");
    EXPECT_EQ(label_of(&dialogue.date_label()), today.iso());
    EXPECT_EQ(text_of(dialogue.due_date_input()), (today + Simple_date::Days(14)).iso());
    for (int i = 0; i < 4; ++i) EXPECT_EQ(label_of(&dialogue.sum_label(i)), "");
    screenshot(dialogue, "fresh");

    // No printout of its own: the README says that Ctrl+P does nothing
    // here, and no box of any title comes (one would wait for an answer).
    {
      Window_watch not_made("Funktionen er endnu ikke implementeret");
      press_key(dialogue, 'p', FL_COMMAND, "\x10");
      pump();
      EXPECT_EQ(not_made.seen, 0);
      EXPECT_TRUE(dialogue.shown());
    }

    // Without a customer nothing is asked for and nothing written.
    answer("Fejl ved bogføring af fakturaen", &refusal);
    press_key(dialogue, FL_F + 10);

    type(dialogue.customer_input(), u8"ravn");
    when_shown("Ravnbok", [&](Fl_Window& box) {
      ++questions;
      EXPECT_EQ(shell_test::shown_text(box), "Fakturaen er ikke bogført!");
      press_escape(box);
    });
    press_escape(dialogue);
    EXPECT_TRUE(dialogue.shown());
    type(dialogue.customer_input(), u8"");
    press_escape(dialogue);
    EXPECT_FALSE(dialogue.shown());
  });
  run_dialogue<New_invoice_dialogue>(book, installation, general);
  EXPECT_EQ(refusal, "Kunde ikke valgt");
  EXPECT_EQ(questions, 1);
  EXPECT_TRUE(book.cget_invoices().empty());
}

TEST_F(New_invoice_test, LinesAreAddedEditedMovedAndDeletedThroughTheTable)
{
  auto book = current_book();
  run(book, [&](New_invoice_dialogue& dialogue) {
    auto& table = dialogue.item_table();
    add_line(dialogue, u8"timer", u8"2");
    add_line(dialogue, u8"gebyr");
    EXPECT_EQ(column(table, 0), (Texts{"Konsulenttimer, 2 stk à kr 850,00", "Ekspeditionsgebyr"}));
    EXPECT_EQ(column(table, 1), (Texts{"1000, Salg", "1000, Salg"}));
    EXPECT_EQ(column(table, 3), (Texts{"1.700,00", "100,00"}));
    EXPECT_EQ(label_of(&dialogue.sum_label(0)), "1.700,00");
    EXPECT_EQ(label_of(&dialogue.sum_label(1)), "425,00");
    EXPECT_EQ(label_of(&dialogue.sum_label(2)), "100,00");
    EXPECT_EQ(label_of(&dialogue.sum_label(3)), "2.225,00");
    screenshot(dialogue, "lines");

    // The first row offers no move up.
    EXPECT_EQ(labels_of(table.build_context_menu({0, 0}, table.get_selected_area())),
              (Texts{"&Redigér", "Sle&t", "Kopiér", "Kopiér alt"}));
    EXPECT_EQ(labels_of(table.build_context_menu({1, 0}, table.get_selected_area())),
              (Texts{"&Redigér", "Ryk &op", "Sle&t", "Kopiér", "Kopiér alt"}));

    table.cursor_to(1, 0);
    dialogue.move_item_up();
    EXPECT_EQ(column(table, 3), (Texts{"100,00", "1.700,00"}));

    table.cursor_to(1, 0);
    when_shown(edit_line_title, [](Fl_Window& window) {
      auto& line = dynamic_cast<Invoice_item_dialogue&>(window);
      type(line.units_input(), u8"3");
      click(line.save_button());
    });
    dialogue.edit_item();
    EXPECT_EQ(column(table, 3), (Texts{"100,00", "2.550,00"}));
    // A line dialogue closed without saving leaves the line.
    table.cursor_to(0, 0);
    when_shown(edit_line_title, [](Fl_Window& window) { press_escape(window); });
    dialogue.edit_item();
    EXPECT_EQ(column(table, 3), (Texts{"100,00", "2.550,00"}));

    // Two rows selected: nothing is deleted.
    table.set_selection(0, 0, 1, 0);
    dialogue.delete_item();
    EXPECT_EQ(table.rows(), 2);
    table.cursor_to(0, 0);
    dialogue.delete_item();
    EXPECT_EQ(column(table, 3), (Texts{"2.550,00"}));
  });
}

// Two products to a customer: the journal holds income, VAT and the
// debtor line on the invoice number, the PDF is the invoice's first
// voucher file and lies in the chosen folder too, and the dialogue starts
// the next invoice. A credit note reverses the sides.
TEST_F(New_invoice_test, AnInvoiceAndACreditNoteArePostedFiledAndCopied)
{
  auto book = current_book();
  std::string said_invoice;
  std::string said_credit;
  run(book, [&](New_invoice_dialogue& dialogue) {
    type(dialogue.customer_input(), u8"ravn");
    type(dialogue.attention_input(), u8"Hans Hansen");
    type(dialogue.reference_input(), u8"Ordre 4711");
    add_line(dialogue, u8"timer", u8"2");
    add_line(dialogue, u8"gebyr");
    said_invoice = post(dialogue, copies.path());

    EXPECT_EQ(label_of(&dialogue.number_label()), "F18");
    EXPECT_EQ(dialogue.get_draft().customer.is_valid(), false);
    EXPECT_EQ(text_of(dialogue.attention_input()), "");
    EXPECT_EQ(text_of(dialogue.reference_input()), "");
    EXPECT_EQ(dialogue.item_table().rows(), 0);
    EXPECT_EQ(label_of(&dialogue.sum_label(3)), "0,00");

    dialogue.credit_note_box().value(1);
    type(dialogue.customer_input(), u8"krage");
    type(dialogue.due_date_input(), u8"");
    add_line(dialogue, u8"timer");
    said_credit = post(dialogue, copies.path(), "Vælg folder, hvortil kreditnota (pdf-format) kopieres");
    EXPECT_EQ(dialogue.credit_note_box().value(), 0);
  });
  EXPECT_EQ(said_invoice, "Fakturaen er bogført og pdf-fil er kopieret til den valgte folder");
  EXPECT_EQ(said_credit, "Kreditnota er bogført og pdf-fil er kopieret til den valgte folder");

  EXPECT_EQ(postings(book, Invoice_number(17)), (Texts{"1000 -1.800,00", "6000 -425,00", "F17 2.225,00"}));
  EXPECT_EQ(postings(book, Invoice_number(18)), (Texts{"1000 850,00", "6000 212,50", "F18 -1.062,50"}));
  auto const& invoices = book.cget_invoices();
  ASSERT_EQ(invoices.size(), 2u);
  EXPECT_EQ(invoices.at(Invoice_number(17)).total.to_u8string(true), u8"2.225,00");
  EXPECT_EQ(invoices.at(Invoice_number(18)).total.to_u8string(true), u8"-1.062,50");
  EXPECT_FALSE(invoices.at(Invoice_number(18)).due_date.is_valid());
  EXPECT_EQ(book.get_next_invoice_number(), Invoice_number(19));
  EXPECT_EQ(book.get_user_files().get_latest_invoice_save_directory(), copies.path());

  // Each document is its number's first voucher file, in the book and in
  // the folder alike.
  auto const& vouchers = book.cget_vouchers().get_list();
  ASSERT_EQ(vouchers.size(), 2u);
  std::string credit_copy;
  for (auto const& [record, kind] : {std::pair{*vouchers.begin(), "Faktura"}, {*vouchers.rbegin(), "Kreditnota"}}) {
    SCOPED_TRACE(kind);
    auto const stored = book_folder_path(book) / "bilag" / fs::path(record.filename);
    ASSERT_TRUE(fs::exists(stored)) << stored;
    auto const name = u8string_to_string(record.filename);
    auto const copy_name = name.substr(name.find(kind));
    EXPECT_EQ(test_support::read_file(copies.path() / copy_name), test_support::read_file(stored));
    credit_copy = copy_name;
  }
  auto const invoice_text = pdf_text(book_folder_path(book) / "bilag" / fs::path(vouchers.begin()->filename));
  for (auto const* expected : {"FAKTURA", "Konsulenttimer", "Ekspeditionsgebyr", "1.700,00", "425,00", "2.225,00",
                               "Hans Hansen", "Ordre 4711"})
    EXPECT_NE(invoice_text.find(expected), std::string::npos) << expected << "\n" << invoice_text;
  EXPECT_EQ(credit_copy, "Kreditnota 18 fra Ravn & Søn ApS.pdf");
  EXPECT_NE(pdf_text(copies.path() / credit_copy).find("KREDITNOTA"), std::string::npos);
}

// A refused posting keeps the dialogue as it was, attached files included;
// the next attempt posts them after the PDF. A number out of sequence is
// asked about once per attempt.
TEST_F(New_invoice_test, ARefusedPostingKeepsTheInvoiceForTheNextAttempt)
{
  auto book = current_book();
  auto const receipt = copies.path() / "følgeseddel.pdf";
  test_support::write_file(receipt, "%PDF-1.4\nfølgeseddel\n");
  test_support::Temp_dir folder;
  run(book, [&](New_invoice_dialogue& dialogue) {
    type(dialogue.customer_input(), u8"ravn");
    add_line(dialogue, u8"gebyr");
    post(dialogue, folder.path());
  });
  // Out of sequence from now on.
  book.change_next_invoice_number(Invoice_number(20));
  fs::remove_all(folder.path());
  fs::create_directory(folder.path());

  std::vector<std::string> asked;
  std::string refusal;
  std::string said;
  run(book, [&](New_invoice_dialogue& dialogue) {
    type(dialogue.customer_input(), u8"ravn");
    add_line(dialogue, u8"gebyr");
    when_shown(title_prefix + "Bilagsfiler hørende til fakturaen", [&](Fl_Window& files) {
      when_shown("Vælg fil(er), der skal tilføjes som bilag",
                 [&](Fl_Window& chooser) { test_support::choose_in_chooser(chooser, receipt); });
      click(*labelled(files, "Tilføj fil(er) (F4)"));
      press_escape(files);
    });
    press_key(dialogue, FL_F + 4);
    ASSERT_EQ(dialogue.attached_vouchers().get_list().size(), 1u);

    // The number is confirmed, the double record is not.
    when_shown("Ravnbok", [&](Fl_Window& box) {
      asked.push_back(shell_test::shown_text(box));
      when_shown(folder_title, [&](Fl_Window& chooser) {
        when_shown("Ravnbok", [&](Fl_Window& second) {
          asked.push_back(shell_test::shown_text(second));
          answer("Fejl ved bogføring af fakturaen", &refusal);
          press_escape(second);
        });
        test_support::choose_in_chooser(chooser, folder.path());
      });
      press_key(box, 'v', FL_ALT, "v");
    });
    press_key(dialogue, FL_F + 10);
    EXPECT_EQ(dialogue.get_draft().items.size(), 1u);
    EXPECT_EQ(dialogue.attached_vouchers().get_list().size(), 1u);

    when_shown("Ravnbok", [&](Fl_Window& box) {
      when_shown(folder_title, [&](Fl_Window& chooser) {
        when_shown("Ravnbok", [&](Fl_Window& second) {
          answer("Ravnbok", &said);
          press_key(second, 'v', FL_ALT, "v");
        });
        test_support::choose_in_chooser(chooser, folder.path());
      });
      press_key(box, 'v', FL_ALT, "v");
    });
    press_key(dialogue, FL_F + 10);
    EXPECT_TRUE(dialogue.attached_vouchers().get_list().empty());
  });
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0], "Foregående fakturanummer var F17\nDette fakturanummer er ikke næstfølgende nummer\n");
  EXPECT_TRUE(asked[1].starts_with("Der er allerede registreret en faktura med nummer F17 til\nRavn & Søn ApS\n"))
      << asked[1];
  EXPECT_EQ(refusal, "Afbrudt - mulig dobbeltpostering");
  EXPECT_EQ(said, "Fakturaen er bogført og pdf-fil er kopieret til den valgte folder");
  Texts names;
  for (auto const& record : book.cget_vouchers().get_list())
    if (record.transaction_number == Transaction_or_invoice_number(Invoice_number(20)))
      names.push_back(u8string_to_string(record.filename));
  ASSERT_EQ(names.size(), 2u);
  EXPECT_NE(names[0].find("Faktura 20 fra"), std::string::npos) << names[0];
  EXPECT_NE(names[1].find("følgeseddel"), std::string::npos) << names[1];
}

// Without its templates the final PDF cannot be written: the user is told
// so once and nothing is posted.
TEST_F(New_invoice_test, AFailedFinalPdfStopsThePosting)
{
  auto book = current_book();
  std::string failure;
  Window_watch posting_alerts("Fejl ved bogføring af fakturaen");
  run(book, [&](New_invoice_dialogue& dialogue) {
    type(dialogue.customer_input(), u8"ravn");
    add_line(dialogue, u8"gebyr");
    fs::remove_all(installation.invoice_template_dir_path());
    when_shown(folder_title, [&](Fl_Window& chooser) {
      answer("generering af faktura mislykkedes", &failure);
      test_support::choose_in_chooser(chooser, copies.path());
    });
    press_key(dialogue, FL_F + 10);
    EXPECT_EQ(dialogue.get_draft().items.size(), 1u);
  });
  EXPECT_NE(failure.find("kunne ikke åbnes"), std::string::npos) << failure;
  EXPECT_EQ(posting_alerts.seen, 0);
  EXPECT_TRUE(book.cget_invoices().empty());
  EXPECT_TRUE(book.cget_vouchers().get_list().empty());
  EXPECT_TRUE(fs::is_empty(copies.path()));
}

// The folder for the invoice's copy was looked at on the window's thread
// as the chooser's start, as it was checked and as it was remembered: on a
// share that has stopped answering the window hung there. The looks wait
// behind "Venter på folderen", and a chosen folder that does not answer is
// refused as one that is not there, before anything is posted.
TEST_F(New_invoice_test, ACopyFolderOnAShareThatStoppedAnsweringIsRefusedBeforeThePosting)
{
  auto book = current_book();
  test_support::Temp_dir shared;
  book.get_user_files().set_latest_invoice_save_directory(shared.path());
  test_support::Start_folders_asked_behind_a_box const asked;
  std::optional<test_support::Hung_share> share(std::in_place);
  std::string refusal;
  std::string said;
  run(book, [&](New_invoice_dialogue& dialogue) {
    type(dialogue.customer_input(), u8"ravn");
    add_line(dialogue, u8"gebyr");
    when_shown("Venter på folderen", [&](Fl_Window& start) {
      press_escape(start);
      when_shown(folder_title, [&](Fl_Window& chooser) {
        when_shown("Venter på folderen", [&](Fl_Window& copy) {
          answer("Fejl ved bogføring af fakturaen", &refusal);
          press_escape(copy);
        });
        test_support::choose_in_chooser(chooser, shared.path());
      });
    });
    press_key(dialogue, FL_F + 10);
    EXPECT_EQ(dialogue.get_draft().items.size(), 1u);
    EXPECT_EQ(share->looks(), 1);
    share.reset();
    said = post(dialogue, copies.path());
  });
  EXPECT_EQ(refusal, "Folderen \"" + shared.path().string() + "\" findes ikke");
  EXPECT_EQ(said, "Fakturaen er bogført og pdf-fil er kopieret til den valgte folder");
  EXPECT_EQ(book.cget_invoices().size(), 1u);
  EXPECT_EQ(book.get_user_files().stored_dir(Ravnbok_user_files::latest_invoice_save_key), copies.path());
}

// A file of the PDF's name in the folder is kept; the invoice is posted all
// the same and the user is told where its PDF is.
TEST_F(New_invoice_test, AFailedCopyStillReportsThePostedInvoice)
{
  auto book = current_book();
  auto const taken = copies.path() / "Faktura 17 fra Ravn & Søn ApS.pdf";
  test_support::write_file(taken, "den gamle");
  std::string copy_failure;
  std::string said;
  run(book, [&](New_invoice_dialogue& dialogue) {
    type(dialogue.customer_input(), u8"ravn");
    add_line(dialogue, u8"gebyr");
    when_shown(folder_title, [&](Fl_Window& chooser) {
      when_shown("Fejl ved kopiering af pdf-fil til valgte folder", [&](Fl_Window& box) {
        copy_failure = shell_test::shown_text(box);
        screenshot(box, "copy-failure");
        answer("Ravnbok", &said);
        press_return(box);
      });
      test_support::choose_in_chooser(chooser, copies.path());
    });
    press_key(dialogue, FL_F + 10);
    EXPECT_EQ(label_of(&dialogue.number_label()), "F18");
  });
  EXPECT_EQ(copy_failure, "Filen \"" + taken.string() + "\" findes allerede");
  EXPECT_EQ(said, "Fakturaen er bogført - pdf-fil kan hentes under 'Vis'->'Bilagsfiler'");
  EXPECT_EQ(test_support::read_file(taken), "den gamle");
  EXPECT_EQ(book.cget_invoices().size(), 1u);
}
