// What the source no longer holds when it also holds what cannot be read: a folder its user cannot
// open and a path longer than rsync can name. rsync deletes nothing after such a read error unless
// told to; the run still counts the deletions, asks about them, and leaves them out of the new copy,
// a resumed one too, while nothing it could not read counts as deleted. Real volume, store of either
// kind and rsync, run by an ordinary user through the built executable.

#include "core/Dosya.h"
#include "core/Json.h"
#include "core/Yol.h"
#include "tests/support/DerinDosya.h"
#include "tests/support/GeciciOrtam.h"
#include "tests/support/KullaniciDeposu.h"
#include "tests/support/Program.h"
#include "tests/support/TestDepo.h"
#include "tests/support/TestGrubu.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>

namespace {

QString gunluk() {
    return Dosya::oku(Yol::gunluk()).value_or(QString());
}

// One source "Belgeler": a.txt, the folder "a-kapali" (its user's, closed to him after the first
// copy), a path past 4096 bytes below "b-derin", and "z" with two files, one of which is deleted.
// rsync meets the closed folder and the long path before "z".
class YedeklemeSilinenTest : public ::testing::TestWithParam<ImajTuru> {
protected:
    GeciciOrtam ortam;
    const QString kaynak = ortam.yol("ev/Belgeler");
    std::unique_ptr<TestDepo> depo;
    std::unique_ptr<KullaniciDeposu> kullanici;

    // Why the store or its user cannot be made here (the test skips), or none.
    std::optional<QString> kur() {
        ortam.dosya("ev/Belgeler/a.txt", "a\n");
        ortam.dosya("ev/Belgeler/a-kapali/k.txt", "k\n");
        ortam.dosya("ev/Belgeler/z/silinen.txt", "silinen\n");
        ortam.dosya("ev/Belgeler/z/kalan.txt", "kalan\n");
        QString derin = kaynak + "/b-derin";
        for (int i = 0; i < 22; ++i)
            derin += "/" + QString(200, QChar('d'));
        EXPECT_TRUE(DerinDosya::yaz(derin + "/derin.txt", "derin\n"));
        Ayarlar a;
        a.kaynaklar = {kaynak};
        a.otomatikCikar = false;
        a.seyrelt = false;
        depo = std::make_unique<TestDepo>(ortam, a, 256, GetParam());
        if (depo->neden()) return depo->neden();
        kullanici = std::make_unique<KullaniciDeposu>(ortam, *depo);
        return kullanici->neden();
    }
    void kapat() const { ASSERT_EQ(::chmod(QFile::encodeName(kaynak + "/a-kapali").constData(), 0), 0); }
};
OMBREL_TEST_GRUBU(YedeklemeSilinenTest, "root;slow");

} // namespace

INSTANTIATE_TEST_SUITE_P(Turler, YedeklemeSilinenTest, imajTurleri(), imajTuruAdi);

// The check counts the deleted file, not the closed folder's file it cannot see; the manual run
// therefore asks, and the copy made once answered lacks the deleted file and keeps the rest.
TEST_P(YedeklemeSilinenTest, ADeletionBesideAnUnreadableFolderAndALongPathIsCountedAndAskedAbout) {
    if (auto neden = kur()) GTEST_SKIP() << neden->toStdString();
    ProgramSonucu s = kullanici->ombrel({"--yedekle"});
    ASSERT_EQ(s.kod, 0) << s.cikti.toStdString() << s.hata.toStdString() << gunluk().toStdString();
    kapat();
    QFile::remove(kaynak + "/z/silinen.txt");

    s = kullanici->ombrel({"--yedekle"}, {{"OMBREL_CEVAP", QStringLiteral("iptal")}});
    EXPECT_EQ(s.kod, 0) << gunluk().toStdString();
    EXPECT_TRUE(gunluk().contains("Not now: I will ask again later")) << gunluk().toStdString();
    EXPECT_TRUE(gunluk().contains(": 1 deleted (")) << gunluk().toStdString();
    auto ozet = jsonDegerOku(Yol::isKlasoru() + "/ozet.json");
    ASSERT_TRUE(ozet);
    const QJsonArray silinen = ozet->toObject().value("silinen").toArray();
    ASSERT_EQ(silinen.size(), 1) << QJsonDocument(ozet->toObject()).toJson().toStdString();
    EXPECT_EQ(silinen.first().toObject().value("yol").toString(), "Belgeler/z/silinen.txt");

    s = kullanici->ombrel({"--yedekle"}, {{"OMBREL_CEVAP", QStringLiteral("yedekle")}});
    EXPECT_EQ(s.kod, 0) << s.cikti.toStdString() << gunluk().toStdString();
    auto sonuc = jsonDegerOku(Yol::durum() + "/sonuc.json");
    ASSERT_TRUE(sonuc);
    const QStringList atlanan = sonuc->toObject().value("atlanan").toVariant().toStringList();
    EXPECT_TRUE(atlanan.contains(kaynak + "/a-kapali")) << atlanan.join(" | ").toStdString();
    const QStringList l = kullanici->kopyalar();
    ASSERT_EQ(l.size(), 2) << l.join(", ").toStdString();
    ASSERT_EQ(kullanici->ombrel({"--ac"}).kod, 0);
    const QString ilk = Yol::yedekler() + "/" + l.first() + "/Belgeler";
    const QString son = Yol::yedekler() + "/" + l.last() + "/Belgeler";
    EXPECT_EQ(kullanici->oku(son + "/z/silinen.txt"), "<missing>");
    EXPECT_EQ(kullanici->oku(son + "/z/kalan.txt"), "kalan\n");
    EXPECT_EQ(kullanici->oku(son + "/a.txt"), "a\n");
    // The older copy keeps what was deleted and what the user has closed since.
    EXPECT_EQ(kullanici->oku(ilk + "/z/silinen.txt"), "silinen\n");
    EXPECT_EQ(kullanici->oku(ilk + "/a-kapali/k.txt"), "k\n");
    kullanici->ombrel({"--kapat"});

    // The next run compares with the copy holding the closed folder as closed: nothing deleted, no
    // question, the same items named.
    s = kullanici->ombrel({"--yedekle"});
    EXPECT_EQ(s.kod, 0) << s.cikti.toStdString() << gunluk().toStdString();
    ozet = jsonDegerOku(Yol::isKlasoru() + "/ozet.json");
    ASSERT_TRUE(ozet);
    EXPECT_TRUE(ozet->toObject().value("silinen").toArray().isEmpty());
    EXPECT_EQ(kullanici->kopyalar().size(), 3);
}

// An unfinished copy holds a folder the source no longer holds (copied before it was deleted): the
// run that resumes into it, meeting the closed folder too, leaves that folder out of the new copy.
// The before-backup command puts it there, as the interrupted run would have left it.
TEST_P(YedeklemeSilinenTest, AResumedCopyDropsAFolderTheSourceNoLongerHolds) {
    if (auto neden = kur()) GTEST_SKIP() << neden->toStdString();
    ProgramSonucu s = kullanici->ombrel({"--yedekle"});
    ASSERT_EQ(s.kod, 0) << s.cikti.toStdString() << s.hata.toStdString() << gunluk().toStdString();
    kapat();
    const QString betik =
        ortam.dosya("once.sh", QStringLiteral("#!/bin/sh\nset -e\nmkdir -p '%1/Belgeler/eski'\n"
                                              "echo eski > '%1/Belgeler/eski/e.txt'\n")
                                   .arg(Yol::devam())
                                   .toUtf8());
    ASSERT_EQ(::chmod(QFile::encodeName(betik).constData(), 0755), 0);
    kullanici->sahiplen(betik);
    depo->ayarlar().onceKomut = betik;
    depo->ayarlariKaydet();
    kullanici->sahiplen(ortam.durum());

    s = kullanici->ombrel({"--yedekle"});
    EXPECT_EQ(s.kod, 0) << s.cikti.toStdString() << gunluk().toStdString();
    EXPECT_TRUE(gunluk().contains("Before-backup command done")) << gunluk().toStdString();
    const QStringList l = kullanici->kopyalar();
    ASSERT_EQ(l.size(), 2) << l.join(", ").toStdString();
    ASSERT_EQ(kullanici->ombrel({"--ac"}).kod, 0);
    const QString son = Yol::yedekler() + "/" + l.last() + "/Belgeler";
    EXPECT_EQ(kullanici->oku(son + "/eski/e.txt"), "<missing>");
    EXPECT_EQ(kullanici->oku(son + "/z/silinen.txt"), "silinen\n");
    EXPECT_EQ(kullanici->oku(son + "/a.txt"), "a\n");
    kullanici->ombrel({"--kapat"});
}
