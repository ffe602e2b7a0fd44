/*
 * Turns a catalogue of sprite entries into a flat list of jobs with finished SVG text. A first
 * pass, on one thread, checks the entries, multiplies out their loops, forms the names and refuses
 * a name that appears twice. A second pass shares the template expansion among several threads.
 * The two passes meet in a pair of lists where the same position means the same sprite, so their
 * order must stay in step. Faults found along the way are thrown as TemplateError with the entry
 * or sprite named where it is known.
 */
#include "ArtCatalogue.h"

#include <algorithm>
#include <atomic>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "core/values/GamePalette.h"
#include "core/values/MiniJson.h"

namespace Brindlemoor::Atlas {
namespace {

using Core::JsonList;
using Core::JsonMap;
using Core::JsonValue;
using Core::MiniJson;

// One loop of an entry: a variable and the values it takes.
struct Loop {
  std::string Var;
  std::vector<TemplateValue> Values;
  // When set, Values holds positions in the palette, not values to put into the template as they
  // are.
  bool Palette = false;
};

std::string ValueText(const TemplateValue& v) { return v.IsText ? v.Text : FormatNumber(v.Number); }

// Whole numbers and fractions both become doubles, and booleans become 1 or 0. Null, lists and
// objects are refused, with the entry named through the where text.
TemplateValue FromJson(const JsonValue& v, const std::string& where) {
  if (const auto* s = v.GetString()) return TemplateValue::Str(*s);
  if (const auto* i = v.GetInt()) return TemplateValue::Num(static_cast<double>(*i));
  if (const auto* d = v.GetDouble()) return TemplateValue::Num(*d);
  if (const auto* b = v.GetBool()) return TemplateValue::Num(*b ? 1 : 0);
  throw TemplateError(where + ": a parameter must be a number, a text or a boolean");
}

// "{var}" in a name pattern becomes the variable's value.
std::string FormName(const std::string& pattern, const TemplateVars& vars) {
  std::string out;
  // With n = 3, "pig_{n}" gives "pig_3". Inserted text is not scanned again, so braces inside a
  // value stay as they are, and a '}' without an opening brace is copied.
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '{') {
      out += pattern[i];
      continue;
    }
    size_t close = pattern.find('}', i);
    if (close == std::string::npos) throw TemplateError("name pattern '" + pattern + "': '{' without '}'");
    std::string var = pattern.substr(i + 1, close - i - 1);
    auto it = vars.find(var);
    if (it == vars.end()) throw TemplateError("name pattern '" + pattern + "': unknown parameter '" + var + "'");
    out += ValueText(it->second);
    // The loop's own increment then steps past the closing brace.
    i = close;
  }
  return out;
}

}  // namespace

std::string ReadTextFile(const std::string& path) {
  // Binary mode keeps line ends as they are on disk on every platform.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw TemplateError("cannot read " + path);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::vector<ArtColour> LoadPalette(const std::string& paletteJson) {
  // The art follows exactly the colours the game will use.
  auto& entries = Core::GamePalette::Entries();
  // Entries() hands out the game's shared table, so this call changes the palette for the whole
  // process. Resetting it first keeps colours from an earlier load from leaking into this one.
  entries = Core::GamePalette::BuiltInEntries();
  Core::GamePalette::LoadFromJson(paletteJson);
  std::vector<ArtColour> out;
  for (const auto& e : entries)
    out.push_back({e.Id, e.Name, e.R, e.G, e.B, e.SoftLight1Alpha, e.SoftLight2Alpha, e.MultiplyAlpha});
  return out;
}

std::vector<SpriteJob> ExpandCatalogueText(const std::string& catalogueJson, const std::string& artDir,
                                           const std::vector<ArtColour>& palette, TemplateReader reader) {
  JsonValue root;
  try {
    root = MiniJson::Parse(catalogueJson);
  } catch (const std::exception& e) {
    throw TemplateError(std::string("catalogue.json: ") + e.what());
  }
  const JsonMap* top = MiniJson::AsDict(root);
  const JsonList* entries = top ? MiniJson::AsList(top->Find("sprites")) : nullptr;
  if (!entries) throw TemplateError("catalogue.json: no \"sprites\" list");

  std::vector<SpriteJob> jobs;
  // Spans the whole catalogue and holds aliases as well as names, so an alias cannot repeat the
  // name of another sprite.
  std::map<std::string, std::string> owner;  // sprite name -> template that made it
  std::map<std::string, std::string> templates;
  // Expanded after all names are known (so a clash is reported first), on several threads.
  struct Pending {
    // Points into the templates map. Inserting into a std::map does not move its elements, so the
    // pointer stays good while later entries add templates.
    const std::string* Source;
    TemplateVars Vars;
  };
  std::vector<Pending> pending;

  for (const JsonValue& ev : *entries) {
    const JsonMap* e = MiniJson::AsDict(ev);
    if (!e) throw TemplateError("catalogue.json: an entry is not an object");
    std::string pattern = MiniJson::AsString(e->Find("name"), "");
    std::string svg = MiniJson::AsString(e->Find("svg"), "");
    std::string where = "sprite '" + pattern + "'";
    if (pattern.empty() || svg.empty()) throw TemplateError("catalogue.json: an entry lacks \"name\" or \"svg\"");
    const JsonList* size = MiniJson::AsList(e->Find("size"));
    if (!size || size->size() != 2) throw TemplateError(where + ": \"size\" must be [width, height]");
    int w = MiniJson::AsInt((*size)[0], 0), h = MiniJson::AsInt((*size)[1], 0);
    if (w < 1 || h < 1) throw TemplateError(where + ": size must be positive");
    bool standalone = MiniJson::AsBool(e->Find("standalone"), false);
    // A standalone sprite gets an empty atlas even if the entry names one, because the empty text
    // is what marks it as standalone in the job.
    std::string atlas = standalone ? "" : MiniJson::AsString(e->Find("atlas"), "");
    if (!standalone && atlas.empty()) throw TemplateError(where + ": no atlas and not standalone");

    TemplateVars fixed;
    if (const JsonMap* vars = MiniJson::AsDict(e->Find("vars"))) {
      for (const auto& [k, v] : *vars) fixed[k] = FromJson(v, where);
    }
    std::vector<std::string> aliasPatterns;
    if (const JsonList* al = MiniJson::AsList(e->Find("aliases"))) {
      for (const auto& a : *al) aliasPatterns.push_back(MiniJson::AsString(a, ""));
    }

    std::vector<Loop> loops;
    if (const JsonMap* fors = MiniJson::AsDict(e->Find("for"))) {
      for (const auto& [var, values] : *fors) {
        Loop loop{var, {}, false};
        if (const auto* s = values.GetString(); s && *s == "palette") {
          loop.Palette = true;
          for (size_t i = 0; i < palette.size(); ++i) loop.Values.push_back(TemplateValue::Num(static_cast<double>(i)));
        } else if (const JsonList* l = MiniJson::AsList(values)) {
          // [a, b] of two integers is a range; anything else lists the values.
          if (l->size() == 2 && (*l)[0].GetInt() && (*l)[1].GetInt()) {
            // Both ends are included: [1, 3] gives 1, 2 and 3. With [3, 1] there are no values, so
            // the entry makes no sprites.
            for (long long i = *(*l)[0].GetInt(); i <= *(*l)[1].GetInt(); ++i)
              loop.Values.push_back(TemplateValue::Num(static_cast<double>(i)));
          } else {
            for (const auto& v : *l) loop.Values.push_back(FromJson(v, where));
          }
        } else {
          throw TemplateError(where + ": \"for\" of '" + var + "' must be \"palette\" or a list");
        }
        loops.push_back(std::move(loop));
      }
    }

    auto it = templates.find(svg);
    // A template shared by several entries is read once.
    if (it == templates.end()) it = templates.emplace(svg, reader(artDir, svg)).first;
    const std::string& source = it->second;

    // Walks the loops as nested levels, the first one outermost, and makes a job once a value is
    // chosen for all of them. Loops of 3 and 4 values give 12 jobs, and an entry without loops
    // gives one. It is a std::function because it has to call itself.
    std::function<void(size_t, TemplateVars&)> expand = [&](size_t depth, TemplateVars& vars) {
      if (depth < loops.size()) {
        const Loop& loop = loops[depth];
        for (const auto& v : loop.Values) {
          // A fresh copy for each value keeps settings made deeper down from reaching the next
          // value.
          TemplateVars inner = vars;
          if (loop.Palette) {
            // A palette loop sets three parameters: its own variable to the colour's name, plus
            // "id" and "c". They replace fixed parameters of the same names.
            const ArtColour& c = palette[static_cast<size_t>(v.Number)];
            inner[loop.Var] = TemplateValue::Str(c.Name);
            inner["id"] = TemplateValue::Num(c.Id);
            inner["c"] = TemplateValue::Str(HexColour(c.R, c.G, c.B));
          } else {
            inner[loop.Var] = v;
          }
          expand(depth + 1, inner);
        }
        return;
      }
      SpriteJob job;
      job.Name = FormName(pattern, vars);
      for (const auto& a : aliasPatterns) job.Aliases.push_back(FormName(a, vars));
      job.Source = svg;
      job.Family = pattern;
      job.W = w;
      job.H = h;
      job.Atlas = atlas;
      std::vector<std::string> names = job.Aliases;
      names.push_back(job.Name);
      for (const auto& n : names) {
        // emplace leaves an existing owner in place, and the message needs it. The clash may also
        // lie within one entry, for example when its name pattern does not use the loop variable;
        // both sources are then the same template.
        auto [pos, fresh] = owner.emplace(n, svg);
        if (!fresh) {
          throw TemplateError("sprite '" + n + "' comes from two sources: " + pos->second + " and " + svg);
        }
      }
      // Set after the names are formed, so the entry's size reaches the template but not the name
      // patterns. It replaces parameters called "w" or "h".
      vars["w"] = TemplateValue::Num(w);
      vars["h"] = TemplateValue::Num(h);
      // Pushed together with the job below, as the workers use one index for both lists.
      pending.push_back({&source, vars});
      jobs.push_back(std::move(job));
    };
    TemplateVars start = fixed;
    expand(0, start);
  }

  // With a slot per job, the threads write to different elements and need no lock.
  std::vector<std::string> errors(jobs.size());
  std::atomic<size_t> next{0};
  auto work = [&] {
    // fetch_add hands out each index once, so a thread that finishes early simply takes the next
    // job.
    for (size_t i; (i = next.fetch_add(1)) < jobs.size();) {
      // Faults are stored instead of thrown on, since an exception leaving a thread's function
      // would end the program.
      try {
        jobs[i].Svg = ExpandTemplate(*pending[i].Source, pending[i].Vars);
        CheckSvgWellFormed(jobs[i].Svg);
      } catch (const TemplateError& err) {
        errors[i] = "sprite '" + jobs[i].Name + "' (" + jobs[i].Source + "): " + err.what();
      }
    }
  };
  // hardware_concurrency may return 0 when the count is unknown; the lower bound still gives one
  // worker.
  unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 6u);
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t) pool.emplace_back(work);
  // All workers must be finished before the errors and jobs are read.
  for (auto& t : pool) t.join();
  // The first broken sprite in catalogue order, whichever thread met it.
  for (const auto& e : errors)
    if (!e.empty()) throw TemplateError(e);
  return jobs;
}

std::vector<SpriteJob> ExpandCatalogue(const std::string& artDir, const std::vector<ArtColour>& palette) {
  std::string text = ReadTextFile(artDir + "/catalogue.json");
  // The lambda captures nothing because TemplateReader is a plain function pointer; the folder
  // therefore arrives as an argument.
  return ExpandCatalogueText(text, artDir, palette, [](const std::string& dir, const std::string& rel) {
    return ReadTextFile(dir + "/" + rel);
  });
}

}  // namespace Brindlemoor::Atlas
