// keyfold-bridge: the desktop's command bridge without a window, for tests and the interface's
// page tests. It runs the desktop's setup step (the data folder comes from the environment),
// then answers JSON lines on standard input with JSON lines on standard output:
//
//   {"cmd": NAME, "args": {...}}   -> {"ok":true,"value":V} or {"ok":false,"error":"..."},
//                                     exactly what the page gets, plus "shown" (the dialogs the
//                                     command showed) and "launched" (the files it opened) when
//                                     there are any
//   {"dialogs": [ANSWER, ...]}     -> {"ok":true}; queues answers for the next dialogs: a path
//                                     string, null (cancel), true or false (message box), or
//                                     {"hold":true}, which keeps the dialog that takes it open
//                                     until the next answer is queued
//   {"launcherFailure": TEXT|null} -> {"ok":true}; later launches fail with TEXT (or succeed)
//
// A request may carry "id" (any JSON value), which its reply echoes. Main-thread commands are
// answered in order. A task command without "id" is awaited before the next line is read; with
// "id" it runs on its own thread and its reply comes when it ends, possibly after later replies.
// At the end of the input, held dialogs are cancelled and running tasks awaited.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <future>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/allocator_tuning.h"
#include "common/facility_texts.h"
#include "common/folders.h"
#include "common/json.h"
#include "common/process_signals.h"
#include "lib/bridge/bridge_arguments.h"
#include "lib/bridge/command_call.h"
#include "lib/bridge/command_reply.h"
#include "lib/bridge/command_table.h"
#include "lib/bridge/invoke_handler.h"
#include "lib/bridge/reply_envelope.h"
#include "lib/host/launcher.h"
#include "lib/host/scripted_dialogs.h"
#include "lib/host/setup_app.h"
#include "lib/bridge/task_runner.h"

namespace keyfold {
namespace {

// Standard input a line at a time, read in large blocks: a request carrying a PDF is a line of
// several megabytes, which a character stream copies again each time its line grows.
class LineReader {
 public:
  // The next line without its line feed; false at the end of the input (a last line without a
  // line feed still counts) or on a read failure.
  bool next(std::string& line) {
    for (;;) {
      if (const std::size_t end = pending_.find('\n', scanned_); end != std::string::npos) {
        line.assign(pending_, start_, end - start_);
        start_ = scanned_ = end + 1;
        return true;
      }
      pending_.erase(0, start_);
      start_ = 0;
      scanned_ = pending_.size();
      if (!read_more()) {
        if (pending_.empty()) return false;
        line = std::move(pending_);
        pending_.clear();
        scanned_ = 0;
        return true;
      }
    }
  }

 private:
  bool read_more() {
    ssize_t got = 0;
    do {
      got = ::read(STDIN_FILENO, block_.data(), block_.size());
    } while (got < 0 && errno == EINTR);
    if (got <= 0) return false;
    pending_.append(block_.data(), static_cast<std::size_t>(got));
    return true;
  }

  std::vector<char> block_ = std::vector<char>(1 << 20);
  std::string pending_;
  std::size_t start_ = 0;    // where the next line starts
  std::size_t scanned_ = 0;  // no line feed before this
};

class ReplyWriter {
 public:
  // One line: an envelope ({"ok":...}) with `added` (members, each led by a comma) before its
  // closing brace. Written in pieces: the envelope, tens of megabytes for some commands, is
  // neither copied nor grown, and writing asks for no memory.
  void write(std::string_view envelope, std::initializer_list<std::string_view> added = {}) {
    std::lock_guard lock(mutex_);
    if (added.size() == 0) {
      std::fwrite(envelope.data(), 1, envelope.size(), stdout);
    } else {
      std::fwrite(envelope.data(), 1, envelope.size() - 1, stdout);
      for (const std::string_view piece : added) std::fwrite(piece.data(), 1, piece.size(), stdout);
      std::fputc('}', stdout);
    }
    std::fputc('\n', stdout);
    std::fflush(stdout);
  }

 private:
  std::mutex mutex_;
};

// The bridge's own keys are written as text, keys in byte order as the canonical writer puts
// them: a JSON value that runs out of memory half-built may need memory again to be destroyed.
void append_member(std::string& out, std::string_view key, std::string_view value, bool first = false) {
  if (!first) out += ',';
  append_json_string(out, key);
  out += ':';
  append_json_string(out, value);
}

std::string shown_to_json(const std::vector<ShownDialog>& shown) {
  std::string list = "[";
  for (const ShownDialog& dialog : shown) {
    if (list.size() > 1) list += ',';
    list += "{\"filters\":[";
    for (const FileFilter& filter : dialog.filters) {
      if (list.back() != '[') list += ',';
      list += '{';
      append_member(list, "extension", filter.extension, true);
      append_member(list, "name", filter.name);
      list += '}';
    }
    list += ']';
    append_member(list, "kind", shown_dialog_kind_name(dialog.kind));
    append_member(list, "message", dialog.message);
    append_member(list, "proposedName", dialog.proposed_name);
    append_member(list, "title", dialog.title);
    list += '}';
  }
  return list + ']';
}

std::string launches_to_json(const std::vector<RecordingLauncher::Launch>& launches) {
  std::string list = "[";
  for (const auto& launch : launches) {
    if (list.size() > 1) list += ',';
    list += '{';
    append_member(list, "contentType", launch.content_type, true);
    append_member(list, "file", launch.file.native());
    list += '}';
  }
  return list + ']';
}

// The bridge's own members for a reply, each led by a comma: the request's id and what the
// command showed and launched, those it has.
std::string bridge_members(const std::optional<std::string>& id_json, const std::vector<ShownDialog>& shown = {},
                           const std::vector<RecordingLauncher::Launch>& launches = {}) {
  std::string members;
  if (id_json) members += ",\"id\":" + *id_json;
  if (!shown.empty()) members += ",\"shown\":" + shown_to_json(shown);
  if (!launches.empty()) members += ",\"launched\":" + launches_to_json(launches);
  return members;
}

Result<DialogAnswer> read_dialog_answer(const Json& value) {
  if (value.is_null()) return DialogAnswer{DialogCancel{}};
  if (value.is_string()) return DialogAnswer{std::filesystem::path(value.get<std::string>())};
  if (value.is_boolean()) return DialogAnswer{value.get<bool>()};
  if (value.is_object() && value.size() == 1 && value.contains("hold") && value["hold"] == true) {
    return DialogAnswer{DialogHold{}};
  }
  return fail("A dialog answer is a path, null, true, false or {\"hold\":true}: " + write_json(value));
}

class Bridge {
 public:
  explicit Bridge(std::shared_ptr<DatabaseState> database) {
    context_.database = std::move(database);
    context_.dialogs = dialogs_;
    context_.tasks = &tasks_;
  }

  void run() {
    std::string line;
    LineReader input;
    while (input.next(line)) {
      if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
      handle_line(line);
    }
    dialogs_->close();
    tasks_.wait_until_idle();
  }

 private:
  // A line that cannot be handled for want of memory is answered all the same, and the next
  // line is read: as the window goes on after a command that ran out.
  void handle_line(const std::string& line) {
    try {
      handle_line_unguarded(line);
    } catch (...) {
      writer_.write(prepared_failure_envelope().text());
    }
  }

  void handle_line_unguarded(const std::string& line) {
    Result<BridgeMessage> parsed = read_bridge_message(line);
    if (!parsed) return writer_.write(encode_failure(parsed.error()));
    const Json& request = parsed.value().message;
    if (!request.is_object()) return writer_.write(encode_failure("A request is one JSON object."));
    std::optional<std::string> id;
    if (auto found = request.find("id"); found != request.end()) id = write_json(*found);

    if (auto found = request.find("dialogs"); found != request.end()) {
      return writer_.write(queue_dialogs(*found), {bridge_members(id)});
    }
    if (auto found = request.find("launcherFailure"); found != request.end()) {
      return writer_.write(set_launcher_failure(*found), {bridge_members(id)});
    }
    auto command = request.find("cmd");
    if (command == request.end() || !command->is_string()) {
      return writer_.write(encode_failure("A request names its command under \"cmd\"."), {bridge_members(id)});
    }
    const std::string name = command->get<std::string>();
    dispatch(name, std::move(parsed.value().arguments), id);
  }

  std::string queue_dialogs(const Json& answers) {
    if (!answers.is_array()) return encode_failure("\"dialogs\" holds an array of answers.");
    std::vector<DialogAnswer> read;
    for (const Json& answer : answers) {
      Result<DialogAnswer> one = read_dialog_answer(answer);
      if (!one) return encode_failure(one.error());
      read.push_back(std::move(one).value());
    }
    for (DialogAnswer& answer : read) dialogs_->queue_answer(std::move(answer));
    return "{\"ok\":true}";
  }

  std::string set_launcher_failure(const Json& value) {
    if (!value.is_null() && !value.is_string()) return encode_failure("\"launcherFailure\" is a text or null.");
    std::lock_guard lock(mutex_);
    launcher_failure_ = value.is_null() ? std::nullopt : std::optional<std::string>(value.get<std::string>());
    return "{\"ok\":true}";
  }

  void dispatch(const std::string& name, BridgeArguments arguments, const std::optional<std::string>& id) {
    // Each request gets its own recorders, so that a reply lists only its own dialogs and launches.
    auto dialogs = std::make_shared<RecordingDialogs>(*dialogs_);
    auto launcher = std::make_shared<RecordingLauncher>();
    {
      std::lock_guard lock(mutex_);
      if (launcher_failure_) launcher->fail_with(*launcher_failure_);
    }
    CommandContext context = context_;
    context.dialogs = dialogs;
    context.launcher = launcher;

    const CommandDefinition* row = find_command(name);
    const bool awaited = row != nullptr && row->runs == CommandRuns::task && !id;
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    ReplyCallback reply = [this, id, dialogs, launcher, done](ReplyEnvelope envelope) {
      try {
        writer_.write(envelope.text(), {bridge_members(id, dialogs->shown(), launcher->launches())});
      } catch (...) {
        // Out of memory listing the members: the envelope with its id, which needs none.
        if (id) {
          writer_.write(envelope.text(), {",\"id\":", *id});
        } else {
          writer_.write(envelope.text());
        }
      }
      done->set_value();
    };
    if (!invoke_handler(context, name, std::move(arguments), std::move(reply))) {
      writer_.write(encode_failure(facility_texts::command_not_found(name)), {bridge_members(id)});
      return;
    }
    if (awaited) finished.wait();
  }

  // Declared first so that they outlive the task runner, which awaits the tasks using them.
  ReplyWriter writer_;
  std::mutex mutex_;
  std::optional<std::string> launcher_failure_;
  std::shared_ptr<ScriptedDialogs> dialogs_ = std::make_shared<ScriptedDialogs>();
  TaskRunner tasks_;
  CommandContext context_;
};

}  // namespace
}  // namespace keyfold

int main() {
  using namespace keyfold;
  defuse_broken_pipe_signal();
  defuse_file_size_limit_signal();  // as the window does
  // A request or reply carrying a PDF is megabytes long: through a pipe of the default 64 KiB
  // it crosses in hundreds of turns between the two processes. Larger pipes where allowed.
  for (const int fd : {STDIN_FILENO, STDOUT_FILENO}) (void)::fcntl(fd, F_SETPIPE_SZ, 1 << 20);
  keep_freed_memory_for_reuse();
  const EnvironmentLookup environment = process_environment();
  Result<std::shared_ptr<DatabaseState>> state = setup_app([&] { return resolve_data_folder(environment); });
  if (!state) {
    std::fprintf(stderr, "keyfold-bridge: %s\n", state.error().c_str());
    return 101;
  }
  Bridge bridge(std::move(state).value());
  bridge.run();
  return 0;
}
