/*
 * Holds the menu and the kinds of view as constant tables and answers the main window's questions
 * from them. One table is turned into FLTK paths on first use, and the window adds those to its
 * menu bar. When a view is shown, the window switches the book-dependent entries off, switches on
 * those the book's state allows, and then switches off the entry of the view itself. The view
 * table links each kind to that entry, to its log name and to its window title. No state changes
 * here apart from two lists built once.
 */
#include "ravnbok_gui/shell/main_menu.hpp"

#include <algorithm>
#include <array>

#include "quorix/u8string.hpp"
#include "ravnbok_engine/book.hpp"
#include "ravnbok_gui_base/platform.hpp"

namespace quorix {
namespace {

// Rows of one menu must spell its text alike: FLTK finds an existing submenu by its text, and
// another spelling would open a second one.
struct Menu_line {
  std::u8string_view menu;
  std::u8string_view submenu;  // empty for an entry of the menu itself
  std::u8string_view label;
  // 0 for an entry without a shortcut.
  int shortcut;
  Menu_command command;
};

using enum Menu_command;

// The labels as the program's texts have them; "⌘" becomes "Ctrl+" when the
// menu is built.
constexpr std::array menu_lines{
    Menu_line{u8"&Filer", u8"", u8"Åbn &eksisterende regnskab", command_key('o'), file_open},
    Menu_line{u8"&Filer", u8"", u8"Opret &nyt regnskab", command_key('n'), file_new},
    Menu_line{u8"&Filer", u8"Opret s&ikkerhedskopi", u8"Enkelt &regnskab", 0, book_backup},
    Menu_line{u8"&Filer", u8"Opret s&ikkerhedskopi", u8"S&ystem", 0, system_backup},
    Menu_line{u8"&Filer", u8"In&dlæs fra sikkerhedskopi", u8"Enkelt &regnskab", 0, book_restore},
    Menu_line{u8"&Filer", u8"In&dlæs fra sikkerhedskopi", u8"Enkelt regnskab fra s&ystemsikkerhedskopi", 0,
              book_restore_from_system_backup},
    Menu_line{u8"&Filer", u8"In&dlæs fra sikkerhedskopi", u8"Gendan &alt fra systemsikkerhedskopi", 0,
              system_restore},
    Menu_line{u8"&Filer", u8"", u8"&Luk", 0, file_close},
    Menu_line{u8"&Vis", u8"", u8"Stamdata for regnskab (⌘1)", command_key('1'), show_metadata},
    Menu_line{u8"&Vis", u8"", u8"Kassekladde (⌘2)", command_key('2'), show_daybook},
    Menu_line{u8"&Vis", u8"", u8"Kontoplan (⌘3)", command_key('3'), show_layout},
    Menu_line{u8"&Vis", u8"", u8"Kontokort (⌘4)", command_key('4'), show_account},
    Menu_line{u8"&Vis", u8"", u8"Posteringsjournal (⌘5)", command_key('5'), show_journal},
    Menu_line{u8"&Vis", u8"", u8"Resultat og balance (⌘6)", command_key('6'), show_balance},
    Menu_line{u8"&Vis", u8"", u8"Fakturaer/Kreditnotaer (⌘7)", command_key('7'), show_invoices},
    Menu_line{u8"&Vis", u8"", u8"Bilagsfiler (⌘9)", command_key('9'), show_all_vouchers},
    Menu_line{u8"&Vis", u8"", u8"Bogførte kladdeposteringer (⌘0)", command_key('0'), show_journaled_daybook_entries},
    Menu_line{u8"&Vis", u8"", u8"&Momskoder", 0, show_vat_codes},
    Menu_line{u8"&Vis", u8"", u8"O&versigt over anvendte bilagsnumre", 0, show_transaction_numbers},
    Menu_line{u8"F&unktioner", u8"", u8"&Afslut regnskab", 0, book_close},
    Menu_line{u8"F&unktioner", u8"", u8"&Eksportér fil med efterposteringer", 0, post_close_entries_export},
    Menu_line{u8"F&unktioner", u8"", u8"&Importér fil med efterposteringer fra foregående regnskabsperiode", 0,
              daybook_entries_import},
    Menu_line{u8"&Debitormodul", u8"", u8"&Aktivér debitormodul", 0, activate_debtor_accounting},
    Menu_line{u8"&Debitormodul", u8"", u8"&Varer", 0, show_products},
    Menu_line{u8"&Debitormodul", u8"", u8"&Kunder", 0, show_customers},
    Menu_line{u8"&Debitormodul", u8"", u8"K&undekonto", 0, show_customer_account_sheet},
    Menu_line{u8"&Debitormodul", u8"", u8"&Ny faktura/kreditnota", 0, issue_invoice},
    Menu_line{u8"&Debitormodul", u8"", u8"&Bogfør eksisterende faktura/kreditnota", 0, record_invoice},
    Menu_line{u8"&Debitormodul", u8"", u8"&Redigér faste fakturadata", 0, edit_company_information},
    Menu_line{u8"&Indstillinger", u8"", u8"&Midlertidige indstillinger", 0, temporary_settings},
    Menu_line{u8"&Indstillinger", u8"", u8"&Opsætning af automatisk sikkerhedskopiering", 0, setup_autobackup},
    Menu_line{u8"&Indstillinger", u8"", u8"Større/mindre &tekst", 0, zoom_level},
    Menu_line{u8"Ud&skriv", u8"", u8"Udskriv", command_key('p'), print},
    Menu_line{u8"Ud&skriv", u8"", u8"Udskriv &kontokort fra-til", 0, print_accounts},
    Menu_line{u8"&Hjælp", u8"", u8"Hjælp til Ravnbok (åbner i browservindue)", help_key, help_help},
    // Where the application menu of other desktops has it.
    Menu_line{u8"&Hjælp", u8"", u8"Om Ravnbok", 0, help_about},
};

// The rows keep their order, which is the order in the menu bar. The system backup row becomes
// "&Filer/Opret s&ikkerhedskopi/S&ystem"; with an empty submenu the middle step is left out.
std::vector<Main_menu_entry> make_entries()
{
  std::vector<Main_menu_entry> entries;
  for (auto const& line : menu_lines) {
    auto path = menu_path_label(line.menu) + "/";
    if (!line.submenu.empty()) path += menu_path_label(line.submenu) + "/";
    // Escaping comes last and label by label, so a "/" in a label is marked while the joining ones
    // are not: "&Ny faktura/kreditnota" ends the path as "&Ny faktura\/kreditnota".
    path += menu_path_label(label_beside_shortcut(command_key_text(line.label), line.shortcut));
    entries.push_back({path, line.shortcut, line.command});
  }
  return entries;
}

// Also holds entries that are always allowed, such as file_open: the window switches off the entry
// of the view it shows, and only entries listed here are switched on again later. The entry of
// each view must therefore be listed. Keep the size equal to the number of rows, as a missing row
// would be filled with value 0, which is file_open.
constexpr std::array<Menu_command, 30> dependent_commands{
    file_open,
    file_new,
    book_backup,
    system_backup,
    book_restore,
    book_restore_from_system_backup,
    system_restore,
    print,
    show_metadata,
    show_daybook,
    show_journal,
    show_layout,
    show_account,
    show_balance,
    show_transaction_numbers,
    show_all_vouchers,
    show_journaled_daybook_entries,
    show_vat_codes,
    show_customers,
    show_customer_account_sheet,
    show_products,
    show_invoices,
    record_invoice,
    issue_invoice,
    edit_company_information,
    activate_debtor_accounting,
    book_close,
    post_close_entries_export,
    daybook_entries_import,
    print_accounts,
};

// The entry does two jobs: it is greyed while the view is shown, and its handler is what the
// window runs to go back to the view, except for the book selection.
struct View_kind {
  now_showing_type kind;
  char const* name;
  Menu_command entry;
  // Empty where the view sets the title itself.
  std::u8string_view title_suffix;
};

// One row for each now_showing_type but none. With fewer rows than the size says, the rest would
// be zeroed: their kind would equal none, which would then pass as a view with a null name.
constexpr std::array<View_kind, 15> view_kinds{
    View_kind{now_showing_type::book_select, "book select", file_open, u8""},
    View_kind{now_showing_type::metadata, "metadata", show_metadata, u8" - Stamdata"},
    View_kind{now_showing_type::daybook, "daybook", show_daybook, u8" - Kassekladde"},
    View_kind{now_showing_type::layout, "layout", show_layout, u8" - Kontoplan"},
    View_kind{now_showing_type::journal, "journal", show_journal, u8""},
    View_kind{now_showing_type::account, "account", show_account, u8""},
    View_kind{now_showing_type::vat_codes, "vat codes", show_vat_codes, u8" - Momskoder"},
    View_kind{now_showing_type::balance, "balance", show_balance, u8""},
    View_kind{now_showing_type::transaction_numbers, "transaction numbers", show_transaction_numbers,
              u8" - Oversigt over anvendte bilags- og fakturanumre"},
    View_kind{now_showing_type::vouchers, "vouchers", show_all_vouchers, u8" - Bilagsfiler"},
    View_kind{now_showing_type::customers, "customers", show_customers, u8" - Kunder"},
    View_kind{now_showing_type::customer_account_sheet, "customer account sheet", show_customer_account_sheet,
              u8" - Kundekonto"},
    View_kind{now_showing_type::products, "products", show_products, u8" - Varer"},
    View_kind{now_showing_type::invoices, "invoices", show_invoices, u8" - Fakturaer/Kreditnotaer"},
    View_kind{now_showing_type::journaled_daybook_entries, "journaled daybook entries",
              show_journaled_daybook_entries, u8" - Bogførte kladdeposter"},
};

// The pointer leads into a constant table, so it stays valid for the whole run; null means the
// value is no view.
View_kind const* find_view_kind(now_showing_type kind)
{
  auto const found = std::find_if(view_kinds.begin(), view_kinds.end(), [kind](auto const& v) { return v.kind == kind; });
  return found == view_kinds.end() ? nullptr : &*found;
}

}  // namespace

std::string to_string(now_showing_type kind)
{
  auto const* const view = find_view_kind(kind);
  return view ? view->name : "undefined";
}

bool is_view_kind(now_showing_type kind) { return find_view_kind(kind) != nullptr; }

std::vector<Main_menu_entry> const& main_menu_entries()
{
  // Built at the first call; later calls return the same vector, so references to its entries stay
  // valid.
  static std::vector<Main_menu_entry> const entries = make_entries();
  return entries;
}

std::string menu_path_label(std::u8string_view label)
{
  std::string path;
  // FLTK reads a leading "_" as a divider line and a leading "/" as a file name.
  if (label.starts_with(u8'_')) path += '\\';
  // Going byte by byte is enough for UTF-8: the bytes of a multi-byte character all have the high
  // bit set and never equal "/" or "\".
  for (auto const c : to_string_view(label)) {
    // A backslash is escaped as well, or FLTK would take it as the mark for the character after
    // it.
    if (c == '/' || c == '\\') path += '\\';
    path += c;
  }
  return path;
}

Book_state Book_state::of(Book const& book)
{
  // The values follow the order of the fields in Book_state. All are bool, so two swapped ones
  // would still compile. They are all asked even when the book is not valid.
  return {book.is_valid(), book.debtor_accounting_is_used(), book.is_closed(), book.is_read_only(),
          book.has_post_close_daybook_entries()};
}

std::vector<Menu_command> const& book_dependent_commands()
{
  static std::vector<Menu_command> const commands(dependent_commands.begin(), dependent_commands.end());
  return commands;
}

// There is no default case, so a compiler can warn of a command that has no rule; a value outside
// the enumeration gives false.
bool switched_on(Menu_command command, Book_state const& book)
{
  switch (command) {
  case file_open:
  case file_new:
  case book_backup:
  case system_backup:
  case book_restore:
  case book_restore_from_system_backup:
  case system_restore:
  case print:
  case file_close:
  case temporary_settings:
  case setup_autobackup:
  case zoom_level:
  case help_help:
  case help_about:
    return true;
  case show_metadata:
  case show_daybook:
  case show_journal:
  case show_layout:
  case show_account:
  case show_balance:
  case show_transaction_numbers:
  case show_all_vouchers:
  case show_journaled_daybook_entries:
  case show_vat_codes:
  case print_accounts:
    // Reading and printing need only an open book, closed or read-only alike.
    return book.open;
  case show_customers:
  case show_customer_account_sheet:
  case show_products:
  case show_invoices:
  case record_invoice:
  case issue_invoice:
  case edit_company_information:
    return book.open && book.debtor_accounting;
  case activate_debtor_accounting:
    // The opposite of the case above: with a book open, either this entry or the debtor entries
    // are on, not both.
    return book.open && !book.debtor_accounting;
  case book_close:
    return book.open && !book.closed && !book.read_only;
  case post_close_entries_export:
    return book.open && book.post_close_entries;
  case daybook_entries_import:
    // Being closed does not matter here. A closed, writable book with post-close entries has
    // book_close off but both export and import on.
    return book.open && !book.read_only;
  }
  return false;
}

std::optional<Menu_command> entry_of_view(now_showing_type kind)
{
  auto const* const view = find_view_kind(kind);
  if (!view) return std::nullopt;
  // The names can differ: vouchers gives show_all_vouchers, and book_select gives file_open.
  return view->entry;
}

std::optional<std::u8string> window_title(now_showing_type kind, std::u8string const& book_name)
{
  // Must come before the lookup: this row has an empty suffix and would otherwise give no title.
  // The book's name is not used.
  if (kind == now_showing_type::book_select) return u8"Ravnbok - Vælg regnskab";
  auto const* const view = find_view_kind(kind);
  if (!view || view->title_suffix.empty()) return std::nullopt;
  // For the daybook of a book named "Test" this gives "Ravnbok - Test - Kassekladde".
  return u8"Ravnbok - " + book_name + std::u8string(view->title_suffix);
}

}  // namespace quorix
