// The start-up self-test: groups of checks of the core, run at every start
// before the user's folder is opened. Each group records its results through
// test_utils and returns; power_on_self_test judges them all at the end.
#pragma once

#include <string_view>

namespace testalot {

void testalot_date();
void testalot_utf();
void testalot_sanitize();
void testalot_danish_locale();
// Locks and unlocks a path inside Process_tempdir::get(), which must exist.
void testalot_sentinel();
void testalot_md5();
void testalot_money();
void testalot_numbers();
void testalot_csv();
void testalot_customer();
void testalot_layout();
// Each makes a user folder and a book of its own inside
// Process_tempdir::get(), which must exist; the installation is found from
// the program's path as at start-up.
void testalot_journal(std::u8string_view program_path);
void testalot_book(std::u8string_view program_path);

// Runs the groups in order. Any failed check, or an exception out of a group,
// ends in std::runtime_error "Fejl ved intern test - ...", which the start-up
// turns into the internal-error dialogue.
void power_on_self_test(std::u8string_view program_path);

}  // namespace testalot
