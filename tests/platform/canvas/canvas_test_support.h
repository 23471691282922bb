#pragma once
// A runtime per test with a 400 x 200 screen, and builders for canvases and images in a few lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/canvas/canvas.h"
#include "platform/canvas/canvas_scaler.h"
#include "platform/canvas/event_system.h"
#include "platform/canvas/image.h"
#include "platform/canvas/input.h"
#include "platform/canvas/rect_transform.h"
#include "platform/canvas/screen.h"
#include "platform/engine/game_object.h"

namespace canvas_test {

using namespace engine;
using namespace engine::canvas;

// Writes every pointer event it receives as "<object> <event>" into a shared log.
class Recorder : public Component,
                 public IPointerDownHandler,
                 public IPointerUpHandler,
                 public IPointerClickHandler,
                 public IBeginDragHandler,
                 public IDragHandler,
                 public IEndDragHandler {
 public:
  std::vector<std::string>* log = nullptr;
  std::vector<PointerEventData> seen;

  void OnPointerDown(PointerEventData& e) override { note("down", e); }
  void OnPointerUp(PointerEventData& e) override { note("up", e); }
  void OnPointerClick(PointerEventData& e) override { note("click", e); }
  void OnBeginDrag(PointerEventData& e) override { note("begin", e); }
  void OnDrag(PointerEventData& e) override { note("drag", e); }
  void OnEndDrag(PointerEventData& e) override { note("end", e); }

 private:
  void note(const char* what, const PointerEventData& e) {
    if (log) log->push_back(name() + " " + what);
    seen.push_back(e);
  }
};

class CanvasTest : public ::testing::Test {
 protected:
  CanvasTest() { Screen::SetResolution(400, 200); }

  void Frame() { Runtime::Current().RunFrame(1.f / 60); }

  Canvas* MakeCanvas(const std::string& name = "Canvas", int sortingOrder = 0) {
    GameObject* go = CreateRectObject(name);
    Canvas* c = go->AddComponent<Canvas>();
    c->SetSortingOrder(sortingOrder);
    return c;
  }
  // A centred-anchor image of the given size with its centre at `at` from the parent's centre.
  Image* MakeImage(Transform& parent, const std::string& name, Vector2 at, Vector2 size) {
    GameObject* go = CreateRectObject(name, &parent);
    RectTransform* r = go->GetComponent<RectTransform>();
    r->SetAnchoredPosition(at);
    r->SetSizeDelta(size);
    return go->AddComponent<Image>();
  }
  Recorder* Record(Component& on) {
    Recorder* r = on.gameObject().AddComponent<Recorder>();
    r->log = &log;
    return r;
  }
  // One tap, down and up a frame apart.
  void Tap(Vector2 p) {
    Input::InjectPointerDown(p);
    Frame();
    Input::InjectPointerUp(p);
    Frame();
  }

  Runtime rt;
  std::vector<std::string> log;
};

}  // namespace canvas_test
