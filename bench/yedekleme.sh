#!/usr/bin/env bash
# Disk backup against bare rsync: a generated tree of 50,000 files of mixed sizes is backed up by
# `dravik-ombrel --yedekle` twice (first run, unchanged run) into a store of each kind on one ext4
# volume with the `encrypt` feature: an fscrypt-encrypted folder and a gocryptfs folder. The floor is
# one bare `rsync -a` and one bare `rsync -a --link-dest` onto the plain volume without encryption,
# in the same run; the gocryptfs store is also measured against the same bare copies into its own
# mounted image. The tree holds hard links and attributes, and the bare copies are also made with the
# metadata options of our copy, to show what keeping them costs by itself. Prints seconds, peak
# memory and the ratios. Needs root (loop device, bind mounts, FUSE).
# Usage: bench/yedekleme.sh [files] [build folder]
set -euo pipefail
dosya="${1:-50000}"
insa="${2:-$(cd "$(dirname "$0")/.." && pwd)/build}"
exe="$insa/bin/dravik-ombrel"
[ -x "$exe" ] || { echo "skipped: $exe is not built"; exit 0; }
[ "$(id -u)" -eq 0 ] || { echo "needs root (loop device, bind mounts and FUSE); skipped"; exit 0; }
fscrypt_var=1
[ -x /usr/bin/fscrypt ] && [ -e /etc/fscrypt.conf ] || fscrypt_var=0

t="$(mktemp -d /tmp/ombrel-bench-XXXXXX)"
loop=""
temizle() {
  mountpoint -q "$t/bare" && fusermount3 -u "$t/bare" || true
  for d in "$t"/durum-*/imaj; do
    mountpoint -q "$d" && { fusermount3 -u "$d" 2>/dev/null || umount "$d"; } || true
  done
  [ -d "$t/disk/Ombrel" ] && fscrypt lock "$t/disk/Ombrel" --all-users --quiet 2>/dev/null || true
  sleep 0.5
  mountpoint -q "$t/disk" && umount "$t/disk" || true
  [ -n "$loop" ] && losetup -d "$loop" 2>/dev/null || true
  rm -rf "$t"
}
trap temizle EXIT

export OMBREL_TEST_PAROLA="bench" OMBREL_BILDIRIM_YOK=1
uuid="$(tr a-z A-Z < /proc/sys/kernel/random/uuid)"
mkdir -p "$t/disk" "$t/bare" "$t/kaynak"
truncate -s 8G "$t/disk.img"
loop="$(losetup --find --show "$t/disk.img")"
mkfs.ext4 -q -O encrypt -U "$uuid" "$loop"
mount "$loop" "$t/disk"

# One state folder per store, each with settings that name its image.
durum() { # name image-name
  mkdir -p "$t/durum-$1"
  cat > "$t/durum-$1/ayarlar.json" <<JSON
{ "diskUUID": "$uuid", "imajAdi": "$2", "kaynaklar": ["$t/kaynak"], "otomatikCikar": false, "seyrelt": false }
JSON
}
mkdir "$t/disk/Ombrel.gocryptfs"
printf bench | gocryptfs -init -q -nosyslog -- "$t/disk/Ombrel.gocryptfs" >/dev/null
durum gocryptfs Ombrel.gocryptfs
if [ "$fscrypt_var" = 1 ]; then
  fscrypt setup "$t/disk" --all-users --quiet >/dev/null
  mkdir -m 0700 "$t/disk/Ombrel"
  printf bench | fscrypt encrypt "$t/disk/Ombrel" --source=custom_passphrase --name=bench --quiet
  fscrypt lock "$t/disk/Ombrel" --quiet
  durum fscrypt Ombrel
fi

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
oran() { echo "$1 / $2" | bc -l; }

# The metadata options of our copy (hard links, access lists, attributes, holes), for bare copies
# beside the plain ones.
ek=(-H -A -X --sparse)

# The floor: the same tree onto the plain volume, without encryption.
mkdir -p "$t/disk/duz"
read -r zeminS zeminM < <(olc /usr/bin/rsync -a "$t/kaynak/" "$t/disk/duz/yalin/")
read -r zeminBS zeminBM < <(olc /usr/bin/rsync -a --link-dest="$t/disk/duz/yalin" "$t/kaynak/" "$t/disk/duz/bagli/")
read -r zeminEkS zeminEkM < <(olc /usr/bin/rsync -a "${ek[@]}" "$t/kaynak/" "$t/disk/duz/ek-yalin/")
read -r zeminEkBS zeminEkBM < <(olc /usr/bin/rsync -a "${ek[@]}" --link-dest="$t/disk/duz/ek-yalin" "$t/kaynak/" "$t/disk/duz/ek-bagli/")

if [ "$fscrypt_var" = 1 ]; then
  read -r fIlkS fIlkM < <(OMBREL_DURUM="$t/durum-fscrypt" olc "$exe" --yedekle)
  read -r fIkiS fIkiM < <(OMBREL_DURUM="$t/durum-fscrypt" olc "$exe" --yedekle)
fi
if [ "$fscrypt_var" = 1 ]; then
  # The fixed cost of each run: the passphrase hashing of one unlock (argon2id, as tuned by fscrypt setup).
  read -r acS acM < <(olc sh -c 'printf bench | fscrypt unlock "$1" --quiet' sh "$t/disk/Ombrel")
  fscrypt lock "$t/disk/Ombrel" --quiet
fi
read -r gIlkS gIlkM < <(OMBREL_DURUM="$t/durum-gocryptfs" olc "$exe" --yedekle)
read -r gIkiS gIkiM < <(OMBREL_DURUM="$t/durum-gocryptfs" olc "$exe" --yedekle)

printf bench | gocryptfs -q -- "$t/disk/Ombrel.gocryptfs" "$t/bare" >/dev/null
read -r yalinS yalinM < <(olc /usr/bin/rsync -a "$t/kaynak/" "$t/bare/yalin/")
read -r baglaS baglaM < <(olc /usr/bin/rsync -a --link-dest="$t/bare/yalin" "$t/kaynak/" "$t/bare/bagli/")
read -r ekYalinS ekYalinM < <(olc /usr/bin/rsync -a "${ek[@]}" "$t/kaynak/" "$t/bare/ek-yalin/")
read -r ekBaglaS ekBaglaM < <(olc /usr/bin/rsync -a "${ek[@]}" --link-dest="$t/bare/ek-yalin" "$t/kaynak/" "$t/bare/ek-bagli/")

printf "files: %s\n" "$dosya"
printf "floor (plain volume):  bare rsync -a %6.2f s  %7d KiB   bare rsync -a --link-dest %6.2f s  %7d KiB\n" \
  "$zeminS" "$zeminM" "$zeminBS" "$zeminBM"
if [ "$fscrypt_var" = 1 ]; then
  printf "fscrypt   first run:     %6.2f s  %7d KiB   ratio to the floor %.2f (goal <= 1.3)\n" \
    "$fIlkS" "$fIlkM" "$(oran "$fIlkS" "$zeminS")"
  printf "fscrypt   unchanged run: %6.2f s  %7d KiB   ratio to the floor %.2f (goal <= 1.5)\n" \
    "$fIkiS" "$fIkiM" "$(oran "$fIkiS" "$zeminBS")"
  printf "fscrypt   of each run, one unlock alone: %6.2f s  %7d KiB (passphrase hashing; without it: first %.2f, unchanged %.2f)\n" \
    "$acS" "$acM" "$(oran "$(echo "$fIlkS - $acS" | bc -l)" "$zeminS")" "$(oran "$(echo "$fIkiS - $acS" | bc -l)" "$zeminBS")"
else
  echo "fscrypt: skipped (no /usr/bin/fscrypt or /etc/fscrypt.conf; scripts/setup makes both)"
fi
printf "gocryptfs first run:     %6.2f s  %7d KiB   ratio to the floor %.2f; to bare rsync -a in the image (%6.2f s) %.2f (goal <= 1.2)\n" \
  "$gIlkS" "$gIlkM" "$(oran "$gIlkS" "$zeminS")" "$yalinS" "$(oran "$gIlkS" "$yalinS")"
printf "gocryptfs unchanged run: %6.2f s  %7d KiB   ratio to the floor %.2f; to bare --link-dest in the image (%6.2f s) %.2f (goal <= 2.2)\n" \
  "$gIkiS" "$gIkiM" "$(oran "$gIkiS" "$zeminBS")" "$baglaS" "$(oran "$gIkiS" "$baglaS")"
printf "metadata options (%s) alone, bare rsync with them against bare rsync without:\n" "${ek[*]}"
printf "  plain volume: -a %6.2f s  %7d KiB  ratio %.2f;  -a --link-dest %6.2f s  %7d KiB  ratio %.2f\n" \
  "$zeminEkS" "$zeminEkM" "$(oran "$zeminEkS" "$zeminS")" "$zeminEkBS" "$zeminEkBM" "$(oran "$zeminEkBS" "$zeminBS")"
printf "  gocryptfs:    -a %6.2f s  %7d KiB  ratio %.2f;  -a --link-dest %6.2f s  %7d KiB  ratio %.2f\n" \
  "$ekYalinS" "$ekYalinM" "$(oran "$ekYalinS" "$yalinS")" "$ekBaglaS" "$ekBaglaM" "$(oran "$ekBaglaS" "$baglaS")"
if [ -n "${OMBREL_BENCH_GUNLUK:-}" ]; then
  cat "$t"/durum-*/gunluk.log
fi
