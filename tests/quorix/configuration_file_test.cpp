/*
 * Reads settings from a stream or a file on disk and checks what a lookup gives back: the value,
 * the line it stood on, or the caller's default. Most texts go through one helper that parses from
 * memory, after which get finds an item and interpret turns its value into a number. Errors are
 * thrown with Danish messages that name the place. A last test covers the splitter on its own.
 */
#include "quorix/configuration_file.hpp"

#include <sstream>

#include <gtest/gtest.h>

#include "quorix/splitter.hpp"
#include "tests/support/test_support.hpp"

using namespace quorix;

namespace {

// The name x.cfg opens no file and only labels errors. The stream is gone on return, so lookups
// must work from what the constructor read.
Configuration_file read(std::string const& text, char8_t separator = u8'=')
{
  std::istringstream in(text);
  return Configuration_file(in, u8"x.cfg", separator);
}

}  // namespace

TEST(ConfigurationFile, SectionsKeysAndLines)
{
  auto const file = read(
      "# uploader\n"
      "\n"
      "website_name = backup.example \n"
      "   # indented comment\n"
      "url=a=b # not a comment\n"
      "alone\n"
      "= ignored\n"
      "port=1\n"
      "port=2\r\n"
      "[ a ]\n"
      "k=in a\n"
      "[b]\n"
      "k=in b\n"
      "[a]\n"
      "other=only this one\n");

  struct Case {
    std::u8string section, key;
    int line;
    std::u8string value;
  };
  Case const cases[] = {
      {u8"", u8"website_name", 3, u8"backup.example"},
      {u8"", u8"url", 5, u8"a=b # not a comment"},
      {u8"", u8"alone", 6, u8""},
      {u8"", u8"port", 9, u8"2"},
      {u8"", u8"", 0, u8"default"},
      {u8"b", u8"k", 13, u8"in b"},
      {u8"a", u8"other", 15, u8"only this one"},
      {u8"a", u8"k", 0, u8"default"},
      {u8"missing", u8"k", 0, u8"default"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(std::string(c.section.begin(), c.section.end()) + "/" + std::string(c.key.begin(), c.key.end()));
    auto const item = file.get(c.section, c.key, u8"default");
    EXPECT_EQ(item.section, c.section);
    EXPECT_EQ(item.key, c.key);
    EXPECT_EQ(item.line, c.line);
    EXPECT_EQ(item.value, c.value);
  }

  // An empty section header starts the unnamed section afresh.
  EXPECT_EQ(read("k=1\n[]\nj=2\n").get(u8"", u8"k", "none").value, u8"none");
  EXPECT_EQ(read("").get(u8"", u8"k", "0").line, 0);
}

TEST(ConfigurationFile, HttpHeaderWithColon)
{
  // The status line has no colon, so it becomes a key with an empty value and the default "x"
  // stays unused.
  auto const header = read("HTTP/1.1 200 OK\r\nContent-Length: 12\r\nTransfer-Encoding: chunked\r\n", u8':');
  EXPECT_EQ(header.get(u8"", u8"Content-Length", "0").interpret<unsigned long>(), 12u);
  EXPECT_EQ(header.get(u8"", u8"Transfer-Encoding", "").value, u8"chunked");
  EXPECT_EQ(header.get(u8"", u8"HTTP/1.1 200 OK", "x").value, u8"");
  EXPECT_EQ(header.get(u8"", u8"Age", "0").interpret<unsigned long>(), 0u);
}

TEST(ConfigurationFile, Refusals)
{
  EXPECT_THROW_MSG(read("a=1\n\n# c\n[a\n"), std::runtime_error,
                   "konfigurationsfil \"x.cfg\", linje 4: forventede afsluttende ']'");

  test_support::Temp_dir dir;
  EXPECT_THROW_MSG(Configuration_file(dir / "mangler.cfg", u8'='), std::runtime_error,
                   "Kunne ikke åbne filen \"" + (dir / "mangler.cfg").string() + "\"");
  test_support::write_file(dir / "backup.cfg", "target=10.0.0.1\nport=abc\n");
  Configuration_file const file(dir / "backup.cfg", u8'=');
  EXPECT_EQ(file.get(u8"", u8"target", "").value, u8"10.0.0.1");

  struct Case {
    std::string value;
    std::string message;
  };
  // A minus would otherwise read as a huge port or length.
  Case const cases[] = {
      {"abc", "fejl i [], \"port\" linje 2, værdi \"abc\": ugyldig"},
      {"12a", "fejl i [], \"port\" linje 2, værdi \"12a\": ugyldig"},
      {"", "fejl i [], \"port\" linje 2, værdi \"\": ugyldig"},
      {"-1", "fejl i [], \"port\" linje 2, værdi \"-1\": ugyldig"},
      {"99999999999999999999999", "fejl i [], \"port\" linje 2, værdi \"99999999999999999999999\": ugyldig"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.value);
    auto const item = read("\nport=" + c.value + "\n").get(u8"", u8"port", "0");
    EXPECT_THROW_MSG(item.interpret<unsigned long>(), std::runtime_error, c.message);
  }
  // Section s does not exist, so the default is what fails, and the message names it instead of a
  // line.
  EXPECT_THROW_MSG(file.get(u8"s", u8"port", "x1").interpret<unsigned long>(), std::runtime_error,
                   "Fejl i defaultværdien \"x1\" for [s], \"port\": ugyldig");
}

TEST(Splitter, CutsAndCleansFields)
{
  // Blanks, the TAB and the control character go. Past the end each call gives an empty field,
  // which looks the same as a real empty one.
  Splitter splitter(std::u8string(u8" a ;;b\t;c\x01"));
  EXPECT_EQ(splitter.eat_field(u8';'), u8"a");
  EXPECT_EQ(splitter.eat_field(u8';'), u8"");
  EXPECT_EQ(splitter.eat_field(u8';'), u8"b");
  EXPECT_EQ(splitter.eat_field(u8';'), u8"c");
  EXPECT_EQ(splitter.eat_field(u8';'), u8"");
  EXPECT_EQ(splitter.eat_field(u8';'), u8"");

  Splitter rest(std::string("key=a=b"));
  EXPECT_EQ(rest.eat_field(u8'='), u8"key");
  // Separator 0 takes the whole rest, further "=" included.
  EXPECT_EQ(rest.eat_field(0), u8"a=b");
}
