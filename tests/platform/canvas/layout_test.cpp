// Screen fitting and layout: the scaler's factor, rectangles from anchors and pivots, layouts that follow their
// parent and the screen, and screen points mapped onto elements of overlay and camera canvases.
#include <cmath>

#include "canvas_test_support.h"
#include "platform/engine/template.h"
#include "platform/render/camera.h"

using namespace canvas_test;

namespace {

constexpr float k_Eps = 1e-3f;

void ExpectNear(Vector2 a, Vector2 b, float eps = k_Eps) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
}
void ExpectNear(Vector3 a, Vector2 b, float eps = k_Eps) {
  ExpectNear(Vector2{a.x, a.y}, b, eps);
}

TEST_F(CanvasTest, ScalerBlendsWidthAndHeightInLogSpaceAndTheCanvasCoversTheScreen) {
  struct Case {
    const char* name;
    int width, height;
    eScaleMode mode;
    eScreenMatchMode match;
    float matchValue;
    float factor;
  };
  const auto S = eScaleMode::ScaleWithScreenSize;
  const auto M = eScreenMatchMode::MatchWidthOrHeight;
  // Reference 1080 x 1920. Tall: width ratio 1, height ratio 1.25. Wide: 16/9 and 9/16.
  const Case cases[] = {
      {"tall, width", 1080, 2400, S, M, 0.f, 1.f},
      {"tall, half", 1080, 2400, S, M, 0.5f, std::sqrt(1.25f)},
      {"tall, height", 1080, 2400, S, M, 1.f, 1.25f},
      {"wide, width", 1920, 1080, S, M, 0.f, 1920.f / 1080},
      {"wide, half", 1920, 1080, S, M, 0.5f, 1.f},
      {"wide, height", 1920, 1080, S, M, 1.f, 1080.f / 1920},
      {"wide, expand", 1920, 1080, S, eScreenMatchMode::Expand, 0.f, 1080.f / 1920},
      {"wide, shrink", 1920, 1080, S, eScreenMatchMode::Shrink, 0.f, 1920.f / 1080},
      {"constant", 1920, 1080, eScaleMode::ConstantPixelSize, M, 0.f, 2.f},
  };
  Canvas* canvas = MakeCanvas();
  CanvasScaler* scaler = canvas->gameObject().AddComponent<CanvasScaler>();
  scaler->SetScaleFactor(2.f);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    scaler->SetUiScaleMode(c.mode);
    scaler->SetScreenMatchMode(c.match);
    scaler->SetMatchWidthOrHeight(c.matchValue);
    Screen::SetResolution(c.width, c.height);
    Frame();  // the canvas follows the screen at the start of the frame
    EXPECT_NEAR(canvas->scaleFactor(), c.factor, k_Eps);
    Rect r = canvas->rectTransform()->rect();
    ExpectNear(r.size(), Vector2{c.width / c.factor, c.height / c.factor}, 0.01f);
    auto corners = canvas->rectTransform()->GetWorldCorners();
    ExpectNear(corners[0], {0, 0}, 0.01f);
    ExpectNear(corners[2], {float(c.width), float(c.height)}, 0.01f);
  }
  scaler->SetEnabled(false);  // the canvas's own factor again
  EXPECT_FLOAT_EQ(canvas->scaleFactor(), 1.f);
}

TEST_F(CanvasTest, AnchorsPivotAndSizePlaceTheRectangleInItsParent) {
  struct Case {
    const char* name;
    Vector2 anchorMin, anchorMax, pivot, position, sizeDelta;
    Rect local;                    // in the element's coordinates
    Vector2 bottomLeft, topRight;  // on the 400 x 200 screen
  };
  const Case cases[] = {
      {"centred",
       {0.5f, 0.5f},
       {0.5f, 0.5f},
       {0.5f, 0.5f},
       {10, 20},
       {100, 50},
       {-50, -25, 100, 50},
       {160, 95},
       {260, 145}},
      {"bottom-left corner", {0, 0}, {0, 0}, {0, 0}, {5, 5}, {50, 50}, {0, 0, 50, 50}, {5, 5}, {55, 55}},
      {"stretched with a margin",
       {0, 0},
       {1, 1},
       {0.5f, 0.5f},
       {0, 0},
       {-20, -20},
       {-190, -90, 380, 180},
       {10, 10},
       {390, 190}},
      {"top bar", {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 40}, {-200, -40, 400, 40}, {0, 160}, {400, 200}},
      {"right-bottom pivot", {1, 0}, {1, 0}, {1, 0}, {-10, 10}, {30, 30}, {-30, 0, 30, 30}, {360, 10}, {390, 40}},
      {"half-width column", {0.5f, 0}, {1, 1}, {0, 0}, {0, 0}, {0, 0}, {0, 0, 200, 200}, {200, 0}, {400, 200}},
  };
  Canvas* canvas = MakeCanvas();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RectTransform* r = CreateRectObject(c.name, &canvas->transform())->GetComponent<RectTransform>();
    r->SetAnchors(c.anchorMin, c.anchorMax);
    r->SetPivot(c.pivot);
    r->SetAnchoredPosition(c.position);
    r->SetSizeDelta(c.sizeDelta);
    Rect got = r->rect();
    EXPECT_NEAR(got.x, c.local.x, k_Eps);
    EXPECT_NEAR(got.y, c.local.y, k_Eps);
    ExpectNear(got.size(), c.local.size());
    auto corners = r->GetWorldCorners();
    ExpectNear(corners[0], c.bottomLeft);
    ExpectNear(corners[1], {c.bottomLeft.x, c.topRight.y});
    ExpectNear(corners[2], c.topRight);
    ExpectNear(corners[3], {c.topRight.x, c.bottomLeft.y});
  }
}

TEST_F(CanvasTest, LayoutFollowsItsParentTheScreenAndReparenting) {
  Canvas* canvas = MakeCanvas();
  RectTransform* panel = CreateRectObject("Panel", &canvas->transform())->GetComponent<RectTransform>();
  panel->SetAnchors({0, 0}, {1, 1});
  panel->SetSizeDelta({0, 0});
  RectTransform* bar = CreateRectObject("Bar", &panel->transform())->GetComponent<RectTransform>();
  bar->SetAnchors({0, 1}, {1, 1});
  bar->SetPivot({0.5f, 1});
  bar->SetSizeDelta({-20, 30});  // 10 units in from each side, 30 tall, along the top
  ExpectNear(bar->GetWorldCorners()[0], {10, 170});

  panel->SetSizeDelta({-100, -100});  // the child moves at once, without a frame
  ExpectNear(bar->GetWorldCorners()[0], {60, 120});
  ExpectNear(bar->GetWorldCorners()[2], {340, 150});

  Screen::SetResolution(800, 400);
  ExpectNear(bar->GetWorldCorners()[2], {340, 150});  // until the frame starts
  Frame();
  ExpectNear(bar->GetWorldCorners()[2], {740, 350});

  canvas->SetScaleFactor(2.f);  // 400 x 200 units on 800 x 400 pixels: margins double in pixels
  ExpectNear(bar->GetWorldCorners()[0], {120, 240});
  ExpectNear(bar->GetWorldCorners()[2], {680, 300});

  // Moved under the canvas itself by the Transform, it lays out against the canvas from the next frame.
  bar->transform().SetParent(&canvas->transform(), false);
  Frame();
  ExpectNear(bar->GetWorldCorners()[0], {20, 340});
  ExpectNear(bar->GetWorldCorners()[2], {780, 400});
}

// The same screen point lands on the same local point of an element whichever way its canvas is shown.
TEST_F(CanvasTest, ScreenPointsMapToTheSameLocalPointOnOverlayAndCameraCanvases) {
  struct Case {
    const char* name;
    bool camera, orthographic;
    Vector3 cameraEuler;
  };
  const Case cases[] = {
      {"overlay", false, false, {}},
      {"perspective camera", true, false, {}},
      {"orthographic camera", true, true, {}},
      {"turned perspective camera", true, false, {30, -50, 10}},
  };
  Screen::SetResolution(540, 960);
  GameObject* camObject = GameObject::Create("UICamera");
  camObject->transform().SetPosition({3, 4, -10});
  auto* cam = camObject->AddComponent<render::Camera>();
  cam->orthographicSize = 7.f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cam->orthographic = c.orthographic;
    camObject->transform().SetEulerAngles(c.cameraEuler);
    Canvas* canvas = MakeCanvas(c.name);
    canvas->SetScaleFactor(2.f);  // 270 x 480 units
    if (c.camera) {
      canvas->SetRenderMode(eRenderMode::ScreenSpaceCamera);
      canvas->SetPlaneDistance(50);
      canvas->SetWorldCamera(cam);
    }
    EXPECT_EQ(canvas->eventCamera(), c.camera ? cam : nullptr);
    Image* knob = MakeImage(canvas->transform(), "Knob", {-40, 100}, {60, 60});
    RectTransform& r = *knob->rectTransform();

    Vector2 local;
    // 20 pixels right of and 10 below the knob's centre (pixel (190, 680)) is (10, -5) in canvas units.
    ASSERT_TRUE(ScreenPointToLocalPointInRectangle(r, {210, 670}, canvas->eventCamera(), local));
    ExpectNear(local, {10, -5}, 0.01f);
    EXPECT_TRUE(RectangleContainsScreenPoint(r, {210, 670}, canvas->eventCamera()));
    EXPECT_FALSE(RectangleContainsScreenPoint(r, {260, 680}, canvas->eventCamera()));  // 35 units right: outside
    // Corners go to the screen where their pixels are.
    ExpectNear(WorldToScreenPoint(canvas->eventCamera(), r.GetWorldCorners()[2]), {250, 740}, 0.05f);
    DestroyImmediate(&canvas->gameObject());
  }

  // Seen edge-on from the camera, an element has no point under the pointer; the out value is kept.
  Canvas* canvas = MakeCanvas("Edge-on");
  canvas->SetRenderMode(eRenderMode::ScreenSpaceCamera);
  canvas->SetWorldCamera(cam);
  Image* card = MakeImage(canvas->transform(), "Card", {0, 0}, {60, 60});
  card->transform().SetLocalEulerAngles({0, 90, 0});
  Vector2 local{7, 7};
  cam->orthographic = true;
  EXPECT_FALSE(ScreenPointToLocalPointInRectangle(*card->rectTransform(), {270, 480}, cam, local));
  ExpectNear(local, {7, 7});

  // A camera whose object is switched off leaves the canvas to the overlay.
  camObject->SetActive(false);
  EXPECT_EQ(canvas->eventCamera(), nullptr);
  Frame();
  ExpectNear(canvas->rectTransform()->GetWorldCorners()[2], {540, 960});
}

}  // namespace

namespace {

// The same tree written as data: enumerations by name and the camera by its path.
TEST_F(CanvasTest, ATemplateBuildsACameraCanvasWithItsScalerAndImages) {
  auto data = nlohmann::json::parse(R"({
    "name": "UI",
    "children": [
      { "name": "UICamera", "position": [0, 0, -10], "components": [ { "type": "Camera", "fieldOfView": 40 } ] },
      { "name": "Canvas",
        "components": [
          { "type": "RectTransform" },
          { "type": "Canvas", "m_RenderMode": "ScreenSpaceCamera", "m_WorldCamera": "../UICamera",
            "m_PlaneDistance": 20 },
          { "type": "CanvasScaler", "m_ReferenceResolution": [200, 100], "m_MatchWidthOrHeight": 1 } ],
        "children": [
          { "name": "Bar", "components": [
              { "type": "RectTransform", "m_AnchorMin": [0, 0], "m_AnchorMax": [1, 0], "m_Pivot": [0.5, 0],
                "m_SizeDelta": [0, 10] },
              { "type": "Image", "m_Type": "Filled", "m_FillMethod": "Horizontal", "m_FillAmount": 0.25 } ] } ] } ]
  })");
  GameObject* ui = Instantiate(ParseTemplate(data, "ui.json"));
  Canvas* canvas = ui->transform().Find("Canvas")->gameObject().GetComponent<Canvas>();
  Image* bar = ui->transform().Find("Canvas/Bar")->gameObject().GetComponent<Image>();
  EXPECT_EQ(canvas->eventCamera(), ui->transform().Find("UICamera")->gameObject().GetComponent<render::Camera>());
  EXPECT_FLOAT_EQ(canvas->scaleFactor(), 2.f);  // 400 x 200 pixels on a 200 x 100 design, by height
  EXPECT_EQ(bar->type(), Image::eType::Filled);
  EXPECT_EQ(bar->fillMethod(), Image::eFillMethod::Horizontal);
  EXPECT_FLOAT_EQ(bar->fillAmount(), 0.25f);
  // 10 units along the bottom edge are 20 pixels.
  ExpectNear(WorldToScreenPoint(canvas->eventCamera(), bar->rectTransform()->GetWorldCorners()[2]), {400, 20}, 0.05f);
  EXPECT_TRUE(RectangleContainsScreenPoint(*bar->rectTransform(), {200, 15}, canvas->eventCamera()));
  EXPECT_FALSE(RectangleContainsScreenPoint(*bar->rectTransform(), {200, 25}, canvas->eventCamera()));
}

}  // namespace
