/*
 * Exercises input from asset text through to action callbacks. Some tests parse good or malformed
 * JSON and check the fields or the error message. The others feed the gamepad's left stick from
 * scripted, keyboard or on-screen sources, step the world and read the stick or an action bound to
 * it. Assets are enabled before their actions are expected to follow a device, and a frame is run
 * between changing a device and reading the outcome.
 */
#include <memory>
#include <string>
#include <vector>

#include "engine/input/input.h"
#include "engine/input/input_actions.h"
#include "world_fixture.h"

using namespace engine;

namespace {

class InputTest : public hushwing::testing::EngineTest {
 protected:
  // Each call hands the caller an asset of its own, so one test can hold two and free them
  // separately.
  static std::unique_ptr<InputActionAsset> PlayerAsset() { return InputActionAsset::Load("input/player_actions.json"); }
};

// Holds what one callback reported. The value is copied while the callback runs, because the
// action will have moved on by the time the test looks.
struct Event {
  InputActionPhase phase;
  glm::vec2 value;
};

// Puts all three phases into one vector, which keeps their order relative to each other. The
// vector is captured by reference and nothing unsubscribes, so it has to outlive the last
// callback.
void Listen(InputAction& action, std::vector<Event>& events) {
  auto record = [&events](const CallbackContext& c) { events.push_back({c.phase, c.ReadValue<glm::vec2>()}); };
  action.started += record;
  action.performed += record;
  action.canceled += record;
}

}  // namespace

TEST_F(InputTest, ThePlayerAssetParsesInFull) {
  auto asset = PlayerAsset();
  EXPECT_EQ(asset->name(), "Player");
  EXPECT_TRUE(asset->controlSchemes().empty());
  ASSERT_EQ(asset->actionMaps().size(), 1u);
  // With true as the second argument a missing name throws instead of giving null, so the result
  // is used without a check.
  InputActionMap* map = asset->FindActionMap("PlayerMain", true);
  EXPECT_EQ(map->id(), "84ab6402-8928-46c4-ac6b-671a0c9a628c");
  ASSERT_EQ(map->actions().size(), 1u);
  InputAction* move = map->FindAction("Move", true);
  EXPECT_EQ(move->type(), InputActionType::Value);
  EXPECT_EQ(move->expectedControlType(), "Vector2");
  EXPECT_EQ(move->id(), "25b92f83-31eb-4c7a-945b-fe717e7ec5aa");
  EXPECT_EQ(move->processors(), "");
  EXPECT_EQ(move->interactions(), "");
  // An action is found by "map/action" here and by its bare name in later tests; both forms lead
  // to the same object.
  EXPECT_EQ(asset->FindAction("PlayerMain/Move"), move);
  EXPECT_TRUE(asset->Contains(*move));

  // ASSERT rather than EXPECT, since the next line indexes the list and an empty one must end the
  // test first.
  ASSERT_EQ(map->bindings().size(), 1u);
  const InputBinding& b = map->bindings()[0];
  EXPECT_EQ(b.path, "<Gamepad>/leftStick");
  EXPECT_EQ(b.action, "Move");
  // The joined string is empty only if all four fields are.
  EXPECT_EQ(b.name + b.groups + b.processors + b.interactions, "");
  EXPECT_FALSE(b.isComposite);
  EXPECT_FALSE(b.isPartOfComposite);
  EXPECT_EQ(b.id, "86011df3-31ac-4ba6-8229-7df8ddff3c33");

  // The controls are looked at after enabling, when the binding path is expected to be resolved.
  move->Enable();
  ASSERT_EQ(move->controls().size(), 1u);
  // Compares pointers: the action must hold the gamepad's own control, not an equal one.
  EXPECT_EQ(move->controls()[0], Gamepad::current().FindControl("<Gamepad>/leftStick"));
}

TEST_F(InputTest, MissingNamesAreErrors) {
  auto asset = PlayerAsset();
  EXPECT_EQ(asset->FindActionMap("PlayerMenu"), nullptr);
  EXPECT_THROW(asset->FindActionMap("PlayerMenu", true), std::invalid_argument);
  EXPECT_THROW(asset->FindActionMap("PlayerMain", true)->FindAction("Jump", true), std::invalid_argument);
  // "Move" does exist, but in another map; the map part of the path has to match too.
  EXPECT_THROW(asset->FindAction("PlayerMenu/Move", true), std::invalid_argument);
}

TEST_F(InputTest, MalformedAssetsAreRejectedWithWhatAndWhere) {
  // Wraps the two texts in a minimal asset with one map. An empty text gives an empty array, and
  // texts joined by a comma give several entries, as in the case with two "Move" actions.
  auto asset = [](const std::string& action, const std::string& binding) {
    return R"({"name": "A", "maps": [{"name": "M", "actions": [)" + action + R"(], "bindings": [)" + binding + "]}]}";
  };
  const std::string move = R"({"name": "Move", "type": "Value"})";
  struct Case {
    std::string text;
    std::vector<std::string> parts;  // each must appear in the message
  };
  // The raw strings use the delimiter j because some of the JSON contains a parenthesis followed
  // by a quote, as in "scaleVector2(x=fast)", which would end a plain raw string early. In the
  // last case 1e999 is beyond the range of a double, and the message must still say which field
  // held it.
  const Case cases[] = {
      {R"j({"name": "A", "maps": [)j", {"not valid JSON"}},
      {R"j({"name": "A"})j", {"missing \"maps\""}},
      {R"j({"name": 3, "maps": []})j", {"name", "expected a string"}},
      {asset(R"j({"name": "Move", "type": "Valu"})j", ""), {"maps[0].actions[0].type", "Valu"}},
      {asset(move + "," + move, ""), {"maps[0].actions[1].name", "second action"}},
      {asset(R"j({"name": "Move", "type": "Value", "processors": "squash"})j", ""),
       {"processors", "unknown processor \"squash\""}},
      {asset(R"j({"name": "Move", "type": "Value", "processors": "scaleVector2(x=fast)"})j", ""),
       {"\"fast\" is not a number"}},
      {asset(R"j({"name": "Move", "type": "Button", "interactions": "hold(duration=1)"})j", ""),
       {"interaction \"hold\""}},
      {asset(move, R"j({"path": "<Gamepad>/leftStick", "action": "Mvoe"})j"),
       {"maps[0].bindings[0].action", "no action \"Mvoe\""}},
      {asset(move, R"j({"path": "Gamepad/leftStick", "action": "Move"})j"), {"bindings[0].path", "not a control path"}},
      {asset(move, R"j({"path": "<Gamepad>/leftStick", "isComposite": "no"})j"),
       {"bindings[0].isComposite", "true or false"}},
      {asset(move, R"j({"name": "up", "path": "<Keyboard>/w", "isPartOfComposite": true})j"),
       {"must follow its composite"}},
      {asset(move, R"j({"path": "1DAxis", "isComposite": true, "action": "Move"})j"),
       {"composite \"1DAxis\" is not supported"}},
      {asset(R"j({"name": "Move", "type": "Value", "expectedControlType": 1e999})j", ""),
       {"maps[0].actions[0].expectedControlType", "number overflow"}},
  };
  for (const Case& c : cases) {
    // Caught by hand instead of with EXPECT_THROW because the message is checked as well. The
    // failure after the call is reached only if the text was accepted.
    try {
      InputActionAsset::FromJson(c.text, "test asset");
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const InputFormatError& e) {
      const std::string message = e.what();
      // The name given to FromJson must be in every message, so that an error can be traced to its
      // source.
      EXPECT_NE(message.find("test asset"), std::string::npos) << message;
      for (const std::string& part : c.parts) EXPECT_NE(message.find(part), std::string::npos) << message;
    }
  }
}

TEST_F(InputTest, ScriptedStickDrivesMoveThroughItsPhases) {
  auto asset = PlayerAsset();
  InputAction& move = *asset->FindAction("Move", true);
  std::vector<Event> events;
  Listen(move, events);
  // The keys are not in time order. The checks below need them played by time: (1, 0) at 0, (0.6,
  // 0.8) at 0.1, zero at 0.2 and (3, 4) at 0.3.
  Gamepad::current().AddSource(std::make_shared<ScriptedStick>(std::vector<ScriptedStick::Key>{
      {0.1, {0.6f, 0.8f}}, {0.0, {1.0f, 0.0f}}, {0.2, {0.0f, 0.0f}}, {0.3, {3.0f, 4.0f}}}));
  asset->Enable();

  world().RunFrames(1);
  EXPECT_EQ(move.ReadValue<glm::vec2>(), glm::vec2(1, 0));
  EXPECT_EQ(move.phase(), InputActionPhase::Performed);
  // Runs past the keys at 0.1 and 0.2 s but stops short of the one at 0.3 s.
  world().RunSeconds(0.25);
  EXPECT_EQ(move.ReadValue<glm::vec2>(), glm::vec2(0, 0));
  world().RunSeconds(0.1);
  const glm::vec2 capped = move.ReadValue<glm::vec2>();  // (3, 4) is held to length 1
  EXPECT_NEAR(capped.x, 0.6f, 1e-6f);
  EXPECT_NEAR(capped.y, 0.8f, 1e-6f);
  asset->Disable();  // while actuated: canceled, and the value reads zero
  EXPECT_EQ(move.ReadValue<glm::vec2>(), glm::vec2(0, 0));

  using P = InputActionPhase;
  // The key at 0 gives Started and Performed, the one at 0.1 a second Performed, as the value
  // changed though its length is still 1. The zero at 0.2 cancels, the key at 0.3 starts and
  // performs again, and Disable adds the last Canceled.
  const std::vector<P> phases = {P::Started, P::Performed, P::Performed, P::Canceled,
                                 P::Started, P::Performed, P::Canceled};
  // Must hold before the loop and the fixed indices below read from events.
  ASSERT_EQ(events.size(), phases.size());
  for (size_t i = 0; i < phases.size(); ++i) EXPECT_EQ(events[i].phase, phases[i]) << i;
  EXPECT_NEAR(events[2].value.x, 0.6f, 1e-6f);
  EXPECT_NEAR(events[2].value.y, 0.8f, 1e-6f);
  EXPECT_EQ(events[3].value, glm::vec2(0, 0));
  // The action holds a two-axis value, so reading it as a float is an error and not a conversion.
  EXPECT_THROW(move.ReadValue<float>(), std::logic_error);
}

TEST_F(InputTest, KeyboardAndOnScreenStickFeedTheLeftStick) {
  Gamepad& pad = Gamepad::current();
  Keyboard& keys = Keyboard::current();
  auto stick = std::make_shared<OnScreenStick>();
  stick->radius = 100;
  pad.AddSource(std::make_shared<KeyboardStick>());
  pad.AddSource(stick);

  // One key from the letters and one from the arrows, which must combine. Up and right give (1,
  // 1), and dividing by its length of 1.414 leaves 0.7071 on each axis.
  keys.SetKey(Key::W, true);
  keys.SetKey(Key::RightArrow, true);
  world().RunFrames(1);
  EXPECT_NEAR(pad.leftStick().x, 0.7071f, 1e-4f);
  EXPECT_NEAR(pad.leftStick().y, 0.7071f, 1e-4f);
  // Released before the drag, so that the keyboard adds nothing to the readings that follow.
  keys.ReleaseAll();

  stick->BeginDrag({500, 500});
  // 50 units from where the drag began, over a radius of 100, is 0.5.
  stick->Drag({550, 500});
  world().RunFrames(1);
  EXPECT_EQ(pad.leftStick(), glm::vec2(0.5f, 0.0f));
  // The offset (300, -400) is 500 long, so its direction alone counts: (0.6, -0.8).
  stick->Drag({500 + 300, 500 - 400});  // beyond the radius: full deflection
  world().RunFrames(1);
  EXPECT_NEAR(pad.leftStick().x, 0.6f, 1e-6f);
  EXPECT_NEAR(pad.leftStick().y, -0.8f, 1e-6f);
  stick->EndDrag();
  world().RunFrames(1);
  EXPECT_EQ(pad.leftStick(), glm::vec2(0, 0));
}

TEST_F(InputTest, BindingMaskPicksTheKeyboardComposite) {
  // The parts follow directly after their composite, as the parser demands. The composite has no
  // group of its own; its four parts carry "Keyboard".
  auto asset = InputActionAsset::FromJson(R"({"name": "A", "maps": [{"name": "M",
      "actions": [{"name": "Move", "type": "Value", "expectedControlType": "Vector2"}],
      "bindings": [
        {"path": "<Gamepad>/leftStick", "action": "Move", "groups": "Gamepad"},
        {"name": "WASD", "path": "2DVector", "action": "Move", "isComposite": true},
        {"name": "up", "path": "<Keyboard>/w", "action": "Move", "groups": "Keyboard", "isPartOfComposite": true},
        {"name": "down", "path": "<Keyboard>/s", "action": "Move", "groups": "Keyboard", "isPartOfComposite": true},
        {"name": "left", "path": "<Keyboard>/a", "action": "Move", "groups": "Keyboard", "isPartOfComposite": true},
        {"name": "right", "path": "<Keyboard>/d", "action": "Move", "groups": "Keyboard", "isPartOfComposite": true}]}],
      "controlSchemes": [{"name": "Keyboard", "bindingGroup": "Keyboard", "devices": [{"devicePath": "<Keyboard>"}]}]})");
  ASSERT_EQ(asset->controlSchemes().size(), 1u);
  EXPECT_EQ(asset->controlSchemes()[0].devices[0].devicePath, "<Keyboard>");
  InputAction& move = *asset->FindAction("Move");
  // The stick is pushed to 0.5 while the two keys give a vector of length 1, so the two sources
  // can be told apart by value.
  Gamepad::current().AddSource(std::make_shared<ScriptedStick>(std::vector<ScriptedStick::Key>{{0.0, {0.5f, 0.0f}}}));
  Keyboard::current().SetKey(Key::W, true);
  Keyboard::current().SetKey(Key::A, true);
  asset->Enable();
  // W is (0, 1) and A is (-1, 0). Their sum has length 1.414, which normalises to (-0.7071,
  // 0.7071).
  auto expectDiagonal = [&] {
    const glm::vec2 v = move.ReadValue<glm::vec2>();  // W + A, normalised
    EXPECT_NEAR(v.x, -0.7071f, 1e-4f);
    EXPECT_NEAR(v.y, 0.7071f, 1e-4f);
  };
  world().RunFrames(1);
  expectDiagonal();  // the strongest binding wins

  // Only the stick binding is in this group, so its weaker value shows although both keys are
  // still down.
  asset->set_bindingMask(InputBinding::MaskByGroup("Gamepad"));
  world().RunFrames(1);
  EXPECT_EQ(move.ReadValue<glm::vec2>(), glm::vec2(0.5f, 0));

  // The mask is lifted before the device list is set, because it would keep the keyboard bindings
  // out.
  asset->set_bindingMask(std::nullopt);
  asset->set_devices(std::vector<InputDevice*>{&Keyboard::current()});
  world().RunFrames(1);
  expectDiagonal();
}

TEST_F(InputTest, TimelinesReadFromJsonAndRejectBadKeys) {
  // The later key comes first in the text, yet the first frame must read the one at time 0.
  auto stick = ScriptedStick::FromJson(R"([{"time": 0.5, "value": [0, 1]}, {"time": 0, "value": [1, 0]}])");
  Gamepad::current().AddSource(stick);
  world().RunFrames(1);
  EXPECT_EQ(Gamepad::current().leftStick(), glm::vec2(1, 0));
  world().RunSeconds(0.55);
  EXPECT_EQ(Gamepad::current().leftStick(), glm::vec2(0, 1));
  // The bad texts are an object instead of an array, a negative time, a value with one component
  // and a text cut short. Of the last two, 1e300 fits a double but not a float, and 1e999 fits
  // neither. All must surface as the same exception type.
  for (const char* bad : {"{}", R"([{"time": -1, "value": [0, 0]}])", R"([{"time": 0, "value": [0]}])", "[{",
                          R"([{"time": 0, "value": [1e300, 0]}])", R"([{"time": 1e999, "value": [0, 0]}])"})
    EXPECT_THROW(ScriptedStick::FromJson(bad), InputFormatError) << bad;
}

TEST_F(InputTest, AListenerMayDisposeOfTheAssetItListensTo) {
  auto asset = PlayerAsset();
  auto other = PlayerAsset();
  int calls = 0;
  // The first listener frees both assets, the one being notified and one not yet updated.
  asset->FindAction("Move")->started += [&](const CallbackContext&) {
    ++calls;
    // The asset whose action holds this listener goes away while the listener is still running.
    // The next line still uses a captured reference, so the callback itself has to survive until
    // it returns.
    asset.reset();
    other.reset();
  };
  // Would raise the count to 2 if the second asset were still updated after being freed.
  other->FindAction("Move")->started += [&](const CallbackContext&) { ++calls; };
  asset->Enable();
  other->Enable();
  Gamepad::current().AddSource(std::make_shared<ScriptedStick>(std::vector<ScriptedStick::Key>{{0.0, {1.0f, 0.0f}}}));
  // More than one frame, so that updates are also run with both assets already gone.
  world().RunFrames(3);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(asset, nullptr);
}
