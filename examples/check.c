/*
 * A program of the issuer's that refuses to start without a valid licence on its key, saying why. It is built
 * with the issuer's public key and challenge table compiled in (the files keravon licence keygen and
 * keravon licence table wrote, found on the include path) and links libkeravon-check:
 *
 *   cc -I. check.c $(pkg-config --cflags --libs keravon-check) -o check
 *
 * Run as `check [--library PATH] [--at UNIX-TIME]`: PATH is the device library to bind (the key maker's by
 * name when not given), UNIX-TIME the time to check the licence's end against (now when not given). Each run
 * takes one use off the key's execution counter. Exit 0 when it may start, else the library's code.
 */
#include <keravon/check.h>

#include "challenges.h"      /* keravon_challenges, KERAVON_CHALLENGE_SLOT: keravon licence table -o challenges.h */
#include "licence.key.pub.h" /* keravon_licence_public_key: keravon licence keygen --out licence.key */

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#ifndef PRODUCT_ID
#define PRODUCT_ID 4661
#endif
#ifndef USES_COUNTER
#define USES_COUNTER 3
#endif

/* Says why the program does not start, in the user's language, and gives the code back. */
static int refuse(int code, const char* language)
{
    fprintf(stderr, "%s: %s\n", strncmp(language, "de", 2) == 0 ? "Start verweigert" : "not starting",
            krv_check_text(code, language));
    return code;
}

int main(int argc, char** argv)
{
    const char* library = NULL;
    int64_t at = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (strcmp(argv[i], "--library") == 0)
            library = argv[i + 1];
        else if (strcmp(argv[i], "--at") == 0)
            at = strtoll(argv[i + 1], NULL, 10);
    }
    const char* language = getenv("LANG") ? getenv("LANG") : "en";

    krv_check_key* key = NULL;
    int code = krv_check_open(library, PRODUCT_ID, 0, &key);
    if (code != KRV_CHECK_OK)
        return refuse(code, language);
    krv_licence licence;
    code = krv_check_licence(key, keravon_licence_public_key, at, &licence);
    if (code == KRV_CHECK_OK)
        code = krv_check_genuine(key, KERAVON_CHALLENGE_SLOT, &keravon_challenges[0][0], KERAVON_CHALLENGE_COUNT);
    uint32_t left = 0;
    if (code == KRV_CHECK_OK)
        code = krv_check_take_use(key, USES_COUNTER, &left);
    krv_check_close(key);
    if (code != KRV_CHECK_OK)
        return refuse(code, language);
    char end[16] = "never";
    const time_t last = (time_t)licence.expires_day * 86400;
    if (licence.expires_day)
        strftime(end, sizeof end, "%Y-%m-%d", gmtime(&last));
    printf("licensed: key %u, features %u, seats %u, until %s; %u uses left\n", (unsigned)licence.serial,
           (unsigned)licence.features, (unsigned)licence.seats, end, (unsigned)left);
    return 0;
}
