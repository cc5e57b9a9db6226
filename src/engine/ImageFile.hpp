// The file forms of a memory or counter image, shared by the window's Export/Import and keravon: JSON, a hex
// dump and CSV. All three hold the same image and read back to it; a file that is not one of them is named
// with its line and problem, and never quoted (a value may be secret).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace imagefile {

enum class Kind { Memory, Counters };
enum class Format { Json, Hex, Csv };

struct Image {
    Kind kind = Kind::Memory;
    std::optional<uint32_t> serial; // the key it was read from; an image without one fits any key
    std::optional<uint32_t> productId;
    std::vector<uint32_t> values; // words from address 0, or counters from counter 0
};

// "json", "hex", "csv".
std::optional<Format> formatFromName(std::string_view name);
const char* formatName(Format format);
// The format a file's name ends with (.json, .hex, .csv), if any.
std::optional<Format> formatOfName(std::string_view fileName);
// The format a file's name ends with; else the one its text looks like (the hex form's marker line, the CSV
// form's header); else, and for a file yet to be written (no text), JSON.
Format guessFormat(std::string_view fileName, std::string_view text);

// The most values an image of the kind holds (256 words, 64 counters).
uint32_t capacity(Kind kind);

std::string encode(const Image& image, Format format);

struct Decoded {
    std::optional<Image> image;
    std::string error; // "line 3: ..." when image is empty
};
Decoded decode(std::string_view text, Format format, Kind kind);

// Reads an image file's text (a regular file of at most 1 MiB); returns an error text naming the file, or "".
std::string loadText(const std::string& path, std::string& text);
// Saves the text at `path`; returns an error text naming the file, or "". A regular file (or a new name) gets
// the text beside it, flushed and renamed over it, so that a failed export leaves the old file whole; an
// existing file keeps its mode, and one that belongs to another user is refused. A name that is not a
// regular file (a device, a FIFO, a link such as /dev/stdout) is written in place, never replaced. A new
// file gets the mode the umask leaves.
std::string saveText(const std::string& path, const std::string& text);

} // namespace imagefile
