// The daybook check turns typed daybook lines into balanced postings for the
// journal, or refuses the daybook at its first error, naming the line; the
// check and posting are Journal's members (journal.hpp). Here: the refusals,
// which the daybook view tells apart to offer the permission that lifts one.
#pragma once

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>

#include "ravnbok_engine/invoice.hpp"
#include "ravnbok_engine/invoice_number.hpp"
#include "ravnbok_engine/journal.hpp"
#include "ravnbok_engine/number_or_invoice.hpp"

namespace quorix {

// A line number above 0 puts "Kassekladde linje N: " before the UTF-8
// message; 0 is an error of no single line.
class Journal::daybook_error : public std::runtime_error {
public:
  daybook_error(std::string const& message, std::uint32_t line_number);

  std::uint32_t line_number;
};

// The kinds below are refusals that a run permission lifts.

class Journal::late_entry : public Journal::daybook_error {
public:
  late_entry(std::string const& message, std::uint32_t line_number);
};

class Journal::transaction_number_reused : public Journal::daybook_error {
public:
  transaction_number_reused(Transaction_or_invoice_number number, std::uint32_t line_number);
};

class Journal::first_day_last_day_error : public Journal::daybook_error {
public:
  explicit first_day_last_day_error(std::uint32_t line_number);
};

bool invoice_number_exists(std::map<Invoice_number, Invoice> const& invoices, Invoice_number number);

}  // namespace quorix
