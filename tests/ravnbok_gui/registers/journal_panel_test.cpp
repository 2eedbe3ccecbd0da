/*
 * Drives the journal view in a real window with keys, clicks and menu choices, and checks rows,
 * titles, jumps, printouts and column widths. The panel reads and updates a Journal_panel_context
 * that the fixture owns, so a second panel in the same test goes on where the first one stopped.
 * Jumps to vouchers, accounts and invoices are not carried out but noted in asked. A test makes
 * its book first, then the panel, and runs the event loop with pump before it looks at what a
 * click led to.
 */
#include "ravnbok_gui/registers/journal_panel.hpp"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <FL/Fl.H>
#include <gtest/gtest.h>

#include "ravnbok_engine/journal.hpp"
#include "ravnbok_gui/registers/journal_table.hpp"
#include "ravnbok_gui_base/text_printer.hpp"
#include "ravnbok_gui_base/window.hpp"
#include "tests/ravnbok_gui/registers/register_test_book.hpp"
#include "tests/ravnbok_gui/shell/layout_check.hpp"

using namespace quorix;
using namespace shell_test;

namespace {

using Sort_order = Journal_panel_context::Sort_order;

// Holds what has to outlive a panel: the context it works on and the record of its requests.
class Journal_panel_test : public register_test::Register_test {
protected:
  Journal_panel& make(Book const& book)
  {
    // As the main window does, the view shrinks to a smaller screen.
    auto& window = make_window<quorix::Window>(std::min(look_and_feel.panel_width, Fl::w()),
                                               std::min(look_and_feel.panel_height, Fl::h()), u8"Registre");
    // The prefixes bilag, konto and faktura tell the three requests apart, so a test can check
    // both the order of the jumps and which kind of jump a button led to.
    Journal_requests requests{
        .show_vouchers = [this](Transaction_or_invoice_number n) { asked.push_back("bilag " + n.to_string()); },
        .show_account = [this](Account_number n) { asked.push_back("konto " + n.to_string()); },
        .show_invoice = [this](Invoice_number n) { asked.push_back("faktura " + n.to_string()); },
    };
    // Created before window.end(), so FLTK makes the panel a child of the window, which then also
    // owns and deletes it. The plain new therefore has no matching delete here.
    auto* const panel = new Journal_panel(requests, book, context);
    window.end();
    show(window);
    return *panel;
  }

  // The cursor moved onto the row as the keys move it, so the table tells
  // its context.
  void move_to(Journal_panel& panel, long row)
  {
    auto& table = *panel.get_table();
    table.take_focus();
    // The cursor is set one row off and the last step is made by a key: for row 5 it goes to row 4
    // and then Down, for row 0 to row 1 and then Up. Reaching row 0 thus needs a table of at least
    // two rows.
    table.cursor_to(row == 0 ? 1 : row - 1, 0);
    press_key(*panel.window(), row == 0 ? FL_Up : FL_Down);
  }

  static std::vector<std::string> column(Journal_table const& table, long column)
  {
    std::vector<std::string> cells;
    for (long row = 0; row < table.rows(); ++row) cells.push_back(u8string_to_string(table.get_canonical(row, column, true)));
    return cells;
  }

  static long row_of(Journal_table const& table, std::string const& voucher, std::string const& account)
  {
    auto const& columns = table.get_columns();
    // The first match wins, so a voucher with several postings on one account gives the topmost of
    // them in the current order. An empty account finds a comment row.
    for (long row = 0; row < table.rows(); ++row)
      if (table.get_canonical(row, columns.voucher_column, true) == string_to_u8string(voucher) &&
          table.get_canonical(row, columns.account_column, true) == string_to_u8string(account))
        return row;
    // The failure is recorded without ending the test; the 0 merely gives the caller a row to go
    // on with.
    ADD_FAILURE() << "no row of voucher " << voucher << " on account " << account;
    return 0;
  }

  // Vouchers of the texts under the stamp, and with `invoice` the row an
  // issued invoice writes of its customer.
  Book book_of(std::u8string const& name, std::vector<std::u8string> const& texts, std::u8string const& stamp,
               bool invoice = false)
  {
    auto book = create(name, invoice);
    // A copy of the book's journal, so the entries added below reach the book with save and not
    // before.
    auto journal = book.cget_journal();
    for (auto const& text : texts) {
      // Each text gets a balanced pair, -1000,00 and 1000,00. The pairs share voucher 6, so they
      // differ by text and sequence number.
      for (auto const& [account, amount] : {std::pair("1000", "-1000,00"), std::pair("5820", "1000,00")})
        journal.add(Accounting_entry{Transaction_or_invoice_number("6"), Simple_date(2024, 3, 1), text,
                                     Account_or_invoice_number(std::string(account)), Money(std::string(amount))},
                    stamp);
    }
    if (invoice) {
      // The three postings add up to zero: 1250,00 - 1000,00 - 250,00. The account of the first is
      // the invoice number itself.
      for (auto const& [account, amount] : {std::pair("F1", "1250,00"), std::pair("1000", "-1000,00"),
                                            std::pair("6000", "-250,00")})
        journal.add(Accounting_entry{Transaction_or_invoice_number("F1"), Simple_date(2024, 3, 2), u8"Faktura 1",
                                     Account_or_invoice_number(std::string(account)), Money(std::string(amount))},
                    stamp);
      journal.add_comment(book, u8"udstedt til Kunde Et A/S, (f3bd2316-9c1e-4b8a-a7d2-5e0f6c3b9a41)",
                          Transaction_or_invoice_number("F1"));
    }
    book.save(journal);
    // Lets go of the book before it is opened again below, since a book that is held cannot be
    // opened a second time.
    book = Book();
    // Opened from its folder, so the test shows entries that have been through the file and not
    // those added in memory.
    return Book(user_files, general, temporary, name);
  }

  // Vouchers of long texts under the long stamp of a long user name,
  // address and machine name.
  Book long_stamped_book()
  {
    return book_of(u8"Ravn Revision 2024", {u8"Salg faktura 33328", u8"Fremmed arbejde, faktura 9 fra Ravn & Søn"},
                   u8"2024-03-01T10:00:00Z|bogholder.mortensen|bogholder.mortensen@revisionskontoret-ravn.dk|"
                   u8"regnskabsmaskinen");
  }

  // Starts with the defaults unless a test changes it before calling make; changes made later
  // reach the view through the panel's own controls.
  Journal_panel_context context;
  std::vector<std::string> asked;
};

}  // namespace

TEST_F(Journal_panel_test, EveryOrderListsEveryEntryUnderItsTitle)
{
  auto const& book = keep(posted_book(true));
  auto& panel = make(book);
  auto& order = *panel.get_order_selector();
  // Taken in posting order, the base from which the expected rows of the other orders are sorted.
  auto const all = book.cget_journal().get_all_entries();
  auto const sequence = [](std::vector<Journal_entry> const& entries) {
    std::vector<std::string> numbers;
    for (auto const& entry : entries) numbers.push_back(entry.sequence_number.to_string());
    return numbers;
  };
  struct Case {
    char const* entry;
    std::vector<Journal_entry> rows;
    char const* ending;
  };
  Case const cases[] = {
      {"bilagsorden", Journal::sort_by_transaction_number(all), "bilagsorden"},
      {"posteringsorden", all, "posteringsorden"},
      {"datoorden", Journal::sort_by_date(all), "datoorden"},
      {"efter beløb", Journal::sort_by_amount(all), "ordnet efter beløb"},
      {"efter kontonummer", Journal::sort_by_account_number(all), "ordnet efter konto- og fakturanummer"},
  };
  // Posting order until the user picks another.
  EXPECT_STREQ(panel.window()->label(), "Ravnbok - Ravn ApS 2024 - Posteringsjournal - posteringsorden");
  for (int entry = 0; entry < 5; ++entry) {
    auto const& c = cases[entry];
    SCOPED_TRACE(c.entry);
    EXPECT_STREQ(order.menu()[entry].label(), c.entry);
    // In FLTK picked does what a user's choice does: it sets the value and runs the callback.
    // Setting the value alone would leave the table and the title as they were.
    order.picked(&order.menu()[entry]);
    // The table is asked for after the pick, so the check does not depend on the panel keeping the
    // same one.
    auto& table = *panel.get_table();
    EXPECT_EQ(column(table, table.get_columns().post_column), sequence(c.rows));
    auto const title = std::string("Ravnbok - Ravn ApS 2024 - Posteringsjournal - ") + c.ending;
    EXPECT_EQ(panel.window()->label(), title);
    // The printed heading has to follow the order as well, so it is compared with the same title
    // as the window.
    EXPECT_EQ(table.get_print_headings(), std::vector<std::u8string>{string_to_u8string(title)});
  }
  // The loop ends on the fifth choice, and that order must be left in the context for the next
  // time the view opens.
  EXPECT_EQ(context.sort_order, Sort_order::account_order);
  screenshot(*panel.window(), "by-account");
}

TEST_F(Journal_panel_test, SwitchingTheAmountLayoutTwiceKeepsTheCursorsEntry)
{
  auto const& book = keep(posted_book(true));
  auto& panel = make(book);
  auto& window = *panel.window();
  // Away from row 0, where a cursor that was lost and reset would look the same as one that was
  // kept.
  move_to(panel, 5);
  auto const entry = context.post_number;
  ASSERT_TRUE(entry.is_valid());
  auto const cursor_entry = [&panel] {
    auto& table = *panel.get_table();
    // Identifies the row by its sequence number and not by its position. Table and column index
    // are read at each call, because the switch changes the number of columns.
    return Sequence_number(table.get_canonical(table.get_cursor_position().row, table.get_columns().post_column, true));
  };

  press_key(window, FL_F + 12);
  EXPECT_TRUE(context.signed_amounts);
  EXPECT_EQ(panel.get_table()->cols(), 9);
  EXPECT_EQ(cursor_entry(), entry);
  screenshot(window, "signed");
  press_key(window, FL_F + 12);
  EXPECT_FALSE(context.signed_amounts);
  EXPECT_EQ(panel.get_table()->cols(), 10);
  EXPECT_EQ(cursor_entry(), entry);
  // The amounts of the invoice in both layouts.
  auto& table = *panel.get_table();
  auto const& columns = table.get_columns();
  // The account of an issued invoice's first posting is the invoice number, so voucher and account
  // are both F2 here, and the name column repeats it.
  long const invoice = row_of(table, "F2", "F2");
  EXPECT_EQ(table.get_canonical(invoice, columns.account_name_column, true), u8"F2");
  EXPECT_EQ(table.get_canonical(invoice, columns.debit_column, true), u8"1.250,00");
  // Stored as a negative amount, shown without its sign because the credit column already tells
  // the side.
  EXPECT_EQ(table.get_canonical(row_of(table, "F2", "1000"), columns.credit_column, true), u8"1.000,00");
}

TEST_F(Journal_panel_test, TheJumpsAskForTheRowsVoucherAccountOrInvoice)
{
  auto const& book = keep(posted_book(true));
  auto& panel = make(book);
  auto& table = *panel.get_table();
  // pump lets the window handle what the click set off before the test looks at asked.
  auto const press = [&](char const* label) {
    click(*labelled(panel, label));
    pump();
  };
  // Built from the selected area at the time of the call, so the same lambda gives the menu of
  // whichever row the cursor was moved to last.
  auto const menu = [&table] {
    std::vector<std::string> labels;
    auto const items = table.build_context_menu({}, table.get_selected_area()).get_items();
    for (auto const& item : items) labels.push_back(item.label);
    return labels;
  };

  move_to(panel, row_of(table, "3", "1000"));
  press("&Bilagsfiler");
  press("Vis &konto");
  press("Vis f&aktura");
  // Three presses and two requests: the account 1000 is no invoice, so the invoice button does
  // nothing on this row, and the menu leaves its entry out.
  EXPECT_EQ(asked, (std::vector<std::string>{"bilag 3", "konto 1000"}));
  EXPECT_EQ(menu(), (std::vector<std::string>{"&Bilagsfiler", "Vis &konto", "Kopiér", "Kopiér alt"}));

  asked.clear();
  move_to(panel, row_of(table, "F2", "F2"));
  press("Vis f&aktura");
  press("Vis &konto");
  // On a row whose account is an invoice, the account button leads to the invoice as well. The
  // menu offers that jump once, under the invoice's label.
  EXPECT_EQ(asked, (std::vector<std::string>{"faktura F2", "faktura F2"}));
  EXPECT_EQ(menu(), (std::vector<std::string>{"&Bilagsfiler", "Vis f&aktura", "Kopiér", "Kopiér alt"}));

  // The comment that the voucher's file was posted has no account.
  asked.clear();
  move_to(panel, row_of(table, "1", ""));
  press("Vis &konto");
  press("Vis f&aktura");
  EXPECT_TRUE(asked.empty());
  // The menu's entries run the same jumps.
  auto const items = table.build_context_menu({}, table.get_selected_area()).get_items();
  // Calls the entry with its own user data, as FLTK would when it is chosen, so the menu is tested
  // without being opened.
  for (auto const& item : items)
    if (std::string(item.label) == "&Bilagsfiler") item.callback(&table, item.user_data);
  pump();
  EXPECT_EQ(asked, std::vector<std::string>{"bilag 1"});
}

TEST_F(Journal_panel_test, AnEmptyJournalShowsAnEmptyTableAndJumpsNowhere)
{
  context.sort_order = Sort_order::amount_order;
  // Put together in memory with a journal without entries, so no book folder is needed.
  Book const book(u8"Ravn ApS 2024", Simple_date(2024, 1, 1), Simple_date(2024, 12, 31),
                  book_edit_fixture::chart(), {}, {}, Journal());
  auto& panel = make(book);
  EXPECT_EQ(panel.get_table()->rows(), 0);
  EXPECT_STREQ(panel.window()->label(), "Ravnbok - Ravn ApS 2024 - Posteringsjournal - ordnet efter beløb");
  // There is no row under the cursor to take a voucher or an account from, and the buttons must
  // cope with that.
  for (auto const* label : {"&Bilagsfiler", "Vis &konto", "Vis f&aktura"}) click(*labelled(panel, label));
  pump();
  EXPECT_TRUE(asked.empty());
}

TEST_F(Journal_panel_test, TheViewOpensOnTheRequestedVoucherThenOnTheRememberedEntry)
{
  auto const& book = keep(posted_book(true));
  context.sort_order = Sort_order::date_order;
  // Set before the panel is made, because the request is read when the view opens; it is used up
  // by then, as the check below shows.
  context.transaction_number = Transaction_or_invoice_number("3");
  {
    auto& panel = make(book);
    auto& table = *panel.get_table();
    long const row = table.get_cursor_position().row;
    EXPECT_EQ(row, row_of(table, "3", "1000"));
    EXPECT_EQ(panel.get_order_selector()->value(), Sort_order::date_order);
    EXPECT_FALSE(context.transaction_number.is_valid());
    // The move is what gives the context an entry to remember for the second panel.
    move_to(panel, 10);
  }
  // Opened again in another order: on the same entry.
  auto const remembered = context.post_number;
  // The change of order puts the entry on another row in general, so the check below compares
  // sequence numbers and not rows.
  context.sort_order = Sort_order::voucher_order;
  auto& panel = make(book);
  auto& table = *panel.get_table();
  EXPECT_EQ(Sequence_number(table.get_canonical(table.get_cursor_position().row, table.get_columns().post_column, true)),
            remembered);
}

TEST_F(Journal_panel_test, ThePrintoutHasTheColumnsUnderTheTitle)
{
  auto const& book = keep(posted_book(true));
  auto& panel = make(book);
  test_support::Temp_dir dir;
  auto const file = dir / "journal.pdf";
  // One panel serves both passes: the first prints the debit and credit layout it opens with, and
  // the second switches it with F12. Turning the passes round would swap the expected headings.
  for (bool signed_amounts : {false, true}) {
    SCOPED_TRACE(signed_amounts);
    if (signed_amounts) press_key(*panel.window(), FL_F + 12);
    {
      // The printer lives in this inner block and is destroyed at its end, so the PDF is finished
      // before pdftotext reads it.
      auto printer = Text_printer::get_pdf_text_printer(file, look_and_feel.print_width_chars, Text_printer::landscape);
      panel.get_table()->print(*printer, u8"");
    }
    auto const text = test_support::run_command("pdftotext -layout -enc UTF-8 '" + file.string() + "' -");
    EXPECT_NE(text.find("Ravnbok - Ravn ApS 2024 - Posteringsjournal - posteringsorden"), std::string::npos) << text;
    // The headings of two lines are printed on two lines.
    std::vector<char const*> headings{"bilagsnr", "dato", "tekst", "konto", "kontonavn", "filer", "post", "bogført"};
    if (signed_amounts)
      headings.push_back("beløb");
    else
      headings.insert(headings.end(), {"til", "(debet)", "fra", "(kredit)"});
    for (auto const* heading : headings) EXPECT_NE(text.find(heading), std::string::npos) << heading << "\n" << text;
    EXPECT_NE(text.find("Kontantsalg"), std::string::npos);
    // The same negative amount is printed as -1.200,00 with signs, and as 1.200,00 where the
    // column tells the side.
    EXPECT_NE(text.find(signed_amounts ? "-1.200,00" : "1.200,00"), std::string::npos);
  }
}

// The posting stamps were cut at the window's edge, and with the largest
// text long stamps squeezed the text column to its heading ("Salg faktura
// 3332" and half an "8"); then one text of 217 characters, or the row an
// issued invoice writes of its customer, pushed the accounts, the amounts,
// "post" and "bogført" off the window: the numbers, dates, accounts and
// amounts are whole on the window, and the texts, names and stamps share
// the rest, the shorter ones whole, at either text size.
TEST_F(Journal_panel_test, TheAmountsAreOnTheWindowAndTheTextsShareTheRestAtEitherTextSize)
{
  auto const& book = keep(posted_book(true));
  auto const& stamped = keep(long_stamped_book());
  std::u8string long_text = u8"Husleje for kontor, lager og mødelokale i kvartalet april til juni";
  while (long_text.size() < 217) long_text += u8" med varme, el og rengøring";
  // size counts UTF-8 bytes. The start has 67 and each addition 28, so six additions give 235, and
  // the cut to 217 falls after the word varme. It does not split a letter of two bytes, which a
  // changed text might.
  long_text.resize(217);
  auto const& long_texts = keep(book_of(u8"Lang tekst 2024", {u8"Salg faktura 33328", long_text},
                                        u8"2024-03-01T10:00:00Z|bo|bo@ravn.dk|mac"));
  auto const& invoiced = keep(book_of(u8"Debitor 2024", {u8"Salg faktura 33328"},
                                      u8"2024-03-01T10:00:00Z|bo|bo@ravn.dk|mac", true));
  // Refers to books held by the fixture, so the loop can compare addresses to recognise the one
  // with the long text.
  struct Shown {
    Book const* book;
    char const* name;
  };
  for (double const zoom : {1.0, 1.4}) {
    SCOPED_TRACE(zoom);
    // Set before make, which takes the size of the window from look_and_feel; a panel made earlier
    // would have the sizes of the previous zoom.
    test_support::use_program_look_and_feel(zoom);
    for (auto const& [shown, name] : {Shown{&book, ""}, Shown{&stamped, "-long-stamps"},
                                      Shown{&long_texts, "-long-text"}, Shown{&invoiced, "-invoice"}}) {
      SCOPED_TRACE(name);
      auto& panel = make(*shown);
      screenshot(*panel.window(), std::string(zoom > 1 ? "very-large" : "normal") + name);
      for (bool const signed_amounts : {false, true}) {
        SCOPED_TRACE(signed_amounts);
        // In FLTK setting a button's value does not run its callback, so update has to be called
        // for the new layout to take effect.
        panel.get_signed_amounts_check()->value(signed_amounts ? 1 : 0);
        panel.update();
        shell_test::expect_columns_shared(*panel.get_table());
      }
      if (shown == &long_texts) {
        // Cut on the screen, whole in a copy; a printout cuts it by its own
        // rule, to its printed column.
        auto& table = *panel.get_table();
        // The copy has to come from the entry's text and not from what fits in the cell.
        EXPECT_NE(table.copy_all().find(long_text), std::u8string::npos);
        test_support::Temp_dir dir;
        auto const file = dir / "journal.pdf";
        {
          auto printer =
              Text_printer::get_pdf_text_printer(file, look_and_feel.print_width_chars, Text_printer::landscape);
          table.print(*printer, u8"");
        }
        auto const printed = test_support::run_command("pdftotext -layout -enc UTF-8 '" + file.string() + "' -");
        EXPECT_NE(printed.find("Husleje for kontor"), std::string::npos) << printed;
        // No ellipsis may appear in the printout, so the cut made for the screen must not be
        // carried over to paper.
        EXPECT_EQ(printed.find("…"), std::string::npos) << printed;
      }
      // Every control of the button area lies inside the panel.
      for (auto const* label : {"&Bilagsfiler", "Vis &konto", "Vis f&aktura", "beløb med fortegn (F12)"}) {
        // Looked up as plain Fl_Widget because the labels belong to buttons and to a check box
        // alike.
        auto const* widget = labelled<Fl_Widget>(panel, label);
        ASSERT_NE(widget, nullptr) << label;
        EXPECT_LE(widget->x() + widget->w(), panel.x() + panel.w()) << label;
        EXPECT_LE(widget->y() + widget->h(), panel.y() + panel.h()) << label;
      }
    }
  }
  // The look and feel is shared by the whole test program, and the last pass leaves it at 1.4;
  // tests that run later expect the normal size.
  test_support::use_program_look_and_feel(1.0);
}
