/*
 * Produces repeatable pseudo-random integers and doubles from one 64-bit state. Both constructors
 * here end in Seed, and every number is then drawn through NextUInt32, which steps the state, so
 * results depend on the order and number of calls. NextDouble takes two draws, and a rejecting
 * Next may take more than one.
 */
#include "core/values/SeededRandom.h"

#include <random>

namespace Brindlemoor::Core {

namespace {
constexpr std::uint64_t Multiplier = 6364136223846793005ULL;
constexpr std::uint64_t StreamSeed = 1442695040888963407ULL;

std::uint64_t SystemSeed() {
  std::random_device device;
  return (static_cast<std::uint64_t>(device()) << 32) ^ device();
}
}  // namespace

SeededRandom::SeededRandom() { Seed(SystemSeed()); }

SeededRandom::SeededRandom(std::uint64_t seed) { Seed(seed); }

SeededRandom SeededRandom::FromSeed(int seed) {
  if (seed == 0) return SeededRandom();
  return SeededRandom(static_cast<std::uint64_t>(static_cast<std::uint32_t>(seed)));
}

void SeededRandom::Seed(std::uint64_t seed) {
  _state = 0;
  // The low bit keeps the increment odd, which the generator needs for its full period.
  _increment = (StreamSeed << 1) | 1u;
  NextUInt32();
  _state += seed;
  NextUInt32();
}

std::uint32_t SeededRandom::NextUInt32() {
  std::uint64_t old = _state;
  _state = old * Multiplier + _increment;
  auto xorshifted = static_cast<std::uint32_t>(((old >> 18u) ^ old) >> 27u);
  auto rot = static_cast<std::uint32_t>(old >> 59u);
  // The mask makes the left shift 0 when rot is 0, as shifting 32 bits by 32 is undefined.
  return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
}

int SeededRandom::Next(int maxExclusive) {
  if (maxExclusive <= 0) return 0;
  auto bound = static_cast<std::uint32_t>(maxExclusive);
  // Reject the low values that would make some results more likely than others.
  std::uint32_t threshold = (0u - bound) % bound;
  for (;;) {
    std::uint32_t r = NextUInt32();
    if (r >= threshold) return static_cast<int>(r % bound);
  }
}

int SeededRandom::Next(int minInclusive, int maxExclusive) {
  if (maxExclusive <= minInclusive) return minInclusive;
  // Widened first because the difference can exceed int: from -2000000000 to 2000000000 the span
  // is 4000000000.
  auto span = static_cast<std::uint32_t>(static_cast<std::int64_t>(maxExclusive) - minInclusive);
  std::uint32_t threshold = (0u - span) % span;
  for (;;) {
    std::uint32_t r = NextUInt32();
    if (r >= threshold) {
      return static_cast<int>(static_cast<std::int64_t>(minInclusive) + (r % span));
    }
  }
}

double SeededRandom::NextDouble() {
  std::uint64_t high = NextUInt32() >> 5;  // 27 bits
  std::uint64_t low = NextUInt32() >> 6;   // 26 bits
  return static_cast<double>((high << 26) | low) / 9007199254740992.0;
}

}  // namespace Brindlemoor::Core
