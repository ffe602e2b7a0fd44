/*
 * Reads the line-based level and group texts into plain structs. For a level, the loop gathers
 * elements, picture rows and frames as they come; the rows become pixels after the last line is
 * read, and the frames are laid around them at the end. Legend and element lines may therefore
 * stand before or after the picture. The helpers throw without knowing the position, and the parse
 * functions add file and line. Whether an element fits the board is not tested here.
 */
#include "LevelSource.h"

#include <charconv>
#include <sstream>
#include <stdexcept>

namespace Brindlemoor::LevelGen {

namespace {

// A type of its own, so the parse loops catch just the bad-line errors and rethrow them with the
// position added.
class LineError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

std::vector<std::string> SplitWords(const std::string& line) {
  std::vector<std::string> words;
  std::istringstream in(line);
  std::string w;
  while (in >> w) words.push_back(w);
  return words;
}

int ToInt(const std::string& word) {
  int value = 0;
  const char* begin = word.data();
  const char* end = begin + word.size();
  auto [ptr, ec] = std::from_chars(begin, end, value);
  // The whole word must be used up: "-1" passes, while "12x", "+3", an empty word and a number too
  // large for int are refused.
  if (ec != std::errc() || ptr != end) throw LineError("not a number: '" + word + "'");
  return value;
}

// The limits count the command word too, so "tray N" is 2 to 2. Call it before indexing into the
// words.
void Expect(const std::vector<std::string>& w, size_t least, size_t most, const char* usage) {
  if (w.size() < least || w.size() > most) throw LineError(std::string("usage: ") + usage);
}

std::string StripComment(const std::string& line) {
  auto hash = line.find('#');
  std::string s = hash == std::string::npos ? line : line.substr(0, hash);
  while (!s.empty() && (s.back() == '\r' || s.back() == ' ' || s.back() == '\t')) s.pop_back();
  return s;
}

// "link 0 1 2 1" read from word 1 gives the cells (0, 1) and (2, 1). The start must not exceed the
// word count, as the subtraction is unsigned; the limit of 5 words for a link line ensures this.
std::vector<Cell> ReadCells(const std::vector<std::string>& w, size_t from) {
  if ((w.size() - from) % 2 != 0) throw LineError("cells come in column/row pairs");
  std::vector<Cell> cells;
  for (size_t i = from; i + 1 < w.size(); i += 2) cells.push_back({ToInt(w[i]), ToInt(w[i + 1])});
  return cells;
}

}  // namespace

const std::map<char, int>& DefaultLegend() {
  // Case matters: 'r' is 3 and 'R' is 4.
  static const std::map<char, int> legend = {
      {'Y', 0},  {'O', 1},  {'A', 2},  {'r', 3},  {'R', 4},  {'l', 5},  {'G', 6},  {'E', 7},
      {'c', 8},  {'B', 9},  {'P', 10}, {'M', 11}, {'V', 12}, {'U', 13}, {'N', 14}, {'W', 15},
      {'K', 16}, {'S', 17}, {'T', 18}, {'n', 19}, {'X', 20}, {'y', 21},
  };
  return legend;
}

LevelSource ParseLevelSource(const std::string& text, const std::string& fileName) {
  LevelSource level;
  level.FileName = fileName;
  // A copy, so legend lines change the letters of this level and not the shared table.
  std::map<char, int> legend = DefaultLegend();
  std::vector<std::string> picture;
  bool inPicture = false;
  bool sawPicture = false;
  std::vector<std::pair<int, int>> frames;  // colour, thickness; the first line innermost

  std::istringstream in(text);
  std::string raw;
  int lineNo = 0;
  try {
    while (std::getline(in, raw)) {
      ++lineNo;
      if (inPicture) {
        // Picture rows skip comment and word handling, because leading spaces are empty cells that
        // set the column. Trailing ones can go, since short rows are filled up later. A blank line
        // stays a row of empty cells.
        std::string row = raw;
        while (!row.empty() && (row.back() == '\r' || row.back() == ' ')) row.pop_back();
        if (row == "end") {
          inPicture = false;
          continue;
        }
        picture.push_back(row);
        continue;
      }
      auto w = SplitWords(StripComment(raw));
      if (w.empty()) continue;
      const std::string& cmd = w[0];
      if (cmd == "name") {
        Expect(w, 2, 1000, "name WORDS");
        std::string name = w[1];
        for (size_t i = 2; i < w.size(); ++i) name += " " + w[i];
        level.Name = name;
      } else if (cmd == "difficulty") {
        Expect(w, 2, 2, "difficulty 普通|困难|超难");
        level.Difficulty = w[1];
      } else if (cmd == "tray") {
        Expect(w, 2, 2, "tray N");
        level.TraySlots = ToInt(w[1]);
      } else if (cmd == "columns") {
        Expect(w, 2, 2, "columns N");
        level.UnitColumns = ToInt(w[1]);
      } else if (cmd == "stack") {
        Expect(w, 1, 1, "stack");
        level.Stack = true;
      } else if (cmd == "scramble") {
        Expect(w, 2, 2, "scramble N");
        level.Scramble = ToInt(w[1]);
      } else if (cmd == "bury") {
        Expect(w, 3, 3, "bury COL ROW");
        level.Buried.push_back({ToInt(w[1]), ToInt(w[2])});
      } else if (cmd == "split") {
        Expect(w, 2, 2, "split N");
        level.Split = ToInt(w[1]);
      } else if (cmd == "legend") {
        Expect(w, 3, 3, "legend CHAR COLOUR");
        if (w[1].size() != 1) throw LineError("a legend key is one character");
        // A later line for the same character wins, even below the picture, because the letters
        // are looked up after the loop.
        legend[w[1][0]] = ToInt(w[2]);
      } else if (cmd == "picture") {
        Expect(w, 1, 1, "picture");
        if (sawPicture) throw LineError("second picture");
        inPicture = sawPicture = true;
      } else if (cmd == "mask") {
        Expect(w, 5, 5, "mask X Y W H");
        level.MysteryMasks.push_back({ToInt(w[1]), ToInt(w[2]), ToInt(w[3]), ToInt(w[4])});
      } else if (cmd == "giftbox") {
        Expect(w, 7, 7, "giftbox X Y W H COLOUR COUNT");
        level.GiftBoxes.push_back(
            {{ToInt(w[1]), ToInt(w[2]), ToInt(w[3]), ToInt(w[4])}, ToInt(w[5]), ToInt(w[6])});
      } else if (cmd == "biscuit") {
        Expect(w, 6, 6, "biscuit X Y W H COUNT");
        level.Biscuits.push_back({{ToInt(w[1]), ToInt(w[2]), ToInt(w[3]), ToInt(w[4])}, -1, ToInt(w[5])});
      } else if (cmd == "key") {
        Expect(w, 4, 6, "key X Y COLOUR [W H]");
        // The limits above let 5 words through, which would be a width without a height.
        if (w.size() == 5) throw LineError("usage: key X Y COLOUR [W H]");
        KeySpec key;
        key.Area = {ToInt(w[1]), ToInt(w[2]), 1, 1};
        key.Color = ToInt(w[3]);
        if (w.size() == 6) {
          key.Area.Width = ToInt(w[4]);
          key.Area.Height = ToInt(w[5]);
        }
        level.Keys.push_back(key);
      } else if (cmd == "pipe") {
        Expect(w, 5, 100, "pipe X Y WIDTH COLOUR:COUNT ...");
        PipeSpec pipe{ToInt(w[1]), ToInt(w[2]), ToInt(w[3]), {}};
        for (size_t i = 4; i < w.size(); ++i) {
          // "4:12" is colour 4 with 12 blocks. If either side is missing, ToInt gets an empty word
          // and refuses it.
          auto colon = w[i].find(':');
          if (colon == std::string::npos) throw LineError("a pipe stage is COLOUR:COUNT");
          pipe.Stages.push_back({ToInt(w[i].substr(0, colon)), ToInt(w[i].substr(colon + 1))});
        }
        level.Pipes.push_back(pipe);
      } else if (cmd == "frame") {
        Expect(w, 2, 3, "frame COLOUR [THICKNESS]");
        frames.push_back({ToInt(w[1]), w.size() == 3 ? ToInt(w[2]) : 1});
        if (frames.back().second < 1 || frames.back().second > 8) throw LineError("a frame is 1 to 8 cells thick");
      } else if (cmd == "unit") {
        Expect(w, 5, 5, "unit COL ROW COLOUR AMMO");
        level.Units.push_back({false, ToInt(w[1]), ToInt(w[2]), ToInt(w[3]), ToInt(w[4])});
      } else if (cmd == "lock") {
        Expect(w, 3, 4, "lock COL COLOUR [ROW]");
        // The line gives the colour before the optional row, but the struct holds the row first,
        // hence word 3 before word 2.
        level.Locks.push_back({ToInt(w[1]), w.size() == 4 ? ToInt(w[3]) : 0, ToInt(w[2])});
      } else if (cmd == "mysteryunit") {
        Expect(w, 3, 3, "mysteryunit COL ROW");
        level.MysteryUnits.push_back({ToInt(w[1]), ToInt(w[2])});
      } else if (cmd == "link") {
        Expect(w, 5, 100, "link COL ROW COL ROW ...");
        level.LinkedGroups.push_back(ReadCells(w, 1));
      } else {
        throw LineError("unknown line '" + cmd + "'");
      }
    }
    // Kept inside the try block so that these errors too carry a position, that of the last line
    // read.
    if (inPicture) throw LineError("picture without 'end'");
    if (!sawPicture || picture.empty()) throw LineError("no picture");
    if (level.Name.empty()) throw LineError("no name");
  } catch (const LineError& e) {
    throw std::runtime_error(fileName + ":" + std::to_string(lineNo) + ": " + e.what());
  }

  // The first picture line is the top row of the board.
  level.Rows = static_cast<int>(picture.size());
  level.Cols = 0;
  // The longest row sets the width; shorter ones keep the -1 fill on their right.
  for (const auto& row : picture) level.Cols = std::max(level.Cols, static_cast<int>(row.size()));
  level.Pixels.assign(static_cast<size_t>(level.Cols * level.Rows), -1);
  for (int line = 0; line < level.Rows; ++line) {
    const std::string& row = picture[static_cast<size_t>(line)];
    int y = level.Rows - 1 - line;
    for (int x = 0; x < static_cast<int>(row.size()); ++x) {
      char ch = row[static_cast<size_t>(x)];
      if (ch == '.' || ch == ' ') continue;
      auto it = legend.find(ch);
      if (it == legend.end()) {
        throw std::runtime_error(fileName + ": picture uses '" + std::string(1, ch) + "' without a legend");
      }
      level.Pixels[static_cast<size_t>(x + y * level.Cols)] = it->second;
    }
  }
  // Each frame wraps the board already grown by the one before: 10 by 8 with thicknesses 1 and 2
  // becomes 12 by 10, then 16 by 14.
  for (const auto& [color, thickness] : frames) AddFrame(level, color, thickness);
  return level;
}

void AddFrame(LevelSource& level, int color, int t) {
  const int cols = level.Cols + 2 * t, rows = level.Rows + 2 * t;
  // Everything starts in the frame's colour and the old board is copied over the middle, its empty
  // cells included, so holes in the picture are not filled.
  std::vector<int> pixels(static_cast<size_t>(cols * rows), color);
  for (int y = 0; y < level.Rows; ++y)
    for (int x = 0; x < level.Cols; ++x)
      pixels[static_cast<size_t>(x + t + (y + t) * cols)] = level.PixelAt(x, y);
  // Must wait until the copy is done, because PixelAt uses the old width to find a pixel.
  level.Cols = cols;
  level.Rows = rows;
  level.Pixels = std::move(pixels);
  // Units, locks and linked groups stay as they are: they name warehouse cells, not board cells.
  for (auto& m : level.MysteryMasks) m.X += t, m.Y += t;
  for (auto& g : level.GiftBoxes) g.Area.X += t, g.Area.Y += t;
  for (auto& b : level.Biscuits) b.Area.X += t, b.Area.Y += t;
  for (auto& k : level.Keys) k.Area.X += t, k.Area.Y += t;
  for (auto& p : level.Pipes) p.X += t, p.Y += t;
}

// Lines may come in any order, a repeated one overrides the earlier, and settings left out keep
// the defaults of GroupSource.
GroupSource ParseGroupSource(const std::string& text, const std::string& fileName) {
  GroupSource group;
  std::istringstream in(text);
  std::string raw;
  int lineNo = 0;
  bool sawGroup = false;
  try {
    while (std::getline(in, raw)) {
      ++lineNo;
      auto w = SplitWords(StripComment(raw));
      if (w.empty()) continue;
      if (w[0] == "group") {
        Expect(w, 2, 2, "group ID");
        group.GroupId = ToInt(w[1]);
        // A flag is needed because a missing line leaves GroupId at 0, which a line could also
        // give.
        sawGroup = true;
      } else if (w[0] == "start") {
        Expect(w, 2, 2, "start INDEX");
        group.InitialIndex = ToInt(w[1]);
      } else if (w[0] == "loop") {
        Expect(w, 3, 3, "loop FIRST END");
        group.LoopStart = ToInt(w[1]);
        group.LoopEnd = ToInt(w[2]);
      } else if (w[0] == "trayprops") {
        Expect(w, 2, 2, "trayprops N");
        group.TrayPropLimit = ToInt(w[1]);
      } else if (w[0] == "algorithm") {
        Expect(w, 2, 2, "algorithm 0|1|2");
        group.RandomAlgorithm = ToInt(w[1]);
      } else {
        throw LineError("unknown line '" + w[0] + "'");
      }
    }
    if (!sawGroup) throw LineError("no 'group' line");
  } catch (const LineError& e) {
    throw std::runtime_error(fileName + ":" + std::to_string(lineNo) + ": " + e.what());
  }
  return group;
}

}  // namespace Brindlemoor::LevelGen
