// The posted voucher files of a book: a folder of files named "bilag ", the
// voucher number, "-", the file's sequence within the voucher and the user's
// name, and a list holding each file's fingerprint, checked whenever the book
// is opened. A posted file is never deleted here; files not yet posted are
// Daybook_vouchers'.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "ravnbok_engine/daybook_vouchers.hpp"
#include "ravnbok_engine/known_file.hpp"
#include "ravnbok_engine/number_or_invoice.hpp"

namespace quorix {

class Book;
class File_commit;
class Journal;

struct Voucher_record {
  // Always valid in a posted record.
  Transaction_or_invoice_number transaction_number;
  // The decorated name, e.g. "bilag 0007-1 Faktura.pdf".
  std::u8string filename;
  // The file's fingerprint; empty only for a file renamed by an older
  // version, until the list is read again.
  std::string check;
};

// By number, then by name as bytes; the fingerprint takes no part.
bool operator<(Voucher_record const& a, Voucher_record const& b);
bool operator==(Voucher_record const& a, Voucher_record const& b);

// Posted files per voucher number. Counts only grow, so a sequence number is
// never given twice, even years apart.
class Voucher_counter {
public:
  void addone(Transaction_or_invoice_number number);
  int vouchers_for(Transaction_or_invoice_number number) const;

  std::map<Transaction_or_invoice_number, int> counts;
};

class Vouchers {
public:
  // No folder: copying out is a programming error.
  Vouchers() = default;
  // Books before file version 3 have no list: the store opens empty. Else
  // every listed file must be there with the fingerprint the list gives it;
  // any fault of a row throws, naming its line.
  Vouchers(std::filesystem::path list_file, std::filesystem::path voucher_folder, int file_version);

  // The list, and the folder when it is missing, as one change of its own or
  // with the caller's.
  void save() const;
  void save(File_commit& change) const;
  // Once the change that wrote the list is made: the list grown in place
  // has a new time of change, which the next save must know to append.
  void note_list_on_disk(File_commit const& files) const;
  // After a change that failed, or a folder replaced.
  void forget_list_on_disk() const;
  void copy(Voucher_record const& record, std::filesystem::path const& target,
            std::filesystem::copy_options options) const;

  // Posts every file of the daybook store that has a valid number: a copy
  // staged in `files` under its decorated name, recorded with its
  // fingerprint, commented in the journal and dropped from the daybook
  // store, its file with `store_files`; `committed` gets the records.
  // Neither list is written: the book writes them with the journal. A
  // target left by an earlier posting with the same content is taken as it
  // is. The first failure throws "Fejl under kopiering af ...".
  void commit(Book const& book, Journal& journal, Daybook_vouchers& daybook_vouchers,
              std::set<Daybook_voucher_record>& committed, File_commit& files, File_commit& store_files);
  // Gives a posted file a new user part; number, sequence and extension
  // stay. The file's new name goes into `files`, the record is replaced
  // (its fingerprint kept) and commented in the journal; the list is not
  // written. False when the name does not change.
  bool rename_voucher(Book const& book, Journal& journal, Voucher_record const& record, std::u8string new_name,
                      File_commit& files);

  int number_vouchers_for(Transaction_or_invoice_number number) const { return counter.vouchers_for(number); }
  bool folder_valid() const { return !voucher_folder.empty(); }
  std::set<Voucher_record> const& get_list() const { return voucher_list; }

  // "bilag ", the number filled to four places with "0", "-", the sequence,
  // a blank and the last component of the name: "bilag 0F12-1 faktura.pdf".
  static std::filesystem::path doctored_filename(Transaction_or_invoice_number number, int sequence,
                                                 std::filesystem::path const& name);
  // The sequence is the next of the number's posted files.
  std::filesystem::path doctored_filename(Transaction_or_invoice_number number,
                                          std::filesystem::path const& name) const;
  std::filesystem::path doctored_filename(Daybook_voucher_record const& record) const;
  // The user's part without its extension: "Faktura marts" of
  // "bilag 0007-1 Faktura marts.pdf". Only decorated names may be given.
  static std::u8string nondecorated_voucher_file_name(Voucher_record const& record);
  // 66: the longest user's name, without extension, that the daybook store
  // keeps.
  static int max_undecorated_voucher_filename_bytes();
  // Whether a user's name, decorated with the highest number and sequence
  // 99, no longer fits a backup: more than 71 bytes.
  static bool filename_too_long(std::filesystem::path const& name);

private:
  std::filesystem::path list_file;
  std::filesystem::path voucher_folder;
  std::set<Voucher_record> voucher_list;
  Voucher_counter counter;
  // The list file as last written: how many rows, the last of them and the
  // file, so that records which sort after all of them are appended.
  struct Written_list {
    std::size_t rows = 0;
    Voucher_record last;
    Known_file file;
  };
  mutable std::optional<Written_list> list_on_disk;
};

}  // namespace quorix
