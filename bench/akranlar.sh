#!/usr/bin/env bash
# Disk backup and whole restore beside the tools a person would pick instead, in one run: the
# program as a person runs it (`--imaj-kur`, `--yedekle` twice into the store it makes on the volume,
# `--farkli-kaydet` of the source folder from the last copy), restic (a local repository), borg
# (repokey-blake2), rsnapshot (its default rotation) and bare rsync as the floor (`rsync -a`, then
# `rsync -a --link-dest`; the floor of a restore is a bare `cp -a` of the plain copy). All on one ext4
# loop volume with the `encrypt` feature (the source beside it), the same generated tree
# (bench/ortak/agac.sh), the page cache dropped before each step and the source then read once, so
# every tool starts alike. The program's first backup is into a new store on a computer where it has
# run before (a one-file backup first, whose time is printed too). Prints for each size and step the
# seconds, the peak memory, and the ratios to the floor and to the fastest of restic, borg and
# rsnapshot.
#
# Usage: bench/akranlar.sh [sizes] [build folder]
#   sizes: file counts separated by spaces or commas (empty: 2000 50000 200000). The build folder
#   holds bin/dravik-ombrel (default build/ in the repository); another install prefix measures
#   another build in the same way. Needs root (its volume, dropping the cache); missing peers are
#   installed from the system's packages where apt-get can, and left out otherwise.
#   OMBREL_BENCH_TEKRAR=N runs every tool's steps N times on fresh stores and prints the medians.
#   OMBREL_BENCH_YER is the folder for the volume's image (default /var/tmp).
#   OMBREL_BENCH_AKRANLAR names the peers to measure, separated by spaces (default "restic borg
#   rsnapshot"; empty: the program and the floor alone, as for one run at a size the peers take hours
#   over).
set -euo pipefail
boylar="${1:-}"
[ -n "$boylar" ] || boylar="2000 50000 200000"
boylar="${boylar//,/ }"
insa="${2:-$(cd "$(dirname "$0")/.." && pwd)/build}"
exe="$insa/bin/dravik-ombrel"
tekrar="${OMBREL_BENCH_TEKRAR:-1}"
[ -x "$exe" ] || { echo "skipped: $exe is not built"; exit 0; }
if [ "$(id -u)" -ne 0 ]; then
  echo "needs root (a loop volume, dropping the page cache); skipped"
  exit 0
fi

# shellcheck source=bench/ortak/anahtarlik.sh
. "$(dirname "$0")/ortak/anahtarlik.sh"
# shellcheck source=bench/ortak/agac.sh
. "$(dirname "$0")/ortak/agac.sh"
# shellcheck source=bench/ortak/asama.sh
. "$(dirname "$0")/ortak/asama.sh"
anahtarlikta "$0" "$@"

# The peers asked for, installed where missing (borg's package is borgbackup).
istenen="${OMBREL_BENCH_AKRANLAR-restic borg rsnapshot}"
paket() { [ "$1" = borg ] && echo borgbackup || echo "$1"; }
eksik=()
for a in $istenen; do
  case "$a" in restic | borg | rsnapshot) ;; *) echo "unknown peer: $a" >&2; exit 2 ;; esac
  command -v "$a" >/dev/null || eksik+=("$(paket "$a")")
done
if [ "${#eksik[@]}" -gt 0 ]; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${eksik[@]}" >/dev/null 2>&1 ||
    echo "could not install ${eksik[*]}; measured without what is missing" >&2
fi
akranlar=()
for a in $istenen; do
  command -v "$a" >/dev/null && akranlar+=("$a")
done

t="$(mktemp -d "${OMBREL_BENCH_YER:-/var/tmp}/ombrel-akranlar-XXXXXX")"
birim="$t/disk"
loop=""
temizle() {
  [ -d "$t/veri" ] && XDG_DATA_HOME="$t/veri" "$exe" --kapat >/dev/null 2>&1 || true
  if [ -n "$loop" ]; then
    for _ in 1 2 3 4 5; do mountpoint -q "$birim" || break; umount "$birim" 2>/dev/null || sleep 0.5; done
    losetup -d "$loop" 2>/dev/null || true
    loop=""
  fi
  rm -rf "$t"
}
trap temizle EXIT

# Every step starts alike: written data on the disk, the page cache empty, then the source read once.
hazirla() {
  sync
  echo 3 > /proc/sys/vm/drop_caches
  # Only read to fill the cache: tar's "file changed as we read it" (a late time stamp) stops nothing.
  { tar -C "$kaynak" -cf - . 2>/dev/null || true; } | cat > /dev/null
}
olc() { # record-name command... ; appends "name seconds peakKiB" to $t/olcumler
  hazirla
  olcBas="$EPOCHREALTIME"
  if ! /usr/bin/time -f "%e %M" -o "$t/olcum" "${@:2}" > "$t/cikti" 2>&1; then
    olcSon="$EPOCHREALTIME"
    echo "failed: ${*:2}" >&2
    tail -5 "$t/cikti" >&2
    echo "$1 - -" >> "$t/olcumler"
    return 0
  fi
  olcSon="$EPOCHREALTIME"
  echo "$1 $(tail -1 "$t/olcum")" >> "$t/olcumler"
}
# olc of one of the program's backups, with the time of each of its stages added to $t/asamalar.
asamaliOlc() { # record-name label command...
  asamaBasla "$d/asama" "$t/asama"
  olc "$1" "${@:3}"
  asamaDur
  asamaSatiri "$t/asama" "$olcBas" "$olcSon" "$2" >> "$t/asamalar" 2>/dev/null
}

zemin() {
  mkdir -p "$birim/duz"
  olc "floor first" /usr/bin/rsync -a "$kaynak/" "$birim/duz/yalin/"
  olc "floor unchanged" /usr/bin/rsync -a --link-dest="$birim/duz/yalin" "$kaynak/" "$birim/duz/bagli/"
  olc "floor restore" /usr/bin/cp -a "$birim/duz/bagli" "$birim/duz/geri"
  rm -rf "$birim/duz"
}

# A state folder for the program with a person's settings, but the disk stays attached after a run:
# ejecting would take the volume away from the rest of the measurement. What the program keeps in
# its cache from an earlier run on this computer (the recovery archive, the program inventory) is
# given back, as it stays on a person's computer.
durumHazirla() { # source
  rm -rf "$t/veri"
  mkdir -p "$t/veri"
  d="$(XDG_DATA_HOME="$t/veri" "$exe" --durum-klasoru)"
  mkdir -p "$d"
  cat > "$d/ayarlar.json" <<JSON
{ "imajAdi": "Ombrel-akran", "kaynaklar": ["$1"], "otomatikCikar": false }
JSON
  [ -d "$t/onbellek" ] && cp -a "$t/onbellek" "$d/onbellek"
  printf 'bench-parola\n' | XDG_DATA_HOME="$t/veri" "$exe" --imaj-kur "$birim" > "$t/imaj"
}
# The store and the disk's recovery files go, the cache is kept.
durumBitir() {
  XDG_DATA_HOME="$t/veri" "$exe" --kapat >/dev/null 2>&1 || true
  rm -rf "$t/onbellek"
  [ -d "$d/onbellek" ] && cp -a "$d/onbellek" "$t/onbellek"
  local imaj
  imaj="$(tail -1 "$t/imaj")"
  [ -n "$imaj" ] && rm -rf "$imaj"
  rm -rf "$birim"/RESTORE-README.txt "$birim"/KURTULUS-OKU.txt "$birim"/Dravik-Ombrel-* "$t/veri"
}

# The program's first backup on this computer, of one file: what it keeps for later runs is made.
isin() {
  mkdir -p "$t/isinma"
  echo isinma > "$t/isinma/dosya"
  durumHazirla "$t/isinma"
  /usr/bin/time -f "%e %M" -o "$t/olcum" env XDG_DATA_HOME="$t/veri" "$exe" --yedekle >/dev/null 2>&1 || true
  read -r isinS isinM < "$t/olcum"
  durumBitir
}

ombrel() {
  local d
  durumHazirla "$kaynak"
  asamaliOlc "ombrel first" "first" env XDG_DATA_HOME="$t/veri" "$exe" --yedekle
  asamaliOlc "ombrel unchanged" "unchanged" env XDG_DATA_HOME="$t/veri" "$exe" --yedekle
  XDG_DATA_HOME="$t/veri" "$exe" --kapat >/dev/null 2>&1 || true
  XDG_DATA_HOME="$t/veri" "$exe" --ac >/dev/null
  local kopya
  kopya="$(XDG_DATA_HOME="$t/veri" "$exe" --kopyalar | python3 -c 'import json,sys; print(sorted(json.load(sys.stdin))[-1])')"
  mkdir -p "$birim/geri-ombrel"
  olc "ombrel restore" env XDG_DATA_HOME="$t/veri" "$exe" --farkli-kaydet "$kopya" "$(basename "$kaynak")" \
    "$birim/geri-ombrel"
  rm -rf "$birim/geri-ombrel"
  durumBitir
}

restic_() {
  export RESTIC_PASSWORD=bench-parola RESTIC_REPOSITORY="$birim/restic" RESTIC_CACHE_DIR="$t/restic-onbellek"
  restic init -q >/dev/null
  olc "restic first" restic backup -q "$kaynak"
  olc "restic unchanged" restic backup -q "$kaynak"
  olc "restic restore" restic restore -q latest --target "$birim/geri-restic"
  rm -rf "$birim/restic" "$birim/geri-restic" "$t/restic-onbellek"
  unset RESTIC_PASSWORD RESTIC_REPOSITORY RESTIC_CACHE_DIR
}

borg_() {
  export BORG_PASSPHRASE=bench-parola BORG_BASE_DIR="$t/borg-ev" BORG_RELOCATED_REPO_ACCESS_IS_OK=yes
  borg init -e repokey-blake2 "$birim/borg" >/dev/null 2>&1
  olc "borg first" borg create "$birim/borg::bir" "$kaynak"
  olc "borg unchanged" borg create "$birim/borg::iki" "$kaynak"
  mkdir -p "$birim/geri-borg"
  olc "borg restore" bash -c 'cd "$1" && borg extract "$2::iki"' _ "$birim/geri-borg" "$birim/borg"
  rm -rf "$birim/borg" "$birim/geri-borg" "$t/borg-ev"
  unset BORG_PASSPHRASE BORG_BASE_DIR BORG_RELOCATED_REPO_ACCESS_IS_OK
}

rsnapshot_() {
  # The shipped configuration's rotation and commands; its fields are separated by tabs.
  printf '%s\t%s\n' \
    config_version 1.2 snapshot_root "$birim/rsnapshot/" cmd_cp /bin/cp cmd_rm /bin/rm \
    cmd_rsync /usr/bin/rsync cmd_logger /usr/bin/logger lockfile "$t/rsnapshot.pid" \
    retain "alpha	6" retain "beta	7" retain "gamma	4" backup "$kaynak/	localhost/" > "$t/rsnapshot.conf"
  olc "rsnapshot first" rsnapshot -c "$t/rsnapshot.conf" alpha
  olc "rsnapshot unchanged" rsnapshot -c "$t/rsnapshot.conf" alpha
  # A restore from rsnapshot is a copy of the newest snapshot's tree.
  olc "rsnapshot restore" /usr/bin/cp -a "$birim/rsnapshot/alpha.0/localhost" "$birim/geri-rsnapshot"
  rm -rf "$birim/rsnapshot" "$birim/geri-rsnapshot"
}

# The table of one size from the medians of its records.
tablo() { # files
  python3 - "$t/olcumler" "$1" "${akranlar[@]}" <<'PY'
import sys, statistics
yol, n, akran = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
kayit = {}
for satir in open(yol):
    arac, adim, s, m = satir.split()
    if s != "-":
        kayit.setdefault((arac, adim), []).append((float(s), int(m)))
def deger(arac, adim):
    r = kayit.get((arac, adim))
    if not r:
        return None
    return statistics.median(x[0] for x in r), max(x[1] for x in r)
adlar = {"floor": "bare rsync -a / --link-dest / cp -a", "ombrel": "Dravik Ombrel"}
print("files: %d" % n)
print("%-38s %-10s %8s %10s %9s %9s" % ("tool", "step", "seconds", "peak KiB", "/floor", "/fastest"))
for adim in ("first", "unchanged", "restore"):
    zemin = deger("floor", adim)
    peers = [deger(a, adim) for a in akran]
    enhizli = min((p[0] for p in peers if p), default=None)
    for arac in ["floor", "ombrel"] + akran:
        d = deger(arac, adim)
        if not d:
            continue
        oz = "%9.2f" % (d[0] / zemin[0]) if zemin and zemin[0] > 0 else "%9s" % "-"
        oh = "%9.2f" % (d[0] / enhizli) if enhizli else "%9s" % "-"
        print("%-38s %-10s %8.2f %10d %s %s" % (adlar.get(arac, arac), adim, d[0], d[1], oz, oh))
PY
}

for dosya in $boylar; do
  # Room for the source, the peer measured (a store and one restore) and the floor's two copies;
  # each tool's stores are removed before the next one runs. About 12 KiB of blocks and one inode
  # a file, and the 500 folders of every copy.
  gerekenDugum=$((5 * (dosya + 2000) + 10000))
  boyKiB=$((5 * (dosya * 12 + 4000) * 5 / 4))
  [ "$boyKiB" -ge 4194304 ] || boyKiB=4194304
  mkdir -p "$birim"
  rm -f "$t/disk.img"
  truncate -s "${boyKiB}K" "$t/disk.img"
  loop="$(losetup --find --show "$t/disk.img")"
  # The inode tables and the journal written now: zeroed in the background instead (ext4lazyinit),
  # they would take the disk's time from whichever step runs meanwhile.
  mkfs.ext4 -q -O encrypt -E lazy_itable_init=0,lazy_journal_init=0 -N "$gerekenDugum" "$loop"
  mount "$loop" "$birim"
  # The administrator step that readies a volume for the native store.
  [ -e /etc/fscrypt.conf ] && fscrypt setup "$birim" --all-users --quiet >/dev/null
  # The source lies beside the volume: the program refuses to back up a folder of its backup disk.
  kaynak="$t/kaynak"
  rm -rf "$kaynak"
  agac "$kaynak" "$dosya"
  : > "$t/olcumler"
  : > "$t/asamalar"
  if [ -z "${isinS:-}" ]; then
    isin
    printf "the program's first backup on this computer (one file; it makes what it keeps for later): %s s, %s KiB\n" \
      "$isinS" "$isinM"
  fi
  for _ in $(seq 1 "$tekrar"); do
    zemin
    ombrel
    for a in "${akranlar[@]}"; do "${a}_"; done
  done
  tablo "$dosya"
  echo "Dravik Ombrel's stages, seconds (prova: the dry run; esitleme: the copy; budama: thinning and the" \
    "recipe; kurtulus: the disk's recovery files; bosta: detaching and exit):"
  cat "$t/asamalar"
  [ -n "${OMBREL_BENCH_KAYIT:-}" ] && cp "$t/olcumler" "${OMBREL_BENCH_KAYIT}-$dosya"
  umount "$birim"
  losetup -d "$loop"
  loop=""
  rm -rf "$t/disk.img" "$kaynak"
done
