// A strict UTF-8 decoder that keeps what it cannot decode, and its inverse.
#include "cli/Arguments.h"

#include "basics/Text.h"

namespace tesselo::cli {
namespace {

constexpr char16_t kEscape = 0xDC00;  // lone low surrogates 0xDC80-0xDCFF carry raw bytes

// The length of the valid UTF-8 sequence at `at` and its code point; 0 when it is not one.
int sequence(std::string_view s, std::size_t at, char32_t& point) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char lead = byte(at);
    int length = lead < 0x80                   ? 1
                 : lead >= 0xC2 && lead < 0xE0 ? 2
                 : lead >= 0xE0 && lead < 0xF0 ? 3
                 : lead >= 0xF0 && lead < 0xF5 ? 4
                                               : 0;
    if (length == 0 || at + length > s.size()) return 0;
    point = length == 1 ? lead : lead & (0xFF >> (length + 1));
    for (int k = 1; k < length; ++k) {
        if ((byte(at + k) & 0xC0) != 0x80) return 0;
        point = (point << 6) | (byte(at + k) & 0x3F);
    }
    // Overlong forms, surrogates and points past Unicode are not UTF-8.
    const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (point < least[length] || (point >= 0xD800 && point < 0xE000) || point > 0x10FFFF) return 0;
    return length;
}

}  // namespace

QString decodeArgument(std::string_view bytes) {
    QString out;
    for (std::size_t at = 0; at < bytes.size();) {
        char32_t point = 0;
        const int length = sequence(bytes, at, point);
        if (length == 0) {
            out += QChar(static_cast<char16_t>(kEscape + static_cast<unsigned char>(bytes[at])));
            ++at;
            continue;
        }
        out += QString::fromUcs4(&point, 1);
        at += static_cast<std::size_t>(length);
    }
    return out;
}

std::string encodeArgument(const QString& argument) {
    std::string out;
    for (qsizetype k = 0; k < argument.size(); ++k) {
        const char16_t unit = argument[k].unicode();
        if (QChar::isHighSurrogate(unit) && k + 1 < argument.size() &&
            QChar::isLowSurrogate(argument[k + 1].unicode())) {
            appendUtf8(out, QChar::surrogateToUcs4(unit, argument[++k].unicode()));
        } else if (unit >= kEscape + 0x80 && unit <= kEscape + 0xFF) {
            out += static_cast<char>(unit - kEscape);
        } else {
            appendUtf8(out, unit);
        }
    }
    return out;
}

QStringList argumentsOf(int argc, char** argv) {
    QStringList out;
    for (int k = 1; k < argc; ++k) out.push_back(decodeArgument(argv[k]));
    return out;
}

}  // namespace tesselo::cli
