// Ctrl+S's picture: where it goes, its name, and the file read back.
#include "platform/window/picture_saving.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/png/indexed_png.h"
#include "support/png_reader.h"

namespace {

namespace fs = std::filesystem;

// HOME points at a scratch folder and XDG_CONFIG_HOME is unset for each test, so the search for a
// pictures folder sees neither the real home nor its settings. The process id in the folder's name
// keeps test processes that run at once apart.
class PictureSaving : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = fs::temp_directory_path() / ("lissajous-saving-" + std::to_string(getpid()));
    fs::create_directories(home_);
    keep("HOME", home_.string());
    keep("XDG_CONFIG_HOME", "");
  }
  void TearDown() override {
    // Values go back in the order they were recorded, so a variable should pass through keep()
    // once per test: a second entry would hold the test's own value and win.
    for (const auto& [name, value] : saved_)
      if (value)
        setenv(name.c_str(), value->c_str(), 1);
      else
        unsetenv(name.c_str());
    fs::remove_all(home_);
  }
  // Notes the old value before changing it, as a copy because setenv may invalidate what getenv
  // returned; nullopt marks a variable that was not set. An empty value unsets the variable.
  void keep(const std::string& name, const std::string& value) {
    const char* old = std::getenv(name.c_str());
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    if (value.empty())
      unsetenv(name.c_str());
    else
      setenv(name.c_str(), value.c_str(), 1);
  }
  void userDirs(const fs::path& config, const std::string& line) {
    fs::create_directories(config);
    // The temporary stream truncates the file and closes it at the end of the statement, so the
    // next picturesFolder() finds just this text. $HOME stays literal, for the reader of the file
    // to expand.
    std::ofstream(config / "user-dirs.dirs") << "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                                             << line << "\n";
  }
  fs::path home_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(PictureSaving, ThePicturesFolderIsXdgsElsePicturesElseHere) {
  EXPECT_EQ(platform::png::picturesFolder(), ".");
  fs::create_directories(home_ / "Pictures");
  EXPECT_EQ(platform::png::picturesFolder(), (home_ / "Pictures").string());
  // Named but missing, or the home folder itself (XDG's "none"): passed over.
  userDirs(home_ / ".config", "XDG_PICTURES_DIR=\"$HOME/Bilder\"");
  EXPECT_EQ(platform::png::picturesFolder(), (home_ / "Pictures").string());
  userDirs(home_ / ".config", "XDG_PICTURES_DIR=\"$HOME/\"");
  EXPECT_EQ(platform::png::picturesFolder(), (home_ / "Pictures").string());
  fs::create_directories(home_ / "Bilder");
  userDirs(home_ / ".config", "XDG_PICTURES_DIR=\"$HOME/Bilder\"");
  EXPECT_EQ(platform::png::picturesFolder(), (home_ / "Bilder").string());
  // An absolute path, in a configuration folder of the user's choice.
  fs::create_directories(home_ / "elsewhere" / "shots");
  userDirs(home_ / "config", "XDG_PICTURES_DIR=\"" + (home_ / "elsewhere" / "shots").string() + "\"");
  // Set directly, since SetUp has already recorded the original. The file under .config still
  // names Bilder, so the result also shows which configuration folder wins.
  setenv("XDG_CONFIG_HOME", (home_ / "config").c_str(), 1);
  EXPECT_EQ(platform::png::picturesFolder(), (home_ / "elsewhere" / "shots").string());
}

TEST_F(PictureSaving, TheTextScreenIsSavedAsShownWithItsSixteenColours) {
  keep("TZ", "UTC");
  // The expected names are in UTC; tzset makes the C library take in the new TZ before the time is
  // converted.
  tzset();
  const std::time_t when = 1798268280;  // 2026-12-26 06:58:00 UTC
  EXPECT_EQ(platform::png::pictureFileName(when), "lissajous-20261226-065800.png");

  auto screen = std::make_unique<graphics::DisplaySnapshot>();
  const std::string title = "LISSAJOUS";
  for (std::size_t i = 0; i < title.size(); ++i) {
    screen->characters[i] = static_cast<std::uint8_t>(title[i]);
    screen->attributes[i] = 0x1F;  // bright white on blue
  }
  screen->textPalette = graphics::standardTextPalette;
  const platform::window::BlinkPhase phase{};
  EXPECT_EQ(platform::window::savePicture(*screen, phase, home_.string(), when),
            "saved " + (home_ / "lissajous-20261226-065800.png").string());
  // The same second again: a name of its own.
  EXPECT_EQ(platform::window::savePicture(*screen, phase, home_.string(), when),
            "saved " + (home_ / "lissajous-20261226-065800-2.png").string());

  testing_support::ReadPng png = testing_support::readIndexedPng((home_ / "lissajous-20261226-065800.png").string());
  ASSERT_TRUE(png.ok) << png.error;
  platform::window::Picture shown;
  platform::window::renderPicture(*screen, phase, shown);
  EXPECT_EQ(png.width, 640);
  EXPECT_EQ(png.height, 400);
  EXPECT_TRUE(png.indices == shown.indices);
  // The attribute 0x1F splits into background 1 and foreground 15, the two entries checked below.
  ASSERT_EQ(png.palette.size(), 16u);
  EXPECT_EQ(png.palette[1], (testing_support::ReadPng::Colour{0, 0, 170}));
  EXPECT_EQ(png.palette[15], (testing_support::ReadPng::Colour{255, 255, 255}));

  // A folder that is not there: the reason, for the title.
  EXPECT_EQ(platform::window::savePicture(*screen, phase, (home_ / "gone").string(), when),
            "cannot save the picture in " + (home_ / "gone").string() + ": No such file or directory");
}

}  // namespace
