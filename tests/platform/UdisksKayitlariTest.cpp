// udisks' records as udisksd stores them are read for the one mount they name; a record cut short,
// with a framing offset out of its bounds or a field of another type, is no record.

#include "platform/linux/UdisksKayitlari.h"

#include <gtest/gtest.h>

namespace {

// As udisksd stores it (g_variant_store of a{sa{sv}}): /run/ombrel-disk mounted for uid 0xaabbccdd,
// device 0x1122334455667788, not from fstab.
const QByteArray& kayit() {
    static const char bayt[] =
        "\x2f\x72\x75\x6e\x2f\x6f\x6d\x62\x72\x65\x6c\x2d\x64\x69\x73\x6b\x00\x00\x00\x00\x00\x00\x00\x00"
        "\x62\x6c\x6f\x63\x6b\x2d\x64\x65\x76\x69\x63\x65\x00\x00\x00\x00\x88\x77\x66\x55\x44\x33\x22\x11"
        "\x00\x74\x0d\x00\x00\x00\x00\x00\x6d\x6f\x75\x6e\x74\x65\x64\x2d\x62\x79\x2d\x75\x69\x64\x00\x00"
        "\xdd\xcc\xbb\xaa\x00\x75\x0f\x00\x66\x73\x74\x61\x62\x2d\x6d\x6f\x75\x6e\x74\x00\x00\x00\x00\x00"
        "\x00\x00\x62\x0c\x1b\x37\x4c\x11\x68";
    static const QByteArray r(bayt, sizeof bayt - 1);
    return r;
}
const QString hedef = QStringLiteral("/run/ombrel-disk");
constexpr dev_t aygit = 0x1122334455667788ULL;

QByteArray degistir(qsizetype yer, char bayt) {
    QByteArray r = kayit();
    r[yer] = bayt;
    return r;
}

// Three entries, the mount's first and two of "/run/ombrel-disK" after it, the second ending at
// `ikinciSonu` (each entry is 104 bytes, so 208 when whole).
QByteArray ucGirdi(quint16 ikinciSonu) {
    const QByteArray girdi = kayit().left(104);
    QByteArray baska = girdi;
    baska[15] = 'K';
    QByteArray r = girdi + baska + baska;
    for (const quint16 son : {quint16(104), ikinciSonu, quint16(312)})
        r.append(char(son & 0xff)).append(char(son >> 8));
    return r;
}

} // namespace

TEST(UdisksKayitlariTest, OnlyAWholeRecordOfTheMountAndItsDeviceNamesTheUser) {
    EXPECT_EQ(UdisksKayitlari::baglayan(kayit(), hedef, aygit), std::optional<uid_t>(0xaabbccdd));
    EXPECT_EQ(UdisksKayitlari::baglayan(ucGirdi(208), hedef, aygit), std::optional<uid_t>(0xaabbccdd));
    const struct {
        const char* ad;
        QByteArray kayit;
        QString hedef;
        dev_t aygit;
    } durumlar[] = {
        {"another mount point", kayit(), QStringLiteral("/run/ombrel"), aygit},
        {"another device at the mount point", kayit(), hedef, aygit + 1},
        {"an empty record", QByteArray(), hedef, aygit},
        {"bytes of no record", QByteArray(kayit().size(), '\xff'), hedef, aygit},
        {"the array's last framing offset past its end", degistir(kayit().size() - 1, '\x7f'), hedef, aygit},
        {"the fields' last framing offset past their end", degistir(102, '\x7f'), hedef, aygit},
        // GLib would still read the whole entries around a broken one.
        {"an entry after the mount's out of the record's bounds", ucGirdi(313), hedef, aygit},
        {"the mount point's end past its entry", degistir(103, '\x7f'), hedef, aygit},
        {"the mount point's text unterminated", degistir(16, 'X'), hedef, aygit},
        {"the device's number of another type", degistir(49, 'd'), hedef, aygit},
        {"the user of another type", degistir(77, 'i'), hedef, aygit},
    };
    for (const auto& d : durumlar)
        EXPECT_EQ(UdisksKayitlari::baglayan(d.kayit, d.hedef, d.aygit), std::nullopt) << d.ad;
    // Cut anywhere short of its end, the record names no one.
    for (qsizetype boy = 0; boy < kayit().size(); ++boy)
        EXPECT_EQ(UdisksKayitlari::baglayan(kayit().left(boy), hedef, aygit), std::nullopt)
            << boy << " bytes";
}
