// Any bytes as a book's master data ("stamdata.csv"). Nothing may crash, the
// only errors are the reader's, every typed look-up answers or refuses with
// an error, and master data read, saved without a new stamp and read again
// hold what the saved object holds. A label whose value is empty is saved as
// the label alone and reads back absent, which reads the same.
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>

#include "quorix/simple_date_time.hpp"
#include "ravnbok_engine/metadata.hpp"
#include "tests/fuzz/fuzz_support.hpp"

using namespace quorix;

namespace {

using Entries = std::map<std::u8string, std::u8string>;

Entries without_empty_values(Entries entries)
{
  std::erase_if(entries, [](auto const& entry) { return entry.second.empty(); });
  return entries;
}

template <typename F>
void look_up(F&& f)
{
  try {
    f();
  } catch (std::runtime_error const&) {
  }
}

void look_up_all(Metadata const& metadata)
{
  look_up([&] { metadata.get_date_from(); });
  look_up([&] { metadata.get_date_to(); });
  look_up([&] { metadata.last_update(); });
  look_up([&] { metadata.get_birth(); });
  look_up([&] { metadata.get_current_uuid(); });
  metadata.get_file_layout_version();
  metadata.get_next_invoice_number();
  metadata.get_closed_flag();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
  std::optional<Metadata> first;
  try {
    auto in = fuzz::stream(fuzz::bytes(data, size));
    first.emplace(in);
  } catch (std::runtime_error const&) {
    return 0;
  }
  look_up_all(*first);
  std::stringstream saved;
  try {
    first->save(saved, Simple_date_time());
  } catch (std::runtime_error const&) {
    return 0;  // no usable stamp to fill the missing birth stamp from
  }
  Metadata const again(saved);
  fuzz::expect_same(without_empty_values(first->metadata_map), again.metadata_map, "master data");
  return 0;
}
