// A compiled catalogue read as Qt writes it (lrelease keeps every text's context and English words beside its
// translation), and the language the program speaks.
#include "text/Speech.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <memory>
#include <mutex>
#include <vector>

namespace text {

namespace {

constexpr std::array<unsigned char, 16> kMagic = {0x3c, 0xb8, 0x64, 0x18, 0xca, 0xef, 0x9c, 0x95,
                                                  0xcd, 0x21, 0x1c, 0xbf, 0x60, 0xa1, 0xbd, 0xdd};
constexpr unsigned char kMessagesBlock = 0x69;
// The parts of a message.
enum Tag : unsigned char {
    End = 1,
    SourceText16 = 2,
    Translation = 3,
    Context16 = 4,
    Obsolete1 = 5,
    SourceText = 6,
    Context = 7,
    Comment = 8,
    Obsolete2 = 9,
};

class Reader {
public:
    explicit Reader(std::span<const unsigned char> bytes) : m_bytes(bytes) {}
    bool left(std::size_t n) const { return m_bytes.size() - m_at >= n; }
    bool atEnd() const { return m_at == m_bytes.size(); }
    std::size_t at() const { return m_at; }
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
    out.reserve(utf16.size());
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

// The catalogue spoken, taken whole by each reader: a language changed meanwhile does not change a text half
// said.
struct Spoken {
    std::mutex lock;
    std::shared_ptr<const Catalogue> catalogue;
    std::string code = "en";
    std::shared_ptr<const Catalogue> get()
    {
        const std::lock_guard held(lock);
        return catalogue;
    }
    std::string language()
    {
        const std::lock_guard held(lock);
        return code;
    }
    void set(std::shared_ptr<const Catalogue> next, std::string_view language)
    {
        const std::lock_guard held(lock);
        catalogue = std::move(next);
        code = language;
    }
};

Spoken& spoken()
{
    static Spoken s;
    return s;
}

// The messages' block of a compiled catalogue; nothing when `qm` is none, or its blocks do not add up.
std::optional<std::span<const unsigned char>> messagesBlock(std::span<const unsigned char> qm)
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
    return messages;
}

// A message's parts as they stand in the catalogue's bytes.
struct Message {
    std::string_view context, source;
    std::span<const unsigned char> translation; // UTF-16
};

std::string_view asText(std::span<const unsigned char> part)
{
    return {reinterpret_cast<const char*>(part.data()), part.size()};
}

// One part of a message (`tag` read already) into `m`; false for a part this reader does not know or one cut
// short: not a catalogue it can trust.
bool readPart(Reader& r, unsigned char tag, Message& m)
{
    if (tag == Obsolete1 || tag == Obsolete2) {
        if (!r.left(4))
            return false;
        r.word();
        return true;
    }
    if ((tag != Translation && tag != SourceText && tag != Context && tag != Comment) || !r.left(4))
        return false;
    const uint32_t length = r.word();
    if (tag == Translation && length == 0xFFFFFFFFu)
        return true; // no translation
    if (!r.left(length))
        return false;
    const std::span<const unsigned char> part = r.take(length);
    if (tag == Translation) {
        m.translation = part;
        return part.size() % 2 == 0;
    }
    if (tag == SourceText)
        m.source = asText(part);
    else if (tag == Context)
        m.context = asText(part);
    return true;
}

} // namespace

std::optional<Catalogue> Catalogue::read(std::span<const unsigned char> qm)
{
    const std::optional<std::span<const unsigned char>> messages = messagesBlock(qm);
    if (!messages)
        return std::nullopt;
    Catalogue c;
    Reader r(*messages);
    Message m;
    std::size_t start = 0; // where the message being read begins
    while (!r.atEnd()) {
        const unsigned char tag = r.byte();
        if (tag == End) {
            if (!m.translation.empty()) {
                ++c.m_translated;
                auto known = std::find(c.m_contexts.begin(), c.m_contexts.end(), m.context);
                if (known == c.m_contexts.end()) {
                    c.m_contexts.emplace_back(m.context);
                    c.m_starts.emplace_back();
                    known = std::prev(c.m_contexts.end());
                }
                c.m_starts[static_cast<std::size_t>(known - c.m_contexts.begin())].push_back(start);
            }
            m = Message{};
            start = r.at();
        } else if (!readPart(r, tag, m)) {
            return std::nullopt;
        }
    }
    c.m_messages.assign(messages->begin(), messages->end());
    c.m_index = std::shared_ptr<Index[]>(new Index[c.m_contexts.size()]);
    return c;
}

const std::string* Catalogue::find(std::string_view context, std::string_view english) const
{
    const auto known = std::find(m_contexts.begin(), m_contexts.end(), context);
    if (!m_index || known == m_contexts.end())
        return nullptr;
    const auto which = static_cast<std::size_t>(known - m_contexts.begin());
    Index& index = m_index[static_cast<std::ptrdiff_t>(which)];
    std::call_once(index.made, [this, &index, which] {
        // Only this context's messages, where reading the catalogue found them (and checked them).
        for (const std::size_t start : m_starts[which]) {
            Reader r(std::span<const unsigned char>(m_messages).subspan(start));
            Message m;
            for (unsigned char tag = r.byte(); tag != End; tag = r.byte())
                readPart(r, tag, m);
            if (std::optional<std::string> words = utf8(m.translation))
                index.texts.insert_or_assign(std::string(m.source), std::move(*words));
        }
    });
    const auto t = index.texts.find(english);
    return t == index.texts.end() ? nullptr : &t->second;
}

std::string filled(const std::string& pattern, const std::vector<std::string>& values)
{
    std::string out;
    out.reserve(pattern.size());
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char next = i + 1 < pattern.size() ? pattern[i + 1] : '\0';
        if (pattern[i] == '%' && next >= '1' && next <= '9' && static_cast<std::size_t>(next - '1') < values.size()) {
            out += values[static_cast<std::size_t>(next - '1')];
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

std::vector<std::string> languages()
{
    std::vector<std::string> codes{"en"};
    for (const Compiled& c : compiledCatalogues())
        codes.emplace_back(c.code);
    return codes;
}

bool speak(std::string_view code)
{
    if (code == "en") {
        spoken().set(nullptr, "en");
        return true;
    }
    for (const Compiled& c : compiledCatalogues()) {
        if (code == c.code) {
            std::optional<Catalogue> read = Catalogue::read({c.data, c.size});
            spoken().set(read ? std::make_shared<const Catalogue>(std::move(*read)) : nullptr, read ? code : "en");
            return read.has_value();
        }
    }
    spoken().set(nullptr, "en");
    return false;
}

void speakFrom(Catalogue catalogue, std::string_view code)
{
    spoken().set(std::make_shared<const Catalogue>(std::move(catalogue)), code);
}

std::string language()
{
    return spoken().language();
}

std::string languageOf(std::string_view asked, const char* environment)
{
    const std::vector<std::string> codes = languages();
    // "de", "de_DE.UTF-8", "de-AT": the language is what stands before the country.
    const auto known = [&codes](std::string_view name) -> std::optional<std::string> {
        const std::string_view lang = name.substr(0, name.find_first_of("_-.@"));
        if (std::find(codes.begin(), codes.end(), lang) != codes.end())
            return std::string(lang);
        return std::nullopt;
    };
    if (!asked.empty())
        return known(asked).value_or("en");
    if (environment && *environment)
        return known(environment).value_or("en");
    return "en";
}

std::string said(std::string_view context, const char* english)
{
    if (const std::shared_ptr<const Catalogue> c = spoken().get()) {
        if (const std::string* t = c->find(context, english))
            return *t;
    }
    return english;
}

std::string say(const char* english, std::initializer_list<std::string_view> values)
{
    return filled(said("keravon", english), std::vector<std::string>(values.begin(), values.end()));
}

Line::Line(std::string datum)
{
    m_parts.push_back(Part{nullptr, std::move(datum), {}, {}});
}

Line::Line(const char* pattern, std::vector<Line> values)
{
    m_parts.push_back(Part{"keravon", pattern, std::move(values), {}});
}

Line Line::word(const char* context, const char* word)
{
    Line l;
    l.m_parts.push_back(Part{context, word, {}, {}});
    return l;
}

Line Line::made(std::function<std::string(bool inEnglish)> make)
{
    Line l;
    l.m_parts.push_back(Part{nullptr, {}, {}, std::move(make)});
    return l;
}

Line& Line::operator+=(Line next)
{
    m_parts.insert(m_parts.end(), std::make_move_iterator(next.m_parts.begin()),
                   std::make_move_iterator(next.m_parts.end()));
    return *this;
}

bool Line::saidWhole() const
{
    const std::shared_ptr<const Catalogue> c = spoken().get();
    if (!c)
        return true; // English
    return std::all_of(m_parts.begin(), m_parts.end(), [&c](const Part& p) {
        return (!p.context || c->find(p.context, p.text) != nullptr) &&
               std::all_of(p.values.begin(), p.values.end(), [](const Line& v) { return v.saidWhole(); });
    });
}

std::string Line::english() const
{
    return joined(true);
}

std::string Line::said() const
{
    return joined(false);
}

std::string Line::joined(bool inEnglish) const
{
    std::string out;
    for (const Part& p : m_parts) {
        if (p.make) {
            out += p.make(inEnglish);
            continue;
        }
        if (!p.context) {
            out += p.text;
            continue;
        }
        std::vector<std::string> values;
        for (const Line& v : p.values)
            values.push_back(inEnglish ? v.english() : v.said());
        out += filled(inEnglish ? p.text : text::said(p.context, p.text.c_str()), values);
    }
    return out;
}

Line listed(std::vector<Line> items)
{
    if (items.empty())
        return {};
    Line all = std::move(items.front());
    for (size_t i = 1; i < items.size(); ++i)
        all = i + 1 == items.size() ? Line(KRV_TEXT("keravon", "%1 and %2"), {std::move(all), std::move(items[i])})
                                    : Line(KRV_TEXT("keravon", "%1, %2"), {std::move(all), std::move(items[i])});
    return all;
}

} // namespace text
