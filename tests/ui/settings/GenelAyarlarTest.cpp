/*
 * Tests the General tab against the fixture's doubles, then the system's mount watch against real
 * mounts. The tab is created when it is first used, so a test sets up volumes, settings and
 * replaced functions before that, or makes the tab read again afterwards. Widgets are found by
 * object name, and effects are read from the saved file, the model's message and the list of
 * opened places. Work done on a worker is waited for before it is judged. The mount tests need
 * rights the others do not, and skip themselves without them.
 */
#include "tests/support/LoopBirim.h"
#include "tests/ui/settings/AyarlarDuzenegi.h"
#include "tests/support/TestGrubu.h"
#include "ui/settings/Form.h"
#include "ui/settings/GenelAyarlar.h"
#include "ui/settings/ImajOlustur.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <atomic>
#include <sys/mount.h>
#include <unistd.h>

namespace {

class GenelAyarlarTest : public SekmeDuzenegi<GenelAyarlar, 440> {
protected:
    // Reads the texts in the picker's order, so a comparison checks the order as well as the
    // content.
    QStringList satirlar() {
        QStringList l;
        auto* c = bul<QComboBox>("diskSecici");
        for (int i = 0; i < c->count(); ++i)
            l << c->itemText(i);
        return l;
    }
    // Which of the three contents the "Encrypted backup" row shows.
    QString imajSatiri() {
        // The first visible one wins; "-" means that none is shown, which none of the expected
        // values matches.
        if (bul("imajIpucu")->isVisible()) return QStringLiteral("ipucu");
        if (bul("imajBulundu")->isVisible()) return QStringLiteral("bulundu");
        if (bul("imajOlusturDugmesi")->isVisible()) return QStringLiteral("olustur");
        return QStringLiteral("-");
    }
    // Waits for the agent's row, whose answer comes from a worker.
    void ajanBekle() {
        // ASSERT_TRUE returns from this helper alone: after a timeout the failure is recorded and
        // the calling test goes on.
        ASSERT_TRUE(QTest::qWaitFor([this] { return !sekme()->ajanSoruluyor(); }));
    }
};

} // namespace

TEST_F(GenelAyarlarTest, ThePickerListsNoneTheVolumesAndAMissingDiskLast) {
    const Birim a = birim(QStringLiteral("AAAA"), QStringLiteral("Alfa"), 2e12, 1.5e12);
    const Birim b = birim(QStringLiteral("BBBB"), QStringLiteral("Beta"), 0, 0);
    // The case of the missing disk: with CCCC saved and AAAA and BBBB connected the picker has
    // four rows, the last one "Not connected", and the image row shows the hint. With BBBB saved
    // that last row is absent and the image row offers to create one.
    struct Durum {
        std::optional<QString> uuid;
        std::vector<Birim> birimler;
        QStringList satirlar;
        QString gosterilen, imaj;
    } const durumlar[] = {
        {std::nullopt, {}, {QStringLiteral("None")}, QStringLiteral("None"), QStringLiteral("ipucu")},
        {QStringLiteral("CCCC"),
         {a, b},
         {QStringLiteral("None"), GenelAyarlar::birimMetni(a), GenelAyarlar::birimMetni(b),
          QStringLiteral("Not connected")},
         QStringLiteral("Not connected"),
         QStringLiteral("ipucu")},
        {QStringLiteral("BBBB"),
         {a, b},
         {QStringLiteral("None"), GenelAyarlar::birimMetni(a), GenelAyarlar::birimMetni(b)},
         GenelAyarlar::birimMetni(b),
         QStringLiteral("olustur")},
    };
    for (const Durum& d : durumlar) {
        SCOPED_TRACE(d.uuid.value_or(QStringLiteral("-")).toStdString());
        Ayarlar ay = m->ayarlar();
        ay.diskUUID = d.uuid;
        ayarlaVeKaydet(ay);
        // The double is filled before the tab is told to read, as the tab does not notice a change
        // in this list by itself.
        birimler = d.birimler;
        sekme()->birimleriYenile();
        EXPECT_EQ(satirlar(), d.satirlar);
        EXPECT_EQ(bul<QComboBox>("diskSecici")->currentText(), d.gosterilen);
        EXPECT_EQ(imajSatiri(), d.imaj);
    }
    // Unknown sizes count 0 bytes.
    EXPECT_TRUE(GenelAyarlar::birimMetni(b).startsWith(QStringLiteral("Beta (")));
    // Units are decimal and the free space comes first: 2e12 bytes are 2 TB here, where powers of
    // 1024 would give about 1.8.
    EXPECT_EQ(GenelAyarlar::birimMetni(a), QStringLiteral("Alfa (1.5 TB free of 2 TB)"));
}

TEST_F(GenelAyarlarTest, ChoosingARowStoresItsVolumeAndNoneStoresNothing) {
    birimler = {birim(QStringLiteral("AAAA"), QStringLiteral("Alfa")),
                birim(QStringLiteral("BBBB"), QStringLiteral("Beta"))};
    Ayarlar ay = m->ayarlar();
    // This identifier belongs to no connected volume, so the picker's rows are 0 None, 1 Alfa, 2
    // Beta and 3 "Not connected".
    ay.diskUUID = QStringLiteral("GONE");
    ay.diskSeri = QStringLiteral("SERI1");
    ayarlaVeKaydet(ay);
    auto* secici = bul<QComboBox>("diskSecici");
    // "Not connected" again: the same identifier, saved, the serial number kept.
    dosyayiSil();
    // Sends the signal of a user's choice directly. It also comes when the current row is chosen
    // again, which a signal for a changed index would not. The file was deleted just before, so
    // the values read next prove a new save.
    secici->activated(3);
    EXPECT_EQ(dosya()[QStringLiteral("diskUUID")].toString(), QStringLiteral("GONE"));
    EXPECT_EQ(dosya()[QStringLiteral("diskSeri")].toString(), QStringLiteral("SERI1"));
    secici->activated(2);
    EXPECT_EQ(dosya()[QStringLiteral("diskUUID")].toString(), QStringLiteral("BBBB"));
    // A missing key and a JSON null both count as no serial number.
    EXPECT_FALSE(dosya().contains(QStringLiteral("diskSeri")) &&
                 !dosya()[QStringLiteral("diskSeri")].isNull())
        << "another disk's serial number is not kept";
    EXPECT_EQ(imajSatiri(), QStringLiteral("olustur"));
    // Choosing "None" still writes the file; what is absent from it is the disk.
    secici->activated(0);
    EXPECT_TRUE(dosyaVar());
    EXPECT_TRUE(dosya()[QStringLiteral("diskUUID")].isUndefined() ||
                dosya()[QStringLiteral("diskUUID")].isNull());
    EXPECT_FALSE(m->ayarlar().diskUUID.has_value());
    EXPECT_EQ(secici->currentText(), QStringLiteral("None"));
}

TEST_F(GenelAyarlarTest, AMountChangeRedrawsThePickerAndOnlyTheImageNameCountsAsFound) {
    const Birim a = birim(QStringLiteral("AAAA"), QStringLiteral("Alfa"));
    Ayarlar ay = m->ayarlar();
    ay.diskUUID = a.id;
    ayarlaVeKaydet(ay);
    birimler = {a};
    // Creates the tab, which also hands its callback to the mount watch; `baglamaDegisti` can be
    // called from here on.
    sekme();
    EXPECT_EQ(imajSatiri(), QStringLiteral("olustur"));
    // Another name on the disk does not count.
    QDir().mkpath(a.yol + QStringLiteral("/Baska.gocryptfs"));
    sekme()->birimleriYenile();
    EXPECT_EQ(imajSatiri(), QStringLiteral("olustur"));
    // The exact name from the settings this time. The folder above had the same ending and was not
    // counted.
    QDir().mkpath(a.yol + QLatin1Char('/') + m->ayarlar().imajAdi);
    // Asserted because calling an empty std::function throws.
    ASSERT_TRUE(baglamaDegisti);
    // The tab is not asked to read here: the news of a mount change alone must bring the new
    // state.
    baglamaDegisti();
    EXPECT_EQ(imajSatiri(), QStringLiteral("bulundu"));
    // The disk goes away.
    birimler.clear();
    baglamaDegisti();
    // The saved identifier stays when the disk goes away, so the picker can show it as missing.
    EXPECT_EQ(bul<QComboBox>("diskSecici")->currentText(), QStringLiteral("Not connected"));
    EXPECT_EQ(imajSatiri(), QStringLiteral("ipucu"));
}

TEST_F(GenelAyarlarTest, TheVolumesAndTheirImagesAreReadOffTheWindowsThread) {
    const Birim a = birim(QStringLiteral("AAAA"), QStringLiteral("Alfa"));
    Ayarlar ay = m->ayarlar();
    ay.diskUUID = a.id;
    ayarlaVeKaydet(ay);
    birimler = {a};
    QDir().mkpath(a.yol + QLatin1Char('/') + ay.imajAdi);
    // Where each listing and each look at a volume ran; the double's lists are only read.
    std::atomic<int> anaIpte{0}, okuma{0};
    // The test body runs on the window's thread, so this is the thread the readings must stay away
    // from.
    QThread* ana = QThread::currentThread();
    // The double is copied before it is replaced; a lambda that called `o.birimler` itself would
    // call itself without end.
    const auto birimlerOnce = o.birimler;
    // The counters are atomic because they are raised on a worker and read here.
    o.birimler = [&, birimlerOnce] {
        ++okuma;
        if (QThread::currentThread() == ana) ++anaIpte;
        return birimlerOnce();
    };
    o.varMi = [&](const QString& yol) {
        if (QThread::currentThread() == ana) ++anaIpte;
        return QFileInfo::exists(yol);
    };
    // The first use of the tab comes after both functions are replaced, so its first reading is
    // counted too.
    sekme();
    EXPECT_EQ(imajSatiri(), QStringLiteral("bulundu"));
    ASSERT_TRUE(baglamaDegisti);
    baglamaDegisti();
    // Two changes while a listing runs are read once more after it, not once each.
    baglamaDegisti();
    baglamaDegisti();
    sekme()->hide();
    sekme()->show();
    EXPECT_EQ(imajSatiri(), QStringLiteral("bulundu"));
    // A lower bound, since changes that arrive during a reading are joined and the exact number
    // depends on timing.
    EXPECT_GE(okuma.load(), 2);
    EXPECT_EQ(anaIpte.load(), 0);
}

TEST_F(GenelAyarlarTest, EjectAfterBackupIsSavedAtOnce) {
    auto* cikar = bul<QCheckBox>("otomatikCikar");
    EXPECT_TRUE(cikar->isChecked());
    cikar->click();
    // The default given to toBool() is the wrong answer in both checks, so a missing key fails the
    // test instead of passing by chance.
    EXPECT_FALSE(dosya()[QStringLiteral("otomatikCikar")].toBool(true));
    cikar->click();
    EXPECT_TRUE(dosya()[QStringLiteral("otomatikCikar")].toBool(false));
}

TEST_F(GenelAyarlarTest, TheAgentRowFollowsItsInstallationAndApproval) {
    // Installation is looked at first: without it the row offers to activate, whatever the
    // approval says. With it, a waiting approval shows the approval button, and the other two
    // states count as active.
    struct Durum {
        bool kurulu;
        AjanDurumu durum;
        const char* gorunen;
    } const durumlar[] = {
        {true, AjanDurumu::etkin, "ajanAktif"},
        {true, AjanDurumu::kayitliDegil, "ajanAktif"},
        {true, AjanDurumu::onayBekliyor, "ajanOnayDugmesi"},
        {false, AjanDurumu::etkin, "ajanEtkinlestir"},
        {false, AjanDurumu::onayBekliyor, "ajanEtkinlestir"},
    };
    for (const Durum& d : durumlar) {
        SCOPED_TRACE(d.gorunen);
        ajan.kuruluMu = d.kurulu;
        ajanDurumu = d.durum;
        // Hiding and showing the tab makes the row ask again; the doubles alone tell it nothing.
        sekme()->hide();
        sekme()->show();
        ajanBekle();
        // Checks the three widgets together, so two of them visible at once is a failure as well.
        for (const char* ad : {"ajanAktif", "ajanOnayDugmesi", "ajanEtkinlestir"})
            EXPECT_EQ(bul(ad)->isVisible(), std::string(ad) == d.gorunen) << ad;
    }
    // The last case left the activate button showing. click() works on an enabled button even when
    // it is not visible.
    bul<QPushButton>("ajanOnayDugmesi")->click();
    EXPECT_EQ(acilanlar, QStringList{QStringLiteral("arkaPlan")});

    // The active row says what starts the runs: the service manager at every mount, or only this
    // application while it is open.
    ajan.kuruluMu = true;
    ajanDurumu = AjanDurumu::etkin;
    // The agent is installed and active in both rounds, so the text is the one thing that may
    // differ.
    for (const bool dogrudan : {true, false}) {
        ajanDogrudan = dogrudan;
        sekme()->hide();
        sekme()->show();
        ajanBekle();
        ASSERT_TRUE(bul("ajanAktif")->isVisible());
        EXPECT_EQ(bul<QLabel>("ajanAktifMetni")->text(), dogrudan
                                                             ? "Asks at each mount, while Ombrel is open"
                                                             : "Active: asks each time the disk is mounted");
    }
}

TEST_F(GenelAyarlarTest, ActivateInstallsTheAgentAndReportsItsFailure) {
    ajan.kurHatasi = QStringLiteral("systemctl: no user manager");
    // The row must have its first answer before the button is used.
    ajanBekle();
    bul<QPushButton>("ajanEtkinlestir")->click();
    // Read straight after the click, before qWaitFor() runs the event loop through which the
    // result arrives.
    EXPECT_FALSE(bul<QPushButton>("ajanEtkinlestir")->isEnabled()) << "busy while the installer runs";
    ASSERT_TRUE(QTest::qWaitFor([this] { return m->mesaj().has_value(); }));
    ajanBekle();
    EXPECT_EQ(ajan.kurmalar, 1);
    EXPECT_EQ(m->mesaj(), QStringLiteral("systemctl: no user manager"));
    EXPECT_TRUE(bul("ajanEtkinlestir")->isVisible());
    ajan.kurHatasi.reset();
    // Stands for an installer that works: the agent counts as installed from then on, so the next
    // question about it gets another answer.
    o.ajaniKur = [this] {
        ajan.kuruluMu = true;
        return ajan.kur();
    };
    // Drops the old tab, so that the next use builds one from the environment with the new
    // installer.
    sekme_.reset();
    ajanBekle();
    bul<QPushButton>("ajanEtkinlestir")->click();
    ASSERT_TRUE(QTest::qWaitFor([this] { return bul("ajanAktif")->isVisible(); }));
    EXPECT_FALSE(bul("ajanEtkinlestir")->isVisible());
}

TEST_F(GenelAyarlarTest, OpenAtLoginSwitchesTheLoginItemAndShowsAWaitingApproval) {
    auto* acilis = bul<QCheckBox>("acilis");
    EXPECT_FALSE(acilis->isChecked());
    EXPECT_FALSE(bul("acilisOnayDugmesi")->isVisible());
    // The login item can be switched on while its approval is still missing: the box is then
    // checked and the row asks for approval.
    acilisIzinli = false;
    acilis->click();
    EXPECT_TRUE(acilisAcik);
    EXPECT_TRUE(acilis->isChecked());
    EXPECT_TRUE(bul("acilisOnayEtiketi")->isVisible());
    bul<QPushButton>("acilisOnayDugmesi")->click();
    EXPECT_EQ(acilanlar, QStringList{QStringLiteral("arkaPlan")});
    acilisIzinli = true;
    // The approval is given outside the program, so the model has to measure it again before the
    // button can go.
    m->acilisOlc();
    EXPECT_FALSE(bul("acilisOnayDugmesi")->isVisible());
    acilis->click();
    EXPECT_FALSE(acilisAcik);
    EXPECT_FALSE(acilis->isChecked());
}

TEST_F(GenelAyarlarTest, PermissionRowsShowOnOrTheButtonThatFixesThem) {
    tamDisk = false;
    // yenile() starts the measuring and isleriBekle() waits for it; reading the row between the
    // two could show the old state.
    m->yenile();
    m->isleriBekle();
    EXPECT_FALSE(bul("tamDiskAcik")->isVisible());
    bul<QPushButton>("tamDiskDugmesi")->click();
    EXPECT_EQ(acilanlar, QStringList{QStringLiteral("tamDisk")});
    tamDisk = true;
    m->yenile();
    m->isleriBekle();
    EXPECT_TRUE(bul("tamDiskAcik")->isVisible());
    EXPECT_FALSE(bul("tamDiskDugmesi")->isVisible());
    // Compared with the model and not with a fixed value, so the row is checked whichever way the
    // permission stands.
    EXPECT_EQ(bul("bildirimAcik")->isVisible(), m->izin().bildirim);
    // A refused notification permission opens the notification settings, on the main thread.
    bul<QPushButton>("bildirimDugmesi")->click();
    EXPECT_TRUE(QTest::qWaitFor([this] { return acilanlar.contains(QStringLiteral("bildirim")); }));
}

// Without a notification service there is nothing to allow: the row says so instead of "Allow".
TEST_F(GenelAyarlarTest, NoNotificationServiceIsSaidInPlaceOfTheButton) {
    ortam.ayarla("OMBREL_IZIN_DENE", QStringLiteral("1"));
    bildirimIzni.izin = false;
    bildirimIzni.servis = false;
    m->yenile();
    m->isleriBekle();
    // Makes sure that the model has seen the missing service; otherwise the checks on the row
    // would say nothing about this case.
    ASSERT_FALSE(m->izin().bildirimServisi);
    EXPECT_TRUE(bul("bildirimYok")->isVisible());
    EXPECT_EQ(bul<QLabel>("bildirimYok")->text(),
              QStringLiteral("No notification service is running: Ombrel shows its messages in its window"));
    EXPECT_FALSE(bul("bildirimDugmesi")->isVisible());
    EXPECT_FALSE(bul("bildirimAcik")->isVisible());
    // A service that starts later: "On".
    bildirimIzni.izin = true;
    bildirimIzni.servis = true;
    // A service that appears is noticed at the next measuring.
    m->yenile();
    m->isleriBekle();
    EXPECT_TRUE(bul("bildirimAcik")->isVisible());
    EXPECT_FALSE(bul("bildirimYok")->isVisible());
}

// The store on this system is a folder (an fscrypt folder or a gocryptfs cipher folder), never a file.
TEST_F(GenelAyarlarTest, TheDiskSectionSaysAFolderIsCreated) {
    QStringList metinler;
    for (auto* l : sekme()->findChildren<QLabel*>())
        metinler << l->text();
    // Joined with line breaks, so that a phrase cannot be put together from the end of one label
    // and the start of the next.
    const QString hepsi = metinler.join(QLatin1Char('\n'));
    EXPECT_TRUE(hepsi.contains(QStringLiteral("Only an encrypted folder is created on the disk")))
        << hepsi.toStdString();
    EXPECT_FALSE(hepsi.contains(QStringLiteral("encrypted file"))) << hepsi.toStdString();
}

TEST_F(GenelAyarlarTest, VersionAndDataRowsShowTheProgramAndItsStateFolder) {
    EXPECT_FALSE(bul<QLabel>("surum")->text().isEmpty());
    EXPECT_TRUE(bul<QLabel>("surum")->textInteractionFlags() & Qt::TextSelectableByMouse);
    auto* veri = bul<QPushButton>("veriDugmesi");
    // The button shows the shortened path but opens the full one, since a "~" means nothing
    // outside a shell.
    EXPECT_EQ(veri->text(), Form::evKisalt(ortam.durum()));
    veri->click();
    EXPECT_EQ(acilanlar, QStringList{ortam.durum()});
}

TEST_F(GenelAyarlarTest, UninstallAsksFirstAndReportsAFailure) {
    // `cevap` is the index of the pressed button: 0 Uninstall, 1 Cancel, -1 for a box closed
    // without one. The counts add up over the rounds, as the fixture is shared: the failed removal
    // makes 1 removal and no exit, the one that works makes 2 removals and 1 exit.
    struct Durum {
        int cevap;
        std::optional<QString> hata;
        int kaldirma, cikis;
        bool mesaj;
    } const durumlar[] = {
        {1, std::nullopt, 0, 0, false},  // Cancel
        {-1, std::nullopt, 0, 0, false}, // closed otherwise
        {0, QStringLiteral("a backup is running"), 1, 0, true},
        {0, std::nullopt, 2, 1, true},
    };
    for (const Durum& d : durumlar) {
        // The answer is queued before the click, because the question is asked as a result of it.
        cevaplar.push_back(d.cevap);
        kaldirmaHatasi = d.hata;
        bul<QPushButton>("kaldirDugmesi")->click();
        // The button being enabled again is part of the condition, so the next round does not
        // click while a removal is still running.
        EXPECT_TRUE(QTest::qWaitFor([&] {
            return kaldirmalar == d.kaldirma && cikislar == d.cikis && bul("kaldirDugmesi")->isEnabled();
        }));
        EXPECT_EQ(kaldirmalar, d.kaldirma) << d.cevap;
        EXPECT_EQ(cikislar, d.cikis) << d.cevap;
        EXPECT_EQ(m->mesaj().has_value(), d.mesaj) << d.cevap;
    }
    ASSERT_FALSE(uyarilar.empty());
    EXPECT_EQ(uyarilar[0].mesaj, QStringLiteral("Uninstall Dravik Ombrel?"));
    // What goes and what stays, in this system's words.
    EXPECT_EQ(
        uyarilar[0].bilgi,
        QStringLiteral("The background agent, opening at login, and Ombrel's settings and log are removed, "
                       "and the app is moved to the Trash. Your backups on the disk stay. The backup "
                       "password stays in the keyring (“Dravik Ombrel”) so you can still open "
                       "your backups."));
    EXPECT_EQ(uyarilar[0].dugmeler, (QStringList{QStringLiteral("Uninstall"), QStringLiteral("Cancel")}));
    // The index of the button marked as destructive: 0 is "Uninstall".
    EXPECT_EQ(uyarilar[0].yikici, 0);
}

TEST_F(GenelAyarlarTest, TheCreateButtonOpensTheSheetForTheChosenVolume) {
    const Birim a = birim(QStringLiteral("AAAA"), QStringLiteral("Alfa"));
    birimler = {a};
    Ayarlar ay = m->ayarlar();
    ay.diskUUID = a.id;
    ayarlaVeKaydet(ay);
    // The sheet gets the volume from the picker, which is why its text must name “Alfa”.
    bul<QPushButton>("imajOlusturDugmesi")->click();
    ASSERT_NE(sekme()->sayfa(), nullptr);
    EXPECT_TRUE(sekme()->sayfa()->isVisible());
    EXPECT_TRUE(sekme()
                    ->sayfa()
                    ->findChild<QLabel*>(QStringLiteral("aciklama"))
                    ->text()
                    .contains(QStringLiteral("“Alfa”")));
    sekme()->sayfa()->reject();
    // The sheet is let go after it closes and not within reject(), so this is waited for.
    EXPECT_TRUE(QTest::qWaitFor([this] { return sekme()->sayfa() == nullptr; }));
}

TEST(FormTest, TheHomeFolderIsWrittenAsATilde) {
    const QString ev = QDir::homePath();
    // The tilde replaces the home folder alone or followed by a slash. Spaces and quotes stay as
    // they are, because the text is for reading and not for a shell.
    struct Durum {
        QString yol, gosterilen;
    } const durumlar[] = {
        {ev, QStringLiteral("~")},
        {ev + QStringLiteral("/a b/\"c\""), QStringLiteral("~/a b/\"c\"")},
        {ev + QStringLiteral("x/y"), ev + QStringLiteral("x/y")}, // a sibling that merely begins alike
        {QStringLiteral("/srv/veri"), QStringLiteral("/srv/veri")},
    };
    for (const Durum& d : durumlar)
        EXPECT_EQ(Form::evKisalt(d.yol), d.gosterilen) << d.yol.toStdString();
}

// The system's mount watch: unmounting and mounting a real volume each call back on the main thread.
// A loop volume.
OMBREL_TEST_GRUBU(AyarlarOrtamiTest.TheMountTableWatchSeesAVolumeComeAndGo, "root");
TEST(AyarlarOrtamiTest, TheMountTableWatchSeesAVolumeComeAndGo) {
    // Skipped with the reason where a loop volume cannot be made; a failure after this point is a
    // real one.
    if (auto neden = LoopBirim::olmazsa()) GTEST_SKIP() << neden->toStdString();
    LoopBirim loop;
    ASSERT_TRUE(loop.hazir()) << loop.hata().toStdString();
    QObject sahip;
    int cagri = 0;
    sistemAyarlarOrtami().baglamaIzle(&sahip, [&] { ++cagri; });
    ASSERT_TRUE(loop.ayir());
    EXPECT_TRUE(QTest::qWaitFor([&] { return cagri >= 1; }));
    // The count is taken after the unmount was told, so the mount has to bring a further call of
    // its own.
    const int sonra = cagri;
    ASSERT_TRUE(loop.bagla());
    EXPECT_TRUE(QTest::qWaitFor([&] { return cagri > sonra; }));
}

// A burst of mounts while the main thread is busy (here: not running its loop at all) is told by
// one call, not one call per change piled up behind the busy thread.
TEST(AyarlarOrtamiTest, ABurstOfMountsIsToldOnceOnTheBusyMainThread) {
    // Mounting is a privileged call, so an ordinary user's run skips the test.
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a tmpfs needs root";
    QTemporaryDir dizin;
    ASSERT_TRUE(dizin.isValid());
    // mount() takes the path as bytes, in the encoding of file names.
    const QByteArray nokta = QFile::encodeName(dizin.path());
    // One change is a mount and an unmount, so it alters the mount table twice and leaves the
    // folder free for the next one.
    auto degistir = [&nokta] {
        if (::mount("ombrel-deneme", nokta.constData(), "tmpfs", 0, "size=64k") != 0) return false;
        return ::umount2(nokta.constData(), 0) == 0;
    };
    QObject sahip;
    int cagri = 0;
    // A trial before the watch starts: root may still be refused a mount, for instance in a
    // container, and that is no failure. Done this early, it is not counted either.
    if (!degistir()) GTEST_SKIP() << "tmpfs cannot be mounted here";
    sistemAyarlarOrtami().baglamaIzle(&sahip, [&] { ++cagri; });
    // The first call says the watch is open; only then the burst.
    ASSERT_TRUE(QTest::qWaitFor([&] { return cagri >= 1; }));
    // Forgets the opening call, so that the count below belongs to the burst.
    cagri = 0;
    // The loop never returns to the event loop, so the watch cannot deliver anything while the 40
    // rounds, 80 changes of the table, take place.
    for (int i = 0; i < 40; ++i)
        ASSERT_TRUE(degistir());
    ASSERT_TRUE(QTest::qWaitFor([&] { return cagri >= 1; }));
    // One call for the burst, and room for a second when a change is noticed after the first was
    // already on its way; one call per change would be far above that.
    EXPECT_LE(cagri, 2);
}
