/*
 * Tests the PDF document mode. One part is locating the runtime program and script beside the
 * executable. Another is removing NODE_OPTIONS and NODE_PATH from the environment. A third is the
 * POSIX starter's exit codes. The last is run_document_mode driven through fake processes.
 * InstallFolder lays the files out in a scratch folder. FakeStarter records each command and hands
 * out a FakeChild copy of its script, which logs write, close and wait into a shared vector. Tests
 * check that order of calls. DocumentModeWithFakes wires the executable path, the starter, the
 * environment and a fresh input pipe into a DocumentModeSystem.
 */
#include "assistant_document/document_mode.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "assistant_document/pdf_runtime.h"
#include "common/facility_texts.h"
#include "support/scratch_folder.h"

namespace keyfold {
namespace {

namespace fs = std::filesystem;

// A folder laid out like an installation: the executable with the runtime beside it.
class InstallFolder {
 public:
  InstallFolder() {
    fs::create_directories(root_ / "pdf");
    touch(root_ / "keyfold");
    touch(root_ / "keyfold-pdf-node");
    touch(root_ / "pdf" / "document.mjs");
  }

  const fs::path& root() const { return root_; }
  fs::path executable() const { return root_ / "keyfold"; }
  // Each touched file is a regular file holding one byte.
  static void touch(const fs::path& path) { std::ofstream(path) << "x"; }

 private:
  testing::ScratchFolder scratch_;
  // root_ follows scratch_ in declaration order, so the scratch folder exists before its path is
  // taken.
  const fs::path root_ = scratch_.path();
};

TEST(LocatePdfRuntime, NeedsBothRegularFilesBesideTheExecutable) {
  const std::string missing(pdf_runtime_missing_message);
  struct Case {
    const char* name;
    void (*arrange)(const fs::path& root);
    std::string expected;  // empty: found
  };
  // Only regular files count, including ones reached through a link. A folder in either place,
  // even one reached through a link, is reported with the same missing message.
  const Case cases[] = {
      {"both present", [](const fs::path&) {}, ""},
      {"script missing", [](const fs::path& r) { fs::remove(r / "pdf" / "document.mjs"); }, missing},
      {"program missing", [](const fs::path& r) { fs::remove(r / "keyfold-pdf-node"); }, missing},
      {"folder as program",
       [](const fs::path& r) {
         fs::remove(r / "keyfold-pdf-node");
         fs::create_directory(r / "keyfold-pdf-node");
       },
       missing},
      {"link to the script",
       [](const fs::path& r) {
         fs::rename(r / "pdf" / "document.mjs", r / "real.mjs");
         fs::create_symlink(r / "real.mjs", r / "pdf" / "document.mjs");
       },
       ""},
      {"link to a folder as script",
       [](const fs::path& r) {
         fs::remove(r / "pdf" / "document.mjs");
         fs::create_directory(r / "elsewhere");
         fs::create_directory_symlink(r / "elsewhere", r / "pdf" / "document.mjs");
       },
       missing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InstallFolder folder;
    c.arrange(folder.root());
    const auto found = locate_pdf_runtime_beside(folder.executable());
    if (c.expected.empty()) {
      ASSERT_TRUE(found.ok()) << found.error();
      EXPECT_EQ(found->program, folder.root() / "keyfold-pdf-node");
      // The script path is returned as the link's own path, not the path of the file it points to.
      EXPECT_EQ(found->script, folder.root() / "pdf/document.mjs");
    } else {
      ASSERT_FALSE(found.ok());
      EXPECT_EQ(found.error(), c.expected);
    }
  }
}

TEST(LocatePdfRuntime, PassesOnTheExecutablePathFailureAndNeedsAFolder) {
  // A failure to find the executable is passed on verbatim. A bare file name has no parent folder
  // to look in.
  EXPECT_EQ(locate_pdf_runtime_beside(Result<fs::path>(fail("No such file or directory"))).error(),
            "No such file or directory");
  EXPECT_EQ(locate_pdf_runtime_beside(fs::path("keyfold")).error(), "Executable directory unavailable");
}

TEST(RuntimeEnvironment, DropsOnlyTheTwoNodeVariables) {
  // Only entries named exactly NODE_OPTIONS or NODE_PATH before '=' are removed. Longer or shorter
  // names and a bare "NODE_PATH" without '=' stay, and the order of what remains is unchanged.
  const std::vector<std::string> own = {"PATH=/usr/bin", "NODE_OPTIONS=--inspect", "NODE_PATH=/x",
                                        "NODE_PATHS=kept", "XNODE_PATH=kept", "NODE_OPTIONS_X=kept",
                                        "NODE_PATH", "EMPTY="};
  const std::vector<std::string> expected = {"PATH=/usr/bin", "NODE_PATHS=kept", "XNODE_PATH=kept",
                                             "NODE_OPTIONS_X=kept", "NODE_PATH", "EMPTY="};
  EXPECT_EQ(runtime_environment(own), expected);
}

TEST(PosixProcessStarter, PassesExitCodesAndSignalsAsTheShellDoes) {
  struct Case {
    const char* script;
    int expected;
  };
  // Plain exit codes pass through unchanged. A child ended by a signal reports 128 plus the signal
  // number, for example 128 + 15 = 143 for TERM, as a shell reports it.
  const Case cases[] = {{"exit 0", 0}, {"exit 7", 7}, {"exit 255", 255}, {"kill -TERM $$", 128 + 15},
                        {"kill -KILL $$", 128 + 9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    // The command is the program, its arguments and an empty environment. Input is closed before
    // the wait.
    auto child = posix_process_starter().start({"/bin/sh", {"-c", c.script}, {}});
    ASSERT_TRUE(child.ok()) << child.error();
    (*child)->close_input();
    const auto code = (*child)->wait();
    ASSERT_TRUE(code.ok()) << code.error();
    EXPECT_EQ(*code, c.expected);
  }
}

TEST(PosixProcessStarter, ReportsTheSystemTextForAProgramThatCannotStart) {
  const auto missing = posix_process_starter().start({"/nonexistent/keyfold-pdf-node", {}, {}});
  ASSERT_FALSE(missing.ok());
  // A program that cannot be run reports the error of the failed start itself.
  EXPECT_EQ(missing.error(), facility_texts::os_error(ENOENT));
}

// Stand-ins for the runtime's process, to reach the failures a real pipe never shows.
struct FakeChildScript {
  // By default the fake has input, the write succeeds and the wait answers 0. events must point at
  // a log before any method is called.
  bool has_input = true;
  Status write = success();
  Result<int> wait = 0;
  std::vector<std::string>* events = nullptr;
};

class FakeChild final : public ChildProcess {
 public:
  explicit FakeChild(FakeChildScript script) : script_(std::move(script)) {}
  bool has_input() const override { return script_.has_input; }
  Status write_input(std::string_view bytes) override {
    script_.events->push_back("write " + std::string(bytes));
    return script_.write;
  }
  void close_input() override { script_.events->push_back("close"); }
  Result<int> wait() override {
    script_.events->push_back("wait");
    return script_.wait;
  }

 private:
  FakeChildScript script_;
};

class FakeStarter final : public ProcessStarter {
 public:
  FakeChildScript script;
  std::vector<ChildCommand> started;
  Result<std::unique_ptr<ChildProcess>> start(const ChildCommand& command) override {
    started.push_back(command);
    // The script is copied at each start, so changing starter_.script afterwards affects only
    // children started later.
    return std::unique_ptr<ChildProcess>(std::make_unique<FakeChild>(script));
  }
};

class DocumentModeWithFakes : public ::testing::Test {
 protected:
  void SetUp() override {
    refill_input();
    starter_.script.events = &events_;
    system_.executable_path = [this]() -> Result<fs::path> { return folder_.executable(); };
    system_.starter = &starter_;
    // NODE_OPTIONS is included so the tests can show it is dropped before the helper starts.
    system_.environment = {"A=1", "NODE_OPTIONS=x"};
  }
  void TearDown() override { ::close(input_fd_); }

  // A fresh standard input holding the request, for each run of the mode.
  void refill_input() {
    int ends[2];
    // Each run gets its own pipe with the request in it, so cases that run the mode again are not
    // left reading an empty or used-up input.
    ASSERT_EQ(::pipe(ends), 0);
    const std::string request = R"({"b":1,"a":2})";
    ASSERT_EQ(::write(ends[1], request.data(), request.size()), static_cast<ssize_t>(request.size()));
    ::close(ends[1]);
    // The previous read end is closed so that repeated refills do not keep descriptors open.
    if (input_fd_ >= 0) ::close(input_fd_);
    input_fd_ = ends[0];
    system_.input_fd = input_fd_;
  }

  InstallFolder folder_;
  FakeStarter starter_;
  std::vector<std::string> events_;
  DocumentModeSystem system_;
  int input_fd_ = -1;
};

TEST_F(DocumentModeWithFakes, WritesClosesWaitsAndPassesTheCodeOn) {
  starter_.script.wait = 3;
  const auto outcome = run_document_mode(2, system_);
  ASSERT_TRUE(outcome.ok()) << outcome.error();
  EXPECT_EQ(*outcome, 3);
  const std::string executable = folder_.executable().string();
  // The helper receives the request re-written with sorted keys and an added "executable" key. Its
  // input is then closed and the helper waited for. The mode answers the helper's exit code, here
  // 3.
  EXPECT_EQ(events_, (std::vector<std::string>{"write {\"a\":2,\"b\":1,\"executable\":\"" + executable + "\"}",
                                               "close", "wait"}));
  ASSERT_EQ(starter_.started.size(), 1u);
  EXPECT_EQ(starter_.started[0].program, folder_.root() / "keyfold-pdf-node");
  // The helper starts with two flags followed by the script's path. Only A=1 survives from the
  // environment.
  EXPECT_EQ(starter_.started[0].arguments,
            (std::vector<std::string>{"--jitless", "--no-warnings", (folder_.root() / "pdf/document.mjs").string()}));
  EXPECT_EQ(starter_.started[0].environment, (std::vector<std::string>{"A=1"}));
}

TEST_F(DocumentModeWithFakes, FailuresAroundTheRuntime) {
  struct Case {
    const char* name;
    FakeChildScript script;
    std::string expected;
    std::vector<std::string> events;
  };
  const std::string text = "write {\"a\":2,\"b\":1,\"executable\":\"" + folder_.executable().string() + "\"}";
  // With no input pipe, nothing is written, closed or waited for. A failed write still closes the
  // input and waits, and only then reports the write error. A failed wait is reported in place of
  // the write error.
  const Case cases[] = {
      {"no input pipe: not waited for", {false, success(), 0, nullptr}, "Helper stdin unavailable", {}},
      {"write fails: told after the wait",
       {true, fail("Broken pipe"), 0, nullptr},
       "Broken pipe",
       {text, "close", "wait"}},
      {"wait fails: the write's failure is not told",
       {true, fail("Broken pipe"), fail("No child processes"), nullptr},
       "No child processes",
       {text, "close", "wait"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    events_.clear();
    refill_input();
    starter_.script = c.script;
    // Assigning the case's script cleared events to null, so the log is set again.
    starter_.script.events = &events_;
    const auto outcome = run_document_mode(2, system_);
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.error(), c.expected);
    EXPECT_EQ(events_, c.events);
  }
}

TEST_F(DocumentModeWithFakes, StartFailureNamesTheHelper) {
  class RefusingStarter final : public ProcessStarter {
   public:
    Result<std::unique_ptr<ChildProcess>> start(const ChildCommand&) override {
      // A start failure is reported with a prefix that names the helper.
      return fail(facility_texts::os_error(EACCES));
    }
  } refusing;
  system_.starter = &refusing;
  EXPECT_EQ(run_document_mode(2, system_).error(),
            "Could not start bundled PDF helper: " + facility_texts::os_error(EACCES));
}

}  // namespace
}  // namespace keyfold
