// Any bytes as "posteringer.csv" of a book with a small chart and the year
// 2024, read as the current data version and as version 1, whose amounts
// have the opposite sign. Nothing may crash, the only errors are the
// reader's, and a journal read, written and read again holds the same
// entries. The writer always writes the current version.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <stdexcept>
#include <string>

#include "ravnbok_engine/journal.hpp"
#include "ravnbok_engine/layout.hpp"
#include "tests/fuzz/fuzz_support.hpp"

using namespace quorix;

namespace {

constexpr int current_version = 4;

Layout const& chart()
{
  static Layout const layout = [] {
    std::istringstream file(
        "Kontonummer;Tekst;Kontotype;Genvej;Momskode;Sum fra;Saldo i kladdevindue;ERST kontonummer\n"
        "1000;Salg;i\n"
        "1100;Varekøb;o\n"
        "1500;Overskrift;t\n"
        "1900;Sum;si;;;1000\n"
        "5600;Debitorer;a;deb\n"
        "5820;Bank;a;b\n"
        "6000;Moms;p\n");
    return Layout(file);
  }();
  return layout;
}

Journal read(std::istream& in, int version)
{
  return Journal(in, chart(), Simple_date(2024, 1, 1), Simple_date(2024, 12, 31), version);
}

void round_trip(std::string_view bytes, int version)
{
  Journal first;
  try {
    auto in = fuzz::stream(bytes);
    first = read(in, version);
  } catch (std::runtime_error const&) {
    return;
  }
  std::stringstream saved;
  saved << first;
  fuzz::expect_same(first.get_all_entries(), read(saved, current_version).get_all_entries(), "entries");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  chart();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
  auto const bytes = fuzz::bytes(data, size);
  round_trip(bytes, current_version);
  round_trip(bytes, 1);
  return 0;
}
