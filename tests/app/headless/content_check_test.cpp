// `hushwing --check` over a copy of the shipped content: sound as shipped, and a broken file of
// each kind is refused by name, every one of them in the same run.
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/headless/content_check.h"
#include "engine/core/json_error.h"
#include "fixture.h"

using hushwing::app::CheckContent;

namespace {

namespace fs = std::filesystem;

// Each test damages a private copy of the content folder and compares what CheckContent says about
// it. SetUp makes the copy and points the engine's content root at it; TearDown points the root
// back, so the source folder is not modified. CheckContent returns a list of texts, each expected
// to start with the file's path relative to the root, and an empty list means sound content. Tests
// either compare the whole list or pick out one file's entries with About.
class ContentCheckTest : public hushwing::testing::WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    root = dataDir + "/content";
    fs::copy(HUSHWING_CONTENT_DIR, root, fs::copy_options::recursive);
    engine::Content::set_root(root);
    // Content cached under the former root would otherwise hide what a test writes into the copy.
    engine::Content::ClearCache();
  }
  void TearDown() override {
    // The root is process-wide state, so it goes back before the base class tears down; later
    // tests must not read from this copy.
    engine::Content::set_root(HUSHWING_CONTENT_DIR);
    engine::Content::ClearCache();
    WorldTest::TearDown();
  }
  // The stream is a temporary, closed at the end of the statement, so the text is on file before a
  // check reads it. An existing file is replaced, but a missing folder is not created.
  void Write(const std::string& file, const std::string& text) { std::ofstream(root + "/" + file) << text; }
  // The problems reported for `file`.
  static std::vector<std::string> About(const std::vector<std::string>& problems, const std::string& file) {
    std::vector<std::string> out;
    // A plain prefix match, so callers pass the full relative path with its extension.
    for (const std::string& p : problems)
      if (p.starts_with(file)) out.push_back(p);
    return out;
  }

  std::string root;
};

// The path is relative to the content root. Each text must hold exactly one fault, because the
// test expects one problem per entry and no others.
struct Breakage {
  std::string file, text, mentions;
};

// One broken file of each kind the folder holds, with a word the report must carry.
const std::vector<Breakage>& Breakages() {
  static const std::vector<Breakage> all = {
      {"scenes/broken.json", R"({"objects": [{"name": "Crate", "components": [{"type": "NoSuchThing"}]}]})",
       "NoSuchThing"},
      {"prefabs/broken.json", R"({"name": "Coin", "components": [{"type": "Coin", "sparkleObj": 7}]})", "sparkleObj"},
      {"profiles/broken.json", R"({"network": {"reachability": 3}})", "reachability"},
      {"settings/broken.json", R"({"packageId": 12})", "packageId"},
      {"input/broken.json", R"({"name": "Player", "maps": 5})", "maps"},
      {"scripts/broken.txt", "press StartPanel/Start\n", ":1:"},
  };
  return all;
}

TEST_F(ContentCheckTest, TheShippedContentIsSound) { EXPECT_EQ(CheckContent(), std::vector<std::string>{}); }

TEST_F(ContentCheckTest, EveryBrokenFileIsNamedInOneRun) {
  // All broken files are in place before the single check, which shows that one bad file does not
  // end the run.
  for (const Breakage& b : Breakages()) Write(b.file, b.text);
  const std::vector<std::string> problems = CheckContent();
  for (const Breakage& b : Breakages()) {
    SCOPED_TRACE(b.file);
    const std::vector<std::string> found = About(problems, b.file);
    ASSERT_EQ(found.size(), 1u) << ::testing::PrintToString(problems);
    EXPECT_NE(found[0].find(b.mentions), std::string::npos) << found[0];
  }
  // Equal totals mean that no sound file was reported along with the broken ones.
  EXPECT_EQ(problems.size(), Breakages().size()) << ::testing::PrintToString(problems);
}

TEST_F(ContentCheckTest, TheBuildListAndScriptsMustNameScenesOfThisBuild) {
  Write("build.json", R"({"scenes": ["scenes/startup.json", "scenes/gone.json", "scenes/startup.json"],
                          "development": ["scenes/demo.json", "scenes/missing.json"]})");
  // The list written above names five scenes at most, counting both arrays and the repeat, so 9
  // and 12 are out of range. A bad start scene is reported without a line number, a bad later step
  // with one.
  Write("scripts/far.txt", "start scene 9\nscene 12 at 1 s\n");
  Write("scripts/lost.txt", "start scene scenes/nowhere.json\n");
  Write("scripts/named.txt", "start scene level_99\nexpect scene flow_shopp at 2 s\n");
  const std::vector<std::string> problems = CheckContent();
  // Each message is searched for, not the whole list compared, since cutting down the build list
  // may cause further problems elsewhere.
  for (const char* expected : {
           "build.json: scene 'scenes/startup.json' is listed twice",
           "build.json: scene 'scenes/gone.json' does not exist",
           "build.json: scene 'scenes/missing.json' does not exist",
           "scripts/far.txt: the start scene 9 is not in the build list",
           "scripts/far.txt:2: build index 12 is not in the build list",
           "scripts/lost.txt: the start scene 'scenes/nowhere.json' does not exist",
           "scripts/named.txt: the start scene 'level_99' is not in the build list",
           "scripts/named.txt:2: no scene 'flow_shopp' in the build list",
       })
    EXPECT_NE(std::find(problems.begin(), problems.end(), std::string(expected)), problems.end())
        << expected << "\n"
        << ::testing::PrintToString(problems);
}

// --check reads what the game reads, with the same readers: what the game refuses, the check
// reports, and what the game plays, the check passes.
TEST_F(ContentCheckTest, AFifoBuildListIsRefusedWithoutBlocking) {
  fs::remove(root + "/build.json");
  // Opening a FIFO for reading normally waits for a writer, and none exists here, so a check that
  // opened it plainly would hang. The old file is removed first because mkfifo fails on an
  // existing path.
  ASSERT_EQ(::mkfifo((root + "/build.json").c_str(), 0600), 0);
  const std::vector<std::string> found = About(CheckContent(), "build.json");
  ASSERT_EQ(found.size(), 1u) << ::testing::PrintToString(found);
  EXPECT_EQ(found[0], "build.json: is not a regular file");
}

TEST_F(ContentCheckTest, FilesEveryRunReadsMustBeThere) {
  for (const std::string file : {"settings/deployment.json", "profiles/default.json"}) {
    SCOPED_TRACE(file);
    fs::rename(root + "/" + file, root + "/moved.json");
    EXPECT_EQ(About(CheckContent(), file), std::vector<std::string>{file + ": cannot be opened: no such file"});
    // The file goes back so that the next round has just one file missing.
    fs::rename(root + "/moved.json", root + "/" + file);
  }
}

TEST_F(ContentCheckTest, ASymlinkedSceneIsCheckedByItsNameInTheFolder) {
  // The real files live outside the content root, so a report that followed the link would show a
  // path other than the expected one.
  const std::string elsewhere = dataDir + "/elsewhere";
  fs::create_directories(elsewhere);
  fs::rename(root + "/scenes/startup.json", elsewhere + "/startup.json");
  fs::create_symlink(elsewhere + "/startup.json", root + "/scenes/startup.json");
  EXPECT_EQ(CheckContent(), std::vector<std::string>{});
  fs::create_symlink(elsewhere + "/nothing.json", root + "/scenes/dangling.json");
  std::ofstream(elsewhere + "/broken.json") << R"({"objects": 3})";
  fs::create_symlink(elsewhere + "/broken.json", root + "/scenes/linked.json");
  // The full comparison also covers the dangling link: it adds no problem of its own.
  EXPECT_EQ(CheckContent(), std::vector<std::string>{"scenes/linked.json: a scene needs an \"objects\" array"});
}

TEST_F(ContentCheckTest, ProblemsQuoteNoRawBytesAndNoParserTags) {
  // The byte 0xFF cannot occur in UTF-8, so the JSON parser rejects this text, and its message
  // could carry the byte along.
  Write("build.json", "{\"scenes\": [\"scenes/startup.json\"], \"development\": [\"a\xff\"]}");
  Write("scenes/bad\xfe.json", R"({"objects": 3})");
  const std::vector<std::string> problems = CheckContent();
  // Without a problem to look at, the loop below would pass without testing anything.
  ASSERT_FALSE(problems.empty());
  for (const std::string& p : problems) {
    // Escaping text that is already escaped must change nothing, so equality shows that no raw
    // byte is left.
    EXPECT_EQ(p, engine::EscapeBytes(p));
    EXPECT_EQ(p.find("json.exception"), std::string::npos) << p;
  }
  // The doubled backslash stands for one, so the report spells the byte as the four characters
  // \xfe.
  EXPECT_NE(std::find(problems.begin(), problems.end(), "scenes/bad\\xfe.json: a scene needs an \"objects\" array"),
            problems.end())
      << ::testing::PrintToString(problems);
}

}  // namespace
