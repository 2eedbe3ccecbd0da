#include "ravnbok_engine/template_substitution.hpp"

#include <gtest/gtest.h>

using namespace quorix;

namespace {

using Lines = std::vector<std::u8string>;
constexpr auto npos = find_conditional_result::npos;

Template_values const draft{{u8"kladde", u8"KLADDE"}, {u8"a", u8"A"}, {u8"tom", u8""}};
Template_values const final_invoice{{u8"kladde", u8""}, {u8"a", u8"A"}, {u8"tom", u8""}};

}  // namespace

TEST(Template_substitution, finds_the_first_block_and_its_closing_marker)
{
  struct Case {
    std::u8string text;
    std::size_t start, open_length;
    std::u8string key;
    std::size_t close_start, close_length, block_length;
  };
  Case const cases[] = {
      {u8R"(x<??kladde!!>KLADDE<!!kladde??>y)", 1, 12, u8"kladde", 19, 12, 30},
      {u8R"(<??!!>tom<!!??>)", 0, 6, u8"", 9, 6, 15},
      {u8"<??a!!> ingen lukning", 0, 7, u8"a", npos, 0, npos},
      // The closing marker is only looked for after the opening one.
      {u8R"(<!!a??><??a!!>)", 7, 7, u8"a", npos, 0, npos},
      {u8R"(<??a X <??b!!>B<!!b??>)", 0, 14, u8"a X <??b", npos, 0, npos},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
    auto const found = find_conditional(c.text);
    ASSERT_TRUE(found);
    EXPECT_EQ(found.start, c.start);
    EXPECT_EQ(found.open_length, c.open_length);
    EXPECT_EQ(found.key, c.key);
    EXPECT_EQ(found.close_start, c.close_start);
    EXPECT_EQ(found.close_length, c.close_length);
    EXPECT_EQ(found.block_length, c.block_length);
  }
  for (std::u8string const text : {u8"", u8"ingen blokke", u8"<??kladde!! text", u8R"(<!!a??>)"})
    EXPECT_FALSE(find_conditional(text)) << std::string(text.begin(), text.end());
}

TEST(Template_substitution, keeps_a_block_whose_key_has_a_value_and_removes_any_other)
{
  struct Case {
    std::u8string text, for_draft, for_final;
  };
  Case const cases[] = {
      {u8R"(<??kladde!!>KLADDE - <!!kladde??>Faktura)", u8"KLADDE - Faktura", u8"Faktura"},
      {u8R"(<??ukendt!!>x<!!ukendt??>y)", u8"y", u8"y"},
      {u8R"(<??tom!!>x<!!tom??>y)", u8"y", u8"y"},
      // Without its closing marker a block runs to the end of the text.
      {u8"Faktura<??kladde!!> - KLADDE", u8"Faktura - KLADDE", u8"Faktura"},
      {u8"<??kladde!! text", u8"<??kladde!! text", u8"<??kladde!! text"},
      // The "!!>" of a later block ends a key that no table holds.
      {u8R"(F <??a X <??b!!>B<!!b??>)", u8"F ", u8"F "},
      {u8R"(<??kladde!!>K<??a!!>A<!!a??><!!kladde??>.)", u8"KA.", u8"."},
      {u8R"(<??a!!>x<??kladde!!>y<!!kladde??>z<!!a??>)", u8"xyz", u8"xz"},
      // The same key nested in itself: the outer opening pairs with the inner
      // closing, and the outer closing is left as plain text.
      {u8R"(<??kladde!!>x<??kladde!!>y<!!kladde??>z<!!kladde??>)", u8"xyz", u8R"(z<!!kladde??>)"},
      {u8R"(Fri <!!kladde??> tekst)", u8R"(Fri <!!kladde??> tekst)", u8R"(Fri <!!kladde??> tekst)"},
      {u8R"(<??kladde!!><kladde> - <!!kladde??><art>)", u8"<kladde> - <art>", u8"<art>"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
    EXPECT_EQ(substitute_conditionals(c.text, draft), c.for_draft);
    EXPECT_EQ(substitute_conditionals(c.text, final_invoice), c.for_final);
  }
}

TEST(Template_substitution, drops_a_line_that_only_a_removed_block_emptied)
{
  Lines const lines{u8R"(<??kladde!!>KLADDE<!!kladde??>)", u8"", u8R"(<??tom!!>x<!!tom??> )", u8"Faktura"};
  EXPECT_EQ(substitute_conditionals(lines, final_invoice), (Lines{u8"", u8" ", u8"Faktura"}));
  EXPECT_EQ(substitute_conditionals(lines, draft), (Lines{u8"KLADDE", u8"", u8" ", u8"Faktura"}));
}

TEST(Template_substitution, replaces_each_key_once_at_its_first_place)
{
  Template_values const values{{u8"kundenavn", u8"Ravn & Søn"},
                               {u8"fik-betalingsid", u8"000000000001172"},
                               {u8"fik-kreditor", u8"87654321"},
                               {u8"tom", u8""}};
  struct Case {
    std::u8string text, filled;
  };
  Case const cases[] = {
      {u8"Til <kundenavn>.", u8"Til Ravn & Søn."},
      {u8"<kundenavn> / <kundenavn>", u8"Ravn & Søn / <kundenavn>"},
      {u8"<Kundenavn> <ukendt> <> <tom>|", u8"<Kundenavn> <ukendt> <> |"},
      {u8"+71<<fik-betalingsid> +<fik-kreditor><", u8"+71<000000000001172 +87654321<"},
      {u8"<kunde<kundenavn>>", u8"<kundeRavn & Søn>"},
      {u8"a > b < c", u8"a > b < c"},
      {u8"", u8""},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
    EXPECT_EQ(substitute_keysymbols(c.text, values), c.filled);
  }
  EXPECT_EQ(substitute_keysymbols(Lines{u8"<kundenavn>", u8"", u8"<kundenavn>"}, values),
            (Lines{u8"Ravn & Søn", u8"", u8"Ravn & Søn"}));
}

// A customer could be named after a key: replacing key by key in table order
// filled "<kunderef>" inside the inserted name and left the template's own
// "<kunderef>" as it stood. A value is data and is inserted as it stands.
TEST(Template_substitution, value_that_names_a_key_is_inserted_as_it_stands)
{
  Template_values const values{{u8"kundenavn", u8R"(<kunderef> <side> <firmabankkonto> <??kunderef!!>x<!!kunderef??>)"},
                               {u8"kunderef", u8"Ordre 4411"},
                               {u8"side", u8"1"},
                               {u8"firmabankkonto", u8"0001234567"}};
  EXPECT_EQ(do_substitutions(std::u8string(u8"<kundenavn>, ref. <kunderef>"), values),
            u8R"(<kunderef> <side> <firmabankkonto> <??kunderef!!>x<!!kunderef??>, ref. Ordre 4411)");
  EXPECT_EQ(do_substitutions(Lines{u8"<kundenavn>", u8R"(<??kunderef!!>Ref. <kunderef><!!kunderef??>)"}, values),
            (Lines{u8R"(<kunderef> <side> <firmabankkonto> <??kunderef!!>x<!!kunderef??>)", u8"Ref. Ordre 4411"}));
}

TEST(Template_substitution, resolves_blocks_before_keys)
{
  Template_values const values{{u8"art", u8"Faktura"}, {u8"kladde", u8""}, {u8"fakturanummer", u8"17"}};
  EXPECT_EQ(do_substitutions(std::u8string(u8R"(<art> <fakturanummer><??kladde!!> - KLADDE<!!kladde??>.pdf)"), values),
            u8"Faktura 17.pdf");
  EXPECT_EQ(do_substitutions(Lines{u8R"(<??kladde!!><kladde><!!kladde??>)", u8"", u8"<art> <side>"}, values),
            (Lines{u8"", u8"Faktura <side>"}));
}

TEST(Template_substitution, cuts_text_at_newline_symbols)
{
  struct Case {
    std::u8string text;
    Lines pieces;
  };
  Case const cases[] = {
      {u8"", {}},
      {u8"Med venlig hilsen", {u8"Med venlig hilsen"}},
      {u8"Med venlig hilsen\\nFyrtårn ApS", {u8"Med venlig hilsen", u8"Fyrtårn ApS"}},
      {u8"A\\n", {u8"A"}},
      {u8"\\nA", {u8"", u8"A"}},
      {u8"A\\n\\n B ", {u8"A", u8"", u8" B "}},
      {u8"\\n", {u8""}},
      {u8"a\\b\\", {u8"a\\b\\"}},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
    EXPECT_EQ(substitute_newline_symbols(c.text), c.pieces);
  }
}
