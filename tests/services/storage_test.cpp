// The key-value store: typed values, the type error, the closed store, the cloud marks, raw bytes,
// and what reaches the disk.
#include <fstream>

#include "engine/core/autosave.h"
#include "services/data_helper.h"
#include "services/storage_module.h"
#include "services_fixture.h"

using namespace services_test;
using Vantor::DateTime;
using Vantor::DateTimeKind;
using Vantor::SessionContainer;
using Vantor::StorageModule;

namespace {

// Drives the store through its static calls, then checks the values read back, the captured log or
// the JSON at SavePath(). A test that saves by a focus, pause or quit notification must run one
// Frame() after Initialize() first, because notifications reach only started components.
class StorageTest : public ServicesTest {
 protected:
  // A new run of the application on the same data directory.
  void Restart() {
    // The new world drops the running store, so the Initialize() after it has to load from disk.
    // Tests raise a pause or quit before calling this, so that their values are already in the
    // file.
    engine::World::Reset(std::make_unique<engine::VirtualClock>(1.0 / 60.0));
    StorageModule::Initialize();
  }
  std::string SavePath() const { return StorageModule::LocalSaveFilePath().string(); }
};

TEST_F(StorageTest, FirstRunCountsAsSyncedAndGivesDefaults) {
  StorageModule::Initialize();
  EXPECT_TRUE(StorageModule::IsInitialized());
  // Nothing was set by the test: Initialize() itself stores this key on a first run, with the
  // value true.
  EXPECT_TRUE(StorageModule::HasKey("SyncedToCloud"));
  EXPECT_TRUE(StorageModule::SyncedToCloud());
  EXPECT_EQ(StorageModule::GetValue<int>("NewLevelId", 1), 1);
  EXPECT_EQ(StorageModule::Instance()->gameObject().name(), "StorageModule");
  StorageModule::Initialize();  // later calls only return
  // Covers the default read above as well: neither a missing key nor a repeated Initialize() may
  // log.
  EXPECT_TRUE(log->entries().empty());
}

TEST_F(StorageTest, EveryValueTypeRoundTripsThroughTheDisk) {
  StorageModule::Initialize();
  const SessionContainer session{DateTime{Ticks(2024, 3, 9, 17, 5), DateTimeKind::Utc}};
  StorageModule::SetValue<bool>("b", true);
  StorageModule::SetValue<int>("i", -7);
  // 2^40 does not fit in 32 bits, so a value narrowed to int on its way through the file would
  // fail the check below.
  StorageModule::SetValue<int64_t>("l", int64_t(1) << 40);
  StorageModule::SetValue("d", DateTime{Ticks(2024, 1, 1), DateTimeKind::Local});
  StorageModule::SetValue("s", std::vector<std::string>{"a", "b"});
  StorageModule::SetValue("session", session);
  world().Frame();  // application notifications reach started components
  // The pause is what writes the file here; a single frame is far shorter than the autosave delay.
  world().RaisePause(true);
  Restart();
  EXPECT_TRUE(StorageModule::GetValue<bool>("b"));
  EXPECT_EQ(StorageModule::GetValue<int>("i"), -7);
  EXPECT_EQ(StorageModule::GetValue<int64_t>("l"), int64_t(1) << 40);
  EXPECT_EQ(StorageModule::GetValue<DateTime>("d"), (DateTime{Ticks(2024, 1, 1), DateTimeKind::Local}));
  EXPECT_EQ(StorageModule::GetValue<std::vector<std::string>>("s"), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(StorageModule::GetValue<SessionContainer>("session"), session);
  EXPECT_EQ(session.TimeZoneID, "UTC");
}

TEST_F(StorageTest, ValuesReachTheDiskAtFocusLossPauseAndQuit) {
  StorageModule::Initialize();
  world().Frame();
  const std::vector<std::function<void()>> writers = {[&] { world().RaiseFocus(false); },
                                                      [&] { world().RaisePause(true); }, [&] { world().RaiseQuit(); }};
  // Each round stores its own index and fires one trigger. In round 2 the file holds 1 until
  // RaiseQuit() writes 2, so each trigger is proved on its own.
  for (size_t i = 0; i < writers.size(); ++i) {
    StorageModule::SetValue<int>("k", int(i));
    // Undoes the focus loss or pause of the round before. The check that follows also shows that
    // coming back does not write: the file still has the previous round's value.
    world().RaiseFocus(true);
    world().RaisePause(false);
    std::ifstream before(SavePath());
    // A missing file and a file without "k" both compare as a null json, which is what round 0
    // expects.
    EXPECT_EQ(before ? json::parse(before)["entries"].value("k", json())["value"] : json(),
              i ? json(int(i) - 1) : json())
        << "case " << i;
    writers[i]();
    std::ifstream after(SavePath());
    EXPECT_EQ(json::parse(after)["entries"]["k"]["value"], int(i)) << "case " << i;
  }
  EXPECT_TRUE(StorageModule::HasInstance());  // quit leaves the store registered
}

// What a crash or a killed task would lose: at most the autosave delay of play.
TEST_F(StorageTest, ValuesReachTheDiskSoonAfterTheyChangeWithoutAPause) {
  StorageModule::Initialize();
  world().Frame();
  // Reopens the file on each call, so it sees the latest write; null means that the key has not
  // reached the disk.
  auto onDisk = [&]() -> json {
    std::ifstream in(SavePath());
    return in ? json::parse(in)["entries"].value("NewLevelId", json())["value"] : json();
  };
  StorageModule::SetValue<int>("NewLevelId", 4);
  // Stops 0.1 s short of the delay; the 0.2 s run below ends 0.1 s past it, so the write must fall
  // between the two checks.
  world().RunSeconds(engine::kAutosaveDelay - 0.1);
  EXPECT_EQ(onDisk(), json());
  world().RunSeconds(0.2);
  EXPECT_EQ(onDisk(), 4);
}

TEST_F(StorageTest, ReadingAnotherTypeLogsAndGivesTheZeroValueNotTheDefault) {
  StorageModule::Initialize();
  StorageModule::SetValue<int>("k", 5);
  // The default passed is true, so only the zero value of bool can give false here.
  EXPECT_FALSE(StorageModule::GetValue<bool>("k", true));
  EXPECT_TRUE(log->Contains("Storage value k is not a bool type"));
  EXPECT_EQ(log->Count(engine::LogType::Exception), 1u);
  // The default has a tick count of 1, which keeps it distinct from the empty SessionContainer
  // expected back.
  EXPECT_EQ(StorageModule::GetValue<SessionContainer>("k", SessionContainer{DateTime{1, DateTimeKind::Utc}}),
            SessionContainer{});
  EXPECT_EQ(StorageModule::GetValue<int>("k"), 5);  // the stored value stays
}

TEST_F(StorageTest, MissingKeyGivesTheZeroValueWithoutLogging) {
  StorageModule::Initialize();
  EXPECT_EQ(StorageModule::GetValue<int>("none"), 0);
  EXPECT_EQ(StorageModule::GetValue<DateTime>("none"), DateTime{});
  EXPECT_TRUE(log->entries().empty());
}

TEST_F(StorageTest, EveryOperationOnAClosedStoreLogsItsErrorAndFallsBack) {
  const std::string tail =
      "StorageModule is not initialized, make sure you initialize it before calling to it's functions!";
  // Pairs the start of the expected message with a call that also checks its own fallback:
  // GetValue gives the caller's default 7, not zero, and the others give false, no list or no
  // bytes.
  const std::vector<std::pair<std::string, std::function<void()>>> cases = {
      {"StorageModule->GetValue<T>: ", [] { EXPECT_EQ(StorageModule::GetValue<int>("k", 7), 7); }},
      {"StorageModule->SetValue: ", [] { StorageModule::SetValue<int>("k", 1); }},
      {"StorageModule->HasKey: ", [] { EXPECT_FALSE(StorageModule::HasKey("k")); }},
      {"StorageModule->SetSynchronizableKey: ", [] { StorageModule::SetSynchronizableKey("k"); }},
      {"StorageModule->HasSynchronizableKey: ", [] { EXPECT_FALSE(StorageModule::HasSynchronizableKey("k")); }},
      {"GetSynchronizableHashSet: ", [] { EXPECT_FALSE(StorageModule::GetSynchronizableHashSet()); }},
      {"SetSynchronizableHashSet: ", [] { StorageModule::SetSynchronizableHashSet({"k"}); }},
      {"StorageModule->ReadSaveAsBytes: ", [] { EXPECT_TRUE(StorageModule::ReadSaveAsBytes().empty()); }},
      {"StorageModule->WriteBytesToSave: ",
       [] {
         StorageModule::WriteBytesToSave(std::vector<uint8_t>{'{', '}'});
       }},
  };
  for (const auto& [prefix, call] : cases) {
    // Cleared for each case, because the check compares the whole list of errors and so allows
    // exactly one per call.
    log->Clear();
    call();
    EXPECT_EQ(Messages(engine::LogType::Error), std::vector<std::string>{prefix + tail}) << prefix;
  }
  // None of the calls may open the store as a side effect, and the setters must leave no file
  // behind.
  EXPECT_FALSE(StorageModule::IsInitialized());
  EXPECT_FALSE(std::filesystem::exists(SavePath()));
}

TEST_F(StorageTest, MarkingAKeyTwiceStoresItOnceAndLeavesTheCloudFlagAlone) {
  StorageModule::Initialize();
  StorageModule::SetSynchronizableKey("NewLevelId");
  EXPECT_FALSE(StorageModule::SyncedToCloud());
  // The first mark turned the flag off. Setting it again lets the check below tell whether the
  // repeated mark touches it.
  StorageModule::SetSyncedToCloud(true);
  StorageModule::SetSynchronizableKey("NewLevelId");
  EXPECT_TRUE(StorageModule::SyncedToCloud());
  EXPECT_EQ(StorageModule::GetSynchronizableHashSet(), std::vector<std::string>{"NewLevelId"});
  EXPECT_TRUE(StorageModule::HasSynchronizableKey("NewLevelId"));
  EXPECT_FALSE(StorageModule::HasSynchronizableKey("Other"));
}

TEST_F(StorageTest, ADamagedMarkListIsReportedNotThrown) {
  StorageModule::Initialize();
  // The marks are kept as an ordinary entry under this key, so an int stored there stands in for a
  // damaged list.
  StorageModule::SetValue<int>("SyncHashSet", 3);
  EXPECT_EQ(StorageModule::GetSynchronizableHashSet(), std::nullopt);
  EXPECT_TRUE(log->Contains("Storage value SyncHashSet is not a List<string> type"));
}

TEST_F(StorageTest, RawBytesReplaceEntriesOfTheSameKeyAndBadBytesChangeNothing) {
  StorageModule::Initialize();
  StorageModule::SetValue<int>("a", 1);
  StorageModule::SetValue<int>("b", 2);
  // The snapshot holds a=1 and b=2, though no frame or notification has run since they were set.
  const std::vector<uint8_t> bytes = StorageModule::ReadSaveAsBytes();
  StorageModule::SetValue<int>("a", 10);
  StorageModule::SetValue<int>("c", 3);
  // Merges instead of replacing the whole store: "a" goes from 10 back to 1, while "c", which the
  // snapshot lacks, stays 3.
  StorageModule::WriteBytesToSave(bytes);
  EXPECT_EQ(StorageModule::GetValue<int>("a"), 1);
  EXPECT_EQ(StorageModule::GetValue<int>("c"), 3);

  // Well-formed JSON with the wrong format name, so it has to be refused for its content and not
  // for its syntax.
  const std::string garbage = "{\"format\": \"something else\"}";
  StorageModule::WriteBytesToSave(std::vector<uint8_t>(garbage.begin(), garbage.end()));
  EXPECT_TRUE(log->Contains("StorageModule->WriteBytesToSave: the bytes are not a save file; nothing was changed"));
  EXPECT_EQ(StorageModule::GetValue<int>("a"), 1);
}

TEST_F(StorageTest, ACorruptSaveFileIsSetAsideAndTheGameStartsEmpty) {
  { std::ofstream(SavePath()) << "{ not json"; }
  // Has to come after the broken file is written, since loading happens here.
  StorageModule::Initialize();
  EXPECT_TRUE(StorageModule::IsInitialized());
  EXPECT_TRUE(log->Contains("Save file damaged"));
  EXPECT_TRUE(std::filesystem::exists(SavePath() + ".corrupt-1"));
  EXPECT_EQ(StorageModule::GetValue<int>("NewLevelId", 1), 1);
  // The rest shows that the store still saves normally after setting the damaged file aside: 4
  // survives the restart instead of the default 1.
  StorageModule::SetValue<int>("NewLevelId", 4);
  world().Frame();
  world().RaiseQuit();
  Restart();
  EXPECT_EQ(StorageModule::GetValue<int>("NewLevelId", 1), 4);
}

TEST_F(StorageTest, SessionRecordsOutsideTheCalendarReadAsTheWrongType) {
  StorageModule::Initialize();
  // Only StartTimeUTC is out of range, at -5 ticks; zero ticks is the earliest valid time. The
  // file itself is accepted, and the bad record shows up when it is read as a SessionContainer.
  const std::string text = R"({"format": "hushwing-save", "version": 1, "entries": {"LastSession": {"type": "object",
      "class": "SessionContainer", "value": {"StartTimeUTC": {"ticks": -5, "kind": "utc"},
      "LastActivityTimeUTC": {"ticks": 0, "kind": "utc"}, "TimeZoneID": "UTC"}}}})";
  StorageModule::WriteBytesToSave(std::vector<uint8_t>(text.begin(), text.end()));
  EXPECT_EQ(StorageModule::GetValue<SessionContainer>("LastSession"), SessionContainer{});
  EXPECT_TRUE(log->Contains("Storage value LastSession is not a SessionContainer type"));
}

TEST_F(StorageTest, DataHelperRoundTripsAndRefusesAnotherType) {
  const SessionContainer session{DateTime{Ticks(2024, 5, 1), DateTimeKind::Utc}};
  const auto bytes = Vantor::DataHelper::ObjectToByteArray(&session);
  EXPECT_EQ(Vantor::DataHelper::ByteArrayToObject<SessionContainer>(bytes), session);
  EXPECT_THROW(Vantor::DataHelper::ByteArrayToObject<std::vector<std::string>>(bytes), std::bad_cast);
  // Null becomes an empty array, and an empty array reads back as no value, so absence survives
  // the round trip without an exception.
  EXPECT_TRUE(Vantor::DataHelper::ObjectToByteArray<SessionContainer>(nullptr).empty());
  EXPECT_EQ(Vantor::DataHelper::ByteArrayToObject<SessionContainer>({}), std::nullopt);
}

}  // namespace
