// Windows-1251 text, the one-byte Cyrillic code page of the data files, the library's texts and
// older imports, converted to and from the program's UTF-8 at the file boundary.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kelvora {

// UTF-8 to Windows-1251; characters the code page lacks become '?'.
std::string Utf8ToCp1251(std::string_view utf8);
// Windows-1251 to UTF-8; every byte maps to a character.
std::string Cp1251ToUtf8(std::string_view cp1251);

// A fixed-width field: the text in Windows-1251, cut to width bytes or
// padded with spaces up to it.
std::string ToFixedCp1251(std::string_view utf8, std::size_t width);
// A fixed-width field read back: decoded, and trimmed of the padding spaces
// (and of zero bytes, which some writers used for padding) at both ends.
std::string FromFixedCp1251(std::string_view field);

}  // namespace kelvora
