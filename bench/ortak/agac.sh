# Sourced by the disk benchmarks: the generated source tree they all copy, the same for a given count.
# Mixed sizes: most files small, one in a hundred 256 KiB, spread over 500 folders. The metadata the
# copy keeps is there too, so that its cost shows: one file in fifty is a second hard link to the file
# before it, one in a hundred carries a user attribute.
agac() { # folder files
  python3 - "$1" "$2" <<'PY'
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
}
