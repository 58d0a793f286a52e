// The server status file: defaults, required keys, what is written.

#include "server/SunucuDurum.h"

#include "core/Json.h"
#include "tests/support/GeciciOrtam.h"

#include <QJsonObject>
#include <gtest/gtest.h>

// Decoding gives either a complete record or nothing. An absent or null optional key leaves its
// field at the default, but an absent tur or ilkKosuHizli, a null tur or a value of the wrong
// type, such as 1.5 for dosya, rejects the object. An unknown key, such as yeni in the full row,
// is skipped.
TEST(SunucuDurumTest, DecodingTable) {
    SunucuDurum tam;
    tam.sonDeneme = 1.7e9;
    // 60.5 has an exact binary form, so this equals the 1699999939.5 of the full row and a plain
    // comparison of doubles holds.
    tam.sonBasari = 1.7e9 - 60.5;
    tam.tur = SonucTuru::dikkat;
    tam.baslik = "Başlık";
    tam.aciklama = "Açıklama";
    tam.dosya = 12;
    tam.sonCheck = 1.7e9 - 3600;
    tam.checkTamam = false;
    tam.ilkKosuHizli = true;

    struct Durum {
        const char* ad;
        QByteArray json;
        std::optional<SunucuDurum> beklenen;
    } const durumlar[] = {
        {"required only", R"({"tur":"bilgi","baslik":"","aciklama":"","ilkKosuHizli":false})", SunucuDurum{}},
        {"full",
         R"({"sonDeneme":1.7e9,"sonBasari":1699999939.5,"tur":"dikkat","baslik":"Başlık","aciklama":"Açıklama",
                     "dosya":12,"sonCheck":1699996400,"checkTamam":false,"ilkKosuHizli":true,"yeni":1})",
         tam},
        {"nulls are absent",
         R"({"tur":"bilgi","baslik":"","aciklama":"","ilkKosuHizli":false,"checkTamam":null,"sure":null})",
         SunucuDurum{}},
        {"missing ilkKosuHizli", R"({"tur":"sorun","baslik":"x","aciklama":"y"})", std::nullopt},
        {"missing tur", R"({"baslik":"x","aciklama":"y","ilkKosuHizli":true})", std::nullopt},
        {"null required", R"({"tur":null,"baslik":"x","aciklama":"y","ilkKosuHizli":true})", std::nullopt},
        {"fraction in dosya", R"({"tur":"bilgi","baslik":"","aciklama":"","ilkKosuHizli":false,"dosya":1.5})",
         std::nullopt},
        {"text for a time",
         R"({"tur":"bilgi","baslik":"","aciklama":"","ilkKosuHizli":false,"sonPrune":"dün"})", std::nullopt},
        // The lasting dates survive a kind word this version does not know.
        {"unknown kind", R"({"tur":"uyari","baslik":"","aciklama":"","ilkKosuHizli":false,"sonBasari":5})",
         [] {
             // tur stays at its default, which the first row shows to be bilgi, while sonBasari is
             // still taken from the object.
             SunucuDurum d;
             d.sonBasari = 5;
             return d;
         }()},
        {"kind of another case", R"({"tur":"Sorun","baslik":"","aciklama":"","ilkKosuHizli":false})",
         SunucuDurum{}},
    };
    for (const Durum& d : durumlar)
        EXPECT_EQ(SunucuDurum::fromJson(QJsonDocument::fromJson(d.json).object()), d.beklenen) << d.ad;
}

TEST(SunucuDurumTest, FileReadsAsDefaultUnlessWhole) {
    GeciciOrtam o;
    EXPECT_EQ(SunucuDurum::yol(), o.durum() + "/sunucu-durum.json");
    EXPECT_EQ(SunucuDurum::oku(), SunucuDurum{});

    // One required key missing: the whole default, not the file with a default filled in.
    o.dosya("durum/sunucu-durum.json", R"({"tur":"tamam","baslik":"Bitti","aciklama":"","sonBasari":5})");
    // The file holds sonBasari 5 and tur tamam but lacks ilkKosuHizli; neither value may leak into
    // the result.
    EXPECT_EQ(SunucuDurum::oku(), SunucuDurum{});

    SunucuDurum d;
    d.tur = SonucTuru::tamam;
    d.sonCheck = 1234.25;
    d.checkTamam = false;
    d.yaz();
    EXPECT_EQ(SunucuDurum::oku(), d);
    EXPECT_EQ(SunucuDurum::oku(), SunucuDurum::oku());

    SunucuDurum{}.yaz();
    // The raw JSON shows that empty optional fields are left out rather than written as null.
    // keys() returns the names sorted, hence the alphabetical list.
    const QJsonObject yazilan = jsonDegerOku(SunucuDurum::yol())->toObject();
    EXPECT_EQ(yazilan.keys(), (QStringList{"aciklama", "baslik", "ilkKosuHizli", "tur"}));
}

TEST(SunucuDurumTest, FailedWriteIsIgnored) {
    GeciciOrtam o;
    o.dosya("durum", "a file where the state folder should be");
    SunucuDurum{}.yaz(); // must neither crash nor throw
    // The path runs through a plain file, so the read fails as the write did and ends in the
    // default.
    EXPECT_EQ(SunucuDurum::oku(), SunucuDurum{});
}

// oku with a repository returns the stored figures when the file names the same one or none;
// otherwise it starts from a record without them. In all three cases depo is set to the repository
// asked for.
TEST(SunucuDurumTest, TheRecordOfOneRepositoryIsNotAnothersStatus) {
    GeciciOrtam o;
    const QString a = "sftp:u@h:ombrel", b = "sftp:u@yeni:ombrel";
    SunucuDurum eski;
    eski.sonBasari = 1.7e9;
    eski.depoBoyutu = 73.4e6;
    eski.baslik = "Server backup done";

    struct Durum {
        const char* ad;
        std::optional<QString> dosyadaki; // the repository the file names; none: an older version's file
        QString okunan;
        bool eskisi; // the file's figures come back
    } const durumlar[] = {
        {"same repository", a, a, true},
        {"another repository", a, b, false},
        {"a file that names none", std::nullopt, b, true},
    };
    for (const Durum& d : durumlar) {
        SCOPED_TRACE(d.ad);
        SunucuDurum yazilan = eski;
        yazilan.depo = d.dosyadaki;
        yazilan.yaz();
        const SunucuDurum okunan = SunucuDurum::oku(d.okunan);
        EXPECT_EQ(okunan.depo, d.okunan);
        EXPECT_EQ(okunan.sonBasari.has_value(), d.eskisi);
        EXPECT_EQ(okunan.depoBoyutu.has_value(), d.eskisi);
    }

    // A merged write of the new repository's record keeps nothing of the old one's.

    SunucuDurum dosyadaki = eski;
    dosyadaki.depo = a;
    dosyadaki.yaz();
    SunucuDurum esas = SunucuDurum::oku(b);
    SunucuDurum yeni = esas;
    yeni.sonDeneme = 1.8e9;
    // The file still holds a's sonBasari of 1.7e9 here, and yeni differs from esas only in
    // sonDeneme. The merge must heed the repository as well as the changed fields, or the old
    // success would come back.
    yeni.birlestirYaz(esas);
    EXPECT_EQ(SunucuDurum::oku().depo, b);
    EXPECT_FALSE(SunucuDurum::oku().sonBasari);
    EXPECT_EQ(SunucuDurum::oku().sonDeneme, 1.8e9);

    // A repository created anew has no backup, whatever the file said of that address before.
    dosyadaki.depo = b;
    dosyadaki.yaz();
    // The file names b itself, so oku(b) alone would accept its sonBasari of 1.7e9; sifirla has to
    // do away with it.
    SunucuDurum::sifirla(b);
    EXPECT_FALSE(SunucuDurum::oku(b).sonBasari);
}
