#include "engine/RsyncCiktisi.h"

#include "engine/Siniflama.h"
#include "platform/YolKodu.h"

namespace Yedekleme {

namespace {

bool sekizli(char c) {
    return c >= '0' && c <= '7';
}

} // namespace

QString adCoz(const QString& basili) {
    if (!basili.contains(QLatin1String("\\#"))) return basili;
    const QByteArray b = YolKodu::bayt(basili);
    QByteArray r;
    r.reserve(b.size());
    for (qsizetype i = 0; i < b.size(); ++i) {
        if (b[i] == '\\' && i + 4 < b.size() && b[i + 1] == '#' && sekizli(b[i + 2]) && sekizli(b[i + 3]) &&
            sekizli(b[i + 4])) {
            const int deger = (b[i + 2] - '0') * 64 + (b[i + 3] - '0') * 8 + (b[i + 4] - '0');
            if (deger <= 0xff) {
                r.append(static_cast<char>(deger));
                i += 4;
                continue;
            }
        }
        r.append(b[i]);
    }
    return YolKodu::metin(r);
}

std::optional<Satir> satirCoz(const QString& s) {
    // Deletions: rsync 3.x pads "*deleting" to the code's 11 characters, then one blank; the path
    // begins at column 12 and may itself begin with blanks. Without -i it prints "deleting <path>".
    if (s.startsWith(QLatin1String("*deleting   "))) return Satir{QStringLiteral("del"), adCoz(s.mid(12))};
    if (s.startsWith(QLatin1String("deleting "))) return Satir{QStringLiteral("del"), adCoz(s.mid(9))};

    // An entry: the update type, the file type, nine attribute columns (dots, letters, "+", "?" or
    // blanks), one blank, the path.
    static const QString turler = QStringLiteral("<>ch.*");
    static const QString dosyaTurleri = QStringLiteral("fdLDS");
    if (s.size() < 13 || s[11] != QLatin1Char(' ') || !turler.contains(s[0]) || !dosyaTurleri.contains(s[1]))
        return std::nullopt;
    Satir r;
    r.kod = s.left(11);
    while (r.kod.endsWith(QLatin1Char(' ')))
        r.kod.chop(1);
    QString yol = s.mid(12);
    // A symbolic link is printed as "<path> -> <target>", an item made a hard link of another item of
    // the transfer (-H, update type "h") as "<path> => <other>"; neither is part of the entry's path.
    const QLatin1String ok = s[1] == QLatin1Char('L')   ? QLatin1String(" -> ")
                             : s[0] == QLatin1Char('h') ? QLatin1String(" => ")
                                                        : QLatin1String();
    if (!ok.isEmpty()) {
        const qsizetype i = yol.indexOf(ok);
        if (i >= 0) yol = yol.left(i);
    }
    r.yol = adCoz(yol);
    if (r.yol.isEmpty()) return std::nullopt;
    return r;
}

std::optional<QStringList> kaybolanlar(const QString& hata, const QStringList& kaynaklar) {
    QStringList adlar;
    for (const QString& s : hata.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        auto h = Siniflama::satir(s, kaynaklar);
        if (!h) continue;
        if (h->tur != HataTuru::kaybolan) return std::nullopt;
        adlar << h->oge;
    }
    if (adlar.isEmpty()) return std::nullopt;
    return adlar;
}

} // namespace Yedekleme
