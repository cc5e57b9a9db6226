# Sourced by the tests that drive the real keravon-station: the bench they load.
# station_bench DIR KERAVON: in DIR, a slot key file (0600), profile.json (Product T: the serial at word 0, a
# licence number from 100 at word 1, key slot 1) and an empty record, records.sqlite.
station_bench() {
    echo "0x11111111 0x22222222 0x33333333 0x44444444" >"$1/slot1.key"
    chmod 600 "$1/slot1.key"
    cat >"$1/profile.json" <<'JSON'
{"format": "keravon-profile", "version": 1, "name": "Product T", "productId": 4660,
 "fields": [{"address": 0, "kind": "serial"}, {"address": 1, "kind": "sequence", "sequence": "licence", "first": 100}],
 "slots": [{"slot": 1, "keyFile": "slot1.key"}]}
JSON
    "$2" records --records "$1/records.sqlite" init >/dev/null
}
