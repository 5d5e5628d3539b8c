// Damaged JSON: the error names the field the parser was in, however far into a long document,
// and for files that hold secrets says only where the parser stopped.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/json_error.h"

namespace {

std::string ErrorOf(const std::string& text, engine::JsonQuote quote = engine::JsonQuote::Escaped) {
  try {
    engine::ParseJson(text, quote);
  } catch (const engine::JsonError& e) { return e.what(); }
  return "accepted";
}

std::string LongArrayEndingIn(const std::string& last) {
  std::string text = "[";
  for (int i = 0; i < 100000; ++i) text += "{\"k\": [1, {}]}, ";
  return text + last + "]";
}

TEST(ParseJson, AFailureNamesTheFieldItWasIn) {
  const std::pair<std::string, std::string> cases[] = {
      {R"([{}, [], {"a": [1, tru]}])", "[2].a[1]: parse error at line 1, column 23"},
      {R"({"a": {"b": 1e999}})", "a.b: number overflow parsing '1e999'"},
      {R"({"a": {}, "b": [{}, {"c": "abc)", "b[1].c: parse error at line 1, column 31"},
      {LongArrayEndingIn(R"({"x": nul})"), "[100000].x: parse error at line 1"},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text.substr(0, 40));
    const std::string what = ErrorOf(text);
    EXPECT_EQ(what.rfind(expected, 0), 0u) << what;
  }
}

TEST(ParseJson, ForSecretsOnlyThePlaceIsGiven) {
  EXPECT_EQ(ErrorOf(R"({"SECRET": 1e999})", engine::JsonQuote::PositionOnly),
            "a number is out of range at line 1, column 16");
  EXPECT_EQ(ErrorOf("{\n \"SECRET\": tru}", engine::JsonQuote::PositionOnly), "parse error at line 2, column 15");
}

}  // namespace
