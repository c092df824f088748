#include "lib/shell/gio_launcher.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "common/facility_texts.h"
#include "support/scratch_folder.h"

namespace keyfold {
namespace {

using testing::ScratchFolder;

void write_text(const std::filesystem::path& path, const std::string& text, mode_t mode = 0644) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
  ::chmod(path.c_str(), mode);
}

std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string desktop_entry(const std::string& name, const std::filesystem::path& program, const std::string& type) {
  return "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=\"" + program.string() +
         "\" %f\nMimeType=" + type + ";\n";
}

// A private desktop: handlers installed in a scratch XDG data folder and nothing of the
// machine's own, so the test decides which application GIO finds for each type. GIO reads these
// folders once per process, on its first look-up.
class GioLauncherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto data = scratch_ / "data";
    const auto config = scratch_ / "config";
    ::setenv("XDG_DATA_HOME", data.c_str(), 1);
    ::setenv("XDG_DATA_DIRS", data.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    ::setenv("XDG_CONFIG_DIRS", config.c_str(), 1);
    ::unsetenv("XDG_CURRENT_DESKTOP");
    // No session bus: GIO starts the handler itself instead of asking a bus to.
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);

    // The mail program stand-in writes the arguments it was given, one per line.
    write_text(fake_mail_, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + received_.string() + ".part\"\nmv \"" +
                               received_.string() + ".part\" \"" + received_.string() + "\"\n",
               0755);
    write_text(data / "applications" / "keyfold-fake-mail.desktop",
               desktop_entry("Fake mail", fake_mail_, "message/rfc822"));
    write_text(config / "mimeapps.list",
               "[Default Applications]\nmessage/rfc822=keyfold-fake-mail.desktop\n");
  }

  std::string wait_for_received() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!std::filesystem::exists(received_) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return read_text(received_);
  }

  ScratchFolder scratch_;
  std::filesystem::path fake_mail_ = scratch_ / "fake-mail";
  std::filesystem::path received_ = scratch_ / "received.txt";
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

}  // namespace
}  // namespace keyfold
