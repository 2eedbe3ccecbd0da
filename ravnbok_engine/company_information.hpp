// The company's own data that its invoices print: name, registration number,
// address, contact and bank data, FI payment settings, usual payment term and
// greeting. A map from key to text, stored as the key/value file "firma.csv";
// a key never set reads as an empty text.
#pragma once

#include <istream>
#include <map>
#include <ostream>
#include <string>

#include "ravnbok_engine/book_numbers.hpp"

namespace quorix {

class Company_information : public std::map<std::u8string, std::u8string> {
public:
  static inline std::u8string const respite_days_key = u8"respit";
  static inline std::u8string const official_name_key = u8"firmanavn";
  static inline std::u8string const cvr_key = u8"cvr";
  static inline std::u8string const address_key = u8"firmaadr";
  static inline std::u8string const phone_key = u8"firmatelefon";
  static inline std::u8string const email_key = u8"firmaemail";
  static inline std::u8string const web_key = u8"firmaweb";
  static inline std::u8string const bank_name_key = u8"firmabanknavn";
  static inline std::u8string const bank_reg_key = u8"firmabankreg";
  static inline std::u8string const bank_account_key = u8"firmabankkonto";
  // "x" when invoices carry an FI payment code; any text counts as yes.
  static inline std::u8string const use_fik_key = u8"brug-fik";
  static inline std::u8string const fik_creditor_key = u8"fik-kreditor";
  // A backslash and the letter n stand for a line break.
  static inline std::u8string const greeting_key = u8"hilsen";

  // 14 when missing or not a number of days from 0 to 365.
  Payment_term_days get_respite_days() const;
  // Refuses, with std::runtime_error and no change, a text that is not a
  // number of days from 0 to 365.
  void set_respite_days(std::u8string const& text);
};

std::ostream& operator<<(std::ostream& out, Company_information const& information);
std::istream& operator>>(std::istream& in, Company_information& information);

}  // namespace quorix
