#pragma once
#include <cstddef>
#include <string_view>

namespace chromvis {

// The length in bytes of the character that starts at `at` (< text.size()) in strict UTF-8 (no
// overlong forms, no surrogates, nothing above U+10FFFF), or 0 where no such character starts.
// The help file and the requests are read with the same rule.
std::size_t Utf8CharacterLength(std::string_view text, std::size_t at);

}  // namespace chromvis
