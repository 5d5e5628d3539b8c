// Layer arrows point one way: app -> game -> services -> platform -> engine. Reads every quoted
// include of the sources and the tests and fails on any that points up. The include roots of the
// build refuse most of these already; this test also names the file and line, and covers the test
// helpers, which sit on the shared tests/ root. Within app/, the rooms (folders) include one
// another only along the arrows listed in kRooms.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr std::array<std::string_view, 5> kLayers = {"engine", "platform", "services", "game", "app"};

// A documented exception, with its reason in docs/architecture.md ("Layer exceptions").
struct Exception {
  std::string_view file, include;
};
constexpr std::array<Exception, 1> kExceptions = {{
    {"game/flow/reminder.cpp", "platform/local_notifications.h"},
}};

// app/'s rooms and the other rooms each may include (docs/architecture.md, "Rooms of app/").
struct Room {
  std::string_view name;
  std::array<std::string_view, 2> sees;
};
constexpr std::array<Room, 4> kRooms = {{
    {"headless", {}},
    {"renderer", {}},
    {"desktop", {"renderer", "headless"}},
    {"web", {"renderer", "headless"}},
}};

std::optional<int> RankOf(std::string_view layer) {
  for (size_t i = 0; i < kLayers.size(); ++i)
    if (kLayers[i] == layer) return int(i);
  return std::nullopt;
}

std::string FirstFolder(const std::string& path) { return path.substr(0, path.find('/')); }

struct Include {
  std::string target;
  int line;
};

std::vector<Include> QuotedIncludes(const fs::path& file) {
  static const std::regex kInclude(R"(^\s*#\s*include\s*\"([^\"]+)\")");
  std::vector<Include> found;
  std::ifstream in(file);
  std::string text;
  for (int line = 1; std::getline(in, text); ++line) {
    std::smatch m;
    if (std::regex_search(text, m, kInclude)) found.push_back({m[1], line});
  }
  return found;
}

class Tree {
 public:
  explicit Tree(fs::path root) : root_(std::move(root)) {}

  // The layer a file sits in; test helpers outside a layer folder take the highest layer they
  // include, so a fixture counts as what it pulls in.
  std::optional<int> RankOfFile(const fs::path& file) {
    const std::string rel = fs::relative(file, root_).generic_string();
    if (auto known = ranks_.find(rel); known != ranks_.end()) return known->second;
    std::string top = FirstFolder(rel);
    if (top == "tests") {
      const std::string inner = rel.substr(6);
      if (inner.find('/') != std::string::npos) top = FirstFolder(inner);
      if (top == "tsan") top = "game";
    }
    std::optional<int> rank = RankOf(top);
    if (!rank) {
      ranks_[rel] = -1;  // breaks include cycles while computing
      int highest = 0;
      for (const Include& inc : QuotedIncludes(file)) {
        if (auto target = Resolve(file, inc.target))
          if (auto r = RankOfFile(*target)) highest = std::max(highest, *r);
      }
      rank = highest;
    }
    ranks_[rel] = *rank;
    return rank;
  }

  // A quoted include as the compiler finds it: beside the file, then on the roots.
  std::optional<fs::path> Resolve(const fs::path& from, const std::string& target) const {
    for (const fs::path& base : {from.parent_path(), root_, root_ / "tests"})
      if (fs::exists(base / target)) return base / target;
    return std::nullopt;
  }

  const fs::path& root() const { return root_; }

 private:
  fs::path root_;
  std::map<std::string, int> ranks_;
};

// The room of a file under app/ or tests/app/; none for app/'s own top (main.cpp) and other files.
std::optional<std::string> RoomOf(std::string rel) {
  if (rel.starts_with("tests/")) rel = rel.substr(6);
  if (!rel.starts_with("app/")) return std::nullopt;
  rel = rel.substr(4);
  const size_t slash = rel.find('/');
  if (slash == std::string::npos) return std::nullopt;
  return rel.substr(0, slash);
}

bool RoomSees(const std::string& from, const std::string& to) {
  if (from == to) return true;
  for (const Room& room : kRooms)
    if (room.name == from) return std::find(room.sees.begin(), room.sees.end(), to) != room.sees.end();
  return false;  // a room not listed sees no other
}

bool IsSource(const fs::path& p) { return p.extension() == ".h" || p.extension() == ".cpp"; }

bool Excepted(const std::string& file, const std::string& include) {
  for (const Exception& e : kExceptions)
    if (e.file == file && e.include == include) return true;
  return false;
}

std::vector<std::string> UpwardIncludes(Tree& tree) {
  std::vector<std::string> faults;
  std::vector<fs::path> folders;
  for (std::string_view layer : kLayers) folders.push_back(tree.root() / layer);
  folders.push_back(tree.root() / "tests");
  for (const fs::path& folder : folders) {
    if (!fs::exists(folder)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
      if (!entry.is_regular_file() || !IsSource(entry.path())) continue;
      const std::optional<int> own = tree.RankOfFile(entry.path());
      const std::string rel = fs::relative(entry.path(), tree.root()).generic_string();
      for (const Include& inc : QuotedIncludes(entry.path())) {
        const std::optional<fs::path> target = tree.Resolve(entry.path(), inc.target);
        const std::optional<int> rank = target ? tree.RankOfFile(*target) : RankOf(FirstFolder(inc.target));
        const std::optional<std::string> room = RoomOf(rel);
        const std::optional<std::string> targetRoom =
            RoomOf(target ? fs::relative(*target, tree.root()).generic_string() : inc.target);
        if (room && targetRoom && !RoomSees(*room, *targetRoom)) {
          faults.push_back(rel + ":" + std::to_string(inc.line) + " (room " + *room + ") includes " + inc.target +
                           " (room " + *targetRoom + ")");
          continue;
        }
        if (!own || !rank || *rank <= *own || Excepted(rel, inc.target)) continue;
        faults.push_back(rel + ":" + std::to_string(inc.line) + " (" + std::string(kLayers[*own]) + ") includes " +
                         inc.target + " (" + std::string(kLayers[*rank]) + ")");
      }
    }
  }
  return faults;
}

TEST(LayerArrows, NoIncludePointsUp) {
  Tree tree(HUSHWING_SOURCE_DIR);
  const std::vector<std::string> faults = UpwardIncludes(tree);
  std::string listed;
  for (const std::string& f : faults) listed += "\n  " + f;
  EXPECT_TRUE(faults.empty()) << "upward includes:" << listed;
}

TEST(LayerArrows, AnUpwardIncludeIsFound) {
  const fs::path root = fs::temp_directory_path() / ("hushwing_layer_arrows_" + std::to_string(getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "engine/core");
  fs::create_directories(root / "game");
  fs::create_directories(root / "tests/engine");
  std::ofstream(root / "game/level.h") << "#pragma once\n";
  std::ofstream(root / "engine/core/world.cpp") << "#include \"engine/core/world.h\"\n#include \"game/level.h\"\n";
  std::ofstream(root / "tests/fixture.h") << "#include \"game/level.h\"\n";
  std::ofstream(root / "tests/engine/world_test.cpp") << "#include \"fixture.h\"\n";
  Tree tree(root);
  const std::vector<std::string> faults = UpwardIncludes(tree);
  ASSERT_EQ(faults.size(), 2u);
  EXPECT_EQ(faults[0].rfind("engine/core/world.cpp:2 (engine) includes game/level.h (game)", 0), 0u) << faults[0];
  EXPECT_EQ(faults[1].rfind("tests/engine/world_test.cpp:1 (engine) includes fixture.h (game)", 0), 0u) << faults[1];
  fs::remove_all(root);
}

TEST(LayerArrows, AnIncludeAcrossRoomsFollowsTheirArrows) {
  const fs::path root = fs::temp_directory_path() / ("hushwing_room_arrows_" + std::to_string(getpid()));
  fs::remove_all(root);
  for (const char* folder : {"app/renderer", "app/desktop", "app/headless", "tests/app/headless"})
    fs::create_directories(root / folder);
  std::ofstream(root / "app/desktop/window.h") << "#pragma once\n";
  std::ofstream(root / "app/headless/runner.h") << "#pragma once\n";
  std::ofstream(root / "app/renderer/view.h") << "#pragma once\n";
  std::ofstream(root / "app/renderer/draw.cpp") << "#include \"view.h\"\n#include \"app/desktop/window.h\"\n";
  std::ofstream(root / "app/desktop/player.cpp")
      << "#include \"app/renderer/view.h\"\n#include \"app/headless/runner.h\"\n";
  std::ofstream(root / "app/main.cpp") << "#include \"app/desktop/window.h\"\n";
  std::ofstream(root / "tests/app/headless/runner_test.cpp") << "#include \"app/renderer/view.h\"\n";
  Tree tree(root);
  const std::vector<std::string> faults = UpwardIncludes(tree);
  ASSERT_EQ(faults.size(), 2u);
  EXPECT_EQ(faults[0], "app/renderer/draw.cpp:2 (room renderer) includes app/desktop/window.h (room desktop)");
  EXPECT_EQ(faults[1],
            "tests/app/headless/runner_test.cpp:1 (room headless) includes app/renderer/view.h (room renderer)");
  fs::remove_all(root);
}

}  // namespace
