/*
 * Keeps track of whether the application counts as regular or accessory, and brings its windows
 * forward or closes them. The form is a recorded value: changing it writes a test log line and
 * makes no platform call here. An application-wide event filter moves it, to regular when a window
 * that counts is activated, to accessory once no other such window is visible after one hides.
 * baslat must run before izle, which installs no filter in an invisible test run.
 */
#include "app/gui/Gorunum.h"

#include "core/Deneme.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace Gorunum {

// Set from outside; goster calls it when it finds no main window.
std::function<void()> pencereAc;

namespace {

bool gizli = false;
bool gorunmez = false;
Politika form = Politika::normal;

// An invisible run keeps its start form for good, and a repeated request leaves no second log
// line.
void politikaYap(Politika p) {
    if (gorunmez || form == p) return;
    form = p;
    Deneme::yaz(p == Politika::normal ? QStringLiteral("politika: regular")
                                      : QStringLiteral("politika: accessory"));
}

bool gorunurSayilanVar(const QWidget* haric) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != haric && w->isVisible() && sayilir(w)) return true;
    return false;
}

// Watches every top-level window: activation and hiding are the platform's "became key" and
// "will close" of a window.
class Gozcu : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* o, QEvent* e) override {
        if (!o->isWidgetType()) return false;
        auto* w = static_cast<QWidget*>(o);
        if (!w->isWindow()) return false;
        if (e->type() == QEvent::WindowActivate && sayilir(w)) {
            dockaGetir();
        } else if (e->type() == QEvent::Hide && sayilir(w)) {
            // After the hide took effect: another window that counts keeps the regular form.
            QPointer<QWidget> kapanan = w;
            // The closed window may be deleted before this runs; the QPointer then reads null and
            // nothing is left out of the search.
            QTimer::singleShot(0, qApp, [kapanan] {
                if (!gorunurSayilanVar(kapanan)) menuyeCekil();
            });
        }
        return false;
    }
};

void kapatGorunurleri() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && sayilir(w)) w->close();
}

} // namespace

bool gizliBasladi() {
    return gizli;
}

void gizliBasladiYap(bool g) {
    gizli = g;
}

bool gorunmezDeneme() {
    return gorunmez;
}

void baslat(const QStringList& argumanlar) {
    gizli = argumanlar.contains(QStringLiteral("--gizli")) ||
            (Deneme::etkin() && Deneme::e().contains(QStringLiteral("OMBREL_GIZLI")));
    gorunmez = Deneme::etkin() && Deneme::e().contains(QStringLiteral("OMBREL_GORUNMEZ"));
    form = (gizli || gorunmez) ? Politika::aksesuar : Politika::normal;
}

Politika politika() {
    return form;
}

bool sayilir(const QWidget* w) {
    if (!w || !w->isWindow()) return false;
    if (qobject_cast<const QDialog*>(w)) return false;
    const Qt::WindowFlags f = w->windowFlags();
    // The masked type is compared whole: Qt::Tool is 0xB and Qt::Popup 0x9, both containing the
    // Qt::Window bit 0x1, so a bit test would count them.
    const auto tur = static_cast<Qt::WindowType>(f.toInt() & Qt::WindowType_Mask);
    if (tur != Qt::Window) return false;
    return !(f & Qt::FramelessWindowHint);
}

void izle() {
    if (gorunmez) return;
    static Gozcu* gozcu = nullptr;
    if (gozcu) return;
    gozcu = new Gozcu(qApp);
    qApp->installEventFilter(gozcu);
}

void pencereleriKapat() {
    kapatGorunurleri();
    // The second pass catches windows still open or opened since, but a return to the regular form
    // in that half second, as goster makes, calls it off.
    QTimer::singleShot(500, qApp, [] {
        if (form == Politika::aksesuar) kapatGorunurleri();
    });
}

void goster() {
    dockaGetir();
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName().startsWith(QLatin1String("ana")) && sayilir(w)) {
            // Clears the minimized bit alone, so a maximized window comes back maximized.
            w->setWindowState((w->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
            w->show();
            w->raise();
            w->activateWindow();
            return;
        }
    }
    if (pencereAc) pencereAc();
}

void dockaGetir() {
    politikaYap(Politika::normal);
}

void menuyeCekil() {
    politikaYap(Politika::aksesuar);
}

void yenidenAc(const QStringList& argumanlar) {
    Deneme::yaz(QStringLiteral("reopen: gorunur=") + Deneme::dogru(gorunurSayilanVar(nullptr)));
    if (!argumanlar.contains(QStringLiteral("--gizli"))) goster();
}

} // namespace Gorunum
