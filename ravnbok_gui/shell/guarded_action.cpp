/*
 * Catches std::exception around a caller's function, once for the action and once more for its
 * recovery; other exception types pass straight through. An empty function counts as success.
 */
#include "ravnbok_gui/shell/guarded_action.hpp"

#include <exception>

#include "quorix/logging.hpp"
#include "ravnbok_gui_base/choice_dialogue.hpp"

namespace quorix {
namespace {

bool try_once(std::u8string const& title, std::function<void()> const& action)
{
  try {
    if (action) action();
    return true;
  } catch (std::exception const& e) {
    logging::Log_error() << title << ": " << e.what();
    alert(title, e);
    return false;
  }
}

}  // namespace

bool run_guarded(std::u8string const& title, std::function<void()> const& action,
                 std::function<void()> const& recover)
{
  if (try_once(title, action)) return true;
  if (recover) try_once(title, recover);
  // A recovery that works still gives false: the action itself failed.
  return false;
}

std::u8string action_title(std::u8string_view label)
{
  std::u8string title;
  for (auto const c : label)
    if (c != u8'&') title += c;
  // Only brackets holding "Ctrl+" go: "Hjælp til Ravnbok (åbner i browservindue)" keeps its
  // ending.
  if (title.ends_with(u8")"))
    if (auto const open = title.rfind(u8" ("); open != std::u8string::npos && title.find(u8"Ctrl+", open) != std::u8string::npos)
      title.erase(open);
  return title;
}

}  // namespace quorix
