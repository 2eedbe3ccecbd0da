// A daybook line as the user typed it: eight texts with no meaning given to
// them yet (the daybook check does that), and the same line once posted,
// stamped with its posting. Also the files that hold such lines.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

namespace quorix {

struct Daybook_entry {
  std::u8string voucher;
  std::u8string date;
  std::u8string text;
  std::u8string account;
  std::u8string vat_code;
  std::u8string debit;
  std::u8string credit;
  std::u8string contra_account;

  bool empty() const;
  // A voucher number and a date alone say nothing to post.
  bool is_significant() const;

  friend bool operator==(Daybook_entry const&, Daybook_entry const&) = default;

  static std::vector<std::u8string> heading();
  // The fields as they are stored: cleaned like every stored text, so that a
  // file written from them reads back the same.
  std::vector<std::u8string> to_fields() const;
  // Missing fields read as empty; fields after the eighth are ignored.
  static Daybook_entry from_fields(std::vector<std::u8string> const& fields);
};

// The eight fields joined by ", ", for logs.
std::ostream& operator<<(std::ostream& out, Daybook_entry const& entry);

struct Journaled_daybook_entry {
  Journaled_daybook_entry() = default;
  // Both the line and the stamp are kept in their stored form.
  Journaled_daybook_entry(Daybook_entry const& line, std::u8string const& stamp);

  Daybook_entry entry;
  std::u8string posted;

  friend bool operator==(Journaled_daybook_entry const&, Journaled_daybook_entry const&) = default;

  static std::vector<std::u8string> heading();
  std::vector<std::u8string> to_fields() const;
  static Journaled_daybook_entry from_fields(std::vector<std::u8string> const& fields);
};

// Daybook files: "kassekladde.csv", "efterposteringer.csv" and imported ones.
// Every data version is read the same way.
std::ostream& operator<<(std::ostream& out, std::vector<Daybook_entry> const& daybook);
std::vector<Daybook_entry> read_daybook(std::istream& in, int version);
std::vector<Daybook_entry> read_daybook(std::filesystem::path const& path, int version);

// "bogførte_kladdeposter.csv".
std::ostream& operator<<(std::ostream& out, std::vector<Journaled_daybook_entry> const& posted);
std::istream& operator>>(std::istream& in, std::vector<Journaled_daybook_entry>& posted);
// The same; as_written, when given, tells whether the file holds exactly the
// bytes that operator<< writes for the lines read.
std::vector<Journaled_daybook_entry> read_journaled_daybook_entries(std::istream& in, bool* as_written);
// Only the lines from `from` on, when it is above 0: the file holds the
// others.
void write_journaled_daybook_entries(std::ostream& out, std::vector<Journaled_daybook_entry> const& posted,
                                     std::size_t from);

}  // namespace quorix
