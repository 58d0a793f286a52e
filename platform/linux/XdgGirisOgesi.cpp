/*
 * Writes and checks the desktop entry that has the session start the program with --gizli at
 * login. istenen makes the text, guncel compares it with the file on disk, and yaz asks yolHatasi
 * before it touches the disk. The folder given at construction is the only state.
 */
#include "platform/linux/XdgGirisOgesi.h"

#include "platform/MasaustuDosyasi.h"
#include "platform/linux/XdgKlasoru.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

QString XdgGirisOgesi::varsayilanKlasor() {
    return XdgKlasoru::yapilandirma() + QStringLiteral("/autostart");
}

QString XdgGirisOgesi::yol(const QString& etiket) {
    return klasor_ + QLatin1Char('/') + etiket + QStringLiteral(".desktop");
}

// The label is not used in the text; it only names the file, through yol.
QByteArray XdgGirisOgesi::istenen(const QString&, const QString& calistirilabilir) {
    const QString metin = QStringLiteral("[Desktop Entry]\n"
                                         "Type=Application\n"
                                         "Name=Dravik Ombrel\n"
                                         "Exec=%1 --gizli\n"
                                         "Terminal=false\n"
                                         "NoDisplay=true\n"
                                         "X-GNOME-Autostart-enabled=true\n")
                              .arg(MasaustuDosyasi::execArgumani(calistirilabilir));
    return metin.toUtf8();
}

bool XdgGirisOgesi::guncel(const QString& etiket, const QString& calistirilabilir) {
    QFile f(yol(etiket));
    if (!f.open(QIODevice::ReadOnly)) return false;
    // Both texts go through girdiler, so the comparison is between its results and not between raw
    // bytes.
    return MasaustuDosyasi::girdiler(f.readAll()) ==
           MasaustuDosyasi::girdiler(istenen(etiket, calistirilabilir));
}

std::optional<QString> XdgGirisOgesi::yolHatasi(const QString& calistirilabilir) {
    // The file would be right ("%%" stands for "%"), but GLib's sessions refuse to load an autostart
    // entry whose Exec line holds a "%" outside a field code: nothing would open at login.
    if (!calistirilabilir.contains(QLatin1Char('%'))) return std::nullopt;
    return QStringLiteral("the desktop session cannot start a program at login whose path holds \"%\": %1")
        .arg(calistirilabilir);
}

std::optional<QString> XdgGirisOgesi::yaz(const QString& etiket, const QString& calistirilabilir) {
    if (auto h = yolHatasi(calistirilabilir)) return h;
    if (!QDir().mkpath(klasor_)) return QStringLiteral("Could not create the folder %1").arg(klasor_);
    const QByteArray veri = istenen(etiket, calistirilabilir);
    QSaveFile f(yol(etiket));
    // Where no temporary file can be made beside the entry, open must fail rather than write into
    // the entry directly, where an interrupted write would leave half a file.
    f.setDirectWriteFallback(false);
    if (!f.open(QIODevice::WriteOnly)) return QStringLiteral("%1: %2").arg(yol(etiket), f.errorString());
    if (f.write(veri) != veri.size()) {
        f.cancelWriting();
        return QStringLiteral("%1: %2").arg(yol(etiket), f.errorString());
    }
    // Only this puts the new text in the entry's place; on every earlier return the old entry is
    // still whole.
    if (!f.commit()) return QStringLiteral("%1: %2").arg(yol(etiket), f.errorString());
    return std::nullopt;
}

void XdgGirisOgesi::bosalt(const QString&) {}

// No permission is looked up: every label counts as allowed.
bool XdgGirisOgesi::izinli(const QString&) {
    return true;
}

namespace GirisOgeleri {

std::unique_ptr<GirisOgesi> sistem() {
    return std::make_unique<XdgGirisOgesi>(XdgGirisOgesi::varsayilanKlasor());
}

} // namespace GirisOgeleri
