#include "ravnbok_gui/invoicing/invoice_pdf.hpp"

#include <charconv>
#include <cstring>
#include <deque>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "quorix/composer.hpp"
#include "quorix/logging.hpp"
#include "quorix/sanitize.hpp"
#include "quorix/u8path.hpp"
#include "quorix/u8string.hpp"
#include "ravnbok_engine/company_information.hpp"
#include "ravnbok_engine/invoice_print_data.hpp"
#include "ravnbok_engine/invoice_templates.hpp"
#include "ravnbok_engine/template_substitution.hpp"
#include "ravnbok_engine/whole_file.hpp"
#include "ravnbok_gui/invoicing/invoice_rules.hpp"
#include "ravnbok_gui/invoicing/monospaced_font.hpp"
#include "ravnbok_gui/invoicing/print_box.hpp"
#include "ravnbok_gui/invoicing/print_unit.hpp"
#include "ravnbok_gui_base/paper.hpp"
#include "ravnbok_gui_base/pdf_printer.hpp"

namespace quorix {
namespace {

namespace fs = std::filesystem;
using logging::Log_debug;

constexpr Page_area_mm header_area{20, 290, 185, 15};
constexpr Page_area_mm draft_stamp_area{115, 280, 80, 10};
constexpr Page_area_mm title_area{115, 270, 80, 10};
constexpr Page_area_mm address_area{20, 250, 90, 25};
constexpr Page_area_mm issuer_area{115, 250, 90, 25};
constexpr Page_area_mm first_body_area{20, 210, 185, 185};
constexpr Page_area_mm later_body_area{20, 260, 185, 235};
constexpr Page_area_mm footer_area{20, 20, 185, 15};

constexpr std::u8string_view file_name_pattern =
    u8R"(<art> <fakturanummer> fra <firmanavn><??kladde!!> - KLADDE<!!kladde??>.pdf)";
// The company's name may be 256 characters of up to four bytes each, far
// past what a file system takes in one name (255 bytes on most, 143 on an
// encrypted home). Cut to this, the whole name stays below 140 bytes.
constexpr int company_name_bytes_in_file_name = 100;

struct Fonts {
  Monospaced_font header_and_footer = Monospaced_font::Courier(10).size(8).line_spacing(1.5);
  Monospaced_font stamp = Monospaced_font::Courier_bold(10).size(25).line_spacing(1.5);
  Monospaced_font address_and_issuer = Monospaced_font::Courier_bold(10).size(12).line_spacing(1.0);
  Monospaced_font body = Monospaced_font::Courier_bold_oblique(10).size(12).line_spacing(1.2);
};

// The body's columns, all counted back from its width in characters.
struct Body_columns {
  explicit Body_columns(Monospaced_font const& font) : width(font.mm_to_chars(first_body_area.width)) {}
  long width;
  long text() const { return width - 24; }
  long amount() const { return width - 4; }
  long vat_code() const { return width; }
};

std::u8string file_name(Template_values values)
{
  if (auto company = values.find(Company_information::official_name_key); company != values.end())
    company->second = sanitize::trim(sanitize::byte_length_limit(company->second, company_name_bytes_in_file_name));
  return sanitize::for_filename(do_substitutions(std::u8string(file_name_pattern), values));
}

std::u8string kr(Money amount) { return amount.to_u8string(true) + u8" kr"; }

// As a stream writes a float by default: 25 gives "25", 12,5 gives "12.5".
std::u8string rate_text(float percentage)
{
  char buffer[32];
  auto const end = std::to_chars(std::begin(buffer), std::end(buffer), percentage, std::chars_format::general, 6).ptr;
  return string_to_u8string(std::string(buffer, end));
}

Print_unit item_unit(Invoice_item const& item, Body_columns const& columns)
{
  Print_unit unit;
  unit.line_fold(item.display_text(), columns.text());
  if (!item.is_text_only())
    unit.append_right_flush(kr(item.amount_less_vat()), columns.amount())
        .append_right_flush(item.product().vat_code, columns.vat_code());
  return unit.new_line();
}

Print_unit totals_unit(Invoice_calculation const& calculation, Body_columns const& columns)
{
  Print_unit unit;
  auto const total_line = [&](std::u8string_view label, Money amount) {
    unit.new_line().append_right_flush(label, columns.text()).append_right_flush(kr(amount), columns.amount());
  };
  unit.append(std::u8string(static_cast<std::size_t>(columns.amount()), u8'_'));
  total_line(u8"Momspligtigt beløb:", calculation.vat_liable_subtotal);
  for (auto const& [vat_code, vat] : calculation.vat_per_vat_code)
    total_line(u8"Moms, " + rate_text(vat_code.percentage) + u8"% (" + vat_code.code + u8"):", vat);
  if (!calculation.vat_free_subtotal.is_null()) total_line(u8"Momsfrit beløb:", calculation.vat_free_subtotal);
  total_line(u8"Total:", calculation.invoice_total);
  unit.new_line().append_right_flush(std::u8string(26, u8'='), columns.amount());
  return unit.new_line();
}

std::deque<Print_unit> body_units(Invoice_draft const& invoice, std::u8string const& reference,
                                  Invoice_templates const& templates, Invoice_print_data const& data,
                                  Body_columns const& columns)
{
  std::deque<Print_unit> units;
  if (!reference.empty())
    units.push_back(Print_unit().line_fold(u8"Deres reference: " + reference, columns.amount()).new_line().new_line());
  for (auto const& item : invoice.items) units.push_back(item_unit(item, columns));
  units.push_back(totals_unit(invoice.calculation, columns));
  if (!invoice.is_credit_note) {
    auto const& payment = data.use_fik ? templates.pay_fik : templates.pay_transfer;
    units.push_back(Print_unit().line_fold(do_substitutions(payment, data.values), columns.amount()));
  }
  // The greeting is printed as the company wrote it: no keys filled.
  if (auto const greeting = data.get(Company_information::greeting_key); !greeting.empty()) {
    auto pieces = substitute_newline_symbols(greeting);
    pieces.emplace_back();
    units.push_back(Print_unit().line_fold(pieces, columns.amount()));
  }
  return units;
}

// Whole units only: one that does not fit what is left of a page starts the
// next, even when that leaves the first page's body empty.
std::vector<Print_box> flow_into_pages(std::deque<Print_unit> units, Paper const& paper, Monospaced_font const& font)
{
  std::vector<Print_box> pages;
  Print_box box(paper, font, first_body_area);
  auto room = static_cast<std::size_t>(box.available_height_lines());
  while (!units.empty()) {
    if (units.front().size() <= room) {
      room -= units.front().size();
      box.units.push_back(std::move(units.front()));
      units.pop_front();
      continue;
    }
    pages.push_back(std::move(box));
    box = Print_box(paper, font, later_body_area);
    room = static_cast<std::size_t>(box.available_height_lines());
    if (units.front().size() > room)
      throw std::runtime_error("Problem med fakturaskabelon: ikke plads nok til fakturaindhold");
  }
  pages.push_back(std::move(box));
  return pages;
}

Print_box text_box(Paper const& paper, Monospaced_font const& font, Page_area_mm area, Print_unit unit)
{
  Print_box box(paper, font, area);
  box.units.push_back(std::move(unit));
  return box;
}

Print_box template_box(Paper const& paper, Monospaced_font const& font, Page_area_mm area,
                       std::vector<std::u8string> const& lines, Template_values const& values)
{
  return text_box(paper, font, area, Print_unit().line_fold(do_substitutions(lines, values), font.mm_to_chars(area.width)));
}

}  // namespace

fs::path generate_invoice(Company_information const& company, fs::path const& template_folder,
                          Invoice_draft const& invoice, std::u8string const& attention,
                          std::u8string const& reference, bool draft, fs::path const& target_folder)
{
  Log_debug() << "enter generate_invoice";
  Invoice_templates const templates(template_folder);

  Log_debug() << "get invoice_print_data";
  Invoice_print_data data(company, invoice.invoice_number, invoice.invoice_date, invoice.due_date, invoice.customer,
                          attention, reference,
                          {invoice.calculation.is_credit_note, invoice.calculation.invoice_total}, draft);
  Log_debug() << "begin generating print";

  auto const file = target_folder / file_name(data.values);
  Log_debug() << "temp invoice filename " << file.u8string();
  auto const paper = Paper::A4_portrait();
  // The file gets its own name only when it is whole and on the disk.
  auto const not_written = [&](File_error const& e) {
    return std::runtime_error(composer() << "Filen '" << file.u8string() << "' kunne ikke skrives: "
                                         << std::strerror(e.error()));
  };
  std::optional<Staged_file> staged;
  try {
    staged.emplace(file);
  } catch (File_error const& e) {
    throw not_written(e);
  }
  {
    Pdf_printer printer(staged->temporary(), paper);
    Fonts const fonts;
    Body_columns const columns(fonts.body);
    auto const bodies = flow_into_pages(body_units(invoice, reference, templates, data, columns), paper, fonts.body);

    data.values[Invoice_print_data::page_count_key] = to_u8string(bodies.size());
    auto const address = template_box(paper, fonts.address_and_issuer, address_area, templates.address, data.values);
    auto const issuer = template_box(paper, fonts.address_and_issuer, issuer_area, templates.issuer, data.values);
    auto const stamp = text_box(paper, fonts.stamp, draft_stamp_area, Print_unit().append(u8"KLADDE"));
    auto const title = text_box(paper, fonts.stamp, title_area,
                                Print_unit().append(invoice.is_credit_note ? u8"KREDITNOTA" : u8"FAKTURA"));

    for (std::size_t page = 1; page <= bodies.size(); ++page) {
      data.values[Invoice_print_data::page_key] = to_u8string(page);
      auto const header = template_box(paper, fonts.header_and_footer, header_area, templates.header, data.values);
      auto const footer = template_box(paper, fonts.header_and_footer, footer_area, templates.footer, data.values);
      printer.start_page();
      header.print(printer);
      if (draft) stamp.print(printer);
      if (page == 1) {
        title.print(printer);
        address.print(printer);
        issuer.print(printer);
      }
      bodies[page - 1].print(printer);
      footer.print(printer);
      printer.end_page();
    }
    printer.end_doc();
  }
  try {
    staged->commit();
  } catch (File_error const& e) {
    throw not_written(e);
  }
  return file;
}

}  // namespace quorix
