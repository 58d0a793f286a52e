#pragma once
// Dated-copy trees as rsync --link-dest leaves them, for the benchmarks that delete or measure
// copies: N small files in folders "k<i>/d<j>" of 100, every tenth file new in a later copy and the
// others hard links to the copy before.

#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace KopyaAgaci {

inline constexpr int klasorBasina = 100;

// A small file whose contents tell `no` apart.
inline bool dosyaYaz(const std::string& yol, int no) {
    const int fd = ::open(yol.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const std::string icerik = "dosya " + std::to_string(no) + "\n";
    const bool tamam = ::write(fd, icerik.data(), icerik.size()) == static_cast<ssize_t>(icerik.size());
    ::close(fd);
    return tamam;
}

// Copy number `no` of `sayi` files; every tenth file new, the others hard links to `onceki` (none
// for the first copy, whose files are all new).
inline bool yap(const std::string& kopya, const std::string& onceki, int sayi, int no) {
    if (::mkdir(kopya.c_str(), 0755) != 0) return false;
    for (int i = 0; i < sayi; ++i) {
        const std::string alt = "/k" + std::to_string(i / klasorBasina);
        if (i % klasorBasina == 0 && ::mkdir((kopya + alt).c_str(), 0755) != 0) return false;
        const std::string ad = alt + "/d" + std::to_string(i % klasorBasina);
        const bool yeni = onceki.empty() || i % 10 == no % 10;
        if (!(yeni ? dosyaYaz(kopya + ad, no * sayi + i)
                   : ::link((onceki + ad).c_str(), (kopya + ad).c_str()) == 0))
            return false;
    }
    return true;
}

} // namespace KopyaAgaci
