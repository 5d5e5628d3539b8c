// The data folder's files: temporaries of atomic writes, the folder lock, unreadable files and
// the stores written soon after they change.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "engine/core/atomic_file.h"
#include "engine/core/autosave.h"
#include "engine/core/folder_lock.h"
#include "without_mode_override.h"
#include "world_fixture.h"

namespace hushwing::testing {
namespace {

using engine::PlayerPrefs;

std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteText(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

// The id of a process that has ended.
pid_t DeadPid() {
  pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  int status = 0;
  ::waitpid(child, &status, 0);
  return child;
}

class DataFilesTest : public EngineTest {
 protected:
  std::string prefsPath() const { return dataDir + "/prefs.json"; }
};

TEST_F(DataFilesTest, AWriteLeavesOtherWritersTemporariesAlone) {
  const std::string path = dataDir + "/LocalSave.hwsave";
  // What a second game would be writing at this moment, under the old fixed name and a numbered one.
  const std::string others[] = {path + ".tmp", path + ".tmp-1-7"};
  for (const std::string& other : others) WriteText(other, "half of another write");
  std::string error;
  ASSERT_TRUE(engine::WriteFileAtomically(path, "whole", &error)) << error;
  EXPECT_EQ(ReadText(path), "whole");
  for (const std::string& other : others) EXPECT_EQ(ReadText(other), "half of another write") << other;
}

TEST_F(DataFilesTest, StaleTemporariesOfDeadRunsAreRemovedAndLiveOnesKept) {
  const std::string path = dataDir + "/prefs.json";
  const std::string dead = path + ".tmp-" + std::to_string(DeadPid()) + "-3";
  const std::string live = path + ".tmp-1-3";  // process 1 is always running
  // This process's id, left by an earlier process that had it (a browser's id never changes).
  const std::string own = path + ".tmp-" + std::to_string(::getpid()) + "-9";
  const std::string old = path + ".tmp";
  const std::string unrelated = path + ".tmpl";
  for (const std::string& p : {dead, live, own, old, unrelated}) WriteText(p, "x");
  engine::RemoveStaleTemp(path);
  EXPECT_FALSE(std::filesystem::exists(dead));
  EXPECT_FALSE(std::filesystem::exists(old));
  EXPECT_FALSE(std::filesystem::exists(own));
  EXPECT_TRUE(std::filesystem::exists(live));
  EXPECT_TRUE(std::filesystem::exists(unrelated));
}

TEST_F(DataFilesTest, ATemporaryNameLeftByAnEarlierProcessWithThisIdIsPassedOver) {
  const std::string path = dataDir + "/prefs.json";
  // The names the first writes of this process take (ctest runs each test in a process of its
  // own), as an earlier process with this id would have left them: folders, which no write can
  // replace or remove.
  for (int n = 1; n <= 8; ++n) {
    std::filesystem::create_directories(path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(n));
  }
  std::string error;
  EXPECT_TRUE(engine::WriteFileAtomically(path, "whole", &error)) << error;
  EXPECT_EQ(ReadText(path), "whole");
}

TEST_F(DataFilesTest, ASecondLockOnTheFolderIsRefusedNamingTheFolderAndHolder) {
  std::string error;
  auto first = engine::FolderLock::Take(dataDir, error);
  ASSERT_TRUE(first) << error;
  auto second = engine::FolderLock::Take(dataDir, error);
  EXPECT_FALSE(second);
  EXPECT_NE(error.find("'" + dataDir + "'"), std::string::npos) << error;
  EXPECT_NE(error.find("process " + std::to_string(::getpid())), std::string::npos) << error;
  first.reset();
  EXPECT_TRUE(engine::FolderLock::Take(dataDir, error)) << error;
}

TEST_F(DataFilesTest, UnreadablePreferencesAreNeitherMovedNorOverwritten) {
  const std::string before = R"({"NumberOfCoins": 190})";
  WriteText(prefsPath(), before);
  ASSERT_EQ(::chmod(prefsPath().c_str(), 0), 0);
  WithoutModeOverride noOverride;
  if (!noOverride.ok()) GTEST_SKIP() << "running as root and cannot drop the capability to read any file";
  std::string problem;
  EXPECT_EQ(engine::ProbeReadable(prefsPath(), problem), engine::ReadStatus::Unreadable);
  EXPECT_NE(problem.find("Permission denied"), std::string::npos) << problem;

  PlayerPrefs::Open(prefsPath());
  EXPECT_EQ(PlayerPrefs::GetInt("NumberOfCoins", -1), -1);
  EXPECT_TRUE(log->Contains("cannot be opened: Permission denied"));
  EXPECT_TRUE(log->Contains("this run will not save the preferences"));
  PlayerPrefs::SetInt("NumberOfCoins", 0);
  EXPECT_FALSE(PlayerPrefs::Save());
  world().RunSeconds(2 * engine::kAutosaveDelay);
  EXPECT_FALSE(std::filesystem::exists(prefsPath() + ".corrupt-1"));
  ASSERT_EQ(::chmod(prefsPath().c_str(), 0600), 0);
  EXPECT_EQ(ReadText(prefsPath()), before);
}

TEST_F(DataFilesTest, AChangeReachesTheDiskWithinTheDelayWhileChangesKeepComing) {
  // The frames write; a Save of their own here would hide a missing write.
  const std::string path = prefsPath();
  auto onDisk = [&] {
    if (!std::filesystem::exists(path)) return -1;
    const std::string text = ReadText(path);
    const size_t at = text.find("\"NumberOfCoins\":");
    return at == std::string::npos ? -1 : std::stoi(text.substr(at + 16));
  };
  PlayerPrefs::SetInt("NumberOfCoins", 1);
  world().RunSeconds(engine::kAutosaveDelay - 0.1);
  EXPECT_EQ(onDisk(), -1) << "written before the delay";
  world().RunSeconds(0.2);
  EXPECT_EQ(onDisk(), 1);
  // A coin every frame for ten seconds: the file is never more than the delay behind.
  const int frames = int(10.0 / clock().step());
  int worst = 0;
  for (int f = 0; f < frames; ++f) {
    PlayerPrefs::SetInt("NumberOfCoins", 2 + f);
    world().Frame();
    worst = std::max(worst, 2 + f - onDisk());
  }
  EXPECT_LE(worst * clock().step(), engine::kAutosaveDelay + clock().step());
  EXPECT_GT(worst, 1) << "written every frame";
}

TEST_F(DataFilesTest, AChangeIsWrittenAtTheEndOfTheFrameThatOpensAScene) {
  world().SetBuildList({"scenes/a.json", "scenes/b.json"});
  world().SetSceneLoader([](const std::string&, int) {});
  PlayerPrefs::SetInt("NumberOfCoins", 5);
  engine::SceneManager::LoadScene(1);
  world().Frame();
  EXPECT_NE(ReadText(prefsPath()).find("\"NumberOfCoins\": 5"), std::string::npos) << ReadText(prefsPath());
}

}  // namespace
}  // namespace hushwing::testing
