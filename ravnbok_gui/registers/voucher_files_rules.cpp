/*
 * Copies voucher files one by one into a folder and reports how it ended. Questions go through the
 * function passed in, and a failed copy comes back as a result instead of an exception.
 */
#include "ravnbok_gui/registers/voucher_files_rules.hpp"

#include <exception>

#include "quorix/logging.hpp"
#include "quorix/u8path.hpp"
#include "quorix/u8string.hpp"

namespace quorix {

namespace fs = std::filesystem;

std::u8string existing_file_question(fs::path const& target)
{
  return u8"Filen \"" + target.u8string() + u8"\" findes allerede";
}

Voucher_export_outcome export_voucher_files(Vouchers const& vouchers, std::set<Voucher_record> const& records,
                                            fs::path const& folder, User_question const& ask)
{
  for (auto const& record : records) {
    auto const target = folder / u8path(record.filename);
    // The link itself is examined, not its target, so a dangling link also counts as a name in
    // use.
    if (fs::exists(fs::symlink_status(target))) {
      int const choice = ask(existing_file_question(target), export_stop_label, export_skip_label,
                             export_overwrite_label);
      logging::Log_debug() << "export, choice = " << choice;
      if (choice == 2) continue;
      // 2 skips this file and 3 goes on to replace it; every other answer, such as 1, stops.
      if (choice != 3) return {Voucher_export_outcome::Kind::stopped, {}, {}};
    }
    try {
      vouchers.copy(record, target, fs::copy_options::overwrite_existing);
    } catch (std::exception const& e) {
      return {Voucher_export_outcome::Kind::failed, record.filename, string_to_u8string(e.what())};
    }
  }
  return {};
}

}  // namespace quorix
