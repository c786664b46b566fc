/*
 * Judges pieces of assembler source as pasmo reads them: the value of a number or character
 * literal, the kind of a reserved word, and whether an operand is an expression and not a lone
 * term. The expression scan switches between wanting a term and wanting an operator, and leans on
 * the literal, number and reserved-word functions to cut and judge each token. Malformed text is
 * answered with -1, None or false. No state is kept between calls, and letter case does not matter
 * for digits, bases or reserved words.
 */
#include "pasmo_tokens.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <string>

namespace {

using View = std::string_view;

// Larger than any base in use, so the single test digit >= base refuses both a character that is
// no digit and a digit too high for the base.
constexpr unsigned notDigit = 99;

unsigned digitValue(char c) {
    if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<unsigned>(c - 'A' + 10);
    return notDigit;
}

// Changes the ASCII letters alone and ignores the locale, so other bytes pass through as they are.
char lowered(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// A newline is not among them, so isExpression refuses an operand that contains one outside a
// literal.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// Digits in the base, with every "$" read past; -1 when one is no digit
// of the base or there is none.
std::int64_t digitsOf(View digits, unsigned base) {
    constexpr std::uint64_t tooLarge = 1ull << 32;
    std::uint64_t value = 0;
    bool any = false;
    for (const char c : digits) {
        // "10$00" in base 10 reads as 1000. Text made of nothing but "$" leaves any false and
        // gives -1.
        if (c == '$') continue;
        const unsigned digit = digitValue(c);
        if (digit >= base) return -1;
        value = value * base + digit;
        // Holding the value at 2 to the 32nd keeps the next multiplication within 64 bits, so a
        // long run of digits cannot wrap round to a small number. Anything larger comes back as
        // 4294967296.
        if (value > tooLarge) value = tooLarge;
        any = true;
    }
    return any ? static_cast<std::int64_t>(value) : -1;
}

// A literal of one character: 'a', with '' for a quote, or "a", with C's
// escapes as pasmo takes them (\n \r \t \a, \x and up to two hex digits,
// up to three octal digits; any other character stands for itself).
std::int64_t characterOf(View text) {
    // The caller must have seen a quote at text[0]; numberOf does so before calling.
    const char quote = text[0];
    std::size_t at = 1;
    int count = 0;
    unsigned value = 0;
    // Stops at the second character, as one is the most a number may have.
    while (at < text.size() && count < 2) {
        const char c = text[at];
        if (c == quote) {
            // A quote closes the literal unless it is a single quote with another right after it.
            // For '''' the second and third characters make one quote, value 39, and the fourth
            // closes.
            if (quote != '\'' || at + 1 == text.size() || text[at + 1] != '\'') break;
            at += 1;  // '' is one quote
        } else if (quote == '"' && c == '\\' && at + 1 < text.size()) {
            // From here at stands on the last character consumed, which is why one more step
            // follows after the escape is read.
            const char e = text[++at];
            if (e == 'x') {
                // "\x41" gives 65. With no hex digit after the x the value stays 0.
                value = 0;
                for (int d = 0; d < 2 && at + 1 < text.size() && digitValue(text[at + 1]) < 16; ++d)
                    value = value * 16 + digitValue(text[++at]);
            } else if (e >= '0' && e <= '7') {
                // The first digit is already taken, so the loop adds at most two more: "\101" goes
                // 1, 8, 65.
                value = static_cast<unsigned>(e - '0');
                for (int d = 1; d < 3 && at + 1 < text.size() && text[at + 1] >= '0' && text[at + 1] <= '7'; ++d)
                    value = value * 8 + static_cast<unsigned>(text[++at] - '0');
            } else {
                value = e == 'n' ? 10 : e == 'r' ? 13 : e == 't' ? 9 : e == 'a' ? 7 : static_cast<unsigned char>(e);
            }
            ++at;
            ++count;
            continue;
        }
        value = static_cast<unsigned char>(text[at]);
        ++at;
        ++count;
    }
    // Refuses an empty literal, one of two characters and one not closed at the very end of the
    // text. The length is tested before text[at], which keeps the index in range when the closing
    // quote is missing.
    if (count != 1 || at + 1 != text.size() || text[at] != quote) return -1;
    // Three octal digits reach 511, so "\777" is cut to its low byte, 255.
    return value & 0xFF;
}

struct ReservedWord {
    View word;
    WordKind kind;
};

using K = WordKind;

// Every word pasmo refuses as a label, in its lower case and sorted.
constexpr std::array<ReservedWord, 137> reservedWords = {{
    {".error", K::Directive}, {".shift", K::Directive}, {".warning", K::Directive}, {"a", K::Register},
    {"adc", K::Mnemonic},     {"add", K::Mnemonic},     {"af", K::Register},        {"and", K::Mnemonic},
    {"b", K::Register},       {"bc", K::Register},      {"bit", K::Mnemonic},       {"c", K::Register},
    {"call", K::Mnemonic},    {"ccf", K::Mnemonic},     {"cp", K::Mnemonic},        {"cpd", K::Mnemonic},
    {"cpdr", K::Mnemonic},    {"cpi", K::Mnemonic},     {"cpir", K::Mnemonic},      {"cpl", K::Mnemonic},
    {"d", K::Register},       {"daa", K::Mnemonic},     {"db", K::Directive},       {"de", K::Register},
    {"dec", K::Mnemonic},     {"defb", K::Directive},   {"defined", K::Operator},   {"defl", K::Directive},
    {"defm", K::Directive},   {"defs", K::Directive},   {"defw", K::Directive},     {"di", K::Mnemonic},
    {"djnz", K::Mnemonic},    {"ds", K::Directive},     {"dw", K::Directive},       {"e", K::Register},
    {"ei", K::Mnemonic},      {"else", K::Directive},   {"end", K::Directive},      {"endif", K::Directive},
    {"endm", K::Directive},   {"endp", K::Directive},   {"eq", K::Operator},        {"equ", K::Directive},
    {"ex", K::Mnemonic},      {"exitm", K::Directive},  {"exx", K::Mnemonic},       {"ge", K::Operator},
    {"gt", K::Operator},      {"h", K::Register},       {"halt", K::Mnemonic},      {"high", K::Operator},
    {"hl", K::Register},      {"i", K::Register},       {"if", K::Directive},       {"im", K::Mnemonic},
    {"in", K::Mnemonic},      {"inc", K::Mnemonic},     {"incbin", K::Directive},   {"include", K::Directive},
    {"ind", K::Mnemonic},     {"indr", K::Mnemonic},    {"ini", K::Mnemonic},       {"inir", K::Mnemonic},
    {"irp", K::Directive},    {"ix", K::Register},      {"ixh", K::Register},       {"ixl", K::Register},
    {"iy", K::Register},      {"iyh", K::Register},     {"iyl", K::Register},       {"jp", K::Mnemonic},
    {"jr", K::Mnemonic},      {"l", K::Register},       {"ld", K::Mnemonic},        {"ldd", K::Mnemonic},
    {"lddr", K::Mnemonic},    {"ldi", K::Mnemonic},     {"ldir", K::Mnemonic},      {"le", K::Operator},
    {"local", K::Directive},  {"low", K::Operator},     {"lt", K::Operator},        {"m", K::Condition},
    {"macro", K::Directive},  {"mod", K::Operator},     {"nc", K::Condition},       {"ne", K::Operator},
    {"neg", K::Mnemonic},     {"nop", K::Mnemonic},     {"not", K::Operator},       {"nul", K::Operator},
    {"nz", K::Condition},     {"or", K::Mnemonic},      {"org", K::Directive},      {"otdr", K::Mnemonic},
    {"otir", K::Mnemonic},    {"out", K::Mnemonic},     {"outd", K::Mnemonic},      {"outi", K::Mnemonic},
    {"p", K::Condition},      {"pe", K::Condition},     {"po", K::Condition},       {"pop", K::Mnemonic},
    {"proc", K::Directive},   {"public", K::Directive},  {"push", K::Mnemonic},      {"r", K::Register},
    {"rept", K::Directive},   {"res", K::Mnemonic},     {"ret", K::Mnemonic},       {"reti", K::Mnemonic},
    {"retn", K::Mnemonic},    {"rl", K::Mnemonic},      {"rla", K::Mnemonic},       {"rlc", K::Mnemonic},
    {"rlca", K::Mnemonic},    {"rld", K::Mnemonic},     {"rr", K::Mnemonic},        {"rra", K::Mnemonic},
    {"rrc", K::Mnemonic},     {"rrca", K::Mnemonic},    {"rrd", K::Mnemonic},       {"rst", K::Mnemonic},
    {"sbc", K::Mnemonic},     {"scf", K::Mnemonic},     {"set", K::Mnemonic},       {"shl", K::Operator},
    {"shr", K::Operator},     {"sla", K::Mnemonic},     {"sll", K::Mnemonic},       {"sp", K::Register},
    {"sra", K::Mnemonic},     {"srl", K::Mnemonic},     {"sub", K::Mnemonic},       {"xor", K::Mnemonic},
    {"z", K::Condition},
}};

constexpr bool sortedWords() {
    // The comparison is strict, so a word entered twice stops the build as well as one out of
    // order.
    for (std::size_t i = 1; i < reservedWords.size(); ++i)
        if (!(reservedWords[i - 1].word < reservedWords[i].word)) return false;
    return true;
}
static_assert(sortedWords(), "the reserved words are looked up by halving");

// The length of ".warning". It sizes the buffers for lowered words, and a longer word added to the
// table would never be found unless this grows too.
constexpr std::size_t longestReserved = 8;

// The words given must be in lower case, since only the word looked for is lowered. An empty word
// matches none of the lists used here, which is how readOperator refuses a character that starts
// no operator.
bool isOneOf(View word, std::initializer_list<View> words) {
    char low[longestReserved];
    if (word.size() > longestReserved) return false;
    for (std::size_t i = 0; i < word.size(); ++i) low[i] = lowered(word[i]);
    const View lower(low, word.size());
    return std::find(words.begin(), words.end(), lower) != words.end();
}

// The operators written as symbols, longest first.
constexpr std::array<View, 20> symbolOperators = {"<<", ">>", "<=", ">=", "!=", "==", "&&", "||", "*", "/",
                                                  "%",  "+",  "-",  "=",  "<",  ">",  "&",  "|",  "?", ":"};

}  // namespace

bool isWordStart(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '.' || c == '?' || c == '@';
}

// Digits and "$" may follow but not begin a word, which leaves a leading digit to numbers and a
// leading "$" to hex numbers or the current address.
bool isWordCharacter(char c) { return isWordStart(c) || (c >= '0' && c <= '9') || c == '$'; }

// at must stand on the opening quote. The result is the index just past the closing one, so 'a'+1
// gives 3 from index 0; an unclosed literal runs to the end of the text.
std::size_t literalEnd(View text, std::size_t at) {
    const char quote = text[at];
    for (std::size_t i = at + 1; i < text.size(); ++i) {
        // Skips the character after a backslash, so that an escaped quote does not close the
        // literal. Single quotes have no escapes and double the quote instead.
        if (quote == '"' && text[i] == '\\') {
            ++i;
        } else if (text[i] == quote) {
            if (quote == '\'' && i + 1 < text.size() && text[i + 1] == '\'') {
                ++i;
                continue;
            }
            return i + 1;
        }
    }
    return text.size();
}

std::int64_t numberOf(View text) {
    if (text.empty()) return -1;
    if (text[0] == '\'' || text[0] == '"') return characterOf(text);
    View digits = text;
    // The base for "#", "$" and "&", with or without an h after it; the other forms change it.
    unsigned base = 16;
    switch (text[0]) {
    case '#':
    case '$':
        digits.remove_prefix(1);
        break;
    case '%':
        base = 2;
        digits.remove_prefix(1);
        break;
    case '&':
        digits.remove_prefix(1);
        // "&h1F" and "&1F" are both 31 and "&o17" is 15. A b after the "&" is a hex digit, so
        // "&b1" is 177.
        if (!digits.empty() && lowered(digits[0]) == 'h') {
            digits.remove_prefix(1);
        } else if (!digits.empty() && lowered(digits[0]) == 'o') {
            base = 8;
            digits.remove_prefix(1);
        }
        break;
    default: {
        // A digit first; the base from "0x" or a suffix, all "$" read past.
        if (digitValue(text[0]) >= 10) return -1;
        // Declared outside the branch because body may view its characters until the function
        // returns.
        std::string bare;
        View body = text;
        if (text.find('$') != View::npos) {
            for (const char c : text)
                if (c != '$') bare += c;
            body = bare;
        }
        // Tested before the suffixes, or the last digit of "0x1d" would be taken for the decimal
        // suffix.
        if (body.size() > 2 && body[0] == '0' && lowered(body[1]) == 'x') return digitsOf(body.substr(2), 16);
        // The last character alone decides the base, and the digits must then fit it: "101b" is 5,
        // "12b" is -1.
        switch (lowered(body.back())) {
        case 'h': base = 16; break;
        case 'b': base = 2; break;
        case 'o':
        case 'q': base = 8; break;
        case 'd': base = 10; break;
        default: return digitsOf(body, 10);
        }
        return digitsOf(body.substr(0, body.size() - 1), base);
    }
    }
    // A digit must follow the prefix at once. A lone "$" is therefore no number here, and "#$10"
    // is refused although digitsOf would read past the "$".
    if (digits.empty() || digitValue(digits[0]) >= base) return -1;
    return digitsOf(digits, base);
}

WordKind reservedWord(View word) {
    // The length test keeps the copy below within its buffer.
    if (word.empty() || word.size() > longestReserved) return WordKind::None;
    char low[longestReserved];
    for (std::size_t i = 0; i < word.size(); ++i) low[i] = lowered(word[i]);
    const View lower(low, word.size());
    const auto found = std::lower_bound(reservedWords.begin(), reservedWords.end(), lower,
                                        [](const ReservedWord& r, View w) { return r.word < w; });
    // lower_bound gives the first entry not less than the word, which may be a different word or
    // the end, so both are checked before its kind is used.
    return found != reservedWords.end() && found->word == lower ? found->kind : WordKind::None;
}

const char* wordKindName(WordKind kind) {
    switch (kind) {
    case WordKind::Mnemonic: return "mnemonic";
    case WordKind::Register: return "register";
    case WordKind::Condition: return "condition";
    case WordKind::Directive: return "directive";
    case WordKind::Operator: return "operator";
    case WordKind::None: break;
    }
    return "word";
}

namespace {

// An operand as an expression reads: terms and the operators between them,
// and those before a term.
struct ExpressionScan {
    View operand;
    // The next character to read. Each successful read moves it forward, which ends the loop in
    // isExpression.
    std::size_t at = 0;
    int depth = 0, operators = 0, terms = 0;
    bool wantTerm = true;
};

// What stands where a term is wanted: an operator before it (a sign, a
// negation, an opening parenthesis, a word such as "high"), or the term, a
// number, a literal, "$" or a label. False for anything else.
bool readTerm(ExpressionScan& scan) {
    const View operand = scan.operand;
    std::size_t& at = scan.at;
    const char c = operand[at];
    if (c == '(' || c == '+' || c == '-' || c == '~' || c == '!') {
        scan.depth += c == '(';
        // A parenthesis or sign counts as an operator and leaves a term still wanted, so they may
        // follow one another, as in "-(-5)". It is also what makes "(label)" an expression.
        ++scan.operators;
        ++at;
        return true;
    }
    std::size_t end = at + 1;
    if (c == '\'' || c == '"') {
        end = literalEnd(operand, at);
    } else if (c == '$' && (end == operand.size() || !isWordCharacter(operand[end]))) {
        // Counted as an operator here and as a term below, so "$" alone passes as an expression,
        // unlike a plain number or label.
        ++scan.operators;  // the address being assembled
    } else if (c == '#' || c == '%' || c == '&' || isWordCharacter(c)) {
        while (end < operand.size() && isWordCharacter(operand[end])) ++end;
    } else {
        return false;
    }
    const View token = operand.substr(at, end - at);
    at = end;
    // Numbers are tried first, then the prefix words, then labels. Any other reserved word fails,
    // so "hl+1" is refused, and so is a literal of several characters.
    if (token == "$" || numberOf(token) >= 0) {
        ++scan.terms;
        scan.wantTerm = false;
    } else if (isOneOf(token, {"not", "high", "low", "nul", "defined"})) {
        ++scan.operators;
    } else if (isWordStart(token[0]) && reservedWord(token) == WordKind::None &&
               std::all_of(token.begin(), token.end(), isWordCharacter)) {
        ++scan.terms;
        scan.wantTerm = false;
    } else {
        return false;
    }
    return true;
}

// What stands after a term: a closing parenthesis, or an operator, a
// symbol or a word such as "mod". False for anything else.
bool readOperator(ExpressionScan& scan) {
    const View operand = scan.operand;
    std::size_t& at = scan.at;
    if (operand[at] == ')') {
        // The depth is tested before it is lowered, so a closing parenthesis with none open fails.
        // After a good one an operator or another closing parenthesis is still expected, not a
        // term.
        if (scan.depth-- == 0) return false;
        ++at;
        return true;
    }
    // After a term "%" and "&" are operators, while readTerm takes them as number prefixes: in
    // "5%%10" the first is the operator and the second makes 10 binary.
    const View rest = operand.substr(at);
    // Takes the first match, so the order of the list matters: "<=" must come before "<", or its
    // "=" would be left where a term is wanted.
    const auto symbol = std::find_if(symbolOperators.begin(), symbolOperators.end(),
                                     [rest](View op) { return rest.substr(0, op.size()) == op; });
    std::size_t end = at;
    if (symbol != symbolOperators.end()) {
        end += symbol->size();
    } else {
        while (end < operand.size() && isWordCharacter(operand[end])) ++end;
        // The words and, or and xor are mnemonics in the reserved table, but between two terms
        // they are accepted as operators.
        if (!isOneOf(operand.substr(at, end - at),
                     {"mod", "shl", "shr", "eq", "ne", "lt", "le", "gt", "ge", "and", "or", "xor"}))
            return false;
    }
    at = end;
    ++scan.operators;
    scan.wantTerm = true;
    return true;
}

}  // namespace

bool isExpression(View operand) {
    ExpressionScan scan{operand};
    while (scan.at < operand.size()) {
        if (isSpace(operand[scan.at])) {
            ++scan.at;
            continue;
        }
        if (!(scan.wantTerm ? readTerm(scan) : readOperator(scan))) return false;
    }
    // "5" fails for want of an operator, "5+" because a term is still wanted, "(5" because its
    // parenthesis stays open, and an empty operand because no term was read. "-5" passes with one
    // operator and one term.
    return !scan.wantTerm && scan.depth == 0 && scan.operators > 0 && scan.terms > 0;
}
