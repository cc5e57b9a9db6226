// Saying a text in a language where no toolkit is linked (the command line, and the libraries it shares with
// the windows): the same catalogues the windows load (translations/*.ts, compiled by lrelease and carried inside
// the program), read here without Qt. A text is marked for the catalogues with KRV_TEXT (text/Marked.hpp) and
// said by its context and English words; the command line's own lines are in the context "keravon", with
// their values as %1, %2, … Without a language spoken, or for a text its catalogue does not translate, the
// English words are said.
#pragma once

#include "text/Marked.hpp"

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace text {

// A compiled catalogue (.qm) as read: each translation by its context and English words. Its parts are checked
// when it is read; a context's translations are indexed at the first look into that context (a program pays
// only for the contexts it says texts of, and nothing for one without translations).
class Catalogue {
public:
    // Nothing when `qm` is no compiled catalogue, or a damaged one.
    static std::optional<Catalogue> read(std::span<const unsigned char> qm);
    // The translation, or nothing when the catalogue has none. Any thread.
    const std::string* find(std::string_view context, std::string_view english) const;
    // How many texts it translates.
    std::size_t size() const { return m_translated; }

private:
    struct Index {
        std::once_flag made;
        std::map<std::string, std::string, std::less<>> texts; // by English words
    };
    std::vector<unsigned char> m_messages;          // the catalogue's messages, as compiled
    std::vector<std::string> m_contexts;            // those with a translation
    std::vector<std::vector<std::size_t>> m_starts; // for each of them, where its translated messages begin
    std::size_t m_translated = 0;
    std::shared_ptr<Index[]> m_index; // one for each of m_contexts
};

// The catalogues the build put into the program, in the order of KRV_LANGUAGES.
struct Compiled {
    const char* code;          // "de"
    const unsigned char* data; // the compiled catalogue (.qm)
    std::size_t size;
};
std::span<const Compiled> compiledCatalogues();

// The codes of the languages the programs speak: English first, then the catalogues' ("en", "de").
std::vector<std::string> languages();
// The language spoken from now on: "en", or a catalogue's code (false, and English, for any other). Any
// thread may say texts meanwhile.
bool speak(std::string_view code);
// A catalogue of one's own spoken from now on (a language under test), as the language `code`.
void speakFrom(Catalogue catalogue, std::string_view code = "x-test");
// The code of the language spoken ("en" when none was asked for).
std::string language();
// The language of `languages()` that `asked` names ("de", "de_DE.UTF-8"), else the one the environment's
// `environment` (LC_ALL's, LANG's) names, else English.
std::string languageOf(std::string_view asked, const char* environment);

// `pattern` with `values` put in for %1, %2, … (a value is put in as it is, never read again).
std::string filled(const std::string& pattern, const std::vector<std::string>& values);
// `english` of `context` in the language spoken.
std::string said(std::string_view context, const char* english);
// A line of the command line's own ("keravon"), marked where it is written with KRV_TEXT("keravon", …), in
// the language spoken, with `values` put in for %1, %2, … (a value is put in as it is, never read again).
std::string say(const char* english, std::initializer_list<std::string_view> values = {});

// A line made now and said later: in English where it is kept (a record, a log, JSON), in the language spoken
// where a person reads it. A marked pattern of the command line's own ("keravon") with its values, each a
// datum said as it is, a word of another context (a step's label), or a line of its own; lines follow one
// another when added.
class Line {
public:
    Line() = default;
    // A datum: said as it is in every language (a serial, a file's name, what a library answered).
    explicit Line(std::string datum);
    // `pattern`, marked with KRV_TEXT("keravon", …), with `values` for %1, %2, …
    Line(const char* pattern, std::vector<Line> values);
    // The English `word` of `context` (marked there), said as that context says it.
    static Line word(const char* context, const char* word);
    // Words made by `make`: in English when it is given true, else in the language spoken (a label made of
    // several marked words).
    static Line made(std::function<std::string(bool inEnglish)> make);

    std::string english() const;
    std::string said() const;
    // Whether the language spoken says every word of it (English always does); a datum counts as said.
    bool saidWhole() const;
    bool empty() const { return m_parts.empty(); }
    void clear() { m_parts.clear(); }
    Line& operator+=(Line next);

private:
    struct Part {
        const char* context = nullptr; // nullptr: `text` is a datum (or `make` makes the words)
        std::string text;              // the datum, or the English pattern or word
        std::vector<Line> values;
        std::function<std::string(bool inEnglish)> make;
    };
    std::string joined(bool inEnglish) const;
    std::vector<Part> m_parts;
};

// Lines in a sentence: "a", "a and b", "a, b and c".
Line listed(std::vector<Line> items);

} // namespace text
