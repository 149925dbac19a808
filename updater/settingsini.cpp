/*
 * Finds one key in the text of an INI file and turns its value into plain text or a 32-bit
 * integer. iniText reads logical lines one after another, follows the section headers, decodes the
 * key of each candidate line and, on a match, decodes the value and strips its "@" form. The line
 * reader hands back offsets into the caller's text and resumes where it stopped, so the text must
 * stay unchanged during the scan. iniNumber is a separate step for callers that need an integer.
 */
#include "settingsini.h"

#include <cctype>
#include <climits>

namespace verprobe {

namespace {

bool isIniSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// One logical line from pos on: blanks before it skipped, comment lines
// (";" first) skipped, a ";" outside quotes ending it, a backslash taking the
// next character (a line break too) and quotes holding line breaks. equals
// is the first "=" outside quotes, or npos.
bool readLine(const std::string &data, std::size_t &pos, std::size_t &start, std::size_t &length,
              std::size_t &equals)
{
    const std::size_t size = data.size();
    bool inQuotes = false;
    equals = std::string::npos;
    start = pos;
    while (start < size && isIniSpace(data[start]))
        ++start;
    std::size_t i = start;
    while (i < size) {
        const char c = data[i++];
        if (c == '=') {
            if (!inQuotes && equals == std::string::npos)
                equals = i - 1;
        } else if (c == '\n' || c == '\r') {
            if (i == start + 1) {
                ++start;
            } else if (!inQuotes) {
                // The break stays unread; the next call skips it as a leading blank.
                --i;
                break;
            }
        } else if (c == '\\') {
            if (i < size) {
                const char next = data[i++];
                if (i < size) {
                    // A CR LF pair counts as one break: taking only its first half would leave the
                    // second to end the line.
                    const char after = data[i];
                    if ((next == '\n' && after == '\r') || (next == '\r' && after == '\n'))
                        ++i;
                }
            }
        } else if (c == '"') {
            inQuotes = !inQuotes;
        } else if (c == ';') {
            // A comment is passed over within the same call and start moves to the next text: for
            // "; x\nkey=2" it goes from 0 to 4. A "=" inside the comment does not set equals.
            if (i == start + 1) {
                while (i < size && data[i] != '\n' && data[i] != '\r')
                    ++i;
                while (i < size && isIniSpace(data[i]))
                    ++i;
                start = i;
            } else if (!inQuotes) {
                // Left unread, this ";" becomes the first character of the next call, which then
                // drops the rest as a comment.
                --i;
                break;
            }
        }
    }
    pos = i;
    length = i - start;
    // Zero length means only blanks and comments were left, so false marks the end of the data.
    return length > 0;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A key or section name: "\" is the group separator, "%XX" and "%UXXXX" are
// characters. Units beyond ASCII stay as they are.
std::u16string unescapedKey(const std::string &data, std::size_t from, std::size_t to)
{
    std::u16string result;
    std::size_t i = from;
    while (i < to) {
        const unsigned char c = static_cast<unsigned char>(data[i]);
        if (c == '\\') {
            result += u'/';
            ++i;
            continue;
        }
        // A "%" as the last character stands for itself; the test also keeps data[first] below
        // within the name.
        if (c != '%' || i == to - 1) {
            result += char16_t(c);
            ++i;
            continue;
        }
        std::size_t digits = 2;
        std::size_t first = i + 1;
        if (data[first] == 'U') {
            ++first;
            digits = 4;
        }
        // With too few digits left, only the "%" is taken literally and the scan goes on right
        // after it: "a%4" stays "a%4".
        if (first + digits > to) {
            result += u'%';
            ++i;
            continue;
        }
        unsigned value = 0;
        bool ok = true;
        for (std::size_t k = first; k < first + digits && ok; ++k) {
            const int d = hexDigit(data[k]);
            ok = d >= 0;
            value = value * 16 + unsigned(d);
        }
        if (!ok) {
            result += u'%';
            ++i;
            continue;
        }
        // Both forms give one 16-bit unit: "%41" is "A", "%U20AC" the euro sign.
        result += char16_t(value);
        i = first + digits;
    }
    return result;
}

// Units before limit stay, which is how a blank written as an escape survives the trimming of an
// unquoted value.
void chopTrailingBlanks(std::u16string &text, std::size_t limit)
{
    while (text.size() > limit && (text.back() == u' ' || text.back() == u'\t'))
        text.pop_back();
}

// A value: quotes, C escapes (octal and "\x" hex of any length), a backslash
// before a line break joining lines, and commas outside quotes making a list
// (isList). The bytes are Latin-1.
std::u16string unescapedValue(const std::string &data, std::size_t from, std::size_t to,
                              bool &isList)
{
    std::u16string result;
    isList = false;
    bool inQuotes = false;
    bool quoted = false;
    std::size_t i = from;
    auto skipBlanks = [&] {
        while (i < to && (data[i] == ' ' || data[i] == '\t'))
            ++i;
    };
    skipBlanks();
    // Moves up to the end of the result after an escape. In "a\x20  " it becomes 2, so the two
    // plain blanks go and the escaped one stays.
    std::size_t chopLimit = 0;
    while (i < to) {
        const char c = data[i];
        if (c == '\\') {
            ++i;
            if (i >= to)
                return result;
            const char e = data[i++];
            static const char codes[][2]
                = { { 'a', '\a' }, { 'b', '\b' },  { 'f', '\f' }, { 'n', '\n' },
                    { 'r', '\r' }, { 't', '\t' },  { 'v', '\v' }, { '"', '"' },
                    { '?', '?' },  { '\'', '\'' }, { '\\', '\\' } };
            bool simple = false;
            for (const auto &code : codes) {
                if (e == code[0]) {
                    result += char16_t(static_cast<unsigned char>(code[1]));
                    simple = true;
                    break;
                }
            }
            if (simple) {
                chopLimit = result.size();
                continue;
            }
            if (e == 'x') {
                if (i >= to)
                    return result;
                if (hexDigit(data[i]) < 0) {
                    chopLimit = result.size();
                    continue;
                }
                char16_t value = 0;
                // Takes every hex digit that follows: "\x41g" is "A" and "g", but "\x41b" is the
                // single unit 0x41b. Beyond four digits only the low 16 bits remain.
                while (i < to && hexDigit(data[i]) >= 0)
                    value = char16_t((value << 4) + hexDigit(data[i++]));
                result += value;
                chopLimit = result.size();
                continue;
            }
            if (e >= '0' && e <= '7') {
                // "\101" runs through 1, 8 and 65 and gives "A"; a lone "\0" gives a zero unit,
                // which the bytes of "@Variant(" can contain.
                char16_t value = char16_t(e - '0');
                while (i < to && data[i] >= '0' && data[i] <= '7')
                    value = char16_t((value << 3) + (data[i++] - '0'));
                result += value;
                chopLimit = result.size();
                continue;
            }
            if (e == '\n' || e == '\r') {
                // CR LF is one break here too, as in readLine; otherwise the LF would enter the
                // value.
                if (i < to && (data[i] == '\n' || data[i] == '\r') && data[i] != e)
                    ++i;
            }
            // Any other escaped character is dropped with its backslash.
            chopLimit = result.size();
            continue;
        }
        if (c == '"') {
            ++i;
            // One quote anywhere in the item turns off the final trimming. Blanks after a closing
            // quote are skipped, yet later text is still appended: "a" b gives ab.
            quoted = true;
            inQuotes = !inQuotes;
            if (!inQuotes)
                skipBlanks();
            continue;
        }
        if (c == ',' && !inQuotes) {
            isList = true;
            // Only the item being read is kept, since iniText discards the text of a list anyway.
            result.clear();
            quoted = false;
            chopLimit = 0;
            ++i;
            skipBlanks();
            continue;
        }
        // The character at i is ordinary or a comma inside quotes, so it is taken untested and
        // each pass consumes at least one.
        std::size_t j = i + 1;
        while (j < to && data[j] != '\\' && data[j] != '"' && data[j] != ',')
            ++j;
        // Through unsigned char, byte 0xe4 becomes U+00E4 instead of a sign-extended 0xffe4.
        for (std::size_t k = i; k < j; ++k)
            result += char16_t(static_cast<unsigned char>(data[k]));
        i = j;
    }
    if (!quoted)
        chopTrailingBlanks(result, chopLimit);
    return result;
}

bool startsWith(const std::u16string &text, const char *prefix)
{
    std::size_t i = 0;
    for (; prefix[i]; ++i) {
        if (i >= text.size() || text[i] != char16_t(static_cast<unsigned char>(prefix[i])))
            return false;
    }
    return true;
}

// The "@" forms the settings class writes for values that are no plain text.
std::optional<std::u16string> plainText(const std::u16string &value)
{
    if (value.empty() || value[0] != u'@')
        return value;
    if (value.back() == u')') {
        // The prefix has 11 units and the ")" one more, hence 12: "@ByteArray(7)" has 13 and
        // leaves "7".
        if (startsWith(value, "@ByteArray("))
            return value.substr(11, value.size() - 12);
        if (startsWith(value, "@String("))
            return value.substr(8, value.size() - 9);
        if (startsWith(value, "@Variant(")) {
            // A stored number: its type and four bytes, big-endian, read
            // from what follows the "(" (its ")" included, as the settings
            // class reads it).
            const std::u16string bytes = value.substr(9);
            if (bytes.size() < 8)
                return std::nullopt;
            // A "\x" escape can yield a unit above 0xff, which is no byte.
            for (std::size_t k = 0; k < 8; ++k) {
                if (bytes[k] > 0xff)
                    return std::nullopt;
            }
            const unsigned type = (unsigned(bytes[0]) << 24) | (unsigned(bytes[1]) << 16)
                | (unsigned(bytes[2]) << 8) | unsigned(bytes[3]);
            const std::uint32_t raw = (std::uint32_t(bytes[4]) << 24)
                | (std::uint32_t(bytes[5]) << 16) | (std::uint32_t(bytes[6]) << 8)
                | std::uint32_t(bytes[7]);
            // Wide enough for both readings of the same bits: four 0xff bytes are -1 as type 2 and
            // 4294967295 as type 3, which iniNumber later refuses.
            long long number = 0;
            if (type == 2)
                number = static_cast<std::int32_t>(raw);
            else if (type == 3)
                number = raw;
            else
                return std::nullopt;
            std::u16string text;
            for (char c : std::to_string(number))
                text += char16_t(c);
            return text;
        }
        if (startsWith(value, "@DateTime(") || startsWith(value, "@Rect(")
            || startsWith(value, "@Size(") || startsWith(value, "@Point(")
            || value == u"@Invalid()")
            return std::nullopt;
    }
    // A doubled "@" stands for a plain leading one: "@@x" gives "@x". Unknown "@" forms pass
    // unchanged.
    if (startsWith(value, "@@"))
        return value.substr(1);
    return value;
}

bool equalsAscii(const std::u16string &text, const std::string &ascii, bool ignoreCase)
{
    if (text.size() != ascii.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char16_t a = text[i];
        char16_t b = char16_t(static_cast<unsigned char>(ascii[i]));
        if (ignoreCase) {
            // tolower takes only values that fit an unsigned char, so units beyond ASCII are
            // compared as they are.
            if (a < 128)
                a = char16_t(std::tolower(int(a)));
            b = char16_t(std::tolower(int(b)));
        }
        if (a != b)
            return false;
    }
    return true;
}

bool isTrimmedSpace(char16_t c)
{
    return c == u' ' || (c >= u'\t' && c <= u'\r') || c == 0x85 || c == 0xa0 || c == 0x1680
        || (c >= 0x2000 && c <= 0x200a) || c == 0x2028 || c == 0x2029 || c == 0x202f || c == 0x205f
        || c == 0x3000;
}

} // namespace

// An empty result has two meanings that present tells apart: no such key, or a key whose value is
// a list or an unsupported "@" form. storedLanguage stops at the first file where it is set. The
// scan runs to the end of the text, so the last of several equal keys decides, even if its value
// is unusable.
std::optional<std::u16string> iniText(const std::string &data, const std::string &section,
                                      const std::string &key, bool *present)
{
    if (present)
        *present = false;
    // Keys before any section belong to [General]; "[general]" in any case
    // is it too, while an escaped or "%General" name is a group of its own.
    const bool wantGeneral
        = equalsAscii(std::u16string(section.begin(), section.end()), "General", true);
    bool inWanted = wantGeneral;
    std::optional<std::u16string> found;
    std::size_t pos = 0;
    std::size_t start = 0;
    std::size_t length = 0;
    std::size_t equals = 0;
    while (readLine(data, pos, start, length, equals)) {
        if (data[start] == '[') {
            // Without "]" on its line, the rest of the line names it.
            const std::size_t close = data.find(']', start);
            // find looks past the end of this line, so a "]" from a later line is ruled out.
            std::size_t nameEnd
                = (close == std::string::npos || close >= start + length) ? start + length : close;
            std::size_t nameStart = start + 1;
            while (nameStart < nameEnd && isIniSpace(data[nameStart]))
                ++nameStart;
            while (nameEnd > nameStart && isIniSpace(data[nameEnd - 1]))
                --nameEnd;
            const std::string raw = data.substr(nameStart, nameEnd - nameStart);
            const std::u16string rawText(raw.begin(), raw.end());
            // The undecoded name is compared: "[%47eneral]" would decode to "General" but is not
            // taken for it. Names other than General must match in case.
            if (equalsAscii(rawText, "general", true))
                inWanted = wantGeneral;
            else
                inWanted = !wantGeneral && !equalsAscii(rawText, "%general", true)
                    && unescapedKey(data, nameStart, nameEnd)
                        == std::u16string(section.begin(), section.end());
            continue;
        }
        if (equals == std::string::npos || !inWanted)
            continue;
        std::size_t keyEnd = equals;
        while (keyEnd > start && (data[keyEnd - 1] == ' ' || data[keyEnd - 1] == '\t'))
            --keyEnd;
        if (unescapedKey(data, start, keyEnd) != std::u16string(key.begin(), key.end()))
            continue;
        if (present)
            *present = true;
        bool isList = false;
        const std::u16string value = unescapedValue(data, equals + 1, start + length, isList);
        found = isList ? std::nullopt : plainText(value);
    }
    return found;
}

// Accepts one optional sign and ASCII decimal digits, with blanks around them trimmed. Empty text,
// a lone sign or any other character gives no value.
std::optional<std::int32_t> iniNumber(const std::u16string &text)
{
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && isTrimmedSpace(text[first]))
        ++first;
    while (last > first && isTrimmedSpace(text[last - 1]))
        --last;
    if (first == last)
        return std::nullopt;
    bool negative = false;
    if (text[first] == u'+' || text[first] == u'-') {
        negative = text[first] == u'-';
        ++first;
    }
    if (first == last)
        return std::nullopt;
    long long value = 0;
    for (std::size_t i = first; i < last; ++i) {
        if (text[i] < u'0' || text[i] > u'9')
            return std::nullopt;
        value = value * 10 + (text[i] - u'0');
        // The limit is 2147483648, one above INT32_MAX, so that the digits of INT32_MIN pass
        // before their sign is applied. Leaving early also keeps a long run of digits from
        // overflowing value.
        if (value > 1LL + INT32_MAX)
            return std::nullopt;
    }
    if (negative)
        value = -value;
    // Now the sign counts: "-2147483648" passes, "2147483648" does not.
    if (value < INT32_MIN || value > INT32_MAX)
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

} // namespace verprobe
