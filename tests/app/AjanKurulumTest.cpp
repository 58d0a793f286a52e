// The background agent's installation, opening at login and uninstalling, in this process against a
// recording service manager and login item that keep real files in a temporary home.

#include "app/agent/Acilis.h"
#include "app/agent/Kaldirma.h"
#include "app/agent/KurulumAjan.h"
#include "app/lifecycle/Varsayilanlar.h"
#include "core/Yol.h"
#include "platform/CopKutusu.h"
#include "platform/fake/KayitAjanServisi.h"
#include "platform/fake/KayitGirisOgesi.h"
#include "tests/support/GeciciOrtam.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// SetUp writes this identifier into the prefix. With OMBREL_AJAN_DENE set, a run under a test
// state folder may touch its jobs with this identifier but not with the one lacking the last part.
const QString deneme = QStringLiteral("com.dravik.ombrel.deneme");

// Gives an empty array when the file cannot be opened, so a missing log fails the contains()
// checks as an ordinary expectation. A missing and an empty file look the same here.
QByteArray oku(const QString& yol) {
    QFile f(yol);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The Trash's content, by name.
QStringList copte(const GeciciOrtam& o) {
    // QDir lists nothing for a folder that does not exist, so the count is 0 until something is
    // thrown away. Hidden entries are not listed. The tests rely on the exact count, which is why
    // the dot entries are left out.
    return QDir(o.ev() + "/.local/share/Trash/files").entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
}

// The order of the members matters, as they are constructed from top to bottom: the login item
// needs the temporary home, the agent's environment needs the service, and the login environment
// copies the program path from the agent's. The subclass for uninstalling further down builds on
// the same set.
class AjanKurulumTest : public ::testing::Test {
protected:
    GeciciOrtam o;
    KayitAjanServisi servis;
    KayitGirisOgesi giris{o.ev() + "/.config/autostart"};
    // The process of a running backup, or empty for none. Installing and uninstalling both refuse
    // while it has a value.
    std::optional<pid_t> calisan;
    int dogrudan = 0;                 // direct starts
    // Left empty, a started run does nothing, so the probe's marker stays where it is and the
    // probe fails.
    std::function<void()> baslayinca; // what a started run does
    // Waiting only counts and never sleeps, so a probe that gives up after all its looks still
    // takes no time.
    int beklemeler = 0;
    // The callbacks capture the fixture, and the service is shared as well. A test can therefore
    // copy this environment, change one field, and still read the calls and counters here. The
    // program path has a space in it on purpose of the check that reads it back from the written
    // service file.
    Kurulum::AjanOrtami ajan{servis,
                             QStringLiteral("/opt/Dravik Ombrel/bin/dravik-ombrel"),
                             QStringLiteral(OMBREL_KAYNAK_KOKU "/resources"),
                             true,
                             [this] { return calisan; },
                             [this] {
                                 ++dogrudan;
                                 if (baslayinca) baslayinca();
                             },
                             [this](std::chrono::milliseconds) { ++beklemeler; }};
    // Uses the agent's program path, so both halves agree on which copy of the program is the
    // current one.
    Acilis::AcilisOrtami acilis{giris, ajan.calistirilabilir, true};

    // Runs before each test body, so a test starts out allowed to touch its jobs. Tests of the
    // opposite case remove OMBREL_AJAN_DENE again.
    void SetUp() override {
        // A test build with its own identifier, allowed to touch its own jobs.
        o.dosya("onek/share/dravik-ombrel/Info.json",
                "{\"CFBundleIdentifier\": \"" + deneme.toUtf8() + "\"}");
        o.ayarla("OMBREL_ONEK", o.yol("onek"));
        o.ayarla("OMBREL_AJAN_DENE", QString());
        // The unit files' paths depend on this folder, so it has to be set before a test asks the
        // service for them.
        servis.klasor = o.ev() + "/.config/systemd/user";
    }

    // Asked for at each call and not kept in a member, because members are built before SetUp has
    // put the identifier and the environment in place.
    QString etiket() const { return Yol::ajanEtiketi(); }
    // The service lists its files in a fixed order that the tests depend on: the service file
    // first, then the file with the path trigger at index 1 and the timer at index 2.
    QString servisDosyasi() { return servis.dosyalar(etiket()).first(); }
    // Keeps only the calls that change something, in the order they were made. Queries are
    // dropped, so a test may ask for the agent's state between two steps without upsetting the
    // expected list. Entries are matched by their beginning because the label follows the verb, as
    // in "yukle" plus label.
    QStringList degisiklikler() const {
        QStringList r;
        for (const QString& c : servis.cagrilar)
            if (c.startsWith("yukle") || c.startsWith("bosalt") || c.startsWith("yenidenOku") ||
                c.startsWith("baslat") || c.startsWith("kaydiSil"))
                r << c;
        return r;
    }
};

} // namespace

TEST_F(AjanKurulumTest, WhoMayTouchTheJobs) {
    // Without a state folder of its own the run is a normal one and may touch the jobs. With one,
    // it also needs OMBREL_AJAN_DENE, and then only the product's own identifier is still refused;
    // a prefix with no identifier at all passes.
    const struct {
        bool durum;
        bool dene;
        std::optional<QString> kimlik; // none: no identifier in the prefix
        bool beklenen;
    } durumlar[] = {
        {false, false, QStringLiteral("com.dravik.ombrel"), true}, // a normal run
        {true, false, deneme, false},
        {true, true, deneme, true},
        {true, true, std::nullopt, true},
        {true, true, QStringLiteral("com.dravik.ombrel"), false}, // the product itself in a test run
    };
    for (const auto& d : durumlar) {
        // Removed first, since the row without an identifier must not find the file of the row
        // before it.
        QFile::remove(o.yol("onek/share/dravik-ombrel/Info.json"));
        if (d.kimlik)
            o.dosya("onek/share/dravik-ombrel/Info.json",
                    "{\"CFBundleIdentifier\": \"" + d.kimlik->toUtf8() + "\"}");
        // Outside test mode OMBREL_ONEK does not count: the prefix is the test program's own.
        o.ayarla("OMBREL_AJAN_DENE", d.dene ? std::optional<QString>(QString()) : std::nullopt);
        // Decides whether the row is a test run at all. Removing the variable, not changing its
        // value, makes the normal run.
        o.ayarla("OMBREL_DURUM", d.durum ? std::optional<QString>(o.durum()) : std::nullopt);
        EXPECT_EQ(Kurulum::ajanaDokunulur(), d.beklenen)
            << d.durum << d.dene << d.kimlik.value_or("-").toStdString();
    }
}

TEST_F(AjanKurulumTest, InstallWritesLoadsOnceAndRepairsAMovedOrEditedAgent) {
    EXPECT_EQ(Kurulum::ajaniKur(ajan), std::nullopt);
    // The unload comes before the load even on a first install, so one sequence serves for
    // installing and for repairing.
    EXPECT_EQ(degisiklikler(), (QStringList{"bosalt " + etiket(), "yukle " + etiket()}));
    // The path read back from the service must equal the original, space included.
    EXPECT_EQ(servis.program(etiket()), ajan.calistirilabilir);
    EXPECT_TRUE(Kurulum::ajanKurulu(ajan));
    EXPECT_FALSE(Kurulum::ajanBaslatilamiyor(ajan));
    EXPECT_TRUE(oku(Yol::gunluk()).contains("Arka plan ajanı kuruldu"));

    // Current: no manager call that changes anything.
    servis.cagrilar.clear();
    // A second install compares what is on disk with what it wants and stops there. Without that,
    // each call would unload and reload the job.
    EXPECT_EQ(Kurulum::ajaniKur(ajan), std::nullopt);
    EXPECT_TRUE(degisiklikler().isEmpty()) << degisiklikler().join(", ").toStdString();

    // Edited by hand: rewritten and reloaded.
    QFile f(servis.dosyalar(etiket()).at(1));
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write("PathChanged=/elle\n");
    f.close();
    servis.cagrilar.clear();
    EXPECT_EQ(Kurulum::ajaniKur(ajan), std::nullopt);
    EXPECT_EQ(degisiklikler(), (QStringList{"bosalt " + etiket(), "yukle " + etiket()}));
    // The wanted files are optional because the template may be missing. Dereferencing is fine
    // here, as the install just above succeeded with the same environment.
    EXPECT_TRUE(servis.guncel(*Kurulum::istenenDosyalar(ajan)));

    // A copy of the program at another place does not own this agent, and takes it over.
    Kurulum::AjanOrtami tasinmis = ajan;
    tasinmis.calistirilabilir = "/home/u/Dravik Ombrel/bin/dravik-ombrel";
    // The job is loaded and its files are intact, but they name another program path. That path
    // decides who owns the agent.
    EXPECT_FALSE(Kurulum::ajanKurulu(tasinmis));
    servis.cagrilar.clear();
    EXPECT_EQ(Kurulum::ajaniKur(tasinmis), std::nullopt);
    EXPECT_EQ(degisiklikler(), (QStringList{"bosalt " + etiket(), "yukle " + etiket()}));
    EXPECT_EQ(servis.program(etiket()), tasinmis.calistirilabilir);
    // Ownership is exclusive: once the moved copy has installed itself, the first one no longer
    // counts as installed.
    EXPECT_FALSE(Kurulum::ajanKurulu(ajan));
}

TEST_F(AjanKurulumTest, RefusalsComeInTheirOrderAndChangeNothing) {
    // Files of the older label, which every install removes first.
    for (const QString& y : servis.dosyalar(Yol::eskiAjanEtiketi()))
        o.dosya(QDir(o.kok()).relativeFilePath(y), "eski\n");

    Kurulum::AjanOrtami paketsiz = ajan;
    paketsiz.paketten = false;
    // Set before both calls, so the first meets two obstacles at once and shows that the prefix is
    // checked before the running backup.
    calisan = 4242;
    EXPECT_EQ(Kurulum::ajaniKur(paketsiz), QStringLiteral("not running from an install prefix"));
    EXPECT_EQ(Kurulum::ajaniKur(ajan), QStringLiteral("A backup is running. Try again when it is done."));
    // The old files are still there, so neither refusal got as far as the clean-up.
    EXPECT_TRUE(Kurulum::eskiKayitVar(ajan));
    calisan.reset();

    servis.yolHatasiMetni = QStringLiteral("yol kötü");
    // The service's own text is passed on unchanged. By this point the old registration has been
    // removed, unlike with the two refusals above.
    EXPECT_EQ(Kurulum::ajaniKur(ajan), QStringLiteral("yol kötü"));
    servis.yolHatasiMetni.reset();
    EXPECT_FALSE(Kurulum::eskiKayitVar(ajan)) << "the old registration goes before the template is read";

    Kurulum::AjanOrtami sablonsuz = ajan;
    // Points the resources at a folder that does not exist, so the template cannot be read.
    sablonsuz.kaynaklar = o.yol("yok");
    EXPECT_EQ(Kurulum::ajaniKur(sablonsuz), QStringLiteral("agent template missing"));
    // Filtered to loads because removing the old label has already recorded an unload. The list
    // was not cleared on the way, so this covers all the refusals so far.
    EXPECT_TRUE(degisiklikler().filter("yukle").isEmpty());
    EXPECT_FALSE(QFileInfo::exists(servisDosyasi()));

    // A test run that may not touch its jobs does nothing and reports nothing.
    o.ayarla("OMBREL_AJAN_DENE", std::nullopt);
    // Cleared so that the check below can ask for no calls whatsoever, queries included.
    servis.cagrilar.clear();
    EXPECT_EQ(Kurulum::ajaniKur(ajan), std::nullopt);
    Kurulum::ajaniKaldir(ajan);
    EXPECT_TRUE(servis.cagrilar.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(servisDosyasi()));
}

TEST_F(AjanKurulumTest, FailedLoadIsReportedUnlessTheManagerHasTheJobAnyway) {
    // Exit status and output of the load. The message reaches the caller with its outer blanks and
    // line feed trimmed.
    servis.yuklemeSonucu = {1, QStringLiteral("  Failed to enable unit: Access denied\n")};
    EXPECT_EQ(Kurulum::ajaniKur(ajan), QStringLiteral("Failed to enable unit: Access denied"));
    // With no output to quote, the message is made from the exit status, here 1.
    servis.yuklemeSonucu = {1, QString()};
    EXPECT_EQ(Kurulum::ajaniKur(ajan), QStringLiteral("systemctl failed (1)"));
    // A second install that lost the race: the job is there, so it counts as installed.
    servis.isler.insert(etiket(), AjanIsi{QStringLiteral("LoadState=loaded"), false, false});
    // The load still answers 1, so success can only come from asking the manager for the job
    // afterwards.
    EXPECT_EQ(Kurulum::ajaniKur(ajan), std::nullopt);
}

TEST_F(AjanKurulumTest, OnlyOurOwnStartableJobCountsAsInstalled) {
    ASSERT_EQ(Kurulum::ajaniKur(ajan), std::nullopt);
    // Two separate answers are tested: whether the agent is ours and loaded, and whether it cannot
    // start. A job whose program fails is installed and unstartable at once, while a foreign job
    // is neither. With no job, the agent is not installed and cannot start either.
    const struct {
        const char* ad;
        std::optional<AjanIsi> is;
        bool kurulu;
        bool baslatilamiyor;
    } durumlar[] = {
        {"ours", AjanIsi{"LoadState=loaded", false, false}, true, false},
        {"program cannot start", AjanIsi{"Result=exit-code\nExecMainStatus=203", true, false}, true, true},
        {"another facility's", AjanIsi{"x", false, true}, false, false},
        {"ServiceManagement's words", AjanIsi{"managed_by = com.apple.xpc.ServiceManagement", false, false},
         false, false},
        {"not loaded", std::nullopt, false, true},
    };
    for (const auto& d : durumlar) {
        // Only the job changes from row to row; the files stay as installed. The removal makes the
        // row without a job find none.
        servis.isler.remove(etiket());
        if (d.is) servis.isler.insert(etiket(), *d.is);
        EXPECT_EQ(Kurulum::ajanKurulu(ajan), d.kurulu) << d.ad;
        EXPECT_EQ(Kurulum::ajanBaslatilamiyor(ajan), d.baslatilamiyor) << d.ad;
        // Foreign jobs are reported here too. Ownership is judged by the callers of this query,
        // not by the query.
        EXPECT_EQ(Kurulum::launchdIsi(ajan).has_value(), d.is.has_value()) << d.ad;
    }
    // Any one of the three phrases is enough, and it may stand in the middle of a longer text,
    // hence the lines around it.
    for (const char* metin :
         {"resolve program", "submitted by smd", "managed_by = com.apple.xpc.ServiceManagement"})
        EXPECT_TRUE(Kurulum::smdIsi(QStringLiteral("a\n%1\nb").arg(metin))) << metin;
    EXPECT_FALSE(Kurulum::smdIsi(QStringLiteral("LoadState=loaded")));
    EXPECT_EQ(Kurulum::ajanDurumu(ajan), AjanDurumu::kayitliDegil);
}

TEST_F(AjanKurulumTest, DirectModeCountsCurrentFilesAndStartsTheRunItself) {
    // Without a manager there is no job to ask about, so current files alone make the agent
    // installed.
    servis.yonetici = false;
    EXPECT_FALSE(Kurulum::ajanKurulu(ajan));
    EXPECT_TRUE(Kurulum::ajanBaslatilamiyor(ajan));
    EXPECT_EQ(Kurulum::ajaniKur(ajan), std::nullopt);
    EXPECT_TRUE(degisiklikler().isEmpty()) << "no manager to load into";
    EXPECT_TRUE(Kurulum::ajanKurulu(ajan));
    EXPECT_FALSE(Kurulum::ajanBaslatilamiyor(ajan));
    // Still empty although the agent counts as installed, which confirms that the files were the
    // evidence.
    EXPECT_EQ(Kurulum::launchdIsi(ajan), std::nullopt);

    // An edited trigger file makes the agent not installed, and the next install rewrites it.
    const QString zamanlayici = servis.dosyalar(etiket()).at(2);
    QFile f(zamanlayici);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // A well-formed timer with other content. Being there and being readable is not enough; the
    // content must match what an install would write.
    f.write("[Timer]\nOnUnitActiveSec=1d\n");
    f.close();
    EXPECT_FALSE(Kurulum::ajanKurulu(ajan));
    EXPECT_EQ(Kurulum::ajaniKur(ajan), std::nullopt);
    EXPECT_TRUE(Kurulum::ajanKurulu(ajan));

    // The probe: a run that consumes the marker proves the agent; one that does not, after the
    // 20 looks, leaves no marker behind.
    baslayinca = [] { QFile::remove(Yol::yoklama()); };
    // The started run removes the marker before the first look, so the probe succeeds without
    // waiting once.
    EXPECT_TRUE(Kurulum::ajanYokla(ajan));
    EXPECT_EQ(dogrudan, 1);
    EXPECT_EQ(beklemeler, 0);
    baslayinca = nullptr;
    // Nothing removes the marker now, so the probe waits 20 times and gives up. The start counter
    // goes on from the first probe, giving 2.
    EXPECT_FALSE(Kurulum::ajanYokla(ajan));
    EXPECT_EQ(dogrudan, 2);
    EXPECT_EQ(beklemeler, 20);
    // A marker left over from a failed probe could be consumed by some later run, long after
    // anyone was looking.
    EXPECT_FALSE(QFileInfo::exists(Yol::yoklama()));
    // The recorded calls were never cleared in this test, so neither probe asked the manager for a
    // start.
    EXPECT_TRUE(servis.cagrilar.filter("baslat").isEmpty());
}

TEST_F(AjanKurulumTest, ProbeWithAManagerStartsTheService) {
    ASSERT_EQ(Kurulum::ajaniKur(ajan), std::nullopt);
    int bakis = 0;
    // The manager's run consumes the marker after the third look.
    ajan.bekle = [&](std::chrono::milliseconds) {
        // Replaces the fixture's counting wait. The marker goes during the third wait, the next
        // look finds it gone, and no fourth wait follows.
        if (++bakis == 3) QFile::remove(Yol::yoklama());
    };
    EXPECT_TRUE(Kurulum::ajanYokla(ajan));
    EXPECT_EQ(bakis, 3);
    // One start for the whole probe, not one for each look.
    EXPECT_EQ(servis.cagrilar.filter("baslat"), QStringList{"baslat " + etiket()});
    EXPECT_EQ(dogrudan, 0);
}

TEST_F(AjanKurulumTest, RemovalsTakeTheFilesToTheTrashAndLetTheManagerForgetThem) {
    const QString eski = Yol::eskiAjanEtiketi();
    for (const QString& y : servis.dosyalar(eski))
        o.dosya(QDir(o.kok()).relativeFilePath(y), "eski\n");
    // Gives the old label a loaded job next to its files, so there is something to unload as well
    // as to throw away.
    servis.isler.insert(eski, AjanIsi{QStringLiteral("LoadState=loaded"), false, false});
    servis.kayitSilmeHatasi = QStringLiteral("Operation not permitted");
    Kurulum::eskiKaydiKaldir(ajan);
    // The order counts: the job is unloaded, the manager rereads its folder, and the registration
    // is withdrawn last. The withdrawal is refused here, so coming last it cannot hold up the
    // other steps.
    EXPECT_EQ(degisiklikler(), (QStringList{"bosalt " + eski, "yenidenOku", "kaydiSil " + eski}));
    // A refused withdrawal is noted and does not stop the removal.
    EXPECT_TRUE(
        oku(Yol::gunluk())
            .contains("NOTE: SMAppService unregister (" + eski.toUtf8() + "): Operation not permitted"));
    EXPECT_FALSE(Kurulum::eskiKayitVar(ajan));
    EXPECT_TRUE(oku(Yol::gunluk()).contains("Eski arka plan ajanı (" + eski.toUtf8() + ") kaldırıldı"));
    // One entry for each of the old label's three files.
    EXPECT_EQ(copte(o).size(), 3);

    // Nothing of it left: nothing done, nothing logged.
    servis.cagrilar.clear();
    Kurulum::eskiKaydiKaldir(ajan);
    EXPECT_TRUE(degisiklikler().isEmpty());

    ASSERT_EQ(Kurulum::ajaniKur(ajan), std::nullopt);
    servis.cagrilar.clear();
    Kurulum::ajaniKaldir(ajan);
    // The current agent's removal has no withdrawal step; that belongs to the old label alone.
    EXPECT_EQ(degisiklikler(), (QStringList{"bosalt " + etiket(), "yenidenOku"}));
    for (const QString& y : servis.dosyalar(etiket()))
        EXPECT_FALSE(QFileInfo::exists(y)) << y.toStdString();
    // The three old files plus the three of the current agent. The install in between threw
    // nothing away, as nothing of the old label was left.
    EXPECT_EQ(copte(o).size(), 6);
    EXPECT_FALSE(Kurulum::ajanKurulu(ajan));
}

TEST_F(AjanKurulumTest, LoginItemSwitchesAndRecordsTheDecision) {
    EXPECT_FALSE(Acilis::acik(acilis));
    EXPECT_EQ(Acilis::ac(acilis), std::nullopt);
    EXPECT_TRUE(Acilis::acik(acilis));
    // Switching on also records that a decision was made, which later keeps the first launch from
    // asking.
    EXPECT_TRUE(Varsayilanlar::ac()->value(Acilis::kararAnahtari).toBool());
    EXPECT_TRUE(oku(Yol::gunluk()).contains("Açılışta başlat: açık"));
    EXPECT_EQ(giris.cagrilar, QStringList{"yaz " + Yol::girisEtiketi()});
    // Current: not written again.
    EXPECT_EQ(Acilis::ac(acilis), std::nullopt);
    // The call list still holds the first write only, as the second call found the file current.
    EXPECT_EQ(giris.cagrilar.size(), 1);

    Acilis::kapat(acilis);
    EXPECT_FALSE(Acilis::acik(acilis));
    EXPECT_TRUE(oku(Yol::gunluk()).contains("Açılışta başlat: kapalı"));
    // The autostart file is moved to the Trash, not deleted.
    EXPECT_EQ(copte(o).size(), 1);
    // Already off: only the decision; no second log line.
    Acilis::kapat(acilis);
    EXPECT_EQ(oku(Yol::gunluk()).count("Açılışta başlat: kapalı"), 1);

    giris.yazmaHatasi = QStringLiteral("disk full");
    // The caller gets a fixed sentence and not the underlying "disk full".
    EXPECT_EQ(Acilis::ac(acilis), QStringLiteral("autostart file could not be written"));
    // Cleared so that the calls below are stopped by their own conditions and not by a failing
    // write.
    giris.yazmaHatasi.reset();

    // Not from an install prefix, or a test run that may not touch: nothing at all.
    QFile::remove(Varsayilanlar::dosya());
    Acilis::AcilisOrtami paketsiz = acilis;
    paketsiz.paketten = false;
    EXPECT_EQ(Acilis::ac(paketsiz), std::nullopt);
    o.ayarla("OMBREL_AJAN_DENE", std::nullopt);
    EXPECT_EQ(Acilis::ac(acilis), std::nullopt);
    EXPECT_FALSE(Acilis::acik(acilis));
    // Tests for a missing value, since a stored false would be an entry too. The defaults file was
    // removed before the two calls, so neither of them recorded anything.
    EXPECT_FALSE(Varsayilanlar::ac()->value(Acilis::kararAnahtari).isValid());
}

TEST_F(AjanKurulumTest, FirstLaunchAsksOnlyWhenNoDecisionWasMadeOnAnUsedInstallation) {
    // The result says whether to ask the user. A used installation without a decision asks and
    // stays off; a fresh one is switched on without asking. A test run does neither, unless
    // OMBREL_GOSTER names this question, and even then the item stays off.
    const struct {
        const char* ad;
        bool dokunulur;
        bool karar;
        bool dosya;         // the login item's file exists
        bool ayarlar;       // the settings file exists
        const char* goster; // OMBREL_GOSTER, or none
        bool sonuc;
        bool acikSonra;
    } durumlar[] = {
        {"decided off", true, true, false, true, nullptr, false, false},
        {"decided on", true, true, true, true, nullptr, false, true},
        {"used, undecided", true, false, false, true, nullptr, true, false},
        {"fresh installation", true, false, false, false, nullptr, false, true},
        {"test run asked to show", false, false, false, true, "acilis", true, false},
        {"test run, other question", false, false, false, true, "baska", false, false},
        {"test run", false, false, false, false, nullptr, false, false},
    };
    for (const auto& d : durumlar) {
        o.ayarla("OMBREL_AJAN_DENE", d.dokunulur ? std::optional<QString>(QString()) : std::nullopt);
        o.ayarla("OMBREL_GOSTER", d.goster ? std::optional<QString>(d.goster) : std::nullopt);
        QFile::remove(Varsayilanlar::dosya());
        // True in the "decided off" row as well: the key says that a decision was made, while the
        // login item's file says which one.
        if (d.karar) Varsayilanlar::ac()->setValue(Acilis::kararAnahtari, true);
        QFile::remove(Acilis::yol(acilis));
        // The content names another place, as a copy that has since moved would leave it.
        if (d.dosya) o.dosya(QDir(o.kok()).relativeFilePath(Acilis::yol(acilis)), "/eski/yer\n");
        QFile::remove(Yol::ayarlar());
        // The mere presence of the settings file marks the installation as used.
        if (d.ayarlar) o.dosya(QDir(o.kok()).relativeFilePath(Yol::ayarlar()), "{}");
        // Must come before the check of the item's state, because this call may itself switch the
        // item on or rewrite it.
        EXPECT_EQ(Acilis::ilkAcilis(acilis), d.sonuc) << d.ad;
        EXPECT_EQ(Acilis::acik(acilis), d.acikSonra) << d.ad;
        // A file of a moved copy is rewritten for this one.
        if (d.acikSonra) {
            EXPECT_TRUE(giris.guncel(Yol::girisEtiketi(), acilis.calistirilabilir)) << d.ad;
        }
    }
}

TEST_F(AjanKurulumTest, AFirstLaunchThatCannotSwitchOpenAtLoginOnLogsWhy) {
    o.ayarla("OMBREL_AJAN_DENE", QString());
    QFile::remove(Varsayilanlar::dosya());
    QFile::remove(Acilis::yol(acilis));
    QFile::remove(Yol::ayarlar());
    // With no decision and no settings this is a fresh installation, which is switched on unasked.
    // The write then fails inside the first launch, with no caller to receive the error.
    giris.yazmaHatasi = QStringLiteral("disk full");
    // The failure does not turn into a question to the user; the log is where it shows.
    EXPECT_FALSE(Acilis::ilkAcilis(acilis));
    EXPECT_FALSE(Acilis::acik(acilis));
    EXPECT_TRUE(
        oku(Yol::gunluk()).contains("Açılışta başlat açılamadı: autostart file could not be written"));
}

namespace {

class KaldirmaTest : public AjanKurulumTest {
protected:
    // What the query for the image's attachment answers.
    Disk::Baglanti imaj = Disk::Baglanti::yok;
    // The state the image is in after a detach. Setting it to an attached state plays a detach
    // that reports success and yet changes nothing.
    Disk::Baglanti ayirinca = Disk::Baglanti::yok;
    int ayirmalar = 0;
    // Built anew at each call, but the callbacks read the fixture, so later changes to the image's
    // state still reach an environment made earlier. The Trash step is the real one, working in
    // the temporary home.
    Kaldirma::KaldirmaOrtami ortam() {
        return {ajan, acilis,
                [this] {
                    ++ayirmalar;
                    imaj = ayirinca;
                    // Detaching never reports an error here, so the uninstall can only notice a
                    // stuck image by asking for its state again.
                    return std::optional<QString>();
                },
                [this] { return imaj; }, [](const QString& yol) { return CopKutusu::tasi(yol); }};
    }
    // A failed ASSERT in here leaves only this function, not the test that called it.
    void kur() {
        ASSERT_EQ(Kurulum::ajaniKur(ajan), std::nullopt);
        ASSERT_EQ(Acilis::ac(acilis), std::nullopt);
        o.dosya("durum/ayarlar.json", "{}");
        // The defaults file exists because switching the login item on recorded the decision.
        ASSERT_TRUE(QFileInfo::exists(Varsayilanlar::dosya()));
    }
    // Everything that an uninstall removes is still there.
    void hepsiYerinde() {
        EXPECT_TRUE(Kurulum::ajanKurulu(ajan));
        EXPECT_TRUE(Acilis::acik(acilis));
        EXPECT_TRUE(QFileInfo::exists(Yol::ayarlar()));
        EXPECT_TRUE(QFileInfo::exists(Varsayilanlar::dosya()));
    }
};

} // namespace

TEST_F(KaldirmaTest, RemovesAgentLoginItemStateFolderAndDefaultsOnly) {
    kur();
    // Attached at first, with the detached state to follow, so a single detach is enough to let
    // the uninstall go on.
    imaj = Disk::Baglanti::okuma;
    // The encrypted backup lies outside the state folder and has to survive the uninstall with its
    // content unchanged.
    const QString disk = o.dosya("disk/Ombrel.gocryptfs/gocryptfs.conf", "kalir");
    EXPECT_EQ(Kaldirma::kaldir(false, ortam()), std::nullopt);
    EXPECT_EQ(ayirmalar, 1);
    EXPECT_FALSE(Kurulum::ajanKurulu(ajan));
    EXPECT_FALSE(Acilis::acik(acilis));
    EXPECT_FALSE(QFileInfo::exists(o.durum()));
    // The folder travels to the Trash whole, under its own name.
    EXPECT_TRUE(copte(o).contains("durum"));
    EXPECT_FALSE(QFileInfo::exists(Varsayilanlar::dosya()));
    EXPECT_EQ(oku(disk), "kalir");
    EXPECT_TRUE(QFileInfo::exists(o.yol("onek/share/dravik-ombrel/Info.json"))) << "the program stays";
    // No state folder left: still a success.
    EXPECT_EQ(Kaldirma::kaldir(false, ortam()), std::nullopt);
    // Asked to, the program's own parts of the prefix go too, and nothing else of it.
    o.dosya("onek/bin/dravik-ombrel", "exe");
    // Another program in the same bin folder, to show that the prefix is cleared by name and not
    // by folder.
    o.dosya("onek/bin/baska-program", "kalir");
    EXPECT_EQ(Kaldirma::kaldir(true, ortam()), std::nullopt);
    EXPECT_FALSE(QFileInfo::exists(o.yol("onek/bin/dravik-ombrel")));
    EXPECT_FALSE(QFileInfo::exists(o.yol("onek/share/dravik-ombrel")));
    EXPECT_EQ(oku(o.yol("onek/bin/baska-program")), "kalir");
}

TEST_F(KaldirmaTest, RefusedWhileABackupRunsOrTheImageStaysAttached) {
    kur();
    calisan = ::getpid();
    EXPECT_EQ(Kaldirma::kaldir(false, ortam()),
              QStringLiteral("A backup is running. Try again when it is done."));
    // The running backup is checked first, so its image is not detached under it.
    EXPECT_EQ(ayirmalar, 0);
    hepsiYerinde();
    calisan.reset();

    // The state folder holds the image's mount point: it must not travel to the Trash mounted.
    imaj = ayirinca = Disk::Baglanti::yazma;
    // The detach reports success, yet the image stays writable. The uninstall has to stop before
    // it removes anything.
    const auto hata = Kaldirma::kaldir(false, ortam());
    ASSERT_TRUE(hata.has_value());
    EXPECT_TRUE(hata->contains("could not be closed"));
    hepsiYerinde();

    // The Trash refuses the state folder: agent and login item are gone, the defaults stay.
    imaj = ayirinca = Disk::Baglanti::yok;
    Kaldirma::KaldirmaOrtami reddeden = ortam();
    // Only the Trash step is replaced; the agent and the login item are still removed for real.
    reddeden.copeAt = [](const QString&) { return std::optional<QString>("Invalid cross-device link"); };
    EXPECT_EQ(Kaldirma::kaldir(false, reddeden), QStringLiteral("Invalid cross-device link"));
    EXPECT_FALSE(Kurulum::ajanKurulu(ajan));
    EXPECT_FALSE(Acilis::acik(acilis));
    EXPECT_TRUE(QFileInfo::exists(Yol::ayarlar()));
    // The defaults come last in the sequence, so a failure at the state folder leaves them alone
    // and the uninstall can be tried again.
    EXPECT_TRUE(QFileInfo::exists(Varsayilanlar::dosya()));
}
