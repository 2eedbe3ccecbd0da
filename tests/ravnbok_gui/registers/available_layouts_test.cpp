/*
 * Checks which files of the chart folder are offered as layouts, in what order, and what happens
 * when there are none. Installation supplies a throwaway copy of the resources with that folder
 * emptied, so the first two tests choose its content themselves. The last test does without the
 * copy and expects the shipped chart by name, so it has to follow a change of what is shipped.
 */
#include "ravnbok_gui/registers/available_layouts.hpp"

#include <filesystem>

#include <gtest/gtest.h>

#include "ravnbok_engine/ravnbok_installation_files.hpp"
#include "tests/support/test_support.hpp"

namespace quorix {
namespace {

namespace fs = std::filesystem;
using test_support::Temp_dir;

fs::path program_in(fs::path const& folder) { return folder / "ravnbok"; }
fs::path installed_program(std::u8string_view program) { return fs::path(program); }

// A copy of the real installation whose chart folder the test fills.
struct Installation {
  Installation()
  {
    fs::copy(RAVNBOK_RESOURCES, dir / "app", fs::copy_options::recursive);
    for (auto const& chart : fs::directory_iterator(dir / "app/kontoplaner")) fs::remove(chart.path());
  }
  Ravnbok_installation_files files() const
  {
    // The program path lies in the copy and installed_program hands it back unchanged, which ties
    // the lookup to the app folder of this test.
    return Ravnbok_installation_files(program_in(dir / "app").u8string(), dir / ".ravnbok", u8"", u8"",
                                      installed_program);
  }
  Temp_dir dir;
};

TEST(Available_layouts, TheChartFilesInByteOrder)
{
  Installation installation;
  auto const charts = installation.dir / "app/kontoplaner";
  for (auto const* name : {"Øvrige.csv", "b.csv", "A.CSV", "noter.txt", "csv"}) test_support::write_file(charts / name, "");
  fs::create_directory(charts / "mappe.csv");
  Available_layouts const layouts(installation.files());
  // By bytes A (0x41) comes before b (0x62), and Ø (0xC3 0x98) last. The upper-case extension
  // counts, while noter.txt, the bare name csv and the folder mappe.csv drop out.
  EXPECT_EQ(layouts.names(), (std::vector<std::u8string>{u8"A.CSV", u8"b.csv", u8"Øvrige.csv"}));
  EXPECT_EQ(layouts.path_of(u8"Øvrige.csv"), charts / "Øvrige.csv");
}

TEST(Available_layouts, NoChartIsABrokenInstallation)
{
  Installation installation;
  test_support::write_file(installation.dir / "app/kontoplaner/læsmig.txt", "");
  EXPECT_THROW_MSG(Available_layouts(installation.files()), std::runtime_error,
                   "Ravnbok er ikke korrekt installeret: kontoplaner ikke fundet");
}

TEST(Available_layouts, TheShippedChart)
{
  Temp_dir home;
  Ravnbok_installation_files const files(u8"ravnbok", home / ".ravnbok", u8"", u8"");
  EXPECT_EQ(Available_layouts(files).names(), std::vector<std::u8string>{u8"Mindre virksomhed med moms.csv"});
}

}  // namespace
}  // namespace quorix
