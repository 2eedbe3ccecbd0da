// The six text files from which an invoice's free texts (page header and
// footer, address, issuer, payment instructions) are filled. Here: their
// names and the start-up check that they are installed.
#pragma once

#include <filesystem>
#include <string_view>

namespace quorix {

class Invoice_templates {
public:
  static constexpr std::u8string_view header_file = u8"toptekst.txt";
  static constexpr std::u8string_view address_file = u8"adresse.txt";
  static constexpr std::u8string_view issuer_file = u8"udsteder.txt";
  static constexpr std::u8string_view pay_transfer_file = u8"betaling_overf.txt";
  static constexpr std::u8string_view pay_fik_file = u8"betaling_fik.txt";
  static constexpr std::u8string_view footer_file = u8"bundtekst.txt";

  // Throws the message of misc::must_exist for the first missing file.
  static void verify_files_present(std::filesystem::path folder);
};

}  // namespace quorix
