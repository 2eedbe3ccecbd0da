/*
 * Checks the file names Book_paths builds, with and without a folder.
 */
#include "ravnbok_engine/book_paths.hpp"

#include <gtest/gtest.h>

using quorix::Book_paths;

TEST(Book_paths, names_inside_the_folder_are_utf8)
{
  Book_paths const paths(std::filesystem::path("7"));
  // Compared as native bytes, so the encoding counts: \xc3\xa6 is æ in UTF-8.
  EXPECT_EQ(paths.lineage().native(), "7/sl\xc3\xa6gtslinje.csv");
  EXPECT_EQ(paths.journaled_daybook_entries().native(), "7/bogf\xc3\xb8rte_kladdeposter.csv");
  EXPECT_EQ(paths.vouchers_folder().native(), "7/bilag");
}

TEST(Book_paths, without_a_folder_the_names_are_bare)
{
  Book_paths const paths;
  // No leading slash, which would make the path absolute.
  EXPECT_EQ(paths.metadata().native(), "stamdata.csv");
  EXPECT_EQ(paths.daybook_vouchers().native(), "kladdebilag.csv");
}
