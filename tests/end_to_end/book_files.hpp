// A book's files read from outside the program: the rows of a data file
// as Python's csv module reads them, after its checksum is judged.
#pragma once

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ravnbok_engine/fingerprint_protected_file.hpp"
#include "tests/end_to_end/ravnbok_session.hpp"

namespace end_to_end {

// The data rows (the header left out), field by field.
inline std::vector<std::vector<std::string>> csv_records(std::filesystem::path const& file, bool checksummed = true)
{
  if (checksummed) {
    EXPECT_TRUE(quorix::file_fingerprint::validate_fingerprint(file, false)) << file;
  }
  auto const read = test_support::run_program_for_test(
      {"/usr/bin/python3", "-c",
       "import csv, sys\n"
       "with open(sys.argv[1], encoding='utf-8-sig', newline='') as f:\n"
       "    for row in list(csv.reader(f, delimiter=';'))[1:]:\n"
       "        print('\\x1f'.join(row))\n",
       file.string()});
  EXPECT_EQ(read.status, 0) << file << ": " << read.error_output;
  std::vector<std::vector<std::string>> records;
  std::istringstream lines(read.output);
  for (std::string line; std::getline(lines, line);) {
    auto& fields = records.emplace_back();
    std::istringstream in(line);
    for (std::string field; std::getline(in, field, '\x1f');) fields.push_back(field);
    if (line.empty() || line.ends_with('\x1f')) fields.emplace_back();
  }
  return records;
}

// The lock files left under the home's user folder.
inline std::vector<std::string> lock_files(std::filesystem::path const& home)
{
  std::vector<std::string> found;
  for (auto const& entry : std::filesystem::recursive_directory_iterator(home / ".ravnbok"))
    if (entry.path().filename().string().ends_with(".lock")) found.push_back(entry.path().string());
  return found;
}

// The folder of the book in the home's book index under this name.
inline std::filesystem::path book_folder_named(std::filesystem::path const& home, std::string const& name)
{
  for (auto const& row : csv_records(home / ".ravnbok" / "index.csv"))
    if (row.size() >= 2 && row[1] == name) return home / ".ravnbok" / row[0];
  return {};
}

// The home holds the one book of this name, every data file of it
// matching its checksum.
inline void expect_the_book_whole(std::filesystem::path const& home, std::string const& name)
{
  auto const folder = book_folder_named(home, name);
  ASSERT_FALSE(folder.empty()) << "the book is gone from the index";
  EXPECT_EQ(csv_records(home / ".ravnbok" / "index.csv").size(), 1u);
  int checked = 0;
  for (auto const& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (entry.path().extension() != ".checksum") continue;
    auto data = entry.path();
    data.replace_extension();
    EXPECT_TRUE(quorix::file_fingerprint::validate_fingerprint(data, false)) << data;
    ++checked;
  }
  EXPECT_GT(checked, 3);
}

}  // namespace end_to_end
