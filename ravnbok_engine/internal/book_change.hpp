// One change of a book's parts, made on copies: each part is copied when the
// change first touches it, commit() writes every copied part and then the
// stamp as one commit of files, and only then does the book take the
// copies, by moves that cannot fail. The journal and the posted lines, which
// only grow and may be long, are appended to in place instead and cut back
// to where they were when the change is not made. A Change that fails or is
// given up leaves the folder and the book as they were. Changes of the book's frame
// (name, period, flags), which must act on the book's own members, are
// Book::Edit's (book_edit.hpp).
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "quorix/logging.hpp"
#include "quorix/oops.hpp"
#include "ravnbok_engine/book.hpp"
#include "ravnbok_engine/file_commit.hpp"
#include "ravnbok_engine/ravnbok_user_files.hpp"

namespace quorix {

class Book::Change {
public:
  explicit Change(Book& book)
      : book_(book), files_(book.change_record(), File_commit::Record::in_place), metadata_(book.metadata)
  {
    oops::precondition(book.change_in_progress == nullptr, "Change", "one change at a time");
  }
  Change(Change const&) = delete;
  Change& operator=(Change const&) = delete;
  ~Change() { give_up(); }

  // Takes back at once what the change did to the book; a later change may
  // then follow while this object lives.
  void give_up()
  {
    if (settled_) return;
    settled_ = true;
    try {
      if (journal_mark_) book_.journal.roll_back(*journal_mark_);
      if (posted_size_) {
        auto& posted = book_.journaled_daybook_entries;
        posted.erase(posted.begin() + static_cast<std::ptrdiff_t>(*posted_size_), posted.end());
      }
    } catch (std::exception const& e) {
      logging::Log_error() << "a change given up could not be taken back: " << e.what();
    }
    // Their files may have been written for a commit that was not made.
    if (journal_mark_ || posted_size_ || invoices_ || vouchers_) book_.forget_files_on_disk();
  }

  Layout& layout() { return copied(layout_, book_.layout); }
  Vat_codes& vat_codes() { return copied(vat_codes_, book_.vat_codes); }
  Customers& customers() { return copied(customers_, book_.customers); }
  std::vector<Product>& products() { return copied(products_, book_.products); }
  Company_information& company_information() { return copied(company_information_, book_.company_information); }
  Journal& journal()
  {
    if (!journal_mark_) journal_mark_ = book_.journal.mark();
    return book_.journal;
  }
  std::vector<Journaled_daybook_entry>& posted()
  {
    if (!posted_size_) posted_size_ = book_.journaled_daybook_entries.size();
    return book_.journaled_daybook_entries;
  }
  std::vector<Daybook_entry>& daybook() { return copied(daybook_, book_.daybook); }
  std::vector<Daybook_entry>& post_close() { return copied(post_close_, book_.post_close_daybook_entries); }
  std::map<Invoice_number, Invoice>& invoices() { return copied(invoices_, book_.invoices); }
  Vouchers& vouchers() { return copied(vouchers_, book_.vouchers); }
  // A daybook voucher store, the book's own or another one.
  Daybook_vouchers& daybook_vouchers(Daybook_vouchers& store)
  {
    oops::precondition(store_ == nullptr || store_ == &store, "daybook_vouchers", "one store per change");
    store_ = &store;
    // Another store (an invoice's) lies outside the book folder: its files
    // go in a commit of their own once the book's is made.
    if (&store != &book_.daybook_vouchers && !store_files_) store_files_.emplace(store.change_record());
    return copied(store_copy_, store);
  }
  // Where the store's own files (its list, its removed files) are written.
  File_commit& store_files() { return store_files_ ? *store_files_ : files_; }
  void set_next_invoice_number(Invoice_number number)
  {
    next_invoice_number_ = number;
    metadata_.set_next_invoice_number(number);
  }
  // Where the book's files of the change are written.
  File_commit& files() { return files_; }

  // Without the stamp the book keeps its identity.
  void commit(bool stamp = true)
  {
    auto const& paths = book_.paths;
    std::optional<Lineage> lineage;
    {
      book_.change_in_progress = &files_;
      struct Leave {
        Book& book;
        ~Leave() { book.change_in_progress = nullptr; }
      } const leave{book_};
      if (layout_) book_.save(*layout_);
      if (vat_codes_) book_.save(*vat_codes_);
      if (customers_) book_.save(*customers_);
      if (products_) book_.save(*products_);
      if (company_information_) book_.save(*company_information_);
      if (invoices_) book_.save(*invoices_);
      if (journal_mark_) book_.save(book_.journal);
      if (posted_size_) book_.save(book_.journaled_daybook_entries);
      if (daybook_) book_.save(*daybook_);
      if (post_close_) book_.save(*post_close_, paths.post_close_daybook_entries());
      if (vouchers_) vouchers_->save(files_);
      if (store_copy_) store_copy_->save(store_files());
      if (stamp) {
        metadata_.set_file_layout_version(current_file_version);
        metadata_.set_ravnbok_version(book_.get_user_files().get_short_version_string());
        auto const now = Simple_date_time::now();
        metadata_ = save_fingerprint_protected_metadata(std::move(metadata_), paths.metadata(), now, &files_);
        lineage = update_fingerprint_protected_lineage(book_.lineage, now, metadata_.get_current_uuid(),
                                                       paths.lineage(), &files_);
      }
    }
    files_.commit();
    settled_ = true;
    book_.note_files_on_disk(files_);
    if (vouchers_) vouchers_->note_list_on_disk(files_);
    // The invoice's store is scratch outside the book: the book's posting
    // stands whatever becomes of it.
    if (store_files_) {
      try {
        store_files_->commit();
      } catch (std::exception const& e) {
        logging::Log_error() << "the files posted from an outside store stay in it: " << e.what();
      }
    }

    take(layout_, book_.layout);
    take(vat_codes_, book_.vat_codes);
    take(customers_, book_.customers);
    take(products_, book_.products);
    take(company_information_, book_.company_information);
    take(daybook_, book_.daybook);
    take(post_close_, book_.post_close_daybook_entries);
    take(invoices_, book_.invoices);
    take(vouchers_, book_.vouchers);
    if (store_copy_) *store_ = std::move(*store_copy_);
    if (next_invoice_number_) book_.debtor_accounting_info.next_invoice_number = *next_invoice_number_;
    if (lineage) {
      book_.metadata = std::move(metadata_);
      book_.lineage = std::move(*lineage);
      book_.book_changed = true;
      logging::Log_debug() << "book '" << book_.book_name << "' metadata saved";
      book_.metadata.debug_log();
    }
  }

private:
  template <typename T>
  static T& copied(std::optional<T>& copy, T const& original)
  {
    if (!copy) copy = original;
    return *copy;
  }

  template <typename T>
  static void take(std::optional<T>& copy, T& original)
  {
    if (copy) original = std::move(*copy);
  }

  Book& book_;
  File_commit files_;
  std::optional<File_commit> store_files_;
  Metadata metadata_;
  std::optional<Invoice_number> next_invoice_number_;
  std::optional<Layout> layout_;
  std::optional<Vat_codes> vat_codes_;
  std::optional<Customers> customers_;
  std::optional<std::vector<Product>> products_;
  std::optional<Company_information> company_information_;
  std::optional<Journal::Mark> journal_mark_;
  std::optional<std::size_t> posted_size_;
  // Committed or given up.
  bool settled_ = false;
  std::optional<std::vector<Daybook_entry>> daybook_;
  std::optional<std::vector<Daybook_entry>> post_close_;
  std::optional<std::map<Invoice_number, Invoice>> invoices_;
  std::optional<Vouchers> vouchers_;
  Daybook_vouchers* store_ = nullptr;
  std::optional<Daybook_vouchers> store_copy_;
};

}  // namespace quorix
