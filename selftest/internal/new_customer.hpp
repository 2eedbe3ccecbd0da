// A customer as the user first enters one: a fresh identity, a shortcut and
// a name, every other field empty.
#pragma once

#include "ravnbok_engine/customer.hpp"

namespace testalot::internal {

inline quorix::Customer new_customer(char8_t const* shortcut, char8_t const* name)
{
  quorix::Customer customer;
  customer.assign_uuid();
  customer.shortcut = shortcut;
  customer.name = name;
  return customer;
}

}  // namespace testalot::internal
