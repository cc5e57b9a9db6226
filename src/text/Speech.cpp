// A compiled catalogue read as Qt writes it (lrelease keeps every text's context and English words beside its
// translation), and the language the program speaks.
#include "text/Speech.hpp"

#include <algorithm>
#include <array>
#include <cstdint>

namespace text {

namespace {

constexpr std::array<unsigned char, 16> kMagic = {0x3c, 0xb8, 0x64, 0x18, 0xca, 0xef, 0x9c, 0x95,
                                                  0xcd, 0x21, 0x1c, 0xbf, 0x60, 0xa1, 0xbd, 0xdd};
constexpr unsigned char kMessagesBlock = 0x69;
// The parts of a message.
enum Tag : unsigned char {
    kEnd = 1,
    kSourceText16 = 2,
    kTranslation = 3,
    kContext16 = 4,
    kObsolete1 = 5,
    kSourceText = 6,
    kContext = 7,
    kComment = 8,
    kObsolete2 = 9,
};

class Reader {
public:
    explicit Reader(std::span<const unsigned char> bytes) : m_bytes(bytes) {}
    bool left(std::size_t n) const { return m_bytes.size() - m_at >= n; }
    bool atEnd() const { return m_at == m_bytes.size(); }
    unsigned char byte() { return m_bytes[m_at++]; }
    uint32_t word()
    {
        uint32_t w = 0;
        for (int i = 0; i < 4; ++i)
            w = (w << 8) | m_bytes[m_at++];
        return w;
    }
    std::span<const unsigned char> take(std::size_t n)
    {
        const std::span<const unsigned char> part = m_bytes.subspan(m_at, n);
        m_at += n;
        return part;
    }

private:
    std::span<const unsigned char> m_bytes;
    std::size_t m_at = 0;
};

// UTF-16, big-endian, as UTF-8; nothing when it is not whole.
std::optional<std::string> utf8(std::span<const unsigned char> utf16)
{
    if (utf16.size() % 2 != 0)
        return std::nullopt;
    std::string out;
    for (std::size_t i = 0; i < utf16.size(); i += 2) {
        uint32_t c = (uint32_t{utf16[i]} << 8) | utf16[i + 1];
        if (c >= 0xD800 && c < 0xDC00) {
            if (i + 3 >= utf16.size())
                return std::nullopt;
            const uint32_t low = (uint32_t{utf16[i + 2]} << 8) | utf16[i + 3];
            if (low < 0xDC00 || low >= 0xE000)
                return std::nullopt;
            c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
            i += 2;
        } else if (c >= 0xDC00 && c < 0xE000) {
            return std::nullopt;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

struct Spoken {
    std::optional<Catalogue> catalogue;
};

Spoken& spoken()
{
    static Spoken s;
    return s;
}

} // namespace

std::optional<Catalogue> Catalogue::read(std::span<const unsigned char> qm)
{
    if (qm.size() < kMagic.size() || !std::equal(kMagic.begin(), kMagic.end(), qm.begin()))
        return std::nullopt;
    Reader blocks(qm.subspan(kMagic.size()));
    std::span<const unsigned char> messages;
    while (blocks.left(5)) {
        const unsigned char tag = blocks.byte();
        const uint32_t length = blocks.word();
        if (!blocks.left(length))
            return std::nullopt;
        const std::span<const unsigned char> block = blocks.take(length);
        if (tag == kMessagesBlock)
            messages = block;
    }
    if (!blocks.atEnd())
        return std::nullopt;
    Catalogue c;
    Reader r(messages);
    std::string context, source;
    std::optional<std::string> translation;
    while (!r.atEnd()) {
        const unsigned char tag = r.byte();
        if (tag == kEnd) {
            if (translation && !translation->empty())
                c.m_texts[context + '\x04' + source] = *translation;
            context.clear();
            source.clear();
            translation.reset();
            continue;
        }
        if (tag == kObsolete1 || tag == kObsolete2) {
            if (!r.left(4))
                return std::nullopt;
            r.word();
            continue;
        }
        if (tag != kTranslation && tag != kSourceText && tag != kContext && tag != kComment)
            return std::nullopt; // a part this reader does not know: not a catalogue it can trust
        if (!r.left(4))
            return std::nullopt;
        const uint32_t length = r.word();
        if (tag == kTranslation && length == 0xFFFFFFFFu)
            continue; // no translation
        if (!r.left(length))
            return std::nullopt;
        const std::span<const unsigned char> part = r.take(length);
        if (tag == kTranslation) {
            translation = utf8(part);
            if (!translation)
                return std::nullopt;
        } else if (tag == kSourceText) {
            source.assign(part.begin(), part.end());
        } else if (tag == kContext) {
            context.assign(part.begin(), part.end());
        }
    }
    return c;
}

const std::string* Catalogue::find(std::string_view context, std::string_view english) const
{
    std::string key(context);
    key += '\x04';
    key += english;
    const auto t = m_texts.find(key);
    return t == m_texts.end() ? nullptr : &t->second;
}

bool speak(std::string_view code)
{
    spoken().catalogue.reset();
    if (code == "en")
        return true;
    for (const Compiled& c : compiledCatalogues()) {
        if (code == c.code) {
            spoken().catalogue = Catalogue::read({c.data, c.size});
            return spoken().catalogue.has_value();
        }
    }
    return false;
}

void speakFrom(Catalogue catalogue)
{
    spoken().catalogue = std::move(catalogue);
}

std::string said(std::string_view context, const char* english)
{
    if (const std::optional<Catalogue>& c = spoken().catalogue) {
        if (const std::string* t = c->find(context, english))
            return *t;
    }
    return english;
}

std::string say(const char* english, std::initializer_list<std::string_view> values)
{
    const std::string pattern = said("keravon", english);
    std::string out;
    out.reserve(pattern.size());
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char next = i + 1 < pattern.size() ? pattern[i + 1] : '\0';
        if (pattern[i] == '%' && next >= '1' && next <= '9' && static_cast<std::size_t>(next - '1') < values.size()) {
            out += *(values.begin() + (next - '1'));
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

} // namespace text
