// Whether an X window is the program's: its WM_CLASS names it.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstring>

namespace bench {

inline bool has_class(Display* display, Window window, char const* name)
{
  XClassHint hint{};
  if (!XGetClassHint(display, window, &hint)) return false;
  bool const match = (hint.res_class && std::strcmp(hint.res_class, name) == 0) ||
                     (hint.res_name && std::strcmp(hint.res_name, name) == 0);
  if (hint.res_name) XFree(hint.res_name);
  if (hint.res_class) XFree(hint.res_class);
  return match;
}

}  // namespace bench
