// The login item as an XDG autostart entry in a temporary configuration folder: where it lies, that
// its Exec line hands any executable path to the program unchanged, and when a file counts as current.

#include "platform/linux/XdgGirisOgesi.h"

#include "platform/MasaustuDosyasi.h"
#include "platform/linux/SystemdAjanServisi.h"
#include "tests/support/GeciciOrtam.h"

#include <QFile>
#include <QProcess>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

const QString etiket = QStringLiteral("com.dravik.ombrel.giris");

} // namespace

TEST(GirisOgesiTest, WrittenEntryStartsTheProgramHiddenAndIsCurrent) {
    GeciciOrtam o;
    const QString klasor = o.yol("config/autostart");
    XdgGirisOgesi oge(klasor);
    EXPECT_EQ(oge.yol(etiket), klasor + "/com.dravik.ombrel.giris.desktop");
    EXPECT_FALSE(oge.guncel(etiket, "/opt/ombrel/bin/dravik-ombrel"));
    ASSERT_FALSE(oge.yaz(etiket, "/opt/ombrel/bin/dravik-ombrel"));
    QFile f(oge.yol(etiket));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QHash<QString, QString> girdi = *MasaustuDosyasi::girdiler(f.readAll());
    EXPECT_EQ(girdi.value("Type"), "Application");
    EXPECT_EQ(girdi.value("Exec"), "\"/opt/ombrel/bin/dravik-ombrel\" --gizli");
    EXPECT_TRUE(oge.guncel(etiket, "/opt/ombrel/bin/dravik-ombrel"));
    // A copy of the application at another place is not this item.
    EXPECT_FALSE(oge.guncel(etiket, "/home/me/ombrel/bin/dravik-ombrel"));
    EXPECT_TRUE(oge.izinli(etiket));
}

TEST(GirisOgesiTest, ReorderedOrCommentedEntryStaysCurrentAChangedOneDoesNot) {
    GeciciOrtam o;
    XdgGirisOgesi oge(o.yol("autostart"));
    const QString exe = QStringLiteral("/opt/ombrel/bin/dravik-ombrel");
    QByteArrayList satirlar = oge.istenen(etiket, exe).split('\n');
    std::reverse(satirlar.begin() + 1, satirlar.end()); // the group header stays first
    o.dosya("autostart/com.dravik.ombrel.giris.desktop",
            "# written by hand\n" + satirlar.join("\n") + "\n\n[Desktop Action Yeni]\nExec=/bin/false\n");
    EXPECT_TRUE(oge.guncel(etiket, exe));
    o.dosya("autostart/com.dravik.ombrel.giris.desktop", oge.istenen(etiket, exe).replace("--gizli", ""));
    EXPECT_FALSE(oge.guncel(etiket, exe));
    // Entries outside the group make no entry file.
    o.dosya("autostart/com.dravik.ombrel.giris.desktop",
            oge.istenen(etiket, exe).replace("[Desktop Entry]", ""));
    EXPECT_FALSE(oge.guncel(etiket, exe));
    EXPECT_FALSE(MasaustuDosyasi::girdiler("Type=Application\nExec=x\n"));
}

TEST(GirisOgesiTest, UnwritableFolderGivesAnErrorAndKeepsWhatStands) {
    GeciciOrtam o;
    // A file where the autostart folder should be.
    o.dosya("autostart", "kept");
    XdgGirisOgesi oge(o.yol("autostart"));
    const std::optional<QString> hata = oge.yaz(etiket, "/opt/ombrel/bin/dravik-ombrel");
    ASSERT_TRUE(hata);
    EXPECT_TRUE(hata->contains(o.yol("autostart"))) << hata->toStdString();
    QFile f(o.yol("autostart"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "kept");
}

// GLib refuses to load an entry with a "%" in its Exec line outside a field code, so such a path is
// refused with its reason, and nothing is written.
TEST(GirisOgesiTest, APathWithAPercentSignIsRefused) {
    GeciciOrtam o;
    XdgGirisOgesi oge(o.yol("autostart"));
    const auto hata = oge.yaz(etiket, "/opt/100%/bin/dravik-ombrel");
    ASSERT_TRUE(hata);
    EXPECT_TRUE(hata->contains("path holds \"%\": /opt/100%/bin/dravik-ombrel")) << hata->toStdString();
    EXPECT_FALSE(QFile::exists(oge.yol(etiket)));
    EXPECT_EQ(oge.yolHatasi("/opt/100%/bin/dravik-ombrel"), hata);
    EXPECT_EQ(oge.yolHatasi("/opt/Dravik Ombrel/bin/dravik-ombrel"), std::nullopt);
}

TEST(GirisOgesiTest, ExecLineHandsAnyPathToTheProgramUnchanged) {
    // Inside its double quotes an Exec argument follows the shell's double-quote escapes, so the
    // shell is the reference reader once the file's own escapes and the doubled "%" are undone.
    const QString yollar[] = {
        QStringLiteral("/opt/Dravik Ombrel/bin/dravik-ombrel"),
        QStringLiteral("/opt/a\"b/dravik-ombrel"),
        QStringLiteral("/opt/$HOME/`id`/dravik-ombrel"),
        QStringLiteral("/opt/back\\slash/%f/100%/dravik-ombrel"),
        QStringLiteral("/opt/sekme\tsatir\nsonu/dravik-ombrel"),
        QStringLiteral("/opt/şçğ/dravik-ombrel"),
    };
    for (const QString& yol : yollar) {
        const QString exec =
            MasaustuDosyasi::girdiler(XdgGirisOgesi(QStringLiteral("/yok")).istenen(etiket, yol))
                ->value("Exec");
        ASSERT_TRUE(exec.endsWith(" --gizli")) << exec.toStdString();
        const QString arguman = MasaustuDosyasi::kacisCoz(exec.chopped(8)).replace("%%", "%");
        QProcess sh;
        sh.start("/bin/sh", {"-c", "printf '%s' " + arguman});
        ASSERT_TRUE(sh.waitForFinished());
        EXPECT_EQ(QString::fromUtf8(sh.readAllStandardOutput()), yol) << exec.toStdString();
    }
}

TEST(GirisOgesiTest, LoginItemAndUnitsFollowTheConfigurationFolder) {
    GeciciOrtam o;
    const struct {
        std::optional<QString> xdg;
        QString kok;
    } durumlar[] = {
        {o.yol("ayar"), o.yol("ayar")},
        {QStringLiteral("goreli/ayar"), o.ev() + "/.config"}, // a relative value is ignored
        {std::nullopt, o.ev() + "/.config"},
    };
    for (const auto& d : durumlar) {
        o.ayarla("HOME", o.ev());
        o.ayarla("XDG_CONFIG_HOME", d.xdg);
        EXPECT_EQ(GirisOgeleri::sistem()->yol(etiket), d.kok + "/autostart/com.dravik.ombrel.giris.desktop");
        EXPECT_EQ(SystemdAjanServisi::varsayilanKlasor(), d.kok + "/systemd/user");
    }
}
