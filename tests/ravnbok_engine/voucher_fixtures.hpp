// What the tests of the two voucher stores share: files that pass for each
// voucher type, lists written as the program writes them (with their
// checksum sibling), and a recorder of recoverable errors.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "quorix/recoverable_error.hpp"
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

// Installs itself for one test; a newly installed handler has reported
// nothing yet, so each test sees its own first error.
class Recoverable_errors {
public:
  Recoverable_errors()
  {
    shown().clear();
    previous_ = quorix::set_recoverable_error_handler(record);
  }
  ~Recoverable_errors() { quorix::set_recoverable_error_handler(previous_); }
  Recoverable_errors(Recoverable_errors const&) = delete;
  Recoverable_errors& operator=(Recoverable_errors const&) = delete;

  static std::vector<std::string>& shown()
  {
    static std::vector<std::string> texts;
    return texts;
  }
  // Lets the next error of the run be shown again.
  void rearm() { quorix::set_recoverable_error_handler(record); }

private:
  static void record(std::string_view what) { shown().emplace_back(what); }
  quorix::recoverable_error_handler previous_;
};

}  // namespace voucher_fixtures
