#include "lib/shell/gio_launcher.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "common/facility_texts.h"
#include "common/process_signals.h"
#include "lib/commands/email_draft.h"
#include "support/files.h"
#include "support/fixed_clock.h"
#include "support/scratch_folder.h"

namespace keyfold {
namespace {

using testing::ScratchFolder;

void write_text(const std::filesystem::path& path, const std::string& text, mode_t mode = 0644) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
  ::chmod(path.c_str(), mode);
}

std::string desktop_entry(const std::string& name, const std::filesystem::path& program, const std::string& type) {
  return "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=\"" + program.string() +
         "\" %f\nMimeType=" + type + ";\n";
}

// A private desktop: handlers installed in a scratch XDG data folder and nothing of the
// machine's own, so the test decides which application GIO finds for each type. GIO reads these
// folders once per process, on its first look-up, so the suite shares one of them.
class GioLauncherTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    desktop_ = new ScratchFolder();
    const auto data = *desktop_ / "data";
    const auto config = *desktop_ / "config";
    ::setenv("XDG_DATA_HOME", data.c_str(), 1);
    ::setenv("XDG_DATA_DIRS", data.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    ::setenv("XDG_CONFIG_DIRS", config.c_str(), 1);
    ::unsetenv("XDG_CURRENT_DESKTOP");
    // No session bus: GIO starts the handler itself instead of asking a bus to.
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);

    // The mail program stand-in writes the signals it started with ignored (its SigIgn line),
    // then the arguments it was given, one per line.
    const auto received = received_path();
    write_text(*desktop_ / "fake-mail",
               "#!/bin/sh\ngrep '^SigIgn:' /proc/$$/status > \"" + signals_path().string() +
                   "\"\nprintf '%s\\n' \"$@\" > \"" + received.string() + ".part\"\nmv \"" +
                   received.string() + ".part\" \"" + received.string() + "\"\n",
               0755);
    write_text(data / "applications" / "keyfold-fake-mail.desktop",
               desktop_entry("Fake mail", *desktop_ / "fake-mail", "message/rfc822"));
    write_text(config / "mimeapps.list", "[Default Applications]\nmessage/rfc822=keyfold-fake-mail.desktop\n");
  }
  static void TearDownTestSuite() {
    delete desktop_;
    desktop_ = nullptr;
  }
  static std::filesystem::path received_path() { return *desktop_ / "received.txt"; }
  static std::filesystem::path signals_path() { return *desktop_ / "signals.txt"; }

  void SetUp() override { std::filesystem::remove(received_path()); }

  static std::string wait_for_received() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!std::filesystem::exists(received_path()) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return testing::read_file(received_path());
  }

  static inline ScratchFolder* desktop_ = nullptr;
  ScratchFolder scratch_;
};

TEST_F(GioLauncherTest, DefaultHandlerReceivesThePathAsOneArgument) {
  GioLauncher launcher;

  // A name that a shell would split or expand reaches the handler as one plain argument.
  const auto draft = scratch_ / "local folder" / "draft $(touch pwned) 'x'.eml";
  write_text(draft, "To: \r\n");
  const Status opened = launcher.open_with_default_application(draft, "message/rfc822");
  ASSERT_TRUE(opened.ok()) << opened.error();
  EXPECT_EQ(wait_for_received(), draft.string() + "\n");
  EXPECT_FALSE(std::filesystem::exists(scratch_ / "local folder" / "pwned"));
  EXPECT_FALSE(std::filesystem::exists("pwned"));

  // A type without a handler (no mail program installed) answers the launcher's text.
  const Status unhandled = launcher.open_with_default_application(draft, "application/x-keyfold-unhandled");
  ASSERT_FALSE(unhandled.ok());
  EXPECT_EQ(unhandled.error(), facility_texts::launcher_no_default_application);
}

TEST_F(GioLauncherTest, EmailDraftReachesTheDefaultMailProgram) {
  const testing::FixedClock clock(std::uint64_t{1700000000000000001u});
  const std::string state_home = (scratch_ / "state").string();
  const EnvironmentLookup environment = [&](std::string_view name) -> std::optional<std::string> {
    if (name == "XDG_STATE_HOME") return state_home;
    return std::nullopt;
  };
  GioLauncher launcher;
  const std::vector<std::uint8_t> pdf = {'%', 'P', 'D', 'F', '-', '1', '.', '7'};

  Result<std::filesystem::path> draft =
      email_pdf(pdf, "voucher-7.pdf", "guest@example.com", EmailDraftPlatform{environment, clock, launcher});
  ASSERT_TRUE(draft.ok()) << draft.error();
  EXPECT_EQ(*draft, scratch_ / "state" / "app.keyfold.Keyfold" / "draft-1700000000000000001.eml");
  EXPECT_EQ(wait_for_received(), draft->string() + "\n");
  EXPECT_EQ(testing::read_file(*draft), compose_email_draft(pdf, "voucher-7.pdf", "guest@example.com"));
}

TEST_F(GioLauncherTest, ProgramStartsWithDefaultSignalActions) {
  // The window defuses these at start-up; the program it opens a draft with must not inherit
  // that: a mail program that ignores SIGPIPE or SIGXFSZ behaves unlike its own default.
  defuse_broken_pipe_signal();
  defuse_file_size_limit_signal();
  GioLauncher launcher;
  const auto draft = scratch_ / "draft.eml";
  write_text(draft, "To: \r\n");
  const Status opened = launcher.open_with_default_application(draft, "message/rfc822");
  ASSERT_TRUE(opened.ok()) << opened.error();
  ASSERT_EQ(wait_for_received(), draft.string() + "\n");

  const std::string line = testing::read_file(signals_path());
  ASSERT_TRUE(line.starts_with("SigIgn:")) << line;
  const unsigned long long ignored = std::stoull(line.substr(7), nullptr, 16);
  for (const int signal_number : {SIGPIPE, SIGXFSZ}) {
    EXPECT_EQ(ignored & (1ULL << (signal_number - 1)), 0U) << "signal " << signal_number << " ignored: " << line;
  }
}

}  // namespace
}  // namespace keyfold
