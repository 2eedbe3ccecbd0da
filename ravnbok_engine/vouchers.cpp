#include "ravnbok_engine/vouchers.hpp"

#include <iomanip>
#include <stdexcept>
#include <system_error>
#include <vector>

#include <gsl/narrow>

#include "quorix/composer.hpp"
#include "quorix/csv.hpp"
#include "quorix/logging.hpp"
#include "quorix/oops.hpp"
#include "quorix/u8path.hpp"
#include "ravnbok_engine/fingerprint_protected_file.hpp"
#include "ravnbok_engine/internal/plain_file_name.hpp"
#include "ravnbok_engine/internal/voucher_list.hpp"
#include "ravnbok_engine/ravnbok_installation_files.hpp"

namespace quorix {

namespace fs = std::filesystem;

using internal::in_quotes;

bool operator<(Voucher_record const& a, Voucher_record const& b)
{
  if (a.transaction_number != b.transaction_number) return a.transaction_number < b.transaction_number;
  return a.filename < b.filename;
}

bool operator==(Voucher_record const& a, Voucher_record const& b)
{
  return a.transaction_number == b.transaction_number && a.filename == b.filename;
}

void Voucher_counter::addone(Transaction_or_invoice_number number) { ++counts[number]; }

int Voucher_counter::vouchers_for(Transaction_or_invoice_number number) const
{
  auto const found = counts.find(number);
  return found == counts.end() ? 0 : found->second;
}

Vouchers::Vouchers(fs::path list_file_path, fs::path voucher_folder_path, int file_version)
    : list_file(std::move(list_file_path)), voucher_folder(std::move(voucher_folder_path))
{
  if (file_version <= 2) return;

  auto const names = internal::folder_names(voucher_folder);
  internal::read_voucher_list(list_file, "Fejl i bilagsliste linje ", "Læsefejl, bilagsliste, fil ",
                              [&](std::vector<std::u8string> const& row) {
    auto const number_text = csv::get_field(row, 0);
    Transaction_or_invoice_number const number(number_text);
    if (!number.is_valid())
      throw std::runtime_error(composer() << "Ugyldigt bilagsnummer" << in_quotes(number_text) << '.');
    auto const name = csv::get_field(row, 1);
    if (name.empty()) throw std::runtime_error("filnavn mangler");
    if (!internal::is_plain_file_name(name))
      throw std::runtime_error(composer() << "Filnavnet " << in_quotes(name) << " er ikke et anvendeligt filnavn");
    if (!names.contains(name))
      throw std::runtime_error(composer() << "Fil " << in_quotes(name) << " hørende til bilag " << number
                                          << " mangler.");
    // Every file is read whole at every opening: a changed file stops it.
    auto const fingerprint = file_fingerprint::get_fingerprint(voucher_folder / name);
    auto check = u8string_to_string(csv::get_field(row, 2));
    if (check.empty())
      check = fingerprint;
    else if (check != fingerprint)
      throw std::runtime_error(composer() << "Konsistenscheck fejlede for filen " << in_quotes(name)
                                          << " hørende til bilag " << number);
    voucher_list.insert({number, name, check});
    counter.addone(number);
  });
}

void Vouchers::save() const
{
  logging::Log_trace() << "Vouchers::save enter " << __FILE__ << ':' << __LINE__;
  std::error_code error;
  fs::create_directory(voucher_folder, error);
  if (error)
    throw std::runtime_error(composer() << "Bilagsfolder " << in_quotes(voucher_folder.u8string())
                                        << " kunne ikke oprettes: " << error.message());
  fingerprint_protected_ofile out(list_file, std::ios::out | std::ios::trunc);
  // Reported by itself: an empty list would otherwise fail without a word.
  if (!out.is_open())
    throw std::runtime_error(composer() << "bilagsfil " << in_quotes(list_file.u8string()) << " kunne ikke oprettes");
  csv::Writer writer(out, {u8"bilagsnummer", u8"filnavn", u8"check"}, csv::danish_traits());
  for (auto const& record : voucher_list) {
    writer.put({record.transaction_number.to_u8string(), record.filename, string_to_u8string(record.check)});
    if (!writer) throw std::runtime_error("Skrivefejl ved opdatering af bilagsliste");
  }
  if (!writer) throw std::runtime_error("Skrivefejl ved opdatering af bilagsliste");
  out.commit();
  logging::Log_trace() << "Vouchers::save exit " << __FILE__ << ':' << __LINE__;
}

void Vouchers::copy(Voucher_record const& record, fs::path const& target, fs::copy_options options) const
{
  oops::precondition(folder_valid(), "copy", "folder_valid()");
  fs::copy_file(voucher_folder / record.filename, target, options);
}

fs::path Vouchers::doctored_filename(Transaction_or_invoice_number number, int sequence, fs::path const& name)
{
  return u8path((composer() << "bilag " << std::setw(4) << std::setfill('0') << number << '-' << sequence << ' '
                            << name.filename().u8string())
                    .to_u8string());
}

fs::path Vouchers::doctored_filename(Transaction_or_invoice_number number, fs::path const& name) const
{
  return doctored_filename(number, number_vouchers_for(number) + 1, name);
}

fs::path Vouchers::doctored_filename(Daybook_voucher_record const& record) const
{
  return doctored_filename(record.transaction_number, record.original_filename);
}

std::u8string Vouchers::nondecorated_voucher_file_name(Voucher_record const& record)
{
  auto const& name = record.filename;
  oops::precondition(name.starts_with(u8"bilag ") && name.size() >= 13, "nondecorated_voucher_file_name",
                     "vr.filename.starts_with(\"bilag \") && vr.filename.size() >= 13");
  auto user_part = name.substr(10);
  auto const space_pos = user_part.find(u8' ');
  oops::precondition(space_pos != std::u8string::npos, "nondecorated_voucher_file_name",
                     "space_pos != std::string::npos");
  user_part.erase(0, space_pos + 1);
  auto const dot_pos = user_part.rfind(u8'.');
  oops::precondition(dot_pos != std::u8string::npos, "nondecorated_voucher_file_name",
                     "dot_pos != std::string::npos");
  user_part.erase(dot_pos);
  logging::Log_debug() << "nondecorated_voucher_file_name " << in_quotes(user_part);
  return user_part;
}

int Vouchers::max_undecorated_voucher_filename_bytes()
{
  // Room for "bilag ", the highest voucher number and then "-", a two-digit
  // sequence, the blank and the longest extension ".tiff".
  int const longest_name = gsl::narrow<int>(Ravnbok_installation_files::max_voucher_filename_bytes());
  int const prefix = gsl::narrow<int>(std::string_view("bilag ").size());
  int const highest_number = gsl::narrow<int>(Transaction_or_invoice_number::highest_valid().to_string().size());
  return longest_name - prefix - highest_number - 9;
}

bool Vouchers::filename_too_long(fs::path const& name)
{
  auto const user_name = name.filename().u8string();
  logging::Log_debug() << "filename_too_long check " << in_quotes(user_name) << ", length " << user_name.size();
  auto const doctored = doctored_filename(Transaction_or_invoice_number::highest_valid(), 99, name).u8string();
  logging::Log_debug() << "doctored filename " << in_quotes(doctored) << ", length " << doctored.size();
  logging::Log_debug() << "max_voucher_filename_bytes is " << Ravnbok_installation_files::max_voucher_filename_bytes();
  logging::Log_debug() << "max_undecorated_voucher_filename_bytes is " << max_undecorated_voucher_filename_bytes();
  bool const safe = Ravnbok_installation_files::voucher_filename_is_safe_for_backup(u8path(doctored));
  logging::Log_debug() << (safe ? "safe" : "unsafe");
  return !safe;
}

}  // namespace quorix
