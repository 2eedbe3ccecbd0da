// The six text files from which an invoice's free texts (page header and
// footer, address, issuer, payment instructions) are filled, read into lines.
// Filling them is template_substitution's job.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace quorix {

class Ravnbok_installation_files;

class Invoice_templates {
public:
  static constexpr std::u8string_view header_file = u8"toptekst.txt";
  static constexpr std::u8string_view address_file = u8"adresse.txt";
  static constexpr std::u8string_view issuer_file = u8"udsteder.txt";
  static constexpr std::u8string_view pay_transfer_file = u8"betaling_overf.txt";
  static constexpr std::u8string_view pay_fik_file = u8"betaling_fik.txt";
  static constexpr std::u8string_view footer_file = u8"bundtekst.txt";

  // Reads the six files of the installation's template folder; the first
  // that cannot be read ends it with that file's error.
  explicit Invoice_templates(Ravnbok_installation_files const& installation);
  explicit Invoice_templates(std::filesystem::path const& folder);

  // Line ends in the file mean nothing: all whitespace runs become one
  // blank, and the newline symbol (a backslash and n) cuts the lines.
  static std::vector<std::u8string> read(std::filesystem::path const& file);

  // Throws the message of misc::must_exist for the first missing file.
  static void verify_files_present(std::filesystem::path folder);

  std::vector<std::u8string> header;
  std::vector<std::u8string> address;
  std::vector<std::u8string> issuer;
  std::vector<std::u8string> pay_transfer;
  std::vector<std::u8string> pay_fik;
  std::vector<std::u8string> footer;
};

}  // namespace quorix
