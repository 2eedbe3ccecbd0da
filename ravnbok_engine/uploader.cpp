/*
 * Sends backups of the user's books to a remote server from a worker thread, using folders on disk
 * as the job queue. add() builds a job in the temporary folder and renames it into the queue
 * folder. The worker, once it holds the authority lock, looks up the server, sends one job at a
 * time and renames it into the done folder, from where the upload is noted in the book's own
 * metadata. Jobs left on disk are taken up by a later run. conclude() lets a connected worker
 * empty the queue first, while stop() breaks it off; both act only after start().
 */
#include "ravnbok_engine/uploader.hpp"

#include <algorithm>
#include <memory>
#include <optional>
#include <sstream>
#include <utility>
#include <vector>

#include "quorix/composer.hpp"
#include "quorix/configuration_file.hpp"
#include "quorix/ignore_error.hpp"
#include "quorix/logging.hpp"
#include "quorix/md5sum.hpp"
#include "quorix/oops.hpp"
#include "quorix/regular_file.hpp"
#include "quorix/sanitize.hpp"
#include "quorix/simple_date_time.hpp"
#include "quorix/timestamp.hpp"
#include "quorix/tls_client.hpp"
#include "quorix/u8path.hpp"
#include "quorix/u8string.hpp"
#include "quorix/uuid_generator.hpp"
#include "ravnbok_engine/backups.hpp"
#include "ravnbok_engine/book.hpp"
#include "ravnbok_engine/book_owner.hpp"
#include "ravnbok_engine/general_settings.hpp"
#include "ravnbok_engine/lineage.hpp"
#include "ravnbok_engine/metadata.hpp"
#include "ravnbok_engine/on_scope_exit.hpp"
#include "ravnbok_engine/ravnbok_user_files.hpp"

namespace quorix {
namespace {

namespace fs = std::filesystem;
using logging::Log_debug;
using logging::Log_error;
using logging::Log_info;
using logging::Log_trace;
using logging::Log_warning;

// The job format; a book uploaded in another format is sent again.
std::u8string const upload_version = u8"2";

// Tries within one call of find_server_address, made without a pause between them;
// upload_processing waits lookup_retry_wait between the calls.
constexpr int lookup_attempts = 5;
// Counted over the worker's whole run and not reset by a pass that goes well: the fifth failure
// ends the worker.
constexpr int failed_passes_allowed = 5;

std::u8string const not_set_up_message =
    u8"Fjernsikkerhedskopiering er ikke sat op på denne maskine\n"
    u8"- kopierne af regnskaberne gemmes og sendes, når den er sat op";
std::u8string const refused_message =
    u8"Fjernsikkerhedskopiering blev afvist af serveren,\nhvilket tyder på et midlertidigt serverproblem\n"
    u8"- Ravnbok prøver igen næste gang, Ravnbok startes";
std::u8string const no_address_message =
    u8"Det var ikke muligt at finde adressen på serveren til fjernsikkerhedskopiering\n"
    u8"Hvis du ikke er på nettet, er det nok årsagen - Ravnbok prøver igen ved en senere lejlighed\n";
std::u8string const no_connection_message =
    u8"Det var ikke muligt at oprette forbindelse til serveren til fjernsikkerhedskopiering\n"
    u8"Ravnbok prøver igen ved en senere lejlighed\n";
std::u8string const transfer_failed_message =
    u8"Fjernsikkerhedskopiering mislykkedes - formentlig et serverproblem\nRavnbok prøver igen senere.";
std::u8string const give_up_message =
    u8"Fjernsikkerhedskopiering mislykkedes\n- forsøger igen næste gang, Ravnbok startes";

bool is_hex_digit(char8_t c)
{
  return (c >= u8'0' && c <= u8'9') || (c >= u8'a' && c <= u8'f') || (c >= u8'A' && c <= u8'F');
}

// Job names become folder names: only a UUID, with hyphens or as the 32 hex
// digits that older master data derives, can be one.
bool is_job_name(std::u8string const& name)
{
  // The form without hyphens: exactly 32 hex digits in either case. As no other characters pass, a
  // name with a slash or dots cannot lead out of the job folders.
  if (name.size() == 32) return std::all_of(name.begin(), name.end(), is_hex_digit);
  if (name.size() != 36) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    // Groups of 8, 4, 4, 4 and 12 digits put the hyphens at 8, 13, 18 and 23: 32 digits and 4
    // hyphens make the 36 characters.
    bool const hyphen = i == 8 || i == 13 || i == 18 || i == 23;
    if (hyphen ? name[i] != u8'-' : !is_hex_digit(name[i])) return false;
  }
  return true;
}

// Returns a finished list instead of an iterator, so that callers can remove or rename the folders
// while they go through it. A missing folder makes the iterator throw.
std::vector<fs::path> sub_folders(fs::path const& folder)
{
  std::vector<fs::path> found;
  for (auto const& entry : fs::directory_iterator(folder))
    if (entry.is_directory()) found.push_back(entry.path());
  return found;
}

std::unique_ptr<TLS_client> connect_to_server(std::string const& target, std::string const& port,
                                              std::function<void()> cancel, TLS_options const& options)
{
  // Without a full address the result is null and not an exception; upload_processing treats it
  // like a failed connection, waits and tries again.
  if (target.empty() || port.empty()) {
    Log_warning() << "Session not established: server " << target << ", port " << port;
    return {};
  }
  auto client = std::make_unique<TLS_client>(target, port, std::move(cancel), 0, options);
  Log_info() << "Session established with " << target << ", port " << port;
  return client;
}

std::string md5(std::string const& text) { return MD5Sum(text).finalize(); }

}  // namespace

// A key missing from the file keeps the value the member already has, so defaults survive. The two
// overrides are different: they fall back to empty, so that an earlier override does not outlive
// its removal from the file.
void Uploader::Parameters::read(fs::path const& configuration_file)
{
  Configuration_file const file(configuration_file, u8'=');
  auto const value = [&](char8_t const* key, std::string const& fallback) {
    return u8string_to_string(file.get(u8"", key, fallback).value);
  };
  website_ip_target = value(u8"website_ip_target", website_ip_target);
  website_name = value(u8"website_name", website_name);
  resource_path = value(u8"resource_path", resource_path);
  user_agent_string = value(u8"user_agent_string", user_agent_string);
  target_override = value(u8"target_override", "");
  port_override = value(u8"port_override", "");
  shared_text = value(u8"shared_text", shared_text);
  ca_file = u8path(file.get(u8"", u8"ca_file", ca_file.u8string()).value);
  website_port = value(u8"website_port", website_port);
  configured = true;
  // Caught here, a one-sided override is the user's mistake, not a crash.
  if (target_override.empty() != port_override.empty())
    throw std::runtime_error(composer() << "Konfigurationsfilen \"" << configuration_file.native()
                                        << "\" skal angive både target_override og port_override eller ingen af dem");
}

// The wake-up is kept as a flag, so one given while nobody waits is not lost: the next wait
// returns at once. Several releases before a wait count as one, which is enough because the worker
// looks at its folders and flags afresh after each wake-up.
void Uploader::Wake_up::release()
{
  {
    std::lock_guard lock(mutex_);
    pending_ = true;
  }
  signal_.notify_one();
}

void Uploader::Wake_up::try_acquire_for(std::chrono::milliseconds timeout)
{
  std::unique_lock lock(mutex_);
  // The predicate guards against spurious wake-ups and sees a release made before the wait began.
  // The caller is not told whether it was a signal or the timeout, and must check its own
  // conditions.
  signal_.wait_for(lock, timeout, [this] { return pending_; });
  pending_ = false;
}

Uploader::Uploader(Ravnbok_user_files& user_files, Parameters const& parameters, General_settings const& settings)
    : user_files_(user_files),
      upload_dir_(user_files.get_upload_dir()),
      authority_path_(upload_dir_ / "owner"),
      temp_dir_(upload_dir_ / "t"),
      queue_dir_(upload_dir_ / "q"),
      unfinished_dir_(upload_dir_ / "w"),
      done_dir_(upload_dir_ / "d"),
      parked_dir_(upload_dir_ / "dd"),
      aside_dir_(upload_dir_ / "x"),
      settings_(settings),
      parameters_(parameters)
{
  oops::precondition(!parameters.user_agent_string.empty(), "Uploader", "!parameters.user_agent_string.empty()");
  // Both overrides or neither: with only one of them find_server_address would quietly ignore it
  // and ask the website. Parameters::read refuses the same case earlier, with a message meant for
  // the user.
  oops::precondition((parameters.target_override.empty() && parameters.port_override.empty()) ||
                         (!parameters.target_override.empty() && !parameters.port_override.empty()),
                     "Uploader",
                     "(parameters.target_override.empty() && parameters.port_override.empty()) || "
                     "(!parameters.target_override.empty() && !parameters.port_override.empty())");
}

Uploader::~Uploader()
{
  ignore_error([this] { stop(); });
}

// Asks the worker to end when it has nothing left to send, and returns without waiting for it. A
// worker with no authority, no server address or no connection ends without sending; its jobs stay
// in their folders. stop() is still needed afterwards to join the thread.
void Uploader::conclude()
{
  if (!started_) return;
  conclude_ = true;
  Log_debug() << "Uploader::conclude wake job thread";
  wake_up_.release();
}

void Uploader::stop()
{
  if (!started_) return;
  // The flag is set before the wake-up, so a worker that wakes finds it set. The other way round
  // it could wake, see nothing to do and sleep for another full wait.
  stop_ = true;
  wake_up_.release();
  try {
    if (worker_thread_.joinable()) worker_thread_.join();
    // Rethrows here, on the caller's thread, whatever exception ended the task, so that it reaches
    // the log. It also uses up the future, which is why the timed stop() only waits on it and
    // leaves the get() to this function.
    worker_result_.get();
  } catch (std::exception const& e) {
    Log_error() << "Upload thread: " << e.what();
  }
  // Given up only after the join: while the worker runs it relies on being the one holder of the
  // upload folders, and another process may take over as soon as the lock is free.
  authority_lock_ = Sentinel();
  Log_trace() << "uploader stopped";
  started_ = false;
}

// Like stop(), but waits no longer than to the given time. False means that the worker is still
// running with its stop flag set; started_ stays true, so the call can be repeated, and the
// destructor would still wait for the thread.
bool Uploader::stop(std::chrono::steady_clock::time_point give_up)
{
  if (!started_) return true;
  stop_ = true;
  wake_up_.release();
  if (worker_result_.valid() && worker_result_.wait_until(give_up) != std::future_status::ready) return false;
  stop();
  return true;
}

void Uploader::start()
{
  oops::precondition(!started_, "start", "!started");
  // Must come before the thread starts, since the worker lists these folders without checking that
  // they exist. It runs on the caller's thread, so a failure reaches the caller of start() and
  // leaves the uploader not started.
  create_folders();
  std::packaged_task<void()> task([this] { run_worker(); });
  // Set before the thread exists: done afterwards, it could overwrite the true that a worker which
  // ends at once has already written.
  finished_ = false;
  worker_result_ = task.get_future();
  started_ = true;
  worker_thread_ = std::thread(std::move(task));
}

void Uploader::run_worker()
{
  // Covers each way out, also the early returns for a missing shared text and for giving up.
  On_scope_exit const finish([this] { finished_ = true; });
  if (parameters_.shared_text.empty()) {
    // Without the text the server cannot be told from an impostor, nor we
    // from one: no connection at all.
    Log_warning() << "remote backup is not set up: no shared text in the uploader configuration";
    push_error_message(not_set_up_message);
    return;
  }
  try {
    for (;;) {
      try_get_authority();
      if (!have_authority()) {
        Log_debug() << "no upload authority";
        // The lock is held elsewhere, so it is asked for again after authority_wait, or sooner if
        // a wake-up comes. stop() and conclude() both send one, so neither has to sit out the
        // wait.
        wake_up_.try_acquire_for(parameters_.authority_wait);
      }
      if (stop_ || conclude_) {
        Log_trace() << "stopping upload thread";
        return;
      }
      if (have_authority()) break;
    }
    Log_info() << "gained upload authority";
    // Both clean-ups wait for the authority, so that they do not remove jobs which another holder
    // of it is working on.
    cleanup_orphaned_files_in_temp();
    cleanup_old_version_jobs();
    int budget = failed_passes_allowed;
    while (!stop_ && !conclude_) {
      try {
        // Returns normally only when stopping or concluding, which then ends the loop. An
        // exception starts it again from the address lookup and uses up one of the allowed
        // failures; a Job_was_stopped costs nothing, as the loop condition sees the flag.
        upload_processing();
      } catch (Job_was_stopped const&) {
      } catch (std::exception const& e) {
        Log_error() << "Upload job failed: " << e.what();
        push_error_message(composer() << "Problem ved fjernkopiering:\n" << e.what());
        if (--budget == 0) {
          Log_error() << "Upload job: too many restarts - give up";
          push_error_message(give_up_message);
          return;
        }
      }
    }
  } catch (std::exception const& e) {
    Log_error() << "Uploader thread failed: " << e.what();
    push_error_message(composer() << "Fatal fejl i fjernkopiering:\n" << e.what());
  }
  Log_trace() << "uploader worker thread stopped";
}

void Uploader::push_error_message(std::u8string const& message)
{
  std::lock_guard lock(protected_data_.mutex);
  protected_data_.messages.push(message);
}

// Swaps the queue with an empty one under the lock, so each message is handed out once and the
// worker is held up only for the swap.
std::queue<std::u8string> Uploader::pull_error_messages()
{
  std::queue<std::u8string> messages;
  std::lock_guard lock(protected_data_.mutex);
  std::swap(messages, protected_data_.messages);
  return messages;
}

bool Uploader::server_address_found()
{
  std::lock_guard lock(protected_data_.mutex);
  return !protected_data_.server_target.empty();
}

void Uploader::store_server_address(std::string const& target, std::string const& port)
{
  std::lock_guard lock(protected_data_.mutex);
  // The address is stored whole or not at all: a target without a port clears both. This is what
  // lets server_address_found look at the target alone.
  bool const found = !target.empty() && !port.empty();
  protected_data_.server_target = found ? target : "";
  protected_data_.server_port = found ? port : "";
}

// Not getting the lock is an ordinary outcome here: the error is dropped and the caller asks
// have_authority(). The precondition keeps a lock already held from being replaced by a new
// attempt.
void Uploader::try_get_authority()
{
  oops::precondition(!have_authority(), "try_get_authority", "!have_authority()");
  std::error_code error;
  authority_lock_ = Sentinel(authority_path_, error, 1);
}

void Uploader::killable_wait(std::chrono::duration<float> seconds)
{
  killable_wait(seconds, [this] { return stop_ || conclude_; });
}

// Sleeps in steps of 100 ms, so a stop or conclude is noticed within about that time. The length
// is rounded up to whole steps: 0.25 s ends after the third, at about 0.3 s. Work added meanwhile
// does not shorten it, as it does not listen to wake_up_.
void Uploader::killable_wait(std::chrono::duration<float> seconds, std::function<bool()> done)
{
  auto const start = std::chrono::steady_clock::now();
  while (!done()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (std::chrono::duration<float>(std::chrono::steady_clock::now() - start) >= seconds) break;
  }
}

TLS_options Uploader::tls_options() const
{
  TLS_options options;
  options.ca_file = parameters_.ca_file;
  return options;
}

void Uploader::find_server_address()
{
  if (!parameters_.target_override.empty() && !parameters_.port_override.empty()) {
    store_server_address(parameters_.target_override, parameters_.port_override);
    Log_info() << "override: target '" << parameters_.target_override << "', port '" << parameters_.port_override
               << "'";
    return;
  }
  // Handed to the web request, which is broken off by the exception. Concluding counts here too:
  // with no address yet there is nothing to finish, unlike during a transfer, where only stop_
  // interrupts.
  auto const cancel = [this] {
    if (stop_ || conclude_) throw Job_was_stopped();
  };
  for (int attempt = 0; attempt < lookup_attempts; ++attempt) {
    try {
      std::string target;
      std::string port;
      std::ostringstream body;
      https_get(parameters_.website_ip_target, parameters_.website_name, parameters_.resource_path,
                parameters_.user_agent_string, body, parameters_.website_port, cancel, tls_options());
      if (!stop_) {
        auto const text = body.str();
        // An empty or incomplete answer is thrown as an error, so that it takes the same path as a
        // failed request: logged, address cleared, next attempt.
        if (text.empty()) throw std::runtime_error("empty server response");
        std::istringstream in(text);
        Configuration_file const file(in, u8"backup.cfg", u8'=');
        target = u8string_to_string(file.get(u8"", u8"target", u8"").value);
        port = u8string_to_string(file.get(u8"", u8"port", u8"").value);
        if (target.empty() || port.empty())
          throw std::runtime_error("target and port not found in server response - " +
                                   parameters_.website_ip_target + " responded '" + text + "'");
        Log_info() << "target '" << target << "', port '" << port << "'";
      }
      Log_info() << "server address obtained from " << parameters_.website_ip_target << "; target: " << target
                 << ", port " << port;
      store_server_address(target, port);
      if (server_address_found()) return;
    } catch (Job_was_stopped const&) {
      // Passed on and not treated as a failed attempt, or a stop would be logged as an error and
      // followed by further lookups.
      throw;
    } catch (std::exception const& e) {
      Log_error() << "find_server_address: " << e.what();
      // Clears an address found by an earlier call too, so server_address_found() after the loop
      // tells about this lookup and not an old one.
      store_server_address("", "");
    }
  }
}

// Sends one job over an open connection and moves it to the done folder. A failure on the way
// throws and leaves the job where it was, to be sent again from the start. A refusal by the server
// is no exception: it sets stop_ and returns.
void Uploader::transfer(gsl::not_null<TLS_client*> client, fs::path const& job_folder)
{
  auto const m = job_folder / metadata_name;
  auto const l = job_folder / lineage_name;
  auto const f = job_folder / proxy_filename;

  Metadata metadata(m);
  auto const file_name = metadata.get_upload_filename();
  oops::consistency_check(!file_name.empty(), "transfer", "!real_filename.empty()");
  Log_trace() << "prepare transfer of " << file_name;
  if (logging::log_level(logging::severity_level::debug)) {
    Log_debug() << "metadata for transfer job";
    metadata.debug_log();
  }

  // Neither proof nor the shared text may reach a log line.
  auto const nonce = UUID_generator::generate();
  // The two proofs join their parts in opposite order: ours is the shared text and then the
  // certificate's serial number, the server's is the nonce and then the shared text. The server
  // must compute exactly the same strings. The nonce is new for each session, so an answer from an
  // earlier one does not match.
  auto const client_proof = md5(parameters_.shared_text + client->get_server_certificate_serial_number());
  auto const server_proof = md5(nonce + parameters_.shared_text);
  client->send_command("HELLO2\t" + nonce + "\t" + client_proof + "\t" + u8string_to_string(file_name));
  if (client->readline() != string_to_u8string(server_proof)) {
    push_error_message(refused_message);
    // Ends the whole worker and not just this job, as the other jobs would meet the same answer.
    // The job stays on disk.
    stop_ = true;
    return;
  }

  struct Job_file {
    char const* command;
    // References to the paths above, which must outlive the table.
    fs::path const& path;
    char const* sending;
    char const* sent;
  };
  Job_file const files[] = {{"META", m, "sending meta", "meta sent"},
                            {"LINEAGE", l, "sending lineage", "lineage sent"},
                            {"FILE", f, "sending file", "file sent"}};
  for (auto const& file : files) {
    // Each file takes two rounds: the command with the size in bytes, then the content, with an OK
    // awaited after both. A lineage file of 300 bytes is announced as "LINEAGE", a tab and "300".
    client->send_command(std::string(file.command) + "\t" + std::to_string(fs::file_size(file.path)));
    client->verify_ok_response();
    Log_debug() << file.sending;
    client->send(file.path);
    client->verify_ok_response();
    Log_debug() << file.sent;
  }
  client->send_command("BYE");
  client->verify_ok_response();

  // The time is written into the job's own metadata after the server has confirmed everything, and
  // before the rename: process_done_folder reads it there and copies it to the book. The uuid must
  // stay unchanged, since it is what ties the job to the book.
  metadata.set_upload_timestamp();
  metadata.save_no_uuid_update(m);
  Log_info() << "upload completed '" << file_name << "', uuid " << metadata.get_current_uuid()
             << ", upload timestamp " << metadata.get_upload_timestamp();
  fs::rename(job_folder, done_dir_ / job_folder.filename());
  // Remembered for this run, so that get_queue_job drops a later queued copy with the same uuid
  // instead of sending it twice.
  uploaded_.insert(metadata.get_current_uuid());
}

void Uploader::upload_processing()
{
  // One message for each spell of trouble, not one for each retry.
  bool message_shown = false;
  for (;;) {
    find_server_address();
    if (stop_) return;
    if (server_address_found()) break;
    // Without an address nothing can be sent, so concluding does not wait for one; the queued jobs
    // keep until a later run.
    if (conclude_) return;
    if (!message_shown) {
      push_error_message(no_address_message);
      message_shown = true;
    }
    killable_wait(parameters_.lookup_retry_wait);
    if (stop_ || conclude_) return;
    if (server_address_found()) break;
  }

  message_shown = false;
  auto last_move = std::chrono::steady_clock::now();
  bool first_move_due = true;
  // Looks at stop_ alone, so a transfer under way is allowed to finish after conclude().
  auto const cancel = [this] {
    if (stop_) throw Job_was_stopped();
  };
  while (!stop_) {
    auto const now = std::chrono::steady_clock::now();
    // The first pass moves parked jobs at once, which picks up those of an earlier run; after that
    // only at intervals, so that a book in long use is not tried at every pass. It comes before
    // process_done_folder so that the jobs moved back are handled in the same pass.
    if (first_move_due || now - last_move > parameters_.parked_move_interval) {
      move_parked_jobs();
      last_move = now;
      first_move_due = false;
    }
    process_done_folder();
    // Unfinished jobs go before the queue.
    auto job = get_unfinished_job();
    if (job.empty()) job = get_queue_job();
    if (stop_) return;
    if (job.empty()) {
      // The point where a concluding worker ends in the ordinary way: everything sent and the done
      // folder processed once more, so the last upload has been noted too.
      if (conclude_) return;
      wake_up_.try_acquire_for(parameters_.idle_wait);
      Log_trace() << "worker thread awake";
      continue;
    }
    // An unusable job has been moved aside by now, so the next pass finds another one.
    if (!job_is_usable(job)) continue;

    std::string target;
    std::string port;
    {
      // Copied under the lock, which is released before the slow network calls, so that threads
      // pulling messages are not blocked by them.
      std::lock_guard lock(protected_data_.mutex);
      target = protected_data_.server_target;
      port = protected_data_.server_port;
    }
    Log_trace() << "Uploader start processing " << job.native();
    std::unique_ptr<TLS_client> connection;
    for (;;) {
      try {
        connection = connect_to_server(target, port, cancel, tls_options());
      } catch (Job_was_stopped const&) {
        return;
      } catch (std::exception const& e) {
        Log_warning() << "Failed to establish session with " << target << ", port " << port << ": " << e.what();
        if (!message_shown) {
          push_error_message(no_connection_message);
          message_shown = true;
        }
        if (stop_) return;
      }
      if (connection) break;
      killable_wait(parameters_.connection_retry_wait);
      // Concluding gives up as soon as there is no connection, after at least one try; the job
      // keeps its place on disk.
      if (conclude_) {
        Log_debug() << "job thread: no session established - conclude flag";
        return;
      }
      if (stop_) {
        Log_debug() << "job thread: no session established - stop flag";
        return;
      }
    }

    try {
      transfer(connection.get(), job);
      // A job has gone through, so trouble after this is a new spell and may show a message again.
      message_shown = false;
    } catch (Job_was_stopped const&) {
      return;
    } catch (std::exception const& e) {
      Log_error() << "Uploader: job failed: " << e.what();
      if (!message_shown) {
        push_error_message(transfer_failed_message);
        message_shown = true;
      }
      if (!stop_ && !conclude_) killable_wait(parameters_.connection_retry_wait);
    }
  }
}

void Uploader::move_parked_jobs()
{
  std::vector<fs::path> parked;
  // Listed in full before anything is renamed, as it is unspecified whether a directory iterator
  // sees changes made while it runs.
  for (auto const& entry : fs::directory_iterator(parked_dir_)) parked.push_back(entry.path());
  for (auto const& job : parked) {
    // A job that cannot go back waits for the next move; the others go on.
    std::error_code error;
    fs::rename(job, done_dir_ / job.filename(), error);
    if (error) Log_error() << "uploader: cannot move " << job.native() << " back: " << error.message();
  }
}

// A job that cannot be sent as it is would otherwise be taken again and
// again, before every job behind it.
bool Uploader::job_is_usable(fs::path const& job)
{
  try {
    if (Metadata(job / metadata_name).get_upload_filename().empty())
      throw std::runtime_error("no upload file name");
    // Opens the files instead of only looking for them, so that one that exists but cannot be read
    // is found here and not in the middle of a transfer.
    for (auto const& name : {lineage_name, proxy_filename})
      if (!Regular_file(job / name).is_open()) throw std::runtime_error(composer() << "no readable file " << name);
    return true;
  } catch (std::exception const& e) {
    move_aside(job, e.what());
    return false;
  }
}

// Gets a job out of the way without throwing for file-system errors: if it cannot be moved it is
// deleted, since leaving it would block the jobs behind it. The folder for such jobs is made here,
// when first needed, and not by create_folders.
void Uploader::move_aside(fs::path const& job, std::string const& reason)
{
  auto const target = aside_dir_ / job.filename();
  Log_error() << "uploader: unusable job " << job.native() << ": " << reason << "; moved to " << target.native();
  std::error_code error;
  fs::create_directory(aside_dir_, error);
  // Only the newest copy of the same job is kept.
  fs::remove_all(target, error);
  error.clear();
  fs::rename(job, target, error);
  if (!error) return;
  Log_error() << "uploader: cannot move " << job.native() << ": " << error.message() << "; removing it";
  error.clear();
  fs::remove_all(job, error);
  if (error) Log_error() << "uploader: cannot remove " << job.native() << ": " << error.message();
}

std::u8string Uploader::upload_file_name(std::u8string const& book_name) const
{
  return book_backup_file_name(timestamp::local_condensed(), book_name, settings_.book_backup_extension);
}

// Goes through the owner that the open book already has, so the book need not be opened a second
// time. The job is named after the uuid of the book's present state.
void Uploader::add(Book const& book) { add(book.cget_owner(), u8path(book.get_metadata().get_current_uuid())); }

void Uploader::add(Book_owner const& owner)
{
  fs::path job_name;
  try {
    job_name = u8path(owner.get_metadata().get_current_uuid());
  } catch (std::exception const& e) {
    Log_error() << "uploader::add failed for book '" << owner.get_book_name() << "': " << e.what();
    return;
  }
  add(owner, job_name);
}

// Builds a job and queues it unless one of the same name lies in the queue or done folder.
// Failures are logged and not thrown, so the caller does not learn of them.
void Uploader::add(Book_owner const& owner, fs::path const& job_name)
{
  auto const book_name = owner.get_book_name();
  if (!is_job_name(job_name.u8string())) {
    Log_error() << "uploader::add refused for book '" << book_name << "': job name '" << job_name.u8string()
                << "' is not a uuid";
    return;
  }
  if (already_queued_for_upload(job_name)) {
    Log_trace() << "uploader: " << book_name << " already queued";
    return;
  }
  if (already_processed(job_name)) {
    Log_trace() << "uploader: " << book_name << " already processed";
    return;
  }
  auto const build = temp_dir_ / job_name.filename();
  std::optional<Sentinel> lock;
  try {
    // Taken before the folder is made and held through the build: cleanup_orphaned_files_in_temp
    // tries the same lock and leaves a folder alone when it cannot get it.
    lock.emplace(build, 1);
    fs::create_directory(build);
    auto metadata = owner.get_metadata();
    // Set on a copy of the metadata that goes into the job; the book itself gets the name from
    // process_done_folder, once the upload is done.
    metadata.set_upload_filename(upload_file_name(book_name));
    metadata.save_no_uuid_update(build / metadata_name);
    try {
      owner.get_lineage(metadata).save_as(build / lineage_name);
    } catch (std::exception const& e) {
      Log_warning() << "uploader, lineage handling: '" << e.what() << "'; metadata follows";
      metadata.log(logging::severity_level::warning);
      throw std::runtime_error(std::string("lineage handling: ") + e.what());
    }
    user_files_.backup_book(owner, build / proxy_filename, false);
    // The rename makes the job appear in the queue whole, so the worker never takes one that is
    // half built. The wake-up must follow it, or the worker could look too early and go back to
    // sleep.
    fs::rename(build, queue_dir_ / job_name.filename());
    Log_trace() << "Uploader queued '" << book_name << "' uuid '" << metadata.get_current_uuid() << "'";
    wake_up_.release();
  } catch (std::exception const& e) {
    Log_error() << "uploader::add failed for book '" << book_name << "', target dir '" << build.native()
                << "': " << e.what();
    // A build folder whose lock is somebody else's is theirs to remove.
    if (lock) {
      lock.reset();
      std::error_code ignored;
      fs::remove_all(build, ignored);
    }
  }
}

bool Uploader::already_queued_for_upload(fs::path const& job_name) const
{
  return fs::exists(queue_dir_ / job_name.filename());
}

bool Uploader::already_processed(fs::path const& job_name) const
{
  return fs::exists(done_dir_ / job_name.filename());
}

// Queues each book whose present state is not recorded as uploaded. One book's failure does not
// stop the rest, and the cancel flag is looked at between books only, so a backup under way is
// completed.
void Uploader::add_books_requiring_upload(std::atomic<bool> const* cancel)
{
  for (auto const& name : user_files_.get_book_names()) {
    if (cancel && *cancel) {
      Log_info() << "add_books_requiring_upload: stopped before '" << name << "'";
      return;
    }
    try {
      auto const owner = user_files_.get_book(name);
      auto const metadata = owner.get_metadata();
      // No upload is needed only if all three hold: there is an upload time, the uuid uploaded is
      // the current one, and the job format matches. A book uploaded with uuid A and since changed
      // to uuid B fails the second test and is queued.
      if (!metadata.get_upload_timestamp().empty() && metadata.get_current_uuid() == metadata.get_upload_uuid() &&
          metadata.get_upload_version() == upload_version) {
        Log_trace() << "Uploader: '" << name << "' no upload needed";
        continue;
      }
      auto const job_name = u8path(metadata.get_current_uuid());
      if (already_queued_for_upload(job_name)) {
        Log_trace() << "add_books_requiring_upload: '" << name << "' already queued - queue name: '"
                    << job_name.u8string() << "'";
        metadata.log(logging::severity_level::trace);
        continue;
      }
      if (already_processed(job_name)) {
        Log_trace() << "add_books_requiring_upload: '" << name << "' already processed - queue name: '"
                    << job_name.u8string() << "'";
        metadata.log(logging::severity_level::trace);
        continue;
      }
      add(owner, job_name);
    } catch (Sentinel::lock_failed const&) {
      // A busy book is passed over with a log line and no message to the user, unlike the errors
      // below.
      Log_warning() << "add_books_requiring_upload: '" << name << "' is in use";
    } catch (std::exception const& e) {
      Log_warning() << "add_books_requiring_upload, book '" << name << "': " << e.what();
      push_error_message(composer() << "Regnskabet '" << name << "' kan ikke fjernsikkerhedskopieres:\n" << e.what());
    }
  }
}

fs::path Uploader::get_unfinished_job()
{
  for (auto const& entry : fs::directory_iterator(unfinished_dir_)) {
    Log_warning() << "Unfinished upload job found";
    return entry.path();
  }
  return {};
}

// Picks the first job by folder name. The names are uuids, so the order says nothing about age,
// but it is stable: a job whose transfer failed comes first again until one with a lower name
// arrives. On the way it deletes jobs already uploaded in this run and moves aside those with
// unreadable metadata.
fs::path Uploader::get_queue_job()
{
  auto jobs = sub_folders(queue_dir_);
  std::sort(jobs.begin(), jobs.end());
  std::vector<fs::path> remaining;
  for (auto const& job : jobs) {
    std::optional<Metadata> metadata;
    try {
      metadata.emplace(job / metadata_name);
      if (!uploaded_.contains(metadata->get_current_uuid())) {
        remaining.push_back(job);
        continue;
      }
    } catch (std::exception const& e) {
      move_aside(job, e.what());
      continue;
    }
    Log_debug() << "Skipping queued backup for " << metadata->get_book_name() << ", already uplodaded";
    metadata->debug_log();
    std::error_code error;
    fs::remove_all(job, error);
    if (error) Log_error() << "uploader: cannot remove " << job.native() << ": " << error.message();
  }
  return remaining.empty() ? fs::path() : remaining.front();
}

// Notes finished uploads in the books and empties the done folder. Each job ends in one of three
// ways: deleted when dealt with, parked when its book is in use, or moved aside when its metadata
// cannot be read. The list is taken first because jobs are moved away during the loop.
void Uploader::process_done_folder()
{
  std::vector<fs::path> entries;
  for (auto const& entry : fs::directory_iterator(done_dir_)) entries.push_back(entry.path());
  std::vector<fs::path> to_delete;
  std::vector<fs::path> to_park;
  for (auto const& job : entries) {
    if (!fs::is_directory(job)) {
      Log_warning() << "process_done_folder: removing " << job.native() << ", not a job folder";
      to_delete.push_back(job);
      continue;
    }
    Metadata job_metadata;
    try {
      job_metadata = Metadata(job / metadata_name);
    } catch (std::exception const& e) {
      move_aside(job, e.what());
      continue;
    }
    auto const name = job_metadata.get_book_name();
    Log_trace() << "process_done_folder: '" << name << "', folder " << job.native() << ", uptime "
                << job_metadata.get_upload_timestamp();
    try {
      if (!user_files_.book_exists(name)) {
        Log_debug() << "Did not update upload timestamp for " << name << ": book not found";
        to_delete.push_back(job);
        continue;
      }
      // Takes the book's lock, so the metadata cannot be changed by others between reading it and
      // saving it below; a book in use throws lock_failed and its job is parked.
      auto const owner = user_files_.get_book(name);
      auto metadata = owner.get_metadata();
      // A different uuid means the book has changed since the job was made. The upload is then not
      // noted, and add_books_requiring_upload still sees the book as one to send.
      if (metadata.get_current_uuid() == job_metadata.get_current_uuid()) {
        Log_debug() << "process_done_folder: book '" << name << "' same current_uuid";
        try {
          // The time recorded by transfer() is preferred over the present one, as a parked job may
          // be processed long after its upload.
          Simple_date_time const uploaded(job_metadata.get_upload_timestamp(), Simple_date_time::nothrow);
          if (uploaded.is_valid())
            metadata.set_upload_timestamp(uploaded);
          else
            metadata.set_upload_timestamp();
          // These are the fields that add_books_requiring_upload compares. Saving must not give
          // the book a new uuid, or it would look changed and be uploaded again without end.
          metadata.set_upload_uuid(metadata.get_current_uuid());
          metadata.set_upload_filename(job_metadata.get_upload_filename());
          metadata.set_upload_version(upload_version);
          save_fingerprint_protected_metadata_no_uuid_update(metadata, owner.get_metadata_path());
          Log_trace() << "Updated upload timestamp for " << name;
        } catch (std::exception const& e) {
          Log_error() << "Failed to update upload timestamp for book '" << name << "': " << e.what();
        }
      } else {
        Log_trace() << "Did not update upload timestamp for '" << name << "': different current_uuid";
        Log_trace() << "'" << name << "' book uuid " << metadata.get_current_uuid() << ", upload "
                    << job_metadata.get_current_uuid();
      }
      to_delete.push_back(job);
    } catch (Sentinel::lock_failed const&) {
      Log_debug() << "process_done_folder: book '" << name << "' is in use";
      to_park.push_back(job);
    } catch (std::exception const& e) {
      Log_error() << "process_done_folder: book '" << name << "': " << e.what();
      to_delete.push_back(job);
    }
  }

  // What cannot be moved or removed is logged and tried again next time: a
  // file-system failure here must not end the uploads.
  for (auto const& job : to_park) {
    std::error_code error;
    fs::rename(job, parked_dir_ / job.filename(), error);
    if (error) Log_error() << "process_done_folder: cannot park " << job.native() << ": " << error.message();
  }
  for (auto const& job : to_delete) {
    std::error_code error;
    fs::remove_all(job, error);
    if (error) Log_error() << "process_done_folder: cannot remove " << job.native() << ": " << error.message();
  }
  Log_debug() << "process_done_folder finished";
}

void Uploader::create_folders()
{
  // The upload folder comes first: create_directory makes one level only, and the others lie in
  // it.
  for (auto const* folder : {&upload_dir_, &temp_dir_, &queue_dir_, &unfinished_dir_, &done_dir_, &parked_dir_})
    if (!fs::exists(*folder)) fs::create_directory(*folder);
}

void Uploader::cleanup_orphaned_files_in_temp()
{
  for (auto const& folder : sub_folders(temp_dir_)) {
    std::error_code error;
    // The same lock that add() holds while building. If it can be had, nobody is building there
    // and the folder is a leftover.
    Sentinel const lock(folder, error, 1);
    if (lock.is_void()) continue;  // a build under way
    fs::remove_all(folder, error);
    Log_debug() << "Uploader cleaned orphaned dir '" << folder.filename().native() << "'";
  }
}

void Uploader::cleanup_old_version_jobs()
{
  for (auto const* folder : {&queue_dir_, &unfinished_dir_, &done_dir_, &parked_dir_})
    cleanup_old_version_jobs_in(*folder);
}

// A job is recognised as old by its missing lineage file, which add() writes into each job before
// queueing it. The book is not lost to backup: without a noted upload, add_books_requiring_upload
// finds it again.
void Uploader::cleanup_old_version_jobs_in(fs::path const& folder)
{
  std::vector<fs::path> old_jobs;
  for (auto const& job : sub_folders(folder))
    if (!fs::is_regular_file(job / lineage_name)) old_jobs.push_back(job);
  for (auto const& job : old_jobs) {
    std::error_code error;
    fs::remove_all(job, error);
    if (error)
      Log_error() << "uploader cleanup failed for " << job.native() << ": " << error.message();
    else
      Log_trace() << "uploader cleaned up " << job.native();
  }
}

// Makes each book look as if it had never been uploaded: with the upload time cleared,
// add_books_requiring_upload will queue it again. Books in use are logged and keep their data;
// other errors go to the caller and leave the books after that one untouched.
void Uploader::purge_upload_data(Ravnbok_user_files& user_files)
{
  for (auto const& name : user_files.get_book_names()) {
    try {
      auto const owner = user_files.get_book(name);
      auto metadata = owner.get_metadata();
      metadata.clear_upload_timestamp();
      metadata.metadata_map.erase(Metadata::deprecated_generation_label);
      metadata.metadata_map.erase(Metadata::deprecated_upload_generation_label);
      metadata.clear_upload_uuid();
      metadata.set_upload_filename(u8"");
      save_fingerprint_protected_metadata_no_uuid_update(metadata, owner.get_metadata_path());
      Log_trace() << "purged upload-related metadata from '" << name << "'";
    } catch (Sentinel::lock_failed const&) {
      Log_error() << "purge_upload_data: '" << name << "' is in use";
    }
  }
}

}  // namespace quorix
