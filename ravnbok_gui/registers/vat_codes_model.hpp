// The book's VAT codes as the VAT codes view shows and prints them: one line
// per dated rule, codes in the table's order.
#pragma once

#include <string>
#include <vector>

namespace quorix {

class Vat_codes;

// The lines that are printed under the headings.
std::vector<std::u8string> vat_code_lines(Vat_codes const& codes);

// What the view shows: "Momskoder for regnskabet " and the book's name, an
// empty line, then the rule lines, each line ended by a line break.
std::u8string vat_codes_text(std::u8string const& book_name, Vat_codes const& codes);

}  // namespace quorix
