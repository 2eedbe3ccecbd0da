// The A4 PDF of an invoice or credit note: the six templates filled from the
// invoice's key table, and the invoice lines, totals, payment text and
// greeting flowed over as many pages as they need, in fixed-pitch fonts.
// No display: the new-invoice dialogue checks the invoice, calls this and
// shows what it throws.
#pragma once

#include <filesystem>
#include <string>

namespace quorix {

class Company_information;
struct Invoice_draft;

// Writes "<Faktura|Kreditnota> <number> fra <company>[ - KLADDE].pdf" into
// the target folder and returns its full path. A draft says "KLADDE" on
// every page. The invoice must have passed sanity_check, and its calculation
// must be up to date. Failures throw std::runtime_error with a Danish text;
// the file appears under its name only once it is whole and on disk, so a
// failure leaves no file that looks like the invoice.
std::filesystem::path generate_invoice(Company_information const& company,
                                       std::filesystem::path const& template_folder, Invoice_draft const& invoice,
                                       std::u8string const& attention, std::u8string const& reference, bool draft,
                                       std::filesystem::path const& target_folder);

}  // namespace quorix
