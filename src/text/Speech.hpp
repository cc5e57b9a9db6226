// Saying a text in a language where no toolkit is linked (the command line, and the libraries it shares with
// the windows): the same catalogues the windows load (translations/*.ts, compiled by lrelease and carried inside
// the program), read here without Qt. A text is marked for the catalogues with KRV_TEXT (text/Marked.hpp) and
// said by its context and English words; the command line's own lines are in the context "keravon", with
// their values as %1, %2, … Without a language spoken, or for a text its catalogue does not translate, the
// English words are said.
#pragma once

#include "text/Marked.hpp"

#include <cstddef>
#include <initializer_list>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace text {

// A compiled catalogue (.qm) as read: each translation by its context and English words.
class Catalogue {
public:
    // Nothing when `qm` is no compiled catalogue, or a damaged one.
    static std::optional<Catalogue> read(std::span<const unsigned char> qm);
    // The translation, or nothing when the catalogue has none.
    const std::string* find(std::string_view context, std::string_view english) const;
    std::size_t size() const { return m_texts.size(); }

private:
    std::map<std::string, std::string, std::less<>> m_texts; // by context, '\x04', English words
};

// The catalogues the build put into the program, in the order of KRV_LANGUAGES.
struct Compiled {
    const char* code;          // "de"
    const unsigned char* data; // the compiled catalogue (.qm)
    std::size_t size;
};
std::span<const Compiled> compiledCatalogues();

// The language spoken from now on: "en", or a catalogue's code (false, and English, for any other). Set
// before the threads that say texts start.
bool speak(std::string_view code);
// A catalogue of one's own spoken from now on (a language under test).
void speakFrom(Catalogue catalogue);

// `english` of `context` in the language spoken.
std::string said(std::string_view context, const char* english);
// A line of the command line's own ("keravon"), marked where it is written with KRV_TEXT("keravon", …), in
// the language spoken, with `values` put in for %1, %2, … (a value is put in as it is, never read again).
std::string say(const char* english, std::initializer_list<std::string_view> values = {});

} // namespace text
