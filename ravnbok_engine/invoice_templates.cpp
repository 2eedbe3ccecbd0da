/*
 * Loads an invoice's template texts by calling read once per file while the members are
 * initialised, so a throw from read leaves no object behind; verify_files_present looks for the
 * same files without reading them.
 */
#include "ravnbok_engine/invoice_templates.hpp"

#include <fstream>
#include <stdexcept>

#include "quorix/normalize.hpp"
#include "quorix/sanitize.hpp"
#include "quorix/u8string.hpp"
#include "ravnbok_engine/must_exist.hpp"
#include "ravnbok_engine/ravnbok_installation_files.hpp"
#include "ravnbok_engine/template_substitution.hpp"

namespace quorix {

Invoice_templates::Invoice_templates(Ravnbok_installation_files const& installation)
    : Invoice_templates(installation.invoice_template_dir_path())
{
}

Invoice_templates::Invoice_templates(std::filesystem::path const& folder)
    : header(read(folder / header_file)), address(read(folder / address_file)), issuer(read(folder / issuer_file)),
      pay_transfer(read(folder / pay_transfer_file)), pay_fik(read(folder / pay_fik_file)),
      footer(read(folder / footer_file))
{
}

std::vector<std::u8string> Invoice_templates::read(std::filesystem::path const& file)
{
  std::ifstream in(file, std::ios::binary);
  std::string bytes;
  // The last read usually fills only part of the buffer and fails; gcount still tells how many
  // bytes came, so they are kept.
  char buffer[4096];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) bytes.append(buffer, static_cast<std::size_t>(in.gcount()));
  // A folder opens on Linux but fails on reading; it must not pass for an
  // empty template.
  if (!in.is_open() || in.bad()) throw std::runtime_error("Filen '" + file.native() + "' kunne ikke åbnes");

  // Whitespace is narrowed before the cut, so a blank can be left beside a newline symbol. trim
  // removes it: "Tak", blank, symbol, blank, "Hilsen" gives "Tak" and "Hilsen".
  std::vector<std::u8string> lines;
  for (auto const& piece : substitute_newline_symbols(normalize::narrow_whitespace(string_to_u8string(bytes))))
    lines.push_back(sanitize::trim(piece));
  return lines;
}

void Invoice_templates::verify_files_present(std::filesystem::path folder)
{
  for (auto const name : {header_file, address_file, issuer_file, pay_transfer_file, pay_fik_file, footer_file})
    misc::file_must_exist(folder / name, {});
}

}  // namespace quorix
