/*
 * Checks the main menu's entry table and the functions that turn labels into menu paths, decide
 * which commands can be chosen, and name and title the views. No window is made: each test calls
 * the functions with plain values and compares the results. A command value ties the parts
 * together, since the entry table, the switching by book state and the entry of a view are all
 * looked up by it.
 */
#include "ravnbok_gui/shell/main_menu.hpp"

#include <algorithm>
#include <set>

#include <FL/Enumerations.H>
#include <gtest/gtest.h>

namespace quorix {
namespace {

using enum Menu_command;

// FLTK splits a menu path at "/", takes "\" as its escape and reads a leading "_" as a request for
// a divider line. A label holding one of these must be escaped to stay a single step. The "&"
// passes through unchanged, as it marks the shortcut letter.
TEST(Main_menu, LabelsBecomeOneStepOfAMenuPath)
{
  struct Case {
    std::u8string_view label;
    std::string path;
  };
  // The backslashes are doubled once more by C++: the label a\b has three characters and must come
  // out with four, as a\\b.
  Case const cases[] = {
      {u8"&Luk", "&Luk"},
      {u8"Større/mindre &tekst", "Større\\/mindre &tekst"},
      {u8"Fakturaer/Kreditnotaer (Ctrl+7)", "Fakturaer\\/Kreditnotaer (Ctrl+7)"},
      {u8"a\\b", "a\\\\b"},
      {u8"_under", "\\_under"},
      {u8"/rod", "\\/rod"},
  };
  for (auto const& c : cases) EXPECT_EQ(menu_path_label(c.label), c.path);
}

TEST(Main_menu, EntriesInLinuxFormEachCommandOnce)
{
  auto const& entries = main_menu_entries();
  std::set<Menu_command> commands;
  std::set<int> shortcuts;
  for (auto const& entry : entries) {
    SCOPED_TRACE(entry.path);
    // insert gives false for a value already in the set, so a command listed twice fails here
    // under the trace of its path.
    EXPECT_TRUE(commands.insert(entry.command).second);
    EXPECT_EQ(entry.path.find("⌘"), std::string::npos);
    // Zero stands for no shortcut and may occur on several entries, so it is kept out of the
    // duplicate check.
    if (entry.shortcut != 0) {
      EXPECT_TRUE(shortcuts.insert(entry.shortcut).second);
    }
  }
  // The total agrees with the test below: 30 commands that depend on the book and 6 that do not.
  EXPECT_EQ(commands.size(), 36u);
  EXPECT_FALSE(shortcuts.contains(FL_COMMAND | '8'));

  // The first match is also the only one, as the loop above has checked that no command occurs
  // twice.
  auto const path_of = [&](Menu_command command) {
    return std::find_if(entries.begin(), entries.end(), [&](auto const& e) { return e.command == command; })->path;
  };
  // The shortcut column shows Ctrl+7 and Ctrl+0 beside them.
  EXPECT_EQ(path_of(show_invoices), "&Vis/Fakturaer\\/Kreditnotaer");
  EXPECT_EQ(path_of(show_journaled_daybook_entries), "&Vis/Bogførte kladdeposteringer");
  EXPECT_EQ(path_of(help_help), "&Hjælp/Hjælp til Ravnbok (åbner i browservindue)");
  EXPECT_EQ(path_of(issue_invoice), "&Debitormodul/&Ny faktura\\/kreditnota");
  // Three steps deep: the two bare slashes separate menu, submenu and entry, while the escaped
  // slash in the path above stays inside its label.
  EXPECT_EQ(path_of(book_restore_from_system_backup),
            "&Filer/In&dlæs fra sikkerhedskopi/Enkelt regnskab fra s&ystemsikkerhedskopi");
  // The order of the table matters too: this entry must stay last.
  EXPECT_EQ(entries.back().path, "&Hjælp/Om Ravnbok");
  EXPECT_EQ(entries.back().command, help_about);
}

TEST(Main_menu, TheOpenBookDecidesWhatCanBeChosen)
{
  struct Case {
    char const* name;
    Book_state book;
    std::set<Menu_command> on;
  };
  // These depend on the book state by list, yet must be on in every case below, even with no book
  // open.
  std::set<Menu_command> const always{file_open,      file_new,       book_backup, system_backup,
                                      book_restore,   book_restore_from_system_backup, system_restore, print};
  auto with = [&](std::initializer_list<Menu_command> more) {
    auto on = always;
    on.insert(more);
    return on;
  };
  std::initializer_list<Menu_command> const any_book{show_metadata,
                                                     show_daybook,
                                                     show_journal,
                                                     show_layout,
                                                     show_account,
                                                     show_balance,
                                                     show_transaction_numbers,
                                                     show_all_vouchers,
                                                     show_journaled_daybook_entries,
                                                     show_vat_codes,
                                                     print_accounts};
  auto book_with = [&](std::initializer_list<Menu_command> more) {
    auto on = with(any_book);
    on.insert(more);
    return on;
  };
  // State fields left out keep their defaults. Debtor accounting swaps its activation for seven
  // commands of its own; a closed book loses book_close but keeps the import, and a read-only one
  // loses both.
  Case const cases[] = {
      {"no book", {}, always},
      {"plain book", {.open = true}, book_with({activate_debtor_accounting, book_close, daybook_entries_import})},
      {"debtor accounting",
       {.open = true, .debtor_accounting = true},
       book_with({show_customers, show_customer_account_sheet, show_products, show_invoices, record_invoice,
                  issue_invoice, edit_company_information, book_close, daybook_entries_import})},
      {"closed", {.open = true, .closed = true}, book_with({activate_debtor_accounting, daybook_entries_import})},
      {"read-only", {.open = true, .read_only = true}, book_with({activate_debtor_accounting})},
      {"post-close entries",
       {.open = true, .closed = true, .post_close_entries = true},
       book_with({activate_debtor_accounting, daybook_entries_import, post_close_entries_export})},
  };
  // The cases together name each of them: 8 in always, 11 in any_book, 3 more for the plain book,
  // 7 for debtor accounting and the post-close export.
  EXPECT_EQ(book_dependent_commands().size(), 30u);
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    std::set<Menu_command> on;
    for (auto const command : book_dependent_commands())
      if (switched_on(command, c.book)) on.insert(command);
    // Comparing whole sets catches a command wrongly on as well as one wrongly off.
    EXPECT_EQ(on, c.on);
  }
  // Closing, the settings and help need no book.
  for (auto const command : {file_close, temporary_settings, setup_autobackup, zoom_level, help_help, help_about}) {
    EXPECT_TRUE(switched_on(command, {}));
    EXPECT_EQ(std::count(book_dependent_commands().begin(), book_dependent_commands().end(), command), 0);
  }
}

TEST(Main_menu, ViewKindsTheirEntriesAndTitles)
{
  struct Case {
    now_showing_type kind;
    std::string text;
    // Empty for a value that is no view, which is_view_kind must then also deny.
    std::optional<Menu_command> entry;
    // Empty does not mean that the kind is no view: journal, account and balance have an entry but
    // get no title here.
    std::optional<std::u8string> title;
  };
  using enum now_showing_type;
  // The last row casts a number to the enum to check that a value outside the named views is
  // answered like none.
  Case const cases[] = {
      {book_select, "book select", file_open, u8"Ravnbok - Vælg regnskab"},
      {metadata, "metadata", show_metadata, u8"Ravnbok - År 2024 - Stamdata"},
      {daybook, "daybook", show_daybook, u8"Ravnbok - År 2024 - Kassekladde"},
      {layout, "layout", show_layout, u8"Ravnbok - År 2024 - Kontoplan"},
      {journal, "journal", show_journal, std::nullopt},
      {account, "account", show_account, std::nullopt},
      {vat_codes, "vat codes", show_vat_codes, u8"Ravnbok - År 2024 - Momskoder"},
      {balance, "balance", show_balance, std::nullopt},
      {transaction_numbers, "transaction numbers", show_transaction_numbers,
       u8"Ravnbok - År 2024 - Oversigt over anvendte bilags- og fakturanumre"},
      {vouchers, "vouchers", show_all_vouchers, u8"Ravnbok - År 2024 - Bilagsfiler"},
      {customers, "customers", show_customers, u8"Ravnbok - År 2024 - Kunder"},
      {customer_account_sheet, "customer account sheet", show_customer_account_sheet,
       u8"Ravnbok - År 2024 - Kundekonto"},
      {products, "products", show_products, u8"Ravnbok - År 2024 - Varer"},
      {invoices, "invoices", show_invoices, u8"Ravnbok - År 2024 - Fakturaer/Kreditnotaer"},
      {journaled_daybook_entries, "journaled daybook entries", show_journaled_daybook_entries,
       u8"Ravnbok - År 2024 - Bogførte kladdeposter"},
      {none, "undefined", std::nullopt, std::nullopt},
      {static_cast<now_showing_type>(16), "undefined", std::nullopt, std::nullopt},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(to_string(c.kind), c.text);
    EXPECT_EQ(is_view_kind(c.kind), c.entry.has_value());
    EXPECT_EQ(entry_of_view(c.kind), c.entry);
    // The book's name goes in the middle of the title, except for book_select, whose title leaves
    // it out although it is passed.
    EXPECT_EQ(window_title(c.kind, u8"År 2024"), c.title);
  }
}

}  // namespace
}  // namespace quorix
