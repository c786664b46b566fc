// The tokens of pasmo's source that a song source may hold, read as pasmo
// 0.5 reads them: numbers in each of its forms, one-character literals,
// the words it reserves, and whether an operand is an expression.
#pragma once

#include <cstdint>
#include <string_view>

// The value of a number or a one-character literal as pasmo reads it;
// -1 for any other text. Values past 2^32 read as 2^32: they fit nothing.
//   decimal        10, 10d
//   hexadecimal    #ff, $ff, &ff, &hff, 0xff, 0ffh (a digit first)
//   octal          &o17, 17o, 17q
//   binary         %101, 101b
//   a character    'a', '''' (a quote), "a", "\n", "\x41", "\101"
// A "$" after a number's first digit is read past, as in 1$000.
std::int64_t numberOf(std::string_view text);

// The first character of an identifier (a label), and one after it.
bool isWordStart(char c);
bool isWordCharacter(char c);

// Where a quoted literal that opens at text[at] ends: just past its
// closing quote, or text.size() when it has none. A quote opens a literal
// unless it follows a word character, as in "af'".
std::size_t literalEnd(std::string_view text, std::size_t at);

enum class WordKind { None, Mnemonic, Register, Condition, Directive, Operator };

// What pasmo reads the word as, in any case; None for a word it leaves to
// labels (also "nop$": a "$" makes any word a label).
WordKind reservedWord(std::string_view word);

// "mnemonic", "register", "condition", "directive" or "operator".
const char* wordKindName(WordKind kind);

// Whether the operand is an expression pasmo would work out: numbers,
// literals, labels and "$" joined by its operators or in parentheses,
// such as 10+9, -1, (2), 'a'+1 or 1 shl 4.
bool isExpression(std::string_view operand);
