#include "quorix/regular_file.hpp"

#include <filesystem>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "quorix/filetype.hpp"
#include "quorix/tar.hpp"
#include "tests/support/not_a_file.hpp"
#include "tests/support/test_support.hpp"

using namespace quorix;

namespace {

namespace fs = std::filesystem;
using test_support::Temp_dir;

// A backup picked to be restored and a voucher file picked to be attached
// are read where nothing may wait: the restore behind a box without
// "Afbryd", the type of a voucher on the window's thread. A pipe picked, or
// a link to one, held either for good; a link to /dev/zero was read as a
// damaged archive and as a file of no known type, and a folder was refused
// in other words or in English. Each is now refused at once by name, before
// a byte is read; a link to a regular file is read as before.
TEST(Regular_file_stream, AFilePickedThatIsNoRegularFileIsRefusedAtOnceByName)
{
  Temp_dir dir;
  Temp_dir elsewhere;
  fs::create_directory(dir / "udpakket");
  struct Place {
    char const* what;
    std::function<void(fs::path const&)> read;
  };
  Place const places[] = {
      {"a backup unpacked", [&](fs::path const& file) { tar::unpack(dir / "udpakket", file, nullptr); }},
      {"a voucher's type", [](fs::path const& file) { get_filetype(file); }},
  };
  auto const picked = dir / "valgt";
  test_support::with_each_kind_at(picked, elsewhere.path(), [&](test_support::Not_a_file const& kind) {
    for (auto const& place : places) {
      SCOPED_TRACE(place.what);
      EXPECT_EQ(test_support::refusal_of([&] { place.read(picked); }), "Filen \"" + picked.string() + "\" " + kind.why);
    }
  });

  fs::create_directory(dir / "bog");
  test_support::write_file(dir / "bog" / "bilag.pdf", "%PDF-1.4\n");
  tar::pack(dir / "bog", elsewhere / "kopi.ravbak", nullptr, "", true);
  fs::create_symlink(elsewhere / "kopi.ravbak", dir / "genvej.ravbak");
  fs::create_symlink(dir / "bog" / "bilag.pdf", dir / "genvej.pdf");
  tar::unpack(dir / "udpakket", dir / "genvej.ravbak", nullptr);
  EXPECT_EQ(test_support::read_file(dir / "udpakket" / "bilag.pdf"), "%PDF-1.4\n");
  EXPECT_EQ(get_filetype(dir / "genvej.pdf").type, filetype::pdf);
}

}  // namespace
