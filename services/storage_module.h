// StorageModule: the persistent key-value store. One save file, held in memory and written to disk
// when the application loses focus, pauses or quits, and soon after it changes
// (engine/core/autosave.h). All access is through static operations.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/event.h"
#include "engine/core/log.h"
#include "platform/save_file.h"
#include "services/mono_singleton.h"
#include "services/session_container.h"

namespace Vantor {

// How a value type is named in the storage's type error.
template <typename T>
constexpr std::string_view StorageTypeName();
template <>
constexpr std::string_view StorageTypeName<bool>() {
  return "bool";
}
template <>
constexpr std::string_view StorageTypeName<int32_t>() {
  return "int";
}
template <>
constexpr std::string_view StorageTypeName<int64_t>() {
  return "long";
}
template <>
constexpr std::string_view StorageTypeName<DateTime>() {
  return "DateTime";
}
template <>
constexpr std::string_view StorageTypeName<std::vector<std::string>>() {
  return "List<string>";
}
template <>
constexpr std::string_view StorageTypeName<SessionContainer>() {
  return "SessionContainer";
}

class StorageModule final : public MonoSingleton<StorageModule> {
 public:
  static constexpr std::string_view SyncHashSet = "SyncHashSet";
  static constexpr std::string_view CloudSynced = "SyncedToCloud";

  // Opens the store, creating the module's instance on first use; later calls only return.
  static void Initialize();
  static bool IsInitialized();
  static std::filesystem::path LocalSaveFilePath();

  static bool HasKey(std::string_view key);

  // The stored value, or `defaultValue` when the key is absent. A value stored as another type
  // gives the zero value of T, with the error logged.
  template <typename T>
  static T GetValue(std::string_view key, const T& defaultValue);
  template <typename T>
  static T GetValue(std::string_view key) {
    return GetValue<T>(key, T{});
  }
  // Stores in memory; the disk copy follows at the next focus loss, pause or quit.
  template <typename T>
  static void SetValue(std::string_view key, const T& value);

  static bool SyncedToCloud();
  // Setting false also asks the game services to synchronise.
  static void SetSyncedToCloud(bool synced);

  static void SetSynchronizableKey(std::string_view key);
  static bool HasSynchronizableKey(std::string_view key);
  static std::optional<std::vector<std::string>> GetSynchronizableHashSet();
  static void SetSynchronizableHashSet(const std::vector<std::string>& keys);

  // The whole save file as written to disk; empty when the store is closed.
  static std::vector<uint8_t> ReadSaveAsBytes();
  // Takes in the entries of such bytes, each replacing the entry of the same key. Bytes that are
  // not a save file change nothing and are reported.
  static void WriteBytesToSave(std::span<const uint8_t> bytes);

 protected:
  void Init() override;
  void OnApplicationFocus(bool focused) override;
  void OnApplicationPause(bool paused) override;
  // Replaces the base's quit handling: the instance stays registered.
  void OnApplicationQuit() override;

 private:
  // The open file, or null with the operation's error logged.
  static platform::SaveFile* OpenFile(std::string_view errorPrefix);
  void Sync();

  std::unique_ptr<platform::SaveFile> _file;
  bool _isInitialized = false;
  engine::ScopedConnection _autosave;
};

template <typename T>
T StorageModule::GetValue(std::string_view key, const T& defaultValue) {
  platform::SaveFile* file = OpenFile("StorageModule->GetValue<T>: ");
  if (!file || !file->HasKey(key)) return defaultValue;
  try {
    return file->Load<T>(key, defaultValue);
  } catch (const platform::SaveFormatError& e) {
    engine::Debug::LogError("Storage value " + std::string(key) + " is not a " + std::string(StorageTypeName<T>()) +
                            " type");
    engine::Debug::LogException(e);
    return T{};
  }
}

template <typename T>
void StorageModule::SetValue(std::string_view key, const T& value) {
  if (platform::SaveFile* file = OpenFile("StorageModule->SetValue: ")) file->Save(key, value);
}

}  // namespace Vantor
