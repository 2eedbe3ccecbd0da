// Random (version 4) UUIDs as their 36-character lower-case text: identities
// of customers, products, voucher files and book history. Each thread has a
// generator of its own, so no lock is taken.
#pragma once

#include <memory>
#include <string>

namespace boost::uuids {
class random_generator_pure;
}

namespace quorix {

class UUID_generator {
public:
  // Fails with the UUID library's entropy error when the system's random
  // source cannot be read.
  static std::string generate();

private:
  static thread_local std::unique_ptr<boost::uuids::random_generator_pure> gen;
  static thread_local bool generated;
};

}  // namespace quorix
