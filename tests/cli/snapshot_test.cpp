// --snapshot: the real program draws headless and the picture read back
// from the file is the model's, index for index and colour for colour.
#include "cli/snapshot.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "graphics/display_adapter.h"
#include "support/png_reader.h"
#include "support/program_fixture.h"

namespace {

namespace fs = std::filesystem;
using testing_support::readIndexedPng;

// The folder's name carries the process id, so test programs running side by side do not share it,
// and TearDown deletes it with all it holds. Code that must look at a written file has to do so
// before TearDown.
class SnapshotTest : public testing_support::ProgramFixture {
 protected:
  void SetUp() override {
    ProgramFixture::SetUp();
    // The snapshot polls no script.
    stopScript();
    folder_ = fs::temp_directory_path() / ("lissajous-snapshot-" + std::to_string(getpid()));
    fs::create_directories(folder_);
  }
  void TearDown() override {
    fs::remove_all(folder_);
    ProgramFixture::TearDown();
  }
  // A parse failure is recorded with EXPECT, since ASSERT cannot be used in a function that
  // returns a value. The test then goes on with whatever was parsed.
  static cli::CommandLine line(std::vector<std::string_view> arguments) {
    cli::CommandLine parsed = cli::parseCommandLine(arguments);
    EXPECT_EQ(parsed.action, cli::CommandLine::Action::Run) << parsed.error;
    return parsed;
  }
  // Lists bare names, one level deep. The order of directory_iterator is unspecified, so a caller
  // that expects more than one name has to sort them first.
  std::vector<std::string> leftovers() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_)) names.push_back(entry.path().filename().string());
    return names;
  }
  fs::path folder_;
};

TEST_F(SnapshotTest, ThePictureReadBackIsTheModelsIndicesAndRegisters) {
  const std::string path = (folder_ / "figure.png").string();
  ASSERT_EQ(cli::writeSnapshot(line({"--snapshot", path, "--ratio", "1.5", "--phase", "90", "--period", "2"})), 0);
  testing_support::ReadPng png = readIndexedPng(path);
  ASSERT_TRUE(png.ok) << png.error;
  EXPECT_EQ(png.width, 320);
  EXPECT_EQ(png.height, 200);
  EXPECT_EQ(png.bitDepth, 8);
  EXPECT_EQ(png.colourType, PNG_COLOR_TYPE_PALETTE);

  // The display still holds the picture after writeSnapshot returns, which is what the file is
  // compared with. The size check of 320 * 200 = 64000 guards the indexing in the loop.
  const auto& model = graphics::display();
  ASSERT_EQ(model.biosMode(), graphics::biosGraphics256);
  ASSERT_EQ(png.indices.size(), 64000u);
  // Mismatches are counted so that a wrong picture gives one failure and not thousands. The second
  // count, of indices 16 to 33, rules out that two blank pictures agree.
  long differ = 0, figure = 0;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) {
      std::uint8_t index = png.indices[static_cast<std::size_t>(y * 320 + x)];
      differ += index != model.pixel(x, y);
      figure += index >= 16 && index <= 33;
    }
  EXPECT_EQ(differ, 0);
  EXPECT_GT(figure, 500) << "no figure drawn";
  ASSERT_EQ(png.palette.size(), 256u);
  auto snapshot = std::make_unique<graphics::DisplaySnapshot>();
  model.snapshot(*snapshot);
  // Both sides depend on intensity8 for the expected colour here, so a wrong widening could go
  // unnoticed. The literal colour of register 15 after the loop pins the scale down.
  for (int i = 0; i < 256; ++i) {
    SCOPED_TRACE(i);
    const graphics::Rgb6 c = snapshot->palette[static_cast<std::size_t>(i)];
    EXPECT_EQ(png.palette[static_cast<std::size_t>(i)],
              (testing_support::ReadPng::Colour{graphics::intensity8(c.red), graphics::intensity8(c.green),
                                                graphics::intensity8(c.blue)}));
  }
  // The status text's register as the figure program sets it, 6 bits widened.
  EXPECT_EQ(png.palette[15], (testing_support::ReadPng::Colour{97, 194, 97}));
  EXPECT_EQ(leftovers(), std::vector<std::string>{"figure.png"});
}

TEST_F(SnapshotTest, ScaleRepeatsEveryPixelAsABlock) {
  const std::string one = (folder_ / "one.png").string(), three = (folder_ / "three.png").string();
  ASSERT_EQ(cli::writeSnapshot(line({"--snapshot", one, "--ratio=3.7", "--phase=0", "--period=10", "--cycles=4"})), 0);
  // Read into memory now, because the TearDown that follows deletes the file.
  testing_support::ReadPng small = readIndexedPng(one);
  // A fresh run for the second picture.
  TearDown();
  // The process id has not changed, so SetUp makes the same folder again and the path in three,
  // built earlier, is still valid.
  SetUp();
  ASSERT_EQ(cli::writeSnapshot(
                line({"--snapshot", three, "--ratio=3.7", "--phase=0", "--period=10", "--cycles=4", "--scale=3"})),
            0);
  testing_support::ReadPng large = readIndexedPng(three);
  ASSERT_TRUE(small.ok && large.ok);
  ASSERT_EQ(large.width, 960);
  ASSERT_EQ(large.height, 600);
  EXPECT_EQ(large.palette, small.palette);
  // With scale 3 the pixel x = 7, y = 5 of the large picture must equal x = 2, y = 1 of the small
  // one: offset 5 * 960 + 7 = 4807 against 1 * 320 + 2 = 322.
  long differ = 0;
  for (int y = 0; y < 600; ++y)
    for (int x = 0; x < 960; ++x)
      differ += large.indices[static_cast<std::size_t>(y * 960 + x)] !=
                small.indices[static_cast<std::size_t>((y / 3) * 320 + x / 3)];
  EXPECT_EQ(differ, 0);
}

TEST_F(SnapshotTest, AFileThatCannotBeWrittenLeavesNothingBehind) {
  // A plain file standing where a folder is needed, and a folder standing where the picture should
  // go, provoke two different system errors.
  std::ofstream(folder_ / "plain") << "a file, not a folder";
  fs::create_directories(folder_ / "taken.png");
  struct Case {
    std::string path, reason;
  };
  const std::vector<Case> cases = {
      {(folder_ / "missing" / "a.png").string(), "No such file or directory"},
      {(folder_ / "plain" / "a.png").string(), "Not a directory"},
      // Written whole, then it cannot take the place of a folder.
      {(folder_ / "taken.png").string(), "Is a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    testing::internal::CaptureStderr();
    // Ratio 1 lets the --auto search succeed, so the run gets as far as writing and ends with 1,
    // not with the 2 of a refused search.
    EXPECT_EQ(cli::writeSnapshot(line({"--snapshot", c.path, "--ratio=1", "--phase=0", "--auto"})), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "lissajous: cannot write " + c.path + ": " + c.reason + "\n");
  }
  std::vector<std::string> names = leftovers();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"plain", "taken.png"}));
  EXPECT_TRUE(fs::is_empty(folder_ / "taken.png"));
}

TEST_F(SnapshotTest, ASearchThatGivesUpIsRefusedBeforeDrawing) {
  // 1.618 is 809/500 in lowest terms, so its multiples first become whole at 500, far past the 99
  // cycles the message names.
  const std::string path = (folder_ / "never.png").string();
  testing::internal::CaptureStderr();
  EXPECT_EQ(cli::writeSnapshot(line({"--snapshot", path, "--ratio=1.618", "--phase=0", "--auto"})), 2);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "lissajous: --auto: the figure does not close within 99 cycles; give --period\n");
  EXPECT_TRUE(leftovers().empty());
}

}  // namespace
