// Anchors the rules library so it always has at least one translation unit.
namespace Brindlemoor::Core {
}  // namespace Brindlemoor::Core
