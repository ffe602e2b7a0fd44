/*
 * These tests load a table of texts by language, module and key and check what Get returns. A
 * lookup tries the current Language, then English, then the caller's fallback. Each load discards
 * the previous tables, also when the new text is broken, but leaves Language alone.
 */
#include "core/values/LocalizationService.h"

#include <gtest/gtest.h>

#include "core/values/Errors.h"

namespace Brindlemoor::Core {
namespace {

// The odd entries each drive one rule: empty texts, a number, a null, a module that is an array
// and a language that is not an object.
constexpr const char* Texts = R"({
  "en": {"hud": {"win": "You win", "lose": "Out of room", "blank": "", "count": 5, "none": null},
         "list": ["skipped"]},
  "zh": {"hud": {"win": "过关", "blank": "", "lose": ""}},
  "fr": "not a table"
})";

TEST(LocalizationService, FallsBackFromLanguageToEnglishToTheGivenText) {
  LocalizationService service;
  EXPECT_EQ(service.Language, "en");
  // Before a load there are no tables, so Get answers with the fallback.
  EXPECT_EQ(service.Get("hud", "win", "fallback"), "fallback");

  service.LoadFromJson(Texts);
  struct Case {
    const char* Language;
    const char* Key;
    const char* Expected;
  };
  // An empty text counts as missing: "lose" is blank in zh and comes from English, while "blank"
  // is empty in both and ends at the fallback. The number 5 is returned as text. A language that
  // is unknown or not a table goes straight to English.
  const Case cases[] = {
      {"en", "win", "You win"},  {"zh", "win", "过关"},        {"zh", "lose", "Out of room"},
      {"zh", "count", "5"},      {"zh", "blank", "fallback"}, {"en", "none", "fallback"},
      {"en", "nope", "fallback"}, {"fr", "win", "You win"},   {"de", "lose", "Out of room"},
  };
  for (const Case& c : cases) {
    service.Language = c.Language;
    EXPECT_EQ(service.Get("hud", c.Key, "fallback"), c.Expected) << c.Language << " " << c.Key;
  }
  service.Language = "en";
  EXPECT_EQ(service.Get("list", "0", "fallback"), "fallback");
  // The name is module + "." + key, whatever the parts hold.
  EXPECT_EQ(service.Get("", "", "x"), "x");
}

TEST(LocalizationService, LoadingReplacesEverythingBefore) {
  LocalizationService service;
  service.LoadFromJson(Texts);
  service.LoadFromJson(R"({"zh": {"hud": {"win": "赢"}}})");
  EXPECT_EQ(service.Get("hud", "win", "fb"), "fb");  // English is gone
  service.Language = "zh";
  EXPECT_EQ(service.Get("hud", "win", "fb"), "赢");

  for (const char* empty : {"", "[1]", "3"}) {
    // A root that is not an object is accepted without an error and leaves nothing loaded.
    // Language is still zh, so the first round proves that the earlier zh text is gone.
    service.LoadFromJson(empty);
    EXPECT_EQ(service.Get("hud", "win", "fb"), "fb") << empty;
  }
}

TEST(LocalizationService, BrokenTextLeavesNoTables) {
  LocalizationService service;
  service.LoadFromJson(Texts);
  EXPECT_THROW(service.LoadFromJson("{\"en\": {"), FormatError);
  // The old tables are not kept when parsing fails, so a caller that catches the error gets
  // fallbacks.
  EXPECT_EQ(service.Get("hud", "win", "fb"), "fb");
}

}  // namespace
}  // namespace Brindlemoor::Core
