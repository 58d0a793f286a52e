// Classification of real rsync 3.x error output and the result of a copy step.

#include "engine/Siniflama.h"

#include "core/Yol.h"
#include "tests/support/GeciciOrtam.h"

#include <QFile>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QString fikstur(const char* ad) {
    QFile f(QStringLiteral(OMBREL_KAYNAK_KOKU "/tests/data/rsync/") + QLatin1String(ad));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << ad;
    return QString::fromUtf8(f.readAll());
}

const char* const kayip = "file has vanished: \"/k/a\"\n";

} // namespace

TEST(SiniflamaTest, RealRsyncOutputByGroup) {
    using G = std::map<HataTuru, QStringList>;
    EXPECT_EQ(Siniflama::sinifla(fikstur("izin-23.err"), {"/tmp/ombrel-fx/kaynak"}),
              (G{{HataTuru::izin, {"/tmp/ombrel-fx/kaynak/kilitli", "/tmp/ombrel-fx/kaynak/gizli"}},
                 // Refused on the receiving side: writing the backup failed, not reading a source.
                 {HataTuru::bilinmeyen, {"/tmp/ombrel-fx/hedef/."}}}));
    EXPECT_EQ(Siniflama::sinifla(fikstur("kaynak-yok-23.err"), {"/tmp/ombrel-fx/yok"}),
              (G{{HataTuru::bilinmeyen, {"/tmp/ombrel-fx/yok"}}}));
    EXPECT_EQ(
        Siniflama::sinifla(fikstur("yer-11.err"), {"/tmp/ombrel-fx/y/kaynak"}),
        (G{{HataTuru::yer, {"/tmp/ombrel-fx/y/hedef/buyuk"}},
           {HataTuru::bilinmeyen, {"error in file IO (code 11) at receiver.c(657) [receiver=3.5.0]"}}}));
    EXPECT_EQ(Siniflama::sinifla(fikstur("kaybolan-24.err"), {"/tmp/ombrel-fx/v/kaynak"})
                  .at(HataTuru::kaybolan)
                  .size(),
              2);
}

TEST(SiniflamaTest, LineTable) {
    struct Durum {
        const char* satir;
        std::optional<HataTuru> tur;
        const char* oge;
    } const durumlar[] = {
        {"rsync: [sender] read errors mapping \"/k/a\": Input/output error (5)", HataTuru::disk, "/k/a"},
        {"rsync: [receiver] write failed on \"/m/b\": Transport endpoint is not connected (107)",
         HataTuru::disk, "/m/b"},
        {"rsync: [sender] send_files failed to open \"/k/x\": Operation not permitted (1)", HataTuru::izin,
         "/k/x"},
        {"rsync: [sender] link_stat \"/k/alt\" failed: No such file or directory (2)", HataTuru::kaybolan,
         "/k/alt"},
        {"rsync: [sender] change_dir \"/k\" failed: No such file or directory (2)", HataTuru::bilinmeyen,
         "/k"},
        {"rsync: [sender] opendir \"/k/Input/output error\" failed: Permission denied (13)", HataTuru::izin,
         "/k/Input/output error"},
        // A call on an attribute quotes its name after the path; rsync names the item below the
        // transfer's root through "/./".
        {"rsync: [sender] get_xattr_data: lgetxattr(\"/k/./kapali\",\"user.not\",0) failed: Permission "
         "denied "
         "(13)",
         HataTuru::izin, "/k/kapali"},
        {"rsync: [sender] write error: Broken pipe (32)", HataTuru::bilinmeyen,
         "write error: Broken pipe (32)"},
        {"rsync error: some files/attrs were not transferred (see previous errors) (code 23)", std::nullopt,
         ""},
        {"rsync error: error in rsync protocol data stream (code 12) at io.c(232)", HataTuru::bilinmeyen,
         "error in rsync protocol data stream (code 12) at io.c(232)"},
        // The older form with "error: " (and our large-file copier's lines).
        {"rsync(ombrel): error: Belgeler/x.iso: write: No space left on device", HataTuru::yer,
         "Belgeler/x.iso"},
        {"rsync: send_files: error: /a: Input/output error, Permission denied", HataTuru::izin, "/a"},
        {"something vanished here", HataTuru::kaybolan, "something vanished here"},
        // A path past rsync's 4096 bytes, named relative to its source folder.
        {"filename overflows max-path len by 125: a/b\\#303\\#266", HataTuru::uzun, "a/bö"},
        {"Permission denied without the words", std::nullopt, ""},
        {"created directory /m/x", std::nullopt, ""},
    };
    for (const Durum& d : durumlar) {
        auto r = Siniflama::satir(QString::fromUtf8(d.satir), {"/k"});
        if (!d.tur) {
            EXPECT_FALSE(r) << d.satir;
            continue;
        }
        ASSERT_TRUE(r) << d.satir;
        EXPECT_EQ(r->tur, *d.tur) << d.satir;
        EXPECT_EQ(r->oge, QString::fromUtf8(d.oge)) << d.satir;
    }
}

// Which error outputs still let the dated copy be finished: only files that vanished or that could
// not be read on the sending side; an error of the backup disk, or any other, never does.
TEST(SiniflamaTest, OnlyVanishedAndUnreadableSourceItemsLetTheCopyFinish) {
    const QString izin = "rsync: [sender] send_files failed to open \"/k/p\": Permission denied (13)\n";
    const QString uzun = "filename overflows max-path len by 7: derin/yol\n";
    const QString ozet =
        "rsync error: some files/attrs were not transferred (see previous errors) (code 23)\n";
    const QString yazilamadi = "rsync: [receiver] mkstemp \"/m/.x.AbC\" failed: Permission denied (13)\n";
    const QString io = "rsync: [receiver] write failed on \"/m/q\": Input/output error (5)\n";
    struct Durum {
        const char* ad;
        QString hata;
        std::optional<std::pair<QStringList, QStringList>> atlanan; // vanished, unreadable
    } const durumlar[] = {
        {"unreadable", izin + ozet, std::pair{QStringList{}, QStringList{"/k/p"}}},
        {"too long", uzun + ozet, std::pair{QStringList{}, QStringList{"derin/yol"}}},
        {"all three", QString(kayip) + izin + uzun,
         std::pair{QStringList{"/k/a"}, QStringList{"/k/p", "derin/yol"}}},
        {"the disk refused a write", izin + yazilamadi + ozet, std::nullopt},
        {"the disk failed", izin + io, std::nullopt},
        {"nothing but the summary", ozet, std::nullopt},
    };
    for (const Durum& d : durumlar) {
        SCOPED_TRACE(d.ad);
        const auto r = Siniflama::atlananlar(d.hata, {"/k"});
        ASSERT_EQ(r.has_value(), d.atlanan.has_value());
        if (!r) continue;
        EXPECT_EQ(r->kaybolan, d.atlanan->first);
        EXPECT_EQ(r->okunamayan, d.atlanan->second);
    }
    // A long path alone says why it was not copied and how to mend it.
    const YedekSonucu r = Siniflama::esitlemeSonucu(23, uzun + ozet, "1 s", 0, 0, {"/k"});
    EXPECT_EQ(r.baslik, "Backup incomplete: 1 file could not be read");
    EXPECT_TRUE(r.aciklama.contains("1 of them lies at a path longer than 4096 bytes"))
        << r.aciklama.toStdString();
    EXPECT_TRUE(r.aciklama.contains("Not read: derin/yol (listed in " + Yol::okunamayanlar() + ")."));
    EXPECT_EQ(r.oneri, "Move or rename them so that their path is shorter, then back up again.");
}

// A folder its user cannot open is copied with its mode 000; rsync, going on to delete despite the
// read error, then cannot list the copy of it either. That refusal belongs to the same unreadable
// folder and fails nothing; any other refusal on the receiving side still does.
TEST(SiniflamaTest, TheRefusalToListTheCopyOfAnUnreadableFolderIsNoFailureOfItsOwn) {
    const QString gonderen = "rsync: [sender] opendir \"/k/kapali\" failed: Permission denied (13)\n";
    const QString ayni = "rsync: [generator] opendir \"/m/L/k/kapali\" failed: Permission denied (13)\n";
    const QString baska = "rsync: [generator] opendir \"/m/L/k/baska\" failed: Permission denied (13)\n";
    const QString ozet =
        "rsync error: some files/attrs were not transferred (see previous errors) (code 23)\n";
    struct Durum {
        const char* ad;
        QString hata, kalan;
    } const durumlar[] = {
        {"the copy of the unreadable folder", gonderen + ayni + ozet, gonderen + ozet},
        {"another folder of the copy", gonderen + baska + ozet, gonderen + baska + ozet},
        {"no unreadable source folder", ayni + ozet, ayni + ozet},
    };
    for (const Durum& d : durumlar) {
        SCOPED_TRACE(d.ad);
        EXPECT_EQ(Siniflama::okunamayanKopyalariCikar(d.hata, "/k", "/m/L/k/"), d.kalan);
    }
    const auto r =
        Siniflama::atlananlar(Siniflama::okunamayanKopyalariCikar(gonderen + ayni, "/k", "/m/L/k/"), {"/k"});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->okunamayan, QStringList{"/k/kapali"});
}

// Unreadable items of both kinds: the result gives both mendings, counts in the right number, and
// calls a folder that could not be opened a folder.
TEST(SiniflamaTest, UnreadableFoldersAndLongPathsAreNamedForWhatTheyAre) {
    QTemporaryDir kok;
    ASSERT_TRUE(kok.isValid());
    ASSERT_TRUE(QDir().mkpath(kok.path() + "/kapali"));
    const QString klasor =
        "rsync: [sender] opendir \"" + kok.path() + "/kapali\" failed: Permission denied (13)\n";
    const QString dosya =
        "rsync: [sender] send_files failed to open \"" + kok.path() + "/p\": Permission denied (13)\n";
    const QString izinOnerisi = "Check the permissions and the owner of these files (Properties in Files, or "
                                "ls -l) so that your user can read them, then back up again.";
    const QString ozellikli = "rsync: [sender] get_xattr_data: lgetxattr(\"" + kok.path() +
                              "/./kapali\",\"user.not\",0) failed: Permission denied (13)\n";
    const QString uzun = "filename overflows max-path len by 7: derin/yol\n";
    const QString uzun2 = "filename overflows max-path len by 9: derin/yol2\n";
    struct Durum {
        const char* ad;
        QString hata;
        const char *baslik, *uzunCumle;
        QString oneri;
    } const durumlar[] = {
        {"a folder", klasor, "Backup incomplete: 1 folder could not be read", nullptr, izinOnerisi},
        {"a folder whose attribute cannot be read", ozellikli,
         "Backup incomplete: 1 folder could not be read", nullptr, izinOnerisi},
        {"a folder and a long path", klasor + uzun,
         "Backup incomplete: 2 files and folders could not be read",
         "1 of them lies at a path longer than 4096 bytes",
         izinOnerisi + " Move or rename the items at a long path so that their path is shorter."},
        {"a file and two long paths", dosya + uzun + uzun2, "Backup incomplete: 3 files could not be read",
         "2 of them lie at a path longer than 4096 bytes",
         izinOnerisi + " Move or rename the items at a long path so that their path is shorter."},
    };
    for (const Durum& d : durumlar) {
        SCOPED_TRACE(d.ad);
        const YedekSonucu r = Siniflama::esitlemeSonucu(23, d.hata, "1 s", 0, 0, {kok.path()});
        EXPECT_EQ(r.baslik, d.baslik);
        if (d.uzunCumle) {
            EXPECT_TRUE(r.aciklama.contains(d.uzunCumle)) << r.aciklama.toStdString();
        }
        EXPECT_EQ(r.oneri, d.oneri);
    }
}

// A path too long for the copier is named in the sentence by its ends around an ellipsis, so that the
// result row and the notification stay short; the skipped list and the unreadable list keep it whole.
TEST(SiniflamaTest, AVeryLongPathIsShortenedInTheSentenceOnly) {
    const QString ozet =
        "rsync error: some files/attrs were not transferred (see previous errors) (code 23)\n";
    const QString derin = "derin/" + QString(4200, 'a') + "/son.txt";
    const QString orta = "derin/" + QString(70, 'b') + "/" + QString(70, 'c') + ".txt"; // 152 bytes
    const auto uzun = [](const QString& yol) {
        return "filename overflows max-path len by 9: " + yol + "\n";
    };
    // 79 bytes, the ellipsis, 78 bytes: the head takes the larger half of the 157 beside it.
    const QString kisa = "derin/" + QString(73, 'a') + "\u2026" + QString(70, 'a') + "/son.txt";
    struct Durum {
        const char* ad;
        QStringList yollar;
        QString gosterilen; // the sentence that names them
    } const durumlar[] = {
        {"a short path whole", {"derin/yol"}, "Not read: derin/yol (listed in "},
        {"a path of 152 bytes whole", {orta}, "Not read: " + orta + " (listed in "},
        {"a path over 4096 bytes by its ends", {derin}, "Not read: " + kisa + " (listed in "},
        {"each of the first three on its own",
         {derin, "x", derin, derin},
         "Not read: " + kisa + ", x, " + kisa + " and 1 more, all listed in "},
    };
    for (const Durum& d : durumlar) {
        SCOPED_TRACE(d.ad);
        QString hata;
        for (const QString& y : d.yollar)
            hata += uzun(y);
        const YedekSonucu r = Siniflama::esitlemeSonucu(23, hata + ozet, "1 s", 0, 0, {"/k"});
        EXPECT_TRUE(r.aciklama.contains(d.gosterilen)) << r.aciklama.toStdString();
        EXPECT_LT(r.aciklama.toUtf8().size(), 1000);
        EXPECT_EQ(r.atlanan, d.yollar);
        EXPECT_EQ(Siniflama::atlananlar(hata + ozet, {"/k"})->okunamayan, d.yollar);
    }
}

TEST(SiniflamaTest, CopyResultRows) {
    const QString izin = "rsync: [sender] send_files failed to open \"/k/p\": Permission denied (13)\n";
    const QString io = "rsync: [receiver] write failed on \"/m/q\": Input/output error (5)\n";
    struct Durum {
        int kod;
        QString hata;
        const char* tur;
        const char* baslik;
        qsizetype atlanan;
    } const durumlar[] = {
        {0, "", "tamam", "Backup complete", 0},
        {0, izin, "tamam", "Backup complete", 0}, // status 0 ignores other groups
        {0, QString(kayip) + kayip + izin, "bilgi", "Backup complete", 3},
        {23, QString(kayip) + fikstur("kaybolan-24.err"), "bilgi", "Backup complete", 3},
        // rsync's two processes lost each other: one of them was ended.
        {12, kayip, "sorun", "Backup stopped: a copy process was ended", 1},
        {24, "", "dikkat", "Backup incomplete", 0},
        // The path the backup could not write is no item of the source.
        {23, izin + io, "sorun", "Backup stopped: the backup disk stopped responding", 1},
        // A refusal in the backup ends the copy: what ended it comes first, and only the two source
        // items are skipped ones.
        {23, fikstur("izin-23.err"), "dikkat", "Backup incomplete", 2},
        {11, fikstur("yer-11.err"), "dikkat", "Not enough space on the backup disk", 0},
        // A missing source folder is never a complete backup.
        {23, fikstur("kaynak-yok-23.err"), "dikkat", "Backup incomplete", 0},
    };
    for (const Durum& d : durumlar) {
        YedekSonucu r =
            Siniflama::esitlemeSonucu(d.kod, d.hata, "2 minutes", 1500, 3, {"/k", "/tmp/ombrel-fx/v/kaynak"});
        EXPECT_EQ(SonucTurleri::metin(r.tur), d.tur) << d.kod << " " << d.hata.toStdString();
        EXPECT_EQ(r.baslik, d.baslik) << d.kod << " " << d.hata.toStdString();
        EXPECT_EQ(r.atlanan.size(), d.atlanan) << d.kod << " " << d.hata.toStdString();
    }
    YedekSonucu b =
        Siniflama::esitlemeSonucu(0, QString(kayip) + kayip + izin, "2 minutes", 1500000, 3, {"/k"});
    EXPECT_EQ(b.aciklama,
              "1.5 MB copied in 2 minutes. 2 files were deleted on this computer while the backup was "
              "running, so they were skipped. That is normal; nothing is missing.");
    EXPECT_EQ(b.teknik, QString(kayip) + kayip + izin);
    EXPECT_FALSE(b.oneri);
    // No dated copy was made: the result says so, never that everything else is in the backup.
    YedekSonucu e = Siniflama::esitlemeSonucu(24, "", "1 s", 0, 0);
    EXPECT_EQ(e.aciklama, "rsync ended with status 24. This backup did not finish and nothing new was saved; "
                          "your earlier backups are untouched.");
    YedekSonucu f = Siniflama::esitlemeSonucu(11, fikstur("yer-11.err"), "1 s", 0, 0);
    EXPECT_EQ(f, [&] {
        auto y = Siniflama::yerYok(fikstur("yer-11.err"));
        y.zaman = f.zaman;
        return y;
    }());
    YedekSonucu t = Siniflama::esitlemeSonucu(0, "", "1 s", 0, 0);
    EXPECT_TRUE(t.atlanan.isEmpty());
    EXPECT_EQ(t.teknik, "");
}

// Items the copy holds without some attributes: a finished copy no longer says that everything is in
// the backup, and the other rows keep their verdict and add the count.
TEST(SiniflamaTest, ItemsWithoutTheirAttributesAreNamedInEveryRow) {
    const QString izin = "rsync: [sender] send_files failed to open \"/k/p\": Permission denied (13)\n";
    const std::vector<Ozellikler::Eksik> eksik{{"/k/bin/ping", {"security.capability"}},
                                               {"/k/x", {"security.capability", "user.y"}}};
    const QString cumle = "2 items are in the backup without some of their extended attributes "
                          "(security.capability, user.y): the backup image cannot hold them.";
    struct Durum {
        int kod;
        QString hata;
        const char* tur;
        const char* baslik;
        QString aciklama;
        qsizetype atlanan;
    } const durumlar[] = {
        {0, "", "dikkat", "Backup complete",
         "1.5 MB copied in 1 s. " + cumle + " Everything else is in the backup.", 2},
        {24, kayip, "dikkat", "Backup complete",
         "1.5 MB copied in 1 s. 1 files were deleted on this computer while the backup was running, so they "
         "were skipped. " +
             cumle + " Everything else is in the backup.",
         3},
        // Only unreadable files: the copy is made with everything else, and the file is named.
        {23, izin, "dikkat", "Backup incomplete: 1 file could not be read",
         "1.5 MB copied in 1 s. Their permissions or their owner do not let Ombrel read them. Not read: /k/p "
         "(listed in " +
             Yol::okunamayanlar() + "). Every other file is in this backup and can be restored. " + cumle,
         3},
        {24, "", "dikkat", "Backup incomplete",
         "rsync ended with status 24. This backup did not finish and nothing new was saved; your earlier "
         "backups are untouched. " +
             cumle,
         2},
    };
    for (const Durum& d : durumlar) {
        const YedekSonucu r = Siniflama::esitlemeSonucu(d.kod, d.hata, "1 s", 1500000, 1, {"/k"}, eksik);
        EXPECT_EQ(SonucTurleri::metin(r.tur), d.tur) << d.kod;
        EXPECT_EQ(r.baslik, d.baslik) << d.kod;
        EXPECT_EQ(r.aciklama, d.aciklama) << d.kod;
        ASSERT_EQ(r.atlanan.size(), d.atlanan) << d.kod;
        EXPECT_EQ(r.atlanan.last(), "/k/x (security.capability, user.y)") << d.kod;
        EXPECT_FALSE(r.teknik.isEmpty()) << d.kod;
    }
    // Without such items a finished copy is whole.
    EXPECT_EQ(Siniflama::esitlemeSonucu(0, "", "1 s", 0, 0, {"/k"}, {}).aciklama,
              "Zero KB copied in 1 s. Everything is in the backup.");
    // No room stays the no-room row.
    EXPECT_EQ(Siniflama::esitlemeSonucu(11, fikstur("yer-11.err"), "1 s", 0, 0, {"/k"}, eksik).baslik,
              Siniflama::yerYok(QString()).baslik);
}

// A copy that made no dated copy says so and names what ended it ahead of any item it could not read,
// and lists only the source's own items as skipped: never rsync's own lines, nor the paths in the
// backup (the store's descriptor paths) it could not write.
TEST(SiniflamaTest, ACopyThatMadeNoCopySaysSoAndWhatEndedItAheadOfUnreadableItems) {
    const QString izin = "rsync: [sender] send_files failed to open \"/k/p\": Permission denied (13)\n";
    const QString protokol = "rsync: [sender] write error: Broken pipe (32)\n"
                             "rsync error: error in rsync protocol data stream (code 12) at io.c(848) "
                             "[sender=3.2.7]\n";
    const QString sinyal = "rsync error: received SIGINT, SIGTERM, or SIGHUP (code 20) at rsync.c(713) "
                           "[sender=3.2.7]\n";
    const QString dolu = "rsync: [receiver] write failed on \"/proc/4242/fd/3/yedekler/.devam/Belgeler/b\": "
                         "No space left on device (28)\n";
    const QString secim = "rsync error: errors selecting input/output files, dirs (code 3) at main.c(772) "
                          "[Receiver=3.2.7]\n";
    struct Durum {
        const char* ad;
        int kod;
        QString hata;
        const char* tur;
        QString baslik;
        const char* neden; // in the text, ahead of the unreadable items
    } const durumlar[] = {
        {"killed by SIGKILL", 137, izin + protokol, "sorun", "Backup stopped: a copy process was ended",
         "(signal 9)"},
        {"ended by SIGTERM", 20, izin + sinyal, "sorun", "Backup stopped: a copy process was ended",
         "rsync received a signal to stop"},
        {"its other process killed", 12, izin + protokol, "sorun", "Backup stopped: a copy process was ended",
         "status 12"},
        {"the disk filled", 11, izin + dolu, "dikkat", Siniflama::yerYok(QString()).baslik, nullptr},
        {"another failure", 3, izin + secim, "dikkat", "Backup incomplete", "rsync ended with status 3."},
    };
    for (const Durum& d : durumlar) {
        SCOPED_TRACE(d.ad);
        const YedekSonucu r = Siniflama::esitlemeSonucu(d.kod, d.hata, "1 s", 0, 0, {"/k"});
        EXPECT_EQ(SonucTurleri::metin(r.tur), d.tur);
        EXPECT_EQ(r.baslik, d.baslik);
        EXPECT_FALSE(r.aciklama.contains("Everything else is in the backup")) << r.aciklama.toStdString();
        EXPECT_FALSE(r.baslik.contains("could not be read"));
        if (d.neden) {
            EXPECT_TRUE(r.aciklama.contains("nothing new was saved")) << r.aciklama.toStdString();
            const qsizetype neden = r.aciklama.indexOf(d.neden);
            EXPECT_GE(neden, 0) << r.aciklama.toStdString();
            EXPECT_GT(r.aciklama.indexOf("1 item could not be read"), neden) << r.aciklama.toStdString();
            EXPECT_EQ(r.atlanan, QStringList{"/k/p"});
        }
        EXPECT_EQ(r.teknik.isEmpty(), false);
        for (const QString& a : r.atlanan) {
            EXPECT_FALSE(a.contains("rsync")) << a.toStdString();
            EXPECT_FALSE(a.startsWith("/proc/")) << a.toStdString();
        }
    }
}

TEST(SiniflamaTest, ManyRefusedFilesKeepTheirCountButListTwoHundred) {
    QString hata;
    for (int i = 0; i < 250; ++i)
        hata +=
            QStringLiteral("rsync: [sender] send_files failed to open \"/k/f%1\": Permission denied (13)\n")
                .arg(i);
    YedekSonucu r = Siniflama::esitlemeSonucu(23, hata, "1 s", 0, 0, {"/k"});
    EXPECT_EQ(r.baslik, "Backup incomplete: 250 files could not be read");
    EXPECT_EQ(r.atlanan.size(), 200);
    EXPECT_EQ(r.atlanan.first(), "/k/f0");
}

TEST(SiniflamaTest, ResultFileRoundTripAndRequiredKeys) {
    GeciciOrtam o;
    YedekSonucu s = Siniflama::yerYok("9 GB needed, 1 GB free");
    s.zaman = 1700000000.25;
    s.yaz();
    EXPECT_EQ(YedekSonucu::yol(), o.durum() + "/sonuc.json");
    auto r = YedekSonucu::oku();
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, s);

    o.dosya("durum/sonuc.json",
            R"({"aciklama":"a","atlanan":[],"baslik":"b","teknik":"","tur":"tamam","zaman":1})");
    r = YedekSonucu::oku();
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->oneri);
    o.dosya("durum/sonuc.json", R"({"aciklama":"a","atlanan":[],"baslik":"b","teknik":"","tur":"tamam"})");
    EXPECT_FALSE(YedekSonucu::oku());
    o.dosya("durum/sonuc.json",
            R"({"aciklama":"a","atlanan":[1],"baslik":"b","teknik":"","tur":"tamam","zaman":1})");
    EXPECT_FALSE(YedekSonucu::oku());
    // A kind word of another version is no result the card can show.
    o.dosya("durum/sonuc.json",
            R"({"aciklama":"a","atlanan":[],"baslik":"b","teknik":"","tur":"uyari","zaman":1})");
    EXPECT_FALSE(YedekSonucu::oku());
}

// A disk out of inodes after the run deleted old copies to make room: the text names them and
// never says the earlier backups are untouched.
TEST(SiniflamaTest, OutOfInodesTellsTheCopiesDeletedForTheRun) {
    const YedekSonucu hic = Siniflama::dosyaYeriYok("No space left on device", 1e9);
    EXPECT_TRUE(hic.aciklama.contains("your earlier backups are untouched")) << hic.aciklama.toStdString();
    const YedekSonucu r =
        Siniflama::dosyaYeriYok("No space left on device", 1e9, {"2024-01-01_120000", "2024-01-02_120000"});
    EXPECT_FALSE(r.aciklama.contains("earlier backups are untouched")) << r.aciklama.toStdString();
    EXPECT_TRUE(
        r.aciklama.contains("the 2 oldest backups (2024-01-01_120000, 2024-01-02_120000) were deleted"))
        << r.aciklama.toStdString();
    EXPECT_EQ(r.baslik, hic.baslik);
}
