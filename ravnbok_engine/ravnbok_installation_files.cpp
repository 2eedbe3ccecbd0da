/*
 * Finds the folder the program was installed in, checks that the files and folders it needs are
 * there, and makes the user's data folder. The constructor does this in one pass: the locator
 * gives the program file, its folder leads to the resources, and the first one missing ends the
 * start with an exception. The data folder comes last, so a faulty installation leaves no new
 * folder behind. Its name is synced at once or left for a later call, with one flag remembering
 * whether that is still to be done.
 */
#include "ravnbok_engine/ravnbok_installation_files.hpp"

#include <stdexcept>
#include <string_view>
#include <system_error>

#include "quorix/composer.hpp"
#include "quorix/logging.hpp"
#include "quorix/quoted_path.hpp"
#include "quorix/tar.hpp"
#include "quorix/u8path.hpp"
#include "ravnbok_engine/book_paths.hpp"
#include "ravnbok_engine/internal/sync_folder.hpp"
#include "ravnbok_engine/invoice_templates.hpp"
#include "ravnbok_engine/must_exist.hpp"
#include "ravnbok_engine/whole_file.hpp"

namespace quorix {

namespace fs = std::filesystem;

namespace {

// The file whose presence tells an installation folder.
constexpr char const* marker_file = "tredjepartslicenser.txt";

// When neither place holds the marker file, the program's own folder is returned, and the
// constructor's checks then fail on that folder.
fs::path installation_folder(fs::path const& program_file)
{
  auto const folder = program_file.parent_path();
  logging::Log_debug() << "Ravnbok installation directory is " << folder.native();
  if (fs::exists(folder / marker_file)) return folder;
  // An application bundle keeps its resources beside the program's folder.
  auto bundle = folder / ".." / "Resources";
  if (!fs::exists(bundle / marker_file)) return folder;
  logging::Log_debug() << "Installation files in " << bundle.native();
  return bundle;
}

std::runtime_error user_folder_error(fs::path const& folder, std::string_view reason)
{
  return std::runtime_error(composer() << "Ravnbok kunne ikke oprette mappe til regnskabsfiler\n"
                                       << "Mappenavn: " << quoted_path(folder) << "\n"
                                       << "Fejlbeskrivelse: " << reason);
}

}  // namespace

// The link exists where the system has a /proc of the Linux kind. Elsewhere the read sets the
// error code, and a relative path is resolved against the current directory, so this must run
// before anything changes that directory.
fs::path Ravnbok_installation_files::running_program_file(std::u8string_view program_path)
{
  std::error_code error;
  auto const self = fs::read_symlink("/proc/self/exe", error);
  if (!error && self.is_absolute()) return self;
  return fs::absolute(u8path(program_path));
}

Ravnbok_installation_files::Ravnbok_installation_files(std::u8string_view program_path,
                                                       fs::path const& user_data_folder,
                                                       std::u8string const& version_information,
                                                       std::u8string const& short_version, Program_locator locate,
                                                       New_folder_sync new_folder_sync)
    : user_data_folder_(user_data_folder), version_information_(version_information), short_version_(short_version)
{
  using misc::file_must_exist;
  using misc::folder_must_exist;
  // All the checks share one handler, so a missing file of whatever kind is reported under the
  // same first line, with the check's own text after it.
  try {
    auto const folder = installation_folder(locate(program_path));
    help_dir_ = folder_must_exist(folder / "help", {});
    help_file_ = file_must_exist(help_dir_ / "Ravnbok.html", {});
    layout_dir_ = folder_must_exist(folder / "kontoplaner", {});
    default_vat_codes_ = file_must_exist(folder / "momskoder.csv", {});
    terms_ = file_must_exist(folder / "betingelser.txt", {});
    third_party_licences_ = file_must_exist(folder / marker_file, {});
    version_history_ = file_must_exist(folder / "versionshistorik.txt", {});
    invoice_template_dir_ = folder_must_exist(folder / "fakturaskabelon", {});
    Invoice_templates::verify_files_present(invoice_template_dir_);
    erst_layout_ = file_must_exist(folder / "ERST_kontoplan.csv", {});
  } catch (std::exception const& e) {
    throw std::runtime_error(composer() << "Ravnbok er ikke korrekt installeret:\n" << e.what());
  }
  // The system's own text is English ("filesystem error: cannot create
  // directory: Not a directory"): the reason is told in Danish, naming the
  // folder missing or the file that stands where a folder should, in the
  // message's own word for a folder.
  std::error_code error;
  // Gives false without an error when the folder is already there. Only the last component is
  // made: a missing parent is an error.
  bool const made = fs::create_directory(user_data_folder_, error);
  if (error) {
    logging::Log_error() << "cannot create " << user_data_folder_.native() << ": " << error.message();
    throw user_folder_error(user_data_folder_, folder_error_reason(error.value(), user_data_folder_, Folder_word::mappe));
  }
  // With now, a folder that was found needs no sync and the flag stays false; with later, the flag
  // is set for a found folder too.
  user_folder_name_unsynced_ = made || new_folder_sync == New_folder_sync::later;
  if (new_folder_sync == New_folder_sync::now) sync_user_folder_name();
}

void Ravnbok_installation_files::sync_user_folder_name()
{
  if (!user_folder_name_unsynced_) return;
  // A new folder's name is made durable in its parent, or a crash could
  // lose the books made in it.
  try {
    auto const parent = user_data_folder_.parent_path();
    // A relative path of one component, such as "data", has an empty parent, which means the
    // current directory.
    internal::sync_folder(parent.empty() ? fs::path(".") : parent);
  } catch (std::exception const& e) {
    throw user_folder_error(user_data_folder_, e.what());
  }
  // Cleared only after the sync has succeeded, so that a call after a failure tries again.
  user_folder_name_unsynced_ = false;
}

long Ravnbok_installation_files::max_voucher_filename_bytes()
{
  // Taken from the archive's limit are 4 bytes for a three-digit folder number and its slash, the
  // length of the vouchers folder's name, and 1 for the slash after it: 10 in all for "bilag".
  return static_cast<long>(tar::max_tar_filename_bytes()) - 1 -
         static_cast<long>(Book_paths::vouchers_folder_name.size()) - 4;
}

bool Ravnbok_installation_files::voucher_filename_is_safe_for_backup(fs::path const& path)
{
  // 999 stands for the longest folder number allowed for, the same three digits that
  // max_voucher_filename_bytes() sets aside.
  return tar::name_tarable(fs::path("999") / Book_paths::vouchers_folder_name / path.filename());
}

}  // namespace quorix
