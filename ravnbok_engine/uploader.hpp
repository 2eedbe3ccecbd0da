// The remote backup: changed books queued as upload jobs in the user folder's
// "up" folder, and one worker thread that finds the backup server, sends each
// job over a short line protocol on verified TLS and stamps the upload into
// the book. It never throws into the GUI: failures become Danish messages
// that the GUI pulls, and English log lines. It is not the local backup.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <future>
#include <mutex>
#include <queue>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>

#include <gsl/pointers>

#include "quorix/sentinel.hpp"

namespace quorix {

class Book;
class Book_owner;
class Ravnbok_user_files;
class TLS_client;
struct General_settings;
struct TLS_options;

class Uploader {
public:
  struct Parameters {
    // Where the server-address file is fetched; the certificate must carry
    // website_name.
    std::string website_ip_target = "www.ravnbok.dk";
    std::string website_name = "www.ravnbok.dk";
    std::string resource_path = "/backup.cfg";
    std::string user_agent_string = "Ravnbok regnskab/1.0.21";
    // A fixed server instead of the lookup; both or neither.
    std::string target_override;
    std::string port_override;
    // Known to the backup server too and never sent; without it nothing is
    // uploaded. Never logged or shown.
    std::string shared_text;
    // Trusted besides the system's store, for the lookup and the upload.
    std::filesystem::path ca_file;
    std::string website_port = "443";
    // The worker's waits: without the authority, without a job, between
    // lookups, between connection attempts, between moves of parked jobs.
    std::chrono::milliseconds authority_wait = std::chrono::seconds(20);
    std::chrono::milliseconds idle_wait = std::chrono::seconds(60);
    std::chrono::milliseconds lookup_retry_wait = std::chrono::seconds(10);
    std::chrono::milliseconds connection_retry_wait = std::chrono::seconds(40);
    std::chrono::milliseconds parked_move_interval = std::chrono::seconds(60);
    // Set by read(): without a configuration file the remote backup is off.
    bool configured = false;

    // Takes the keys of the unnamed section of an uploader configuration
    // file ("=" between key and value); a key not given keeps its value, the
    // two overrides become empty. Throws std::runtime_error with a Danish
    // text for a file that cannot be read or names only one override.
    void read(std::filesystem::path const& configuration_file);
  };

  // What the network code's cancel callback throws once the uploader stops.
  class Job_was_stopped : public std::runtime_error {
  public:
    Job_was_stopped() : std::runtime_error("job stopped") {}
  };

  // The files of a job folder: a copy of the book's master data with the
  // upload file name, its lineage, and a book backup.
  static inline std::u8string const metadata_name = u8"m";
  static inline std::u8string const lineage_name = u8"l";
  static inline std::u8string const proxy_filename = u8"f";

  // All three are kept by reference. Creates nothing on disk.
  Uploader(Ravnbok_user_files& user_files, Parameters const& parameters, General_settings const& settings);
  ~Uploader();
  Uploader(Uploader const&) = delete;
  Uploader& operator=(Uploader const&) = delete;

  // Creates the job folders (a file-system error is thrown) and starts the
  // worker.
  void start();
  // Asks the worker to end once every queued job is sent.
  void conclude();
  // Ends the worker at its next cancel point and waits for it; its error is
  // logged, not thrown.
  void stop();
  // The same, waiting only until `give_up`: false when the worker had not
  // ended by then, which is left running, the authority held.
  bool stop(std::chrono::steady_clock::time_point give_up);
  bool is_started() const { return started_; }
  bool is_configured() const { return parameters_.configured; }
  bool has_concluded() const { return finished_; }

  // Every message so far, oldest first.
  std::queue<std::u8string> pull_error_messages();

  // Queueing a book; the caller holds the book's folder lock for the whole
  // call. Nothing is thrown for a failed job: it is logged, and the book is
  // queued again at a later start.
  void add(Book const& book);
  void add(Book_owner const& owner);
  // At start-up: every book whose current state was never uploaded. The
  // cancel flag, when given, is looked at before each book; once set, the
  // rest is left for a later start.
  void add_books_requiring_upload(std::atomic<bool> const* cancel = nullptr);

  // Clears the upload fields of every book not in use, so that all are sent
  // again. Runs before any uploader exists.
  static void purge_upload_data(Ravnbok_user_files& user_files);

  // Defined by the tests alone, to take the worker's steps one at a time: a
  // nested class reaches the private members.
  class Test_seam;

private:
  void push_error_message(std::u8string const& message);
  void add(Book_owner const& owner, std::filesystem::path const& job_name);
  bool already_queued_for_upload(std::filesystem::path const& job_name) const;
  bool already_processed(std::filesystem::path const& job_name) const;

  // The worker's steps, each on the worker thread.
  void create_folders();
  void try_get_authority();
  bool have_authority() const { return !authority_lock_.is_void(); }
  void cleanup_orphaned_files_in_temp();
  void cleanup_old_version_jobs();
  void cleanup_old_version_jobs_in(std::filesystem::path const& folder);
  void find_server_address();
  bool server_address_found();
  std::filesystem::path get_unfinished_job();
  std::filesystem::path get_queue_job();
  void process_done_folder();
  void transfer(gsl::not_null<TLS_client*> client, std::filesystem::path const& job_folder);
  void upload_processing();
  // Sleeps in steps of 100 ms until the time has passed or `done` holds;
  // the first form ends on the stop or the conclude flag.
  void killable_wait(std::chrono::duration<float> seconds);
  void killable_wait(std::chrono::duration<float> seconds, std::function<bool()> done);

  // At most one pending wake-up of the worker.
  class Wake_up {
  public:
    void release();
    void try_acquire_for(std::chrono::milliseconds timeout);

  private:
    std::mutex mutex_;
    std::condition_variable signal_;
    bool pending_ = false;
  };

  struct Protected_data {
    std::mutex mutex;
    std::string server_target;
    std::string server_port;
    std::queue<std::u8string> messages;
  };

  void run_worker();
  void store_server_address(std::string const& target, std::string const& port);
  TLS_options tls_options() const;
  std::u8string upload_file_name(std::u8string const& book_name) const;
  bool job_is_usable(std::filesystem::path const& job);
  void move_aside(std::filesystem::path const& job, std::string const& reason);
  void move_parked_jobs();

  bool started_ = false;
  Ravnbok_user_files& user_files_;
  std::filesystem::path upload_dir_;
  std::filesystem::path authority_path_;
  std::filesystem::path temp_dir_;
  std::filesystem::path queue_dir_;
  std::filesystem::path unfinished_dir_;
  std::filesystem::path done_dir_;
  std::filesystem::path parked_dir_;
  // Jobs that cannot be read, kept for a look but never sent.
  std::filesystem::path aside_dir_;
  Sentinel authority_lock_;
  std::atomic<bool> stop_ = false;
  std::atomic<bool> conclude_ = false;
  std::thread worker_thread_;
  std::future<void> worker_result_;
  std::atomic<bool> finished_ = true;
  Wake_up wake_up_;
  std::set<std::u8string> uploaded_;
  General_settings const& settings_;
  Parameters const& parameters_;
  Protected_data protected_data_;
};

}  // namespace quorix
