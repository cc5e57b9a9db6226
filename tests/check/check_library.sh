#!/usr/bin/env bash
# libkeravon-check as the issuer's program meets it, on the simulated key. The library is installed as its
# users install it (cmake --install --component check) and examples/check.c is built against it three ways:
# by pkg-config, statically, and by CMake's find_package. A key issued with a licence starts the program;
# then each attack the holder of a key of the product can make with nothing but keravon and that key is
# refused for what it is, the issuer's update extends the licence again, and examples/check.py agrees. The
# library exports exactly the header's functions, the header compiles as C99 and as C++, and many threads
# at once take exactly the uses the key's counter lost.
#   check_library.sh SOURCE BUILD KERAVON KERAVON_SIM LIBKRVW32 CHECK_THREADS
set -euo pipefail
src=$(realpath "$1") build=$(realpath "$2") keravon=$(realpath "$3") sim=$(realpath "$4") device=$(realpath "$5")
threads=$(realpath "$6")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir bin
# shellcheck source=../support/check_runtime.sh
. "$(dirname "$0")/../support/check_runtime.sh"
check_runtime_shims "$work/bin"
export PATH="$work/bin:$PATH"
export KRV_SIM_STATE="$work/key.json" LC_ALL=C.UTF-8 LANG=C.UTF-8
fail() { echo "check_library: $*"; exit 1; }
k() { "$keravon" --simulated "$@"; }

# Installed as the issuer's developers install it.
cmake --install "$build" --component check --prefix "$work/prefix" >/dev/null
lib=$(ls -d "$work"/prefix/lib*/ | head -1)
export PKG_CONFIG_PATH="$lib/pkgconfig"
[ "$(readelf -d "$lib/libkeravon-check.so.1" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')" = libkeravon-check.so.1 ] ||
    fail "libkeravon-check.so.1 has no SONAME of its name"

# Exactly the header's functions are exported: by the shared library, and as global symbols of the static one.
documented=$(sed -n 's/^KRV_CHECK_API .* KRV_CHECK_CALL \(krv_check_[a-z_]*\)(.*/\1/p' "$src/src/check/keravon/check.h" | sort)
[ "$(wc -l <<<"$documented")" -eq 8 ] || fail "the header documents $(wc -l <<<"$documented") functions: $documented"
exported=$(nm -D --defined-only "$lib/libkeravon-check.so.1" | awk '$2 != "A" {sub(/@.*/, "", $3); print $3}' | sort)
[ "$exported" = "$documented" ] || fail "the shared library exports: $exported"
# In the static library, the C++ runtime's own unique objects (u) and weak template copies (W, V) stay global.
static=$(nm -g --defined-only "$lib/libkeravon-check.a" | awk 'NF == 3 && $2 !~ /^[uWV]$/ {print $3}' | sort)
[ "$static" = "$documented" ] || fail "the static library's global symbols: $static"

# The header as C99 and as C++, with every warning an error.
echo '#include <keravon/check.h>
int main(void) { return krv_check_text(KRV_CHECK_OK, "en") == 0; }' >header.c
cc -std=c99 -pedantic -Wall -Wextra -Werror $(pkg-config --cflags keravon-check) -c header.c -o header-c.o
c++ -std=c++11 -pedantic -Wall -Wextra -Werror $(pkg-config --cflags keravon-check) -x c++ -c header.c -o header-cxx.o

# The issuer's side: a signing key, a genuine-key slot, an execution counter, a licence until 2027-06-30.
"$keravon" licence keygen --out licence.key >/dev/null
"$keravon" key generate --out genuine.key >/dev/null
"$keravon" key generate --out updates.key >/dev/null
(echo address,value; for i in $(seq 0 63); do echo "$i,$((i * 3))"; done) >image.csv
cat >product.json <<'JSON'
{"format": "keravon-profile", "version": 1, "name": "Product L", "productId": 4661,
 "memory": {"image": "image.csv"}, "fields": [{"address": 0, "kind": "serial"}], "counters": [0, 0],
 "slots": [{"slot": 1, "keyFile": "genuine.key"}, {"slot": 2, "keyFile": "updates.key"}],
 "authSlot": 2, "updateCounter": 7,
 "licence": {"address": 32, "signingKey": "licence.key", "expires": "2027-06-30", "features": 5, "seats": 3,
             "words": [7, 8]}}
JSON
"$keravon" licence table --profile product.json --slot 1 --count 32 -o challenges.h >/dev/null
"$keravon" licence table --profile product.json --slot 1 --count 32 -o challenges.json >/dev/null
"$keravon" licence table --profile product.json --slot 2 --count 4 -o auth.h 2>/dev/null &&
    fail "a table of the authSlot, where every key holds another key, was made"
k records --records issued.sqlite init >/dev/null
issue() { # SERIAL
    "$sim" create --force --serial "$1" --memory 64 --counters 8 --slots 4 >/dev/null
    k --yes provision product.json --records issued.sqlite >/dev/null || fail "key $1 was not issued"
    k --yes counters write --set 3=5 >/dev/null # the execution counter, past the profile's
}

# The program, built with the public key and the table compiled in: by pkg-config, statically (Libs.private
# names what the static library needs), and by CMake's package.
cc -std=c99 -Wall -Wextra -Werror -I. "$src/examples/check.c" $(pkg-config --cflags --libs keravon-check) \
    -Wl,-rpath,"$lib" -o check-shared
cc -std=c99 -Wall -Wextra -Werror -I. "$src/examples/check.c" $(pkg-config --cflags keravon-check) \
    "$lib/libkeravon-check.a" $(pkg-config --static --libs-only-l keravon-check | sed 's/-lkeravon-check//') \
    -o check-static
! ldd check-static | grep -q keravon-check || fail "the static program loads libkeravon-check"
mkdir consumer
cat >consumer/CMakeLists.txt <<CMAKE
cmake_minimum_required(VERSION 3.16)
project(Consumer C)
find_package(KeravonCheck 1 REQUIRED)
add_executable(check-cmake $src/examples/check.c)
target_include_directories(check-cmake PRIVATE $work)
target_link_libraries(check-cmake PRIVATE Keravon::keravon-check)
CMAKE
cmake -S consumer -B consumer/build -DCMAKE_PREFIX_PATH="$work/prefix" -DCMAKE_BUILD_RPATH="$lib" >/dev/null
cmake --build consumer/build >/dev/null
cp consumer/build/check-cmake .

# What the key's counter 3 holds, read by the simulated key's own tool.
uses() { "$sim" show | python3 -c 'import re, sys; print(re.search(r"counter\s*3\D+(\d+)", sys.stdin.read()).group(1))'; }
starts() { # PROGRAM [ARGS]: it starts (exit 0), and one use went off the key
    local before out
    before=$(uses)
    out=$("./$1" --library "$device" "${@:2}" 2>&1) || fail "$1 does not start: $out"
    grep -q "^licensed: key $serial," <<<"$out" || fail "$1 says: $out"
    [ "$(uses)" -eq $((before - 1)) ] || fail "$1 took $((before - $(uses))) uses, not 1"
}
refused() { # CODE TEXT PROGRAM [ARGS]: refused with the library's code and its text, no use taken
    local before out code=0
    before=$(uses)
    out=$("./$3" --library "$device" "${@:4}" 2>&1) || code=$?
    [ "$code" -eq "$1" ] || fail "$3 exits $code, not $1: $out"
    grep -qF "$2" <<<"$out" || fail "$3 does not say \"$2\": $out"
    [ "$(uses)" -eq "$before" ] || fail "$3 took a use while refusing"
}

serial=9001
issue 9001
uses | grep -qx 5 || fail "the key's counter 3 does not hold 5: $("$sim" show)"
starts check-shared
starts check-static
starts check-cmake
LANG=de_DE.UTF-8 refused 10 "die Lizenz ist abgelaufen" check-shared --at "$(date -d 2027-07-01T00:00:00Z +%s)"
starts check-shared --at "$(date -d 2027-06-30T23:59:59Z +%s)"
python3 "$src/examples/check.py" --public-key licence.key.pub --table challenges.json --library "$device" \
    --check-library "$lib/libkeravon-check.so.1" | grep -q "^licensed: key 9001," || fail "check.py does not start"

# The clock past the licence's end (the program passes no time: now).
printf '#!/bin/sh\nexec faketime "2027-07-01 00:00:01" "%s/check-shared" "$@"\n' "$work" >later
chmod +x later
refused 10 "the licence has expired" later

# The counter at zero: refused, nothing written.
"$sim" set-counter 3 1 >/dev/null
starts check-shared
refused 12 "no uses are left on the key" check-shared
"$sim" set-counter 3 4 >/dev/null

# The issuer extends the licence by an update, on a key whose uses the program has taken; the key applies
# it, and the program starts again after the old end.
k update make 9001 --profile product.json --records issued.sqlite --licence-expires 2028-06-30 >/dev/null
k --yes update apply 9001-1.keravon-update >/dev/null
starts later
./later --library "$device" | grep -q "^licensed: key 9001, features 5, seats 3, until 2028-06-30;" ||
    fail "the extended licence does not start the program"
k --yes memory read -o issued.json >/dev/null

# One word of the licence changed with keravon (the seats: 3 → 30): the signature.
python3 -c '
import json; m = json.load(open("issued.json")); m["words"][38] = 30; json.dump(m, open("changed.json", "w"))'
k --yes memory write changed.json >/dev/null
refused 7 "the licence's signature is not the issuer's" check-shared
out=$(python3 "$src/examples/check.py" --public-key licence.key.pub --table challenges.json --library "$device" \
    --check-library "$lib/libkeravon-check.so.1" 2>&1) && fail "check.py started with a changed licence"
grep -q "signature is not the issuer's" <<<"$out" || fail "check.py does not say why: $out"

# The block copied onto another key of the product (its whole memory written to key 9002): another serial.
issue 9002
k --yes memory write issued.json --any-key >/dev/null
refused 8 "made for another key" check-shared

# The memory copied onto a blank key of the same serial whose slot holds another key: not genuine.
"$sim" create --force --serial 9001 --product-id 4661 --memory 64 --counters 8 --slots 4 >/dev/null
k --yes memory write issued.json >/dev/null
"$sim" set-counter 3 5 >/dev/null
k --yes key generate --out other.key --slot 1 >/dev/null
refused 11 "not a genuine key" check-shared

# A key swapped while the program holds it open: the next call says it is another key.
"$sim" create --force --serial 9003 --product-id 4661 --memory 64 --counters 8 --slots 4 >/dev/null
python3 - "$lib/libkeravon-check.so.1" "$device" "$sim" <<'PY' || fail "a key swapped under an open one was taken"
import ctypes, subprocess, sys
lib = ctypes.CDLL(sys.argv[1])
key = ctypes.c_void_p()
assert lib.krv_check_open(sys.argv[2].encode(), 4661, 0, ctypes.byref(key)) == 0
subprocess.run([sys.argv[3], "create", "--force", "--serial", "9004", "--product-id", "4661", "--counters", "8"],
               check=True, capture_output=True)
left = ctypes.c_uint32()
assert lib.krv_check_take_use(key, 0, ctypes.byref(left)) == 4, "not KRV_CHECK_OTHER_KEY"
assert lib.krv_check_open(sys.argv[2].encode(), 4661, 9003, ctypes.byref(key)) == 4, "opened another serial"
assert lib.krv_check_open(sys.argv[2].encode(), 4662, 0, ctypes.byref(key)) == 3, "opened another product"
PY

# Many threads at once: every licence check passes, and the uses taken are what the counter lost.
issue 9005
"$sim" set-counter 3 250 >/dev/null
read -r taken failed < <("$threads" "$device" "$(cat licence.key.pub)" 4661 3) || fail "the threads failed: $taken $failed"
[ "$taken" -eq 250 ] && [ "$(uses)" -eq 0 ] || fail "threads took $taken uses; the counter holds $(uses)"

echo "check library: exports the header alone; built by pkg-config, statically and by CMake; starts on the issued key; refuses a changed word, a copied block, a copied memory without the slot, an expired licence, no uses left and a swapped key; the issuer's update extends it; 12 threads take exactly what the counter lost"
