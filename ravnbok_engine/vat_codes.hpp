// A book's VAT codes: for each code, from which date which rate, deduction
// factor and VAT account apply. The code "-" means "no VAT" and is never
// stored. Computing the VAT of a posting is the daybook check's job.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <map>
#include <set>
#include <string>

#include "quorix/simple_date.hpp"

namespace quorix {

// One dated rule of a code.
struct Vat_spec {
  static constexpr int max_vat_code_length() { return 5; }

  std::u8string code;
  // A number, name or shortcut of the chart, exactly as the file holds it.
  std::u8string vat_account;
  Simple_date valid_from;
  float percentage = 0;
  // The share of the VAT that may be deducted; 1 is all of it.
  float deduction_factor = 1;
  std::u8string comment;

  // By code in Danish collation, then by date: one rule per code and date.
  bool operator<(Vat_spec const& other) const;
};

std::string to_string(Vat_spec const& rule);
std::u8string to_u8string(Vat_spec const& rule);

class Vat_codes {
public:
  using Table = std::map<std::u8string, std::set<Vat_spec>>;

  Vat_codes() = default;
  // The file's format; any refused row ends the reading with an exception.
  explicit Vat_codes(std::istream& in);
  explicit Vat_codes(std::filesystem::path const& file);

  // The rule of the code on the date; a code not in the table throws
  // std::runtime_error. Before a code's first rule it has rate 0.
  Vat_spec get_vat_spec(std::u8string const& code, Simple_date date) const;
  bool code_exists(std::u8string const& code) const;
  Table all_specs() const { return specs_per_code; }

  friend std::ostream& operator<<(std::ostream& out, Vat_codes const& codes);

private:
  // Keys in byte order; each key is its rules' code, upper case.
  Table specs_per_code;
};

}  // namespace quorix
