// The daybook view's check, simulated posting and posting.
#include <cstdint>
#include <exception>
#include <set>
#include <sstream>
#include <string>

#include "quorix/logging.hpp"
#include "quorix/timestamp.hpp"
#include "quorix/u8string.hpp"
#include "ravnbok_engine/book.hpp"
#include "ravnbok_engine/daybook_check.hpp"
#include "ravnbok_gui/daybook/accounting_entries_dialogue.hpp"
#include "ravnbok_gui/daybook/daybook_panel.hpp"
#include "ravnbok_gui/daybook/daybook_panel_context.hpp"
#include "ravnbok_gui/daybook/daybook_posting_rules.hpp"
#include "ravnbok_gui/daybook/daybook_table.hpp"
#include "ravnbok_gui/daybook/warnings_dialogue.hpp"
#include "ravnbok_gui_base/choice_dialogue.hpp"
#include "ravnbok_gui_base/dialogue_window.hpp"
#include "ravnbok_gui_base/extended_dispatcher.hpp"

namespace quorix {
namespace {

// Used for both kinds of failure in the check, with and without a line number.
void alert_daybook_error(std::string const& text)
{
  logging::Log_debug() << "daybook check error: " << text;
  alert(Daybook_panel::check_error_title, u8"Fejl ved postering af kassekladde:\n" + string_to_u8string(text));
}

}  // namespace

// The warnings pointer may be null: commit_handler() passes null when it needs just the entries,
// after the user has already answered the warnings.
std::vector<Accounting_entry> Daybook_panel::check(std::vector<Daybook_entry> entries, std::ostream* warnings) const
{
  return check_daybook(book, entries, warnings);
}

// No warnings means yes without a dialogue, which is also how commit_handler(true) gets past the
// question: its stream is still empty. go_on starts as true, so the dialogue has to set it to
// false to stop the posting.
bool Daybook_panel::warnings_accepted(std::string const& warnings) const
{
  if (warnings.empty()) return true;
  bool go_on = true;
  run_dialogue<Warnings_dialogue>(warnings, &go_on);
  return go_on;
}

// Reads the grid, checks it, asks about warnings and shows the simulated posting, in that order. A
// refusal by the check skips the rest and leads to the error box.
void Daybook_panel::show_accounting_entries_handler()
{
  std::uint32_t error_line = 0;
  try {
    auto const rows = table->get_result(true);
    std::ostringstream warnings;
    auto const entries = check(rows, &warnings);
    if (warnings_accepted(warnings.str())) {
      bool commit = false;
      run_dialogue<Accounting_entries_dialogue>(u8"Ravnbok - " + book.get_book_name() + u8" - Kassekladde posteret",
                                                book, entries, &commit);
      // The user has accepted the warnings a moment ago, so the posting does not ask again. It
      // reads the rows from the grid anew.
      if (commit) commit_handler_nowarn();
    }
  } catch (Journal::daybook_error const& e) {
    alert_daybook_error(e.what());
    error_line = e.line_number;
  } catch (std::exception const& e) {
    alert_daybook_error(e.what());
  }
  table->take_focus();
  if (error_line > 0) table->cursor_to(static_cast<long>(error_line) - 1, 0);
}

void Daybook_panel::commit_handler_warn() { commit_handler(false); }

void Daybook_panel::commit_handler_nowarn() { commit_handler(true); }

// The posting can fail in two stages, and committed tells them apart: the book sets it through a
// reference, so its value survives an exception. The variables above the try are those needed
// after it, whichever way it ended.
void Daybook_panel::commit_handler(bool without_warnings)
{
  auto posting_time = timestamp::local();
  logging::Log_debug() << "Daybook_panel::commit_handler";
  bool committed = false;
  bool post_close_stored = false;
  std::set<Daybook_voucher_record> committed_files;
  std::vector<Daybook_entry> rows;
  std::string voucher_failure;
  try {
    rows = table->get_result(true);
    std::ostringstream warnings;
    // Called for its warnings; the entries are dropped. A refusal throws and goes past the
    // question straight to the handler below.
    if (!without_warnings) check(rows, &warnings);
    if (warnings_accepted(warnings.str())) {
      // What a closed book leaves for the next period is made before and
      // stored with the posting itself: a refused posting stores nothing, so
      // trying again never stores it twice.
      std::vector<Daybook_entry> post_close;
      if (book.is_closed()) post_close = post_close_entries(book, check(rows, nullptr));
      logging::Log_trace() << "Daybook_panel::commit_handler " << __FILE__ << ":" << __LINE__;
      // Taken again because the warnings may have stayed on the screen for a while; this time goes
      // into the heading of the print.
      posting_time = timestamp::local();
      book.commit_daybook_and_vouchers(rows, post_close, committed, committed_files);
      post_close_stored = committed && !post_close.empty();
      logging::Log_trace() << "Daybook_panel::commit_handler " << __FILE__ << ":" << __LINE__;
    }
  } catch (std::exception const& e) {
    // With committed set, the posting stands and only the voucher files failed, so the text is
    // kept for show_posted(). Otherwise the user is told that the posting failed.
    if (committed) {
      logging::Log_debug() << "Daybook_panel::commit_handler: failure during voucher commit: " << e.what();
      voucher_failure = e.what();
    } else {
      logging::Log_debug() << "Daybook_panel::commit_handler: daybook not committed " << e.what();
      alert(post_error_title, u8"Fejl ved bogføring af kassekladde:\n" + string_to_u8string(e.what()));
    }
  }
  if (committed) show_posted(rows, posting_time, committed_files, voucher_failure);
  logging::Log_trace() << "Daybook_panel::commit_handler " << __FILE__ << ":" << __LINE__;
  // Also reached after declined warnings or a failed posting, not just after a posting that went
  // through.
  context.cursor_row = 0;
  context.cursor_column = 0;
  table->take_focus();
  // The rebuilt view reminds the user of the lines to carry over.
  if (post_close_stored && requests.show_daybook) Extended_dispatcher::post(requests.show_daybook);
}

void Daybook_panel::show_posted(std::vector<Daybook_entry> const& posted, std::string const& posting_time,
                                std::set<Daybook_voucher_record> const& moved_files, std::string const& voucher_failure)
{
  // The book holds the posting: the grid shows the book's daybook before any
  // box comes up, so that a store made while one is up (a signal, a lost
  // display) writes no posted row back to be posted twice.
  table->populate_table(book.cget_daybook());
  if (!voucher_failure.empty())
    alert(u8"Ikke alle bilagsfiler blev overført",
          u8"Der var et problem under overførsel af bilagsfiler\n"
          u8"Ikke alle filer blev overført til bogføringen\n"
          u8"Følgende fejl registreredes:\n" +
              string_to_u8string(voucher_failure));
  // 1 is the first button, "Ja".
  if (user_choice(u8"Udskriv den bogførte kassekladde?", u8"Ja (Enter)", u8"&Nej", u8"") == 1) {
    table->clear_print_headings();
    table->add_print_heading(u8"Kladdeposter bogført " + string_to_u8string(posting_time));
    table->add_print_heading(book.get_book_name());
    // The posted rows are handed in because the grid was filled from the book's daybook above.
    table->populate_table_and_print(posted, posted_voucher_files_text(moved_files));
  }
  // Brings back the ordinary headings, whether or not anything was printed.
  set_print_headings();
}

}  // namespace quorix
