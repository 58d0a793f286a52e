// A folder that its owner closed to himself (mode 000) in a source that holds extended attributes,
// so that every copy runs with them: the run that meets it, and every run after he opens it again or
// deletes it, makes its dated copy; the store's copies hold it open for him, and a restore gives it
// its own mode back. Also for a store whose copy already holds such a folder closed. Real volume,
// store of either kind and rsync, run by an ordinary user through the built executable.

#include "core/Dosya.h"
#include "core/Json.h"
#include "core/Yol.h"
#include "tests/support/GeciciOrtam.h"
#include "tests/support/KullaniciDeposu.h"
#include "tests/support/Program.h"
#include "tests/support/TestDepo.h"
#include "tests/support/TestGrubu.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>
#include <sys/xattr.h>

namespace {

QString gunluk() {
    return Dosya::oku(Yol::gunluk()).value_or(QString());
}

QByteArray yol8(const QString& yol) {
    return QFile::encodeName(yol);
}

// The mode bits of the item at `yol`, or -1.
int kip(const QString& yol) {
    struct stat st {};
    return ::lstat(yol8(yol).constData(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

// One source "Belgeler": a.txt with a user attribute, the folder "kapali" with k.txt.
class YedeklemeKapaliTest : public ::testing::TestWithParam<ImajTuru> {
protected:
    GeciciOrtam ortam;
    const QString kaynak = ortam.yol("ev/Belgeler");
    const QString kapali = kaynak + "/kapali";
    std::unique_ptr<TestDepo> depo;
    std::unique_ptr<KullaniciDeposu> kullanici;

    // Why the store or its user cannot be made here (the test skips), or none.
    std::optional<QString> kur() {
        const QString a = ortam.dosya("ev/Belgeler/a.txt", "a\n");
        ortam.dosya("ev/Belgeler/kapali/k.txt", "k\n");
        if (::lsetxattr(yol8(a).constData(), "user.ombrel.not", "mavi", 4, 0) != 0)
            return QStringLiteral("the source takes no user attributes");
        Ayarlar ayarlar;
        ayarlar.kaynaklar = {kaynak};
        ayarlar.otomatikCikar = false;
        ayarlar.seyrelt = false;
        depo = std::make_unique<TestDepo>(ortam, ayarlar, 256, GetParam());
        if (depo->neden()) return depo->neden();
        kullanici = std::make_unique<KullaniciDeposu>(ortam, *depo);
        return kullanici->neden();
    }

    // A manual backup as the user, which must make its dated copy.
    void yedekle(const char* neden) {
        SCOPED_TRACE(neden);
        const int once = kullanici->kopyalar().size();
        const ProgramSonucu s = kullanici->ombrel({"--yedekle"});
        EXPECT_EQ(s.kod, 0) << s.cikti.toStdString() << s.hata.toStdString() << gunluk().toStdString();
        EXPECT_EQ(kullanici->kopyalar().size(), once + 1) << gunluk().toStdString();
    }

    // The user's listing of the folder `kapali` in the copy `kopya`, with the store attached.
    ProgramSonucu listele(const QString& kopya) const {
        return kullanici->calistir("/bin/ls",
                                   {"-A", "--", Yol::yedekler() + "/" + kopya + "/Belgeler/kapali"});
    }

    // The folder "kapali" of the copy `kopya` saved by the user into a new folder: its mode there.
    int kaydedilenKip(const QString& kopya) {
        const QString hedef = ortam.yol("kaydedilen-" + kopya);
        QDir().mkpath(hedef);
        kullanici->sahiplen(hedef);
        if (kullanici->ombrel({"--ac"}).kod != 0) return -2;
        const ProgramSonucu s = kullanici->ombrel({"--farkli-kaydet", kopya, "Belgeler/kapali", hedef});
        kullanici->ombrel({"--kapat"});
        EXPECT_EQ(s.kod, 0) << s.cikti.toStdString() << s.hata.toStdString();
        return kip(hedef + "/kapali");
    }

    // Restores "kapali" in place from the copy `kopya` as the user.
    void yerineKoy(const QString& kopya) {
        ASSERT_EQ(kullanici->ombrel({"--ac"}).kod, 0);
        const ProgramSonucu s = kullanici->ombrel({"--yerine-koy", kopya, "Belgeler/kapali"});
        kullanici->ombrel({"--kapat"});
        ASSERT_EQ(s.kod, 0) << s.cikti.toStdString() << s.hata.toStdString();
    }

    // Each of the copies `bunlar` holds the folder's file, as the user reads it.
    void sonrakilerDosyayiTutar(const QStringList& bunlar) {
        ASSERT_EQ(kullanici->ombrel({"--ac"}).kod, 0);
        for (const QString& kopya : bunlar)
            EXPECT_EQ(kullanici->oku(Yol::yedekler() + "/" + kopya + "/Belgeler/kapali/k.txt"), "k\n")
                << kopya.toStdString();
        kullanici->ombrel({"--kapat"});
    }

    // After the folder was closed for the run that made `kapaliKopya`: the copy holds it open for the
    // user, the copy's record keeps its mode and a save elsewhere gives it back.
    void kapaliKopyaAcikTutar(const QString& kapaliKopya, int kapaliKip) {
        ASSERT_EQ(kullanici->ombrel({"--ac"}).kod, 0);
        const ProgramSonucu l = listele(kapaliKopya);
        kullanici->ombrel({"--kapat"});
        EXPECT_EQ(l.kod, 0) << l.hata.toStdString();
        EXPECT_EQ(kaydedilenKip(kapaliKopya), kapaliKip);
    }
};
OMBREL_TEST_GRUBU(YedeklemeKapaliTest, "root;slow");

INSTANTIATE_TEST_SUITE_P(Turler, YedeklemeKapaliTest, imajTurleri(), imajTuruAdi);

} // namespace

// Closed after the first copy, opened again: the run meeting it, and both after, make their copies,
// the later ones holding its file; restored from the last, it has its mode and file again.
TEST_P(YedeklemeKapaliTest, AFolderClosedAndOpenedAgainIsInEveryLaterCopyAndRestoresWithItsMode) {
    if (auto neden = kur()) GTEST_SKIP() << neden->toStdString();
    yedekle("first copy");
    ASSERT_EQ(::chmod(yol8(kapali).constData(), 0), 0);
    yedekle("closed");
    const QString kapaliKopya = kullanici->kopyalar().last();
    ASSERT_EQ(::chmod(yol8(kapali).constData(), 0755), 0);
    yedekle("opened");
    yedekle("opened, once more");
    const QStringList l = kullanici->kopyalar();
    ASSERT_EQ(l.size(), 4);
    sonrakilerDosyayiTutar(l.mid(2));
    kapaliKopyaAcikTutar(kapaliKopya, 0);

    ASSERT_EQ(::chmod(yol8(kapali).constData(), 0700), 0);
    ASSERT_TRUE(QFile::remove(kapali + "/k.txt"));
    yerineKoy(l.last());
    EXPECT_EQ(kip(kapali), 0755);
    EXPECT_EQ(kullanici->oku(kapali + "/k.txt"), "k\n");
}

// Closed after the first copy, then deleted: every run makes its copy, and the folder comes back
// from the copy that holds it closed as closed, from the first with its file.
TEST_P(YedeklemeKapaliTest, AClosedFolderDeletedAfterwardsNeverStopsALaterBackup) {
    if (auto neden = kur()) GTEST_SKIP() << neden->toStdString();
    yedekle("first copy");
    ASSERT_EQ(::chmod(yol8(kapali).constData(), 0), 0);
    yedekle("closed");
    const QStringList ilkIki = kullanici->kopyalar();
    ASSERT_TRUE(QDir(kapali).removeRecursively());
    yedekle("deleted");
    yedekle("deleted, once more");
    ASSERT_EQ(kullanici->kopyalar().size(), 4);
    kapaliKopyaAcikTutar(ilkIki.last(), 0);
    yerineKoy(ilkIki.first());
    EXPECT_EQ(kip(kapali), 0755);
    EXPECT_EQ(kullanici->oku(kapali + "/k.txt"), "k\n");
}

// A closed folder that carries an attribute of its own: rsync cannot read the attribute either. The
// result names the folder as a folder, and the runs after it is opened make their copies with it.
TEST_P(YedeklemeKapaliTest, AClosedFolderWithAnAttributeOfItsOwnIsNamedAndNeverStopsALaterBackup) {
    if (auto neden = kur()) GTEST_SKIP() << neden->toStdString();
    yedekle("first copy");
    ASSERT_EQ(::lsetxattr(yol8(kapali).constData(), "user.ombrel.renk", "kirmizi", 7, 0), 0);
    ASSERT_EQ(::chmod(yol8(kapali).constData(), 0), 0);
    yedekle("closed");
    auto sonuc = jsonDegerOku(Yol::durum() + "/sonuc.json");
    ASSERT_TRUE(sonuc);
    EXPECT_EQ(sonuc->toObject().value("baslik").toString(), "Backup incomplete: 1 folder could not be read");
    EXPECT_EQ(sonuc->toObject().value("atlanan").toVariant().toStringList(), QStringList{kapali});
    EXPECT_TRUE(gunluk().contains("Skipped (could not be read): " + kapali + "\n")) << gunluk().toStdString();
    ASSERT_EQ(::chmod(yol8(kapali).constData(), 0750), 0);
    yedekle("opened");
    yedekle("opened, once more");
    const QStringList l = kullanici->kopyalar();
    ASSERT_EQ(l.size(), 4);
    sonrakilerDosyayiTutar(l.mid(2));
    EXPECT_EQ(kaydedilenKip(l.last()), 0750);
}

// A store whose copy holds the folder closed, as copies were made before they kept their folders
// open: the run that would compare with it is stopped by its before-backup command after closing the
// folder in the copy and removing the copy's record. The user opens his folder; the next runs make
// their copies, and the old copy's folder still comes back closed.
TEST_P(YedeklemeKapaliTest, AStoreWhoseCopyHoldsAClosedFolderTakesTheNextBackup) {
    if (auto neden = kur()) GTEST_SKIP() << neden->toStdString();
    yedekle("first copy");
    ASSERT_EQ(::chmod(yol8(kapali).constData(), 0), 0);
    yedekle("closed");
    const QString eski = kullanici->kopyalar().last();
    const QString betik = ortam.dosya(
        "once.sh",
        QStringLiteral("#!/bin/sh\nchmod 000 '%1/%2/Belgeler/kapali'\nrm -f '%3/meta/%2.kipler.json'\n"
                       "kill -TERM $PPID\n")
            .arg(Yol::yedekler(), eski, Yol::mnt())
            .toUtf8());
    ASSERT_EQ(::chmod(yol8(betik).constData(), 0755), 0);
    kullanici->sahiplen(betik);
    depo->ayarlar().onceKomut = betik;
    depo->ayarlariKaydet();
    kullanici->sahiplen(ortam.durum());
    const ProgramSonucu durdu = kullanici->ombrel({"--yedekle"});
    EXPECT_EQ(durdu.kod, 1) << gunluk().toStdString();
    ASSERT_EQ(kullanici->kopyalar().size(), 2);

    depo->ayarlar().onceKomut = std::nullopt;
    depo->ayarlariKaydet();
    kullanici->sahiplen(ortam.durum());
    ASSERT_EQ(::chmod(yol8(kapali).constData(), 0755), 0);
    yedekle("opened");
    yedekle("opened, once more");
    const QStringList l = kullanici->kopyalar();
    ASSERT_EQ(l.size(), 4);
    ASSERT_EQ(kullanici->ombrel({"--ac"}).kod, 0);
    EXPECT_EQ(kullanici->oku(Yol::yedekler() + "/" + l.last() + "/Belgeler/kapali/k.txt"), "k\n");
    kullanici->ombrel({"--kapat"});
    kapaliKopyaAcikTutar(eski, 0);
}
