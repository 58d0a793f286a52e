/*
 * Runs the launch steps one after another, calling those of the handed-in functions that are set.
 */
#include "shell/Temsilci.h"

#include "shell/DenemeKancalari.h"
#include "shell/Gorunum.h"
#include "shell/Kapanis.h"
#include "core/Deneme.h"
#include "core/Gunluk.h"

#include <QCoreApplication>
#include <QTimer>

namespace Temsilci {

void acilis(const Adimlar& a) {
    const bool deneme = Deneme::etkin();
    DenemeKancalari::baslat(a.kapat);
    Gorunum::izle();
    if (Gorunum::gizliBasladi()) {
        Gunluk::sistem(QStringLiteral("Oturum açılışında gizli başladı"));
        Gorunum::pencereleriKapat();
    }
    // ajaniKur() runs only when both functions are set and ajanaDokunulur() agrees.
    if (a.ajanaDokunulur && a.ajaniKur && a.ajanaDokunulur()) (void)a.ajaniKur();
    if (a.hazir) a.hazir();
    if (a.guncelleyiciyiBaslat) a.guncelleyiciyiBaslat();
    if (deneme && Deneme::e().value(QStringLiteral("OMBREL_GOSTER")) == QLatin1String("hakkinda") &&
        a.hakkindaGoster)
        QTimer::singleShot(1000, QCoreApplication::instance(), a.hakkindaGoster);
    // Comes last, so quit requests are routed to Kapanis only after the steps above have run.
    Kapanis::dinle();
}

} // namespace Temsilci
