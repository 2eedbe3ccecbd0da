// The wait cursor while the GUI thread works: set when made, the arrow again
// when it goes. A cursor that cannot be changed is no reason to stop.
#pragma once

namespace quorix {

class Hourglass_cursor {
public:
  Hourglass_cursor();
  ~Hourglass_cursor();
  Hourglass_cursor(Hourglass_cursor const&) = delete;
  Hourglass_cursor& operator=(Hourglass_cursor const&) = delete;
};

}  // namespace quorix
