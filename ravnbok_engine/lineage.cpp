#include "ravnbok_engine/lineage.hpp"

#include <algorithm>
#include <fstream>
#include <stdexcept>

#include "quorix/composer.hpp"
#include "quorix/csv.hpp"
#include "quorix/logging.hpp"
#include "quorix/oops.hpp"
#include "quorix/quoted_path.hpp"
#include "ravnbok_engine/fingerprint_protected_file.hpp"
#include "ravnbok_engine/internal/plain_output_file.hpp"

namespace quorix {


namespace {

std::istream& open_plain(std::ifstream& in, std::filesystem::path const& path)
{
  in.open(path, std::ios::binary);
  if (!in.is_open()) throw std::runtime_error("Kunne ikke åbne filen med slægtslinjen for regnskabet");
  return in;
}

}  // namespace

Lineage::Lineage(Simple_date_time birth, std::u8string const& birth_uuid)
{
  oops::precondition(birth.is_valid(), "Lineage", "birth.is_valid()");
  oops::precondition(!birth_uuid.empty(), "Lineage", "!birth_uuid.empty()");
  ancestors_.push_back({birth, birth_uuid});
}

Lineage::Lineage(Metadata const& metadata) : Lineage(metadata.get_birth(), metadata.get_birth_uuid()) {}

Lineage::Lineage(std::istream& in)
{
  csv::Reader reader(in, true, csv::auto_traits());
  std::vector<std::u8string> row;
  int row_number = 1;
  while (reader.get(row)) {
    ++row_number;
    if (row.empty()) continue;
    auto const time_text = csv::get_field(row, 0);
    auto const uuid = csv::get_field(row, 1);
    if (time_text.empty() || uuid.empty())
      throw std::runtime_error(composer() << "Slægtslinje: fejl i linje " << row_number << ": dt: '" << time_text
                                          << "', uuid '" << uuid << "'");
    // Strict: a stamp in UTC form never belongs in a lineage.
    Simple_date_time const time(time_text, Simple_date_time::nothrow);
    if (time.empty()) throw std::runtime_error(composer() << "Ugyldigt tidsstempel i slægtslinje linje " << row_number);
    ancestors_.push_back({time, uuid});
  }
  if (reader.bad()) throw std::runtime_error("Læsefejl");
  if (ancestors_.empty()) throw std::runtime_error("Tom slægtslinjefil");
}

Lineage::Lineage(std::filesystem::path const& path)
{
  std::ifstream in;
  *this = Lineage(open_plain(in, path));
}

void Lineage::update(Simple_date_time update_time, std::u8string const& current_uuid, std::ostream& out)
{
  oops::precondition(update_time.is_valid(), "update", "update_time.is_valid()");
  oops::precondition(!current_uuid.empty(), "update", "!current_uuid.empty()");
  if (ancestors_.empty()) throw std::runtime_error("Intern fejl: opdatering af slægtslinje uden stamfader");
  ancestors_.push_back({update_time, current_uuid});
  save(out);
}

void Lineage::save(std::ostream& out) const
{
  if (ancestors_.empty()) throw std::runtime_error("Intern fejl: slægtslinje uden stamfader");
  csv::Writer writer(out, {u8"tid", u8"uuid"}, csv::danish_traits());
  for (auto const& ancestor : ancestors_) writer.put({ancestor.time.iso_u8string(), ancestor.uuid});
  if (!writer) throw std::runtime_error("Skrivefejl");
}

void Lineage::save_as(std::filesystem::path path) const
{
  internal::write_plain_file(path, [&](std::ostream& out) { save(out); });
}

int Lineage::compare(Lineage other) const
{
  auto const n = std::min(ancestors_.size(), other.ancestors_.size());
  if (!std::equal(ancestors_.begin(), ancestors_.begin() + static_cast<long>(n), other.ancestors_.begin())) return -1;
  if (ancestors_.size() == other.ancestors_.size()) return 0;
  return static_cast<int>(ancestors_.size());
}

Lineage::Ancestor Lineage::root() const { return ancestors_.empty() ? Ancestor() : ancestors_.front(); }

Lineage get_fingerprint_protected_lineage(std::filesystem::path const& path)
{
  try {
    fingerprint_protected_ifile in(path, std::ios::binary, false);
    return Lineage(static_cast<std::istream&>(in));
  } catch (std::exception const& e) {
    std::string const message = composer() << "Fejl ved læsning af slægtslinjefil " << quoted_path(path) << ": "
                                           << e.what();
    logging::Log_error() << message;
    throw std::runtime_error(message);
  }
}

Lineage update_fingerprint_protected_lineage(Lineage lineage, Simple_date_time update_time,
                                             std::u8string const& current_uuid, std::filesystem::path const& path,
                                             File_commit* change)
{
  try {
    fingerprint_protected_ofile out(path, std::ios::binary | std::ios::trunc);
    out.require_open("filen kunne ikke oprettes");
    lineage.update(update_time, current_uuid, out);
    if (change)
      out.commit(*change);
    else
      out.commit();
    return lineage;
  } catch (std::exception const& e) {
    std::string const message = composer() << "Fejl ved skrivning af slægtslinje til filen " << quoted_path(path)
                                           << ": " << e.what();
    logging::Log_error() << message;
    throw std::runtime_error(message);
  }
}

}  // namespace quorix
