// The shipped campaign as a level designer hands it over: read from the content files, every
// level is built from the hero prefab with bounds, an exit, coins and a key, and the campaign
// as a whole places every gameplay and HUD-effect component somewhere a player reaches.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

namespace {

nlohmann::json Read(const std::string& relative) {
  std::ifstream in(std::string(HUSHWING_CONTENT_DIR) + "/" + relative);
  if (!in) throw std::runtime_error("cannot read " + relative);
  return nlohmann::json::parse(in);
}

// What one scene holds, prefab instances and spawned templates included.
struct SceneContents {
  std::multiset<std::string> components;
  std::multiset<std::string> prefabs;  // placed or referenced as a template
  int boundaryWalls = 0;               // solid objects on the walls layer
};

void Collect(const nlohmann::json& object, SceneContents& out, int depth = 0);

void CollectPrefab(const std::string& path, SceneContents& out, int depth) {
  out.prefabs.insert(path);
  if (depth < 8) Collect(Read(path), out, depth + 1);
}

// Templates named by a component field ("prefab:prefabs/sparkle.json").
void CollectTemplates(const nlohmann::json& value, SceneContents& out, int depth) {
  if (value.is_string() && value.get<std::string>().starts_with("prefab:"))
    CollectPrefab(value.get<std::string>().substr(7), out, depth);
  else if (value.is_array() || value.is_object())
    for (const auto& item : value) CollectTemplates(item, out, depth);
}

void Collect(const nlohmann::json& object, SceneContents& out, int depth) {
  if (object.contains("prefab")) CollectPrefab(object["prefab"].get<std::string>(), out, depth);
  bool solid = false;
  static const nlohmann::json kNone = nlohmann::json::array();
  const nlohmann::json& components = object.contains("components") ? object["components"] : kNone;
  for (const auto& c : components) {
    const std::string type = c.value("type", "");
    out.components.insert(type);
    if (type == "BoxCollider" && !c.value("isTrigger", false)) solid = true;
    CollectTemplates(c, out, depth);
  }
  if (solid && object.value("layer", 0) == 9) ++out.boundaryWalls;
  if (object.contains("prefab") && object["prefab"] == "prefabs/wall.json") ++out.boundaryWalls;
  if (object.contains("children"))
    for (const auto& child : object["children"]) Collect(child, out, depth);
  if (object.contains("overrides")) CollectTemplates(object["overrides"], out, depth);
}

SceneContents ContentsOf(const std::string& scenePath) {
  SceneContents out;
  const nlohmann::json scene = Read(scenePath);
  for (const auto& object : scene["objects"]) Collect(object, out);
  return out;
}

// The shipped scenes a player reaches (the development scenes left out).
std::map<std::string, SceneContents> Campaign() {
  std::map<std::string, SceneContents> scenes;
  const nlohmann::json list = Read("build.json");
  for (const auto& entry : list["scenes"]) {
    const std::string path = entry.get<std::string>();
    if (path.find("test_level") != std::string::npos || path.find("demo") != std::string::npos) continue;
    scenes[path] = ContentsOf(path);
  }
  return scenes;
}

TEST(CampaignContent, EveryLevelIsBuiltFromTheHeroWithBoundsAnExitCoinsAndAKey) {
  int regular = 0, bonus = 0;
  for (const auto& [path, scene] : Campaign()) {
    const bool isRegular = scene.components.count("Sw_Next") > 0;
    const bool isBonus = scene.components.count("BonusLvl_Exit") + scene.components.count("Sw_nextBonus") > 0;
    if (!isRegular && !isBonus) continue;
    regular += isRegular;
    bonus += isBonus;
    SCOPED_TRACE(path);
    EXPECT_EQ(scene.prefabs.count("prefabs/hero.json"), 1u);
    EXPECT_GE(scene.boundaryWalls, 4);
    EXPECT_EQ(scene.components.count("LevelLoad"), 1u);  // the start panel
    if (isRegular) {
      EXPECT_GE(scene.components.count("Coin"), 2u);
      EXPECT_GE(scene.components.count("MysKey"), 1u);
      EXPECT_EQ(scene.components.count("Retry"), 1u);  // the defeat panel
    } else {
      EXPECT_GE(scene.components.count("CoinBonus"), 3u);
    }
  }
  EXPECT_GE(regular, 8);
  EXPECT_GE(bonus, 2);
}

TEST(CampaignContent, EveryGameplayComponentIsPlacedInAReachableScene) {
  std::multiset<std::string> placed;
  for (const auto& [_, scene] : Campaign()) placed.insert(scene.components.begin(), scene.components.end());
  const std::vector<std::string> wanted = {
      // the hero and the guards
      "PlayerController", "Player_Adv", "PlantController", "Guard", "Guard_Static", "FieldOfView", "FieldOFViewAttack",
      "AiSensor",
      // hazards and movers
      "SW_ShockDeath", "Sw_Enemy", "SW_ENEMY_DOWN", "SW_ENEMY_DOWN_Two", "Sw_EnemyBaby_Two", "Sw_Car", "Sw_CarHit",
      "Sw_Destory", "BeltMove", "ObjForward", "EAsignRoto", "ESW_BeamTurn_1", "ConveyorBelt",
      // switches, doors, keys and teleports
      "Switch", "SwitchKey", "SwitchPlant", "Sw_Plant_Des", "Plant_Key", "Sw_Button", "Sw_Gate", "Sw_Key_Collect",
      "Sw_Blocks", "Sw_Booth", "Sw_BoothClose", "PButt_1", "PButt_2", "Sw_Power_Button", "SW_Current_Off",
      "Sw_TelePoint", "Teleport", "Sw_Happener", "Sw_DesHAp", "SwPlayerDes", "Sw_Sound", "Sw_Sound_Block",
      "Sound_DelayDesy", "Power_Button", "cbtreeone",
      // HUD timer and effects
      "Timers", "BigTween", "BigTween_basic", "tweenimation", "EasingManager", "DarkStart", "Rotatator", "Ui_Setting",
      "soundscene", "startsound",
      // the plant disguise is reachable: the video button on the HUD
      "Ui_PlantAd"};
  for (const std::string& type : wanted) EXPECT_GT(placed.count(type), 0u) << type << " is in no reachable scene";
}

// The components that change the wallet, read from the game's own code: a class whose methods
// call `AddToWallet` or `StoreWallet`. A new writer is covered without anyone listing it.
std::set<std::string> WalletWriters() {
  static const std::regex kMethod(R"(^[A-Za-z][^(;]*?\b([A-Za-z_]\w*)::~?\w+\s*\()");
  static const std::regex kFreeFunction(R"(^[A-Za-z][\w:<>,\s\*&]*\s[\*&]?\w+\s*\()");
  std::set<std::string> writers;
  for (const auto& file : std::filesystem::recursive_directory_iterator(std::string(HUSHWING_SOURCE_DIR) + "/game")) {
    if (file.path().extension() != ".cpp") continue;
    std::ifstream in(file.path());
    std::string owner;
    for (std::string line; std::getline(in, line);) {
      std::smatch m;
      if (std::regex_search(line, m, kMethod))
        owner = m[1];
      else if (std::regex_search(line, kFreeFunction))
        owner.clear();
      if (!owner.empty() && (line.find("AddToWallet(") != std::string::npos ||
                             line.find("StoreWallet()") != std::string::npos))
        writers.insert(owner);
    }
  }
  return writers;
}

// A scene that changes the wallet must load it first (a `CoinManager`), or a run that starts
// there, as a relaunch or a tester's --scene does, stores what the process held over the saved
// coins.
TEST(CampaignContent, EverySceneThatChangesTheWalletLoadsItFirst) {
  const std::set<std::string> writers = WalletWriters();
  for (const char* known : {"Coin", "Next_scene", "adCoinGain", "BonusGain", "Coin_Gain", "ShopManager"})
    EXPECT_TRUE(writers.count(known)) << known << " was not found among the wallet's writers";
  for (const auto& [path, scene] : Campaign()) {
    std::vector<std::string> found;
    for (const std::string& writer : writers)
      if (scene.components.count(writer)) found.push_back(writer);
    if (found.empty()) continue;
    EXPECT_GE(scene.components.count("CoinManager"), 1u) << path << " changes the wallet (" << found.front()
                                                         << ") without loading it";
  }
}

// The level ids a scene reports ("onlevel", "victoryLevel", "playerOnLevel"), as its file sets them.
void CollectLevelIds(const nlohmann::json& value, std::set<int>& ids) {
  if (value.is_object()) {
    for (const auto& [key, item] : value.items()) {
      if ((key == "onlevel" || key == "victoryLevel" || key == "playerOnLevel") && item.is_number_integer())
        ids.insert(item.get<int>());
      else
        CollectLevelIds(item, ids);
    }
  } else if (value.is_array()) {
    for (const auto& item : value) CollectLevelIds(item, ids);
  }
}

// Analytics tell levels apart by their id: each level, bonus levels included, reports one id of
// its own from the start panel to the victory.
TEST(CampaignContent, EveryLevelReportsOneIdOfItsOwn) {
  std::map<int, std::string> owner;
  const nlohmann::json list = Read("build.json");
  for (const auto& entry : list["scenes"]) {
    const std::string path = entry.get<std::string>();
    std::set<int> ids;
    CollectLevelIds(Read(path), ids);
    if (ids.empty()) continue;  // a side scene
    SCOPED_TRACE(path);
    EXPECT_EQ(ids.size(), 1u);
    for (int id : ids) {
      EXPECT_FALSE(owner.count(id)) << "id " << id << " is also " << owner[id];
      owner[id] = path;
    }
  }
  EXPECT_GE(owner.size(), 10u);
}

// A timed interstitial asks for an ad every frame once its time is up, over the player's steering;
// levels leave ads to the moments between them.
TEST(CampaignContent, NoShippedSceneAsksForAdsOnATimer) {
  for (const auto& [path, scene] : Campaign()) EXPECT_EQ(scene.components.count("Sw_Inter"), 0u) << path;
}

}  // namespace
