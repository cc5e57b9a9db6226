/* The floor of `keravon --simulated info`: a plain C program that binds the same library with dlopen, makes
 * the same two calls and prints the same lines. bench/cli_startup.sh times the two side by side. */
#include "device/KrvW32.h"

#include <dlfcn.h>
#include <stdio.h>

typedef int32_t (*ReadProductId)(uint32_t*);
typedef int32_t (*ReadConfig)(uint32_t, int32_t, KeyConfig*);

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: cli-info LIBRARY\n");
        return 10;
    }
    void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        fprintf(stderr, "%s\n", dlerror());
        return 14;
    }
    ReadProductId readProductId = (ReadProductId)dlsym(library, "KrvReadProductId");
    ReadConfig readConfig = (ReadConfig)dlsym(library, "KrvReadConfig");
    uint32_t productId = 0;
    KeyConfig c;
    if (!readProductId || !readConfig || readProductId(&productId) != 0 || readConfig(productId, 0, &c) != 0)
        return 1;
    printf("model:            %u\nserial:           %u\nproduct ID:       %u\nsoftware version: %u.%02u\n"
           "hardware version: %u.%02u\nmemory:           %u words\ncounters:         %u\nkey slots:        %u\n"
           "library:          %s\nsimulated:        true\n",
           c.TypeCode, c.SerialNumber, productId, c.SoftwareVersion >> 16, c.SoftwareVersion & 0xFFFF,
           c.HardwareVersion >> 16, c.HardwareVersion & 0xFFFF, c.MemorySize, c.CounterCount, c.KeySlotCount, argv[1]);
    return 0;
}
