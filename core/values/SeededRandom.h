#pragma once

#include <cstdint>

namespace Brindlemoor::Core {

// Seedable pseudo-random generator (PCG32, XSH-RR). Same seed, same sequence on every
// compiler and standard library, which is why no std distribution is used anywhere.
class SeededRandom {
 public:
  // Seeds from the system's random source: different in every run.
  SeededRandom();
  explicit SeededRandom(std::uint64_t seed);

  // A generator seeded with `seed`, or from the system's random source when `seed` is 0.
  static SeededRandom FromSeed(int seed);

  std::uint32_t NextUInt32();
  // Uniform integer in [0, maxExclusive); 0 when maxExclusive <= 0. Unbiased (rejection).
  int Next(int maxExclusive);
  // Uniform integer in [minInclusive, maxExclusive); minInclusive when the range is empty.
  int Next(int minInclusive, int maxExclusive);
  // Uniform double in [0, 1).
  double NextDouble();

 private:
  void Seed(std::uint64_t seed);
  std::uint64_t _state = 0;
  std::uint64_t _increment = 0;
};

}  // namespace Brindlemoor::Core
