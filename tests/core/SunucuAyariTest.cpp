// The server settings' derived values: address pieces, repository string, key path, host name.

#include "core/SunucuAyari.h"

#include "tests/support/GeciciOrtam.h"

#include <QJsonObject>
#include <gtest/gtest.h>

// The user is the text before the first "@" and the server the text after the last one, so "a@b@c"
// gives "a" and "c". With a single usable piece, as in "sunucu.example" or "@h", both are that
// piece. The settings count as defined when the address has an "@" and the repository path is not
// empty.
TEST(SunucuAyariTest, AddressTable) {
    struct Durum {
        const char *adres, *depoYolu;
        bool tanimli;
        const char *kullanici, *sunucu, *depo;
    } const durumlar[] = {
        {"u123@u123.your-storagebox.de", "ombrel", true, "u123", "u123.your-storagebox.de",
         "sftp:u123@u123.your-storagebox.de:ombrel"},
        {"sunucu.example", "ombrel", false, "sunucu.example", "sunucu.example", "sftp:sunucu.example:ombrel"},
        {"a@b@c", "ombrel", true, "a", "c", "sftp:a@b@c:ombrel"},
        {"@h", "ombrel", true, "h", "h", "sftp:@h:ombrel"},
        {"", "ombrel", false, "", "", "sftp::ombrel"},
        {"u@h", "", false, "u", "h", "sftp:u@h:"},
        {"u@h", "/srv/yedek", true, "u", "h", "sftp:u@h:/srv/yedek"},
    };
    for (const Durum& d : durumlar) {
        SunucuAyari a;
        a.adres = QString::fromUtf8(d.adres);
        a.depoYolu = QString::fromUtf8(d.depoYolu);
        EXPECT_EQ(a.tanimli(), d.tanimli) << d.adres;
        EXPECT_EQ(a.kullanici(), QString::fromUtf8(d.kullanici)) << d.adres;
        EXPECT_EQ(a.sunucu(), QString::fromUtf8(d.sunucu)) << d.adres;
        // The repository string joins "sftp:", the address and the path unchanged, also for
        // settings that are not defined: an empty address gives "sftp::ombrel".
        EXPECT_EQ(a.depo(), QString::fromUtf8(d.depo)) << d.adres;
    }
    EXPECT_FALSE(SunucuAyari{}.tanimli());
}

// Only the end of the address decides: the third row contains the domain but goes on with
// ".example", so it does not match.
TEST(SunucuAyariTest, StorageBoxIsACaseSensitiveSuffix) {
    SunucuAyari a;
    for (auto [adres, beklenen] : {std::pair{"u1@u1.your-storagebox.de", true},
                                   {"u1@U1.YOUR-STORAGEBOX.DE", false},
                                   {"u1@your-storagebox.de.example", false},
                                   {"u1@nas.local", false}}) {
        a.adres = QString::fromUtf8(adres);
        EXPECT_EQ(a.storageBox(), beklenen) << adres;
    }
}

TEST(SunucuAyariTest, KeyPathIsOursUnlessChosen) {
    GeciciOrtam o;
    SunucuAyari a;
    // With a state folder set, the default key lies inside it, away from the .ssh folder of the
    // home.
    EXPECT_EQ(a.anahtarYolu(), o.durum() + "/ssh/dravik-ombrel_ed25519");
    // An empty state-folder variable is not a folder at the root.
    o.ayarla("OMBREL_DURUM", QString());
    EXPECT_EQ(a.anahtarYolu(), o.ev() + "/.ssh/dravik-ombrel_ed25519");
    a.anahtar = "/ev/baska anahtar";
    EXPECT_EQ(a.anahtarYolu(), "/ev/baska anahtar");
    // A key that is set but empty is still a choice: the path is then empty and does not fall back
    // to the default.
    a.anahtar = QString();
    EXPECT_EQ(a.anahtarYolu(), "");
}

// Letters become lower case and stay even outside ASCII, each blank becomes its own "-", and the
// other characters in the table are dropped. So "№ ☃ !" leaves just its two blanks as "--", while
// "☃!" leaves nothing and gives "mac", as a missing name does.
TEST(SunucuAyariTest, HostNameFromTheComputerName) {
    struct Durum {
        std::optional<QString> ad;
        const char* beklenen;
    } const durumlar[] = {
        {QString::fromUtf8("Ayşe\u2019s MacBook Pro"), "ayşes-macbook-pro"},
        {QStringLiteral("  Çalışma  Masası "), "--çalışma--masası-"},
        {QStringLiteral("büro_rechner.local"), "bürorechnerlocal"},
        {QStringLiteral("№ ☃ !"), "--"},
        {QStringLiteral("☃!"), "mac"}, // nothing left: restic would record its own name and forget none
        {std::nullopt, "mac"},
    };
    for (const Durum& d : durumlar)
        EXPECT_EQ(SunucuAyari::turetilmisHostAdi(d.ad), QString::fromUtf8(d.beklenen))
            << d.ad.value_or("none").toStdString();

    SunucuAyari a;
    // A host name that was set is used as it is, blanks included; the derivation applies only to
    // an empty one. That result depends on the computer running the test, so just its form is
    // checked.
    a.host = "Benim Makinem";
    EXPECT_EQ(a.hostAdi(), "Benim Makinem");
    a.host.clear();
    EXPECT_FALSE(a.hostAdi().isEmpty());
    EXPECT_FALSE(a.hostAdi().contains(' '));
}

TEST(SunucuAyariTest, EncodingLeavesAbsentOptionalsOut) {
    SunucuAyari a;
    // Three optionals are absent here. Each adds one key once it is set, which takes the object
    // from 17 to 20.
    EXPECT_EQ(a.toJson().toObject().size(), 17);
    a.anahtar = "/k";
    a.heartbeat = "https://hc.example/x";
    a.kotaGB = 1000;
    EXPECT_EQ(a.toJson().toObject().size(), 20);
    EXPECT_EQ(SunucuAyari::fromJson(a.toJson()), a);
}
