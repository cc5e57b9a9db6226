/* The device library's header is plain C: this file must compile as C and see the eight-word record. */
#include "device/KrvW32.h"

int main(void)
{
    KeyConfig config;
    int32_t (*lookup)(uint32_t*) = KrvReadProductId;
    (void)lookup;
    return sizeof config == 8 * sizeof(uint32_t) ? 0 : 1;
}
