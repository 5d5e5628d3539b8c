// Numbers read from remote parameter texts. Every reader of a remote value parses it here, so a
// text is a number to all of them or to none.
#pragma once

#include <optional>
#include <string_view>

namespace Vantor {

// A decimal number with surrounding white space and at most one leading sign ("  -12 ", "+3");
// none for anything else ("+-5", "12abc", "1.5" when T is an integer), for a value beyond T's
// range and, when T is floating-point, for infinities and NaN. Defined for int and float.
template <typename T>
std::optional<T> ParseRemoteNumber(std::string_view text);

}  // namespace Vantor
