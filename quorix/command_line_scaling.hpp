// The zoom factor given by an option on the command line, and whether one
// was given at all: when not, the user's stored setting decides.
#pragma once

#include "quorix/non_negative_double.hpp"

namespace quorix {

class Command_line_scaling {
public:
  Command_line_scaling() = default;

  // A negative or NaN factor falls back to 1.0; the option still counts.
  void set(double x)
  {
    scaling_ = non_negative_double(x, non_negative_double(1.0, non_negative_double()));
    given_ = true;
  }
  void set(non_negative_double v)
  {
    scaling_ = v;
    given_ = true;
  }
  Command_line_scaling& operator=(double x)
  {
    set(x);
    return *this;
  }

  explicit operator bool() const { return given_; }
  operator non_negative_double() const { return scaling_; }

private:
  non_negative_double scaling_{1.0, non_negative_double()};
  bool given_ = false;
};

}  // namespace quorix
