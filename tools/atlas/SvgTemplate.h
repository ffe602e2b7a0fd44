#pragma once

#include <map>
#include <stdexcept>
#include <string>
#include <string_view>

namespace Brindlemoor::Atlas {

// A template parameter or expression result: a number, or a text (colours are "#rrggbb" texts).
struct TemplateValue {
  bool IsText = false;
  double Number = 0.0;
  std::string Text;

  static TemplateValue Num(double v) { return TemplateValue{false, v, {}}; }
  static TemplateValue Str(std::string s) { return TemplateValue{true, 0.0, std::move(s)}; }
};

using TemplateVars = std::map<std::string, TemplateValue>;

// Raised for a template that cannot be expanded or does not parse; the message names the place.
class TemplateError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Expands "{{expr}}", "{{if expr}} ... {{else}} ... {{end}}" and "{{let name = expr}}" (which
// writes nothing and sets name for the rest of the text) in an SVG template.
// Expressions: numbers, 'texts', variables, + - * / %, comparisons, && || !, ?:, and the
// functions sin cos (degrees) abs min max floor round clamp mix shade.
// Numbers are written with at most three decimals, so output is the same on every machine.
std::string ExpandTemplate(std::string_view source, const TemplateVars& vars);

// Evaluates one expression (exposed for tests and for names built from expressions).
TemplateValue EvaluateExpression(std::string_view expr, const TemplateVars& vars);

// Writes a number as the templates do: at most three decimals, no trailing zeros, no "-0".
std::string FormatNumber(double v);

// Checks that the text is well-formed XML whose root element is <svg>; throws TemplateError
// with a line number otherwise. The rasteriser accepts almost anything silently, so broken
// art would otherwise show up as an empty sprite.
void CheckSvgWellFormed(std::string_view text);

// "#rrggbb" helpers used by the colour functions.
std::string HexColour(int r, int g, int b);
bool ParseHexColour(std::string_view text, int& r, int& g, int& b);

}  // namespace Brindlemoor::Atlas
