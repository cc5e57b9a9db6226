// libFuzzer target: the memory and counter image files in their three forms never crash the reader, and
// whatever is read is written back and read again to the same image. The first byte picks the form and kind.
#include "engine/ImageFile.hpp"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const auto format = static_cast<imagefile::Format>(data[0] % 3);
    const imagefile::Kind kind = data[0] & 4 ? imagefile::Kind::Counters : imagefile::Kind::Memory;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    const imagefile::Decoded d = imagefile::decode(text, format, kind);
    if (!d.image) {
        if (d.error.empty())
            std::abort(); // a refusal always says why
        return 0;
    }
    const imagefile::Decoded again = imagefile::decode(imagefile::encode(*d.image, format), format, kind);
    if (!again.image || again.image->values != d.image->values || again.image->serial != d.image->serial ||
        again.image->productId != d.image->productId)
        std::abort();
    return 0;
}
