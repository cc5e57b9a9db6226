/*
 * libkeravon-check from many threads at once: eight threads that each open the key, verify its licence and
 * take a use, 25 times over, beside four that share one open key and take uses from it. Every licence check
 * must pass, and it prints how many uses were taken, which the caller compares with what the key's counter
 * lost.
 *   check_threads DEVICE-LIBRARY PUBLIC-KEY-HEX PRODUCT-ID COUNTER
 */
#include <keravon/check.h>

#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static const char* library;
static unsigned char public_key[32];
static uint32_t product_id, counter;
static krv_check_key* shared;

struct tally {
    int taken;
    int failed; /* any other answer than OK or no uses left */
};

static void* own_key(void* arg)
{
    struct tally* t = arg;
    for (int i = 0; i < 25; ++i) {
        krv_check_key* key = NULL;
        int code = krv_check_open(library, product_id, 0, &key);
        if (code == KRV_CHECK_OK)
            code = krv_check_licence(key, public_key, 0, NULL);
        if (code == KRV_CHECK_OK)
            code = krv_check_take_use(key, counter, NULL);
        krv_check_close(key);
        t->taken += code == KRV_CHECK_OK;
        t->failed += code != KRV_CHECK_OK && code != KRV_CHECK_NO_USES_LEFT;
        if (code != KRV_CHECK_OK && code != KRV_CHECK_NO_USES_LEFT)
            fprintf(stderr, "own key: %s\n", krv_check_text(code, "en"));
    }
    return NULL;
}

static void* shared_key(void* arg)
{
    struct tally* t = arg;
    for (int i = 0; i < 25; ++i) {
        krv_key_info info;
        int code = krv_check_describe(shared, &info);
        if (code == KRV_CHECK_OK)
            code = krv_check_take_use(shared, counter, NULL);
        t->taken += code == KRV_CHECK_OK;
        t->failed += code != KRV_CHECK_OK && code != KRV_CHECK_NO_USES_LEFT;
        if (code != KRV_CHECK_OK && code != KRV_CHECK_NO_USES_LEFT)
            fprintf(stderr, "shared key: %s\n", krv_check_text(code, "en"));
    }
    return NULL;
}

int main(int argc, char** argv)
{
    if (argc != 5 || strlen(argv[2]) < 64)
        return 2;
    library = argv[1];
    for (int i = 0; i < 32; ++i) {
        unsigned byte = 0;
        sscanf(argv[2] + 2 * i, "%2x", &byte);
        public_key[i] = (unsigned char)byte;
    }
    product_id = (uint32_t)strtoul(argv[3], NULL, 10);
    counter = (uint32_t)strtoul(argv[4], NULL, 10);
    if (krv_check_open(library, product_id, 0, &shared) != KRV_CHECK_OK)
        return 3;
    pthread_t threads[12];
    struct tally tallies[12];
    memset(tallies, 0, sizeof tallies);
    for (int i = 0; i < 12; ++i)
        pthread_create(&threads[i], NULL, i < 8 ? own_key : shared_key, &tallies[i]);
    int taken = 0, failed = 0;
    for (int i = 0; i < 12; ++i) {
        pthread_join(threads[i], NULL);
        taken += tallies[i].taken;
        failed += tallies[i].failed;
    }
    krv_check_close(shared);
    printf("%d %d\n", taken, failed);
    return failed ? 1 : 0;
}
