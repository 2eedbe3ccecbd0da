/*
 * Checks that conditions that hold have no effect, that failed checks and internal errors end the
 * program with status 1 and a Danish heading, and that ignore_error stops exceptions. EXPECT_EXIT
 * runs its statement in a child process, so neither the exit nor a handler set there reaches the
 * other tests.
 */
#include "quorix/oops.hpp"

#include <gtest/gtest.h>

#include "quorix/ignore_error.hpp"

using namespace quorix;

TEST(Oops, TrueConditionsHaveNoEffect)
{
  oops::precondition(true, "", "");
  oops::postcondition(true, "", "");
  oops::consistency_check(true, "f", "x");
}

TEST(OopsDeathTest, FailedChecksEndTheProgramWithTheirHeading)
{
  EXPECT_EXIT(oops::precondition(false, "main", "Fl::lock() == 0"), testing::ExitedWithCode(1),
              "Fejl detekteret i main: indgangsbetingelse ikke opfyldt:\nFl::lock\\(\\) == 0");
  EXPECT_EXIT(oops::postcondition(false, "now", "retval.year() != 1970"), testing::ExitedWithCode(1),
              "Fejl detekteret i now: udgangsbetingelse ikke opfyldt:\nretval.year\\(\\) != 1970");
  EXPECT_EXIT(oops::consistency_check(false, "local_to_utc", "t.year() >= 1970"), testing::ExitedWithCode(1),
              "Fejl detekteret i local_to_utc: intern konsistenscheck ikke opfyldt:\nt.year\\(\\) >= 1970");
}

TEST(OopsDeathTest, InternalErrorTakesUtf8TextAsItIs)
{
  EXPECT_EXIT(internal_error("sted", std::u8string_view(u8"æøå")), testing::ExitedWithCode(1),
              "Fejl detekteret i sted: æøå");
}

namespace {
void reenter(std::string_view) { internal_error("second"); }
}  // namespace

TEST(OopsDeathTest, SecondInternalErrorEndsAtOnce)
{
  // The handler raises a new internal error while the first is being handled. The second must exit
  // directly, since calling the handler again would recurse without end.
  EXPECT_EXIT(
      {
        set_internal_error_handler(reenter);
        internal_error("first");
      },
      testing::ExitedWithCode(1), "");
}

TEST(IgnoreError, SwallowsAnythingAndToleratesNoWork)
{
  ignore_error({});
  bool ran = false;
  ignore_error([&] {
    ran = true;
    // An int is no std::exception, so only a catch-all handler stops it.
    throw 42;
  });
  EXPECT_TRUE(ran);
}
