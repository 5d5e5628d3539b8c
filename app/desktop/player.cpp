// The desktop player: an SDL2 window with an OpenGL ES 3.0 context and Dear ImGui, running the world
// on the wall clock and drawing it from the render step of every frame.
#include <bitset>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <SDL2/SDL.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>
#include <stb_image_write.h>

#include "app/desktop/audio.h"
#include "app/desktop/player.h"
#include "app/headless/runner.h"
#include "app/headless/script.h"
#include "app/renderer/ads.h"
#include "app/renderer/draw.h"
#include "app/renderer/gpu.h"
#include "app/renderer/hud.h"
#include "app/renderer/overlay.h"
#include "app/renderer/ui.h"
#include "app/renderer/view.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/ui/ui.h"
#include "game/shared_keys.h"

namespace hushwing::app {

namespace {

using namespace hushwing::desktop;
using namespace hushwing::renderer;

// The pixels of the frame just drawn (the back buffer, before the swap), written as a PNG.
bool WriteScreenshot(const std::string& path, glm::ivec2 size, std::string& error) {
  std::vector<unsigned char> pixels;
  if (!ReadFrame(size, pixels)) {
    error = "the window has no area to capture";
    return false;
  }
  if (!stbi_write_png(path.c_str(), size.x, size.y, 3, pixels.data(), size.x * 3)) {
    error = "cannot write screenshot '" + path + "'";
    return false;
  }
  return true;
}

// The centre of every active object, for scenes without a player to follow.
std::optional<glm::vec3> SceneCentre(float& radius) {
  glm::vec3 lo(1e30f), hi(-1e30f);
  bool any = false;
  for (engine::GameObject* o : engine::World::Get().objects()) {
    if (!o || !o->activeInHierarchy() || o->isAsset()) continue;
    if (o->GetComponentInParent<engine::Canvas>()) continue;  // canvas units, not metres
    const glm::vec3 p = o->transform().position();
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
    any = true;
  }
  if (!any) return std::nullopt;
  radius = 0.5f * glm::length(hi - lo);
  return 0.5f * (lo + hi);
}

// The floor plan of the level: what its ground and walls (solid boxes on the ground and wall
// layers) cover, seen from above; none in a scene without them.
std::optional<LevelBounds> FloorPlan() {
  constexpr int kFloorLayers = (1 << 8) | (1 << 9);
  glm::vec2 lo(1e30f), hi(-1e30f);
  bool any = false;
  for (engine::GameObject* o : engine::World::Get().objects()) {
    if (!o || !o->activeInHierarchy() || o->isAsset() || !(kFloorLayers & (1 << o->layer()))) continue;
    const auto* box = o->GetComponent<engine::BoxCollider>();
    if (!box || box->isTrigger || !box->enabled()) continue;
    const engine::Transform& t = o->transform();
    const glm::mat3 turn = glm::mat3_cast(t.rotation());
    const glm::vec3 size = 0.5f * glm::abs(box->size * t.lossyScale());
    glm::vec3 half(0.0f);
    for (int axis = 0; axis < 3; ++axis) half += glm::abs(turn[axis]) * size[axis];
    const glm::vec3 centre = t.position() + t.rotation() * (box->center * t.lossyScale());
    lo = glm::min(lo, glm::vec2(centre.x - half.x, centre.z - half.z));
    hi = glm::max(hi, glm::vec2(centre.x + half.x, centre.z + half.z));
    any = true;
  }
  if (!any) return std::nullopt;
  return LevelBounds{lo, hi};
}

// The height the desktop leaves for windows on the first display; 0 when SDL cannot tell.
int UsableDisplayHeight() {
  SDL_Rect bounds{};
  return SDL_GetDisplayUsableBounds(0, &bounds) == 0 ? bounds.h : 0;
}

class DesktopPlayer {
 public:
  ~DesktopPlayer() { Close(); }

  bool Open(const Options& options, std::string& error);
  void Begin();
  // One frame: events, the world, the picture. False once the run is over (status_ says how).
  bool Frame(const Options& options);
  int End(const Options& options);
  void SetWindowSize(glm::ivec2 size);

 private:
  void Close();
  void PollEvents();
  void HandleWindowEvent(const SDL_WindowEvent& e);
  void HandleKey(const SDL_KeyboardEvent& e);
  void ReleaseInput();
  void HandleMouse(const SDL_Event& e);
  void HandleControllerButton(const SDL_ControllerButtonEvent& e);
  bool MenuCommand(UiCommand command);
  void SetPaused(bool paused);
  void SteerMenus();
  glm::vec2 ToDrawable(int x, int y) const;
  void OpenController(int deviceIndex);
  glm::vec2 ControllerAxes() const;
  void AttachInput();
  void DetachInput();
  void Render();
  void UpdateCamera(float deltaSeconds);
  bool Limited(const Options& options, long frame) const;
  void GoBackFromFailedScene(engine::World& world);
  glm::ivec2 DrawableSize() const;
  void Pace(uint64_t frameStart) const;
  void OpenAudio();

  SDL_Window* window_ = nullptr;
  SDL_GLContext gl_ = nullptr;
  SDL_GameController* controller_ = nullptr;
  bool sdlStarted_ = false;
  bool imguiStarted_ = false;
  bool quit_ = false;
  bool minimized_ = false;
  bool paused_ = false;  // Escape with no back button to press: the game stands still
  bool captureRequested_ = false;
  std::optional<glm::vec2> dragPress_;  // window pixels, y down
  bool uiPress_ = false;                // the mouse button went down on the game's UI
  glm::ivec2 stickFlick_{0};            // the stick's last menu direction, so one push moves once
  // Keys whose press (not a repeat) moved the menu focus: only their repeats move it on, so a key
  // held to steer the hero into the exit does not run the focus over the panel that comes up.
  std::bitset<SDL_NUM_SCANCODES> focusKeys_;
  glm::vec2 dragNow_{0.0f};
  // What feeds the gamepad's left stick; the gamepad takes the strongest each frame.
  std::shared_ptr<engine::KeyboardStick> keysStick_ = std::make_shared<engine::KeyboardStick>();
  std::shared_ptr<engine::OnScreenStick> touchStick_ = std::make_shared<engine::OnScreenStick>();
  std::shared_ptr<engine::ControllerStick> padStick_;
  float zoom_ = 1.0f;
  Camera camera_;
  bool cameraPlaced_ = false;
  int cameraScene_ = -1;  // the scene (handle) the camera was placed in
  std::optional<LevelBounds> floorPlan_;
  engine::ObjectId followed_;  // the hero the camera last found
  double virtualStep_ = 0.0;   // seconds a frame on the virtual clock; 0 on the wall clock
  std::shared_ptr<HudState> hud_ = std::make_shared<HudState>();
  std::shared_ptr<GameUi> ui_ = std::make_shared<GameUi>();
  std::shared_ptr<LogRing> log_ = std::make_shared<LogRing>();
  std::shared_ptr<MixerAudio> audio_;
  SoundCues cues_;
  engine::ScopedConnection pending_;
  long frame_ = 0;
  int status_ = 0;
};

constexpr float kStickRadius = 70.0f;

bool DesktopPlayer::Open(const Options& options, std::string& error) {
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS) != 0) {
    error = std::string("cannot start SDL (") + SDL_GetError() + "); is there a display? --headless runs without one";
    return false;
  }
  sdlStarted_ = true;
  // With no display SDL falls back to drawing off screen; that is only wanted when asked for.
  const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  if ((driver == "offscreen" || driver == "dummy") && !(asked && driver == asked)) {
    error =
        "no display to open a window on (set DISPLAY, or SDL_VIDEODRIVER=offscreen to draw off screen); "
        "--headless runs without one";
    return false;
  }
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  const Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  const glm::ivec2 size = options.windowWidth > 0 ? glm::ivec2(options.windowWidth, options.windowHeight)
                                                  : PhoneWindowSize(UsableDisplayHeight());
  window_ = SDL_CreateWindow("Hushwing", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.x, size.y, flags);
  if (!window_) {
    error = std::string("cannot open a window (") + SDL_GetError() + "); --headless runs without one";
    return false;
  }
  gl_ = SDL_GL_CreateContext(window_);
  if (!gl_) {
    error = std::string("cannot create an OpenGL ES 3.0 context (") + SDL_GetError() + ")";
    return false;
  }
  SDL_GL_MakeCurrent(window_, gl_);
  SDL_GL_SetSwapInterval(options.virtualClock ? 0 : 1);
  virtualStep_ = options.virtualClock ? 1.0 / options.fps : 0.0;
  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGui::GetIO().IniFilename = nullptr;  // no imgui.ini left in the working directory
  ImGui::StyleColorsDark();
  ImGui_ImplSDL2_InitForOpenGL(window_, gl_);
  imguiStarted_ = true;
  if (!OpenOverlay(error) || !OpenGpu(error)) return false;
  if (std::string fontError; !ui_->LoadFonts(fontError)) engine::Debug::LogWarning(fontError);
  engine::Debug::AddSink(log_);
  engine::Debug::Log("desktop player: video driver '" + driver + "', OpenGL ES renderer '" + GpuName() + "'");
  OpenAudio();
  return true;
}

// Sound is welcome, not needed: without an audio device the game plays silent.
void DesktopPlayer::OpenAudio() {
  std::string error;
  audio_ = MixerAudio::Open(error);
  if (!audio_) {
    engine::Debug::LogWarning("playing without sound: " + error);
    return;
  }
  engine::Audio::SetBackend(audio_);
  audio_->StartMusic();
  const char* driver = SDL_GetCurrentAudioDriver();
  engine::Debug::Log(std::string("desktop player: audio driver '") + (driver ? driver : "?") + "'; M mutes");
}

void DesktopPlayer::Close() {
  engine::Debug::RemoveSink(log_);
  if (audio_) engine::Audio::SetBackend(nullptr);  // sources left in the world stop on the headless one
  audio_.reset();
  if (imguiStarted_) {
    CloseGpu();
    CloseOverlay();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
    imguiStarted_ = false;
  }
  if (controller_) SDL_GameControllerClose(controller_);
  controller_ = nullptr;
  if (gl_) SDL_GL_DeleteContext(gl_);
  gl_ = nullptr;
  if (window_) SDL_DestroyWindow(window_);
  window_ = nullptr;
  if (sdlStarted_) SDL_Quit();
  sdlStarted_ = false;
}

glm::ivec2 DesktopPlayer::DrawableSize() const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  return {w, h};
}

void DesktopPlayer::HandleWindowEvent(const SDL_WindowEvent& e) {
  engine::World& world = engine::World::Get();
  switch (e.event) {
    case SDL_WINDOWEVENT_FOCUS_GAINED: world.RaiseFocus(true); break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      ReleaseInput();  // keys let go while another window has focus never report their release
      world.RaiseFocus(false);
      break;
    case SDL_WINDOWEVENT_MINIMIZED:
      if (!minimized_) world.RaisePause(true);
      minimized_ = true;
      break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_SHOWN:
      if (minimized_) world.RaisePause(false);
      minimized_ = false;
      break;
    case SDL_WINDOWEVENT_CLOSE: quit_ = true; break;
    default: break;
  }
}

std::optional<engine::Key> KeyFor(SDL_Scancode code) {
  using engine::Key;
  switch (code) {
    case SDL_SCANCODE_W: return Key::W;
    case SDL_SCANCODE_A: return Key::A;
    case SDL_SCANCODE_S: return Key::S;
    case SDL_SCANCODE_D: return Key::D;
    case SDL_SCANCODE_UP: return Key::UpArrow;
    case SDL_SCANCODE_DOWN: return Key::DownArrow;
    case SDL_SCANCODE_LEFT: return Key::LeftArrow;
    case SDL_SCANCODE_RIGHT: return Key::RightArrow;
    case SDL_SCANCODE_SPACE: return Key::Space;
    case SDL_SCANCODE_RETURN: return Key::Enter;
    case SDL_SCANCODE_ESCAPE: return Key::Escape;
    default: return std::nullopt;
  }
}

// What a key asks of the menus, if anything.
std::optional<UiCommand> MenuCommandFor(const SDL_Keysym& key, bool menuUp) {
  switch (key.scancode) {
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER:
    case SDL_SCANCODE_SPACE: return UiCommand::Submit;
    case SDL_SCANCODE_ESCAPE:
    case SDL_SCANCODE_AC_BACK: return UiCommand::Cancel;
    case SDL_SCANCODE_TAB: return key.mod & KMOD_SHIFT ? UiCommand::Previous : UiCommand::Next;
    default: break;
  }
  // Arrows and WASD steer the hero unless a menu is up.
  if (!menuUp) return std::nullopt;
  switch (key.scancode) {
    case SDL_SCANCODE_UP:
    case SDL_SCANCODE_W: return UiCommand::Up;
    case SDL_SCANCODE_DOWN:
    case SDL_SCANCODE_S: return UiCommand::Down;
    case SDL_SCANCODE_LEFT:
    case SDL_SCANCODE_A: return UiCommand::Left;
    case SDL_SCANCODE_RIGHT:
    case SDL_SCANCODE_D: return UiCommand::Right;
    default: return std::nullopt;
  }
}

// Back first closes an open full-screen ad, as a phone's back button does.
bool DesktopPlayer::MenuCommand(UiCommand command) {
  if (paused_) {
    if (command == UiCommand::Cancel || command == UiCommand::Submit) SetPaused(false);
    return true;
  }
  if (command == UiCommand::Cancel && AdBack()) return true;
  if (FullScreenAdOpen()) return true;  // the ad covers the menus
  if (ui_->Command(command)) return true;
  if (command != UiCommand::Cancel) return false;
  SetPaused(true);
  return true;
}

// Pausing stands the game still as minimising does, and tells it so the same way.
void DesktopPlayer::SetPaused(bool paused) {
  if (paused == paused_) return;
  paused_ = paused;
  if (paused) ReleaseInput();
  engine::World::Get().RaisePause(paused);
}

void DrawPaused(ImDrawList& draw, glm::vec2 size, ImFont* font) {
  draw.AddRectFilled(ImVec2(0, 0), ImVec2(size.x, size.y), IM_COL32(8, 10, 26, 170));
  const float px = std::max(28.0f, size.y * 0.06f);
  for (const auto& [text, scale, y] :
       {std::tuple{"PAUSED", 1.0f, 0.42f}, std::tuple{"Esc or Enter to go on", 0.4f, 0.5f}}) {
    const ImVec2 extent = font->CalcTextSizeA(px * scale, FLT_MAX, 0.0f, text);
    draw.AddText(font, px * scale, ImVec2(std::round((size.x - extent.x) * 0.5f), std::round(size.y * y)),
                 IM_COL32(255, 255, 255, 235), text);
  }
}

void DesktopPlayer::HandleKey(const SDL_KeyboardEvent& e) {
  const bool down = e.type == SDL_KEYDOWN;
  if (down && !e.repeat && e.keysym.sym == SDLK_F1) hud_->debugPanel = !hud_->debugPanel;
  if (down && !e.repeat && e.keysym.sym == SDLK_F12) captureRequested_ = true;
  if (down && ImGui::GetIO().WantTextInput) return;  // typing into the overlay is not play
  if (down && !e.repeat && e.keysym.sym == SDLK_m && audio_) audio_->SetMuted(!audio_->muted());
  if (down && !ImGui::GetIO().WantCaptureKeyboard) {
    if (auto command = MenuCommandFor(e.keysym, ui_->MenuUp())) {
      const bool moves = *command == UiCommand::Up || *command == UiCommand::Down || *command == UiCommand::Left ||
                         *command == UiCommand::Right;
      const size_t sc = size_t(e.keysym.scancode) % focusKeys_.size();
      if (!e.repeat) focusKeys_[sc] = moves;
      if (moves && e.repeat && !focusKeys_[sc]) return;  // held from before the menu came up
      if (MenuCommand(*command)) return;
    }
  }
  // Releases always reach the keyboard, so a key pressed before a menu came up does not stick.
  if (auto key = KeyFor(e.keysym.scancode)) engine::Keyboard::current().SetKey(*key, down);
}

void DesktopPlayer::HandleControllerButton(const SDL_ControllerButtonEvent& e) {
  if (e.type != SDL_CONTROLLERBUTTONDOWN) return;
  switch (e.button) {
    case SDL_CONTROLLER_BUTTON_A: MenuCommand(UiCommand::Submit); break;
    case SDL_CONTROLLER_BUTTON_B:
    case SDL_CONTROLLER_BUTTON_START: MenuCommand(UiCommand::Cancel); break;
    case SDL_CONTROLLER_BUTTON_DPAD_UP: MenuCommand(UiCommand::Up); break;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: MenuCommand(UiCommand::Down); break;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: MenuCommand(UiCommand::Left); break;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: MenuCommand(UiCommand::Right); break;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: MenuCommand(UiCommand::Next); break;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: MenuCommand(UiCommand::Previous); break;
    default: break;
  }
}

// While a menu is up, a push of the left stick moves the focus once; it must come back to the
// middle before it moves it again.
void DesktopPlayer::SteerMenus() {
  const glm::vec2 axes = ControllerAxes();
  glm::ivec2 dir(0);
  if (std::abs(axes.x) > 0.6f && std::abs(axes.x) >= std::abs(axes.y)) dir.x = axes.x > 0 ? 1 : -1;
  if (std::abs(axes.y) > 0.6f && std::abs(axes.y) > std::abs(axes.x)) dir.y = axes.y > 0 ? 1 : -1;
  if (dir == stickFlick_) return;
  stickFlick_ = dir;
  if (dir == glm::ivec2(0) || !ui_->MenuUp()) return;
  MenuCommand(dir.x < 0 ? UiCommand::Left : dir.x > 0 ? UiCommand::Right : dir.y > 0 ? UiCommand::Up : UiCommand::Down);
}

void DesktopPlayer::ReleaseInput() {
  engine::Keyboard::current().ReleaseAll();
  touchStick_->EndDrag();
  dragPress_.reset();
}

// The on-screen stick wants y up; the window's pixels run down.
glm::vec2 StickPoint(SDL_Window* window, glm::vec2 pixels) {
  int w = 0, h = 0;
  SDL_GetWindowSize(window, &w, &h);
  return {pixels.x, float(h) - pixels.y};
}

// Window points (what mouse events give) to drawable pixels (what the UI is laid out in).
glm::vec2 DesktopPlayer::ToDrawable(int x, int y) const {
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  const glm::ivec2 pixels = DrawableSize();
  const glm::vec2 ratio = w > 0 && h > 0 ? glm::vec2(pixels) / glm::vec2(float(w), float(h)) : glm::vec2(1.0f);
  return glm::vec2(float(x), float(y)) * ratio;
}

// A press goes to an open full-screen ad, then to the game's UI, and only then becomes the
// on-screen stick that steers the hero.
void DesktopPlayer::HandleMouse(const SDL_Event& e) {
  const bool overlay = ImGui::GetIO().WantCaptureMouse;
  const glm::ivec2 screen = DrawableSize();
  if (e.type == SDL_MOUSEBUTTONDOWN && e.button.button == SDL_BUTTON_LEFT && !overlay) {
    const glm::vec2 p = ToDrawable(e.button.x, e.button.y);
    if (AdPointerDown(p, glm::vec2(screen))) return;
    if ((uiPress_ = ui_->PointerDown(p))) return;
    dragPress_ = glm::vec2(float(e.button.x), float(e.button.y));
    dragNow_ = *dragPress_;
    touchStick_->BeginDrag(StickPoint(window_, dragNow_));
  } else if (e.type == SDL_MOUSEBUTTONUP && e.button.button == SDL_BUTTON_LEFT) {
    if (uiPress_) ui_->PointerUp(ToDrawable(e.button.x, e.button.y));
    uiPress_ = false;
    dragPress_.reset();
    touchStick_->EndDrag();
  } else if (e.type == SDL_MOUSEMOTION) {
    ui_->PointerMove(ToDrawable(e.motion.x, e.motion.y));
    dragNow_ = glm::vec2(float(e.motion.x), float(e.motion.y));
    touchStick_->Drag(StickPoint(window_, dragNow_));
  } else if (e.type == SDL_MOUSEWHEEL && !overlay) {
    int x = 0, y = 0;
    SDL_GetMouseState(&x, &y);
    if (ui_->Wheel(ToDrawable(x, y), float(e.wheel.y))) return;
    zoom_ = glm::clamp(zoom_ * (e.wheel.y > 0 ? 0.9f : 1.1f), 0.3f, 4.0f);
  }
}

void DesktopPlayer::OpenController(int deviceIndex) {
  if (controller_ || !SDL_IsGameController(deviceIndex)) return;
  controller_ = SDL_GameControllerOpen(deviceIndex);
  if (controller_) engine::Debug::Log(std::string("controller connected: ") + SDL_GameControllerName(controller_));
}

// The left stick in [-1, 1] with y up; the controller source applies the dead zone.
glm::vec2 DesktopPlayer::ControllerAxes() const {
  if (!controller_) return glm::vec2(0.0f);
  const float x = float(SDL_GameControllerGetAxis(controller_, SDL_CONTROLLER_AXIS_LEFTX)) / 32767.0f;
  const float y = float(SDL_GameControllerGetAxis(controller_, SDL_CONTROLLER_AXIS_LEFTY)) / 32767.0f;
  return glm::clamp(glm::vec2(x, -y), glm::vec2(-1.0f), glm::vec2(1.0f));
}

void DesktopPlayer::AttachInput() {
  touchStick_->radius = kStickRadius;
  padStick_ = std::make_shared<engine::ControllerStick>([this] { return ControllerAxes(); });
  engine::Gamepad& pad = engine::Gamepad::current();
  pad.AddSource(keysStick_);
  pad.AddSource(touchStick_);
  pad.AddSource(padStick_);
}

void DesktopPlayer::DetachInput() {
  engine::Gamepad& pad = engine::Gamepad::current();
  pad.RemoveSource(keysStick_);
  pad.RemoveSource(touchStick_);
  pad.RemoveSource(padStick_);
  engine::Keyboard::current().ReleaseAll();
}

void DesktopPlayer::PollEvents() {
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    ImGui_ImplSDL2_ProcessEvent(&e);
    switch (e.type) {
      case SDL_QUIT: quit_ = true; break;
      case SDL_WINDOWEVENT:
        if (e.window.windowID == SDL_GetWindowID(window_)) HandleWindowEvent(e.window);
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP: HandleKey(e.key); break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
      case SDL_MOUSEMOTION:
      case SDL_MOUSEWHEEL: HandleMouse(e); break;
      case SDL_CONTROLLERBUTTONDOWN:
      case SDL_CONTROLLERBUTTONUP: HandleControllerButton(e.cbutton); break;
      case SDL_CONTROLLERDEVICEADDED: OpenController(e.cdevice.which); break;
      case SDL_CONTROLLERDEVICEREMOVED:
        if (controller_ && e.cdevice.which == SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller_))) {
          SDL_GameControllerClose(controller_);
          controller_ = nullptr;
          engine::Debug::Log("controller disconnected");
        }
        break;
      default: break;
    }
  }
}

void DesktopPlayer::UpdateCamera(float deltaSeconds) {
  // Each level (a retry too) starts unzoomed, the camera placed at once, not swept from the last.
  if (const int scene = engine::SceneManager::GetActiveScene().handle; scene != cameraScene_) {
    cameraScene_ = scene;
    zoom_ = 1.0f;
    cameraPlaced_ = false;
    floorPlan_ = FloorPlan();
  }
  glm::vec3 goal = camera_.target;
  const glm::ivec2 size = DrawableSize();
  const float aspect = size.y > 0 ? float(size.x) / float(size.y) : 1.0f;
  float distance = FollowDistance(aspect, camera_.fovDegrees);
  // The hero drops the "Player" tag when caught or at the exit; the camera stays on it all the same.
  if (engine::GameObject* tagged = engine::World::Get().FindWithTag(hushwing::kPlayerTag)) followed_ = tagged->id();
  const auto* player = dynamic_cast<const engine::GameObject*>(engine::Object::Find(followed_));
  if (player && player->activeInHierarchy()) {
    // Aimed ahead of the hero, so it sits in the lower third and the guards on the way show.
    goal = player->transform().position() + glm::vec3(0.0f, 0.0f, LookAhead(distance, camera_.fovDegrees));
    if (floorPlan_) {
      Camera aimed = camera_;
      aimed.target = goal;
      aimed.distance = distance * zoom_;
      // The HUD's bottom row and the banner under it cover the lowest fifth of the screen.
      goal = ClampToLevel(aimed, aspect, *floorPlan_, 0.82f, -0.6f);
    }
  } else {
    float radius = 0.0f;
    if (auto centre = SceneCentre(radius)) goal = *centre;
    distance = DistanceToFit(radius, camera_.fovDegrees);
  }
  const glm::vec3 was(camera_.distance, 0.0f, 0.0f), wanted(distance * zoom_, 0.0f, 0.0f);
  camera_.distance = cameraPlaced_ ? Follow(was, wanted, deltaSeconds).x : wanted.x;
  camera_.target = cameraPlaced_ ? Follow(camera_.target, goal, deltaSeconds) : goal;
  cameraPlaced_ = true;
}

// The on-screen stick while the mouse drags it: a ring where the press began and a knob.
void DrawDragStick(std::optional<glm::vec2> press, glm::vec2 stick) {
  if (!press) return;
  ImDrawList* draw = ImGui::GetForegroundDrawList();
  const ImVec2 centre(press->x, press->y), knob(press->x + stick.x * kStickRadius, press->y - stick.y * kStickRadius);
  draw->AddCircleFilled(centre, kStickRadius, IM_COL32(255, 255, 255, 30), 40);
  draw->AddCircle(centre, kStickRadius, IM_COL32(255, 255, 255, 110), 40, 2.0f);
  draw->AddCircleFilled(knob, kStickRadius * 0.38f, IM_COL32(255, 255, 255, 150), 24);
}

void DesktopPlayer::Render() {
  if (minimized_) return;
  UpdateCamera(engine::Time::unscaledDeltaTime());
  const glm::ivec2 size = DrawableSize();
  engine::Screen::width = size.x;
  engine::Screen::height = size.y;
  NewOverlayFrame();
  ImGui_ImplSDL2_NewFrame();
  // Everything is drawn in the drawable's pixels. Where a window point is several of them (a
  // high-density screen, a phone's browser) ImGui would scale the drawing up once more.
  ImGuiIO& io = ImGui::GetIO();
  const ImVec2 ratio = io.DisplayFramebufferScale;
  if (ratio.x != 1.0f || ratio.y != 1.0f) {
    io.DisplaySize = ImVec2(float(size.x), float(size.y));
    io.DisplayFramebufferScale = ImVec2(1.0f, 1.0f);
    if (ImGui::IsMousePosValid(&io.MousePos)) io.MousePos = ImVec2(io.MousePos.x * ratio.x, io.MousePos.y * ratio.y);
  }
  // On the virtual clock the overlay's fades and frame rate follow game frames too, so a
  // screenshot comes out the same every run.
  if (virtualStep_ > 0.0) io.DeltaTime = float(virtualStep_);
  ImGui::NewFrame();
  const Happenings happened = DrawWorld(camera_, size);
  if (audio_) {
    audio_->ApplySwitches(FullScreenAdOpen());
    cues_.Update(*audio_, happened);
  }
  // The game's own screen, back to front: texts in the scene, the canvases, the ads over them.
  ImDrawList& screen = *ImGui::GetBackgroundDrawList();
  DrawWorldLabels(camera_, ui_->font(true));
  ui_->Draw(screen, glm::vec2(size));
  DrawAds(screen, glm::vec2(size), ui_->font(false), ui_->font(true));
  hud_->stick = engine::Gamepad::current().leftStick();
  DrawHud(*hud_, *log_);
  DrawDragStick(dragPress_, touchStick_->Read());
  if (paused_) DrawPaused(*ImGui::GetForegroundDrawList(), glm::vec2(size), ui_->font(true));
  RenderOverlay();
}

bool DesktopPlayer::Limited(const Options& o, long frame) const {
  if (o.frames && frame >= *o.frames) return true;
  return o.seconds && RunSoFar().realTime + 1e-9 >= *o.seconds;
}

// The reason stays on screen and the game goes back to the last scene that loaded. The start-up
// scene is never reopened (its services live on and would start a second time): a level that
// fails from there leaves the reason shown over the empty scene.
void DesktopPlayer::GoBackFromFailedScene(engine::World& world) {
  hud_->sceneError = world.sceneLoadError();
  world.ClearSceneLoadError();
  const int failed = world.activeScene().buildIndex;
  const int back = world.lastGoodScene();
  if (back > 0 && back != failed) {
    engine::Debug::Log(engine::Format("going back to build index {0}", back));
    world.LoadScene(back);
  }
}

// Holds the frame rate to the game's target (60 when it sets none) where vsync does not. In the
// browser the animation frames pace the game, and nothing may block.
void DesktopPlayer::Pace([[maybe_unused]] uint64_t frameStart) const {
#ifdef __EMSCRIPTEN__
  return;
#endif
  const int fps = engine::Application::targetFrameRate > 0 ? engine::Application::targetFrameRate : 60;
  const double budget = 1.0 / fps;
  const double spent = double(SDL_GetPerformanceCounter() - frameStart) / double(SDL_GetPerformanceFrequency());
  if (spent < budget) SDL_Delay(Uint32((budget - spent) * 1000.0));
}

void DesktopPlayer::Begin() {
  using namespace engine;
  World::Get().SetRenderer([this] { Render(); });
  // Clicks collected while drawing run at the start of the next frame, outside the draw.
  pending_ = World::OnBeforeFrame([ui = ui_] {
    std::vector<std::function<void()>> actions;
    actions.swap(ui->pending);
    for (auto& action : actions) action();
  });
  AttachInput();
}

bool DesktopPlayer::Frame(const Options& o) {
  using namespace engine;
  if (quit_ || World::Get().quitRequested() || (o.frames && frame_ >= *o.frames)) return false;
  World& world = World::Get();  // a scripted relaunch replaces the world between frames
  const uint64_t start = SDL_GetPerformanceCounter();
  PollEvents();
  SteerMenus();
  if (quit_) return false;
  if (minimized_) {
#ifndef __EMSCRIPTEN__
    SDL_Delay(50);  // the game stands still while the window is minimised, as on a phone
#endif
    return true;
  }
  if (paused_) {
    Render();  // the paused screen over the last picture of the game
    SDL_GL_SwapWindow(window_);
    Pace(start);
    return true;
  }
  world.Frame();
  ++frame_;
  if (!world.sceneLoadError().empty()) GoBackFromFailedScene(world);
  const bool quitting = world.quitRequested() && !o.screenshot.empty();
  if (quitting)
    Debug::Log(Format("the game quit after {0} s; the screenshot is of its last frame", Time::unscaledTime()));
  // A scripted step that failed ends the run as it does headless, with the frame it failed on.
  const bool last = Limited(o, frame_) || quitting || !ScriptFailure().empty();
  if ((captureRequested_ || last) && (captureRequested_ || !o.screenshot.empty())) {
    // F12 without --screenshot saves next to the game's other files.
    const std::string path = !o.screenshot.empty() ? o.screenshot
                                                   : Application::persistentDataPath() + "/screenshot-" +
                                                         std::to_string(Time::frameCount()) + ".png";
    std::string error;
    if (WriteScreenshot(path, DrawableSize(), error)) {
      Debug::Log("screenshot saved to " + path);
    } else {
      Debug::LogError(error);
      if (last) status_ = 1;
    }
  }
  captureRequested_ = false;
  SDL_GL_SwapWindow(window_);
  if (last) return false;
  if (RelaunchPending()) {
    world.SetRenderer(nullptr);
    DetachInput();
    std::unique_ptr<Clock> clock;
    if (o.virtualClock)
      clock = std::make_unique<VirtualClock>(1.0 / o.fps);
    else
      clock = std::make_unique<WallClock>();
    std::string error;
    if (!Relaunch(o, std::move(clock), error)) {
      std::fprintf(stderr, "hushwing: relaunch: %s\n", error.c_str());
      status_ = 1;
      return false;
    }
    World::Get().SetRenderer([this] { Render(); });
    AttachInput();
    return true;
  }
  if (!o.virtualClock) Pace(start);
  return true;
}

int DesktopPlayer::End(const Options& o) {
  engine::World::Get().SetRenderer(nullptr);
  DetachInput();
  pending_ = {};
  if (frame_ == 0 && !o.screenshot.empty()) std::fprintf(stderr, "hushwing: no frame was drawn, so no screenshot\n");
  return status_;
}

void DesktopPlayer::SetWindowSize(glm::ivec2 size) {
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  if (w != size.x || h != size.y) SDL_SetWindowSize(window_, size.x, size.y);
}

}  // namespace

struct PlayerRun::Parts {
  Options options;
  DesktopPlayer player;
  bool ended = false;
};

std::unique_ptr<PlayerRun> PlayerRun::Start(const Options& options, std::string& error, int& status) {
  using namespace engine;
  status = 1;
  const std::filesystem::path shot(options.screenshot);
  if (!options.screenshot.empty() && shot.has_parent_path() && !std::filesystem::is_directory(shot.parent_path())) {
    error = "--screenshot: no folder '" + shot.parent_path().string() + "' to write into";
    status = 2;
    return nullptr;
  }
  if (!ClaimFolders(options, error)) return nullptr;
  std::unique_ptr<PlayerRun> run(new PlayerRun);
  run->parts_ = std::make_unique<Parts>();
  run->parts_->options = options;
  if (!run->parts_->player.Open(options, error)) return nullptr;
  if (options.virtualClock)
    World::Reset(std::make_unique<VirtualClock>(1.0 / options.fps));
  else
    World::Reset(std::make_unique<WallClock>());
  if (!Boot(options, error)) return nullptr;
  run->parts_->player.Begin();
  status = 0;
  return run;
}

PlayerRun::~PlayerRun() = default;

bool PlayerRun::Frame() { return !parts_->ended && parts_->player.Frame(parts_->options); }

void PlayerRun::SetWindowSize(glm::ivec2 size) { parts_->player.SetWindowSize(size); }

int PlayerRun::Finish() {
  using namespace engine;
  const Options& options = parts_->options;
  parts_->ended = true;
  int status = parts_->player.End(options);
  if (!options.script.empty()) FinishScript();  // checks the run never reached fail, as headless
  const RunTotals totals = RunSoFar();
  Debug::Log(Format("desktop run ended after {0} s, {1} launch{2}, in scene '{3}'",
                    std::round(totals.realTime * 1000.0) / 1000.0, totals.launches, totals.launches == 1 ? "" : "es",
                    SceneManager::GetActiveScene().name));
  Shutdown();
  if (!ScriptFailure().empty()) {
    std::fprintf(stderr, "hushwing: %s: %s\n", options.script.c_str(), ScriptFailure().c_str());
    status = 1;
  }
  return status;
}

int RunDesktop(const Options& options) {
  std::string error;
  int status = 0;
  std::unique_ptr<PlayerRun> run = PlayerRun::Start(options, error, status);
  if (!run) {
    std::fprintf(stderr, "hushwing: %s\n", error.c_str());
    return status;
  }
  while (run->Frame()) {
  }
  return run->Finish();
}

}  // namespace hushwing::app
