#pragma once

// Standard input turned into the bytes the token reader splits: files that
// begin with a byte-order mark arrive as the UTF-8 bytes the same keys give
// on a UTF-8 terminal.

#include "token_reader.hpp"

namespace cuepick {

// The bytes of `source` with a byte-order mark at the very start of the
// stream understood: EF BB BF (UTF-8) is dropped; FF FE and FE FF (UTF-16,
// little and big endian) and FF FE 00 00 and 00 00 FE FF (UTF-32) are
// dropped and the rest is read as UTF-16 or UTF-32 and handed on as UTF-8,
// an incomplete last code unit or a UTF-32 unit that is no character as
// U+FFFD. Without a mark, and for
// anything that looks like one further on, the bytes pass unchanged. A
// stream that ends inside what could have become a mark ("EF BB", "FF")
// hands those bytes on as data. Every end of `source` is passed on, after
// the bytes before it, so a terminal can go on after an end-of-file key.
TokenReader::Fill decodingByteOrderMark(TokenReader::Fill source);

// A redirected text input (a file or a pipe) on Windows ends at its first
// character 26 (Ctrl+Z), the end mark that `copy a+b` appends, as the C
// runtime's text mode reads it; nothing after it is read, ever.
TokenReader::Fill endingAtEndOfFileCharacter(TokenReader::Fill source);

}  // namespace cuepick
