// Pointer input from injected events to handlers: the Input state frame by frame, delivery to the topmost raycast
// target, the down / drag / up sequence and taps, and elements that are switched off.
#include <functional>

#include "canvas_test_support.h"

using namespace canvas_test;

namespace {

using Log = std::vector<std::string>;

// Takes drags only, like a scrolling panel.
class DragOnly : public Component, public IBeginDragHandler, public IDragHandler, public IEndDragHandler {
 public:
  // Stays null until the test assigns it right after AddComponent. The three handlers use it
  // unchecked, so it must be set before the first drag event.
  Log* log = nullptr;
  void OnBeginDrag(PointerEventData&) override { log->push_back(name() + " begin"); }
  void OnDrag(PointerEventData&) override { log->push_back(name() + " drag"); }
  void OnEndDrag(PointerEventData&) override { log->push_back(name() + " end"); }
};

TEST_F(CanvasTest, InputStateChangesAtTheStartOfTheFrameAfterTheEvent) {
  struct Seen {
    bool down, held, up;
    int touches;
    float x;
    bool keyDown, key, keyUp;
    // The float x is compared exactly too. That works because the injected coordinates are whole
    // numbers that a float holds without rounding.
    bool operator==(const Seen&) const = default;
  };
  // Takes one snapshot per Update, so entry i shows the input as it stood after batch i of
  // injections was applied.
  struct Poll : Component {
    std::vector<Seen> frames;
    void Update() override {
      frames.push_back({Input::GetMouseButtonDown(0), Input::GetMouseButton(0), Input::GetMouseButtonUp(0),
                        Input::touchCount(), Input::mousePosition().x, Input::GetKeyDown(KeyCode::W),
                        Input::GetKey(KeyCode::W), Input::GetKeyUp(KeyCode::W)});
    }
  };
  Poll* poll = GameObject::Create("Poll")->AddComponent<Poll>();
  const std::vector<std::function<void()>> before = {
      [] {
        Input::InjectPointerDown({10, 20}), Input::InjectKeyDown(KeyCode::W);
      },
      [] { Input::InjectKeyDown(KeyCode::W); },  // already held: ignored
      [] {
        // The comma operator runs these from left to right, so the release at 40 is queued after
        // the move to 30 and row 2 below expects x = 40.
        Input::InjectPointerMove({30, 20}), Input::InjectPointerUp({40, 20}), Input::InjectKeyUp(KeyCode::W);
      },
      [] {
        Input::InjectPointerDown({50, 50}), Input::InjectPointerUp({50, 50});
      },  // a tap inside one frame
      [] {
        Input::InjectPointerUp({60, 60});
      },  // not down: ignored
      [] {
        Input::InjectPointerDown({70, 70}), Input::InjectPointerDown({90, 90}, 1);
      },
      [] {
        Input::InjectPointerMove({95, 95}, 1);
      },  // a second finger does not move the primary pointer
  };
  // Down and up are separate one-frame flags, not two values of one state. For the tap in row 3
  // both are true while held is false and the touch count is 0. In row 4 the ignored release at 60
  // does not move the pointer either, so x stays 50. In row 5 two pointers are down, giving 2
  // touches, but x is 70 from the primary one.
  const std::vector<Seen> expected = {
      {true, true, false, 1, 10, true, true, false},     {false, true, false, 1, 10, false, true, false},
      {false, false, true, 0, 40, false, false, true},   {true, false, true, 0, 50, false, false, false},
      {false, false, false, 0, 50, false, false, false}, {true, true, false, 2, 70, false, false, false},
      {false, true, false, 2, 70, false, false, false},
  };
  // Injecting comes before Frame, because an event shows up in the polled state at the start of
  // the next frame.
  for (const auto& inject : before) {
    inject();
    Frame();
  }
  // Stops here on a mismatch, since the loop below indexes both lists with the same i.
  ASSERT_EQ(poll->frames.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_TRUE(poll->frames[i] == expected[i]) << "frame " << i;

  // A handler sees the state as of its own event, not of the frame's last one.
  struct Probe : Component, IPointerDownHandler {
    // Copies what the static Input reports while the handler runs, so it can be compared with what
    // Input reports once the frame is over.
    Vector3 at;
    bool down = false;
    void OnPointerDown(PointerEventData&) override { at = Input::mousePosition(), down = Input::GetMouseButtonDown(0); }
  };
  // The table leaves pointers 0 and 1 held. Both are let go and a frame is run before the pad
  // exists, so the press below counts as a new one.
  Input::InjectPointerUp({70, 70}), Input::InjectPointerUp({90, 90}, 1);
  Frame();
  Canvas* canvas = MakeCanvas();
  Probe* probe = MakeImage(canvas->transform(), "Pad", {0, 0}, {100, 100})->gameObject().AddComponent<Probe>();
  Input::InjectPointerDown({190, 110});
  // Queued in the same frame as the press. The pad spans 150..250 by 50..150, so this point is off
  // it. If handlers saw the frame's final state, the probe would record (260, 20) instead of (190,
  // 110).
  Input::InjectPointerMove({260, 20});
  Frame();
  EXPECT_EQ(probe->at, (Vector3{190, 110, 0}));
  EXPECT_TRUE(probe->down);
  EXPECT_EQ(Input::mousePosition(), (Vector3{260, 20, 0}));
}

TEST_F(CanvasTest, TheTopmostRaycastTargetTakesThePressAndHandlersAboveItTakeItsEvents) {
  Canvas* a = MakeCanvas("A", 0);
  Image* back = MakeImage(a->transform(), "Back", {0, 0}, {400, 200});
  Image* front = MakeImage(a->transform(), "Front", {-100, 0}, {150, 150});  // pixels 25..175 both ways
  Image* label = MakeImage(front->transform(), "Label", {0, 0}, {40, 20});   // no handler: Front takes its events
  // Glass, Hidden and Off come after Front among the siblings and cover the same pixels, so any of
  // them would win over Front if its switch were ignored. Each one is switched off in a different
  // way: raycast flag, inactive object, disabled component.
  Image* glass = MakeImage(a->transform(), "Glass", {-100, 0}, {150, 150});
  glass->SetRaycastTarget(false);
  Image* hidden = MakeImage(a->transform(), "Hidden", {-100, 0}, {150, 150});
  hidden->gameObject().SetActive(false);
  Image* off = MakeImage(a->transform(), "Off", {-100, 0}, {150, 150});
  off->SetEnabled(false);
  // A nested canvas first in A's tree: drawn below everything of A unless it sorts itself.
  GameObject* badgeCanvas = CreateRectObject("BadgeCanvas", &a->transform());
  badgeCanvas->transform().SetAsFirstSibling();
  Canvas* nested = badgeCanvas->AddComponent<Canvas>();
  // This order counts only while the canvas overrides sorting. The last case turns the override
  // off and Front wins at (50, 150), although the order is still 2.
  nested->SetSortingOrder(2);
  Image* badge = MakeImage(badgeCanvas->transform(), "Badge", {-150, 50}, {40, 40});  // pixels 30..70, 130..170
  Canvas* b = MakeCanvas("B", 1);
  Image* popup = MakeImage(b->transform(), "Popup", {-60, 0}, {60, 60});  // pixels 110..170, 70..130
  // Label is left out on purpose so that a press on it has to travel up to Front. The three
  // switched-off images are recorded as well, so a wrong delivery to them would show in the log.
  for (Image* i : {back, front, glass, hidden, off, popup, badge}) Record(*i);

  struct Case {
    const char* name;
    Vector2 at;
    int popupOrder;
    bool badgeSortsItself;
    const char* receiver;  // null: nothing
    const char* pressed;   // the raycast hit
  };
  const Case cases[] = {
      {"higher sorting order wins", {140, 100}, 1, true, "Popup", "Popup"},
      {"later sibling above earlier", {50, 100}, 1, true, "Front", "Front"},
      {"child without handler", {100, 100}, 1, true, "Front", "Label"},
      {"only the background", {300, 100}, 1, true, "Back", "Back"},
      {"off the screen's graphics", {500, 100}, 1, true, nullptr, nullptr},
      {"lower sorting order loses", {140, 100}, -1, true, "Front", "Front"},
      {"nested canvas sorting itself", {50, 150}, 1, true, "Badge", "Badge"},
      {"nested canvas in its root's order", {50, 150}, 1, false, "Front", "Front"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The canvases are shared by the cases, so both settings are written each time and no case
    // depends on the one before it.
    b->SetSortingOrder(c.popupOrder);
    nested->SetOverrideSorting(c.badgeSortsItself);
    log.clear();
    Recorder* target = nullptr;
    if (c.receiver)
      for (Image* i : {back, front, popup, badge})
        if (i->name() == c.receiver) target = i->GetComponent<Recorder>();
    // Clearing the log does not empty a recorder's seen list, and Front receives several of the
    // taps. The size before the tap is therefore the index of this tap's down event.
    size_t before = target ? target->seen.size() : 0;
    Tap(c.at);
    if (!c.receiver) {
      EXPECT_TRUE(log.empty());
      continue;
    }
    std::string r = c.receiver;
    // Comparing the whole log also shows that no other recorded element heard anything.
    EXPECT_EQ(log, (Log{r + " down", r + " up", r + " click"}));
    ASSERT_GT(target->seen.size(), before);
    // The raw press is the graphic that was hit, which can lie below the receiver. At (100, 100)
    // the ray hits Label while Front gets the events.
    EXPECT_EQ(target->seen[before].rawPointerPress.Get()->name(), c.pressed);
  }

  b->SetSortingOrder(1);
  std::vector<std::string> order;
  // The list runs from front to back: Popup through its canvas order, then the later sibling Front
  // before Back. Glass, Hidden and Off also cover this point and must be missing from it.
  for (const RaycastResult& r : EventSystem::current().RaycastAll({140, 100})) order.push_back(r.gameObject->name());
  EXPECT_EQ(order, (std::vector<std::string>{"Popup", "Front", "Back"}));
  (void)label;
}

TEST_F(CanvasTest, ADragBeginsPastTheThresholdAndStaysWithThePressedElementWhereverThePointerGoes) {
  Canvas* canvas = MakeCanvas();
  Recorder* pad = Record(*MakeImage(canvas->transform(), "Pad", {0, 0}, {100, 100}));  // pixels 150..250, 50..150
  // The distances below are chosen around this value: 5 pixels stays a press and 15 pixels becomes
  // a drag.
  ASSERT_EQ(EventSystem::current().pixelDragThreshold(), 10);

  Input::InjectPointerDown({200, 100});
  Frame();
  Input::InjectPointerMove({205, 100});  // 5 pixels: still a press
  Frame();
  EXPECT_EQ(log, (Log{"Pad down"}));
  // Two moves queued for one frame yield a single drag event, placed at the last position.
  Input::InjectPointerMove({210, 100});
  Input::InjectPointerMove({215, 100});  // one frame, one movement
  Frame();
  Input::InjectPointerMove({300, 100});  // off the pad
  Frame();
  // The release is at a new position, so a drag to (320, 110) is delivered before the up. No click
  // follows, because the press has turned into a drag.
  Input::InjectPointerUp({320, 110});  // released elsewhere, after one more movement
  Frame();
  EXPECT_EQ(log, (Log{"Pad down", "Pad begin", "Pad drag", "Pad drag", "Pad drag", "Pad up", "Pad end"}));

  // The entries follow the log: 0 down, 1 begin, 2 to 4 the drags, 5 up, 6 end. The assert guards
  // the indexing below.
  ASSERT_EQ(pad->seen.size(), 7u);
  const PointerEventData& begin = pad->seen[1];
  EXPECT_EQ(begin.pressPosition, (Vector2{200, 100}));
  EXPECT_EQ(begin.position, (Vector2{215, 100}));
  // Delta is counted from the previous frame's position, not from the press: 215 - 205 = 10, and
  // in the next entry 300 - 215 = 85.
  EXPECT_EQ(pad->seen[2].delta, (Vector2{10, 0}));
  EXPECT_EQ(pad->seen[3].delta, (Vector2{85, 0}));
  EXPECT_EQ(pad->seen[4].position, (Vector2{320, 110}));
  EXPECT_TRUE(pad->seen[4].dragging);
  EXPECT_EQ(pad->seen[5].pointerCurrentRaycast.Get(), nullptr);  // nothing under the release

  // A button inside a scrolling panel: the panel's drag takes the press away from the button, which is let go.
  struct Press : Component, IPointerDownHandler, IPointerUpHandler, IPointerClickHandler {
    // The component has press handlers but no drag handler, so a drag that starts on the button
    // goes to the panel above it in the tree.
    Log* log = nullptr;
    void OnPointerDown(PointerEventData&) override { log->push_back("Button down"); }
    void OnPointerUp(PointerEventData&) override { log->push_back("Button up"); }
    void OnPointerClick(PointerEventData&) override { log->push_back("Button click"); }
  };
  log.clear();
  // A later sibling of Pad that covers the whole canvas, so Pad and its recorder no longer receive
  // anything.
  Image* panel = MakeImage(canvas->transform(), "Panel", {0, 0}, {400, 200});
  panel->gameObject().AddComponent<DragOnly>()->log = &log;
  MakeImage(panel->transform(), "Button", {0, 0}, {60, 60})->gameObject().AddComponent<Press>()->log = &log;
  Input::InjectPointerDown({200, 100});
  Frame();
  // 40 pixels is past the threshold. The button spans 70..130 vertically, so the pointer is now
  // off it but still on the panel.
  Input::InjectPointerMove({200, 140});
  Frame();
  Input::InjectPointerUp({200, 100});  // back over the button: still no click
  Frame();
  // The button's up falls between the panel's begin and its first drag, and is not repeated at the
  // real release. The way back to (200, 100) accounts for the second drag.
  EXPECT_EQ(log, (Log{"Button down", "Panel begin", "Button up", "Panel drag", "Panel drag", "Panel end"}));
}

TEST_F(CanvasTest, APressReleasedWithoutADragIsATap) {
  struct Case {
    const char* name;
    // The outer list has one entry per frame. An empty inner list is a frame that passes with no
    // input.
    std::vector<std::vector<std::function<void()>>> frames;  // injections before each frame
    int threshold;
    Log expected;
  };
  // These factories capture the point by value, because the returned functions run long after the
  // factory call has ended.
  auto down = [](Vector2 p) { return [p] { Input::InjectPointerDown(p); }; };
  auto move = [](Vector2 p) { return [p] { Input::InjectPointerMove(p); }; };
  auto up = [](Vector2 p) { return [p] { Input::InjectPointerUp(p); }; };
  // The wobble moves by (6, 4), about 7.2 pixels, which is under 10. The threshold of 1000 keeps a
  // 100 pixel move from becoming a drag, so that row shows that a click also needs the release to
  // be over the pressed element.
  const Case cases[] = {
      {"frames apart", {{down({200, 100})}, {}, {up({200, 100})}}, 10, {"Pad down", "Pad up", "Pad click"}},
      {"inside one frame", {{down({200, 100}), up({200, 100})}}, 10, {"Pad down", "Pad up", "Pad click"}},
      {"a wobble below the threshold",
       {{down({200, 100})}, {move({206, 104})}, {up({203, 98})}},
       10,
       {"Pad down", "Pad up", "Pad click"}},
      {"released off the pad", {{down({200, 100})}, {up({300, 100})}}, 1000, {"Pad down", "Pad up"}},
      {"dragged and brought back",
       {{down({200, 100})}, {move({240, 100})}, {up({200, 100})}},
       10,
       {"Pad down", "Pad begin", "Pad drag", "Pad drag", "Pad up", "Pad end"}},
      {"pressed off the pad", {{down({300, 100})}, {up({200, 100})}}, 10, {}},
  };
  Canvas* canvas = MakeCanvas();
  Record(*MakeImage(canvas->transform(), "Pad", {0, 0}, {100, 100}));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log.clear();
    // Set for each case, since one of them raises it to 1000. Each case also ends with a release,
    // so no press carries over into the next.
    EventSystem::current().SetPixelDragThreshold(c.threshold);
    for (const auto& frame : c.frames) {
      for (const auto& inject : frame) inject();
      Frame();
    }
    EXPECT_EQ(log, c.expected);
  }
}

TEST_F(CanvasTest, AnElementThatIsSwitchedOffReceivesNothing) {
  struct Case {
    const char* name;
    // Receives the pad; empty in the control row, where calling it would throw.
    std::function<void(Image&)> switchOff;
  };
  const Case cases[] = {
      {"switched on", nullptr},  // the same element, reached
      {"object inactive", [](Image& i) { i.gameObject().SetActive(false); }},
      {"parent inactive", [](Image& i) { i.transform().parent()->gameObject().SetActive(false); }},
      {"image disabled", [](Image& i) { i.SetEnabled(false); }},
      {"not a raycast target", [](Image& i) { i.SetRaycastTarget(false); }},
      {"handler disabled", [](Image& i) { i.GetComponent<Recorder>()->SetEnabled(false); }},
      {"canvas disabled", [](Image& i) { i.canvas()->SetEnabled(false); }},
      {"nested canvas disabled",
       [](Image& i) { i.transform().parent()->gameObject().AddComponent<Canvas>()->SetEnabled(false); }},
  };
  // Each case builds its own canvas and destroys it at once afterwards, so neither a disabled
  // state nor a leftover pad can affect the next case.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log.clear();
    Canvas* canvas = MakeCanvas();
    GameObject* group = CreateRectObject("Group", &canvas->transform());
    // Anchors from corner to corner with no size delta make the group fill the canvas, which keeps
    // the pad centred on (200, 100) where the tap lands.
    group->GetComponent<RectTransform>()->SetAnchors({0, 0}, {1, 1});
    group->GetComponent<RectTransform>()->SetSizeDelta({0, 0});
    Image* pad = MakeImage(group->transform(), "Pad", {0, 0}, {100, 100});
    Record(*pad);
    if (c.switchOff) c.switchOff(*pad);
    Tap({200, 100});
    // The control row proves that this tap reaches the pad, so an empty log in the other rows is
    // the work of the switch.
    EXPECT_EQ(log, c.switchOff ? Log{} : (Log{"Pad down", "Pad up", "Pad click"}));
    DestroyImmediate(&canvas->gameObject());
  }

  // Switched off while pressed: neither the release nor the end of the drag reaches it, then or later.
  Canvas* canvas = MakeCanvas();
  Image* pad = MakeImage(canvas->transform(), "Pad", {0, 0}, {100, 100});
  Record(*pad);
  Image* other = MakeImage(canvas->transform(), "Other", {150, 0}, {80, 80});
  // The log was last cleared for the final case, which delivers nothing, so it is empty when this
  // press begins.
  Input::InjectPointerDown({200, 100});
  Frame();
  Input::InjectPointerMove({230, 100});
  Frame();
  pad->gameObject().SetActive(false);
  // Both points still lie where the pad was, so only its being inactive keeps the events away.
  Input::InjectPointerMove({240, 100});
  Input::InjectPointerUp({240, 100});
  Frame();
  // Back on before the next tap: an up or end held over for the pad would now have an active
  // receiver and show in the log.
  pad->gameObject().SetActive(true);
  Tap({350, 100});  // lands on Other, which has no handler
  EXPECT_EQ(log, (Log{"Pad down", "Pad begin", "Pad drag"}));

  // Destroyed while pressed: the release finds no object and nothing breaks.
  log.clear();
  Input::InjectPointerDown({200, 100});
  Frame();
  // The frame after this lets the destruction take effect before the release is injected.
  Destroy(&pad->gameObject());
  Frame();
  Input::InjectPointerUp({200, 100});
  Frame();
  EXPECT_EQ(log, (Log{"Pad down"}));
  (void)other;
}

}  // namespace
