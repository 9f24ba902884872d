#!/usr/bin/env bash
# Golden outputs of the boleto engine, to prove a change of how it works
# leaves what it writes as it was.
#
#   golden-outputs.sh write DIR [BUILD]    outputs of the current build into DIR
#   golden-outputs.sh compare DIR_A DIR_B  the two output sets must agree
#   golden-outputs.sh check [BUILD]        the current build against the
#                                          committed tests/boleto/golden
#
# Text outputs (barcodes, lines, BR Codes, CNAB files) must be byte-identical.
# PDFs are compared by their text (pdftotext), the barcodes read from their
# pages (zbarimg) and, in compare, their page images within rendering noise.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
golden="$root/tests/boleto/golden"

write() {
    local dir="$1" build="${2:-$root/build}"
    mkdir -p "$dir"
    "$build/tests/boleto/gerar_saidas" "$dir"
    for pdf in "$dir"/*.pdf; do
        local base="${pdf%.pdf}"
        pdftotext -layout "$pdf" "$base.pdf.txt"
        rm -f "$base"-*.pgm
        pdftoppm -r 150 -gray "$pdf" "$base"
        # The bars of every page, in page order.
        : > "$base.pdf.barras"
        for page in $(ls "$base"-*.pgm | sort -V); do
            zbarimg -q --raw -Sdisable -Si25.enable "$page" >> "$base.pdf.barras" || echo "(nada lido)" >> "$base.pdf.barras"
        done
        rm -f "$base"-*.pgm
        pdftoppm -r 40 -gray "$pdf" "$base"
    done
}

compare_images() {
    python3 - "$1" "$2" <<'PY'
import sys, glob, os
a, b = sys.argv[1], sys.argv[2]
def pgm(path):
    data = open(path, 'rb').read()
    parts = data.split(maxsplit=4)
    return int(parts[1]), int(parts[2]), parts[4]
bad = 0
for pa in sorted(glob.glob(os.path.join(a, '*.pgm'))):
    pb = os.path.join(b, os.path.basename(pa))
    if not os.path.exists(pb):
        print('missing page', os.path.basename(pa)); bad += 1; continue
    wa, ha, da = pgm(pa); wb, hb, db = pgm(pb)
    if (wa, ha) != (wb, hb):
        print('page size differs', os.path.basename(pa)); bad += 1; continue
    # Pixels far apart, beyond anti-aliasing noise.
    far = sum(1 for x, y in zip(da, db) if abs(x - y) > 96)
    if far > len(da) // 500:
        print('page image differs', os.path.basename(pa), far, 'pixels'); bad += 1
sys.exit(1 if bad else 0)
PY
}

compare() {
    local a="$1" b="$2" bad=0
    for f in "$a"/*.txt "$a"/*.barras; do
        cmp -s "$f" "$b/$(basename "$f")" || { echo "differs: $(basename "$f")"; bad=1; }
    done
    compare_images "$a" "$b" || bad=1
    [ "$bad" = 0 ] && echo "outputs identical"
    return "$bad"
}

case "${1:-}" in
write) write "$2" "${3:-}" ;;
compare) compare "$2" "$3" ;;
check)
    tmp="$(mktemp -d)"
    trap 'rm -rf "$tmp"' EXIT
    write "$tmp" "${2:-}"
    bad=0
    for f in "$golden"/saidas/*; do
        cmp -s "$f" "$tmp/$(basename "$f")" || { echo "differs: $(basename "$f")"; bad=1; }
    done
    [ "$bad" = 0 ] && echo "outputs identical to the golden files"
    exit "$bad" ;;
*) sed -n '2,13p' "$0"; exit 2 ;;
esac
