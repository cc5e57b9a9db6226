# Sourced by the tests that build and run programs against libkeravon-check. In the sanitizer build and the
# build with line counts (KRV_CHECK_CFLAGS names their flags) the library needs the sanitizers' or gcov's
# runtime in every program that links it: check_runtime_shims DIR puts a `cc` there that builds with those
# flags and, with the sanitizers, a `python3` that has their runtime preloaded, for DIR to go first on PATH.
# Without KRV_CHECK_CFLAGS it does nothing.
check_runtime_shims() { # DIR
    [ -n "${KRV_CHECK_CFLAGS:-}" ] || return 0
    printf '#!/bin/sh\nexec %s %s "$@"\n' "$(command -v cc)" "$KRV_CHECK_CFLAGS" >"$1/cc"
    chmod +x "$1/cc"
    [[ " $KRV_CHECK_CFLAGS" == *" -fsanitize="* ]] || return 0
    printf '#!/bin/sh\nASAN_OPTIONS=detect_leaks=0 LD_PRELOAD="%s %s" exec %s "$@"\n' \
        "$(cc -print-file-name=libasan.so)" "$(cc -print-file-name=libubsan.so)" "$(command -v python3)" >"$1/python3"
    chmod +x "$1/python3"
    export ASAN_OPTIONS=verify_asan_link_order=0 # a preloaded library (faketime's) may come first
}
