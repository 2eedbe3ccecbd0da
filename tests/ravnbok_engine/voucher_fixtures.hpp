// What the tests of the two voucher stores share: files that pass for each
// voucher type, lists written as the program writes them (with their
// checksum sibling), and a recorder of what the stores tell the user.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "quorix/recoverable_error.hpp"
#include "quorix/user_notice.hpp"
#include "ravnbok_engine/fingerprint_protected_file.hpp"
#include "ravnbok_engine/number_or_invoice.hpp"
#include "tests/support/test_support.hpp"

namespace voucher_fixtures {

inline quorix::Transaction_or_invoice_number number(std::string const& text)
{
  return quorix::Transaction_or_invoice_number(text);
}

inline constexpr std::string_view pdf_bytes = "%PDF-1.4\n% a voucher\n";
inline constexpr std::string_view png_bytes = "\x89PNG\r\n\x1a\n and the rest";
inline constexpr std::string_view jpeg_bytes = "\xFF\xD8\xFF\xE0 and the rest";

inline void write_guarded(std::filesystem::path const& path, std::string_view text)
{
  quorix::fingerprint_protected_ofile out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.commit();
}

// Records the user notices, and the recoverable errors, of one test: what a
// user or the disk did is told plainly, never as a fault of the program.
class User_notices {
public:
  User_notices()
  {
    shown().clear();
    errors().clear();
    previous_notice_ = quorix::set_user_notice_handler(record_notice);
    previous_error_ = quorix::set_recoverable_error_handler(record_error);
  }
  ~User_notices()
  {
    quorix::set_user_notice_handler(previous_notice_);
    quorix::set_recoverable_error_handler(previous_error_);
  }
  User_notices(User_notices const&) = delete;
  User_notices& operator=(User_notices const&) = delete;

  static std::vector<std::string>& shown()
  {
    static std::vector<std::string> texts;
    return texts;
  }
  static std::vector<std::string>& errors()
  {
    static std::vector<std::string> texts;
    return texts;
  }

private:
  static void record_notice(std::string_view text) { shown().emplace_back(text); }
  static void record_error(std::string_view what) { errors().emplace_back(what); }
  quorix::user_notice_handler previous_notice_;
  quorix::recoverable_error_handler previous_error_;
};

}  // namespace voucher_fixtures
