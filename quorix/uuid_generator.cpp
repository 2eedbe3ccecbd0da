/*
 * The first call on a thread builds that thread's generator and sets its flag; later calls draw
 * from the same one, sparing a new set-up.
 */
#include "quorix/uuid_generator.hpp"

#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid_io.hpp>

namespace quorix {

thread_local std::unique_ptr<boost::uuids::random_generator_pure> UUID_generator::gen;
thread_local bool UUID_generator::generated = false;

std::string UUID_generator::generate()
{
  if (!generated) {
    gen = std::make_unique<boost::uuids::random_generator_pure>();
    generated = true;
  }
  return boost::uuids::to_string((*gen)());
}

}  // namespace quorix
