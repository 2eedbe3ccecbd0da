/*
 * Sends log lines from any thread through one mutex-guarded control to the open file and the
 * registered sink functions. A Log_object gathers text and hands it over when destroyed;
 * Control::log tests the level without locking, then has the line formatted and written under the
 * lock. The internal_ functions take no lock, since the mutex is not recursive, so their callers
 * must already hold it. A background thread, started when rotation is first switched on, wakes
 * about once a minute and renames the file when the UTC day has changed.
 */
#include "quorix/logging.hpp"

#include <array>
#include <stdexcept>
#include <system_error>

#include "quorix/ignore_error.hpp"
#include "quorix/timestamp.hpp"

namespace quorix::logging {
namespace {

std::string quoted(std::filesystem::path const& path) { return composer() << '\'' << path.string() << '\''; }

std::string today_utc() { return timestamp::zulu().substr(0, 10); }

// Tries the path as given, then for app.log the names app-1.log, app-2.log and so on up to 999,
// and throws when all are taken.
std::filesystem::path avoid_name_clash(std::filesystem::path const& path)
{
  if (!std::filesystem::exists(path)) return path;
  auto const stem = path.stem().string();
  auto const extension = path.extension().string();
  for (int n = 1; n <= 999; ++n) {
    auto candidate = path.parent_path() / (stem + "-" + std::to_string(n) + extension);
    if (!std::filesystem::exists(candidate)) return candidate;
  }
  throw std::runtime_error("unable to find non-clashing name for " + quoted(path));
}

}  // namespace

Control logging_control::control;

logging_control::~logging_control()
{
  ignore_error([] { control.close_log(); });
}

Control::~Control()
{
  ignore_error([this] {
    // This lock ends with the lambda, before the join below: the thread needs the mutex to see
    // stop_ and leave.
    std::lock_guard lock(mutex_);
    stop_ = true;
    internal_close_log();
  });
  // The thread tests the stop flag under the lock before each wait, so this
  // wake-up cannot be lost.
  if (rotation_thread_.joinable()) {
    wake_.notify_all();
    rotation_thread_.join();
  }
}

void Control::set_level(severity_level level)
{
  std::lock_guard lock(mutex_);
  requested_level_ = level;
  // With nowhere to write, the level stays off so that callers skip building their text; the
  // requested level is kept for when a file or sink arrives.
  effective_level_ = has_output() ? level : severity_level::off;
}

void Control::log(severity_level level, std::string const& text) noexcept
{
  if (!log_level(level)) return;
  ignore_error([&] {
    std::lock_guard lock(mutex_);
    internal_log(level, text);
  });
}

void Control::open_log(std::filesystem::path const& path, unsigned int mode)
{
  std::lock_guard lock(mutex_);
  // Must come before path_ is set: closing writes the old file's last line with the old path and
  // then clears path_.
  internal_close_log();
  // Absolute, so that a later change of working directory does not move the file when rotation
  // reopens it.
  path_ = std::filesystem::absolute(path);
  mode_ = mode;
  internal_open_log();
}

void Control::close_log()
{
  std::lock_guard lock(mutex_);
  internal_close_log();
}

std::filesystem::path Control::get_log_file_path()
{
  std::lock_guard lock(mutex_);
  return path_;
}

void Control::add_log_function(gsl::not_null<log_function> function)
{
  std::lock_guard lock(mutex_);
  sinks_.insert(function.get());
  effective_level_ = requested_level_;
}

void Control::remove_log_function(gsl::not_null<log_function> function)
{
  std::lock_guard lock(mutex_);
  sinks_.erase(function.get());
  if (!has_output()) effective_level_ = severity_level::off;
}

void Control::daily_log_rotation(bool on)
{
  std::lock_guard lock(mutex_);
  // Switching off leaves the thread running, so switching on again finds it joinable and starts no
  // second one.
  if (on && !rotation_thread_.joinable()) rotation_thread_ = std::thread([this] { rotate_daily(); });
  if (rotation_ && !on) internal_log(severity_level::info, "log rotation disabled");
  rotation_ = on;
}

std::string_view Control::level_name(severity_level level)
{
  static constexpr std::array<std::string_view, 7> names{"off----", "fatal--", "error--", "warning",
                                                         "info---", "trace--", "debug--"};
  return names.at(static_cast<std::size_t>(level));
}

// Tests no level itself, so the messages about opening, closing and rotating are written whatever
// level is set.
void Control::internal_log(severity_level level, std::string const& text)
{
  if (systemd_) systemd_logging(level, text);
  std::string const line = (composer() << '[' << timestamp::zulu_usec() << "][" << level_name(level) << "]["
                                       << std::this_thread::get_id() << "] " << text << "[$]")
                               .to_string();
  if (file_.is_open()) {
    // One write of the whole line, then flush: a reader never sees half a line.
    std::string const with_break = line + '\n';
    file_.write(with_break.data(), static_cast<std::streamsize>(with_break.size()));
    file_.flush();
  }
  for (auto const sink : sinks_) sink(line, level);
}

void Control::internal_open_log()
{
  file_.open(path_, static_cast<std::ios_base::openmode>(mode_));
  internal_log(severity_level::info, "log file " + quoted(path_) + " opened");
  effective_level_ = requested_level_;
  log_date_ = today_utc();
}

void Control::internal_close_log()
{
  if (sinks_.empty() && !systemd_) effective_level_ = severity_level::off;
  if (file_.is_open()) {
    // Has to precede the close and the clearing of path_, as the message needs both the file and
    // its name.
    internal_log(severity_level::info, "logfile " + quoted(path_) + " closed");
    file_.close();
  }
  path_.clear();
}

void Control::internal_rotate()
{
  // A copy, because internal_close_log clears path_ while the rename and the reopening still need
  // the name.
  auto const old_path = path_;
  // The name carries the day the file was opened, not today: app.log becomes app-, that day, .log.
  auto const new_path = avoid_name_clash(old_path.parent_path() /
                                         (old_path.stem().string() + "-" + log_date_ + old_path.extension().string()));
  internal_log(severity_level::info, "Closing log file " + quoted(old_path) + " and renaming to " + quoted(new_path));
  internal_close_log();
  // Taking an error code keeps a failed rename from throwing, so the log is still reopened; the
  // outcome is reported once there is a file to write to again.
  std::error_code failure;
  std::filesystem::rename(old_path, new_path, failure);
  path_ = old_path;
  internal_open_log();
  if (failure)
    internal_log(severity_level::error, "Failed to rename log file to " + quoted(new_path) + ": " + failure.message());
  else
    internal_log(severity_level::info, "Previous log file was " + quoted(new_path));
}

void Control::rotate_daily()
{
  log(severity_level::info, "log rotation enabled");
  try {
    std::unique_lock lock(mutex_);
    while (!stop_) {
      // The wait gives up the mutex, so other threads can log meanwhile; an early wake-up only
      // tests the date sooner.
      wake_.wait_for(lock, std::chrono::minutes(1));
      if (stop_) break;
      if (rotation_ && file_.is_open() && today_utc() != log_date_) internal_rotate();
    }
  } catch (std::exception const& e) {
    // Leaving the try block released its lock, so log can take the mutex here without deadlock.
    log(severity_level::error, std::string("log rotation disabled - thread failed: ") + e.what());
    std::lock_guard lock(mutex_);
    rotation_ = false;
  }
}

composer& Log_object::text()
{
  if (!text_) text_ = std::make_unique<composer>();
  return *text_;
}

void Log_object::emit() noexcept
{
  ignore_error([this] {
    if (text_->empty()) return;
    if (tag_.empty())
      logging_control::control.log(level_, text_->to_string());
    else
      logging_control::control.log(level_, (composer() << tag_ << ": " << *text_).to_string());
  });
}

Log_sink::~Log_sink()
{
  // A moved-from sink holds null, so only the last holder removes the function.
  if (function_) ignore_error([this] { logging_control::control.remove_log_function(function_); });
}

void set_log_level(severity_level level) { logging_control::control.set_level(level); }

void open_log(std::filesystem::path const& path, unsigned int mode) { logging_control::control.open_log(path, mode); }

}  // namespace quorix::logging
