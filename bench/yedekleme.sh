#!/usr/bin/env bash
# Disk backup against bare rsync, run the way a person's program runs: no test mode, each store made
# with `--imaj-kur` (the password on standard input, kept in the keyring) and backed up with
# `dravik-ombrel --yedekle` twice (first run, unchanged run). A generated tree of N files of mixed
# sizes goes into the store the program makes on the volume for the user running it (fscrypt where
# the volume is ready for it and the program can attach it, gocryptfs otherwise) and, beside it, into
# a gocryptfs store. The floor is one bare `rsync -a` and one bare `rsync -a --link-dest` onto the same
# plain volume, in the same run; the gocryptfs store is also measured against the same bare copies
# into its own mounted image, and the bare copies are also made with the metadata options of our copy
# to show what keeping them costs by itself. Each step starts after a `sync`, the source in the page
# cache as it was just written. Also: the time of each stage of every run, the fixed cost of a run
# (all but the dry run and the copy, the stages that walk the tree), seconds, peak memory and the
# ratios.
#
# Usage: bench/yedekleme.sh [files] [build folder] [volume]
#   Without a volume it needs root and makes its own (an ext4 loop volume with the `encrypt` feature,
#   prepared with `fscrypt setup --all-users`, of at least 8 GiB and with room and inodes for every
#   copy of the tree the run makes). With VOLUME (the mount point of an ext4
#   volume the user may write, such as a user-session disk prepared once by the administrator step)
#   it runs as the user who calls it. The passwords go into a keyring of its own, in a private D-Bus
#   session. OMBREL_BENCH_GOCRYPTFS=0 leaves the gocryptfs store out (200,000 files through FUSE
#   take an hour).
set -Eeuo pipefail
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
# shellcheck source=bench/ortak/agac.sh
. "$(dirname "$0")/ortak/agac.sh"
# shellcheck source=bench/ortak/asama.sh
. "$(dirname "$0")/ortak/asama.sh"
anahtarlikta "$0" "$dosya" "$insa" "$birim"
# A step that fails stops the run, and says which.
trap 'echo "stopped: \"$BASH_COMMAND\" failed (line $LINENO); not measured" >&2' ERR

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
# Set once the volume is known to hold nothing of the program's but what this run makes: only then
# does the cleanup remove the stores and recovery files from it.
bizim=0
temizle() {
  mountpoint -q "$t/bare" && fusermount3 -u "$t/bare" || true
  for v in "$t"/veri-*; do
    [ -d "$v" ] && XDG_DATA_HOME="$v" "$exe" --kapat >/dev/null 2>&1 || true
  done
  if [ "$kendiBirimi" = 1 ]; then
    sleep 0.5
    mountpoint -q "$birim" && umount "$birim" || true
    [ -n "$loop" ] && losetup -d "$loop" 2>/dev/null || true
  elif [ "$bizim" = 1 ]; then
    # The stores the program made for this run, by the paths it gave, and the recovery files its runs
    # wrote on the volume's root.
    while read -r imaj; do
      [ -n "$imaj" ] && rm -rf -- "$imaj"
    done < "$t/imajlar" 2>/dev/null || true
    rm -rf -- "$birim/duz" "$birim"/RESTORE-README.txt "$birim"/KURTULUS-OKU.txt "$birim"/Dravik-Ombrel-* \
      "$birim"/.RESTORE-README.txt.yaziliyor "$birim"/.KURTULUS-OKU.txt.yaziliyor "$birim"/.Dravik-Ombrel-* \
      2>/dev/null || true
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
  # The inode tables and the journal written now: zeroed in the background instead (ext4lazyinit),
  # they would take the disk's time from whichever step runs meanwhile.
  mkfs.ext4 -q -O encrypt -E lazy_itable_init=0,lazy_journal_init=0 -N "$gerekenDugum" "$loop"
  mount "$loop" "$birim"
  # The administrator step that readies a volume for the native store.
  [ -e /etc/fscrypt.conf ] && fscrypt setup "$birim" --all-users --quiet >/dev/null
fi
if [ "$kendiBirimi" = 0 ]; then
  # A store or recovery files already on the volume are someone's backup: the program would join the
  # store (and its password is not the benchmark's), and its runs would write the recovery files over.
  bulunan="$(for yol in "$birim"/Ombrel "$birim"/Ombrel.* "$birim"/*.gocryptfs "$birim"/RESTORE-README* \
    "$birim"/KURTULUS-OKU* "$birim"/Dravik-Ombrel-* "$birim"/duz; do
    if [ -e "$yol" ] || [ -L "$yol" ]; then basename -- "$yol"; fi
  done | sort -u | paste -sd' ')"
  if [ -n "$bulunan" ]; then
    echo "the volume $birim holds $bulunan: a backup store or recovery files this benchmark did not" \
      "make, which it never touches; give the mount point of a volume without them (or run it as root" \
      "without a volume, and it makes its own); not measured" >&2
    exit 1
  fi
fi
bizim=1
: > "$t/imajlar"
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
  local cikti imaj
  cikti="$(printf 'bench-parola\n' | XDG_DATA_HOME="$v" "$exe" --imaj-kur "$birim")"
  # The image's path is the last line; a line before it says why the program chose another kind.
  imaj="$(printf '%s\n' "$cikti" | tail -1)"
  imaj="${imaj%%: the backup already on this disk was joined*}"
  echo "$imaj" >> "$t/imajlar"
  case "$cikti" in
    *"was joined"*)
      echo "the program joined the store $imaj already on the volume instead of making one; this" \
        "benchmark never touches a store it did not make; not measured" >&2
      exit 1 ;;
  esac
  [ "$(printf '%s\n' "$cikti" | wc -l)" -gt 1 ] && printf 'the program said: %s\n' "$(printf '%s\n' "$cikti" | head -n -1)" >&2
  echo "$imaj"
}
tur() { # image path -> fscrypt | gocryptfs, from the image itself
  if [ -e "$1/gocryptfs.conf" ]; then
    echo gocryptfs
  elif lsattr -d "$1" 2>/dev/null | cut -d' ' -f1 | grep -q E; then
    echo fscrypt
  else
    echo "the store $1 is neither a gocryptfs nor an fscrypt folder; not measured" >&2
    return 1
  fi
}
yerli="$(magaza yerli Ombrel-bench-yerli "$t/kaynak")"
yerliTur="$(tur "$yerli")"
gocryptfs_var="${OMBREL_BENCH_GOCRYPTFS:-1}"
[ "$yerliTur" = gocryptfs ] && gocryptfs_var=0
[ "$gocryptfs_var" = 1 ] && magaza gocryptfs Ombrel-bench-g.gocryptfs "$t/kaynak" >/dev/null

agac "$t/kaynak" "$dosya"
sync

olc() { # command... -> "seconds peakKiB"
  # Every step starts with the data of the steps before it written: none pays for another's writeback.
  sync
  /usr/bin/time -f "%e %M" -o "$t/olcum" "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; cat "$t/olcum" >&2; }
  tail -1 "$t/olcum"
}
yedekle() { # store-name -> "seconds peakKiB"
  olc env XDG_DATA_HOME="$t/veri-$1" "$exe" --yedekle
}
asamali() { # store-name label -> "seconds peakKiB"; the stages go to $t/asamalar
  local d kayit="$t/asama-$1-$2" bas son
  d="$(XDG_DATA_HOME="$t/veri-$1" "$exe" --durum-klasoru)"
  asamaBasla "$d/asama" "$kayit"
  bas="$EPOCHREALTIME"
  yedekle "$1"
  son="$EPOCHREALTIME"
  asamaDur
  asamaSatiri "$kayit" "$bas" "$son" "$2" >> "$t/asamalar" 2> "$t/sabit-$1-${2// /-}"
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
printf "stores measured: %s (%s)" "$yerli" "$yerliTur"
[ "$gocryptfs_var" = 1 ] && printf ", %s (gocryptfs)" "$birim/Ombrel-bench-g.gocryptfs"
printf "\n"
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
