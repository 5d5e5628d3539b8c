// Parsing of the remote parameters the level flow reads: decimal integers and ";"-separated lists.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class Object;
}

namespace hushwing::flow {

// A decimal 32-bit integer with an optional sign and surrounding white space ("  -12 ");
// none for anything else, out-of-range values included.
std::optional<int> ParseInt(std::string_view text);

// Splits at every ";" and parses each piece with ParseInt. A piece that does not parse (the empty
// piece after a trailing ";" included) is skipped with an error log; the others keep their order.
std::vector<int> ParseIntList(std::string_view text, const engine::Object* context = nullptr);

}  // namespace hushwing::flow
