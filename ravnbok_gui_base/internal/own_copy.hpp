// The text the program itself put on the clipboard and the primary
// selection, shared by the copying side of the platform layer and its
// pastes: a paste of the program's own copy takes it without the X server.
#pragma once

#include <memory>
#include <string>

class Fl_Widget;

namespace quorix::internal {

// The text of the program's last copy to the selection (an X atom), while
// the X window `owner` is the window the program copies from; null for any
// other owner.
std::shared_ptr<std::u8string const> own_copy(unsigned long selection, unsigned long owner);

// What FLTK's widgets copied and the owner has not yet taken over becomes
// the owner's now.
void take_over_fltk_copies();

// Hands the program's own copy to the receiver as FLTK's paste event does,
// whole; throws with a Danish text, and the receiver gets nothing, when it
// is larger than any paste takes.
void paste_own_copy(Fl_Widget& receiver, std::u8string const& text);

// paste_own_copy for a paste that FLTK's widgets asked for themselves, from
// the handling of an X event: a refusal is told to the user once that
// handling is done.
void paste_own_copy_into_fltk_widget(Fl_Widget& receiver, std::u8string const& text);

}  // namespace quorix::internal
