# Sourced by the tests that build and run programs against libkeravon-check. In the sanitizer build
# (KRV_CHECK_CFLAGS names its flags) the library needs the sanitizers' runtime in every program that loads
# it: check_runtime_shims DIR puts a `cc` there that builds with those flags and a `python3` that has the
# runtime preloaded, for DIR to go first on PATH. Without KRV_CHECK_CFLAGS it does nothing.
check_runtime_shims() { # DIR
    [ -n "${KRV_CHECK_CFLAGS:-}" ] || return 0
    printf '#!/bin/sh\nexec %s %s "$@"\n' "$(command -v cc)" "$KRV_CHECK_CFLAGS" >"$1/cc"
    printf '#!/bin/sh\nASAN_OPTIONS=detect_leaks=0 LD_PRELOAD="%s %s" exec %s "$@"\n' \
        "$(cc -print-file-name=libasan.so)" "$(cc -print-file-name=libubsan.so)" "$(command -v python3)" >"$1/python3"
    chmod +x "$1/cc" "$1/python3"
    export ASAN_OPTIONS=verify_asan_link_order=0 # a preloaded library (faketime's) may come first
}
