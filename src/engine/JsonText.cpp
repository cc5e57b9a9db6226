// A JSON reader built on nlohmann's SAX interface: it builds the same tree as json::parse, and keeps the path
// to where it is, so that an error can say which member it met.
#include "engine/JsonText.hpp"

#include <vector>

namespace jsontext {

namespace {

using nlohmann::json;

// The check takes the implicit special members for throwing ones; none of them can throw here.
class Builder final : public nlohmann::json_sax<json> { // NOLINT(bugprone-exception-escape)
public:
    json root;
    size_t errorAt = 0;
    bool outOfRange = false;
    std::string duplicate; // the path of a member given twice

    bool null() override { return put(nullptr); }
    bool boolean(bool v) override { return put(v); }
    bool number_integer(number_integer_t v) override { return put(v); }
    bool number_unsigned(number_unsigned_t v) override { return put(v); }
    bool number_float(number_float_t v, const string_t&) override { return put(v); }
    bool string(string_t& v) override { return put(v); }
    bool binary(binary_t& v) override { return put(json::binary(v)); }
    bool start_object(std::size_t) override { return open(json::object()); }
    bool key(string_t& k) override
    {
        // A member given twice is refused: with "the last one wins" a file could say two things at once.
        const bool twice = m_levels.back().value->contains(k);
        m_levels.back().key = k;
        if (twice)
            duplicate = path();
        return !twice;
    }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(json::array()); }
    bool end_array() override { return close(); }
    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& e) override
    {
        errorAt = position;
        outOfRange = e.id == 406; // a number that does not fit a double
        return false;
    }

    // Where the value being read stands: "words[2]", "memory.words[0]", "productId".
    std::string path() const
    {
        std::string text;
        for (size_t i = 0; i < m_levels.size(); ++i) {
            const Level& l = m_levels[i];
            if (l.value->is_object()) {
                text += (text.empty() ? "" : ".") + l.key;
            } else {
                const size_t index = l.value->size() - (i + 1 < m_levels.size() ? 1 : 0);
                text += "[" + std::to_string(index) + "]";
            }
        }
        return text.empty() ? "the value" : text;
    }

private:
    struct Level {
        json* value;
        std::string key;
    };
    std::vector<Level> m_levels;

    json* place(json value)
    {
        if (m_levels.empty()) {
            root = std::move(value);
            return &root;
        }
        Level& top = m_levels.back();
        if (top.value->is_array()) {
            top.value->push_back(std::move(value));
            return &top.value->back();
        }
        json& slot = (*top.value)[top.key];
        slot = std::move(value);
        return &slot;
    }
    bool put(json value)
    {
        place(std::move(value));
        return true;
    }
    bool open(json container)
    {
        m_levels.push_back({place(std::move(container)), {}});
        return true;
    }
    bool close()
    {
        m_levels.pop_back();
        return true;
    }
};

size_t lineOf(std::string_view text, size_t position)
{
    size_t line = 1;
    for (size_t i = 0; i + 1 < position && i < text.size(); ++i)
        line += text[i] == '\n';
    return line;
}

} // namespace

Parsed parse(std::string_view text)
{
    // The parser takes a NUL for the end of the text: whatever follows one would go unread.
    if (const size_t nul = text.find('\0'); nul != std::string_view::npos)
        return {std::nullopt, "line " + std::to_string(lineOf(text, nul + 1)) + ": a NUL character, not valid JSON"};
    Builder builder;
    bool ok = false;
    try {
        ok = json::sax_parse(text, &builder);
    } catch (const json::exception&) {
        ok = false; // the SAX interface reports its errors; nothing else may come through
    }
    if (ok)
        return {std::move(builder.root), {}};
    if (!builder.duplicate.empty())
        return {std::nullopt, "the member " + builder.duplicate + " is given twice"};
    const std::string line = "line " + std::to_string(lineOf(text, builder.errorAt)) + ": ";
    if (builder.outOfRange)
        return {std::nullopt,
                line + builder.path() + " is a number out of every range (a key takes no value over 4294967295)"};
    return {std::nullopt, line + "not valid JSON"};
}

} // namespace jsontext
