#include "AtlasPacker.h"

#include <algorithm>
#include <numeric>
#include <stdexcept>

namespace Brindlemoor::Atlas {
namespace {

int CellW(const PackItem& it) { return it.W + 2 * Extrusion + Padding; }
int CellH(const PackItem& it) { return it.H + 2 * Extrusion + Padding; }

// Shelf packing in the given order: rows of items left to right, a new row below when one
// is full. Places what fits into pageW x pageH and returns the indices placed.
std::vector<size_t> Shelf(std::vector<PackItem>& items, const std::vector<size_t>& order, int pageW, int pageH,
                          bool place) {
  std::vector<size_t> placed;
  int x = 0, y = 0, rowH = 0;
  // Rows that are closed still take narrower items on their right end.
  struct Row {
    int Y, H, X;
  };
  std::vector<Row> rows;
  for (size_t idx : order) {
    PackItem& it = items[idx];
    int cw = CellW(it), ch = CellH(it);
    bool done = false;
    for (Row& r : rows) {
      if (ch <= r.H && r.X + cw - Padding <= pageW) {
        if (place) {
          it.X = r.X + Extrusion;
          it.Y = r.Y + Extrusion;
        }
        r.X += cw;
        done = true;
        break;
      }
    }
    if (!done) {
      if (x + cw - Padding > pageW) {
        rows.push_back({y, rowH, x});
        y += rowH;
        x = 0;
        rowH = 0;
      }
      if (x + cw - Padding <= pageW && y + ch - Padding <= pageH) {
        if (place) {
          it.X = x + Extrusion;
          it.Y = y + Extrusion;
        }
        x += cw;
        rowH = std::max(rowH, ch);
        done = true;
      }
    }
    if (done) placed.push_back(idx);
  }
  return placed;
}

}  // namespace

std::vector<PackPage> PackItems(std::vector<PackItem>& items, const std::vector<std::string>& names, int maxSize) {
  for (size_t i = 0; i < items.size(); ++i) {
    if (items[i].W + 2 * Extrusion > maxSize || items[i].H + 2 * Extrusion > maxSize) {
      std::string name = i < names.size() ? names[i] : std::to_string(i);
      throw std::runtime_error("sprite '" + name + "' (" + std::to_string(items[i].W) + "x" +
                               std::to_string(items[i].H) + ") is larger than an atlas of " +
                               std::to_string(maxSize) + "x" + std::to_string(maxSize));
    }
  }
  std::vector<size_t> order(items.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    if (items[a].H != items[b].H) return items[a].H > items[b].H;
    return items[a].W > items[b].W;
  });

  std::vector<PackPage> pages;
  while (!order.empty()) {
    std::vector<size_t> fit = Shelf(items, order, maxSize, maxSize, false);
    if (fit.empty()) throw std::runtime_error("atlas packing made no progress");
    // Smallest power-of-two page (width at least the height) that holds the same share.
    int bestW = maxSize, bestH = maxSize;
    for (int area = 1; ; ++area) {
      bool found = false;
      for (int w = 64; w <= maxSize && !found; w *= 2) {
        for (int h = std::max(64, w / 2); h <= std::min(maxSize, w * 2) && !found; h *= 2) {
          if (static_cast<long long>(w) * h != (1LL << (area + 11))) continue;
          if (Shelf(items, fit, w, h, false).size() == fit.size()) {
            bestW = w;
            bestH = h;
            found = true;
          }
        }
      }
      if (found || (1LL << (area + 11)) >= static_cast<long long>(maxSize) * maxSize) break;
    }
    Shelf(items, fit, bestW, bestH, true);
    // The page ends below its lowest sprite: a power-of-two height wastes up to half the
    // texture, and every texel costs decode time and memory at start-up.
    int usedH = 0;
    for (size_t idx : fit) usedH = std::max(usedH, items[idx].Y + items[idx].H + Extrusion);
    bestH = std::min(bestH, (usedH + HeightStep - 1) / HeightStep * HeightStep);
    for (size_t idx : fit) items[idx].Page = static_cast<int>(pages.size());
    pages.push_back({bestW, bestH});
    std::vector<char> used(items.size(), 0);
    for (size_t idx : fit) used[idx] = 1;
    std::vector<size_t> rest;
    for (size_t idx : order)
      if (!used[idx]) rest.push_back(idx);
    order.swap(rest);
  }
  return pages;
}

}  // namespace Brindlemoor::Atlas
