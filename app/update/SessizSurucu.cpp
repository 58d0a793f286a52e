/*
 * Runs one update without a window by answering the engine's signals inside a local event loop. A
 * found update is installed without asking, and each outcome passes through one closure that fixes
 * the exit status and ends the loop. The first outcome wins: later lines and statuses are dropped.
 */
#include "app/update/SessizSurucu.h"

#include "core/Deneme.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <optional>

namespace SessizSurucu {

int calistir(QTextStream& cikti, Guncelleyici::Ayar ayar, int sureMs) {
    std::optional<QCoreApplication> uygulama;
    // Static because QCoreApplication keeps referring to argc and argv for as long as it lives.
    static int argc = 1;
    static char ad[] = "dravik-ombrel";
    static char* argv[] = {ad, nullptr};
    if (!QCoreApplication::instance()) uygulama.emplace(argc, argv);

    bool bitti = false;
    // Nothing is printed after the end was decided (the engine's teardown may still report).
    auto yaz = [&](const QString& satir) {
        if (bitti) return;
        cikti << satir << "\n";
        cikti.flush();
    };
    // Set whatever the caller asked for, so the engine never enters the waiting phase here.
    ayar.ertele = false;
    QEventLoop dongu;
    int durum = Hata;
    // Ends after the current signal has returned, so the engine is never torn down inside its own call.
    auto bitir = [&](int d) {
        if (bitti) return;
        bitti = true;
        durum = d;
        QMetaObject::invokeMethod(
            &dongu, [&dongu] { dongu.quit(); }, Qt::QueuedConnection);
    };
    // Declared after the loop, the flag and the closures, so it is destroyed before them and its
    // last signals still find them alive.
    Guncelleyici g(std::move(ayar));
    QObject::connect(&g, &Guncelleyici::asamaDegisti, &dongu, [&](Guncelleyici::Asama a) {
        switch (a) {
        case Guncelleyici::Asama::denetleniyor:
            return yaz(QStringLiteral("denetleniyor"));
        case Guncelleyici::Asama::indiriliyor:
            return yaz(QStringLiteral("indiriliyor"));
        case Guncelleyici::Asama::aciliyor:
            return yaz(QStringLiteral("açılıyor"));
        case Guncelleyici::Asama::kuruluyor:
            return yaz(QStringLiteral("kuruluyor"));
        // The other phases print nothing here; a find and the outcomes have signals of their own
        // that carry the details.
        default:
            return;
        }
    });
    QObject::connect(&g, &Guncelleyici::bulundu, &dongu, [&](const GuncellemeOgesi& o) {
        yaz(QStringLiteral("bulundu ") + o.gorunenSurum + QStringLiteral(" (") + o.surum +
            QStringLiteral(")"));
        // Queued, so the engine's handler that emitted bulundu returns before the download starts.
        QMetaObject::invokeMethod(
            &g, [&g] { g.kur(); }, Qt::QueuedConnection);
    });
    QObject::connect(&g, &Guncelleyici::guncellemeYok, &dongu, [&] {
        yaz(QStringLiteral("güncelleme yok"));
        bitir(GuncellemeYok);
    });
    QObject::connect(&g, &Guncelleyici::kuruldu, &dongu, [&] {
        yaz(QStringLiteral("kuruldu"));
        bitir(Kuruldu);
    });
    QObject::connect(&g, &Guncelleyici::basarisiz, &dongu, [&](const QString& neden) {
        yaz(QStringLiteral("HATA ") + neden);
        bitir(Hata);
    });
    QTimer sure;
    // Fires once. If that falls into unpacking or the exchange, the limit is spent and the run
    // goes on until the engine reports success or failure.
    sure.setSingleShot(true);
    QObject::connect(&sure, &QTimer::timeout, &dongu, [&] {
        // Unpacking and the exchange are local and always end; leaving in the middle of them would
        // leave a half-prepared or half-exchanged prefix.
        if (g.asama() == Guncelleyici::Asama::aciliyor || g.asama() == Guncelleyici::Asama::kuruluyor) return;
        yaz(QStringLiteral("HATA zaman aşımı"));
        // Leaving the loop destroys the engine, which aborts a check or download still open.
        bitir(ZamanAsimi);
    });
    sure.start(sureMs);
    // Queued, so the check starts inside the running loop, after all connections are made.
    QMetaObject::invokeMethod(
        &g, [&g] { g.denetle(); }, Qt::QueuedConnection);
    dongu.exec();
    return durum;
}

int calistir(QTextStream& cikti) {
    if (!Guncelleyici::etkin()) {
        cikti << "HATA updates are off for this copy of the application\n";
        cikti.flush();
        return Hata;
    }
    int sureMs = 120000;
    if (auto sn = Deneme::ayar(QStringLiteral("OMBREL_GUNCELLEME_SN"))) {
        bool tamam = false;
        const double d = sn->toDouble(&tamam);
        // Seconds, fractions allowed: "2.5" gives 2500 ms, while "0", "-1" or "abc" keep the
        // 120000 ms.
        if (tamam && d > 0) sureMs = static_cast<int>(d * 1000);
    }
    return calistir(cikti, Guncelleyici::varsayilan(), sureMs);
}

} // namespace SessizSurucu
