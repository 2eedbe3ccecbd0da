// Whether a folder the user chose (the automatic backup's, the last one
// used for a kind of file) is there, asked without the GUI thread waiting
// on it: such a folder may lie on a share that has stopped answering, where
// a look at it waits without end. A worker of its own asks, holding nothing
// but its own copy of the path, and is left to the share when no answer
// comes.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>

namespace quorix {

struct Wait_box;

// A disk answers well within this; the GUI thread waits so long, showing
// nothing.
inline constexpr auto folder_answer_time = std::chrono::milliseconds(200);

// Whether `folder` is a folder. Past folder_answer_time `box` is shown,
// with "Afbryd (Esc)", until the answer comes; nullopt when the user
// stopped the wait first, Stopped_by_the_close thrown when a close from
// outside did (see ask_work_to_stop_for_a_close). GUI thread only.
std::optional<bool> is_folder_behind_wait_box(std::filesystem::path const& folder, Wait_box const& box);

// The same without a display: nothing is shown, and nullopt once `give_up`
// has passed.
std::optional<bool> is_folder_before(std::filesystem::path const& folder,
                                     std::chrono::steady_clock::time_point give_up);

// How many of the workers that ask still wait for their folder; for tests,
// which end what holds them before they end.
int folder_questions_unanswered();

}  // namespace quorix
