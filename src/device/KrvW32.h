/*
 * The key maker's device library as the tool calls it: nine operations on the attached key and its
 * configuration record. Every operation returns 0 on success or an error code (1 key not found, 2 port busy,
 * 3 port open error, 4 port not found, 7 not supported by the model, 8 parameter invalid); outputs are valid
 * only after 0. Any library that exports these functions under these names can stand in for ours.
 */
#ifndef KRVW32_H
#define KRVW32_H

#include <stdint.h>

#if defined(_WIN32)
#define KRV_CALL __stdcall
#if defined(KRV_BUILDING_LIBRARY)
#define KRV_API /* the library's .def file names its exports, undecorated */
#else
#define KRV_API __declspec(dllimport)
#endif
#else
#define KRV_CALL
#define KRV_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef struct KeyConfig {
    uint32_t TypeCode;        /* model: 1 has no data memory or counters; 2, 3 and 4 have both */
    uint32_t Reserved;        /* filled by the library, never read */
    uint32_t SoftwareVersion; /* major in the high 16 bits, minor in the low 16 bits */
    uint32_t HardwareVersion; /* same layout; the high half also names the key family */
    uint32_t SerialNumber;
    uint32_t MemorySize;   /* data memory in 32-bit words */
    uint32_t CounterCount; /* number of 32-bit counters */
    uint32_t KeySlotCount; /* number of 128-bit key slots */
} KeyConfig;

/* Finds the attached key and returns its product ID, which names the key in every later call. */
KRV_API int32_t KRV_CALL KrvReadProductId(uint32_t* productId);
/* Reads the configuration record; the selector is always 0. */
KRV_API int32_t KRV_CALL KrvReadConfig(uint32_t productId, int32_t selector, KeyConfig* config);
/* Reads or writes `count` words of data memory starting at word `address`; the tool always moves 16. */
KRV_API int32_t KRV_CALL KrvReadData(uint32_t productId, int32_t address, int32_t count, uint32_t* words);
KRV_API int32_t KRV_CALL KrvWriteData(uint32_t productId, int32_t address, int32_t count, const uint32_t* words);
KRV_API int32_t KRV_CALL KrvReadCounter(uint32_t productId, int32_t counter, uint32_t* value);
KRV_API int32_t KRV_CALL KrvWriteCounter(uint32_t productId, int32_t counter, uint32_t value);
/* Gives the key a new product ID from 0 to 65535; the old ID finds nothing afterwards. */
KRV_API int32_t KRV_CALL KrvWriteProductId(uint32_t productId, uint32_t newProductId);
/* Stores a 128-bit key, word 0 first, in a key slot. */
KRV_API int32_t KRV_CALL KrvWriteKey(uint32_t productId, int32_t slot, const uint32_t* key);
/* Encrypts (direction 0) or decrypts (direction 1) `blockCount` 64-bit blocks of two words each in place,
   with the key held in `slot`. */
KRV_API int32_t KRV_CALL KrvCryptLock(uint32_t productId, int32_t slot, int32_t direction, int32_t blockCount,
                                      uint32_t* blocks);

#ifdef __cplusplus
}
#endif

#endif
