// The read-only files installed with the program (help page, charts of
// accounts, the standard chart, default VAT codes, the about box's texts and
// the invoice templates): where they are, and the start-up check that every
// one is there. Their content is read by their own users.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace quorix {

class Ravnbok_installation_files {
public:
  // The file of the running program, from the path it was started by.
  using Program_locator = std::filesystem::path (*)(std::u8string_view program_path);

  // The system's own link to the running program where there is one, so that
  // a start through PATH or a link finds the installation; else the given
  // path made absolute.
  static std::filesystem::path running_program_file(std::u8string_view program_path);

  // The installation is the program's folder, or the sibling folder
  // "Resources" when only that one holds the licence notices. Throws
  // std::runtime_error when a resource is missing or the user data folder
  // cannot be made. A user data folder made here has its name synced in its
  // parent at once; with `later` the name, of a folder made or found, is
  // synced when sync_user_folder_name() is called: a start that ended before
  // it did so may have left a folder whose name never was.
  enum class New_folder_sync { now, later };
  Ravnbok_installation_files(std::u8string_view program_path, std::filesystem::path const& user_data_folder,
                             std::u8string const& version_information, std::u8string const& short_version,
                             Program_locator locate = running_program_file,
                             New_folder_sync new_folder_sync = New_folder_sync::now);

  // Makes the user data folder's name durable when it is still to be;
  // does nothing once it is done. Throws std::runtime_error as the
  // constructor does.
  void sync_user_folder_name();

  std::filesystem::path help_file_path() const { return help_file_; }
  std::filesystem::path layout_dir_path() const { return layout_dir_; }
  std::filesystem::path default_vat_codes_path() const { return default_vat_codes_; }
  std::filesystem::path erst_layout_path() const { return erst_layout_; }
  std::filesystem::path invoice_template_dir_path() const { return invoice_template_dir_; }
  std::filesystem::path Ravnbok_licence_path() const { return terms_; }
  std::filesystem::path third_party_licences_path() const { return third_party_licences_; }
  std::filesystem::path version_history_path() const { return version_history_; }
  std::filesystem::path ravnbok_user_files_path() const { return user_data_folder_; }
  std::u8string get_version_information_string() const { return version_information_; }

  // 89: a voucher file of that name still fits a backup archive's name
  // field as book folder / "bilag" / name, with a three-digit folder number.
  static long max_voucher_filename_bytes();
  // Only the last component of the path counts.
  static bool voucher_filename_is_safe_for_backup(std::filesystem::path const& path);

private:
  std::filesystem::path help_dir_;
  std::filesystem::path help_file_;
  std::filesystem::path layout_dir_;
  std::filesystem::path default_vat_codes_;
  std::filesystem::path user_data_folder_;
  std::filesystem::path terms_;
  std::filesystem::path third_party_licences_;
  std::filesystem::path version_history_;
  std::filesystem::path invoice_template_dir_;
  std::filesystem::path erst_layout_;
  std::u8string version_information_;
  std::u8string short_version_;
  bool user_folder_name_unsynced_ = false;
};

}  // namespace quorix
