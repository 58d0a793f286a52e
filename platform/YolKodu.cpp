#include "platform/YolKodu.h"

#include <QTextBoundaryFinder>
#include <vector>

namespace YolKodu {

namespace {

constexpr char16_t kacisTabani = 0xDC00; // byte b (0x80..0xFF) is carried as U+DC00 + b

// The length of the valid UTF-8 sequence at p (at most `kalan` bytes), or 0 when it is not one:
// strict, so overlong forms, surrogates and values above U+10FFFF are escaped byte by byte.
int siraUzunlugu(const unsigned char* p, qsizetype kalan) {
    const unsigned char c = p[0];
    if (c < 0x80) return 1;
    int n;
    char32_t deger;
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
        deger = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        deger = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        deger = c & 0x07;
    } else {
        return 0;
    }
    if (kalan < n) return 0;
    for (int i = 1; i < n; ++i) {
        if ((p[i] & 0xC0) != 0x80) return 0;
        deger = (deger << 6) | (p[i] & 0x3F);
    }
    if (n == 3 && (deger < 0x800 || (deger >= 0xD800 && deger <= 0xDFFF))) return 0;
    if (n == 4 && (deger < 0x10000 || deger > 0x10FFFF)) return 0;
    return n;
}

bool kacisMi(char16_t c) {
    return c >= kacisTabani + 0x80 && c <= kacisTabani + 0xFF;
}

// The encoded length of the character starting at position i, and how many code units it takes.
std::pair<int, int> karakter(QStringView s, qsizetype i) {
    const char16_t c = s.at(i).unicode();
    if (QChar::isHighSurrogate(c) && i + 1 < s.size() && QChar::isLowSurrogate(s.at(i + 1).unicode()))
        return {4, 2};
    if (c < 0x80 || kacisMi(c)) return {1, 1};
    if (c < 0x800) return {2, 1};
    return {3, 1};
}

// The longest head of `s` that encodes in at most `sinir` bytes.
QString bas(const QString& s, qsizetype sinir) {
    qsizetype bayt = 0, i = 0;
    while (i < s.size()) {
        const auto [uzunluk, birim] = karakter(s, i);
        if (bayt + uzunluk > sinir) break;
        bayt += uzunluk;
        i += birim;
    }
    return s.left(i);
}

qsizetype uzunluk(QStringView s) {
    qsizetype n = 0;
    for (qsizetype i = 0; i < s.size();) {
        const auto [u, birim] = karakter(s, i);
        n += u;
        i += birim;
    }
    return n;
}

} // namespace

QString metin(const QByteArray& bayt) {
    QString s;
    s.reserve(bayt.size());
    const auto* p = reinterpret_cast<const unsigned char*>(bayt.constData());
    const qsizetype n = bayt.size();
    qsizetype i = 0;
    while (i < n) {
        // Runs of valid text are decoded whole; only the bytes that break them are escaped.
        qsizetype j = i;
        while (j < n) {
            const int u = siraUzunlugu(p + j, n - j);
            if (u == 0) break;
            j += u;
        }
        if (j > i) s += QString::fromUtf8(bayt.constData() + i, j - i);
        if (j < n) s += QChar(static_cast<char16_t>(kacisTabani + p[j++]));
        i = j;
    }
    return s;
}

QString metin(const char* bayt) {
    return metin(QByteArray(bayt));
}

QByteArray bayt(const QString& metin) {
    QByteArray b;
    b.reserve(metin.size());
    qsizetype i = 0;
    while (i < metin.size()) {
        // Runs of text are encoded whole; a surrogate pair is text even when its low half lies in
        // the escape range.
        qsizetype j = i;
        while (j < metin.size()) {
            const char16_t c = metin.at(j).unicode();
            if (QChar::isHighSurrogate(c) && j + 1 < metin.size() &&
                QChar::isLowSurrogate(metin.at(j + 1).unicode()))
                j += 2;
            else if (kacisMi(c))
                break;
            else
                ++j;
        }
        if (j > i) b += QStringView(metin).mid(i, j - i).toUtf8();
        if (j < metin.size()) b += static_cast<char>(metin.at(j++).unicode() - kacisTabani);
        i = j;
    }
    return b;
}

int kacisBayti(const QString& metin, qsizetype i) {
    const char16_t c = metin.at(i).unicode();
    if (!kacisMi(c)) return -1;
    if (i > 0 && QChar::isHighSurrogate(metin.at(i - 1).unicode())) return -1;
    return c - kacisTabani;
}

QString sigdir(const QString& govde, const QString& son, int sinir) {
    const qsizetype sonUzunlugu = uzunluk(son);
    if (sonUzunlugu >= sinir) return bas(son, sinir);
    return bas(govde, sinir - sonUzunlugu) + son;
}

QString ortadanKisalt(const QString& metin, int sinir) {
    if (uzunluk(metin) <= sinir) return metin;
    const QString uc(QChar(0x2026));
    const qsizetype kalan = qsizetype(sinir) - uzunluk(uc);
    if (kalan < 0) return {};
    // Character boundaries as a reader sees them, with the byte count of the text before each.
    std::vector<std::pair<qsizetype, qsizetype>> sinirlar; // (position, bytes before it)
    QTextBoundaryFinder bulucu(QTextBoundaryFinder::Grapheme, metin);
    qsizetype onceki = 0, bayt = 0;
    for (qsizetype k = 0; k >= 0 && k <= metin.size(); k = bulucu.toNextBoundary()) {
        bayt += uzunluk(QStringView(metin).mid(onceki, k - onceki));
        sinirlar.emplace_back(k, bayt);
        onceki = k;
    }
    const qsizetype toplam = sinirlar.back().second;
    // The head: the last boundary within its half; the tail: the first boundary after it whose rest fits.
    std::size_t b = 0;
    while (b + 1 < sinirlar.size() && sinirlar[b + 1].second <= (kalan + 1) / 2)
        ++b;
    const qsizetype basBayti = sinirlar[b].second;
    std::size_t s = b;
    while (s < sinirlar.size() && toplam - sinirlar[s].second > kalan - basBayti)
        ++s;
    return metin.left(sinirlar[b].first) + uc + metin.mid(sinirlar[s].first);
}

} // namespace YolKodu
