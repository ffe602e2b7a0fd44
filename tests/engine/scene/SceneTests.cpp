/*
 * Checks how objects, components, handles and the error boundary behave over a frame, with small
 * components whose callbacks log, count, throw or run a supplied function. The fixture's scene is
 * the current one while a test runs, so GameObject::Create needs no scene argument. Tests drive
 * the frame by hand: RunUpdate, then RunLateUpdate where it matters, then EndFrame, which frees
 * what was destroyed. Callback order is read from a global log that tests clear once setup has
 * added its own entries.
 */
#include "engine/scene/ErrorBoundary.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Scene.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace Brindlemoor::Engine;

namespace {

// Kept outside the components, so an entry such as c.OnDestroy can be read after its Logger is
// gone.
std::vector<std::string> g_log;

class Logger : public Component {
public:
    explicit Logger(std::string tag) : Tag(std::move(tag)) {}
    std::string Tag;
    void Awake() override { g_log.push_back(Tag + ".Awake"); }
    void Update() override { g_log.push_back(Tag + ".Update"); }
    void LateUpdate() override { g_log.push_back(Tag + ".LateUpdate"); }
    void OnDestroy() override { g_log.push_back(Tag + ".OnDestroy"); }
};

// gtest builds a new fixture object for each test, so scene starts empty and its error count
// starts at 0.
class EngineSceneTest : public ::testing::Test {
protected:
    // The log outlives the scene of one test; entries left over would break the exact comparisons
    // in the next.
    void SetUp() override { g_log.clear(); }
    Scene scene;
};

TEST_F(EngineSceneTest, AwakeRunsInsideAddComponentAndUpdatesPrecedeLateUpdatesInCreationOrder) {
    GameObject* a = GameObject::Create("A");
    a->AddComponent<Logger>("a");
    // No frame has run yet, so this entry can only come from inside AddComponent.
    EXPECT_EQ(g_log, std::vector<std::string>{"a.Awake"});
    GameObject::Create("B", a)->AddComponent<Logger>("b");
    // Drops both Awake entries, leaving only what the two passes below add.
    g_log.clear();
    scene.RunUpdate();
    scene.RunLateUpdate();
    // The two passes are separate: b.Update comes before a.LateUpdate, although a was created
    // first.
    EXPECT_EQ(g_log, (std::vector<std::string>{"a.Update", "b.Update", "a.LateUpdate", "b.LateUpdate"}));
}

}  // namespace

namespace {

class Thrower : public Component {
public:
    bool InAwake = false;
    int Updates = 0;
    void Awake() override {
        if (InAwake) throw std::runtime_error("awake broke");
    }
    void Update() override {
        ++Updates;
        throw std::runtime_error("update broke");
    }
};

class Counter : public Component {
public:
    int Updates = 0;
    void Update() override { ++Updates; }
};

// Runs a callback from its Update (destroying, creating, ...).
class Hook : public Component {
public:
    std::function<void()> OnUpdate;
    void Update() override {
        if (OnUpdate) OnUpdate();
    }
};

TEST_F(EngineSceneTest, AnErrorInACallbackIsReportedCountedAndTheFrameGoesOn) {
    GameObject* go = GameObject::Create("Broken");
    go->AddComponent<Thrower>();
    auto* after = GameObject::Create("After")->AddComponent<Counter>();
    // ErrorBoundary is reached through static calls, so its count may already hold errors from
    // earlier tests. The test therefore checks a difference of 1, while the new scene's own count
    // is checked directly.
    const int before = ErrorBoundary::Count();
    testing::internal::CaptureStderr();
    scene.RunUpdate();
    const std::string err = testing::internal::GetCapturedStderr();
    // After was created later than Broken, so its turn comes after the throw; a count of 1 shows
    // the loop went on.
    EXPECT_EQ(after->Updates, 1);
    EXPECT_EQ(ErrorBoundary::Count(), before + 1);
    EXPECT_EQ(scene.ErrorCount(), 1);
    // One line naming object, callback and message.
    EXPECT_EQ(err, "error in Broken/Thrower.Update: update broke\n");
}

TEST_F(EngineSceneTest, AnErrorQuotingControlBytesIsReportedEscapedOnStderrAndForTheScreen) {
    // The report must be made while the startup phase is on; the text is still there from
    // StartupError after the phase is switched off below.
    ErrorBoundary::SetStartupPhase(true);
    testing::internal::CaptureStderr();
    // The length is passed because a string built from the pointer alone would end at the NUL,
    // after 29 characters. 44 counts those, the NUL and the 14 characters behind it.
    ErrorBoundary::Report("GameBootstrap", "Awake", std::string("entry 'a\nerror: fake\r\x07' \x1b[31m\0 after the NUL", 44));
    const std::string err = testing::internal::GetCapturedStderr();
    ErrorBoundary::SetStartupPhase(false);
    const std::string shown = "error in GameBootstrap.Awake: entry 'a\\nerror: fake\\r\\x07' \\x1b[31m\\x00 after the NUL";
    EXPECT_EQ(err, shown + "\n");
    // What a failed start draws in the window is the same line.
    EXPECT_EQ(ErrorBoundary::StartupError(), shown);
    EXPECT_EQ(ErrorBoundary::LastMessage(), shown);
}

TEST_F(EngineSceneTest, AComponentWhoseAwakeThrowsIsStillAddedAndReturned) {
    struct AwakeThrower : Component {
        void Awake() override { throw std::runtime_error("no"); }
    };
    GameObject* go = GameObject::Create("X");
    // Captured only to keep the expected error out of the test output; the text is dropped.
    testing::internal::CaptureStderr();
    auto* c = go->AddComponent<AwakeThrower>();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(go->GetComponent<AwakeThrower>(), c);
    EXPECT_EQ(scene.ErrorCount(), 1);
}

TEST_F(EngineSceneTest, DestroyDetachesAtOnceAndFreesAtFrameEnd) {
    GameObject* parent = GameObject::Create("Parent");
    GameObject* child = GameObject::Create("Child", parent);
    auto* logger = child->AddComponent<Logger>("c");
    Ref<GameObject> childRef = child;
    Ref<Logger> loggerRef = logger;
    // Drops c.Awake, so the log shows just what Destroy causes.
    g_log.clear();
    child->Destroy();
    // OnDestroy has already run when Destroy returns, and it reaches the components of the
    // destroyed object.
    EXPECT_EQ(g_log, std::vector<std::string>{"c.OnDestroy"});
    EXPECT_EQ(parent->ChildCount(), 0);
    EXPECT_FALSE(childRef.Alive());
    EXPECT_FALSE(loggerRef);
    EXPECT_EQ(loggerRef.Get(), nullptr);
    EXPECT_EQ(scene.FindFirst<Logger>(), nullptr);
    // The memory is still there until the frame ends (a raw pointer in the same callback is safe).
    EXPECT_EQ(child->Name(), "Child");
    // At least 1, as the test does not fix how many entries an object and its component take.
    EXPECT_GE(scene.PendingFreeCount(), 1u);
    // Runs between Destroy and EndFrame on purpose: the logger's memory still exists here, yet it
    // must get no Update.
    scene.RunUpdate();
    EXPECT_EQ(g_log.size(), 1u);  // not updated after destroy
    scene.EndFrame();
    EXPECT_EQ(scene.PendingFreeCount(), 0u);
    // A new object may reuse the slot; the old handle stays dead.
    GameObject* fresh = GameObject::Create("Fresh");
    EXPECT_FALSE(childRef.Alive());
    EXPECT_TRUE(Ref<GameObject>(fresh).Alive());
}

TEST_F(EngineSceneTest, DestroyingDuringTheUpdateLoopSkipsTheVictimsAndAddedComponentsWaitAFrame) {
    auto* first = GameObject::Create("First")->AddComponent<Hook>();
    auto* victim = GameObject::Create("Victim")->AddComponent<Counter>();
    auto* self = GameObject::Create("Self")->AddComponent<Hook>();
    auto* last = GameObject::Create("Last")->AddComponent<Counter>();
    Counter* spawned = nullptr;
    // First was created before Victim, so it destroys the victim before the victim's turn in the
    // same pass.
    first->OnUpdate = [&] {
        victim->Owner()->Destroy();
        // The null check keeps it to one spawned object, however often the hook runs.
        if (spawned == nullptr) spawned = GameObject::Create("Spawned")->AddComponent<Counter>();
    };
    // The object goes away while its own callback is still running, so the Hook and this function
    // must stay in memory until the call returns.
    self->OnUpdate = [&] { self->Owner()->Destroy(); };
    scene.RunUpdate();
    EXPECT_EQ(victim->Updates, 0);
    EXPECT_EQ(last->Updates, 1);
    // Added during the pass, so it is not visited in it: 0 updates now, 1 after the next
    // RunUpdate.
    EXPECT_EQ(spawned->Updates, 0);
    scene.EndFrame();
    // EndFrame has freed the victim, so running the hook again would use a dangling pointer.
    first->OnUpdate = nullptr;
    scene.RunUpdate();
    EXPECT_EQ(spawned->Updates, 1);
    EXPECT_EQ(last->Updates, 2);
    // Two hooks were made; Self destroyed its own, and First's is left.
    EXPECT_EQ(scene.FindAll<Hook>().size(), 1u);
}

TEST_F(EngineSceneTest, InactiveSubtreesAndDisabledComponentsDoNotUpdate) {
    GameObject* root = GameObject::Create("Root");
    // Three levels, Root, Mid and Deep, so switching off Root has to take effect through an object
    // that is itself still active.
    auto* deep = GameObject::Create("Deep", GameObject::Create("Mid", root))->AddComponent<Counter>();
    auto* off = GameObject::Create("Off")->AddComponent<Counter>();
    // Switches off this component alone; its object stays active.
    off->Enabled = false;
    root->SetActive(false);
    scene.RunUpdate();
    EXPECT_EQ(deep->Updates, 0);
    EXPECT_EQ(off->Updates, 0);
    // ActiveSelf is the object's own flag and ignores the parents; ActiveInHierarchy also needs
    // every parent to be active.
    EXPECT_TRUE(deep->Owner()->ActiveSelf());
    EXPECT_FALSE(deep->Owner()->ActiveInHierarchy());
    root->SetActive(true);
    scene.RunUpdate();
    EXPECT_EQ(deep->Updates, 1);
    // Found even while inactive unless asked for active ones only.
    root->SetActive(false);
    EXPECT_EQ(scene.FindFirst<Counter>(), deep);
    // Both counters are passed over: deep sits under an inactive root, and off is disabled
    // although its object is active. The active-only search thus looks at Enabled too.
    EXPECT_EQ(scene.FindFirst<Counter>(true), nullptr);
}

TEST_F(EngineSceneTest, FindFirstAndGetComponentAnswerInCreationOrder) {
    struct Special : Counter {};
    GameObject* a = GameObject::Create("A");
    auto* plain = a->AddComponent<Counter>();
    auto* special = GameObject::Create("B")->AddComponent<Special>();
    EXPECT_EQ(scene.FindFirst<Counter>(), plain);
    EXPECT_EQ(scene.FindFirst<Special>(), special);
    // The match works one way: a Special is found as a Counter, but a plain Counter is not a
    // Special.
    EXPECT_EQ(a->GetComponent<Special>(), nullptr);
    // Destroys the component only; its object a stays usable and is queried below.
    plain->Destroy();
    EXPECT_EQ(scene.FindFirst<Counter>(), special);  // a derived type counts
    EXPECT_EQ(a->GetComponent<Counter>(), nullptr);
}

TEST_F(EngineSceneTest, WorldPlacementUnderAScaledRotatedParent) {
    GameObject* parent = GameObject::Create("P");
    parent->SetLocalPosition({10, 20, 5});
    parent->SetLocalScale({2, 4, 1});
    GameObject* child = GameObject::Create("C", parent);
    // Created under a parent: sits at its origin.
    EXPECT_EQ(child->WorldPosition(), (Vector3{10, 20, 5}));
    child->SetLocalPosition({1, 1, 1});
    // The parent's scale is applied before its position: 10 + 1*2, 20 + 1*4, 5 + 1*1.
    EXPECT_EQ(child->WorldPosition(), (Vector3{12, 24, 6}));
    EXPECT_EQ(child->WorldScale(), (Vector3{2, 4, 1}));
    child->SetWorldPosition({0, 0, 0});
    // The inverse of the step above: (0 - 10) / 2, (0 - 20) / 4 and (0 - 5) / 1 each give -5.
    EXPECT_EQ(child->LocalPosition(), (Vector3{-5, -5, -5}));
    EXPECT_EQ(child->WorldPosition(), (Vector3{0, 0, 0}));

    parent->SetLocalRotationZ(90);
    child->SetWorldPosition({10, 30, 0});
    const Vector3 w = child->WorldPosition();
    // Rotation brings in rounding, so the results are compared with a tolerance from here on.
    EXPECT_NEAR(w.X, 10, 1e-4);
    EXPECT_NEAR(w.Y, 30, 1e-4);

    // Reparenting with worldPositionStays keeps the world position; without, the local placement.
    GameObject* other = GameObject::Create("O");
    other->SetLocalPosition({100, 0, 0});
    child->SetParent(other, true);
    EXPECT_NEAR(child->WorldPosition().X, 10, 1e-4);
    EXPECT_NEAR(child->WorldPosition().Y, 30, 1e-4);
    // O is neither scaled nor rotated, so this is the world position less O's: about -90 in X and
    // 30 in Y.
    const Vector3 local = child->LocalPosition();
    child->SetParent(parent, false);
    EXPECT_EQ(child->LocalPosition(), local);
}

TEST_F(EngineSceneTest, ChildrenKeepTheirOrderAndParentingIntoADescendantIsRefused) {
    GameObject* root = GameObject::Create("Root");
    GameObject* a = GameObject::Create("A", root);
    GameObject* b = GameObject::Create("B", root);
    GameObject* c = GameObject::Create("C", root);
    EXPECT_EQ(root->Children(), (std::vector<GameObject*>{a, b, c}));
    a->SetAsLastSibling();
    EXPECT_EQ(root->Children(), (std::vector<GameObject*>{b, c, a}));
    root->SetParent(a);  // would make a loop
    // The refused call leaves root as it was, at the top level with no parent.
    EXPECT_EQ(root->Parent(), nullptr);
    // Destroying while walking a copy of the children, from the last to the first.
    for (GameObject* child : root->Children()) child->Destroy();
    EXPECT_EQ(root->ChildCount(), 0);
}

TEST_F(EngineSceneTest, ScenesNestAsCurrentAndRefsDieWithTheirScene) {
    // Declared outside the block so that it outlives the inner scene; Alive must then answer for
    // an object that no longer exists.
    Ref<GameObject> inner;
    {
        Scene second;
        EXPECT_EQ(Scene::Current(), &second);
        inner = GameObject::Create("Inner");
        EXPECT_TRUE(inner.Alive());
    }
    // The end of the inner scene makes the outer one current again, so later Create calls go
    // there.
    EXPECT_EQ(Scene::Current(), &scene);
    EXPECT_FALSE(inner.Alive());
}

}  // namespace
