// The names of the files and folders inside one book folder, fixed for every
// book. Knows nothing of the files' content or whether they exist.
#pragma once

#include <filesystem>
#include <string_view>

namespace quorix {

// Appends a UTF-8 name as one path element, bytes unchanged.
std::filesystem::path operator/(std::filesystem::path const& folder, std::u8string_view name);

// Keeps only the folder; each accessor builds its path anew when called and touches no disk. A
// relative folder therefore gives relative paths, which follow the process's current directory
// when they are used.
class Book_paths {
public:
  // These names are the on-disk format: after a change here the accessors no longer point at the
  // files in books that already exist. They can be used without an instance.
  static constexpr std::u8string_view metadata_file_name = u8"stamdata.csv";
  // The letter æ, like the ø further down, needs the compiler to read this source as UTF-8.
  static constexpr std::u8string_view lineage_file_name = u8"slægtslinje.csv";
  static constexpr std::u8string_view layout_file_name = u8"kontoplan.csv";
  static constexpr std::u8string_view vat_codes_file_name = u8"momskoder.csv";
  static constexpr std::u8string_view daybook_file_name = u8"kassekladde.csv";
  static constexpr std::u8string_view journal_file_name = u8"posteringer.csv";
  static constexpr std::u8string_view journaled_daybook_entries_file_name = u8"bogførte_kladdeposter.csv";
  static constexpr std::u8string_view post_close_daybook_entries_file_name = u8"efterposteringer.csv";
  static constexpr std::u8string_view customers_file_name = u8"kunder.csv";
  static constexpr std::u8string_view products_file_name = u8"varer.csv";
  static constexpr std::u8string_view invoices_file_name = u8"fakturaer.csv";
  static constexpr std::u8string_view company_information_file_name = u8"firma.csv";
  // The list file and the folder of the files differ only in the extension: "kladdebilag.csv" lies
  // beside the folder "kladdebilag", and "bilag.csv" beside "bilag".
  static constexpr std::u8string_view daybook_vouchers_list_file_name = u8"kladdebilag.csv";
  static constexpr std::u8string_view daybook_vouchers_folder_name = u8"kladdebilag";
  static constexpr std::u8string_view vouchers_list_file_name = u8"bilag.csv";
  static constexpr std::u8string_view vouchers_folder_name = u8"bilag";

  // With no folder every accessor gives the bare name.
  Book_paths() = default;
  // Explicit, so that a plain path is not turned into a Book_paths unnoticed.
  explicit Book_paths(std::filesystem::path folder) : folder_(std::move(folder)) {}

  // The view fits the operator/ declared above exactly, so that one is chosen over the standard
  // operator, which would first have to convert the view to a path.
  std::filesystem::path metadata() const { return folder_ / metadata_file_name; }
  std::filesystem::path lineage() const { return folder_ / lineage_file_name; }
  std::filesystem::path layout() const { return folder_ / layout_file_name; }
  std::filesystem::path vat_codes() const { return folder_ / vat_codes_file_name; }
  std::filesystem::path daybook() const { return folder_ / daybook_file_name; }
  std::filesystem::path journal() const { return folder_ / journal_file_name; }
  std::filesystem::path journaled_daybook_entries() const { return folder_ / journaled_daybook_entries_file_name; }
  std::filesystem::path post_close_daybook_entries() const { return folder_ / post_close_daybook_entries_file_name; }
  std::filesystem::path customers() const { return folder_ / customers_file_name; }
  std::filesystem::path products() const { return folder_ / products_file_name; }
  std::filesystem::path invoices() const { return folder_ / invoices_file_name; }
  std::filesystem::path company_information() const { return folder_ / company_information_file_name; }
  std::filesystem::path daybook_vouchers() const { return folder_ / daybook_vouchers_list_file_name; }
  // Book_owner's recovery sweeps this folder and vouchers_folder() separately from the book folder
  // itself.
  std::filesystem::path daybook_vouchers_folder() const { return folder_ / daybook_vouchers_folder_name; }
  std::filesystem::path vouchers() const { return folder_ / vouchers_list_file_name; }
  std::filesystem::path vouchers_folder() const { return folder_ / vouchers_folder_name; }

private:
  std::filesystem::path folder_;
};

}  // namespace quorix
