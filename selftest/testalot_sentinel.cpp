/*
 * Checks the lock that a Sentinel holds on a file path, and MD5Sum against known digests. The lock
 * test follows one lock through taking, moving and release, and tells its state by whether another
 * Sentinel on the same path is refused.
 */
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

#include "quorix/md5sum.hpp"
#include "quorix/oops.hpp"
#include "quorix/sentinel.hpp"
#include "selftest/internal/process_folder.hpp"
#include "selftest/test_utils.hpp"
#include "selftest/testalot.hpp"

using namespace quorix;

namespace testalot {

void testalot_sentinel()
{
  auto const& folder = internal::process_folder("testalot_sentinel");
  auto const guarded = folder / "testfil";
  auto const lock_file = folder / "~testfil.lock";

  {
    Sentinel holder;
    {
      // One attempt each, so that a refusal comes at once.
      Sentinel first(guarded, 1);
      test_utils::verify("sentinel 1", std::filesystem::exists(lock_file), true);
      test_utils::verify_throws<Sentinel::lock_failed>("sentinel 2", [&guarded] { Sentinel second(guarded, 1); });
      // The lock passes to holder, so the end of first must not release it; check 3 would then
      // find the path free.
      holder = std::move(first);
    }
    test_utils::verify_throws<Sentinel::lock_failed>("sentinel 3", [&guarded] { Sentinel second(guarded, 1); });
  }

  std::error_code error;
  // holder is gone by now and its lock with it. This constructor reports through error instead of
  // throwing.
  Sentinel last(guarded, error, 1);
  test_utils::verify("sentinel 4", static_cast<bool>(error), false);
}

void testalot_md5()
{
  std::string const sentence = "The quick brown fox jumps over the lazy dog";

  test_utils::verify("md5.1:", MD5Sum().finalize(), std::string("d41d8cd98f00b204e9800998ecf8427e"));
  test_utils::verify("md5.2:", MD5Sum(sentence).fingerprint(), std::string("9e107d9d372bb6826bd81d3542a419d6"));
  MD5Sum in_two_pieces;
  // Two updates must give the digest of the joined text, here the sentence with its full stop.
  in_two_pieces.update(sentence).update(".");
  test_utils::verify("md5.3:", in_two_pieces.finalize(), std::string("e4d909c290d0fb1ca068ffaddf22cbd0"));
}

}  // namespace testalot
