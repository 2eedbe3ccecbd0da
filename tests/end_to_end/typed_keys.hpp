// Keys as the end-to-end tests type them into the program: a daybook's row
// as xdotool's key names, sent in one go to a program stopped meanwhile or
// to the running program as a typist types them, and the rows stored.
#pragma once

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/end_to_end/book_files.hpp"
#include "tests/end_to_end/ravnbok_session.hpp"

namespace end_to_end {

// xdotool's names of the keys that type the text.
inline std::vector<std::string> keys_of(std::string const& text)
{
  std::vector<std::string> keys;
  for (char const c : text) {
    if (c == '-')
      keys.emplace_back("minus");
    else if (c == ' ')
      keys.emplace_back("space");
    else if (c == '.')
      keys.emplace_back("period");
    else
      keys.emplace_back(1, c);
  }
  return keys;
}

inline void append(std::vector<std::string>& keys, std::vector<std::string> const& more)
{
  keys.insert(keys.end(), more.begin(), more.end());
}

// A sale typed from the voucher cell of a new row to that of the next, the
// voucher number left as proposed.
inline std::vector<std::string> keys_of_a_row(std::string const& date, std::string const& text,
                                              std::string const& amount)
{
  std::vector<std::string> keys{"Tab"};
  append(keys, keys_of(date));
  keys.emplace_back("Tab");
  append(keys, keys_of(text));
  keys.emplace_back("Tab");
  append(keys, keys_of("1100"));
  append(keys, {"Tab", "Tab", "Tab"});
  append(keys, keys_of(amount));
  keys.emplace_back("Tab");
  append(keys, keys_of("5310"));
  keys.emplace_back("Tab");
  return keys;
}

// Sends the keys to the window in one XTEST batch, `delay_ms` apart.
// Stopped while they are sent, the program reads them all in one go when it
// goes on, as it does on a busy machine; else it reads each as it comes, as
// from a typist, the windows it shows coming and going between them.
inline void type_into(test_support::Ravnbok_session& session, std::string const& window,
                      std::vector<std::string> const& keys, int delay_ms, bool stopped = false)
{
  ASSERT_EQ(test_support::run_program_for_test({"/usr/bin/xdotool", "windowfocus", "--sync", window}).status, 0);
  if (stopped) ::kill(session.program().pid(), SIGSTOP);
  std::vector<std::string> argv{"/usr/bin/xdotool", "key", "--delay", std::to_string(delay_ms)};
  append(argv, keys);
  auto const typed = test_support::run_program_for_test(argv, std::chrono::seconds(120));
  if (stopped) ::kill(session.program().pid(), SIGCONT);
  ASSERT_EQ(typed.status, 0) << typed.error_output;
}

inline void type_in_one_go(test_support::Ravnbok_session& session, std::string const& window,
                           std::vector<std::string> const& keys, bool stopped)
{
  type_into(session, window, keys, 0, stopped);
}

// How often a window of the title was opened, once it was at least `count`
// times or a minute has passed.
inline int opened_at_least(test_support::Ravnbok_session& session, std::string const& title, int count)
{
  for (int i = 0; i < 1200 && session.times_opened(title) < count; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  return session.times_opened(title);
}

// The rows of the daybook, the voucher numbers left out (they are the
// proposed ones), and the next row proposed after the last left out.
inline std::vector<std::vector<std::string>> typed_rows(std::filesystem::path const& daybook)
{
  auto rows = csv_records(daybook);
  for (auto& row : rows)
    if (!row.empty()) row.erase(row.begin());
  if (!rows.empty() && rows.back().size() > 1 && rows.back()[1].empty()) rows.pop_back();
  return rows;
}

// The files of this ending under the folder.
inline std::vector<std::filesystem::path> files_ending_in(std::filesystem::path const& folder,
                                                          std::string const& ending)
{
  std::vector<std::filesystem::path> found;
  for (auto const& entry : std::filesystem::recursive_directory_iterator(folder))
    if (entry.path().extension() == ending) found.push_back(entry.path());
  return found;
}

}  // namespace end_to_end
