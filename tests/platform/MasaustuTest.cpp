#include "platform/Masaustu.h"
#include "tests/support/GeciciOrtam.h"
#include "tests/support/OzelVeriYolu.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDeadlineTimer>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QFile>
#include <QMutex>
#include <QUrl>
#include <atomic>
#include <functional>
#include <memory>
#include <gtest/gtest.h>
#include <optional>

namespace {

// Processes events until `kosul` holds or `ms` pass; whether it held.
bool bekle(const std::function<bool()>& kosul, int ms = 20000) {
    QDeadlineTimer son(ms);
    while (!kosul()) {
        if (son.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return true;
}

} // namespace

// The desktop hand-offs through the real xdg-utils, on a desktop-less environment where the only
// way to a mail program or a file manager is $BROWSER: a script that records what it was given.
class MasaustuTest : public ::testing::Test {
protected:
    GeciciOrtam ortam;
    QString kayit = ortam.yol("kayit");

    void SetUp() override {
        if (!QFile::exists("/usr/bin/xdg-email") || !QFile::exists("/usr/bin/xdg-open"))
            GTEST_SKIP() << "xdg-utils are not installed";
        for (const char* ad : {"DISPLAY", "WAYLAND_DISPLAY", "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION",
                               "DBUS_SESSION_BUS_ADDRESS", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID"})
            ortam.ayarla(ad, std::nullopt);
        const QString betik =
            ortam.dosya("tarayici", ("#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + kayit + "'\n").toUtf8());
        QFile::setPermissions(betik, QFile::ReadOwner | QFile::ExeOwner);
        ortam.ayarla("BROWSER", betik);
    }

    QString kaydedilen() const {
        QFile f(kayit);
        f.open(QIODevice::ReadOnly);
        return QString::fromUtf8(f.readAll());
    }
};

TEST_F(MasaustuTest, TheMailCarriesRecipientSubjectBodyAndAttachment) {
    const QString ek = ortam.dosya("destek/Ombrel-support-1.txt", "report");
    EXPECT_TRUE(Masaustu::epostaHazirla("support@dravik.com", "Dravik Ombrel 1.0 \u2013 support report",
                                        "Please describe what happened.", ek));
    const QString k = kaydedilen();
    EXPECT_TRUE(k.startsWith("mailto:support@dravik.com?")) << k.toStdString();
    EXPECT_TRUE(k.contains("subject=Dravik%20Ombrel%201.0%20%E2%80%93%20support%20report"))
        << k.toStdString();
    EXPECT_TRUE(k.contains("body=Please%20describe%20what%20happened.")) << k.toStdString();
    EXPECT_TRUE(k.contains("attach=" + ek)) << k.toStdString();
}

TEST_F(MasaustuTest, NoMailProgramIsReportedAndTheFolderIsShownInstead) {
    for (const char* t : {"www-browser", "links2", "elinks", "links", "lynx", "w3m"})
        if (QFile::exists(QStringLiteral("/usr/bin/") + t) || QFile::exists(QStringLiteral("/bin/") + t))
            GTEST_SKIP() << "a text browser (" << t << ") would take the mail";
    ortam.ayarla("BROWSER", std::nullopt);
    ortam.ayarla("PATH", QStringLiteral("/usr/bin:/bin"));
    const QString ek = ortam.dosya("destek/Ombrel-support-1.txt", "report");
    EXPECT_FALSE(Masaustu::epostaHazirla("support@dravik.com", "s", "b", ek));

    // Without a session bus the file manager is reached through its folder.
    ortam.ayarla("BROWSER", ortam.yol("tarayici"));
    Masaustu::dosyayiGoster(ek);
    // Not waited for by the caller: the folder opens a moment later.
    EXPECT_TRUE(bekle([&] { return kaydedilen() == ortam.yol("destek") + "\n"; }))
        << kaydedilen().toStdString();
}

namespace {

// A file manager as far as revealing goes: ShowItems records the addresses it was given.
class SahteDosyaYoneticisi final : public QDBusVirtualObject {
public:
    // With `birak`, each answer waits until it turns true.
    explicit SahteDosyaYoneticisi(QStringList& gosterilen, QMutex& kilit, std::atomic<bool>* birak = nullptr)
        : gosterilen_(gosterilen), kilit_(kilit), birak_(birak) {}
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& mesaj, const QDBusConnection& baglanti) override {
        if (mesaj.interface() == QLatin1String("org.freedesktop.FileManager1") &&
            mesaj.member() == QLatin1String("ShowItems") && !mesaj.arguments().isEmpty()) {
            {
                QMutexLocker l(&kilit_);
                gosterilen_ << mesaj.arguments().first().toStringList();
            }
            if (birak_) birak_->wait(false);
            baglanti.send(mesaj.createReply());
        } else {
            baglanti.send(mesaj.createErrorReply(QDBusError::UnknownMethod, QStringLiteral("unknown")));
        }
        return true;
    }

private:
    QStringList& gosterilen_;
    QMutex& kilit_;
    std::atomic<bool>* birak_;
};

} // namespace

// A saved item is shown selected by the file manager, not its folder opened.
TEST_F(MasaustuTest, TheFileManagerShowsTheItemSelected) {
    QStringList gosterilen;
    QMutex kilit;
    OzelVeriYolu yol(ortam.kok());
    if (yol.hata()) GTEST_SKIP() << yol.hata()->toStdString();
    ASSERT_TRUE(yol.sun(QStringLiteral("org.freedesktop.FileManager1"),
                        QStringLiteral("/org/freedesktop/FileManager1"),
                        [&] { return std::make_unique<SahteDosyaYoneticisi>(gosterilen, kilit); }));
    const QString dosya = ortam.dosya("hedef/mektup (2).txt", "ilk\n");
    // Shared with the answer, which may come after a failed test has ended.
    const auto sonuc = std::make_shared<std::optional<bool>>();
    Masaustu::veriYolundaGoster(dosya, yol.istemci(), [sonuc](bool g) { *sonuc = g; });
    ASSERT_TRUE(bekle([&] { return sonuc->has_value(); }));
    EXPECT_EQ(*sonuc, true);
    QMutexLocker l(&kilit);
    EXPECT_EQ(gosterilen, QStringList{QUrl::fromLocalFile(dosya).toString()});
    EXPECT_EQ(kaydedilen(), QString()) << "the folder was opened as well";
}

// The caller is never held while the file manager takes its time: the call returns before the
// answer.
TEST_F(MasaustuTest, AskingTheFileManagerNeverWaitsForItsAnswer) {
    // What the file manager refers to outlives the bus that serves it.
    QStringList gosterilen;
    QMutex kilit;
    std::atomic<bool> birak{false};
    OzelVeriYolu yol(ortam.kok());
    if (yol.hata()) GTEST_SKIP() << yol.hata()->toStdString();
    // However the test ends, the answer held back is let go, so that the bus's thread can end.
    struct Birakici {
        std::atomic<bool>& b;
        ~Birakici() {
            b = true;
            b.notify_all();
        }
    } const birakici{birak};
    ASSERT_TRUE(yol.sun(QStringLiteral("org.freedesktop.FileManager1"),
                        QStringLiteral("/org/freedesktop/FileManager1"),
                        [&] { return std::make_unique<SahteDosyaYoneticisi>(gosterilen, kilit, &birak); }));
    const QString dosya = ortam.dosya("hedef/yavas.txt", "x");
    // Shared with the answer, which may come after a failed test has ended.
    const auto sonuc = std::make_shared<std::optional<bool>>();
    Masaustu::veriYolundaGoster(dosya, yol.istemci(), [sonuc](bool g) { *sonuc = g; });
    // Returned while the file manager holds its answer back.
    EXPECT_FALSE(sonuc->has_value());
    ASSERT_TRUE(bekle([&] {
        QMutexLocker l(&kilit);
        return !gosterilen.isEmpty();
    }));
    EXPECT_FALSE(sonuc->has_value());
    birak = true;
    birak.notify_all();
    ASSERT_TRUE(bekle([&] { return sonuc->has_value(); }));
    EXPECT_EQ(*sonuc, true);
    EXPECT_EQ(kaydedilen(), QString());
}

// Nothing answers for the file manager on the bus: its folder opens once the bus's error is back.
TEST_F(MasaustuTest, WithoutAFileManagerOnTheBusTheFolderOpens) {
    OzelVeriYolu bos(ortam.kok());
    if (bos.hata()) GTEST_SKIP() << bos.hata()->toStdString();
    const QString dosya = ortam.dosya("hedef/yavas.txt", "x");
    const auto sonuc = std::make_shared<std::optional<bool>>();
    Masaustu::veriYolundaGoster(dosya, bos.istemci(), [sonuc](bool g) { *sonuc = g; });
    ASSERT_TRUE(bekle([&] { return sonuc->has_value(); }));
    EXPECT_EQ(*sonuc, false);
    EXPECT_TRUE(bekle([&] { return kaydedilen() == ortam.yol("hedef") + "\n"; }))
        << kaydedilen().toStdString();
}
