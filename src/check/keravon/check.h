/*
 * libkeravon-check: what the issuer's own program asks of the Keravon key it runs with. It opens the attached
 * key of the program's product, reads and verifies the licence the issuer signed for that key (docs/licences.md),
 * tells a genuine key from a copy by a challenge that only the key's slot can answer, and takes uses off an
 * execution counter. It talks to the key through the key maker's device library, bound by name at run time
 * (libKrvW32.so.1, KrvW32.dll) or from the path the program gives.
 *
 * Every function returns a krv_check_code: KRV_CHECK_OK (0) or why not; krv_check_text() says it in English
 * or German. Every function may be called from any thread: calls on one key, or on several, are taken one at
 * a time (the device library is never called from two threads at once). The library keeps no word of the
 * key's memory and no challenge or answer once a call has returned.
 *
 * C99 and C++; on 32-bit Windows the functions are __stdcall (KRV_CHECK_CALL), exported from KrvCheck.dll
 * under these names.
 */
#ifndef KERAVON_CHECK_H
#define KERAVON_CHECK_H

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
#define KRV_CHECK_CALL __stdcall
#define KRV_CHECK_API /* KrvCheck.def names the exports, undecorated */
#else
#define KRV_CHECK_CALL
#define KRV_CHECK_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* What a call gives. */
typedef enum krv_check_code {
    KRV_CHECK_OK = 0,
    KRV_CHECK_NO_LIBRARY = 1,      /* the device library could not be loaded */
    KRV_CHECK_NO_KEY = 2,          /* no key is attached */
    KRV_CHECK_OTHER_PRODUCT = 3,   /* the key attached is of another product */
    KRV_CHECK_OTHER_KEY = 4,       /* the key attached is not the one asked for, or not the one opened */
    KRV_CHECK_NO_LICENCE = 5,      /* the key holds no licence */
    KRV_CHECK_DAMAGED = 6,         /* the key holds a licence block that is cut or of a wrong length */
    KRV_CHECK_SIGNATURE = 7,       /* the licence's signature is not the issuer's: changed, or made by another */
    KRV_CHECK_OTHER_SERIAL = 8,    /* the licence names another key's serial: a copied block */
    KRV_CHECK_LICENCE_PRODUCT = 9, /* the licence names another product ID than the key has */
    KRV_CHECK_EXPIRED = 10,        /* the licence's last day is past */
    KRV_CHECK_NOT_GENUINE = 11,    /* the key's slot does not answer as the genuine key's does */
    KRV_CHECK_NO_USES_LEFT = 12,   /* the execution counter is at zero */
    KRV_CHECK_DEVICE_ERROR = 13,   /* the device library answered with an error, or read back other words */
    KRV_CHECK_INVALID_ARGUMENT = 14
} krv_check_code;

/* An open key. */
typedef struct krv_check_key krv_check_key;

/* What the key says of itself. */
typedef struct krv_key_info {
    uint32_t serial;
    uint32_t product_id;
    uint32_t model;        /* 1 has no data memory or counters; 2, 3 and 4 have both */
    uint32_t memory_words; /* data memory in 32-bit words */
    uint32_t counters;     /* number of counters */
} krv_key_info;

/* A licence's fields, once verified. */
typedef struct krv_licence {
    uint32_t serial;
    uint32_t product_id;
    uint32_t expires_day; /* days since 1970-01-01, the last day it is valid (UTC); 0: never ends */
    uint32_t features;    /* the issuer's bits */
    uint32_t seats;
    uint32_t word_count; /* the issuer's own words that follow, up to 64 */
    uint32_t words[64];
    uint32_t address; /* the word of the key's memory the block begins at */
} krv_licence;

/* Opens the attached key of `product_id`: with `serial` other than 0, only the key of that serial
   (KRV_CHECK_OTHER_KEY for another). `library` is the device library's path, or NULL for the key maker's by
   name. On KRV_CHECK_OK `*key` is the open key, to be closed with krv_check_close; otherwise it is NULL. */
KRV_CHECK_API int KRV_CHECK_CALL krv_check_open(const char* library, uint32_t product_id, uint32_t serial,
                                                krv_check_key** key);
/* Closes the key (NULL does nothing). */
KRV_CHECK_API void KRV_CHECK_CALL krv_check_close(krv_check_key* key);

/* The open key's serial, product ID, model and sizes, as the key says them now (KRV_CHECK_OTHER_KEY when
   another key was attached since it was opened, as for every call below). */
KRV_CHECK_API int KRV_CHECK_CALL krv_check_describe(krv_check_key* key, krv_key_info* info);

/* Reads the key's licence and verifies it: its signature with `public_key` (the issuer's, 32 bytes, as
   keravon licence keygen writes it in FILE.pub.h), that it names this key's serial and product ID, and that
   `unix_time` (seconds since 1970-01-01 UTC; 0 for now) is not past its last day. `licence` (may be NULL)
   gets its fields on KRV_CHECK_OK, and on KRV_CHECK_EXPIRED. */
KRV_CHECK_API int KRV_CHECK_CALL krv_check_licence(krv_check_key* key, const unsigned char public_key[32],
                                                   int64_t unix_time, krv_licence* licence);

/* Whether the key is genuine: the key enciphers one challenge of `table`, picked at random, in `slot` and
   the answer must be the table's. `table` holds `count` rows of four words, {challenge 0, challenge 1,
   answer 0, answer 1}, as keravon licence table writes them (&keravon_challenges[0][0]). A key whose memory
   was copied but whose slot holds another key gives KRV_CHECK_NOT_GENUINE. */
KRV_CHECK_API int KRV_CHECK_CALL krv_check_genuine(krv_check_key* key, uint32_t slot, const uint32_t* table,
                                                   size_t count);

/* Takes one use off the execution counter `counter`: writes it one less and reads it back. `left` (may be
   NULL) gets the uses left after this one. KRV_CHECK_NO_USES_LEFT, and nothing written, at zero. */
KRV_CHECK_API int KRV_CHECK_CALL krv_check_take_use(krv_check_key* key, uint32_t counter, uint32_t* left);

/* What a code means, in "en" (also for NULL or any other language) or "de", as UTF-8. Never NULL. */
KRV_CHECK_API const char* KRV_CHECK_CALL krv_check_text(int code, const char* language);

/* The library's version, "MAJOR.MINOR". */
KRV_CHECK_API const char* KRV_CHECK_CALL krv_check_version(void);

#ifdef __cplusplus
}
#endif

#endif
