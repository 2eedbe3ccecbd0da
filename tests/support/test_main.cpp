// The main of every test program. Each run gets a temporary folder of its
// own, removed with everything in it at the end: a test's child that ends
// without its clean-up (a death test, a stopped change) leaves its folders
// in there, not in the system's temporary folder.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/test_support.hpp"

int main(int argc, char** argv)
{
  testing::InitGoogleMock(&argc, argv);
  test_support::Temp_dir const run;
  test_support::Scoped_env const temporary("TMPDIR", run.path().string());
  return RUN_ALL_TESTS();
}
