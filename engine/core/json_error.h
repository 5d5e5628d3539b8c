// Texts for errors about damaged JSON files, safe to put in a log.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace engine {

// `bytes` with every byte that is not printable ASCII or part of a well-formed UTF-8 character
// written as \xNN, so a damaged file cannot put raw bytes into the log.
std::string EscapeBytes(std::string_view bytes);

// "line L, column C" once the first `bytes` of `text` are read, counted as the parser counts
// them: the column of the last byte read.
std::string LineAndColumn(std::string_view text, size_t bytes);

enum class JsonQuote {
  Escaped,       // the parser's message, damaged bytes escaped
  PositionOnly,  // line and column only: for files that hold secrets
};

// The parser's reason without its "[json.exception...]" tag, e.g.
// "parse error at line 1, column 9: syntax error while parsing value - invalid literal; last read: 'tru'"
// or, quoting nothing from the file, "parse error at line 1, column 9".
std::string JsonErrorText(const nlohmann::json::exception& error, JsonQuote quote = JsonQuote::Escaped);

// A document that is not valid JSON; what() is the reason, with the field being read when the
// parser knows it ("objects[2].components[0].speed: number overflow parsing '1e999'") and the
// quoting is Escaped.
class JsonError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Parses a whole document in time linear in its size; throws JsonError, never the parser's own
// exceptions.
nlohmann::json ParseJson(std::string_view text, JsonQuote quote = JsonQuote::Escaped);

}  // namespace engine
