/*
 * Keeps one save file open behind static operations. Most of them go through OpenFile, which finds
 * the instance and its file or logs an error, so a call on a closed store gives a default or does
 * nothing. Beside the plain values it keeps a list of keys marked for cloud synchronisation and a
 * flag telling whether the cloud is up to date; marking a new key clears the flag and asks the
 * game services to synchronise. Initialize must run before the other operations.
 */
#include "services/storage_module.h"

#include <algorithm>

#include "engine/core/autosave.h"
#include "engine/core/registry.h"
#include "services/global_constants.h"
#include "services/service_provider.h"

namespace Vantor {

namespace {
constexpr std::string_view kNotInitialized =
    "StorageModule is not initialized, make sure you initialize it before calling to it's functions!";

StorageModule* Module() { return StorageModule::HasInstance() ? StorageModule::Instance() : nullptr; }
}  // namespace

// The prefix names the calling operation in the log. The pointer belongs to the module, so callers
// use it at once and do not keep it.
platform::SaveFile* StorageModule::OpenFile(std::string_view errorPrefix) {
  StorageModule* module = Module();
  if (module && module->_file) return module->_file.get();
  engine::Debug::LogError(std::string(errorPrefix) + std::string(kNotInitialized));
  return nullptr;
}

std::filesystem::path StorageModule::LocalSaveFilePath() {
  return std::filesystem::path(engine::Application::persistentDataPath()) / GlobalConstants::LocalSaveFilePath;
}

// Initialize and Init call each other, and the tests of _file end the round. On first use
// CreateInstance leads to Init, which calls back here to open the file; the outer call then finds
// _file set and returns.
void StorageModule::Initialize() {
  StorageModule* module = Module();
  if (!module) module = CreateInstance(true);  // its Init opens the file
  if (!module || module->_file) return;
  module->_file = std::make_unique<platform::SaveFile>(LocalSaveFilePath());
  module->_isInitialized = true;
  module->_autosave = engine::Autosave::AddStore([module] { module->Sync(); });
  // A fresh save has nothing to upload and so starts as synced. The key is written only when
  // absent, so a false left by an earlier run survives the restart.
  if (!module->_file->HasKey(CloudSynced)) module->_file->Save(CloudSynced, true);
}

bool StorageModule::IsInitialized() {
  StorageModule* module = Module();
  return module && module->_isInitialized && module->_file;
}

void StorageModule::Init() {
  if (!_file) Initialize();
}

bool StorageModule::HasKey(std::string_view key) {
  platform::SaveFile* file = OpenFile("StorageModule->HasKey: ");
  return file && file->HasKey(key);
}

bool StorageModule::SyncedToCloud() { return GetValue<bool>(CloudSynced, false); }

// The flag is stored before the request. If no game services exist yet, the request is skipped,
// but the false stays in the save.
void StorageModule::SetSyncedToCloud(bool synced) {
  SetValue<bool>(CloudSynced, synced);
  if (synced) return;
  if (BaseGameServicesProvider* services = ServiceProvider::GameServices()) services->SyncToCloud(false);
}

// Keeps the list free of duplicates and in order of marking. With "a" stored, marking "b" gives
// "a", "b" and requests a synchronisation; marking "a" again returns early, with no write and no
// request.
void StorageModule::SetSynchronizableKey(std::string_view key) {
  if (!OpenFile("StorageModule->SetSynchronizableKey: ")) return;
  std::vector<std::string> keys;
  if (HasKey(SyncHashSet)) {
    keys = GetValue<std::vector<std::string>>(SyncHashSet);
    if (std::find(keys.begin(), keys.end(), key) != keys.end()) return;
  }
  keys.emplace_back(key);
  SetValue(SyncHashSet, keys);
  SetSyncedToCloud(false);
}

// Testing the file first logs the error under this operation's name, and the early return keeps
// HasKey from logging it a second time.
bool StorageModule::HasSynchronizableKey(std::string_view key) {
  if (!OpenFile("StorageModule->HasSynchronizableKey: ") || !HasKey(SyncHashSet)) return false;
  auto keys = GetValue<std::vector<std::string>>(SyncHashSet);
  return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// A stored empty list comes back as an empty list; nullopt means that there is no entry, that it
// could not be read or that the store is closed.
std::optional<std::vector<std::string>> StorageModule::GetSynchronizableHashSet() {
  platform::SaveFile* file = OpenFile("GetSynchronizableHashSet: ");
  if (!file || !file->HasKey(SyncHashSet)) return std::nullopt;
  try {
    return file->Load<std::vector<std::string>>(SyncHashSet, {});
  } catch (const platform::SaveFormatError& e) {
    // A damaged entry must not take the caller down: report it and answer as if nothing were marked.
    engine::Debug::LogError("Storage value " + std::string(SyncHashSet) + " is not a List<string> type");
    engine::Debug::LogException(e);
    return std::nullopt;
  }
}

// Replaces the whole list and, unlike SetSynchronizableKey, leaves the synced flag alone and
// requests nothing.
void StorageModule::SetSynchronizableHashSet(const std::vector<std::string>& keys) {
  if (platform::SaveFile* file = OpenFile("SetSynchronizableHashSet: ")) file->Save(SyncHashSet, keys);
}

std::vector<uint8_t> StorageModule::ReadSaveAsBytes() {
  platform::SaveFile* file = OpenFile("StorageModule->ReadSaveAsBytes: ");
  return file ? file->ReadBytes() : std::vector<uint8_t>{};
}

void StorageModule::WriteBytesToSave(std::span<const uint8_t> bytes) {
  platform::SaveFile* file = OpenFile("StorageModule->WriteBytesToSave: ");
  if (!file) return;
  try {
    file->WriteBytes(bytes);
  } catch (const platform::SaveFormatError& e) {
    engine::Debug::LogError(
        std::string("StorageModule->WriteBytesToSave: the bytes are not a save file; nothing was changed (") +
        e.what() + ")");
  }
}

// The application's callbacks can arrive before the file is open, hence the test.
void StorageModule::Sync() {
  if (_file) _file->Sync();
}

void StorageModule::OnApplicationFocus(bool focused) {
  if (!focused) Sync();
}

void StorageModule::OnApplicationPause(bool paused) {
  if (paused) Sync();
}

void StorageModule::OnApplicationQuit() { Sync(); }

HUSHWING_COMPONENT(StorageModule) {}

}  // namespace Vantor
