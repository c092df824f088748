/*
 * Starts a child program with posix_spawn and wraps it as a ChildProcess. start builds a
 * close-on-exec pipe, a spawn attribute set and a file-action list, each held by a small owner
 * that releases it on every return. It then spawns the program with the pipe's read end as
 * descriptor 0. The parent keeps only the write end, which it hands to PosixChild; PosixChild
 * writes through it, closes it and reaps the child with waitpid. Close the input before waiting,
 * because a child that reads its input to the end sees that end only once the write end is closed.
 */
#include "assistant_document/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "common/facility_texts.h"

namespace keyfold {
namespace {

class PosixChild final : public ChildProcess {
 public:
  PosixChild(pid_t pid, int input_fd) : pid_(pid), input_fd_(input_fd) {}
  PosixChild(const PosixChild&) = delete;
  PosixChild& operator=(const PosixChild&) = delete;
  ~PosixChild() override { close_input(); }

  bool has_input() const override { return input_fd_ >= 0; }

  // Loops because a pipe write may take only part of the bytes. EINTR retries the same call; any
  // other error ends the loop, and bytes already written stay written.
  Status write_input(std::string_view bytes) override {
    if (input_fd_ < 0) return fail(facility_texts::os_error(EBADF));
    while (!bytes.empty()) {
      const ssize_t written = ::write(input_fd_, bytes.data(), bytes.size());
      if (written < 0) {
        if (errno == EINTR) continue;
        return fail(facility_texts::os_error(errno));
      }
      bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return success();
  }

  // Setting -1 makes a second call, including the destructor's, do nothing.
  void close_input() override {
    if (input_fd_ >= 0) ::close(input_fd_);
    input_fd_ = -1;
  }

  // EINTR restarts the wait; any other return that is not the child's pid becomes an error text,
  // with ECHILD when no errno applies.
  Result<int> wait() override {
    int status = 0;
    for (;;) {
      const pid_t ended = ::waitpid(pid_, &status, 0);
      if (ended == pid_) return exit_code_of_wait_status(status);
      if (ended < 0 && errno == EINTR) continue;
      return fail(facility_texts::os_error(ended < 0 ? errno : ECHILD));
    }
  }

 private:
  pid_t pid_;
  int input_fd_;
};

// posix_spawn's attribute and file-action objects, released on every path.
struct SpawnSetup {
  posix_spawnattr_t attributes{};
  posix_spawn_file_actions_t actions{};
  // Each flag is set only after its init succeeded, so the destructor never destroys an object
  // that was not initialized.
  bool attributes_ready = false;
  bool actions_ready = false;
  SpawnSetup() = default;
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
  ~SpawnSetup() {
    if (attributes_ready) posix_spawnattr_destroy(&attributes);
    if (actions_ready) posix_spawn_file_actions_destroy(&actions);
  }
};

struct Pipe {
  int read_end = -1;
  int write_end = -1;
  Pipe() = default;
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  ~Pipe() {
    if (read_end >= 0) ::close(read_end);
    if (write_end >= 0) ::close(write_end);
  }
};

class PosixProcessStarter final : public ProcessStarter {
 public:
  Result<std::unique_ptr<ChildProcess>> start(const ChildCommand& command) override {
    // Both ends are close-on-exec: the child keeps only its copy on descriptor 0, so it sees
    // the end of its input as soon as this process closes the writing end.
    Pipe pipe;
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return fail(facility_texts::os_error(errno));
    pipe.read_end = ends[0];
    pipe.write_end = ends[1];

    SpawnSetup setup;
    int error = posix_spawnattr_init(&setup.attributes);
    if (error != 0) return fail(facility_texts::os_error(error));
    setup.attributes_ready = true;
    error = posix_spawn_file_actions_init(&setup.actions);
    if (error != 0) return fail(facility_texts::os_error(error));
    setup.actions_ready = true;

    sigset_t default_signals;
    sigemptyset(&default_signals);
    sigaddset(&default_signals, SIGPIPE);
    sigaddset(&default_signals, SIGXFSZ);
    sigset_t empty_mask;
    sigemptyset(&empty_mask);
    error = posix_spawnattr_setsigdefault(&setup.attributes, &default_signals);
    // Each call runs only while the earlier ones succeeded, so the first error code is the one
    // reported. The default and mask settings take effect only with their flags set.
    if (error == 0) error = posix_spawnattr_setsigmask(&setup.attributes, &empty_mask);
    if (error == 0) {
      error = posix_spawnattr_setflags(&setup.attributes,
                                       static_cast<short>(POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK));
    }
    if (error == 0) error = posix_spawn_file_actions_adddup2(&setup.actions, pipe.read_end, STDIN_FILENO);
    if (error != 0) return fail(facility_texts::os_error(error));

    std::vector<std::string> argument_texts;
    argument_texts.reserve(command.arguments.size() + 1);
    // argv[0] is the program's own path text. argument_texts must outlive posix_spawn, because
    // argv points into its strings.
    argument_texts.push_back(command.program.string());
    argument_texts.insert(argument_texts.end(), command.arguments.begin(), command.arguments.end());
    std::vector<char*> argv;
    for (std::string& text : argument_texts) argv.push_back(text.data());
    argv.push_back(nullptr);
    // Copied because envp needs non-const char pointers.
    std::vector<std::string> environment_texts = command.environment;
    std::vector<char*> envp;
    for (std::string& text : environment_texts) envp.push_back(text.data());
    envp.push_back(nullptr);

    // A caller that ignores SIGCHLD passes that on, and the system then reaps the child itself:
    // waitpid would fail with ECHILD and lose the runtime's exit code.
    ::signal(SIGCHLD, SIG_DFL);
    pid_t pid = 0;
    error = posix_spawn(&pid, command.program.c_str(), &setup.actions, &setup.attributes, argv.data(),
                        envp.data());
    if (error != 0) return fail(facility_texts::os_error(error));

    // The write end moves into the child object and is cleared in Pipe so that Pipe's destructor
    // leaves it open. Pipe still closes the read end, which leaves the child's descriptor 0 as the
    // only reader.
    auto child = std::make_unique<PosixChild>(pid, pipe.write_end);
    pipe.write_end = -1;
    return std::unique_ptr<ChildProcess>(std::move(child));
  }
};

}  // namespace

ProcessStarter& posix_process_starter() {
  // One starter for the whole process, built on the first call.
  static PosixProcessStarter starter;
  return starter;
}

int exit_code_of_wait_status(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // Example: a child killed by signal 9 gives 137 and exit(3) gives 3; a status that is neither,
  // such as a stop, gives 1.
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return 1;
}

}  // namespace keyfold
