/*
 * Keeps the index that ties book names to numbered folders in the user's data folder, and the
 * settings beside it. Work on the index starts by taking its lock, which also recovers a stopped
 * change, and reads the rows afresh under it. Changes to existing rows are edited in memory by
 * Index_change, staged together with the file removals that belong to them, and made by one
 * commit. A new book gets a marked folder first and its row later, so that clean-up can tell an
 * unfinished creation from a book. Settings have a lock of their own.
 */
#include "ravnbok_engine/ravnbok_user_files.hpp"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <set>
#include <stdexcept>
#include <system_error>
#include <unistd.h>

#include "quorix/composer.hpp"
#include "quorix/csv.hpp"
#include "quorix/danish_locale.hpp"
#include "quorix/key_value.hpp"
#include "quorix/logging.hpp"
#include "quorix/oops.hpp"
#include "quorix/quoted_path.hpp"
#include "quorix/regular_file.hpp"
#include "quorix/u8path.hpp"
#include "quorix/u8string.hpp"
#include "ravnbok_engine/archive_file.hpp"
#include "ravnbok_engine/file_commit.hpp"
#include "ravnbok_engine/fingerprint_protected_file.hpp"
#include "ravnbok_engine/index_change.hpp"
#include "ravnbok_engine/internal/file_beside.hpp"
#include "ravnbok_engine/internal/sync_folder.hpp"
#include "ravnbok_engine/internal/system_calls.hpp"
#include "ravnbok_engine/whole_file.hpp"

namespace quorix {

namespace fs = std::filesystem;

namespace {

// In a new book folder until its index row is written with the same change
// that removes it: a folder that holds it and that nobody holds was left by
// a creation that was stopped.
constexpr char const* new_folder_mark = "~ny";

// At most nine digits, so that the number always fits the int that std::stoi gives: 999999999 is
// below the limit of a 32-bit int, while ten digits may not be.
bool is_folder_number(std::string_view name)
{
  return !name.empty() && name.size() < 10 &&
         std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The number of the book folder whose change left the name: "~7.….tmp" and
// "~7.….keep" (the folder of book 7 staged or kept), "~7.intent" (the record
// of a change of the whole folder) and "~~7.….tmp.lock" (the lock of a
// staged folder). Empty for every other name.
std::string book_folder_scratch_of(std::string_view name)
{
  // Takes off the first tilde and the five characters of ".lock", which brings a lock's name back
  // to the folder it locks: "~~7.x.tmp.lock" becomes "~7.x.tmp" and is then read like any other
  // name.
  if (name.starts_with("~~") && name.ends_with(".lock")) name = name.substr(1, name.size() - 6);
  if (!name.starts_with('~')) return {};
  auto const dot = name.find('.');
  if (dot == std::string_view::npos || !is_folder_number(name.substr(1, dot - 1))) return {};
  if (internal::is_scratch_name(name) || name.substr(dot) == ".intent") return std::string(name.substr(1, dot - 1));
  return {};
}

// With the cause when the system gave one, such as a full disk.
std::runtime_error index_write_error(fs::path const& index, std::exception const& e)
{
  composer message;
  message << "Fejl under skrivning af indexfil " << quoted_path(index);
  // Only a File_error carries a reason fit for the user; the text of other exceptions goes to the
  // log alone.
  if (auto const* failure = dynamic_cast<File_error const*>(&e)) message << ": " << failure->reason();
  logging::Log_error() << message.to_string() << " (" << e.what() << ')';
  return std::runtime_error(message);
}

// The error number is an argument and not read from errno here, because the caller's clean-up may
// have changed errno by then.
[[noreturn]] void throw_folder_error(fs::path const& folder, int error)
{
  std::string const message = composer() << "Regnskabsfolderen " << quoted_path(folder) << " kunne ikke oprettes: "
                                         << folder_error_reason(error, folder);
  logging::Log_error() << message;
  throw std::runtime_error(message);
}

}  // namespace

Ravnbok_user_files::Index_entry::Index_entry(std::vector<std::u8string> const& fields)
{
  // A row that is too short leaves the entry as its default. A folder field that does not start
  // with a number makes std::stoi throw.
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
  logging::Log_debug() << "Ravnbok_user_files ctor using index file " << quoted_path(index_path_);
  oops::precondition(fs::exists(user_file_dir_), "Ravnbok_user_files", "std::filesystem::exists(user_file_dir)");
  oops::precondition(fs::is_directory(user_file_dir_), "Ravnbok_user_files",
                     "std::filesystem::is_directory(user_file_dir)");
  {
    // The block lets go of the index lock before the settings are read, which happens under a lock
    // of their own.
    auto const lock = lock_index();
    if (fs::exists(index_path_)) {
      // The rows are read and used under the same lock, so no book can gain a row between the
      // reading and the clean-up.
      internal_clean_up(internal_get_index());
    } else {
      try {
        internal_put_index({});
      } catch (std::exception const&) {
        // The cause is not repeated here; internal_put_index has already logged it.
        throw std::runtime_error(composer()
                                 << "Ravnbok indexfil " << quoted_path(index_path_) << " kunne ikke oprettes");
      }
    }
  }
  read_settings();
}

// Looks without locking or changing anything. True for an empty folder, or for one that has an
// index and shows no trace of a stopped change or creation; whatever cannot be read counts as a
// trace. A folder with files but no index gives false.
bool Ravnbok_user_files::opening_touches_no_book(fs::path const& user_folder)
{
  bool empty = true;
  bool indexed = false;
  std::error_code error;
  for (fs::directory_iterator it(user_folder, error), end; !error && it != end; it.increment(error)) {
    empty = false;
    auto const& path = it->path();
    auto const name = path.filename().native();
    if (name == "index.csv") indexed = true;
    // A lock file outlives a stopped holder and changes nothing; every other
    // name with a tilde is a stopped change's.
    if (name.starts_with('~') && (name.starts_with("~~") || !name.ends_with(".lock"))) return false;
    if (is_folder_number(name)) {
      std::error_code unreadable;
      bool const empty_folder = fs::is_empty(path, unreadable);
      // A numbered folder that is empty may come from a creation stopped before its mark was made,
      // which the clean-up would remove.
      if (unreadable || empty_folder) return false;
      auto const mark = fs::symlink_status(path / new_folder_mark, unreadable);
      // An absent mark is reported as no_such_file_or_directory, the one error expected here. Any
      // other leaves it unknown whether the mark is there, so the answer is no.
      if (fs::exists(mark) || (unreadable && unreadable != std::errc::no_such_file_or_directory)) return false;
    }
  }
  return !error && (empty || indexed);
}

Sentinel Ravnbok_user_files::lock_index() const
{
  // The index lock comes first and the books' locks after it, the order used elsewhere in this
  // code when both are held.
  Sentinel lock(index_path_, index_lock_attempts);
  // A stopped change reached into book folders (a rename into the book's
  // own files, a system restore into the folders themselves): they are put
  // back under the books' locks too.
  std::vector<Sentinel> books;
  File_commit::recover(File_commit::record_beside(index_path_), [&](std::vector<fs::path> const& paths) {
    std::set<fs::path> folders;
    for (auto const& path : paths) {
      auto const relative = path.lexically_relative(user_file_dir_);
      // Paths are taken relative to the user folder: "7/x.csv" has two components and gives folder
      // 7, "7" is a folder number and gives itself, while "index.csv" gives none, as the index
      // lock covers it.
      if (std::distance(relative.begin(), relative.end()) > 1 || is_folder_number(relative.native()))
        folders.insert(user_file_dir_ / *relative.begin());
    }
    // The set names a folder once however many of its files were changed, so each lock is asked
    // for once. The locks live in the outer vector because they must last until the recovery is
    // over, not just until this callback returns.
    for (auto const& folder : folders) books.emplace_back(folder, 1);
  });
  return lock;
}

// The caller must hold the index lock and pass the rows as they are now: a book missing from the
// rows would have its folder looked at as a possible leftover.
void Ravnbok_user_files::internal_clean_up(std::vector<Index_entry> const& entries) const
{
  std::set<std::string> indexed;
  for (auto const& entry : entries) indexed.insert(std::to_string(entry.folder_number));
  std::map<std::string, std::vector<fs::path>> scratch;
  std::vector<fs::path> unindexed;
  std::error_code error;
  // The loop only collects. Removal waits until it is over, so the directory is not changed while
  // it is being read.
  for (auto const& entry : fs::directory_iterator(user_file_dir_, error)) {
    auto const name = entry.path().filename().native();
    // The status is that of the entry itself, so a symbolic link with a number for a name is never
    // taken for a leftover folder.
    if (auto const number = book_folder_scratch_of(name); !number.empty())
      scratch[number].push_back(entry.path());
    else if (is_folder_number(name) && !indexed.contains(name) && fs::is_directory(entry.symlink_status()))
      unindexed.push_back(entry.path());
  }
  int removed = File_commit::sweep(user_file_dir_, "index.csv.");
  // Wherever the user had them written.
  removed += Archive_file::sweep_noted(user_file_dir_);
  for (auto const& [number, paths] : scratch) removed += internal_clean_up_book(number, paths);
  for (auto const& folder : unindexed) {
    // Stopped before its mark was made, a creation leaves an empty folder.
    std::error_code unreadable;
    // A folder with files but no mark fails both tests and stays, since it may hold somebody's
    // books.
    bool const left = fs::exists(fs::symlink_status(folder / new_folder_mark)) || fs::is_empty(folder, unreadable);
    if (!left || unreadable) continue;
    std::error_code busy;
    // The lock is tried once and held through the removal. If somebody else has it, the folder is
    // in use and is left alone.
    Sentinel const held(folder, busy, 1);
    if (busy) continue;
    logging::Log_warning() << "removing " << quoted_path(folder) << ", left by a book creation that was stopped";
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    ++removed;
  }
  if (removed > 0) logging::Log_info() << "removed " << removed << " files left by stopped changes of the index";
}

// Gives the number of files removed, for the caller's total; 0 when the book is in use or its
// stopped change could not be undone.
int Ravnbok_user_files::internal_clean_up_book(std::string const& number, std::vector<fs::path> const& left) const
{
  // Under the book's lock: a book in use may be in the middle of such a
  // change, and a stopped one is undone before its files go.
  auto const folder = user_file_dir_ / number;
  std::error_code busy;
  Sentinel const held(folder, busy, 1);
  if (busy) return 0;
  try {
    File_commit::recover(File_commit::record_beside(folder));
  } catch (std::exception const& e) {
    logging::Log_error() << "left " << quoted_path(folder) << " as a stopped change left it: " << e.what();
    // Nothing is swept after a failed recovery, because the files left may be what a later attempt
    // needs.
    return 0;
  }
  // The dot belongs to the prefix, so that a sweep for book 7 does not also match the files of
  // book 70.
  int removed = File_commit::sweep(user_file_dir_, number + ".");
  for (auto const& path : left) {
    auto const name = path.filename().native();
    if (!name.ends_with(".lock")) continue;
    // Taken and let go, a lock removes its file; one still held stays.
    auto const staged = user_file_dir_ / name.substr(1, name.size() - 6);
    // A staged folder that is still there keeps its lock file; only the lock of one that is gone
    // is cleared.
    if (fs::exists(fs::symlink_status(staged))) continue;
    {
      std::error_code in_use;
      Sentinel const taken(staged, in_use, 1);
    }
    // Counted by looking again, since the lock may have been held by somebody else and its file
    // have stayed.
    if (!fs::exists(fs::symlink_status(path))) ++removed;
  }
  return removed;
}

std::vector<std::u8string> Ravnbok_user_files::index_header(std::u8string const& version_information) const
{
  // The second field is the format number that internal_get_index compares with 1: writing a
  // higher one makes this reader refuse the file. The third is the version named in that refusal.
  return {u8"Ravnbok", u8"1", version_information};
}

// Reads without locking, so the caller must hold the index lock. Two headings are accepted:
// "Ravnbok" with a format number and a version, and "Mappe", which has no format to check.
std::vector<Ravnbok_user_files::Index_entry> Ravnbok_user_files::internal_get_index() const
{
  fingerprint_protected_ifile in(index_path_, std::ios::in, true);
  csv::Reader reader(in, true, csv::auto_traits());
  auto const damaged = [this](char const* why) {
    return std::runtime_error(composer() << "Fejl under læsning af indexfil " << quoted_path(index_path_) << ":\n"
                                         << why);
  };
  auto const& header = reader.header();
  if (header.size() < 2) throw damaged("Uventet indhold af indexfil - filen er beskadiget");
  if (header[0] == u8"Ravnbok") {
    if (header.size() < 3) throw damaged("For få felter i filen - filen er beskadiget");
    // A format field that is not a number leaves this at 1, and the file is read as the known
    // format.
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
  std::string const read_failure = composer() << "Fejl under læsning af indexfil " << quoted_path(index_path_);
  csv::for_each_row(reader, read_failure, [&entries](csv::Row const& row, int) {
    // Rows with fewer than two fields are skipped, so they never become entries without a folder
    // or a name.
    if (row.size() >= 2) entries.emplace_back(row.to_strings());
  });
  return entries;
}

// Without a change the new index is put in place here. With one it is only made part of that
// change, and the file on disk stays as it was until the change is committed.
void Ravnbok_user_files::internal_put_index(std::vector<Index_entry> const& entries, File_commit* change)
{
  // A copy is sorted, so the caller's entries keep their order and iterators into them stay good.
  auto sorted = entries;
  std::stable_sort(sorted.begin(), sorted.end());
  try {
    fingerprint_protected_ofile out(index_path_, std::ios::binary);
    out.require_open("filen kunne ikke oprettes");
    csv::Writer writer(out, index_header(version_information_), csv::danish_traits());
    for (auto const& entry : sorted) writer.put(entry.to_fields());
    // The results of the single puts are not looked at; the writer's state is tested once, before
    // the commit, so a failed write leaves the old index in place.
    if (!writer) throw std::runtime_error("Skrivefejl");
    if (change)
      out.commit(*change);
    else
      out.commit();
  } catch (std::exception const& e) {
    throw index_write_error(index_path_, e);
  }
}

// For callers without the index lock. Code that already holds it calls internal_get_index instead.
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

// The lock is let go before the answer is used, so the answer may be out of date by then;
// index_new_book therefore looks for the name again under its own lock.
bool Ravnbok_user_files::book_exists(std::u8string const& name) const
{
  auto const index = get_index();
  return std::any_of(index.begin(), index.end(), [&](Index_entry const& e) { return e.book_name == name; });
}

// Makes the folder and its mark but writes no row: the book is in the index only after
// index_new_book. The index lock is held to the end, so two processes cannot settle on the same
// number.
Book_owner Ravnbok_user_files::new_book_folder(std::u8string const& name)
{
  if (name.empty()) throw std::runtime_error("Regnskabets navn må ikke være tomt");
  auto const lock = lock_index();
  auto const entries = internal_get_index();
  std::set<int> used;
  for (auto const& entry : entries) {
    if (entry.book_name == name)
      throw std::runtime_error(composer() << "Et regnskab med navn\n\"" << name << "\"\n findes allerede");
    used.insert(entry.folder_number);
  }
  // Done before a number is chosen, so that numbers held by stopped creations are free again.
  internal_clean_up(entries);
  // A numbered folder without a row and without the mark is not ours to
  // take: its old files must not turn up in the new book.
  for (int number = 1;; ++number) {
    // The lowest free number is taken: with rows for 1, 2 and 4 and no stray folders, the new book
    // gets 3. A number with a row is passed over even when its folder is missing.
    if (used.contains(number)) continue;
    auto const folder = user_file_dir_ / std::to_string(number);
    if (fs::exists(fs::symlink_status(folder))) {
      logging::Log_warning() << "new_book_folder: leaving the unindexed " << quoted_path(folder) << " alone";
      continue;
    }
    if (system_calls::mkdir(folder.c_str(), 0777) != 0) {
      if (errno == EEXIST) continue;
      throw_folder_error(folder, errno);
    }
    // The mark is on disk before anything else goes into the folder.
    auto const mark = folder / new_folder_mark;
    int const fd = system_calls::open(mark.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    // Saved at once, as the calls that follow may change errno.
    int error = errno;
    if (fd >= 0 && system_calls::close(fd) == 0) {
      int const sync = system_calls::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      // Syncing the folder makes the mark's name durable inside it; syncing the parent afterwards
      // does the same for the folder's own name.
      if (sync >= 0 && system_calls::fsync(sync, folder) == 0) {
        ::close(sync);
        internal::sync_folder(user_file_dir_);
        return Book_owner(this, name, folder, false);
      }
      error = errno;
      if (sync >= 0) ::close(sync);
    } else if (fd >= 0) {
      error = errno;
    }
    std::error_code ignored;
    // The error was saved above, so what this removal does to errno cannot change the message.
    fs::remove_all(folder, ignored);
    throw_folder_error(folder, error);
  }
}

// For a caller with no other index changes to make: opens a change, adds the row and commits it.
void Ravnbok_user_files::index_new_book(Book_owner const& owner)
{
  Index_change change(*this);
  index_new_book(owner, change);
  change.commit();
}

// Only adds to the caller's change. Neither the row nor the removal of the mark takes effect until
// the caller commits, and both then happen together.
void Ravnbok_user_files::index_new_book(Book_owner const& owner, Index_change& change)
{
  auto const folder = owner.get_book_folder();
  auto const name = owner.get_book_name();
  auto& entries = change.entries();
  // new_book_folder looked for the name too, but its lock has been let go since, and another
  // process may have taken the name.
  if (std::any_of(entries.begin(), entries.end(), [&](Index_entry const& e) { return e.book_name == name; }))
    throw std::runtime_error(composer() << "Et regnskab med navn\n\"" << name << "\"\n findes allerede");
  entries.emplace_back(std::stoi(folder.filename().native()), name);
  change.files().remove(folder / new_folder_mark);
}

void Ravnbok_user_files::discard_new_book_folder(fs::path const& folder, Sentinel& held) noexcept
{
  // Aside first, under a name that the next start removes, so that a stop
  // half way leaves nothing that looks like a book.
  auto const aside = internal::name_beside(folder, internal::kept_suffix);
  std::error_code error;
  // When the rename fails, the folder is deleted where it stands.
  if (::rename(folder.c_str(), aside.c_str()) == 0)
    fs::remove_all(aside, error);
  else
    fs::remove_all(folder, error);
  if (error)
    logging::Log_error() << "could not remove the new folder " << quoted_path(folder) << ": " << error.message();
  // The lock goes last, so that nobody else can take the folder while it is being deleted.
  held = Sentinel();
}

Book_owner Ravnbok_user_files::get_book(std::u8string const& name)
{
  // Held until the Book_owner has been made, so that the book cannot be renamed or removed between
  // the lookup and that moment.
  auto const lock = lock_index();
  return internal_get_book(name);
}

Book_owner Ravnbok_user_files::internal_get_book(std::u8string const& name)
{
  return Book_owner(this, name, internal_get_book_folder(name), true);
}

// Reads the index without locking; the caller holds the lock. An unknown name throws, so the path
// returned always comes from a row.
fs::path Ravnbok_user_files::internal_get_book_folder(std::u8string const& name) const
{
  for (auto const& entry : internal_get_index())
    if (entry.book_name == name) return user_file_dir_ / entry.folder_name();
  throw std::runtime_error(composer() << "Kunne ikke finde regnskabet \"" << name << "\"");
}

// Only the row changes. The folder is named by its number, so it stays where it is under the new
// name.
void Ravnbok_user_files::rename_book_in_index(Book_owner const& owner, std::u8string const& new_name)
{
  Index_change change(*this);
  change.rename(owner.get_book_name(), new_name);
  change.commit();
}

// The caller passes the book's lock if it has one, or an empty Sentinel, in which case the lock is
// taken here. Either way the book is locked until the commit is over.
void Ravnbok_user_files::remove_book_folder(std::u8string const& name, Sentinel& held)
{
  Index_change change(*this);
  auto& entries = change.entries();
  auto const row =
      std::find_if(entries.begin(), entries.end(), [&](Index_entry const& e) { return e.book_name == name; });
  if (row == entries.end()) {
    logging::Log_error() << "remove_book_folder did not find " << name;
    // A missing row is logged and not thrown; the caller's lock is left as it was.
    return;
  }
  // Worked out before the erase, which makes row invalid.
  auto const folder = user_file_dir_ / row->folder_name();
  Sentinel here;
  if (held.is_void()) here = Sentinel(folder, 1);
  entries.erase(row);
  // The folder and its row go together; the folder's files are deleted
  // once the change is made.
  change.files().remove(folder);
  change.commit();
  held = Sentinel();
}

void Ravnbok_user_files::remove_book_folder(std::u8string const& name)
{
  Sentinel none;
  remove_book_folder(name, none);
}

// For callers that must go on whatever happens: a failed removal is dropped without a message to
// the user.
void Ravnbok_user_files::best_effort_remove_book_folder(std::u8string const& name)
{
  try {
    remove_book_folder(name);
  } catch (std::exception const&) {
  }
}

// The lock must be in place before the rows are read, or another process could change them in
// between. Members are initialised in the order of their declaration, so lock_ has to stay
// declared before entries_.
Ravnbok_user_files::Index_change::Index_change(Ravnbok_user_files& user_files)
    : user_files_(user_files),
      lock_(user_files.lock_index()),
      entries_(user_files.internal_get_index()),
      files_(File_commit::record_beside(user_files.index_path_))
{
}

void Ravnbok_user_files::Index_change::rename(std::u8string const& from, std::u8string const& to)
{
  // A nameless row could not be told from no book at all.
  if (to.empty()) throw std::runtime_error("Regnskabets navn må ikke være tomt");
  auto const named = [&](std::u8string const& name) {
    return std::find_if(entries_.begin(), entries_.end(), [&](Index_entry const& e) { return e.book_name == name; });
  };
  // Looked for before the old name, so renaming a book to the name it already has is refused as a
  // duplicate.
  if (named(to) != entries_.end())
    throw std::runtime_error(composer() << "Et regnskab med navnet \"" << to << "\" findes allerede");
  auto const row = named(from);
  if (row == entries_.end())
    throw std::runtime_error(composer() << "Intern fejl: Kunne ikke finde regnskabet \"" << from << "\" i indeksfil");
  row->book_name = to;
}

// Writes the rows as they are at this moment into the change; edits made afterwards are not in it.
void Ravnbok_user_files::Index_change::stage_index() { user_files_.internal_put_index(entries_, &files_); }

void Ravnbok_user_files::Index_change::commit()
{
  // The index is staged last, after the caller's edits and file removals, and then everything is
  // committed as one.
  stage_index();
  user_files_.internal_commit(files_);
}

// Gives a failure in the commit the same message and log line as a failure in writing the index.
void Ravnbok_user_files::internal_commit(File_commit& change) const
{
  try {
    change.commit();
  } catch (std::exception const& e) {
    throw index_write_error(index_path_, e);
  }
}

void Ravnbok_user_files::read_settings()
{
  Sentinel const lock(settings_path_, settings_lock_attempts);
  try {
    File_commit::recover(File_commit::record_beside(settings_path_));
    File_commit::sweep(user_file_dir_, "indstillinger.csv.");
  } catch (std::exception const& e) {
    // A failed recovery is logged and does not end the reading: the settings file is still tried
    // below.
    logging::Log_error() << "Failed to read settings: " << e.what();
  }
  if (!fs::exists(settings_path_)) return;
  logging::Log_debug() << "Reading settings from " << quoted_path(settings_path_);
  try {
    // The checked reader names any file it cannot open alike; the log says
    // which. It refuses a folder or a pipe itself, by name.
    auto const opened = Regular_file(settings_path_).refused();
    if (opened == Regular_file::Refused::missing || opened == Regular_file::Refused::unreadable)
      throw std::runtime_error("Kunne ikke åbne filen med indstillinger");
    fingerprint_protected_ifile in(settings_path_, std::ios::binary, true);
    key_value::operator>>(in, settings_);
  } catch (std::exception const& e) {
    // Unreadable settings do not stop the program; the getters fall back to their defaults for
    // values that are not there.
    logging::Log_error() << "Failed to read settings: " << e.what();
  }
}

// Writes the whole map, not one key, and throws on failure; the setters that call it catch that.
void Ravnbok_user_files::save_settings()
{
  Sentinel const lock(settings_path_, settings_lock_attempts);
  fingerprint_protected_ofile out(settings_path_, std::ios::binary);
  out.require_open("Kunne ikke opdatere fil med indstillinger");
  key_value::operator<<(out, settings_);
  out.commit();
}

non_negative_double Ravnbok_user_files::get_zoom_factor() const
{
  try {
    auto const stored = non_negative_double(key_value::get(settings_, zoom_factor_key));
    // A stored 1.25 is returned as it is, while 0.3, an invalid number or a lookup that throws
    // ends in the default of 1.0.
    if (stored.is_valid() && stored.value() > 0.5) return stored;
  } catch (std::exception const&) {
  }
  return non_negative_double(1.0, non_negative_double());
}

void Ravnbok_user_files::set_zoom_factor(non_negative_double zoom)
{
  try {
    if (!zoom.is_valid() || zoom.value() < 0.5) zoom = non_negative_double(1.0, non_negative_double());
    // Changed in memory before the save, so the new zoom holds for this run even when the file
    // cannot be written.
    settings_[zoom_factor_key] = zoom.to_u8string();
    save_settings();
  } catch (std::exception const&) {
  }
}

// Gives an empty path when the stored folder is gone or is no longer a folder; stored_dir gives
// the path unchecked.
fs::path Ravnbok_user_files::get_dir(std::u8string const& key) const
{
  auto const stored = stored_dir(key);
  return is_folder(stored) ? stored : fs::path();
}

void Ravnbok_user_files::set_dir(std::u8string const& key, fs::path const& folder)
{
  try {
    // Stored as an absolute path, so that it means the same folder when a later start has another
    // current directory. Something that is not a folder clears the setting.
    store_dir(key, is_folder(folder) ? fs::absolute(folder) : fs::path());
  } catch (std::exception const&) {
  }
}

fs::path Ravnbok_user_files::stored_dir(std::u8string const& key) const
{
  try {
    return u8path(key_value::get(settings_, key));
  } catch (std::exception const&) {
    return {};
  }
}

void Ravnbok_user_files::store_dir(std::u8string const& key, fs::path const& folder)
{
  try {
    auto value = folder.u8string();
    // Every close stores the PDF folder: an unchanged folder is no reason for
    // a commit (an absent one reads as empty).
    auto const stored = settings_.find(key);
    // An empty folder for a key that was never set counts as unchanged, so nothing is written.
    if (value == (stored == settings_.end() ? std::u8string() : stored->second)) return;
    settings_[key] = std::move(value);
    save_settings();
  } catch (std::exception const&) {
  }
}

bool Ravnbok_user_files::is_folder(fs::path const& path)
{
  struct stat status {};
  // Symbolic links are followed, so a link to a folder counts as one. A failed call, as for a
  // missing path, gives false and does not throw.
  return !path.empty() && system_calls::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace quorix
