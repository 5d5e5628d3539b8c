/*
 * Checks a typed key-value store kept in one JSON file: Save changes memory, Sync writes the file
 * and opening reads it back. Each entry carries its type, and reading it as another type throws
 * SaveFormatError and leaves the entry alone. At open, damaged content is moved aside under a new
 * name and the store starts empty, while a file that cannot be read for lack of permission stays
 * in place and blocks writing. Tests often reopen the same path in a second SaveFile to see what
 * really reached the disk.
 */
#include "platform/save_file.h"

#include <sys/stat.h>

#include "platform_fixture.h"
#include "without_mode_override.h"

namespace platform_test {
namespace {

using platform::DateTime;
using platform::DateTimeKind;
using platform::SaveFile;
using platform::SaveFormatError;

// A record with the shape of the services' session: two UTC times and a zone name.
struct Session {
  // Stored beside the value as the entry's "class", so the name is part of the file format and
  // changing it would orphan records already saved.
  static constexpr std::string_view kSaveTypeName = "Session";
  DateTime start;
  DateTime last;
  std::string zone;

  nlohmann::json ToSaveJson() const {
    return {
        {"start", platform::DateTimeToSaveJson(start)}, {"last", platform::DateTimeToSaveJson(last)}, {"zone", zone}};
  }
  // at() throws on a missing field and get() on a wrong type. Load must turn such errors into
  // SaveFormatError, which the wrong-shape test below relies on.
  static Session FromSaveJson(const nlohmann::json& j) {
    return {platform::DateTimeFromSaveJson(j.at("start")), platform::DateTimeFromSaveJson(j.at("last")),
            j.at("zone").get<std::string>()};
  }
  friend bool operator==(const Session&, const Session&) = default;
};

class SaveFileTest : public PlatformTest {
 protected:
  std::filesystem::path file() const { return dir / "LocalSave.hwsave"; }
};

TEST_F(SaveFileTest, EveryTypeSurvivesSyncAndReopen) {
  const Session session{
      {638400000000000000, DateTimeKind::Utc}, {638400000600000000, DateTimeKind::Utc}, "Europe/Paris"};
  {
    SaveFile save(file());
    save.Save("flag", true);
    // The smallest int32. It is written as a subtraction because 2147483648 does not fit in an
    // int.
    save.Save("level", int32_t{-2147483647 - 1});
    // The largest int64, which a double cannot hold exactly, so any detour through floating point
    // would change it.
    save.Save("first_open", int64_t{9223372036854775807});
    save.Save("utc", DateTime{638400000000000000, DateTimeKind::Utc});
    save.Save("local", DateTime{638400360000000000, DateTimeKind::Local});
    save.Save("keys", std::vector<std::string>{"a", "", "c d"});
    save.Save("session", session);
    ASSERT_TRUE(save.Sync());
  }
  SaveFile again(file());
  EXPECT_TRUE(again.setAsidePath().empty());
  EXPECT_EQ(again.Load("flag", false), true);
  EXPECT_EQ(again.Load("level", int32_t{0}), -2147483647 - 1);
  EXPECT_EQ(again.Load("first_open", int64_t{0}), 9223372036854775807);
  EXPECT_EQ(again.Load("utc", DateTime{}), (DateTime{638400000000000000, DateTimeKind::Utc}));
  EXPECT_EQ(again.Load("local", DateTime{}), (DateTime{638400360000000000, DateTimeKind::Local}));
  EXPECT_EQ(again.Load("keys", std::vector<std::string>{}), (std::vector<std::string>{"a", "", "c d"}));
  EXPECT_EQ(again.Load("session", Session{}), session);
  // A missing key returns the caller's fallback, and asking for it does not create the key.
  EXPECT_EQ(again.Load("missing", int32_t{7}), 7);
  EXPECT_FALSE(again.HasKey("missing"));
}

TEST_F(SaveFileTest, ReadingAsAnotherTypeIsAFormatErrorAndKeepsTheValue) {
  SaveFile save(file());
  save.Save("k", int32_t{5});
  save.Save("session", Session{});
  EXPECT_THROW(save.Load("k", true), SaveFormatError);
  // The type must match exactly: an int32 is not widened to int64, even though the value would
  // fit.
  EXPECT_THROW(save.Load("k", int64_t{0}), SaveFormatError);
  EXPECT_THROW(save.Load("k", DateTime{}), SaveFormatError);
  EXPECT_THROW(save.Load("k", std::vector<std::string>{}), SaveFormatError);
  EXPECT_THROW(save.Load("k", Session{}), SaveFormatError);
  EXPECT_THROW(save.Load("session", int32_t{0}), SaveFormatError);
  try {
    save.Load("k", true);
  } catch (const SaveFormatError& e) { EXPECT_STREQ(e.what(), "LocalSave.hwsave: \"k\" holds int32, not bool"); }
  EXPECT_EQ(save.Load("k", int32_t{0}), 5);
}

TEST_F(SaveFileTest, RecordOfTheWrongShapeIsAFormatError) {
  SaveFile save(file());
  // The type and class are right, so WriteBytes accepts the entry. The fault shows only when Load
  // hands the value to FromSaveJson, which finds no "start".
  const std::string bytes = R"({"format":"hushwing-save","version":1,"entries":{
      "session":{"type":"object","class":"Session","value":{"zone":3}}}})";
  save.WriteBytes(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
  EXPECT_THROW(save.Load("session", Session{}), SaveFormatError);
}

TEST_F(SaveFileTest, DamagedFileIsSetAsideAndTheStoreStartsEmpty) {
  // Damage is wider than broken JSON. An empty file, a foreign format name, version 2, an entry
  // without a type and an object without a class all count. So does one bad value among the
  // entries: 2147483648 is one more than an int32 can hold.
  const std::string cases[] = {
      "{ not json",
      "",
      R"([1, 2])",
      R"({"format":"other","version":1,"entries":{}})",
      R"({"format":"hushwing-save","version":2,"entries":{}})",
      R"({"format":"hushwing-save","version":1,"entries":{"a":{"type":"int32","value":2147483648}}})",
      R"({"format":"hushwing-save","version":1,"entries":{"a":{"type":"bool","value":1}}})",
      R"({"format":"hushwing-save","version":1,"entries":{"a":{"type":"datetime","value":{"ticks":1,"kind":"mars"}}}})",
      R"({"format":"hushwing-save","version":1,"entries":{"a":{"type":"strings","value":["x",3]}}})",
      R"({"format":"hushwing-save","version":1,"entries":{"a":{"type":"object","value":{}}}})",
      R"({"format":"hushwing-save","version":1,"entries":{"a":{"value":true}}})",
      "1e999",  // beyond double range: the parser throws something other than a parse error
      R"({"format":"hushwing-save","version":1,"entries":{"a":{"type":"int64","value":9e999}}})",
      "{\"format\": \"hushwing-save\", \"k\xff\xfe\": 1}",
  };
  for (const std::string& text : cases) {
    SCOPED_TRACE(text);
    // A fresh directory and a cleared log for each case keep earlier set-aside files and errors
    // out of the checks below.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    log->Clear();
    WriteText(file(), text);

    SaveFile save(file());
    EXPECT_TRUE(save.Keys().empty());
    ASSERT_FALSE(save.setAsidePath().empty());
    EXPECT_EQ(ReadText(save.setAsidePath()), text);  // the damaged bytes are kept, untouched
    EXPECT_FALSE(std::filesystem::exists(file()));
    EXPECT_EQ(log->Count(engine::LogType::Error), 1u);
    EXPECT_TRUE(log->Contains(save.setAsidePath().string()));

    save.Save("fresh", true);
    EXPECT_TRUE(save.Sync());
    // A separate store reads the file, which shows that the path is usable again after the damaged
    // file was moved away.
    EXPECT_EQ(SaveFile(file()).Load("fresh", false), true);
  }
}

TEST_F(SaveFileTest, UnreadableFileIsSetAsideWithoutLosingIt) {
  std::filesystem::create_directories(file());  // a directory where the file should be
  SaveFile save(file());
  EXPECT_FALSE(save.setAsidePath().empty());
  EXPECT_TRUE(std::filesystem::is_directory(save.setAsidePath()));
  EXPECT_EQ(log->Count(engine::LogType::Error), 1u);
}

// Lack of permission says nothing about the content, so the file must not be treated as damaged.
// Starting empty and then syncing would replace real progress, here level 7, with the new value 1.
TEST_F(SaveFileTest, FileWithoutReadPermissionIsKeptAndNeverOverwritten) {
  {
    SaveFile progress(file());
    progress.Save("NewLevelId", int32_t{7});
    ASSERT_TRUE(progress.Sync());
  }
  const std::string before = ReadText(file());
  ASSERT_EQ(::chmod(file().c_str(), 0), 0);
  // Root can ignore mode bits, so chmod alone would not make the file unreadable. The test is
  // skipped when that privilege cannot be dropped.
  hushwing::testing::WithoutModeOverride noOverride;
  if (!noOverride.ok()) GTEST_SKIP() << "running as root and cannot drop the capability to read any file";
  SaveFile save(file());
  EXPECT_TRUE(save.setAsidePath().empty());
  EXPECT_TRUE(log->Contains("Permission denied"));
  EXPECT_TRUE(log->Contains("will not be overwritten"));
  save.Save("NewLevelId", int32_t{1});
  EXPECT_FALSE(save.Sync());
  // The second attempt is refused as well but adds no log line, so repeated syncing does not flood
  // the log.
  EXPECT_FALSE(save.Sync());
  EXPECT_EQ(log->Count(engine::LogType::Error), 2u);  // the open, and the first refused write
  ASSERT_EQ(::chmod(file().c_str(), 0600), 0);
  EXPECT_EQ(ReadText(file()), before);
  EXPECT_FALSE(std::filesystem::exists(file().string() + ".corrupt-1"));
}

TEST_F(SaveFileTest, DamagedBytesAreEscapedInTheLog) {
  WriteText(file(), "{\"k\xff\": 1}");
  SaveFile save(file());
  // The doubled backslash looks for the four visible characters of the escape, while the next line
  // looks for the raw byte itself.
  EXPECT_TRUE(log->Contains("\\xff"));
  EXPECT_FALSE(log->Contains("\xff"));
}

// Reading a FIFO with no writer would normally block, so the store has to check the kind of file
// before reading from it.
TEST_F(SaveFileTest, FifoAtThePathIsSetAsideWithoutBlocking) {
  ASSERT_EQ(::mkfifo(file().c_str(), 0600), 0);
  SaveFile save(file());
  EXPECT_TRUE(save.Keys().empty());
  EXPECT_TRUE(log->Contains("is not a regular file"));
  save.Save("fresh", true);
  EXPECT_TRUE(save.Sync());
  EXPECT_EQ(SaveFile(file()).Load("fresh", false), true);
}

TEST_F(SaveFileTest, StaleTemporaryFileIsRemovedAtOpen) {
  const std::filesystem::path temp = file().string() + ".tmp";  // as older builds named it
  WriteText(temp, "half a write");
  SaveFile save(file());
  EXPECT_FALSE(std::filesystem::exists(temp));
}

// The first damaged file has been moved away, so the second is written at a free path. Both then
// compete for a set-aside name, and reusing the first name would destroy the earlier evidence.
TEST_F(SaveFileTest, SetAsideNeverOverwritesAnEarlierOne) {
  WriteText(file(), "first damage");
  SaveFile one(file());
  WriteText(file(), "second damage");
  SaveFile two(file());
  ASSERT_NE(one.setAsidePath(), two.setAsidePath());
  EXPECT_EQ(ReadText(one.setAsidePath()), "first damage");
  EXPECT_EQ(ReadText(two.setAsidePath()), "second damage");
}

TEST_F(SaveFileTest, FailedSyncLeavesTheOldFileIntactAndRetriesLater) {
  SaveFile save(file());
  save.Save("level", int32_t{3});
  ASSERT_TRUE(save.Sync());
  const std::string before = ReadText(file());

  // A folder that may not be written makes the write fail part-way through Sync.
  hushwing::testing::WithoutModeOverride noOverride;
  if (!noOverride.ok()) GTEST_SKIP() << "running as root and cannot drop the capability to write anywhere";
  // Mode 0500 takes away the right to create or rename files in the folder but still allows
  // reading, so the old save can be compared while the write is blocked.
  ASSERT_EQ(::chmod(dir.c_str(), 0500), 0);
  save.Save("level", int32_t{4});
  EXPECT_FALSE(save.Sync());
  EXPECT_EQ(ReadText(file()), before);
  EXPECT_TRUE(log->Contains("the copy on disk is unchanged"));

  // Permission is restored for the retry, and also so that TearDown can delete the directory.
  ASSERT_EQ(::chmod(dir.c_str(), 0700), 0);
  // Nothing was saved since the failure, so this works only if a failed Sync keeps its changes
  // pending.
  EXPECT_TRUE(save.Sync());
  EXPECT_EQ(SaveFile(file()).Load("level", int32_t{0}), 4);
  // A default-constructed directory iterator marks the end, so the distance is the number of
  // entries, and one means that just the save file remains.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1) << "a temporary was left";
}

TEST_F(SaveFileTest, BytesOutAndInMergeByKey) {
  SaveFile source(dir / "a.hwsave");
  source.Save("shared", int32_t{1});
  source.Save("only_in_source", true);
  const std::vector<uint8_t> bytes = source.ReadBytes();

  SaveFile target(dir / "b.hwsave");
  // The same key holds a list here and an int32 in the source. Merging replaces the whole entry,
  // type included, while keys found only in the target stay.
  target.Save("shared", std::vector<std::string>{"replaced"});
  target.Save("only_in_target", int64_t{9});
  target.WriteBytes(bytes);
  EXPECT_EQ(target.Load("shared", int32_t{0}), 1);
  EXPECT_EQ(target.Load("only_in_source", false), true);
  EXPECT_EQ(target.Load("only_in_target", int64_t{0}), 9);

  // What Sync writes is exactly ReadBytes.
  ASSERT_TRUE(source.Sync());
  const std::string onDisk = ReadText(dir / "a.hwsave");
  EXPECT_EQ(std::vector<uint8_t>(onDisk.begin(), onDisk.end()), bytes);
}

TEST_F(SaveFileTest, BadBytesChangeNothing) {
  SaveFile save(file());
  save.Save("keep", int32_t{1});
  // The good entry comes before the broken one, so applying entries while reading them would
  // already have changed "keep" to 2. The whole input has to be checked before anything is stored.
  const std::string bad = R"({"format":"hushwing-save","version":1,"entries":{
      "keep":{"type":"int32","value":2},"broken":{"type":"int64","value":"x"}}})";
  EXPECT_THROW(save.WriteBytes(std::span(reinterpret_cast<const uint8_t*>(bad.data()), bad.size())), SaveFormatError);
  EXPECT_EQ(save.Load("keep", int32_t{0}), 1);
  EXPECT_FALSE(save.HasKey("broken"));
}

// A type this store does not know is not damage: the file is accepted, reading that entry throws,
// and its JSON is carried along untouched, so saving does not erase data it cannot interpret.
TEST_F(SaveFileTest, EntriesOfUnknownTypesAreKeptThroughSync) {
  WriteText(file(), R"({"format":"hushwing-save","version":1,"entries":{
      "future":{"type":"colour","value":[1,0,0]},"n":{"type":"int32","value":1}}})");
  {
    SaveFile save(file());
    EXPECT_TRUE(save.setAsidePath().empty());
    EXPECT_THROW(save.Load("future", int32_t{0}), SaveFormatError);
    // Changing a different entry makes Sync rewrite the file, which is the moment the unknown one
    // could be lost.
    save.Save("n", int32_t{2});
    ASSERT_TRUE(save.Sync());
  }
  auto doc = nlohmann::json::parse(ReadText(file()));
  EXPECT_EQ(doc["entries"]["future"], (nlohmann::json{{"type", "colour"}, {"value", {1, 0, 0}}}));
  EXPECT_EQ(doc["entries"]["n"]["value"], 2);
}

}  // namespace
}  // namespace platform_test
