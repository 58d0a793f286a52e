// Permission checks: test mode, the full-disk-access probe (also as another user), the agent's
// approval, notifications and the settings openers.

#include "core/Deneme.h"
#include "core/Izinler.h"
#include "tests/support/GeciciOrtam.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Stands in for the agent query and answers straight from its fields, which a test may change
// between calls. Untouched, it reports an agent that is installed and enabled.
class SahteAjan final : public AjanSorgusu {
public:
    bool kuruluMu = true;
    AjanDurumu durumu = AjanDurumu::etkin;
    bool kurulu() override { return kuruluMu; }
    AjanDurumu durum() override { return durumu; }
};

// Gives a preset answer and counts how often it is asked, so a test can tell a measured result
// from one given without asking.
class SahteBildirimIzni final : public BildirimIzni {
public:
    bool cevap = false;
    int sorular = 0;
    bool izinli() override {
        ++sorular;
        return cevap;
    }
};

// Turns an answer delivered through a callback into a return value. The operation must call back
// before it returns: the callback writes to a local variable by reference, and the result is read
// at once. If no answer came, the test fails and false is returned.
bool cevapla(const std::function<void(const std::function<void(bool)>&)>& islem) {
    std::optional<bool> c;
    islem([&](bool b) { c = b; });
    EXPECT_TRUE(c.has_value());
    return c.value_or(false);
}

} // namespace

TEST(IzinlerTest, TestModeGrantsEverythingUnlessAskedToMeasure) {
    GeciciOrtam o;
    SahteAjan ajan;
    ajan.kuruluMu = false;
    SahteBildirimIzni izin;
    // Neither path exists, so a real measurement would be refused. A grant with this probe can
    // therefore come only from test mode.
    const TamDiskYoklamasi red{o.yol(QStringLiteral("yok")), o.yol(QStringLiteral("yok-klasor"))};

    o.ayarla("OMBREL_DURUM", QString()); // an empty value counts
    EXPECT_TRUE(Izinler::denemede());
    EXPECT_TRUE(Izinler::tamDiskErisimi(red));
    EXPECT_TRUE(Izinler::arkaPlan(ajan));
    EXPECT_TRUE(cevapla([&](auto f) { Izinler::bildirimDurumu(f, izin); }));
    // Still zero: in test mode the status was answered without consulting the permission object.
    EXPECT_EQ(izin.sorular, 0);
    // The request asks the system even in test mode.
    EXPECT_FALSE(cevapla([&](auto f) { Izinler::bildirimIste(f, izin); }));
    EXPECT_EQ(izin.sorular, 1);

    // OMBREL_DURUM is still set here, so this shows that the request to measure wins over test
    // mode. The same probe, agent and permission object now give refusals.
    o.ayarla("OMBREL_IZIN_DENE", QString());
    EXPECT_FALSE(Izinler::denemede());
    EXPECT_FALSE(Izinler::tamDiskErisimi(red));
    EXPECT_FALSE(Izinler::arkaPlan(ajan));
    EXPECT_FALSE(cevapla([&](auto f) { Izinler::bildirimDurumu(f, izin); }));
    izin.cevap = true;
    EXPECT_TRUE(cevapla([&](auto f) { Izinler::bildirimDurumu(f, izin); }));

    // With both variables removed test mode stays off, so it depends on OMBREL_DURUM being present
    // and not merely on the absence of OMBREL_IZIN_DENE.
    o.ayarla("OMBREL_IZIN_DENE", std::nullopt);
    o.ayarla("OMBREL_DURUM", std::nullopt);
    EXPECT_FALSE(Izinler::denemede());
}

TEST(IzinlerTest, FullDiskAccessProbe) {
    GeciciOrtam o;
    o.ayarla("OMBREL_IZIN_DENE", QStringLiteral("1"));
    const QString dosya = o.dosya(QStringLiteral("tcc/TCC.db"), "x");
    QDir().mkpath(o.yol(QStringLiteral("Mail")));
    // The rows follow the order of the decision: no probe grants at once, a readable file grants
    // without needing a folder, and a missing file leaves the answer to whether the folder can be
    // listed.
    struct Durum {
        const char* ad;
        std::optional<TamDiskYoklamasi> yoklama;
        bool beklenen;
    } const durumlar[] = {
        {"Linux guards nothing", std::nullopt, true},
        {"readable file", TamDiskYoklamasi{dosya, QString()}, true},
        {"missing file, listable folder",
         TamDiskYoklamasi{o.yol(QStringLiteral("yok.db")), o.yol(QStringLiteral("Mail"))}, true},
        {"missing file, missing folder",
         TamDiskYoklamasi{o.yol(QStringLiteral("yok.db")), o.yol(QStringLiteral("yok"))}, false},
    };
    for (const Durum& d : durumlar)
        EXPECT_EQ(Izinler::tamDiskErisimi(d.yoklama), d.beklenen) << d.ad;

    // The test hook names a probe file; the fallback folder is HOME.
    o.ayarla("OMBREL_TCC_YOL", o.yol(QStringLiteral("yok.db")));
    // Called without a probe so that the default one is built from the environment. The named file
    // is missing, so the grant has to come from the folder.
    EXPECT_TRUE(Izinler::tamDiskErisimi());
}

TEST(IzinlerTest, RefusedOpenDeniesWithoutAskingTheFolder) {
    // Root is needed to switch users, and the switch matters because root passes ordinary
    // permission bits and would open the closed file anyway.
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to drop to another user";
    GeciciOrtam o;
    o.ayarla("OMBREL_IZIN_DENE", QStringLiteral("1"));
    // A folder only root can enter holds the file; the fallback folder is open to everyone.
    const QString dosya = o.dosya(QStringLiteral("kapali/TCC.db"), "x");
    ASSERT_TRUE(QFile::setPermissions(o.yol(QStringLiteral("kapali")),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // Other users need to pass through the root folder to reach "acik". Without this the second
    // probe would be stopped by permissions instead of finding the file missing.
    ASSERT_TRUE(QFile::setPermissions(o.kok(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                   QFile::ReadOther | QFile::ExeOther));
    QDir().mkpath(o.yol(QStringLiteral("acik")));
    const TamDiskYoklamasi yoklama{dosya, o.yol(QStringLiteral("acik"))};
    const TamDiskYoklamasi yoksa{o.yol(QStringLiteral("acik/yok.db")), o.yol(QStringLiteral("acik"))};
    (void)Izinler::denemede(); // the environment snapshot is taken before the fork

    // The user change happens in a child, so the test runner itself keeps its privileges for the
    // tests that follow.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Groups go first and the user last, because once the user ID is dropped the process may
        // no longer change its groups. Real, effective and saved IDs are all replaced. Exit code
        // 10 marks a failed switch and cannot be confused with the results 0 to 3 below.
        if (::setgroups(0, nullptr) != 0 || ::setresgid(65534, 65534, 65534) != 0 ||
            ::setresuid(65534, 65534, 65534) != 0)
            ::_exit(10);
        // Results travel back as bits in the exit code, since expectations recorded in the child
        // would not reach the parent. For example, 3 means both probes answered wrongly.
        int kod = 0;
        if (Izinler::tamDiskErisimi(yoklama)) kod |= 1; // EACCES: must deny
        if (!Izinler::tamDiskErisimi(yoksa)) kod |= 2;  // ENOENT, listable folder: grants
        ::_exit(kod);
    }
    int durum = 0;
    ASSERT_EQ(::waitpid(pid, &durum, 0), pid);
    // The exit code has meaning only if the child ended normally and was not killed by a signal.
    ASSERT_TRUE(WIFEXITED(durum));
    EXPECT_EQ(WEXITSTATUS(durum), 0);
}

TEST(IzinlerTest, AgentApprovalTable) {
    GeciciOrtam o;
    o.ayarla("OMBREL_IZIN_DENE", QStringLiteral("1"));
    SahteAjan ajan;
    // An agent that is not installed is refused even when its status says enabled. Once installed,
    // only waiting for approval refuses; unregistered and not found both pass.
    struct Durum {
        bool kurulu;
        AjanDurumu durum;
        bool beklenen;
    } const durumlar[] = {
        {false, AjanDurumu::etkin, false},    {true, AjanDurumu::kayitliDegil, true},
        {true, AjanDurumu::etkin, true},      {true, AjanDurumu::onayBekliyor, false},
        {true, AjanDurumu::bulunamadi, true},
    };
    for (const Durum& d : durumlar) {
        ajan.kuruluMu = d.kurulu;
        ajan.durumu = d.durum;
        EXPECT_EQ(Izinler::arkaPlan(ajan), d.beklenen) << int(d.durum) << " kurulu " << d.kurulu;
    }
}

TEST(IzinlerTest, SettingsOpenersHandOnlyValidAddresses) {
    GeciciOrtam o;
    QStringList acilan;
    // Records each address instead of opening it, so the test can compare exactly what was handed
    // over and in which order.
    const Izinler::Acici kayit = [&](const QString& a) { acilan << a; };
    Izinler::ayarlariAc(QString(), kayit);
    Izinler::ayarlariAc(QStringLiteral("bir şey değil"), kayit);
    Izinler::ayarlariAc(QStringLiteral("file:///tmp"), kayit);
    Izinler::ayarlariAc(QStringLiteral("/tmp"), kayit);
    // The empty text and the words with spaces never reach the opener, while the file URL and the
    // absolute path arrive unchanged.
    EXPECT_EQ(acilan, (QStringList{"file:///tmp", "/tmp"}));

    acilan.clear();
    Izinler::tamDiskAyari(kayit);
    Izinler::bildirimAyari(kayit);
    EXPECT_TRUE(acilan.isEmpty());
    // Called once before the autostart folder exists and once after. The first call hands over the
    // parent folder, the second the autostart folder itself.
    Izinler::arkaPlanAyari(kayit);
    QDir().mkpath(o.ev() + "/.config/autostart");
    Izinler::arkaPlanAyari(kayit);
    EXPECT_EQ(acilan, (QStringList{o.ev() + "/.config", o.ev() + "/.config/autostart"}));
}

TEST(IzinlerTest, RecordIsAllGrantedOnlyWhenEveryFieldIs) {
    EXPECT_TRUE((IzinDurumu{true, true, true}).hepsi());
    EXPECT_FALSE((IzinDurumu{true, false, true}).hepsi());
    // Both records have two grants and one refusal, so they differ only in which field is refused;
    // comparison must look at each field, not just at the overall result.
    EXPECT_NE((IzinDurumu{true, true, false}), (IzinDurumu{true, false, true}));
}

// Without a notification service there is nothing to allow: notifications are not waited for, and
// the other two still are.
TEST(IzinlerTest, NoNotificationServiceIsNotWaitedFor) {
    // The fourth field tells whether a notification service exists. Left out, it counts as
    // present, which is why the same first three values are not enough in the test above.
    EXPECT_TRUE((IzinDurumu{true, false, true, false}).hepsi());
    EXPECT_FALSE((IzinDurumu{false, false, true, false}).hepsi());
    EXPECT_FALSE((IzinDurumu{true, false, false, false}).hepsi());
    EXPECT_NE((IzinDurumu{true, false, true, false}), (IzinDurumu{true, false, true, true}));

    // Overrides servisVar to report no service. SahteBildirimIzni leaves that method alone and is
    // expected to report one.
    class Servissiz final : public BildirimIzni {
    public:
        bool izinli() override { return false; }
        bool servisVar() override { return false; }
    } servissiz;
    SahteBildirimIzni hizmetli;
    GeciciOrtam o;
    // Test mode has to be off first, so that the answers come from the two objects.
    o.ayarla("OMBREL_DURUM", std::nullopt);
    EXPECT_FALSE(Izinler::bildirimServisi(servissiz));
    EXPECT_TRUE(Izinler::bildirimServisi(hizmetli));
    o.ayarla("OMBREL_DURUM", o.yol("durum"));
    // Back in test mode the service counts as present, even though this object says there is none.
    EXPECT_TRUE(Izinler::bildirimServisi(servissiz));
}
