// Book folders for the backup and restore tests, made in a user folder of
// their own: master data, data files with their checksums and a voucher
// folder. Their bytes are all that a backup looks at.
#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <unistd.h>

#include "ravnbok_engine/book.hpp"
#include "ravnbok_engine/book_owner.hpp"
#include "ravnbok_engine/book_paths.hpp"
#include "ravnbok_engine/file_commit.hpp"
#include "ravnbok_engine/fingerprint_protected_file.hpp"
#include "ravnbok_engine/general_settings.hpp"
#include "ravnbok_engine/metadata.hpp"
#include "ravnbok_engine/ravnbok_user_files.hpp"
#include "ravnbok_engine/temporary_settings.hpp"
#include "tests/support/test_support.hpp"

namespace quorix::book_folders {

inline std::string const updated = "2024-03-01T10:00:00";

// Every file below `folder`, by its relative path, with its bytes. An open
// book's change record, kept between its changes and done, is no part of
// the book: each change writes it over, and a failed one too.
inline std::map<std::string, std::string> tree(std::filesystem::path const& folder)
{
  std::map<std::string, std::string> files;
  for (auto const& entry : std::filesystem::recursive_directory_iterator(folder)) {
    auto const name = entry.path().lexically_relative(folder).generic_string();
    auto bytes = entry.is_directory() ? std::string("<folder>") : test_support::read_file(entry.path());
    if (File_commit::is_record(entry.path()) &&
        (bytes.starts_with("ravnbok intent -\n") || bytes.starts_with("ravnbok intent 5 d ")))
      continue;
    files[name] = std::move(bytes);
  }
  return files;
}

class User_folder_test : public testing::Test {
protected:
  // The master data of a book last saved at `updated` and, unless
  // `backed_up` is empty, backed up then.
  void put_metadata(std::filesystem::path const& folder, std::u8string const& name,
                    std::string const& backed_up = "")
  {
    Metadata metadata(name, Simple_date_time(2024, 1, 2, 3, 4, 5), Simple_date(2024, 1, 1),
                      Simple_date(2024, 12, 31), 4, u8"Ravnbok version 1.0", false, false, false, Invoice_number());
    metadata.metadata_map[Metadata::last_update_label] = string_to_u8string(updated);
    if (!backed_up.empty()) {
      metadata.set_last_backup_time(Simple_date_time(backed_up));
      metadata.set_backed_up_uuid(metadata.get_current_uuid());
    }
    save_fingerprint_protected_metadata_no_uuid_update(metadata, Book_paths(folder).metadata());
  }

  // A committed book: master data, two data files and a voucher file.
  std::filesystem::path make_book(std::u8string const& name, std::string const& backed_up = "")
  {
    auto owner = user_files_.new_book_folder(name);
    auto const folder = owner.get_book_folder();
    put_metadata(folder, name, backed_up);
    Book_paths const paths(folder);
    put_guarded(paths.layout(), "Kontonummer;Tekst\n1000;Salg " + u8string_to_string(name) + "\n");
    put_guarded(paths.journal(), "løbenr;tid\n");
    std::filesystem::create_directory(paths.vouchers_folder());
    test_support::write_file(paths.vouchers_folder() / "1-kvittering.pdf", "%PDF-1.4 " + std::string(700, 'x'));
    owner.commit();
    return folder;
  }

  // A book as the program creates it, every file of its folder written.
  std::filesystem::path make_real_book(std::u8string const& name)
  {
    std::istringstream chart("Kontonummer;Tekst;Kontotype;Genvej;Momskode;Sum fra;Saldo i kladdevindue;"
                             "ERST kontonummer\n1000;Salg;i\n5820;Bank;a;b\n");
    std::istringstream vat("momskode;momskonto;gyldig fra;procentsats;fradragsfaktor;kommentar\n");
    Book const book(user_files_, general_, temporary_, name, Simple_date(2024, 1, 1), Simple_date(2024, 12, 31),
                    Layout(chart), Vat_codes(vat), {}, Customers(), {}, {}, {}, {});
    return book.cget_owner().get_book_folder();
  }

  // The book locked now, as the uploader locks one while it copies it, and
  // let go 300 ms later on a thread of its own, joined when the result goes.
  std::jthread busy_for_a_moment(std::u8string const& name)
  {
    return std::jthread([owner = user_files_.get_book(name)]() mutable {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      owner = Book_owner();
    });
  }

  static void put_guarded(std::filesystem::path const& path, std::string const& bytes)
  {
    test_support::write_file(path, bytes);
    file_fingerprint::update_fingerprint_file(path);
  }

  // Books sync every file they write; in memory that costs nothing.
  test_support::Scoped_env memory_{"TMPDIR", ::access("/dev/shm", W_OK) == 0 ? std::optional<std::string>("/dev/shm")
                                                                               : std::nullopt};
  test_support::Temp_dir dir_;
  std::filesystem::path user_dir_ = [this] {
    std::filesystem::create_directory(dir_ / "user");
    return dir_ / "user";
  }();
  Ravnbok_user_files user_files_{user_dir_, u8"Ravnbok version 1.0", u8"Ravnbok 1.0"};
  General_settings general_;
  Temporary_settings temporary_;
};

}  // namespace quorix::book_folders
