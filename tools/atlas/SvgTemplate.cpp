/*
 * Turns an SVG template plus a set of variables into finished text, and checks separately that
 * such text is well-formed. ExpandTemplate copies literal text, cuts out each "{{...}}" tag and
 * passes its expressions to a fresh ExprParser, which evaluates while it parses, without building
 * a tree. A result returns as a TemplateValue and is written as text or through FormatNumber.
 * Errors travel as TemplateError, and ExpandTemplate puts the line of the tag in front.
 * CheckSvgWellFormed shares only LineOf and the error type with the expander, and no code here
 * calls it, so callers run it on the output themselves.
 */
#include "SvgTemplate.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <vector>

namespace Brindlemoor::Atlas {
namespace {

constexpr double Pi = 3.14159265358979323846;

// Recursive descent over one expression, with one method per precedence level: ternary, or, and,
// comparison, sum, product, unary, primary. Each method calls the next tighter one for its
// operands and leaves _pos just behind what it used. The parser keeps only a view and a reference,
// so the text and the variables must outlive it, and _pos is not reset, so one object serves one
// expression.
class ExprParser {
 public:
  ExprParser(std::string_view text, const TemplateVars& vars) : _text(text), _vars(vars) {}

  TemplateValue ParseAll() {
    TemplateValue v = ParseTernary();
    SkipSpace();
    // Anything left after a full expression is an error, so "1 2" fails at the '2' and does not
    // quietly yield 1.
    if (_pos != _text.size()) Fail("unexpected '" + std::string(1, _text[_pos]) + "'");
    return v;
  }

 private:
  std::string_view _text;
  const TemplateVars& _vars;
  size_t _pos = 0;

  [[noreturn]] void Fail(const std::string& why) const {
    throw TemplateError("expression '" + std::string(_text) + "': " + why);
  }

  void SkipSpace() {
    while (_pos < _text.size() && std::isspace(static_cast<unsigned char>(_text[_pos]))) ++_pos;
  }

  // Skips space, then consumes the token if it comes next. On a mismatch only the space is gone,
  // so callers can try one token after another. _pos never passes the end, which keeps substr from
  // throwing; at the end it gives an empty view that matches no token.
  bool Eat(std::string_view token) {
    SkipSpace();
    if (_text.substr(_pos, token.size()) == token) {
      _pos += token.size();
      return true;
    }
    return false;
  }

  // Numbers and texts are never converted into each other: a text where a number is needed stops
  // the expansion, and what names the operation in the message.
  double Num(const TemplateValue& v, const char* what) const {
    if (v.IsText) Fail(std::string("text '") + v.Text + "' used as a number in " + what);
    return v.Number;
  }

  static bool Truthy(const TemplateValue& v) { return v.IsText ? !v.Text.empty() : v.Number != 0.0; }

  // Both branches recurse into this method, so "a ? b : c ? d : e" groups to the right. Both are
  // also evaluated before the choice is made, so an unknown variable or a division by zero in the
  // branch not taken still fails.
  TemplateValue ParseTernary() {
    TemplateValue c = ParseOr();
    if (Eat("?")) {
      TemplateValue a = ParseTernary();
      if (!Eat(":")) Fail("missing ':'");
      TemplateValue b = ParseTernary();
      return Truthy(c) ? a : b;
    }
    return c;
  }

  TemplateValue ParseOr() {
    TemplateValue l = ParseAnd();
    while (Eat("||")) {
      // The right side has to be parsed even when the left already decides the result, since
      // parsing is what moves _pos past it. There is therefore no short-circuit, and the result is
      // 1 or 0, not one of the operands.
      TemplateValue r = ParseAnd();
      l = TemplateValue::Num(Truthy(l) || Truthy(r) ? 1 : 0);
    }
    return l;
  }

  TemplateValue ParseAnd() {
    TemplateValue l = ParseCompare();
    while (Eat("&&")) {
      TemplateValue r = ParseCompare();
      l = TemplateValue::Num(Truthy(l) && Truthy(r) ? 1 : 0);
    }
    return l;
  }

  // Comparisons chain from the left on their 0 or 1 results: "3 > 2 > 1" becomes "1 > 1", which is
  // 0.
  TemplateValue ParseCompare() {
    TemplateValue l = ParseSum();
    for (;;) {
      std::string op;
      // The two-character operators must come before "<" and ">". Otherwise "<=" would be taken as
      // "<" and the '=' left over for ParseSum to reject.
      for (const char* cand : {"==", "!=", "<=", ">=", "<", ">"}) {
        if (Eat(cand)) {
          op = cand;
          break;
        }
      }
      if (op.empty()) return l;
      TemplateValue r = ParseSum();
      bool res;
      if (op == "==" || op == "!=") {
        // With a text on either side, equality needs both to be texts with the same characters, so
        // '1' == 1 is false and not an error. The ordering operators accept numbers only.
        bool eq = (l.IsText || r.IsText) ? (l.IsText == r.IsText && l.Text == r.Text) : l.Number == r.Number;
        res = (op == "==") == eq;
      } else {
        double a = Num(l, "a comparison"), b = Num(r, "a comparison");
        res = op == "<" ? a < b : op == ">" ? a > b : op == "<=" ? a <= b : a >= b;
      }
      l = TemplateValue::Num(res ? 1 : 0);
    }
  }

  // Groups from the left, so 10 - 4 - 3 is 3. Two texts joined by '+' are concatenated; a text
  // with a number, or a text with '-', fails in Num.
  TemplateValue ParseSum() {
    TemplateValue l = ParseProduct();
    for (;;) {
      SkipSpace();
      if (_pos < _text.size() && (_text[_pos] == '+' || _text[_pos] == '-')) {
        char op = _text[_pos++];
        TemplateValue r = ParseProduct();
        if (op == '+' && l.IsText && r.IsText) {
          l = TemplateValue::Str(l.Text + r.Text);
        } else {
          double a = Num(l, "a sum"), b = Num(r, "a sum");
          l = TemplateValue::Num(op == '+' ? a + b : a - b);
        }
      } else {
        return l;
      }
    }
  }

  TemplateValue ParseProduct() {
    TemplateValue l = ParseUnary();
    for (;;) {
      SkipSpace();
      if (_pos < _text.size() && (_text[_pos] == '*' || _text[_pos] == '/' || _text[_pos] == '%')) {
        char op = _text[_pos++];
        double a = Num(l, "a product");
        double b = Num(ParseUnary(), "a product");
        if (op == '*') {
          l = TemplateValue::Num(a * b);
        } else {
          if (b == 0.0) Fail("division by zero");
          // The remainder uses floor, so it takes the sign of the divisor: -1 % 4 is -1 - 4 *
          // floor(-0.25) = -1 + 4 = 3. std::fmod would give -1. This lets an index wrap round when
          // it goes below zero.
          l = TemplateValue::Num(op == '/' ? a / b : a - b * std::floor(a / b));
        }
      } else {
        return l;
      }
    }
  }

  // Binds tighter than the binary operators and recurses, so signs can be stacked: "--3" is 3 and
  // "!!x" turns x into 0 or 1.
  TemplateValue ParseUnary() {
    if (Eat("-")) return TemplateValue::Num(-Num(ParseUnary(), "a negation"));
    if (Eat("!")) return TemplateValue::Num(Truthy(ParseUnary()) ? 0 : 1);
    return ParsePrimary();
  }

  TemplateValue ParsePrimary() {
    SkipSpace();
    if (_pos >= _text.size()) Fail("unexpected end");
    char c = _text[_pos];
    if (c == '(') {
      ++_pos;
      TemplateValue v = ParseTernary();
      if (!Eat(")")) Fail("missing ')'");
      return v;
    }
    if (c == '\'') {
      // A text ends at the next single quote. There is no escape, so a text cannot contain that
      // character.
      size_t end = _text.find('\'', _pos + 1);
      if (end == std::string_view::npos) Fail("unterminated text");
      TemplateValue v = TemplateValue::Str(std::string(_text.substr(_pos + 1, end - _pos - 1)));
      _pos = end + 1;
      return v;
    }
    if (std::isdigit(static_cast<unsigned char>(c)) || c == '.') {
      size_t start = _pos;
      while (_pos < _text.size() &&
             (std::isdigit(static_cast<unsigned char>(_text[_pos])) || _text[_pos] == '.'))
        ++_pos;
      std::string digits(_text.substr(start, _pos - start));
      // Parsed by hand so the locale never changes the meaning of '.'.
      double v = 0, scale = 0;
      // scale is 0 before the point, then 1, then a tenth less per digit. "1.25" runs v = 1, then
      // 1 + 2 * 0.1 = 1.2, then 1.2 + 5 * 0.01 = 1.25. A second point is rejected.
      int dots = 0;
      for (char d : digits) {
        if (d == '.') {
          if (++dots > 1) Fail("bad number '" + digits + "'");
          scale = 1;
          continue;
        }
        if (scale == 0) {
          v = v * 10 + (d - '0');
        } else {
          scale /= 10;
          v += (d - '0') * scale;
        }
      }
      return TemplateValue::Num(v);
    }
    if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
      size_t start = _pos;
      while (_pos < _text.size() &&
             (std::isalnum(static_cast<unsigned char>(_text[_pos])) || _text[_pos] == '_'))
        ++_pos;
      std::string name(_text.substr(start, _pos - start));
      // Eat skips space, so "sin (30)" is a call as well. A name followed by '(' is never looked
      // up as a variable, and "pi" is tested before the variables, so it hides one of that name.
      if (Eat("(")) return CallFunction(name);
      if (name == "pi") return TemplateValue::Num(Pi);
      auto it = _vars.find(name);
      if (it == _vars.end()) Fail("unknown variable '" + name + "'");
      return it->second;
    }
    Fail("unexpected '" + std::string(1, c) + "'");
  }

  // Entered with the '(' already consumed. The arguments are read in full before the name is
  // looked at, so an error inside them is reported ahead of an unknown function.
  TemplateValue CallFunction(const std::string& name) {
    std::vector<TemplateValue> args;
    SkipSpace();
    if (!Eat(")")) {
      for (;;) {
        args.push_back(ParseTernary());
        if (Eat(")")) break;
        if (!Eat(",")) Fail("missing ',' or ')' in call of " + name);
      }
    }
    // want has to run before num or args[i] in every branch, because it is the only check that the
    // index exists.
    auto want = [&](size_t n) {
      if (args.size() != n) Fail(name + " takes " + std::to_string(n) + " arguments");
    };
    auto num = [&](size_t i) { return Num(args[i], name.c_str()); };
    if (name == "sin") { want(1); return TemplateValue::Num(std::sin(num(0) * Pi / 180.0)); }
    if (name == "cos") { want(1); return TemplateValue::Num(std::cos(num(0) * Pi / 180.0)); }
    if (name == "abs") { want(1); return TemplateValue::Num(std::fabs(num(0))); }
    if (name == "floor") { want(1); return TemplateValue::Num(std::floor(num(0))); }
    // Halves go up, not away from zero: 2.5 gives 3 and -2.5 gives -2. std::round would give -3
    // for the second.
    if (name == "round") { want(1); return TemplateValue::Num(std::floor(num(0) + 0.5)); }
    if (name == "min") { want(2); return TemplateValue::Num(std::min(num(0), num(1))); }
    if (name == "max") { want(2); return TemplateValue::Num(std::max(num(0), num(1))); }
    if (name == "clamp") { want(3); return TemplateValue::Num(std::clamp(num(0), num(1), num(2))); }
    if (name == "shade" || name == "mix") {
      // shade(c, k): every channel times k. mix(a, b, t): from a towards b by t.
      want(name == "shade" ? 2 : 3);
      int r1, g1, b1, r2 = 0, g2 = 0, b2 = 0;
      if (!args[0].IsText || !ParseHexColour(args[0].Text, r1, g1, b1)) Fail(name + ": first argument is no colour");
      double t;
      if (name == "shade") {
        t = num(1);
        // The factor itself has no limit, but each channel is held to 0..255 before rounding.
        // shade('#804020', 1.5) gives 192, 96, 48, which is "#c06030".
        auto ch = [&](int v) { return static_cast<int>(std::lround(std::clamp(v * t, 0.0, 255.0))); };
        return TemplateValue::Str(HexColour(ch(r1), ch(g1), ch(b1)));
      }
      if (!args[1].IsText || !ParseHexColour(args[1].Text, r2, g2, b2)) Fail("mix: second argument is no colour");
      // With t held to 0..1 the result stays between the two colours. mix('#000000', '#ff8000',
      // 0.5) gives 127.5, 64, 0; lround takes the first to 128, so the text is "#804000".
      t = std::clamp(num(2), 0.0, 1.0);
      auto ch = [&](int a, int b) { return static_cast<int>(std::lround(a + (b - a) * t)); };
      return TemplateValue::Str(HexColour(ch(r1, r2), ch(g1, g2), ch(b1, b2)));
    }
    Fail("unknown function '" + name + "'");
  }
};

// Returns its own string, so the result stays valid when the source of the view is gone.
std::string Trim(std::string_view s) {
  size_t a = 0, b = s.size();
  while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
  while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
  return std::string(s.substr(a, b - a));
}

// Lines count from 1. A position past the end is cut to the text size, so an error at the very end
// still gets a line.
int LineOf(std::string_view text, size_t pos) {
  return 1 + static_cast<int>(std::count(text.begin(), text.begin() + std::min(pos, text.size()), '\n'));
}

}  // namespace

std::string HexColour(int r, int g, int b) {
  // Seven characters and the terminating zero. The clamps keep each channel at two hex digits,
  // without which the text could be cut off.
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%02x%02x%02x", std::clamp(r, 0, 255), std::clamp(g, 0, 255), std::clamp(b, 0, 255));
  return buf;
}

// Accepts exactly '#' and six hex digits in either case. r, g and b are written only after all six
// digits pass, so they keep their values when this returns false.
bool ParseHexColour(std::string_view text, int& r, int& g, int& b) {
  if (text.size() != 7 || text[0] != '#') return false;
  int v[6];
  for (int i = 0; i < 6; ++i) {
    char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text[1 + i])));
    if (c >= '0' && c <= '9') v[i] = c - '0';
    else if (c >= 'a' && c <= 'f') v[i] = 10 + c - 'a';
    else return false;
  }
  r = v[0] * 16 + v[1];
  g = v[2] * 16 + v[3];
  b = v[4] * 16 + v[5];
  return true;
}

std::string FormatNumber(double v) {
  if (!std::isfinite(v)) throw TemplateError("number is not finite");
  // Works in whole thousandths: -1.25 becomes -1250, then "-", 1250 / 1000 = 1 and the fraction
  // 250, which loses its zero to give "-1.25".
  long long milli = std::llround(v * 1000.0);
  // Has to come before the sign is chosen, so that -0.0004, which rounds to zero, is written as
  // "0".
  if (milli == 0) return "0";
  std::string sign = milli < 0 ? "-" : "";
  unsigned long long a = static_cast<unsigned long long>(milli < 0 ? -milli : milli);
  std::string out = sign + std::to_string(a / 1000);
  unsigned long long frac = a % 1000;
  if (frac != 0) {
    char buf[8];
    // The padding keeps leading zeros: 2.05 has the fraction 50, printed as "050" and cut to "05".
    // Without it the output would be "2.5".
    std::snprintf(buf, sizeof buf, "%03llu", frac);
    std::string f = buf;
    while (!f.empty() && f.back() == '0') f.pop_back();
    out += "." + f;
  }
  return out;
}

TemplateValue EvaluateExpression(std::string_view expr, const TemplateVars& vars) {
  return ExprParser(expr, vars).ParseAll();
}

std::string ExpandTemplate(std::string_view source, const TemplateVars& given) {
  TemplateVars vars = given;  // "let" adds to these
  // One frame per open {{if}}: whether its branch now being read is taken, and whether any
  // enclosing one is skipped.
  struct Frame {
    bool Cond;
    bool InElse;
    bool ParentOn;
    int Line;
  };
  std::vector<Frame> frames;
  std::string out;
  out.reserve(source.size());
  // True while text is to be written. Only the innermost frame is needed, because ParentOn already
  // holds the answer for all the outer ones. A skipped {{if}} is stored with Cond false, and
  // ParentOn keeps its else branch off too.
  auto on = [&] {
    if (frames.empty()) return true;
    const Frame& f = frames.back();
    return f.ParentOn && (f.InElse ? !f.Cond : f.Cond);
  };
  size_t pos = 0;
  while (pos < source.size()) {
    size_t open = source.find("{{", pos);
    if (open == std::string_view::npos) {
      if (on()) out.append(source.substr(pos));
      break;
    }
    if (on()) out.append(source.substr(pos, open - pos));
    size_t close = source.find("}}", open + 2);
    int line = LineOf(source, open);
    if (close == std::string_view::npos) throw TemplateError("line " + std::to_string(line) + ": '{{' without '}}'");
    std::string inner = Trim(source.substr(open + 2, close - open - 2));
    pos = close + 2;
    try {
      if (inner.rfind("let ", 0) == 0) {
        size_t eq = inner.find('=');
        // The length is 0 when there is no '=', so eq - 4 is never computed from npos; the next
        // line then throws. The first '=' splits the tag, so "let same = a == b" works.
        std::string name = Trim(std::string_view(inner).substr(4, eq == std::string::npos ? 0 : eq - 4));
        if (eq == std::string::npos || name.empty()) throw TemplateError("'let' needs 'name = expression'");
        // The right side is evaluated before the variable is created, so "let n = n + 1" reads the
        // old n and fails if there was none. In a skipped branch the form of the tag is checked
        // but nothing is set.
        if (on()) vars[name] = EvaluateExpression(std::string_view(inner).substr(eq + 1), vars);
      } else if (inner.rfind("if ", 0) == 0) {
        bool parentOn = on();
        bool cond = false;
        // Skipped conditions are not evaluated, so they may use variables that do not exist. The
        // frame is pushed all the same, or the matching {{end}} would close the wrong block.
        if (parentOn) {
          TemplateValue v = EvaluateExpression(inner.substr(3), vars);
          cond = v.IsText ? !v.Text.empty() : v.Number != 0.0;
        }
        frames.push_back({cond, false, parentOn, line});
      } else if (inner == "else") {
        if (frames.empty() || frames.back().InElse) throw TemplateError("'else' without 'if'");
        frames.back().InElse = true;
      } else if (inner == "end") {
        if (frames.empty()) throw TemplateError("'end' without 'if'");
        frames.pop_back();
      } else if (on()) {
        TemplateValue v = EvaluateExpression(inner, vars);
        out += v.IsText ? v.Text : FormatNumber(v.Number);
      }
    } catch (const TemplateError& e) {
      std::string msg = e.what();
      // Rethrows a message that already carries a line unchanged, so it never gets two.
      if (msg.rfind("line ", 0) == 0) throw;
      throw TemplateError("line " + std::to_string(line) + ": " + msg);
    }
  }
  if (!frames.empty()) throw TemplateError("line " + std::to_string(frames.back().Line) + ": 'if' without 'end'");
  return out;
}

// Walks the text once with i at the current construct and a stack of open element names. fail
// reports the line of i, so the attribute checks move i to j first; otherwise an error deep in a
// tag of several lines would show the line where the tag starts.
void CheckSvgWellFormed(std::string_view t) {
  std::vector<std::string> open;
  bool sawRoot = false;
  size_t i = 0;
  auto fail = [&](const std::string& why) {
    throw TemplateError("SVG line " + std::to_string(LineOf(t, i)) + ": " + why);
  };
  auto isNameChar = [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == ':' || c == '.' ||
           (static_cast<unsigned char>(c) >= 0x80);
  };
  while (i < t.size()) {
    if (t[i] != '<') {
      if (open.empty() && !std::isspace(static_cast<unsigned char>(t[i]))) fail("text outside the root element");
      if (t[i] == '&') {
        size_t semi = t.find(';', i);
        // An entity must end within ten characters of the '&', as "&amp;" does. The name between
        // is not looked up.
        if (semi == std::string_view::npos || semi - i > 10) fail("bare '&'");
      }
      ++i;
      continue;
    }
    // Comments and CDATA must be tested before the general "<!" case, which would match them too
    // and stop at the first '>' inside them.
    if (t.substr(i, 4) == "<!--") {
      size_t end = t.find("-->", i + 4);
      if (end == std::string_view::npos) fail("unterminated comment");
      i = end + 3;
      continue;
    }
    if (t.substr(i, 2) == "<?") {
      size_t end = t.find("?>", i + 2);
      if (end == std::string_view::npos) fail("unterminated declaration");
      i = end + 2;
      continue;
    }
    if (t.substr(i, 9) == "<![CDATA[") {
      size_t end = t.find("]]>", i);
      if (end == std::string_view::npos) fail("unterminated CDATA");
      i = end + 3;
      continue;
    }
    if (t.substr(i, 2) == "<!") {
      size_t end = t.find('>', i);
      if (end == std::string_view::npos) fail("unterminated declaration");
      i = end + 1;
      continue;
    }
    bool closing = i + 1 < t.size() && t[i + 1] == '/';
    size_t j = i + (closing ? 2 : 1);
    size_t nameStart = j;
    while (j < t.size() && isNameChar(t[j])) ++j;
    std::string name(t.substr(nameStart, j - nameStart));
    if (name.empty()) fail("tag without a name");
    if (closing) {
      while (j < t.size() && std::isspace(static_cast<unsigned char>(t[j]))) ++j;
      if (j >= t.size() || t[j] != '>') fail("bad closing tag </" + name + ">");
      // Elements must close in reverse order of opening: in "<g><a></g>" the top of the stack is
      // "a", so "</g>" fails.
      if (open.empty() || open.back() != name) {
        fail("</" + name + "> closes " + (open.empty() ? std::string("nothing") : "<" + open.back() + ">"));
      }
      open.pop_back();
      i = j + 1;
      continue;
    }
    // An empty stack at an opening tag means the root level. sawRoot stays set after the root
    // closes, which is how a second root is noticed.
    if (open.empty()) {
      if (sawRoot) fail("second root element <" + name + ">");
      if (name != "svg") fail("root element is <" + name + ">, not <svg>");
      sawRoot = true;
    }
    // Attributes: name="value" or name='value', each name once.
    std::vector<std::string> seen;
    bool selfClosing = false;
    for (;;) {
      while (j < t.size() && std::isspace(static_cast<unsigned char>(t[j]))) ++j;
      if (j >= t.size()) fail("unterminated tag <" + name + ">");
      if (t[j] == '>') { ++j; break; }
      if (t[j] == '/') {
        if (j + 1 < t.size() && t[j + 1] == '>') { selfClosing = true; j += 2; break; }
        fail("stray '/' in <" + name + ">");
      }
      size_t an = j;
      while (j < t.size() && isNameChar(t[j])) ++j;
      std::string attr(t.substr(an, j - an));
      if (attr.empty()) { i = j; fail("bad attribute in <" + name + ">"); }
      if (std::find(seen.begin(), seen.end(), attr) != seen.end()) { i = j; fail("attribute " + attr + " twice in <" + name + ">"); }
      seen.push_back(attr);
      while (j < t.size() && std::isspace(static_cast<unsigned char>(t[j]))) ++j;
      if (j >= t.size() || t[j] != '=') { i = j; fail("attribute " + attr + " without value in <" + name + ">"); }
      ++j;
      while (j < t.size() && std::isspace(static_cast<unsigned char>(t[j]))) ++j;
      if (j >= t.size() || (t[j] != '"' && t[j] != '\'')) { i = j; fail("unquoted value of " + attr); }
      char q = t[j];
      size_t end = t.find(q, j + 1);
      if (end == std::string_view::npos) { i = j; fail("unterminated value of " + attr); }
      if (t.substr(j + 1, end - j - 1).find('<') != std::string_view::npos) { i = j; fail("'<' in the value of " + attr); }
      j = end + 1;
    }
    // A self-closing tag never enters the stack, since no closing tag will come to remove it.
    if (!selfClosing) open.push_back(name);
    i = j;
  }
  if (!sawRoot) throw TemplateError("no <svg> element");
  if (!open.empty()) throw TemplateError("<" + open.back() + "> is never closed");
}

}  // namespace Brindlemoor::Atlas
