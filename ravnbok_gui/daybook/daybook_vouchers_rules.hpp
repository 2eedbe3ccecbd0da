// The texts and readings of the voucher files dialogue and its table that
// need no display: a row's cells, the typed voucher number, the deletion
// question and its notice of files already gone, what is told of a file not
// shown or not exported, the notice of a shortened name and the check of a
// typed name.
#pragma once

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "ravnbok_engine/daybook_vouchers.hpp"
#include "ravnbok_engine/number_or_invoice.hpp"

namespace quorix {

// The voucher number (when shown), the stem and the extension with its dot.
std::vector<std::u8string> voucher_file_row(Daybook_voucher_record const& record, bool with_number);

// The typed text as a voucher number; empty or unreadable text gives the
// one empty number the store knows, so that it finds the file again.
Transaction_or_invoice_number typed_voucher_number(std::u8string const& text);
// Two empty numbers are the same whatever kind they were typed as.
bool same_voucher_number(Transaction_or_invoice_number const& a, Transaction_or_invoice_number const& b);

// The question before the files are deleted, one line per file.
std::u8string voucher_deletion_question(std::set<Daybook_voucher_record> const& records);

// What the user is told when files to be deleted had been deleted outside
// the program already, and their records went with the rest.
std::u8string deleted_outside_text(std::vector<Daybook_voucher_record> const& gone);

// A file that could not be shown, named as the user knows it (its voucher
// and the name it was attached under), with why: the reason names the
// stored copy, whose name is the store's own.
std::u8string not_shown_text(Daybook_voucher_record const& record, std::string_view reason);

// What the user is told of the files an export left out, each as the user
// knows it, and where the others went when there were others.
std::u8string not_exported_text(std::vector<Daybook_vouchers::Not_copied> const& left_out, bool others_exported,
                                std::filesystem::path const& folder);

// Why the name cannot be a voucher file's name, or nothing when it can.
std::optional<std::u8string> filename_problem(std::u8string const& name);
// The context's line before the problem; none for an empty context.
std::u8string filename_problem_text(std::u8string const& context, std::u8string const& problem);

// What the user is told when a name was cut to the store's length.
std::u8string shortened_name_text(std::u8string const& asked, std::u8string const& recorded);

// The keys the dialogue lists beside its buttons, the caller's line last.
std::u8string voucher_files_help_text(std::u8string const& caller_help);

}  // namespace quorix
