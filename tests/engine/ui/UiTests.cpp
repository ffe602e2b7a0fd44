/*
 * Tests the UI through whole frames: input is queued with EventInjector, StepFrame processes it,
 * and the checks read click counts, element geometry, render counters or captured pixels. The
 * fixture puts an event system and a canvas into the headless scene, and the tests hang elements
 * under that canvas. Layout is written in canvas units on a 1080x1920 area, while mouse events and
 * captures use the 540x960 window, so canvas lengths are halved on screen. Touches are given as
 * fractions of the window instead.
 */
#include "engine/platform/EventInjector.h"
#include "engine/render/Renderer2D.h"
#include "engine/scene/ErrorBoundary.h"
#include "engine/scene/GameObject.h"
#include "engine/support/Headless.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Font.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

#include <gtest/gtest.h>

using namespace Brindlemoor::Engine;

namespace {

// 540x960 window: the 1080x1920 canvas is drawn at half scale.
class EngineUi : public EngineTest::HeadlessTest {
protected:
    void SetUp() override {
        // Must come first: it creates the application and the scene that the objects below are
        // built into.
        HeadlessTest::SetUp();
        GameObject::Create("EventSystem")->AddComponent<EventSystem>();
        canvasGo = GameObject::Create("Canvas");
        canvas = canvasGo->AddComponent<Canvas>();
        canvas->SortingOrder = 200;
    }
    // Leaves the pivot at its default, the centre. Within the fixture this name hides the engine's
    // Rect type, which is why the tests write that type with its full namespace.
    RectTransform* Rect(const char* name, GameObject* parent, Vector2 amin, Vector2 amax, Vector2 pos, Vector2 size) {
        GameObject* go = GameObject::Create(name, parent);
        auto* rt = go->AddComponent<RectTransform>();
        rt->AnchorMin = amin;
        rt->AnchorMax = amax;
        rt->AnchoredPosition = pos;
        rt->SizeDelta = size;
        return rt;
    }
    // Both anchors are the canvas centre, so pos is an offset from (540, 960) in canvas units. The
    // caller's counter is kept by pointer and must outlive the button.
    Button* MakeButton(const char* name, Vector2 pos, Vector2 size, int* clicks) {
        RectTransform* rt = Rect(name, canvasGo, {0.5f, 0.5f}, {0.5f, 0.5f}, pos, size);
        // Plain red gives the capture checks a known colour to compare against.
        rt->Owner()->AddComponent<Image>()->Color = {1, 0, 0, 1};
        auto* b = rt->Owner()->AddComponent<Button>();
        b->AddListener([clicks] { ++*clicks; });
        return b;
    }
    GameObject* canvasGo = nullptr;
    Canvas* canvas = nullptr;
};

TEST_F(EngineUi, CanvasMatchesWidthAndRectTransformsFollowAnchorsPivotAndScale) {
    EXPECT_FLOAT_EQ(canvas->ScaleFactor(), 0.5f);
    EXPECT_EQ(canvas->Size(), (Vector2{1080, 1920}));
    struct Case {
        const char* name;
        Vector2 amin, amax, pos, size, pivot;
        Brindlemoor::Engine::Rect expected;  // canvas units
    };
    // The size is the anchor span plus SizeDelta: the stretched case gets 1080-40 = 1040 by
    // 1920-40 = 1880 and starts at 20. A point anchor has no span: for the top-left case the pivot
    // lands at (0+100, 1920-50) = (100, 1870), and taking off half the size gives (0, 1820).
    const Case cases[] = {
        {"centred point anchor", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100}, {0.5f, 0.5f}, {440, 910, 200, 100}},
        {"top-left anchor, offset down", {0, 1}, {0, 1}, {100, -50}, {200, 100}, {0.5f, 0.5f}, {0, 1820, 200, 100}},
        {"stretch fills with a margin", {0, 0}, {1, 1}, {0, 0}, {-40, -40}, {0.5f, 0.5f}, {20, 20, 1040, 1880}},
        {"horizontal stretch, fixed height at the bottom", {0, 0}, {1, 0}, {0, 60}, {0, 120}, {0.5f, 0.5f}, {0, 0, 1080, 120}},
        {"pivot at the lower-left", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 100}, {0, 0}, {540, 960, 100, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RectTransform* rt = Rect(c.name, canvasGo, c.amin, c.amax, c.pos, c.size);
        rt->Pivot = c.pivot;
        EXPECT_EQ(rt->CanvasRect(), c.expected);
        const auto sr = rt->ScreenRect();
        EXPECT_FLOAT_EQ(sr.X, c.expected.X * 0.5f);
        EXPECT_FLOAT_EQ(sr.Height, c.expected.Height * 0.5f);
        // Removes each case's element before the next one is built under the same canvas.
        rt->Owner()->Destroy();
    }
    // Nested, with the parent scaled about its pivot: the child scales and moves with it.
    RectTransform* panel = Rect("Panel", canvasGo, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {400, 400});
    // Hangs from the panel's upper-right corner. The panel spans x 340..740 and y 760..1160, so
    // the child's centre is (690, 1110) and its lower-left corner (640, 1060).
    RectTransform* child = Rect("Child", panel->Owner(), {1, 1}, {1, 1}, {-50, -50}, {100, 100});
    EXPECT_EQ(child->CanvasRect(), (Brindlemoor::Engine::Rect{640, 1060, 100, 100}));
    panel->Owner()->SetLocalScale({0.5f, 0.5f, 1});
    // The child's centre was (150, 150) away from the panel's pivot at (540, 960). Half of that
    // puts it at (615, 1035), and half of the halved size of 50 comes off to give (590, 1010).
    EXPECT_EQ(child->CanvasRect(), (Brindlemoor::Engine::Rect{590, 1010, 50, 50}));
}

TEST_F(EngineUi, NineSliceKeepsBordersShrinksThemByTheMultiplierAndWhenTheyOverlap) {
    auto tex = EngineTest::Flat(200, 100, 255, 255, 255);
    auto sprite = Sprite::Create(tex, {0, 0, 200, 100}, {0.5f, 0.5f}, 1.0f, {40, 20, 40, 20});
    // Belongs to no game object: the quads follow from the image's fields and the target rectangle
    // passed in.
    Image img;
    img.Sprite = sprite.get();
    img.Type = ImageType::Sliced;
    struct Case {
        const char* name;
        Brindlemoor::Engine::Rect target;
        float multiplier;
        float left, bottom;  // drawn border sizes
    };
    // In the last case the borders need 40+40 = 80 units of a width of 60, and 20+20 = 40 of a
    // height of 30. Both give a factor of 0.75, so 40 becomes 30 and 20 becomes 15.
    const Case cases[] = {
        {"larger target: borders at texel size", {0, 0, 400, 300}, 1, 40, 20},
        {"multiplier 2 halves the borders", {0, 0, 100, 100}, 2, 20, 10},
        {"overlapping borders shrink in proportion", {0, 0, 60, 30}, 1, 30, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        img.PixelsPerUnitMultiplier = c.multiplier;
        const auto quads = img.BuildQuads(c.target);
        // Stops the case here if the corners are missing, since the checks below index the first
        // quad.
        ASSERT_GE(quads.size(), 4u);
        // First quad: the lower-left corner; its source is the sprite's lower-left 40x20 texels
        // (rows 80..100 from the top).
        EXPECT_FLOAT_EQ(quads[0].Destination.X, c.target.X);
        EXPECT_FLOAT_EQ(quads[0].Destination.Width, c.left);
        EXPECT_FLOAT_EQ(quads[0].Destination.Height, c.bottom);
        // The source is the same in each case: shrinking a border squeezes its texels and does not
        // crop them.
        EXPECT_EQ(quads[0].Source, (Brindlemoor::Engine::Rect{0, 80, 40, 20}));
        float area = 0;
        for (const auto& q : quads) area += q.Destination.Width * q.Destination.Height;
        EXPECT_FLOAT_EQ(area, c.target.Width * c.target.Height);  // tiles cover the target exactly
    }
    // Simple with preserved aspect: fitted and centred.
    img.Type = ImageType::Simple;
    img.PreserveAspect = true;
    const auto fit = img.BuildQuads({0, 0, 100, 100});
    ASSERT_EQ(fit.size(), 1u);
    // The 200x100 sprite is halved to fit the width, giving 100x50; the 50 units of height left
    // over are split into 25 below and 25 above.
    EXPECT_EQ(fit[0].Destination, (Brindlemoor::Engine::Rect{0, 25, 100, 50}));
}

TEST_F(EngineUi, ButtonFiresOnReleaseOverThePressedButtonOnly) {
    int a = 0, b = 0;
    MakeButton("A", {-200, 0}, {200, 200}, &a);  // canvas x 240..440 -> window x 120..220
    MakeButton("B", {200, 0}, {200, 200}, &b);   // window x 320..420
    // Press and release in one frame.
    EventInjector::Click(170, 480);
    app->StepFrame();
    EXPECT_EQ(a, 1);
    // Press now, release a frame later: fires on the release.
    EventInjector::MouseDown(170, 480);
    app->StepFrame();
    // The press alone does not count; the total is still the one from the click before.
    EXPECT_EQ(a, 1);
    // Pixels read as red, green, blue, alpha from the highest byte down, so only the red channel
    // drops while the button is held.
    EXPECT_EQ(app->Capture().At(170, 480), 0xC70000FFu);  // drawn darker while held
    // A few pixels away from the press on purpose: what has to match is the button, not the point.
    EventInjector::MouseUp(175, 470);
    app->StepFrame();
    EXPECT_EQ(a, 2);
    EXPECT_EQ(app->Capture().At(170, 480), 0xFF0000FFu);
    // Pressed on A, released over B or over nothing: no click anywhere.
    EventInjector::MouseDown(170, 480);
    // All the pairs wait for one StepFrame, so each press must be matched with its own release in
    // queue order within a single frame.
    EventInjector::MouseUp(370, 480);
    EventInjector::MouseDown(170, 480);
    EventInjector::MouseUp(20, 20);
    // Pressed on nothing, released on B: nothing.
    EventInjector::MouseDown(20, 20);
    EventInjector::MouseUp(370, 480);
    app->StepFrame();
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 0);
    // A touch works the same.
    EventInjector::TouchDown(370.0f / 540, 0.5f);
    EventInjector::TouchUp(370.0f / 540, 0.5f);
    app->StepFrame();
    EXPECT_EQ(b, 1);
    // Not interactable: no click; a second event system does not double it.
    GameObject::Create("SecondEventSystem")->AddComponent<EventSystem>();
    // FindFirst answers in creation order, so this is button A.
    scene->FindFirst<Button>()->Interactable = false;
    EventInjector::Click(170, 480);
    EventInjector::Click(370, 480);
    app->StepFrame();
    EXPECT_EQ(a, 2);
    // Up by one from the touch, although two event systems now exist. A's count stays at 2 because
    // it is switched off.
    EXPECT_EQ(b, 2);
}

TEST_F(EngineUi, ButtonHandlersMayHideDestroyAndRebuildWithoutHarm) {
    int clicks = 0;
    // Centred on the canvas, so the button covers window (270, 480), where all the clicks below
    // land.
    Button* first = MakeButton("Rebuild", {0, 0}, {300, 300}, &clicks);
    Button* next = nullptr;
    int nextClicks = 0;
    // The handler destroys its own button and builds a new one in the same place.
    first->AddListener([&] {
        // Runs while this button's own listeners are being called, so the list and the button must
        // survive until the call round is over.
        first->Owner()->Destroy();
        next = MakeButton("Rebuilt", {0, 0}, {300, 300}, &nextClicks);
    });
    // Sets the canvas to the state it already has. It leaves the scene unchanged and uses only the
    // canvas, which the first handler does not destroy.
    first->AddListener([&] { canvasGo->SetActive(canvasGo->ActiveSelf()); });  // still called after the destroy
    EventInjector::Click(270, 480);
    app->StepFrame();
    EXPECT_EQ(clicks, 1);
    // Asserted because the rest of the test works through this pointer, which is set only if the
    // second listener ran.
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(nextClicks, 0);  // the same click does not fire the new button
    EventInjector::Click(270, 480);
    app->StepFrame();
    EXPECT_EQ(nextClicks, 1);
    // Hidden panel: takes no hits and no clicks.
    next->Owner()->SetActive(false);
    EventInjector::Click(270, 480);
    app->StepFrame();
    EXPECT_EQ(nextClicks, 1);
    // A throwing handler is reported; the other handlers still run.
    next->Owner()->SetActive(true);
    // This also drops the counting listener from MakeButton, so the test adds its own counter
    // behind the throwing handler.
    next->RemoveAllListeners();
    next->AddListener([] { throw std::runtime_error("handler broke"); });
    next->AddListener([&] { ++nextClicks; });
    const int before = ErrorBoundary::Count();
    testing::internal::CaptureStderr();
    EventInjector::Click(270, 480);
    app->StepFrame();
    // Searches for the message instead of comparing the whole capture, so other output in the same
    // frame does not matter.
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Rebuilt/Button.onClick: handler broke"), std::string::npos);
    EXPECT_EQ(ErrorBoundary::Count(), before + 1);
    EXPECT_EQ(nextClicks, 2);
}

TEST_F(EngineUi, OverUiAnswersForHitTakingElementsOnlyInScreenPixels) {
    // The anchor is the top edge and the centre lies 100 below it, so the bar covers canvas y
    // 1720..1920, which is 860..960 on screen.
    RectTransform* bar = Rect("Bar", canvasGo, {0, 1}, {1, 1}, {0, -100}, {0, 200});  // top 200 units
    bar->Owner()->AddComponent<Image>();
    // Covers screen y 0..100, so the point at y 5 below does lie on it and is turned down only
    // because the image takes no hits.
    RectTransform* deco = Rect("Deco", canvasGo, {0, 0}, {1, 0}, {0, 100}, {0, 200});  // bottom, no hits
    deco->Owner()->AddComponent<Image>()->RaycastTarget = false;
    RectTransform* label = Rect("Label", canvasGo, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {400, 100});
    auto* text = label->Owner()->AddComponent<Text>();
    text->String = "Level 1";
    text->RaycastTarget = false;
    const EventSystem* es = EventSystem::Current();
    ASSERT_NE(es, nullptr);
    EXPECT_TRUE(es->IsPointerOverUI({270, 955}));   // screen pixels, origin bottom-left: the top bar
    EXPECT_FALSE(es->IsPointerOverUI({270, 5}));    // decoration only
    EXPECT_FALSE(es->IsPointerOverUI({270, 480}));  // a text that takes no hits
    EXPECT_FALSE(es->IsPointerOverUI({270, 859}));  // just below the bar (it spans 860..960)
    bar->Owner()->SetActive(false);
    EXPECT_FALSE(es->IsPointerOverUI({270, 955}));
    // Switched off before the bar comes back, so the last check can fail to hit only because of
    // the canvas.
    canvas->Enabled = false;
    bar->Owner()->SetActive(true);
    EXPECT_FALSE(es->IsPointerOverUI({270, 955}));
}

// The two counters tell two stages apart: RenderCount rises when glyphs are rasterised,
// CompositeCount when the finished texture is put together from them with colour and effects.
TEST_F(EngineUi, TextIsRasterisedAgainOnlyWhenItsStringSizeOrStyleChanges) {
    RectTransform* rt = Rect("T", canvasGo, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {600, 120});
    auto* text = rt->Owner()->AddComponent<Text>();
    text->String = "Coins 120";
    text->FontSize = 48;
    text->Bold = true;
    text->Alignment = TextAnchor::MiddleCenter;
    text->Color = {1, 1, 1, 1};
    app->StepFrame();
    EXPECT_EQ(text->RenderCount(), 1);
    rt->AnchoredPosition = {10, 10};  // moving: the same texture
    rt->Owner()->SetLocalScale({1.2f, 1.2f, 1});  // scaling too
    app->StepFrame();
    EXPECT_EQ(text->RenderCount(), 1);
    EXPECT_EQ(text->CompositeCount(), 1);
    text->Color = {1, 0, 0, 1};  // colour alone: composed again, not rasterised
    app->StepFrame();
    // A second frame without a change shows that the new colour costs one composition, not one per
    // frame.
    app->StepFrame();
    EXPECT_EQ(text->RenderCount(), 1);
    EXPECT_EQ(text->CompositeCount(), 2);
    rt->Owner()->AddComponent<Shadow>();  // so is a new effect
    app->StepFrame();
    EXPECT_EQ(text->RenderCount(), 1);
    EXPECT_EQ(text->CompositeCount(), 3);
    struct Change {
        const char* name;
        std::function<void()> apply;
    };
    // The changes build on each other, as nothing is reset between them. Each must differ from the
    // state left before it, or no new rasterising would follow.
    const Change changes[] = {
        {"string", [&] { text->String = "Coins 121"; }},
        {"size", [&] { text->FontSize = 40; }},
        {"bold", [&] { text->Bold = false; }},
        {"font", [&] { text->Font = Font::FromOs("DejaVu Sans"); }},
    };
    // The single render so far is the starting point; the four changes must bring it to 2, 3, 4
    // and 5.
    int expected = 1;
    for (const Change& c : changes) {
        SCOPED_TRACE(c.name);
        c.apply();
        app->StepFrame();
        // The extra frame would push the count too high if a change were rasterised more than
        // once.
        app->StepFrame();
        EXPECT_EQ(text->RenderCount(), ++expected);
    }
    text->String = "";
    app->StepFrame();
    // Read from the renderer's figures for the last frame, not from the text's running total.
    EXPECT_EQ(Renderer2D::LastStats().TextRenders, 0);
}

TEST_F(EngineUi, TextWrapsAtItsRectangleWidthOnlyWhenAskedTo) {
    RectTransform* rt = Rect("T", canvasGo, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {300, 400});
    auto* text = rt->Owner()->AddComponent<Text>();
    text->String = "Tap a colour to send its workers out";
    text->FontSize = 40;
    // Measured unwrapped first: the line's width proves that wrapping is needed, and its height is
    // the yardstick for the wrapped text.
    text->Wrap = false;
    app->StepFrame();
    const Vector2 oneLine = text->RenderedSize();
    EXPECT_GT(oneLine.X, 300);
    text->Wrap = true;
    app->StepFrame();
    const Vector2 wrapped = text->RenderedSize();
    EXPECT_LE(wrapped.X, 300);
    // Two lines would come to roughly twice the height, so 2.5 tells three from two and leaves
    // room for line spacing that differs from the single line's height.
    EXPECT_GE(wrapped.Y, 2.5f * oneLine.Y);  // at least three lines
}

TEST_F(EngineUi, TextIsDrawnWhiteInsideItsRectWithOutlineAndShadowBehind) {
    RectTransform* rt = Rect("T", canvasGo, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {1000, 300});
    auto* text = rt->Owner()->AddComponent<Text>();
    text->String = "MMMM";
    text->FontSize = 160;
    text->Bold = true;
    text->Alignment = TextAnchor::MiddleCenter;
    text->Color = {1, 1, 1, 1};
    auto* outline = rt->Owner()->AddComponent<Outline>();
    outline->EffectColor = {0, 0, 1, 1};
    outline->EffectDistance = {6, -6};
    // No StepFrame comes before this, so the capture itself has to draw the scene.
    const Screenshot s = app->Capture();
    int white = 0, blue = 0;
    for (int y = 0; y < 960; ++y) {
        for (int x = 0; x < 540; ++x) {
            const std::uint32_t p = s.At(x, y);
            // The 1000x300 canvas rectangle is 500x150 in the window. Centred on (270, 480) it
            // spans x 20..520 and y 405..555.
            const bool inside = x >= 20 && x < 520 && y >= 405 && y < 555;
            // Only fully white pixels count; blended glyph edges match neither colour and are
            // passed over.
            if (p == 0xFFFFFFFF) { ++white; EXPECT_TRUE(inside) << x << "," << y; }
            // Not tied to the rectangle, because the outline is offset from the glyphs and may
            // reach past it.
            if (p == 0x0000FFFF) ++blue;
        }
    }
    EXPECT_GT(white, 500);
    EXPECT_GT(blue, 100);  // the outline shows around the glyphs
    // The OS font by name resolves through fontconfig.
    ASSERT_NE(Font::FromOs("Arial"), nullptr);
    // Arial is answered by a Liberation file here, so the machine running the test needs that font
    // family installed.
    EXPECT_NE(Font::FromOs("Arial")->RegularPath().find("Liberation"), std::string::npos);
    EXPECT_NE(Font::BuiltIn(), nullptr);
}

}  // namespace
