/*
 * Feeds lists of arguments to read_command_line and checks the record it returns, then the
 * version, help and uploader texts. Arguments are read from left to right: a later log file or
 * zoom replaces an earlier one, unknown words are passed over, and --help or --version ends the
 * reading. The summary repeats log, level, purge and uploader options in the order given, and
 * leaves out the zoom, --throw and --trap.
 */
#include "ravnbok_gui/shell/command_line.hpp"

#include <gtest/gtest.h>

namespace quorix {
namespace {

using Answer = Command_line::Answer;
using logging::severity_level;

// An empty optional means that the option was not given, which is not the same as its default
// value.
struct Case {
  std::vector<std::string> arguments;
  Answer answer;
  std::optional<std::string> log_file;
  std::optional<severity_level> log_level;
  std::optional<double> zoom;
  std::u8string summary;
};

TEST(Command_line, ReadsItsOwnOptionsAndIgnoresTheRest)
{
  // The summary tells what was typed, not what took effect: of two log files both are listed and b
  // is used. Names must match exactly, so --TRACE and -debug count as unknown.
  Case const cases[] = {
      {{}, Answer::start, {}, {}, {}, u8""},
      {{"--log", "/tmp/rå log", "--trace"}, Answer::start, "/tmp/rå log", severity_level::trace, {},
       u8"--log /tmp/rå log\n--trace\n"},
      {{"--debug", "--trace"}, Answer::start, {}, severity_level::trace, {}, u8"--debug\n--trace\n"},
      {{"--log", "a", "--log", "b"}, Answer::start, "b", {}, {}, u8"--log a\n--log b\n"},
      // A path option without its path does nothing.
      {{"--log"}, Answer::start, {}, {}, {}, u8""},
      {{"--uploader-config"}, Answer::start, {}, {}, {}, u8""},
      // The last zoom wins.
      {{"--tiny", "--large"}, Answer::start, {}, {}, 1.2, u8""},
      {{"--very_large"}, Answer::start, {}, {}, 1.4, u8""},
      {{"--small"}, Answer::start, {}, {}, 0.9, u8""},
      {{"--normal"}, Answer::start, {}, {}, 1.0, u8""},
      {{"--TRACE", "-debug", "fil.csv", "--fltk-option"}, Answer::start, {}, {}, {}, u8""},
      // Nothing after --help or --version is read.
      {{"--trace", "--help", "--debug", "--large"}, Answer::help, {}, severity_level::trace, {}, u8"--trace\n"},
      {{"--version", "--log", "x"}, Answer::version, {}, {}, {}, u8""},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    auto const line = read_command_line(c.arguments);
    EXPECT_EQ(line.answer, c.answer);
    EXPECT_EQ(line.log_file, c.log_file ? std::optional<std::filesystem::path>(*c.log_file) : std::nullopt);
    EXPECT_EQ(line.log_level, c.log_level);
    // Presence is checked apart from the value, because both no zoom and --normal come out as 1.0
    // in the next comparison; this line alone tells them apart.
    EXPECT_EQ(static_cast<bool>(line.zoom), c.zoom.has_value());
    EXPECT_DOUBLE_EQ(non_negative_double(line.zoom).value(), c.zoom.value_or(1.0));
    EXPECT_EQ(line.options_summary, c.summary);
    // No case in the table gives one of these options in full; --uploader-config without its path
    // has to leave the configuration unset.
    EXPECT_FALSE(line.purge_upload_data || line.throw_requested || line.trap_requested ||
                 line.uploader_configuration)
        << "only by their own options";
  }
}

TEST(Command_line, FlagsAndTheUploaderConfiguration)
{
  auto const line = read_command_line({"--throw", "--trap", "--purge-upload-data", "--uploader-config", "up.cfg"});
  EXPECT_TRUE(line.throw_requested);
  EXPECT_TRUE(line.trap_requested);
  EXPECT_TRUE(line.purge_upload_data);
  EXPECT_EQ(line.uploader_configuration, std::filesystem::path("up.cfg"));
  EXPECT_EQ(line.options_summary, u8"--purge-upload-data\n--uploader-config up.cfg\n");
}

TEST(Command_line, VersionAndHelpTexts)
{
  std::string const version =
      "Ravnbok version 1.0.22, Linux\nCopyright © 2010-2024 Ravnbok. Alle rettigheder forbeholdes.\n";
  EXPECT_EQ(version_text(), version);
  // The help text starts with the whole version text, so a change to that shows in both.
  EXPECT_EQ(help_text(), version + "\nusage: ravnbok {--large} {--log <logfile>} {--debug|--trace}\n");
}

TEST(Command_line, UploaderSummaryLeavesTheSharedTextOut)
{
  // The name, target and path of the website are not set here, so the first three lines of the
  // summary show the defaults. The text is compared whole, so a line with the shared text would
  // fail the test.
  Uploader::Parameters parameters;
  parameters.user_agent_string = "Ravnbok regnskab/1.0.22";
  parameters.target_override = "127.0.0.1";
  parameters.port_override = "8443";
  parameters.shared_text = "hemmelig";
  auto const summary = uploader_parameters_summary(parameters);
  EXPECT_EQ(summary, u8"website_ip_target www.ravnbok.dk\n"
                     u8"website_name www.ravnbok.dk\n"
                     u8"resource_path /backup.cfg\n"
                     u8"user_agent_string Ravnbok regnskab/1.0.22\n"
                     u8"target_override 127.0.0.1\n"
                     u8"port_override 8443\n");
}

}  // namespace
}  // namespace quorix
