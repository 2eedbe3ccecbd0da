// The file dialogues: one output file, one input file, several input files,
// one folder. Each holds the menu guard while it is open and returns the
// choice as a path of valid UTF-8, or an empty result when the user
// cancelled. A start folder that names no existing folder leaves the
// dialogue's own default in place.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace quorix {

// A filter is a description, a TAB and a wildcard pattern: "pdf-fil\t*.pdf".

// A name without extension gets default_extension (".pdf", with its dot).
// An existing file is kept only when the user agrees to replace it; the file
// itself is not touched here. A failing dialogue throws std::runtime_error.
std::filesystem::path choose_output_file(std::u8string const& title, std::u8string const& filter,
                                         std::u8string const& preset_name, std::u8string const& default_extension,
                                         std::filesystem::path const& start_folder);

// An empty filter shows every file. A failing dialogue counts as cancelled.
std::filesystem::path choose_input_file(std::u8string const& title, std::u8string const& filter,
                                        std::filesystem::path const& start_folder);

// The chosen files in the order the dialogue lists them.
std::vector<std::filesystem::path> choose_multiple_files(std::u8string const& title, std::u8string const& filter,
                                                         std::filesystem::path const& start_folder);
std::vector<std::filesystem::path> choose_multiple_files(std::u8string const& title,
                                                         std::filesystem::path const& start_folder);

std::filesystem::path choose_directory(std::u8string const& title, std::filesystem::path const& start_folder);

// How a chooser learns whether its start folder is there. The folder is one
// the user chose once, which may lie on a share that has stopped
// answering, where a look waits without end: the window sets a test that
// asks where it is not held. Until one is set, and after an empty one, the
// folder is looked at here. A chooser that a close cancelled while its
// start folder was waited for never opens.
void test_start_folders_with(std::function<bool(std::filesystem::path const&)> is_there);

}  // namespace quorix
