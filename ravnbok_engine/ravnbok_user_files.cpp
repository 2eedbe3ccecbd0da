#include "ravnbok_engine/ravnbok_user_files.hpp"

#include <algorithm>
#include <fstream>
#include <set>
#include <stdexcept>

#include "quorix/composer.hpp"
#include "quorix/csv.hpp"
#include "quorix/danish_locale.hpp"
#include "quorix/key_value.hpp"
#include "quorix/logging.hpp"
#include "quorix/oops.hpp"
#include "quorix/u8path.hpp"
#include "quorix/u8string.hpp"
#include "ravnbok_engine/fingerprint_protected_file.hpp"
#include "ravnbok_engine/internal/quoted_path.hpp"

namespace quorix {

namespace fs = std::filesystem;
using internal::quoted;

namespace {

// Header and rows written and committed; false on any failure, the old file
// then stays as it was.
bool write_index_file(fs::path const& path, std::vector<std::u8string> const& header,
                      std::vector<Ravnbok_user_files::Index_entry> const& entries) noexcept
{
  try {
    fingerprint_protected_ofile out(path, std::ios::binary);
    if (!out.is_open()) return false;
    csv::Writer writer(out, header, csv::danish_traits());
    for (auto const& entry : entries) writer.put(entry.to_fields());
    if (!writer) return false;
    out.commit();
    return true;
  } catch (std::exception const& e) {
    logging::Log_error() << "writing " << quoted(path) << ": " << e.what();
    return false;
  }
}

}  // namespace

Ravnbok_user_files::Index_entry::Index_entry(std::vector<std::u8string> const& fields)
{
  if (fields.size() < 2) return;
  folder_number = std::stoi(u8string_to_string(fields[0]));
  book_name = fields[1];
}

std::u8string Ravnbok_user_files::Index_entry::folder_name() const
{
  return string_to_u8string(std::to_string(folder_number));
}

std::vector<std::u8string> Ravnbok_user_files::Index_entry::to_fields() const { return {folder_name(), book_name}; }

Ravnbok_user_files::Ravnbok_user_files(fs::path const& user_folder, std::u8string const& version_information,
                                       std::u8string const& short_version)
    : version_information_(version_information),
      short_version_(short_version),
      user_file_dir_(user_folder),
      index_path_(user_folder / "index.csv"),
      index_checksum_path_(user_folder / "index.csv.checksum"),
      settings_path_(user_folder / "indstillinger.csv"),
      upload_dir_(user_folder / "up")
{
  logging::Log_debug() << "Ravnbok_user_files ctor using index file " << quoted(index_path_);
  oops::precondition(fs::exists(user_file_dir_), "Ravnbok_user_files", "std::filesystem::exists(user_file_dir)");
  oops::precondition(fs::is_directory(user_file_dir_), "Ravnbok_user_files",
                     "std::filesystem::is_directory(user_file_dir)");
  {
    auto const lock = lock_index();
    if (fs::exists(index_path_))
      internal_get_index();
    else if (!write_index_file(index_path_, index_header(version_information_), {}))
      throw std::runtime_error(composer() << "Ravnbok indexfil " << quoted(index_path_) << " kunne ikke oprettes");
  }
  read_settings();
}

Sentinel Ravnbok_user_files::lock_index() const { return Sentinel(index_path_, index_lock_attempts); }

std::vector<std::u8string> Ravnbok_user_files::index_header(std::u8string const& version_information) const
{
  return {u8"Ravnbok", u8"1", version_information};
}

std::vector<Ravnbok_user_files::Index_entry> Ravnbok_user_files::internal_get_index() const
{
  fingerprint_protected_ifile in(index_path_, std::ios::in, true);
  csv::Reader reader(in, true, csv::auto_traits());
  auto const damaged = [this](char const* why) {
    return std::runtime_error(composer() << "Fejl under læsning af indexfil " << quoted(index_path_) << ":\n" << why);
  };
  auto const& header = reader.header();
  if (header.size() < 2) throw damaged("Uventet indhold af indexfil - filen er beskadiget");
  if (header[0] == u8"Ravnbok") {
    if (header.size() < 3) throw damaged("For få felter i filen - filen er beskadiget");
    int format = 1;
    try {
      format = std::stoi(u8string_to_string(header[1]));
    } catch (std::exception const&) {
    }
    if (format > 1)
      throw std::runtime_error(composer() << "Datafilerne til Ravnbok er oprettet af en nyere version (" << header[2]
                                          << ") af Ravnbok.\n"
                                          << "Filerne kan ikke læses af indeværende version - benyt venligst den "
                                             "nye version af Ravnbok");
  } else if (header[0] != u8"Mappe") {
    throw damaged("Uventet overskrift - filen er beskadiget");
  }

  std::vector<Index_entry> entries;
  std::vector<std::u8string> row;
  while (reader.get(row))
    if (row.size() >= 2) entries.emplace_back(row);
  if (reader.bad()) throw std::runtime_error(composer() << "Fejl under læsning af indexfil " << quoted(index_path_));
  return entries;
}

void Ravnbok_user_files::internal_put_index(std::vector<Index_entry> const& entries)
{
  auto sorted = entries;
  std::stable_sort(sorted.begin(), sorted.end());
  if (!write_index_file(index_path_, index_header(version_information_), sorted))
    throw std::runtime_error(composer() << "Fejl under skrivning af indexfil " << quoted(index_path_));
}

std::vector<Ravnbok_user_files::Index_entry> Ravnbok_user_files::get_index() const
{
  auto const lock = lock_index();
  return internal_get_index();
}

std::vector<std::u8string> Ravnbok_user_files::get_book_names() const
{
  std::vector<std::u8string> names;
  for (auto const& entry : get_index()) names.push_back(entry.book_name);
  std::sort(names.begin(), names.end(), danish_locale::u8comparator());
  return names;
}

// The sorted names hold what the index holds; sorting them in Danish order
// would only cost.
bool Ravnbok_user_files::exists(std::u8string const& name) const { return book_exists(name); }

bool Ravnbok_user_files::book_exists(std::u8string const& name) const
{
  auto const index = get_index();
  return std::any_of(index.begin(), index.end(), [&](Index_entry const& e) { return e.book_name == name; });
}

Book_owner Ravnbok_user_files::new_book_folder(std::u8string const& name)
{
  if (name.empty()) throw std::runtime_error("Regnskabets navn må ikke være tomt");
  auto const lock = lock_index();
  auto entries = internal_get_index();
  std::set<int> used;
  for (auto const& entry : entries) {
    if (entry.book_name == name)
      throw std::runtime_error(composer() << "Et regnskab med navn\n\"" << name << "\"\n findes allerede");
    used.insert(entry.folder_number);
  }
  // A numbered folder without a row is a leftover (a crash, a failed index
  // write): its old files must not turn up in the new book.
  for (int number = 1;; ++number) {
    if (used.contains(number)) continue;
    auto const folder = user_file_dir_ / std::to_string(number);
    if (fs::exists(fs::symlink_status(folder)) || !fs::create_directory(folder)) {
      logging::Log_warning() << "new_book_folder: leaving the unindexed " << quoted(folder) << " alone";
      continue;
    }
    entries.emplace_back(number, name);
    internal_put_index(entries);
    return Book_owner(this, name, folder, false);
  }
}

Book_owner Ravnbok_user_files::get_book(std::u8string const& name)
{
  auto const lock = lock_index();
  return internal_get_book(name);
}

Book_owner Ravnbok_user_files::internal_get_book(std::u8string const& name)
{
  return Book_owner(this, name, internal_get_book_folder(name), true);
}

fs::path Ravnbok_user_files::internal_get_book_folder(std::u8string const& name) const
{
  for (auto const& entry : internal_get_index())
    if (entry.book_name == name) return user_file_dir_ / entry.folder_name();
  throw std::runtime_error(composer() << "Kunne ikke finde regnskabet \"" << name << "\"");
}

void Ravnbok_user_files::rename_book_in_index(Book_owner const& owner, std::u8string const& new_name)
{
  // A nameless row could not be told from no book at all.
  if (new_name.empty()) throw std::runtime_error("Regnskabets navn må ikke være tomt");
  auto const lock = lock_index();
  auto entries = internal_get_index();
  auto const named = [&](std::u8string const& name) {
    return std::find_if(entries.begin(), entries.end(), [&](Index_entry const& e) { return e.book_name == name; });
  };
  if (named(new_name) != entries.end())
    throw std::runtime_error(composer() << "Et regnskab med navnet \"" << new_name << "\" findes allerede");
  auto const row = named(owner.get_book_name());
  if (row == entries.end())
    throw std::runtime_error(composer() << "Intern fejl: Kunne ikke finde regnskabet \"" << owner.get_book_name()
                                        << "\" i indeksfil");
  row->book_name = new_name;
  internal_put_index(entries);
}

void Ravnbok_user_files::remove_book_folder(std::u8string const& name, Sentinel& held)
{
  auto const lock = lock_index();
  auto entries = internal_get_index();
  auto const row =
      std::find_if(entries.begin(), entries.end(), [&](Index_entry const& e) { return e.book_name == name; });
  if (row == entries.end()) {
    logging::Log_error() << "remove_book_folder did not find " << name;
    return;
  }
  auto const folder = user_file_dir_ / row->folder_name();
  Sentinel here;
  if (held.is_void()) here = Sentinel(folder, 1);
  fs::remove_all(folder);
  held = Sentinel();
  entries.erase(row);
  internal_put_index(entries);
}

void Ravnbok_user_files::remove_book_folder(std::u8string const& name)
{
  Sentinel none;
  remove_book_folder(name, none);
}

void Ravnbok_user_files::best_effort_remove_book_folder(std::u8string const& name)
{
  try {
    remove_book_folder(name);
  } catch (std::exception const&) {
  }
}

void Ravnbok_user_files::read_settings()
{
  Sentinel const lock(settings_path_, settings_lock_attempts);
  if (!fs::exists(settings_path_)) return;
  logging::Log_debug() << "Reading settings from " << quoted(settings_path_);
  try {
    // The checked reader names any file it cannot open alike; the log says which.
    if (!std::ifstream(settings_path_, std::ios::binary)) throw std::runtime_error("Kunne ikke åbne filen med indstillinger");
    fingerprint_protected_ifile in(settings_path_, std::ios::binary, true);
    key_value::operator>>(in, settings_);
  } catch (std::exception const& e) {
    logging::Log_error() << "Failed to read settings: " << e.what();
  }
}

void Ravnbok_user_files::save_settings()
{
  Sentinel const lock(settings_path_, settings_lock_attempts);
  fingerprint_protected_ofile out(settings_path_, std::ios::binary);
  if (!out.is_open()) throw std::runtime_error("Kunne ikke opdatere fil med indstillinger");
  key_value::operator<<(out, settings_);
  out.commit();
}

non_negative_double Ravnbok_user_files::get_zoom_factor() const
{
  try {
    auto const stored = non_negative_double(key_value::get(settings_, zoom_factor_key));
    if (stored.is_valid() && stored.value() > 0.5) return stored;
  } catch (std::exception const&) {
  }
  return non_negative_double(1.0, non_negative_double());
}

void Ravnbok_user_files::set_zoom_factor(non_negative_double zoom)
{
  try {
    if (!zoom.is_valid() || zoom.value() < 0.5) zoom = non_negative_double(1.0, non_negative_double());
    settings_[zoom_factor_key] = zoom.to_u8string();
    save_settings();
  } catch (std::exception const&) {
  }
}

fs::path Ravnbok_user_files::get_dir(std::u8string const& key) const
{
  try {
    auto const stored = u8path(key_value::get(settings_, key));
    if (fs::is_directory(stored)) return stored;
  } catch (std::exception const&) {
  }
  return {};
}

void Ravnbok_user_files::set_dir(std::u8string const& key, fs::path const& folder)
{
  try {
    settings_[key] = fs::is_directory(folder) ? fs::absolute(folder).u8string() : std::u8string();
    save_settings();
  } catch (std::exception const&) {
  }
}

}  // namespace quorix
