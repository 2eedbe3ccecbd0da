// The voucher files attached to daybook lines that are not posted yet: a
// folder of copies stored under random names and the list that ties each to
// its voucher number and the user's file name. Posting moves them on to the
// posted store (Vouchers); this store never decides what may be posted.
#pragma once

#include <filesystem>
#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "ravnbok_engine/number_or_invoice.hpp"

namespace quorix {

class File_commit;

struct Daybook_voucher_record {
  // Invalid while the line has no number yet.
  Transaction_or_invoice_number transaction_number;
  // 1, 2, 3 and on among the files of one voucher number.
  int sequence = 0;
  // The user's name after cleaning: one bare name such as "Faktura 12.pdf".
  std::filesystem::path original_filename;
  // A UUID, "." and the extension of the file's type.
  std::u8string storage_filename;
};

// The store's key: number, then the user's name, then the sequence.
bool operator<(Daybook_voucher_record const& a, Daybook_voucher_record const& b);
// One stored file is one record: only the storage names are compared.
bool operator==(Daybook_voucher_record const& a, Daybook_voucher_record const& b);
// (dvr 7, 1, "Faktura.pdf", "<uuid>.pdf")
std::ostream& operator<<(std::ostream& out, Daybook_voucher_record const& record);

class Daybook_vouchers {
public:
  // What removing a record found of its file.
  enum class Removal {
    removed,
    // Deleted outside the program: the record went all the same, for the
    // store never keeps a record without its file. The caller tells the user.
    already_gone,
  };

  struct add_result {
    // The user's name was cut to fit a posted voucher's name.
    bool truncated = false;
    // The stored name without its extension.
    std::u8string stem;
  };

  // No folder: every file operation is a programming error.
  Daybook_vouchers() = default;
  // Books before file version 3 have no list: the store opens empty and the
  // folder is not looked at. Otherwise the list must match the folder: a file
  // missing for a numbered voucher throws; a file missing for a line without
  // a number drops its record, and a file without a record is deleted, both
  // told the user in one user_notice. A folder in it, which the store never
  // makes, is kept with what it holds, and only logged.
  Daybook_vouchers(std::filesystem::path list_file, std::filesystem::path voucher_folder, int file_version);

  // Each change of the store below is one commit of its files, the list
  // included, or goes into the caller's commit when one is given; a change
  // that fails leaves the store as it was.

  // Copies the file in under a fresh storage name and saves the list. Only
  // PDF, JPEG, TIFF, PNG and WebP files are taken.
  add_result add(Transaction_or_invoice_number number, std::filesystem::path const& source);
  add_result add(Transaction_or_invoice_number number, std::filesystem::path const& source, File_commit& change);
  // Copies in every file of a store with another folder, numbered after this
  // store's own files of each voucher; returns (false, "").
  add_result add(Daybook_vouchers const& other);

  int highest_sequence_number_for(Transaction_or_invoice_number number) const;
  void save() const;
  void save(File_commit& change) const;
  // The record of the store's own commits, beside its list.
  std::filesystem::path change_record() const;
  Removal remove(Daybook_voucher_record const& record);
  // Deletes the record's file; the list is not written.
  Removal remove_no_save(Daybook_voucher_record const& record);
  // The file goes with the change; the list is not written.
  Removal remove_no_save(Daybook_voucher_record const& record, File_commit& change);
  // The record moves to the next free sequence of the new number; the file
  // stays as it is.
  Daybook_voucher_record change_transaction_number(Daybook_voucher_record const& record,
                                                   Transaction_or_invoice_number number);
  Daybook_voucher_record change_transaction_number(Daybook_voucher_record const& record,
                                                   Transaction_or_invoice_number number, File_commit& change);
  // The new name is cleaned and cut like an added file's; the extension
  // stays the one of the file's type.
  Daybook_voucher_record change_original_filename(Daybook_voucher_record const& record,
                                                  std::filesystem::path const& name);
  Daybook_voucher_record change_original_filename(Daybook_voucher_record const& record,
                                                  std::filesystem::path const& name, File_commit& change);
  // Returns the records whose files had been deleted outside the program.
  std::vector<Daybook_voucher_record> clear();
  int number_vouchers_for_transaction(Transaction_or_invoice_number number) const;
  // An existing target is an error.
  void copy(Daybook_voucher_record const& record, std::filesystem::path const& target) const;
  // A file that copy_all_noclobber() left out, and why.
  struct Not_copied {
    Daybook_voucher_record record;
    std::string reason;
  };
  // Every file under its user's name; a taken name gets "(1)", "(2)" and on.
  // A file that cannot be copied keeps none of the others out: returns those
  // left out, in list order.
  std::vector<Not_copied> copy_all_noclobber(std::filesystem::path const& target_folder) const;

  // Where the record's file is stored.
  std::filesystem::path stored_file(Daybook_voucher_record const& record) const;

  bool folder_valid() const { return !voucher_folder.empty(); }
  bool empty() const { return voucher_list.empty(); }
  std::set<Daybook_voucher_record> const& get_list() const { return voucher_list; }

private:
  void make_folder() const;
  // The change as a commit of its own; the list in memory is put back when
  // it fails.
  void alone(std::function<void(File_commit&)> const& change);

  std::filesystem::path list_file;
  std::filesystem::path voucher_folder;
  std::set<Daybook_voucher_record> voucher_list;
};

// Copies to filename_noclobber(to).
void copy_noclobber(std::filesystem::path const& from, std::filesystem::path const& to);
// The path itself when nothing is there, else the first free of
// "stem(1).ext", "stem(2).ext" and on in the same folder.
std::filesystem::path filename_noclobber(std::filesystem::path const& path);

}  // namespace quorix
