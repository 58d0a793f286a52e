#!/usr/bin/env bash
# Disk backup against bare rsync, run the way a person's program runs: no test mode, each store made
# with `--imaj-kur` (the password on standard input, kept in the keyring) and backed up with
# `dravik-ombrel --yedekle` twice (first run, unchanged run). A generated tree of N files of mixed
# sizes goes into the store the program makes on the volume for the user running it (fscrypt where
# the volume is ready for it and the program can attach it, gocryptfs otherwise) and, beside it, into
# a gocryptfs store. The floor is one bare `rsync -a` and one bare `rsync -a --link-dest` onto the same
# plain volume, in the same run; the gocryptfs store is also measured against the same bare copies
# into its own mounted image, and the bare copies are also made with the metadata options of our copy
# to show what keeping them costs by itself. Also: the time of each stage of every run, the fixed
# cost of a run (all but the dry run and the copy, the stages that walk the tree), seconds, peak
# memory and the ratios.
#
# Usage: bench/yedekleme.sh [files] [build folder] [volume]
#   Without a volume it needs root and makes its own (an ext4 loop volume with the `encrypt` feature,
#   prepared with `fscrypt setup --all-users`, of at least 8 GiB and with room and inodes for every
#   copy of the tree the run makes). With VOLUME (the mount point of an ext4
#   volume the user may write, such as a user-session disk prepared once by the administrator step)
#   it runs as the user who calls it. The passwords go into a keyring of its own, in a private D-Bus
#   session. OMBREL_BENCH_GOCRYPTFS=0 leaves the gocryptfs store out (200,000 files through FUSE
#   take an hour).
set -euo pipefail
dosya="${1:-50000}"
[ -n "$dosya" ] || dosya=50000
insa="${2:-$(cd "$(dirname "$0")/.." && pwd)/build}"
birim="${3:-}"
exe="$insa/bin/dravik-ombrel"
[ -x "$exe" ] || { echo "skipped: $exe is not built"; exit 0; }
if [ -z "$birim" ] && [ "$(id -u)" -ne 0 ]; then
  echo "needs root to make its volume (or give the mount point of one); skipped"
  exit 0
fi

# The keyring: always a private D-Bus session with gnome-keyring unlocked.
# shellcheck source=bench/ortak/anahtarlik.sh
. "$(dirname "$0")/ortak/anahtarlik.sh"
anahtarlikta "$0" "$dosya" "$insa" "$birim"

t="$(mktemp -d /tmp/ombrel-bench-XXXXXX)"
loop=""
kendiBirimi=0
[ -z "$birim" ] && { kendiBirimi=1; birim="$t/disk"; }
# What the volume must hold: every full copy of the tree (the two bare floors and our store, and with
# gocryptfs its store and the two bare copies into its image), each about 12 KiB of blocks and one
# inode a file, and a folder's inode (and gocryptfs's per-folder file) for each of the 500 folders.
# The copies linked to an earlier one add folders only. A volume short of inodes is no measurement:
# rsync -H stops in a deadlock once files can no longer be made, instead of failing.
kopyalar=3
[ "${OMBREL_BENCH_GOCRYPTFS:-1}" = 0 ] || kopyalar=6
gerekenDugum=$(( kopyalar * (dosya + 2000) + 10000 ))
gerekenKiB=$(( kopyalar * (dosya * 12 + 4000) ))
temizle() {
  mountpoint -q "$t/bare" && fusermount3 -u "$t/bare" || true
  for v in "$t"/veri-*; do
    [ -d "$v" ] && XDG_DATA_HOME="$v" "$exe" --kapat >/dev/null 2>&1 || true
  done
  if [ "$kendiBirimi" = 1 ]; then
    sleep 0.5
    mountpoint -q "$birim" && umount "$birim" || true
    [ -n "$loop" ] && losetup -d "$loop" 2>/dev/null || true
  else
    rm -rf "$birim/duz" "$birim"/Ombrel-bench-* "$birim"/.Ombrel-bench-* 2>/dev/null || true
  fi
  rm -rf "$t"
}
trap temizle EXIT
mkdir -p "$t/bare" "$t/kaynak"

if [ "$kendiBirimi" = 1 ]; then
  mkdir -p "$birim"
  boyKiB=$(( gerekenKiB * 5 / 4 ))
  [ "$boyKiB" -ge 8388608 ] || boyKiB=8388608
  truncate -s "${boyKiB}K" "$t/disk.img"
  loop="$(losetup --find --show "$t/disk.img")"
  mkfs.ext4 -q -O encrypt -N "$gerekenDugum" "$loop"
  mount "$loop" "$birim"
  # The administrator step that readies a volume for the native store.
  [ -e /etc/fscrypt.conf ] && fscrypt setup "$birim" --all-users --quiet >/dev/null
fi
read -r bosDugum bosKiB < <(df --output=iavail,avail -k "$birim" | tail -1)
if [ "$bosDugum" -lt "$gerekenDugum" ] || [ "$bosKiB" -lt "$gerekenKiB" ]; then
  yari=""
  [ "$kopyalar" = 6 ] && yari=" (OMBREL_BENCH_GOCRYPTFS=0 halves it)"
  echo "the volume $birim has $bosDugum free inodes and $bosKiB KiB free; $dosya files need about" \
    "$gerekenDugum inodes and $gerekenKiB KiB$yari; not measured" >&2
  exit 1
fi

# One state folder per store (the program's own, below XDG_DATA_HOME), each with settings naming
# its image and its source; the image is made by the program.
magaza() { # name image-name source -> prints the image's path
  local v="$t/veri-$1"
  mkdir -p "$v"
  local d
  d="$(XDG_DATA_HOME="$v" "$exe" --durum-klasoru)"
  mkdir -p "$d"
  cat > "$d/ayarlar.json" <<JSON
{ "imajAdi": "$2", "kaynaklar": ["$3"], "otomatikCikar": false, "seyrelt": false }
JSON
  printf 'bench-parola\n' | XDG_DATA_HOME="$v" "$exe" --imaj-kur "$birim"
}
tur() { # image path -> fscrypt | gocryptfs
  if [ -e "$1/gocryptfs.conf" ]; then echo gocryptfs; else echo fscrypt; fi
}
yerli="$(magaza yerli Ombrel-bench-yerli "$t/kaynak")"
yerliTur="$(tur "$yerli")"
gocryptfs_var="${OMBREL_BENCH_GOCRYPTFS:-1}"
[ "$yerliTur" = gocryptfs ] && gocryptfs_var=0
[ "$gocryptfs_var" = 1 ] && magaza gocryptfs Ombrel-bench-g.gocryptfs "$t/kaynak" >/dev/null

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
  tail -1 "$t/olcum"
}
yedekle() { # store-name -> "seconds peakKiB"
  olc env XDG_DATA_HOME="$t/veri-$1" "$exe" --yedekle
}
# The time of each stage of a run, from the stage file the run keeps ("asama" in its state folder):
# read every 10 ms, each change stamped. The first span is the program's start before its first
# stage, the last ("bosta") the detaching and exit after the run.
asamaIzle() { # stage-file record-file stage-before-the-run
  local s onceki="$3" bos
  exec {bos}<> <(:)
  while :; do
    if read -r s _ 2>/dev/null < "$1" && [ "$s" != "$onceki" ]; then
      echo "$EPOCHREALTIME $s" >> "$2"
      onceki="$s"
    fi
    read -r -t 0.01 -u "$bos" _ || true
  done
}
asamali() { # store-name label -> "seconds peakKiB"; the stages go to $t/asamalar
  local d kayit="$t/asama-$1-$2" izci bas son onceki=""
  d="$(XDG_DATA_HOME="$t/veri-$1" "$exe" --durum-klasoru)"
  : > "$kayit"
  # The stage the last run ended in is not this run's.
  read -r onceki _ 2>/dev/null < "$d/asama" || true
  asamaIzle "$d/asama" "$kayit" "$onceki" &
  izci=$!
  bas="$EPOCHREALTIME"
  yedekle "$1"
  son="$EPOCHREALTIME"
  kill "$izci"
  wait "$izci" 2>/dev/null || true
  awk -v bas="$bas" -v son="$son" -v ad="$2" '
    { t[NR] = $1; a[NR] = $2 }
    END {
      printf "  %-14s start %.2f", ad, (NR ? t[1] : son) - bas
      walk = 0
      for (i = 1; i <= NR; i++) {
        d = (i < NR ? t[i + 1] : son) - t[i]
        if (a[i] == "prova" || a[i] == "esitleme") walk += d
        printf " | %s %.2f", a[i], d
      }
      printf "\n"
      printf "%.3f\n", son - bas - walk > "/dev/stderr"
    }' "$kayit" >> "$t/asamalar" 2> "$t/sabit-$1-${2// /-}"
}
oran() { echo "$1 / $2" | bc -l; }

# The metadata options of our copy (hard links, access lists, attributes, holes), for bare copies
# beside the plain ones.
ek=(-H -A -X --sparse)

# The floor: the same tree onto the plain volume, without encryption.
mkdir -p "$birim/duz"
read -r zeminS zeminM < <(olc /usr/bin/rsync -a "$t/kaynak/" "$birim/duz/yalin/")
read -r zeminBS zeminBM < <(olc /usr/bin/rsync -a --link-dest="$birim/duz/yalin" "$t/kaynak/" "$birim/duz/bagli/")
read -r zeminEkS zeminEkM < <(olc /usr/bin/rsync -a "${ek[@]}" "$t/kaynak/" "$birim/duz/ek-yalin/")
read -r zeminEkBS zeminEkBM < <(olc /usr/bin/rsync -a "${ek[@]}" --link-dest="$birim/duz/ek-yalin" "$t/kaynak/" "$birim/duz/ek-bagli/")

: > "$t/asamalar"
asamali yerli "first run" > "$t/ilk"
read -r yIlkS yIlkM < "$t/ilk"
asamali yerli "unchanged run" > "$t/iki"
read -r yIkiS yIkiM < "$t/iki"
# Whether the first run wrote the recovery archive (a volume that holds a current one keeps it).
arsivYazildi=no
grep -q "Recovery: .* written" "$t/veri-yerli/Dravik Ombrel/gunluk.log" 2>/dev/null && arsivYazildi=yes
# The fixed cost of a run: all of it but the dry run and the copy, the two stages that walk the tree.
sIlkS="$(cat "$t/sabit-yerli-first-run")"
sIkiS="$(cat "$t/sabit-yerli-unchanged-run")"

if [ "$gocryptfs_var" = 1 ]; then
  read -r gIlkS gIlkM < <(yedekle gocryptfs)
  read -r gIkiS gIkiM < <(yedekle gocryptfs)
  printf 'bench-parola' | gocryptfs -q -nosyslog -- "$birim/Ombrel-bench-g.gocryptfs" "$t/bare" >/dev/null
  read -r yalinS yalinM < <(olc /usr/bin/rsync -a "$t/kaynak/" "$t/bare/yalin/")
  read -r baglaS baglaM < <(olc /usr/bin/rsync -a --link-dest="$t/bare/yalin" "$t/kaynak/" "$t/bare/bagli/")
  read -r ekYalinS ekYalinM < <(olc /usr/bin/rsync -a "${ek[@]}" "$t/kaynak/" "$t/bare/ek-yalin/")
  read -r ekBaglaS ekBaglaM < <(olc /usr/bin/rsync -a "${ek[@]}" --link-dest="$t/bare/ek-yalin" "$t/kaynak/" "$t/bare/ek-bagli/")
fi

printf "files: %s, as %s (uid %s), volume %s\n" "$dosya" "$(id -un)" "$(id -u)" "$birim"
printf "floor (plain volume):  bare rsync -a %6.2f s  %7d KiB   bare rsync -a --link-dest %6.2f s  %7d KiB\n" \
  "$zeminS" "$zeminM" "$zeminBS" "$zeminBM"
printf "%-9s first run:     %6.2f s  %7d KiB   ratio to the floor %.2f (goal <= 1.3); recovery archive written: %s\n" \
  "$yerliTur" "$yIlkS" "$yIlkM" "$(oran "$yIlkS" "$zeminS")" "$arsivYazildi"
printf "%-9s unchanged run: %6.2f s  %7d KiB   ratio to the floor %.2f (goal <= 1.5)\n" \
  "$yerliTur" "$yIkiS" "$yIkiM" "$(oran "$yIkiS" "$zeminBS")"
printf "%-9s fixed cost of a run (all but the dry run and the copy): first %.2f s, unchanged %.2f s\n" \
  "$yerliTur" "$sIlkS" "$sIkiS"
printf "%-9s without the fixed cost: first %.2f, unchanged %.2f\n" "$yerliTur" \
  "$(oran "$(echo "$yIlkS - $sIlkS" | bc -l)" "$zeminS")" "$(oran "$(echo "$yIkiS - $sIkiS" | bc -l)" "$zeminBS")"
echo "$yerliTur stages, seconds (prova: the dry run; esitleme: the copy; budama: thinning and the recipe; kurtulus: the disk's recovery files):"
cat "$t/asamalar"
if [ "$gocryptfs_var" = 1 ]; then
  printf "gocryptfs first run:     %6.2f s  %7d KiB   ratio to the floor %.2f; to bare rsync -a in the image (%6.2f s) %.2f (goal <= 1.2)\n" \
    "$gIlkS" "$gIlkM" "$(oran "$gIlkS" "$zeminS")" "$yalinS" "$(oran "$gIlkS" "$yalinS")"
  printf "gocryptfs unchanged run: %6.2f s  %7d KiB   ratio to the floor %.2f; to bare --link-dest in the image (%6.2f s) %.2f (goal <= 2.2)\n" \
    "$gIkiS" "$gIkiM" "$(oran "$gIkiS" "$zeminBS")" "$baglaS" "$(oran "$gIkiS" "$baglaS")"
fi
printf "metadata options (%s) alone, bare rsync with them against bare rsync without:\n" "${ek[*]}"
printf "  plain volume: -a %6.2f s  %7d KiB  ratio %.2f;  -a --link-dest %6.2f s  %7d KiB  ratio %.2f\n" \
  "$zeminEkS" "$zeminEkM" "$(oran "$zeminEkS" "$zeminS")" "$zeminEkBS" "$zeminEkBM" "$(oran "$zeminEkBS" "$zeminBS")"
if [ "$gocryptfs_var" = 1 ]; then
  printf "  gocryptfs:    -a %6.2f s  %7d KiB  ratio %.2f;  -a --link-dest %6.2f s  %7d KiB  ratio %.2f\n" \
    "$ekYalinS" "$ekYalinM" "$(oran "$ekYalinS" "$yalinS")" "$ekBaglaS" "$ekBaglaM" "$(oran "$ekBaglaS" "$baglaS")"
fi
if [ -n "${OMBREL_BENCH_GUNLUK:-}" ]; then
  for v in "$t"/veri-*; do cat "$v/Dravik Ombrel/gunluk.log" 2>/dev/null || true; done
fi
