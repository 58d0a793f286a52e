#include "platform/linux/UdisksKayitlari.h"

#include "platform/YolKodu.h"

#include <vector>

namespace UdisksKayitlari {

namespace {

// GVariant's serialized form: a container of variable-size parts ends with one framing offset per
// part (the end of each, from the container's start), each offset as wide as the container's size
// needs. The parts of a{sa{sv}} and of a{sv} are aligned to 8 bytes (a variant inside).
constexpr qsizetype hiza = 8;

qsizetype ofsBoyu(qsizetype boy) {
    return boy <= 0xff ? 1 : boy <= 0xffff ? 2 : boy <= 0xffffffffLL ? 4 : 8;
}

quint64 sayi(const QByteArray& v, qsizetype yer, qsizetype boy) {
    quint64 r = 0;
    for (qsizetype i = boy - 1; i >= 0; --i)
        r = (r << 8) | quint8(v[yer + i]);
    return r;
}

qsizetype hizala(qsizetype x) {
    return (x + hiza - 1) / hiza * hiza;
}

// The elements of an array of variable-size elements; empty when it does not parse.
std::vector<QByteArray> ogeler(const QByteArray& v) {
    if (v.isEmpty()) return {};
    const qsizetype b = ofsBoyu(v.size());
    if (v.size() < b) return {};
    const quint64 tablo = sayi(v, v.size() - b, b);
    if (tablo > quint64(v.size()) || (v.size() - qsizetype(tablo)) % b != 0) return {};
    std::vector<QByteArray> r;
    qsizetype bas = 0;
    for (qsizetype yer = qsizetype(tablo); yer < v.size(); yer += b) {
        const quint64 son = sayi(v, yer, b);
        if (son < quint64(bas) || son > tablo) return {};
        r.push_back(v.mid(bas, qsizetype(son) - bas));
        bas = hizala(qsizetype(son));
    }
    return r;
}

// A dictionary entry of a text key and a variable-size value: the key's end is the entry's one
// framing offset, the value runs from the key's end (aligned) up to that offset.
std::optional<std::pair<QByteArray, QByteArray>> girdi(const QByteArray& v) {
    const qsizetype b = ofsBoyu(v.size());
    if (v.size() <= b) return std::nullopt;
    const quint64 anahtarSonu = sayi(v, v.size() - b, b);
    if (anahtarSonu == 0 || anahtarSonu > quint64(v.size() - b) || v[qsizetype(anahtarSonu) - 1] != '\0')
        return std::nullopt;
    const qsizetype degerBasi = hizala(qsizetype(anahtarSonu));
    if (degerBasi > v.size() - b) return std::nullopt;
    return std::pair{v.left(qsizetype(anahtarSonu) - 1), v.mid(degerBasi, v.size() - b - degerBasi)};
}

// A variant's value when its type is `tur` (a fixed-size number of `boy` bytes).
std::optional<quint64> deger(const QByteArray& v, char tur, qsizetype boy) {
    const qsizetype ayrac = v.lastIndexOf('\0');
    if (ayrac != boy || v.mid(ayrac + 1) != QByteArray(1, tur)) return std::nullopt;
    return sayi(v, 0, boy);
}

} // namespace

QStringList dosyaYollari() {
    return {QStringLiteral("/run/udisks2/mounted-fs"),
            QStringLiteral("/var/lib/udisks2/mounted-fs-persistent")};
}

std::optional<uid_t> baglayan(const QByteArray& kayit, const QString& hedef, dev_t aygit) {
    for (const QByteArray& oge : ogeler(kayit)) {
        const auto g = girdi(oge);
        if (!g || g->first != YolKodu::bayt(hedef)) continue;
        std::optional<quint64> numara, uid;
        for (const QByteArray& alan : ogeler(g->second)) {
            const auto a = girdi(alan);
            if (!a) continue;
            if (a->first == "block-device") numara = deger(a->second, 't', 8);
            if (a->first == "mounted-by-uid") uid = deger(a->second, 'u', 4);
        }
        if (numara && uid && *numara == quint64(aygit)) return uid_t(*uid);
    }
    return std::nullopt;
}

} // namespace UdisksKayitlari
