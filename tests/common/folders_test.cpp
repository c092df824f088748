/*
 * Tests how the data, local and desktop folders are found from an environment given as a lookup
 * function, so each case supplies its own variables without touching the process. The data and
 * local folders use XDG_DATA_HOME and XDG_STATE_HOME when these are absolute. Otherwise they use
 * HOME's .local/share and .local/state, with the application identifier appended. The desktop
 * comes from XDG_DESKTOP_DIR in user-dirs.dirs under the config home, or else HOME/Desktop.
 */
#include "common/folders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "build_info.h"
#include "support/scratch_folder.h"

namespace keyfold {
namespace {

namespace fs = std::filesystem;
using Environment = std::map<std::string, std::string, std::less<>>;

// The lookup owns its map. std::less<> lets find take the string_view directly, and a missing name
// gives nullopt.
EnvironmentLookup scripted(Environment variables) {
  return [variables = std::move(variables)](std::string_view name) -> std::optional<std::string> {
    const auto it = variables.find(name);
    if (it == variables.end()) return std::nullopt;
    return it->second;
  };
}

const std::string app = build_info::app_identifier;

TEST(ResolveFolders, FollowTheBaseDirectoryVariablesThenHome) {
  struct Case {
    Environment environment;
    std::optional<fs::path> data;
    std::optional<fs::path> local;
  };
  const std::vector<Case> cases = {
      {{{"HOME", "/home/ana"}}, "/home/ana/.local/share/" + app, "/home/ana/.local/state/" + app},
      {{{"HOME", "/home/ana"}, {"XDG_DATA_HOME", "/data"}, {"XDG_STATE_HOME", "/state"}},
       "/data/" + app, "/state/" + app},
      // Relative or empty base variables are ignored.
      {{{"HOME", "/home/ana"}, {"XDG_DATA_HOME", "data"}, {"XDG_STATE_HOME", ""}},
       "/home/ana/.local/share/" + app, "/home/ana/.local/state/" + app},
      // Without an absolute HOME only the base variables help.
      {{{"XDG_DATA_HOME", "/data"}}, "/data/" + app, std::nullopt},
      {{{"HOME", "home/ana"}}, std::nullopt, std::nullopt},
      {{{"HOME", ""}}, std::nullopt, std::nullopt},
      {{}, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    const EnvironmentLookup environment = scripted(c.environment);
    EXPECT_EQ(resolve_data_folder(environment), c.data);
    EXPECT_EQ(resolve_local_folder(environment), c.local);
  }
}

// Each test gets home/.config under a scratch root, so the default config location exists and is
// empty.
class DesktopFolder : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directories(root_ / "home" / ".config"); }

  fs::path home() const { return root_ / "home"; }
  // The file is overwritten on every call, so each case in a loop sees only its own content.
  void write_user_dirs(const fs::path& config, const std::string& content) const {
    fs::create_directories(config);
    std::ofstream(config / "user-dirs.dirs") << content;
  }

  testing::ScratchFolder scratch_;
  const fs::path root_ = scratch_.path();
};

TEST_F(DesktopFolder, ReadsTheUserDirsFileWithHomeExpanded) {
  struct Case {
    std::string content;
    std::string expected;  // "~" stands for HOME
  };
  // These cases accept spaces around "=", let a later line win, unescape quotes, and turn a bare
  // $HOME into the home folder itself.
  const std::vector<Case> cases = {
      {"XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n", "~/Schreibtisch"},
      {"# comment\nXDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n  XDG_DESKTOP_DIR = \"/srv/desk\"\n", "/srv/desk"},
      {"XDG_DESKTOP_DIR=\"$HOME\"\n", "~"},
      {"XDG_DESKTOP_DIR=\"$HOME/My \\\"Desk\\\"\"", "~/My \"Desk\""},
      {"XDG_DESKTOP_DIR=\"/first\"\nXDG_DESKTOP_DIR=\"/second\"\n", "/second"},
      // Values that are neither absolute nor under $HOME, or are malformed, are ignored.
      {"XDG_DESKTOP_DIR=\"Desk\"\n", "~/Desktop"},
      {"XDG_DESKTOP_DIR=\"$HOMEX/Desk\"\n", "~/Desktop"},
      {"XDG_DESKTOP_DIR=/srv/desk\n", "~/Desktop"},
      {"XDG_DESKTOP_DIR=\"/srv/desk\n", "~/Desktop"},
      {"#XDG_DESKTOP_DIR=\"/srv/desk\"\n", "~/Desktop"},
      {"XDG_DESKTOP_DIRS=\"/srv/desk\"\n", "~/Desktop"},
      {"", "~/Desktop"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    write_user_dirs(home() / ".config", c.content);
    // A leading "~" is replaced by the scratch home, so "~/Desktop" becomes that home followed by
    // "/Desktop".
    const fs::path expected =
        c.expected.front() == '~' ? fs::path(home().string() + c.expected.substr(1)) : fs::path(c.expected);
    EXPECT_EQ(resolve_desktop_folder(scripted({{"HOME", home().string()}})), expected);
  }
}

TEST_F(DesktopFolder, UsesXdgConfigHomeAndFallsBackToHomeDesktop) {
  write_user_dirs(root_ / "config", "XDG_DESKTOP_DIR=\"$HOME/FromConfigHome\"\n");
  write_user_dirs(home() / ".config", "XDG_DESKTOP_DIR=\"$HOME/FromDotConfig\"\n");
  const std::string h = home().string();

  // An absolute XDG_CONFIG_HOME wins over ~/.config, and a relative one is ignored. An absolute
  // one that holds no file falls back to HOME/Desktop, not to ~/.config.
  EXPECT_EQ(resolve_desktop_folder(scripted({{"HOME", h}, {"XDG_CONFIG_HOME", (root_ / "config").string()}})),
            home() / "FromConfigHome");
  EXPECT_EQ(resolve_desktop_folder(scripted({{"HOME", h}, {"XDG_CONFIG_HOME", "relative"}})),
            home() / "FromDotConfig");
  EXPECT_EQ(resolve_desktop_folder(scripted({{"HOME", h}, {"XDG_CONFIG_HOME", (root_ / "none").string()}})),
            home() / "Desktop");

  // Without HOME a "$HOME" value cannot be used, an absolute one can.
  EXPECT_EQ(resolve_desktop_folder(scripted({{"XDG_CONFIG_HOME", (root_ / "config").string()}})), std::nullopt);
  // An absolute desktop value needs no HOME, unlike one starting with $HOME.
  write_user_dirs(root_ / "config", "XDG_DESKTOP_DIR=\"/srv/desk\"\n");
  EXPECT_EQ(resolve_desktop_folder(scripted({{"XDG_CONFIG_HOME", (root_ / "config").string()}})),
            fs::path("/srv/desk"));
  EXPECT_EQ(resolve_desktop_folder(scripted({})), std::nullopt);
}

TEST_F(DesktopFolder, IgnoresAUserDirsThatIsNoRegularFile) {
  // A FIFO would block a plain read forever; a folder cannot be read.
  fs::create_directories(root_ / "fifo");
  ASSERT_EQ(mkfifo((root_ / "fifo" / "user-dirs.dirs").c_str(), 0600), 0);
  fs::create_directories(root_ / "dir" / "user-dirs.dirs");
  for (const char* config : {"fifo", "dir"}) {
    EXPECT_EQ(resolve_desktop_folder(scripted({{"HOME", home().string()}, {"XDG_CONFIG_HOME", (root_ / config).string()}})),
              home() / "Desktop");
  }
}

// Only this test uses the real environment. It sets and removes its own variables, and the value
// with a space comes back unchanged.
TEST(ProcessEnvironment, ReadsTheRealEnvironment) {
  ASSERT_EQ(setenv("KEYFOLD_FOLDERS_TEST", "/x y", 1), 0);
  ASSERT_EQ(unsetenv("KEYFOLD_FOLDERS_TEST_UNSET"), 0);
  const EnvironmentLookup environment = process_environment();
  EXPECT_EQ(environment("KEYFOLD_FOLDERS_TEST"), "/x y");
  EXPECT_EQ(environment("KEYFOLD_FOLDERS_TEST_UNSET"), std::nullopt);
  unsetenv("KEYFOLD_FOLDERS_TEST");
}

}  // namespace
}  // namespace keyfold
