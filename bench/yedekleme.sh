#!/usr/bin/env bash
# Disk backup against bare rsync: a generated tree of 50,000 files of mixed sizes (with hard links and
# attributes) is backed up by `dravik-ombrel --yedekle` (a first run, then three unchanged runs), and
# copied by bare `rsync -a` and `rsync -a --link-dest` into the same image, plain and with the
# metadata options of our copy. Prints seconds, peak memory and the ratios. Needs root (loop device,
# FUSE). Usage: bench/yedekleme.sh [files] [build folder]
set -euo pipefail
dosya="${1:-50000}"
insa="${2:-$(cd "$(dirname "$0")/.." && pwd)/build}"
exe="$insa/bin/dravik-ombrel"
[ -x "$exe" ] || { echo "skipped: $exe is not built"; exit 0; }
[ "$(id -u)" -eq 0 ] || { echo "needs root (loop device and FUSE); skipped"; exit 0; }

t="$(mktemp -d /tmp/ombrel-bench-XXXXXX)"
loop=""
temizle() {
  mountpoint -q "$t/bare" && fusermount3 -u "$t/bare" || true
  mountpoint -q "$t/durum/imaj" && fusermount3 -u "$t/durum/imaj" || true
  sleep 0.5
  mountpoint -q "$t/disk" && umount "$t/disk" || true
  [ -n "$loop" ] && losetup -d "$loop" 2>/dev/null || true
  rm -rf "$t"
}
trap temizle EXIT

export OMBREL_DURUM="$t/durum" OMBREL_TEST_PAROLA="bench" OMBREL_BILDIRIM_YOK=1
uuid="$(tr a-z A-Z < /proc/sys/kernel/random/uuid)"
mkdir -p "$t/disk" "$t/bare" "$OMBREL_DURUM" "$t/kaynak"
truncate -s 8G "$t/disk.img"
loop="$(losetup --find --show "$t/disk.img")"
mkfs.ext4 -q -U "$uuid" "$loop"
mount "$loop" "$t/disk"
mkdir "$t/disk/Ombrel.gocryptfs"
printf bench | gocryptfs -init -q -nosyslog -- "$t/disk/Ombrel.gocryptfs" >/dev/null
cat > "$OMBREL_DURUM/ayarlar.json" <<JSON
{ "diskUUID": "$uuid", "imajAdi": "Ombrel.gocryptfs", "kaynaklar": ["$t/kaynak"], "otomatikCikar": false, "seyrelt": false }
JSON

# Mixed sizes: most files small, one in a hundred 256 KiB, spread over 500 folders. The metadata the
# copy keeps is there too, so that its cost shows: one file in fifty is a second hard link to the file
# before it, one in a hundred carries a user attribute.
python3 - "$t/kaynak" "$dosya" <<'PY'
import os, sys, random
kok, n = sys.argv[1], int(sys.argv[2])
random.seed(7)
onceki = None
for i in range(n):
    d = os.path.join(kok, "k%03d" % (i % 500))
    os.makedirs(d, exist_ok=True)
    yol = os.path.join(d, "f%06d.dat" % i)
    if i % 50 == 1 and onceki:
        os.link(onceki, yol)
        continue
    boy = 262144 if i % 100 == 0 else random.randint(0, 8192)
    with open(yol, "wb") as f:
        f.write(os.urandom(boy))
    if i % 100 == 2:
        os.setxattr(yol, "user.bench", b"%d" % i)
    onceki = yol
PY
sync

olc() { # command... -> "seconds peakKiB"
  /usr/bin/time -f "%e %M" -o "$t/olcum" "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; cat "$t/olcum" >&2; }
  cat "$t/olcum"
}

# The image is mounted for the bare runs only between our runs, which attach it themselves.
bareBagla() { printf bench | gocryptfs -q -- "$t/disk/Ombrel.gocryptfs" "$t/bare" >/dev/null; }
bareAyir() { fusermount3 -u "$t/bare"; }
# Keeps the shorter of two "seconds peakKiB" measurements.
kisa() { awk -v a="$1" -v b="$2" 'BEGIN { split(a, x, " "); split(b, y, " "); print (b == "" || x[1] + 0 <= y[1] + 0) ? a : b }'; }
# The metadata options the backup's copy uses, for bare rsync runs beside the plain ones: what keeping
# hard links, access lists, attributes and holes costs by itself.
ek=(-H -A -X --sparse)

read -r ilkS ilkM < <(olc "$exe" --yedekle)
bareBagla
read -r yalinS yalinM < <(olc /usr/bin/rsync -a "$t/kaynak/" "$t/bare/yalin/")
read -r ekYalinS ekYalinM < <(olc /usr/bin/rsync -a "${ek[@]}" "$t/kaynak/" "$t/bare/ek-yalin/")
bareAyir

# Unchanged runs, each of ours beside one of each bare form, three rounds; the shortest of each counts,
# so that a busy machine disturbs the ratios less.
iki="" bagla="" ekBagla=""
for tur in 1 2 3; do
  iki="$(kisa "$(olc "$exe" --yedekle)" "$iki")"
  bareBagla
  bagla="$(kisa "$(olc /usr/bin/rsync -a --link-dest="$t/bare/yalin" "$t/kaynak/" "$t/bare/bagli-$tur/")" "$bagla")"
  ekBagla="$(kisa "$(olc /usr/bin/rsync -a "${ek[@]}" --link-dest="$t/bare/ek-yalin" "$t/kaynak/" "$t/bare/ek-bagli-$tur/")" "$ekBagla")"
  bareAyir
done
read -r ikiS ikiM <<< "$iki"
read -r baglaS baglaM <<< "$bagla"
read -r ekBaglaS ekBaglaM <<< "$ekBagla"

printf "files: %s (unchanged runs: the shortest of three)\n" "$dosya"
printf "first run:       %6.2f s  %7d KiB   bare rsync -a:             %6.2f s  %7d KiB   ratio %.2f (goal <= 1.2)\n" \
  "$ilkS" "$ilkM" "$yalinS" "$yalinM" "$(echo "$ilkS / $yalinS" | bc -l)"
printf "unchanged run:   %6.2f s  %7d KiB   bare rsync --link-dest:    %6.2f s  %7d KiB   ratio %.2f (goal <= 2.2)\n" \
  "$ikiS" "$ikiM" "$baglaS" "$baglaM" "$(echo "$ikiS / $baglaS" | bc -l)"
printf "metadata options (%s), bare rsync alone:\n" "${ek[*]}"
printf "  -a:              %6.2f s  %7d KiB   against -a:                %6.2f s  %7d KiB   ratio %.2f\n" \
  "$ekYalinS" "$ekYalinM" "$yalinS" "$yalinM" "$(echo "$ekYalinS / $yalinS" | bc -l)"
printf "  -a --link-dest:  %6.2f s  %7d KiB   against -a --link-dest:    %6.2f s  %7d KiB   ratio %.2f\n" \
  "$ekBaglaS" "$ekBaglaM" "$baglaS" "$baglaM" "$(echo "$ekBaglaS / $baglaS" | bc -l)"
[ -n "${OMBREL_BENCH_GUNLUK:-}" ] && cat "$OMBREL_DURUM/gunluk.log" || true
