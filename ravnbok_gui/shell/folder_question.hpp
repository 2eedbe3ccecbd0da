// Whether a folder the user chose (the automatic backup's, the last one
// used for a kind of file) is there, asked without the GUI thread waiting
// on it: such a folder may lie on a share that has stopped answering, where
// a look at it waits without end. A worker of its own asks, holding nothing
// but its own copy of the path, and is left to the share when no answer
// comes; a later question about the same folder waits for that worker's
// answer rather than leave another to the share.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>

namespace quorix {

struct Wait_box;

// A disk answers well within this; the GUI thread waits so long, showing
// nothing.
inline constexpr auto folder_answer_time = std::chrono::milliseconds(200);

// How long a folder is waited for where its answer only decides where a
// chooser starts or what a dialogue shows: a share woken from its sleep has
// answered by then, and the window is never the user's to free.
inline constexpr auto folder_wait_bound = std::chrono::seconds(5);

// Whether `folder` is a folder. Past folder_answer_time `box` is shown,
// with "Afbryd (Esc)", until the answer comes or `give_up` has passed;
// nullopt when the user or the bound stopped the wait first,
// Stopped_by_the_close thrown when a close from outside did (see
// ask_work_to_stop_for_a_close). GUI thread only.
std::optional<bool> is_folder_behind_wait_box(std::filesystem::path const& folder, Wait_box const& box,
                                              std::optional<std::chrono::steady_clock::time_point> give_up = {});

// Whether a folder the user chose is a folder, asked behind "Venter på
// folderen" until folder_wait_bound at most; otherwise as
// is_folder_behind_wait_box.
std::optional<bool> is_folder_within_bound(std::filesystem::path const& folder);

// Whether a folder the user chose once is there, for where a chooser starts
// or what a dialogue shows. One that does not answer within the bound
// counts as one that is not there, and the log says which it was. A close's
// stop counts so too: the close cancels the chooser the folder was for.
// GUI thread only.
bool is_chosen_folder_there(std::filesystem::path const& folder);

// From now on every file chooser asks whether its start folder is there by
// is_chosen_folder_there.
void test_start_folders_behind_wait_box();

// How many of the workers that ask still wait for their folder; for tests,
// which end what holds them before they end.
int folder_questions_unanswered();

}  // namespace quorix
