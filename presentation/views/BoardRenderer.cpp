/*
 * Draws the level's board in three layers: the cells as one batched mesh, the keys, pipes,
 * biscuits and gift boxes as sprite objects over it, and short-lived effects on top. Awake has to
 * make the mesh and the two roots before Bind hands over a session, because Bind rebuilds at once
 * and would find nothing to fill. After that, Update compares the board with what was last drawn,
 * rebuilds mesh and overlays together when something differs, and then moves the effects. Effects
 * live under their own root, so a rebuild of the overlays leaves them flying.
 */
#include "presentation/views/BoardRenderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <optional>
#include <utility>

#include "core/board/BoardLayoutMath.h"
#include "core/board/BoardModel.h"
#include "core/board/PipeModel.h"
#include "core/session/GameSessionController.h"
#include "core/values/GamePalette.h"
#include "engine/platform/Time.h"
#include "presentation/services/AtlasRegistry.h"

namespace Brindlemoor::Presentation {

using Core::BoardLayoutMath;
using Core::Float2;
using Core::GamePalette;
using Core::GridCoord;
using Engine::Vector3;

namespace {

// Room for 1,024 cells (a shadow and a block quad each) before the buffers first grow.
constexpr std::size_t InitialVertexCapacity = 8192;
// Six indices per quad: 1,024 cells x 2 quads x 6 = 12,288, matching 1,024 x 2 x 4 = 8,192
// vertices. Change both together.
constexpr std::size_t InitialIndexCapacity = 12288;

// Used as the alpha of a white tint, so the shadow picture keeps its own colours at 90 / 255,
// about 35 % of its opacity.
constexpr std::uint8_t ShadowAlpha = 90;
// Grey levels of the block tint: a pipe's fresh block, and what the super pig cannot take.
constexpr std::uint8_t ReviveInvincibleGrey = 190;
constexpr std::uint8_t SuperPigBlockedGrey = 120;

// Sorting orders of the overlays and effects.
constexpr int MeshOrder = 10;
// The orders form bands: keys and pipes lie above the mesh, biscuits and gift boxes above those so
// that they cover them, and the effects from 55 up pass over everything. Within a band the parts
// stack, such as pipe body, head, muzzle, then digits.
constexpr int KeyOrder = 25;
constexpr int PipeBodyOrder = 26;
constexpr int PipeHeadOrder = 27;
constexpr int PipeMuzzleOrder = 28;
constexpr int PipeDigitsOrder = 30;
constexpr int BiscuitOrder = 32;
constexpr int GiftBoxOrder = 33;
constexpr int GiftBowOrder = 34;
constexpr int BiscuitDigitsOrder = 35;
constexpr int GiftSwatchOrder = 35;
constexpr int GiftDigitsOrder = 36;
constexpr int PipeEmitOrder = 55;
constexpr int FlyingKeyOrder = 65;
constexpr int SuperPigShotOrder = 70;

// Effects sit in front of the board (smaller z is nearer).
constexpr float PipeEmitZ = -2.0f;
constexpr float FlyingKeyZ = -3.0f;
constexpr float SuperPigShotZ = -4.0f;

// Highest lift in world units, reached halfway through the flight; the sine used for the arc is
// zero at both ends, so start and target are met exactly.
constexpr float KeyArcHeight = 90.0f;
constexpr float KeySpinDegreesPerSecond = 360.0f;
constexpr float ShotArcHeight = 60.0f;
// A launched shot shrinks from 1.2 to 1.2 - 0.6 = 0.6 on arrival; before its launch it sits at the
// muzzle at the waiting scale.
constexpr float ShotStartScale = 1.2f;
constexpr float ShotShrink = 0.6f;
constexpr float ShotWaitScale = 0.7f;
// Where the super pig's shots leave from.
constexpr Vector3 SuperPigMuzzle{540.0f, 700.0f, SuperPigShotZ};

// Digits of a counter stand this many units apart at scale 1.
constexpr float DigitSpacing = 30.0f;
// Art width of the pipe picture at which it fills one cell step.
constexpr float PipeArtWidth = 230.0f;

const char* const ShadowSprite = "像素块阴影";
const char* const MysterySprite = "像素块_神秘";
const char* const BlockSpritePrefix = "像素块_";
const char* const KeySprite = "KX_棋盘模块_钥匙1_1";
const char* const BiscuitSprite = "KX_棋盘模块_障碍物_饼干";
const char* const BiscuitSpriteFallback = "KX_棋盘模块_饼干3x6";
const char* const GiftBoxSprite = "spine_giftbox__KX_棋盘模块_礼盒";
const char* const GiftBoxSpriteFallback = "KX_主游戏模块_进阶物_礼盒";
const char* const StarSprite = "KX_棋盘模块_特效_星星";
const char* const BulletSprite = "KX_缓存区模块_子弹飞行_子弹";
const char* const DigitSpritePrefix = "数字_";
// The batched mesh has a single material, so each cell picture must come from this atlas;
// RebuildPixelMesh tests for that by name.
const char* const BoardAtlas = "atlas_board";

float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

// Does not limit p: a value outside 0..1 would overshoot the end points, so the effects clamp
// their progress first.
Vector3 Lerp(Vector3 a, Vector3 b, float p) { return a + (b - a) * p; }

// Turns the palette's 0..255 channels into 0..1 and is always opaque; 255 gives 1.0 and 51 gives
// 0.2.
Engine::Color PaletteColor(int colorId) {
  const Core::PaletteColorEntry& e = GamePalette::Get(colorId);
  return Engine::Color(static_cast<float>(e.R) / 255.0f, static_cast<float>(e.G) / 255.0f,
                       static_cast<float>(e.B) / 255.0f, 1.0f);
}

std::string BlockSpriteName(int colorId) { return BlockSpritePrefix + GamePalette::GetName(colorId); }

Vector3 At(Float2 p, float z) { return Vector3(p.X, p.Y, z); }

// Palette ids outside 0..21 draw as the fallback entry, so they share its cache slot.
std::size_t PaletteSlot(int colorId) {
  // The result indexes an array of EntryCount look-ups, so the range check also keeps a negative
  // or too large colour id from reaching outside it.
  return colorId >= 0 && colorId < static_cast<int>(GamePalette::EntryCount)
             ? static_cast<std::size_t>(colorId)
             : static_cast<std::size_t>(GamePalette::FallbackColorId);
}

}  // namespace

BoardRenderer::BoardRenderer() {
  _verts.reserve(InitialVertexCapacity);
  _uvs.reserve(InitialVertexCapacity);
  _colors.reserve(InitialVertexCapacity);
  _tris.reserve(InitialIndexCapacity);
}

BoardRenderer::~BoardRenderer() = default;

void BoardRenderer::Awake() {
  // The mesh gets a child object of its own, made before the overlay and effect roots.
  Engine::GameObject* meshGo = Engine::GameObject::Create("PixelBatchMesh", Owner());
  _pixelMesh = std::make_unique<Engine::Mesh>();
  _pixelMesh->Vertices.reserve(InitialVertexCapacity);
  _pixelMesh->Uv.reserve(InitialVertexCapacity);
  _pixelMesh->Colors.reserve(InitialVertexCapacity);
  _pixelMesh->Indices.reserve(InitialIndexCapacity);
  Engine::MeshRenderer* mr = meshGo->AddComponent<Engine::MeshRenderer>();
  // The renderer gets a bare pointer while this component keeps ownership, which is why OnDestroy
  // has to take the pointer back.
  mr->Mesh = _pixelMesh.get();
  // Hundreds of scaled, blended quads that change only with the board: drawn once into a
  // picture at the window's pixels on each rebuild, and that picture copied every frame.
  mr->DrawAsPicture = true;
  _pixelMeshRenderer = mr;
  _overlayRoot = Engine::GameObject::Create("BoardOverlays", Owner());
  _vfxRoot = Engine::GameObject::Create("BoardVfx", Owner());
}

void BoardRenderer::OnDestroy() {
  // The mesh dies with this component; its renderer must not keep drawing it.
  if (Engine::MeshRenderer* mr = _pixelMeshRenderer.Get()) mr->Mesh = nullptr;
}

bool BoardRenderer::HasBoard() const { return _session != nullptr; }

// The address of the first train serves as the identity of the loaded level. It is only compared,
// never read through, and it needs a session that holds at least one train.
const void* BoardRenderer::LevelStamp() const {
  if (_session == nullptr) return nullptr;
  return _session->Trains().Trains()[0].get();
}

void BoardRenderer::Bind(Core::GameSessionController* session, const Core::BoardTransform& bt,
                         Core::Float2 areaOrigin) {
  _session = session;
  _transform = bt;
  _boardAreaOrigin = areaOrigin;
  // Forgets what was drawn for the earlier level. Without a session RebuildAll returns early, and
  // these values then remain as a mark that nothing has been drawn.
  _lastTopologyVersion = -1;
  _lastBoardCount = -1;
  if (Engine::MeshRenderer* mr = _pixelMeshRenderer.Get()) {
    mr->Material = AtlasRegistry::Instance().GetAtlasUnlitMaterial(BoardAtlas);
    mr->SortingOrder = MeshOrder;
  }
  RebuildAll();

  // Set only after the transform and origin are in place: from here on PlayKeyFlyAnim starts
  // flights at once instead of holding them.
  _boundLevelStamp = LevelStamp();
  if (!_heldKeyFlights.empty()) {
    std::vector<HeldKeyFlight> held;
    // The waiting flights are moved out first, so the member list is already empty while they
    // start and none can be started twice by a later Bind.
    held.swap(_heldKeyFlights);
    for (const HeldKeyFlight& h : held) {
      // The lock is looked up again now, since the target noted at the announcement may belong to
      // the earlier layout. Without a lookup or a lock id (-1) the noted target is used.
      const Vector3 target = (_lockPositionLookup && h.LockUnitId >= 0) ? _lockPositionLookup(h.LockUnitId) : h.Target;
      StartKeyFlight(h.Req, target);
    }
  }
}

void BoardRenderer::RebuildAll() {
  if (!HasBoard()) return;
  RebuildPixelMesh();
  RebuildOverlays();
  Core::BoardModel& board = _session->Board();
  // Records the state that was just drawn; Update compares against exactly these values. A new
  // input to the drawing needs a record here and a test there, or its change will not show until
  // something else triggers a rebuild.
  _lastTopologyVersion = board.TopologyVersion();
  _lastBoardCount = board.CountRemainingBlocks();
  // The selected prop counts as drawn state because aiming the super pig darkens some blocks,
  // though the board itself has not changed.
  _lastSelectionProp = _session->ActiveSelectionProp();
  // This view clears the board's flag, and only after both rebuilds, so that the next Update does
  // not repeat the work.
  board.IsDirty = false;
}

int BoardRenderer::CurrentVertexCount() const {
  return _pixelMesh ? static_cast<int>(_pixelMesh->Vertices.size()) : 0;
}

void BoardRenderer::Update() {
  if (!HasBoard()) return;
  const Core::BoardModel& board = _session->Board();
  if (board.IsDirty || board.TopologyVersion() != _lastTopologyVersion ||
      board.CountRemainingBlocks() != _lastBoardCount || _session->ActiveSelectionProp() != _lastSelectionProp) {
    RebuildAll();
  }
  // Effects run on the session's speed, so at a multiplier of 2 a flight takes half the real time.
  // Without a session this is not reached and they stand still.
  UpdateVfxAnimations(Engine::Time::DeltaTime() * _session->Hamal().EffectiveSpeedMultiplier());
}

// ---------------------------------------------------------------------------------------------
// Mesh

void BoardRenderer::AddQuad(float cx, float cy, float hw, float hh, const Engine::Rect& uv, Color32 col) {
  // The index of the quad's first corner, taken before the corners are added. With two quads
  // already stored it is 8, and the triangles become 8, 9, 10 and 8, 10, 11.
  const auto b = static_cast<std::uint32_t>(_verts.size());
  _verts.emplace_back(cx - hw, cy - hh, 0.0f);
  _verts.emplace_back(cx - hw, cy + hh, 0.0f);
  _verts.emplace_back(cx + hw, cy + hh, 0.0f);
  _verts.emplace_back(cx + hw, cy - hh, 0.0f);
  // The texture corners follow the same order as the vertices: bottom left, top left, top right,
  // bottom right. Changing one list alone would turn or mirror the picture.
  _uvs.emplace_back(uv.X, uv.Y);
  _uvs.emplace_back(uv.X, uv.Y + uv.Height);
  _uvs.emplace_back(uv.X + uv.Width, uv.Y + uv.Height);
  _uvs.emplace_back(uv.X + uv.Width, uv.Y);
  for (int i = 0; i < 4; ++i) _colors.push_back(col);
  _tris.push_back(b);
  _tris.push_back(b + 1);
  _tris.push_back(b + 2);
  _tris.push_back(b);
  _tris.push_back(b + 2);
  _tris.push_back(b + 3);
}

void BoardRenderer::RebuildPixelMesh() {
  // Clearing keeps the capacity, so later rebuilds of a board of similar size do not allocate
  // these lists again.
  _verts.clear();
  _uvs.clear();
  _colors.clear();
  _tris.clear();

  const Core::BoardModel& board = _session->Board();
  const Core::ArtConfigData& art = _session->Art();
  const float s = _transform.Scale;
  const Core::PropType prop = _session->ActiveSelectionProp();
  AtlasRegistry& registry = AtlasRegistry::Instance();
  const int rows = board.Rows();
  const int cols = board.Cols();

  auto drawable = [&](int x, int y) -> const Core::BlockModel* {
    const Core::BlockModel* b = board.QueryBlock(GridCoord(x, y));
    // A block under an unlock mask gets neither shadow nor quad; the biscuit or gift box overlay
    // stands in its place until the mask lets it go.
    if (b == nullptr || b->State == Core::BlockState::CoveredByUnlockMask) return nullptr;
    return b;
  };

  // One mesh, one texture: when the set in use lacks one of the board's pictures (or puts it in
  // another atlas, or its atlas is missing), the whole board is drawn from the design size.
  bool design = registry.ArtScale() < 1.0f && registry.GetAtlasTexture(BoardAtlas) == nullptr;
  // Runs at most twice. The first pass uses the set in use; if a picture came from elsewhere,
  // everything is thrown away and built again with the design set, whose pass always ends the
  // loop.
  for (;;) {
    bool fellBack = false;
    auto lookUpIn = [&](const std::string& name, Engine::Rect& uv, float& w, float& h) {
      std::string atlasName;
      bool fromDesign = false;
      const bool known = registry.TryGetUVRect(name, uv, w, h, atlasName, design, &fromDesign);
      // Only a picture that was found, but in the wrong place, calls for the second pass. One
      // found nowhere is simply not drawn, as the other set could not help with it.
      if (known && (fromDesign || atlasName != BoardAtlas)) fellBack = true;
      return known;
    };
    Engine::Rect shadowUv;
    float shadowW = 0.0f;
    float shadowH = 0.0f;
    // All shadows go in before the first block, so a shadow never falls over a neighbouring block.
    // If the shadow picture is unknown, the blocks are still drawn.
    if (lookUpIn(ShadowSprite, shadowUv, shadowW, shadowH)) {
      const Float2 offset(s * art.PixelShadowOffsetX, s * art.PixelShadowOffsetY);
      const Color32 shadowColor{255, 255, 255, ShadowAlpha};
      for (int y = rows - 1; y >= 0; --y) {
        for (int x = 0; x < cols; ++x) {
          if (drawable(x, y) == nullptr) continue;
          const Float2 c = BoardLayoutMath::GridCellCenterLocal(_transform, static_cast<float>(x), static_cast<float>(y)) +
                           _boardAreaOrigin + offset;
          AddQuad(c.X, c.Y, s * shadowW / 2.0f, s * shadowH / 2.0f, shadowUv, shadowColor);
        }
      }
    }

    // One manifest look-up per picture and rebuild, not per cell.
    struct UvEntry {
      bool Known = false;
      Engine::Rect Uv;
      float W = 0.0f;
      float H = 0.0f;
    };
    // These caches belong to one pass. Declared outside the loop, they would carry texture
    // rectangles of the first set into the second, where they would point at the wrong parts of
    // the other texture.
    std::array<std::optional<UvEntry>, GamePalette::EntryCount> colorUvs;
    std::optional<UvEntry> mysteryUv;
    auto lookUp = [&](const std::string& name) {
      UvEntry e;
      e.Known = lookUpIn(name, e.Uv, e.W, e.H);
      return e;
    };

    for (int y = rows - 1; y >= 0; --y) {
      for (int x = 0; x < cols; ++x) {
        const Core::BlockModel* block = drawable(x, y);
        if (block == nullptr) continue;
        const GridCoord cell(x, y);
        // A mystery cell shows the common mystery picture in place of its colour, so the drawing
        // does not give the hidden colour away.
        const bool mystery = board.IsMysteryCovered(cell);
        const UvEntry* uv = nullptr;
        if (mystery) {
          if (!mysteryUv) mysteryUv = lookUp(MysterySprite);
          uv = &*mysteryUv;
        } else {
          std::optional<UvEntry>& slot = colorUvs[PaletteSlot(block->Color)];
          if (!slot) slot = lookUp(BlockSpriteName(block->Color));
          uv = &*slot;
        }
        // The failed look-up is cached too, so a missing picture costs one search per pass,
        // however many cells use it.
        if (!uv->Known) continue;

        std::uint8_t g = 255;
        // The revive grey wins over the super pig's grey: a block that is both is drawn at 190,
        // not 120. Equal channels only darken the picture and leave its hue.
        if (block->ReviveInvincible) {
          g = ReviveInvincibleGrey;
        } else if (prop == Core::PropType::SuperPig && (mystery || board.IsMaskCoverObstacle(cell))) {
          g = SuperPigBlockedGrey;
        }
        const Float2 c =
            BoardLayoutMath::GridCellCenterLocal(_transform, static_cast<float>(x), static_cast<float>(y)) + _boardAreaOrigin;
        // AddQuad takes half sizes. A picture 40 units wide at scale 0.5 gives 10, so the quad
        // reaches 10 to each side of the cell's centre.
        AddQuad(c.X, c.Y, s * uv->W / 2.0f, s * uv->H / 2.0f, uv->Uv, Color32{g, g, g, 255});
      }
    }
    if (design || !fellBack) break;
    design = true;
    // Drops the first pass's quads; otherwise each cell would be in the mesh twice, once with
    // coordinates for the wrong texture.
    _verts.clear();
    _uvs.clear();
    _colors.clear();
    _tris.clear();
  }
  // Texture coordinates and material must come from the same set, so the material is chosen again
  // here once it is settled which pass counted.
  if (Engine::MeshRenderer* mr = _pixelMeshRenderer.Get()) mr->Material = registry.GetAtlasUnlitMaterial(BoardAtlas, design);

  // Before Awake there is no mesh, and the lists stay filled without being shown.
  if (!_pixelMesh) return;
  Engine::Mesh& mesh = *_pixelMesh;
  mesh.Clear();
  mesh.Vertices.assign(_verts.begin(), _verts.end());
  mesh.Uv.assign(_uvs.begin(), _uvs.end());
  mesh.Colors.resize(_colors.size());
  for (std::size_t i = 0; i < _colors.size(); ++i) {
    const Color32 c = _colors[i];
    mesh.Colors[i] = Engine::Color::FromBytes(c.R, c.G, c.B, c.A);
  }
  mesh.Indices.assign(_tris.begin(), _tris.end());
  // Comes last, when vertices, coordinates, colours and indices agree again, as the picture drawn
  // from the mesh has to be renewed from the complete data.
  mesh.MarkChanged();
}

// ---------------------------------------------------------------------------------------------
// Overlays

Engine::GameObject* BoardRenderer::CreateSpriteGo(const std::string& goName, Engine::Sprite* sp, Float2 localPos,
                                                  float scale, int sortingOrder) {
  Engine::GameObject* go = Engine::GameObject::Create(goName, _overlayRoot.Get());
  // Placed in world space at z 0, like the mesh vertices; the sorting order alone decides what
  // covers what.
  go->SetWorldPosition(At(localPos + _boardAreaOrigin, 0.0f));
  go->SetLocalScale(Vector3(scale, scale, 1.0f));
  Engine::SpriteRenderer* sr = go->AddComponent<Engine::SpriteRenderer>();
  sr->Sprite = sp;
  sr->Material = AtlasRegistry::Instance().UnlitSpriteMaterial();
  sr->SortingOrder = sortingOrder;
  return go;
}

void BoardRenderer::CreateCounterDigits(const std::string& goName, int number, Float2 localPos, float scale,
                                        int sortingOrder) {
  // A negative count shows as 0, so the text holds digits only and each character has a picture
  // name.
  const std::string text = std::to_string(std::max(0, number));
  const auto length = static_cast<float>(text.size());
  Engine::GameObject* root = Engine::GameObject::Create(goName, _overlayRoot.Get());
  root->SetWorldPosition(At(localPos + _boardAreaOrigin, 0.0f));
  AtlasRegistry& registry = AtlasRegistry::Instance();
  for (std::size_t i = 0; i < text.size(); ++i) {
    Engine::Sprite* sp = registry.GetSprite(DigitSpritePrefix + std::string(1, text[i]));
    if (sp == nullptr) continue;  // an empty place; the other digits keep theirs
    std::string name = "d";
    name += std::to_string(i);
    Engine::GameObject* d = Engine::GameObject::Create(name, root);
    const float fi = static_cast<float>(i);
    // Centres the row on its root. Three digits at scale 1 stand at -30, 0 and 30; a single digit
    // stands at 0.
    d->SetLocalPosition(Vector3(DigitSpacing * scale * fi - DigitSpacing * scale * (length - 1.0f) / 2.0f, 0.0f, 0.0f));
    d->SetLocalScale(Vector3(scale, scale, 1.0f));
    Engine::SpriteRenderer* sr = d->AddComponent<Engine::SpriteRenderer>();
    sr->Sprite = sp;
    sr->Material = registry.UnlitSpriteMaterial();
    sr->SortingOrder = sortingOrder;
  }
}

void BoardRenderer::RebuildOverlays() {
  Engine::GameObject* root = _overlayRoot.Get();
  if (root == nullptr) return;
  // A copy of the list, because destroying a child may change the root's own list while the loop
  // runs.
  const std::vector<Engine::GameObject*> children = root->Children();
  for (auto it = children.rbegin(); it != children.rend(); ++it) (*it)->Destroy();

  const Core::BoardModel& board = _session->Board();
  AtlasRegistry& registry = AtlasRegistry::Instance();
  const float s = _transform.Scale;
  const float sx = _transform.LayoutPx.StepPx.X;
  const float sy = _transform.LayoutPx.StepPx.Y;
  const auto id = [](int v) { return std::to_string(v); };

  // Keys.
  for (const Core::KeyPixelModel* key : board.Keys()) {
    if (key->Freed) continue;
    Engine::Sprite* sp = registry.GetSprite(KeySprite);
    if (sp == nullptr) continue;
    const Float2 p = BoardLayoutMath::GridFootprintCenterLocal(_transform, key->X, key->Y, key->Width, key->Height);
    // Small keys keep the board's scale and larger ones grow with their shorter side: 1 x 1 gives
    // 0.7, raised to 1, while 2 x 3 gives 1.4.
    const float scale = s * std::max(1.0f, 0.7f * static_cast<float>(std::min(key->Width, key->Height)));
    Engine::GameObject* go = CreateSpriteGo("Key_" + id(key->Id), sp, p, scale, KeyOrder);
    // A negative colour means the key has none, and the picture stays untinted.
    if (key->Color >= 0) go->GetComponent<Engine::SpriteRenderer>()->Color = PaletteColor(key->Color);
  }

  // Pipes (dead ones are not drawn).
  for (const Core::PipeModel* pipe : board.Pipes()) {
    if (!pipe->Alive) continue;
    int c = pipe->CurrentStageColor();
    // A pipe without a current stage colour takes the fallback colour, since the name chosen here
    // is part of every picture name below.
    if (c < 0) c = GamePalette::FallbackColorId;
    const std::string& n = GamePalette::GetName(c);
    const Float2 p = BoardLayoutMath::PipeLocalPos(_transform, pipe->X, pipe->Y, pipe->Width);
    // A pipe 4 cells wide at a step of 23 gives 92 / 230 = 0.4. The offsets of head, muzzle and
    // digits are multiplied by it, so the parts keep their places at any board size.
    const float ps = sx * static_cast<float>(pipe->Width) / PipeArtWidth;

    Engine::Sprite* body = registry.GetSprite("像素火山4x4_" + n + "_身");
    if (body == nullptr) body = registry.GetSprite(BlockSpritePrefix + n);
    // Without either body picture the object would show nothing; leave it out.
    if (body != nullptr) CreateSpriteGo("PipeBody_" + id(pipe->Id), body, p, ps, PipeBodyOrder);
    if (Engine::Sprite* head = registry.GetSprite("像素火山4x4_" + n + "_头")) {
      CreateSpriteGo("PipeHead_" + id(pipe->Id), head, p + Float2(0.0f, 18.0f * ps), ps, PipeHeadOrder);
    }
    if (Engine::Sprite* muzzle = registry.GetSprite("像素火山4x4_" + n + "_炮口")) {
      CreateSpriteGo("PipeMuzzle_" + id(pipe->Id), muzzle, p - Float2(0.0f, 22.0f * ps), ps, PipeMuzzleOrder);
    }
    CreateCounterDigits("PipeDigits_" + id(pipe->Id), pipe->TotalRemainingHp(), p - Float2(0.0f, 10.0f * ps),
                        0.9f * s, PipeDigitsOrder);
  }

  // Biscuits.
  for (const Core::UnlockMaskModel* m : board.BiscuitMasks()) {
    if (!m->Alive) continue;
    Engine::Sprite* sp = registry.GetSprite(BiscuitSprite);
    if (sp == nullptr) sp = registry.GetSprite(BiscuitSpriteFallback);
    if (sp == nullptr) continue;
    const Float2 p = BoardLayoutMath::GridFootprintCenterLocal(_transform, m->X, m->Y, m->Width, m->Height);
    Engine::GameObject* go = CreateSpriteGo("Biscuit_" + id(m->Id), sp, p, 1.0f, BiscuitOrder);
    // Replaces the scale of 1 given at creation. Dividing by the picture's own size makes it fill
    // the footprint with a small overlap, whichever of the two pictures was found: 3 cells at a
    // step of 20 give 61.2 units of width.
    go->SetLocalScale(Vector3(sx * static_cast<float>(m->Width) * 1.02f / sp->WorldSize().X,
                              sy * static_cast<float>(m->Height) * 1.05f / sp->WorldSize().Y, 1.0f));
    // The lower limit keeps the number readable on dense boards: at a board scale of 0.3 the
    // digits would be 0.33 and are drawn at 0.45.
    CreateCounterDigits("BiscuitDigits_" + id(m->Id), m->RemainingCount, p, std::max(0.45f, 1.1f * s),
                        BiscuitDigitsOrder);
  }

  // Gift boxes.
  for (const Core::UnlockMaskModel* m : board.GiftBoxMasks()) {
    if (!m->Alive) continue;
    const Float2 p = BoardLayoutMath::GridFootprintCenterLocal(_transform, m->X, m->Y, m->Width, m->Height);
    Engine::Sprite* sp = registry.GetSprite(GiftBoxSprite);
    if (sp == nullptr) sp = registry.GetSprite(GiftBoxSpriteFallback);
    if (sp == nullptr) continue;
    const float bx = sx * static_cast<float>(m->Width) * 1.04f;
    const float by = sy * static_cast<float>(m->Height) * 1.08f;
    Engine::GameObject* box = CreateSpriteGo("GiftBox_" + id(m->Id), sp, p, 1.0f, GiftBoxOrder);
    box->SetLocalScale(Vector3(bx / sp->WorldSize().X, by / sp->WorldSize().Y, 1.0f));
    // The palette colour pulled 55 % of the way towards a light grey, so the box reads as wrapping.
    const Core::PaletteColorEntry& e = GamePalette::Get(m->Color);
    // A channel of 255 becomes about 0.92 and one of 0 about 0.47, so even dark colours stay pale.
    const auto soften = [](std::uint8_t ch) { return 0.85f + 0.45f * (static_cast<float>(ch) / 255.0f - 0.85f); };
    box->GetComponent<Engine::SpriteRenderer>()->Color = Engine::Color(soften(e.R), soften(e.G), soften(e.B), 1.0f);

    // The bow pictures are named by colour number, so an id outside 0..21 takes bow 0 rather than
    // a name with no picture.
    const int bowColor = m->Color >= 0 && m->Color <= 21 ? m->Color : 0;
    if (Engine::Sprite* bow =
            registry.GetSprite("spine_giftbox__" + std::to_string(bowColor) + "_KX_棋盘模块_礼盒1_蝴蝶结")) {
      // The bow spans 55 % of the box's shorter side: with a side of 100 and a bow 110 wide the
      // scale is 0.5. The lower limit of 1 avoids a division by zero.
      CreateSpriteGo("GiftBow_" + id(m->Id), bow, p + Float2(0.0f, 0.14f * by),
                     std::min(bx, by) * 0.55f / std::max(1.0f, bow->WorldSize().X), GiftBowOrder);
    }
    if (Engine::Sprite* swatch = registry.GetSprite(BlockSpriteName(m->Color))) {
      CreateSpriteGo("GiftSwatch_" + id(m->Id), swatch, p - Float2(0.18f * bx, 0.18f * by), std::max(0.45f, 1.1f * s),
                     GiftSwatchOrder);
    }
    CreateCounterDigits("GiftDigits_" + id(m->Id), m->RemainingCount, p + Float2(0.12f * bx, -0.18f * by),
                        std::max(0.45f, s), GiftDigitsOrder);
  }
}

// ---------------------------------------------------------------------------------------------
// Effects

Engine::SpriteRenderer* BoardRenderer::CreateVfxSprite(const char* name, Engine::Sprite* sp, Vector3 pos, float scale,
                                                       int sortingOrder, Engine::Color tint) {
  Engine::GameObject* go = Engine::GameObject::Create(name, _vfxRoot.Get());
  go->SetWorldPosition(pos);
  go->SetLocalScale(Vector3(scale, scale, scale));
  Engine::SpriteRenderer* sr = go->AddComponent<Engine::SpriteRenderer>();
  sr->Sprite = sp;
  sr->Color = tint;
  sr->Material = AtlasRegistry::Instance().UnlitSpriteMaterial();
  sr->SortingOrder = sortingOrder;
  return sr;
}

void BoardRenderer::SetLockPositionLookup(std::function<Vector3(int)> lookup) {
  _lockPositionLookup = std::move(lookup);
}

void BoardRenderer::PlayKeyFlyAnim(const Core::KeyLockMatchRequest& req, Vector3 targetWorldPos) {
  // The -1 says that no lock is known, so a flight that has to wait will keep the target given
  // here.
  PlayKeyFlyAnim(req, targetWorldPos, -1);
}

void BoardRenderer::PlayKeyFlyAnim(const Core::KeyLockMatchRequest& req, Vector3 targetWorldPos, int lockUnitId) {
  // A key paired while a level starts is announced before this view is bound to that level:
  // flying it now would start from the last level's board (or the world's origin). Keep it
  // until the binding.
  if (_session == nullptr || LevelStamp() != _boundLevelStamp) {
    _heldKeyFlights.push_back(HeldKeyFlight{req, targetWorldPos, lockUnitId});
    return;
  }
  StartKeyFlight(req, targetWorldPos);
}

void BoardRenderer::StartKeyFlight(const Core::KeyLockMatchRequest& req, Vector3 targetWorldPos) {
  Engine::Sprite* sp = AtlasRegistry::Instance().GetSprite(KeySprite);
  // Without a picture or an effects root the flight is dropped; nothing waits for it here.
  if (sp == nullptr || !_vfxRoot) return;
  const Vector3 start = At(
      BoardLayoutMath::GridFootprintCenterLocal(_transform, req.X, req.Y, req.Width, req.Height) + _boardAreaOrigin,
      FlyingKeyZ);
  Engine::SpriteRenderer* sr =
      CreateVfxSprite("FlyingKey", sp, start, std::max(0.4f, _transform.Scale), FlyingKeyOrder, Engine::Color::White());
  KeyAnimItem item;
  item.Sr = sr;
  item.Start = start;
  // Takes only x and y from the target. Start and end share one depth, so the key stays in front
  // of the board all the way.
  item.End = Vector3(targetWorldPos.X, targetWorldPos.Y, FlyingKeyZ);
  item.T = 0.0f;
  item.Dur = KeyFlightSeconds;
  _flyingKeys.push_back(item);
}

const Core::PipeModel* BoardRenderer::FindPipe(int id) const {
  if (_session == nullptr) return nullptr;
  // Does not ask whether the pipe is alive, so one that has just died can still show its last
  // block leaving while the board lists it.
  for (const Core::PipeModel* p : _session->Board().Pipes()) {
    if (p->Id == id) return p;
  }
  return nullptr;
}

void BoardRenderer::PlayPipeEmitAnim(const Core::PipeEmissionEvent& ev) {
  const Core::PipeModel* pipe = FindPipe(ev.PipeId);
  if (pipe == nullptr || !_vfxRoot) return;
  Engine::Sprite* sp = AtlasRegistry::Instance().GetSprite(BlockSpriteName(ev.Color));
  if (sp == nullptr) return;
  const Float2 a = BoardLayoutMath::PipeLocalPos(_transform, pipe->X, pipe->Y, pipe->Width) + _boardAreaOrigin;
  const Float2 b = BoardLayoutMath::GridCellCenterLocal(_transform, static_cast<float>(ev.TargetCoord.X),
                                                        static_cast<float>(ev.TargetCoord.Y)) +
                   _boardAreaOrigin;
  CannonBulletVfx item;
  item.Sr = CreateVfxSprite("PipeEmit", sp, At(a, PipeEmitZ), _transform.Scale, PipeEmitOrder, Engine::Color::White());
  item.Start = At(a, PipeEmitZ);
  item.End = At(b, PipeEmitZ);
  item.T = 0.0f;
  item.Dur = PipeEmitSeconds;
  item.Color = ev.Color;
  _pipeEmitAnims.push_back(item);
}

void BoardRenderer::PlaySuperPigBarrage(const std::vector<GridCoord>& coords, int color) {
  if (coords.empty() || !_vfxRoot) return;
  AtlasRegistry& registry = AtlasRegistry::Instance();
  Engine::Sprite* sp = registry.GetSprite(StarSprite);
  if (sp == nullptr) sp = registry.GetSprite(BulletSprite);
  if (sp == nullptr) return;
  const Engine::Color tint = PaletteColor(color);
  const auto n = static_cast<int>(coords.size());
  // Limits the number of sprites for large hits by skipping cells evenly. Fewer cells than the
  // divisor give 0, raised to 1, so each cell then gets a shot and the loop moves on.
  const int stride = std::max(1, n / SuperPigStrideDivisor);
  for (int i = 0; i < n; i += stride) {
    const GridCoord cell = coords[static_cast<std::size_t>(i)];
    const Float2 c = BoardLayoutMath::GridCellCenterLocal(_transform, static_cast<float>(cell.X),
                                                          static_cast<float>(cell.Y)) +
                     _boardAreaOrigin;
    CannonBulletVfx item;
    item.Sr = CreateVfxSprite("SuperPigShot", sp, SuperPigMuzzle, ShotWaitScale, SuperPigShotOrder, tint);
    item.Start = SuperPigMuzzle;
    item.End = At(c, SuperPigShotZ);
    // A negative time is a launch delay. The first shot starts at once and the others follow in
    // list order: with 10 cells, the one at index 5 waits half the spread.
    item.T = -SuperPigLaunchSpread * static_cast<float>(i) / static_cast<float>(std::max(1, n));
    item.Dur = SuperPigShotSeconds;
    item.Color = color;
    _superPigBullets.push_back(item);
  }
}

void BoardRenderer::UpdateVfxAnimations(float dt) {
  const float pi = std::numbers::pi_v<float>;

  // Walks from the back, so that erasing an entry shifts only those already handled. The test
  // before the decrement ends the loop at 0 without the unsigned index wrapping round.
  for (std::size_t k = _flyingKeys.size(); k-- > 0;) {
    KeyAnimItem item = _flyingKeys[k];
    const float t = item.T + dt;
    const float p = Clamp01(t / item.Dur);
    Engine::SpriteRenderer* sr = item.Sr.Get();
    Engine::GameObject* go = sr != nullptr ? sr->Owner() : nullptr;
    // If the sprite is gone, the entry still runs out its time and is then removed like the
    // others.
    if (go != nullptr) {
      go->SetWorldPosition(Lerp(item.Start, item.End, p) + Vector3(0.0f, KeyArcHeight * std::sin(pi * p), 0.0f));
      // Adds to the present angle, using the same scaled time as the flight, so a faster game
      // speed does not change how far the key turns on its way.
      go->SetLocalRotationZ(go->LocalRotationZ() + KeySpinDegreesPerSecond * dt);
    }
    if (p >= 1.0f) {
      if (go != nullptr) go->Destroy();
      _flyingKeys.erase(_flyingKeys.begin() + static_cast<std::ptrdiff_t>(k));
    } else {
      item.T = t;
      _flyingKeys[k] = item;
    }
  }

  for (std::size_t k = _pipeEmitAnims.size(); k-- > 0;) {
    CannonBulletVfx item = _pipeEmitAnims[k];
    const float t = item.T + dt;
    const float p = Clamp01(t / item.Dur);
    Engine::SpriteRenderer* sr = item.Sr.Get();
    Engine::GameObject* go = sr != nullptr ? sr->Owner() : nullptr;
    // A block leaving a pipe goes in a straight line, without the arc that keys and super pig
    // shots have.
    if (go != nullptr) go->SetWorldPosition(Lerp(item.Start, item.End, p));
    if (p >= 1.0f) {
      if (go != nullptr) go->Destroy();
      _pipeEmitAnims.erase(_pipeEmitAnims.begin() + static_cast<std::ptrdiff_t>(k));
    } else {
      item.T = t;
      _pipeEmitAnims[k] = item;
    }
  }

  for (std::size_t k = _superPigBullets.size(); k-- > 0;) {
    CannonBulletVfx item = _superPigBullets[k];
    const float t = item.T + dt;
    // Still waiting to launch: only the clock advances, and the sprite stays at the muzzle at its
    // waiting scale. Going on would clamp the progress to 0 and show the launch size too early.
    if (t < 0.0f) {
      item.T = t;
      _superPigBullets[k] = item;
      continue;
    }
    const float p = Clamp01(t / item.Dur);
    Engine::SpriteRenderer* sr = item.Sr.Get();
    Engine::GameObject* go = sr != nullptr ? sr->Owner() : nullptr;
    // The shot's object may have gone with its parent; never write to a dead one.
    if (go != nullptr) {
      go->SetWorldPosition(Lerp(item.Start, item.End, p) + Vector3(0.0f, ShotArcHeight * std::sin(pi * p), 0.0f));
      const float scale = ShotStartScale - ShotShrink * p;
      go->SetLocalScale(Vector3(scale, scale, scale));
    }
    if (p >= 1.0f) {
      if (go != nullptr) go->Destroy();
      _superPigBullets.erase(_superPigBullets.begin() + static_cast<std::ptrdiff_t>(k));
    } else {
      item.T = t;
      _superPigBullets[k] = item;
    }
  }
}

}  // namespace Brindlemoor::Presentation
