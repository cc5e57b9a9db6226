// libFuzzer target: an update file or a receipt, as it comes from a customer's mail, never crashes the readers
// that read it before any MAC is checked, a refusal always says why, and what is read writes out again as a
// file that reads the same.
#include "update/FieldUpdate.hpp"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const update::DecodedUpdate u = update::decodeUpdate(text);
    if (u.update.has_value() == !u.error.empty())
        std::abort();
    if (u.update) {
        const update::DecodedUpdate again = update::decodeUpdate(update::encode(*u.update));
        if (!again.update || update::canonicalText(*again.update) != update::canonicalText(*u.update))
            std::abort();
    }
    const update::DecodedReceipt r = update::decodeReceipt(text);
    if (r.receipt.has_value() == !r.error.empty())
        std::abort();
    if (r.receipt) {
        const update::DecodedReceipt again = update::decodeReceipt(update::encode(*r.receipt));
        if (!again.receipt || update::canonicalText(*again.receipt) != update::canonicalText(*r.receipt))
            std::abort();
    }
    return 0;
}
