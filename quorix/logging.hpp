// The process-wide diagnostic log: one control holding the level, the log
// file and the registered sinks, and Log_object, one line collected with <<
// only while its level is on. Log texts are English; nothing here is shown
// to the user.
#pragma once

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include <gsl/pointers>

#include "quorix/composer.hpp"

namespace quorix::logging {

// Higher is more verbose.
enum class severity_level { off = 0, fatal = 1, error = 2, warning = 3, info = 4, trace = 5, debug = 6 };

// Receives each written line without its line break. Sinks run under the
// control's lock, so a sink must not log.
using log_function = void (*)(std::string const& line, severity_level level);

class Control {
public:
  Control() = default;
  ~Control();
  Control(Control const&) = delete;
  Control& operator=(Control const&) = delete;

  void set_level(severity_level level);
  // Read without the lock: a disabled line costs this one load.
  bool log_level(severity_level level) const noexcept
  {
    return effective_level_.load(std::memory_order_relaxed) >= level;
  }
  void log(severity_level level, std::string const& text) noexcept;

  void open_log(std::filesystem::path const& path, unsigned int mode);
  void close_log();
  std::filesystem::path get_log_file_path();

  void add_log_function(gsl::not_null<log_function> function);
  void remove_log_function(gsl::not_null<log_function> function);

  void daily_log_rotation(bool on);
  void enable_systemd_logging() {}

  static std::string_view level_name(severity_level level);

protected:
  // These run with mutex_ held.
  void internal_log(severity_level level, std::string const& text);
  void internal_open_log();
  void internal_close_log();
  void internal_rotate();
  void systemd_logging(severity_level, std::string const&) {}

  std::set<log_function> sinks_;
  std::atomic<severity_level> effective_level_{severity_level::info};
  std::mutex mutex_;
  severity_level requested_level_ = severity_level::info;
  std::filesystem::path path_;
  std::ofstream file_;
  unsigned int mode_ = std::ios_base::out;
  std::string log_date_;  // UTC date the file was opened, YYYY-MM-DD
  bool rotation_ = false;
  bool systemd_ = false;
  std::thread rotation_thread_;
  std::condition_variable wake_;
  bool stop_ = false;

private:
  bool has_output() const { return !path_.empty() || !sinks_.empty() || systemd_; }
  void rotate_daily();
};

// Owns nothing; the application keeps one for its whole run so that the log
// file is closed when main returns.
class logging_control {
public:
  logging_control() = default;
  ~logging_control();
  logging_control(logging_control const&) = delete;
  logging_control& operator=(logging_control const&) = delete;

  static Control control;
};

// One log line. Whether it is written is decided once, when it is made; until
// something is written to an enabled line, it holds no text buffer at all.
class Log_object {
public:
  explicit Log_object(severity_level level, std::u8string_view tag = {}) noexcept
      : enabled_(logging_control::control.log_level(level)), level_(level), tag_(tag)
  {
  }
  Log_object(Log_object&& other) noexcept
      : enabled_(other.enabled_), level_(other.level_), tag_(other.tag_), text_(std::move(other.text_))
  {
  }
  Log_object& operator=(Log_object&&) = delete;
  ~Log_object()
  {
    if (enabled_ && text_) emit();
  }

  explicit operator bool() const noexcept { return enabled_; }

  // Any value with a stream output operator, written as composer writes it.
  template <typename T>
  friend Log_object operator<<(Log_object&& line, T const& value)
  {
    if (line.enabled_) line.text() << value;
    return std::move(line);
  }

private:
  composer& text();
  void emit() noexcept;

  bool enabled_;
  severity_level level_;
  std::u8string_view tag_;
  std::unique_ptr<composer> text_;
};

// Holds one sink function or none; destroyed holding one, it removes it from
// the control, so a sink never outlives what it writes to.
class Log_sink {
public:
  Log_sink() noexcept = default;
  explicit Log_sink(gsl::not_null<log_function> function) : function_(function)
  {
    logging_control::control.add_log_function(function);
  }
  Log_sink(Log_sink&& other) noexcept : function_(std::exchange(other.function_, nullptr)) {}
  Log_sink& operator=(Log_sink&&) = delete;
  ~Log_sink();

private:
  log_function function_ = nullptr;
};

void set_log_level(severity_level level);
void open_log(std::filesystem::path const& path, unsigned int mode);
inline bool log_level(severity_level level) noexcept { return logging_control::control.log_level(level); }

inline Log_object Log_fatal() noexcept { return Log_object(severity_level::fatal); }
inline Log_object Log_error() noexcept { return Log_object(severity_level::error); }
inline Log_object Log_warning() noexcept { return Log_object(severity_level::warning); }
inline Log_object Log_info() noexcept { return Log_object(severity_level::info); }
inline Log_object Log_trace() noexcept { return Log_object(severity_level::trace); }
inline Log_object Log_debug() noexcept { return Log_object(severity_level::debug); }

// The tag and ": " go in front of the line's text; the tag must outlive the
// line (a literal or a member of the caller).
inline Log_object Log_error(std::u8string_view tag) noexcept { return Log_object(severity_level::error, tag); }
inline Log_object Log_warning(std::u8string_view tag) noexcept { return Log_object(severity_level::warning, tag); }
inline Log_object Log_trace(std::u8string_view tag) noexcept { return Log_object(severity_level::trace, tag); }
inline Log_object Log_debug(std::u8string_view tag) noexcept { return Log_object(severity_level::debug, tag); }

}  // namespace quorix::logging
