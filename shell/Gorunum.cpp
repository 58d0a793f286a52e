#include "shell/Gorunum.h"

#include "core/Deneme.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QFontMetrics>
#include <QLayout>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <algorithm>

namespace Gorunum {

std::function<void()> pencereAc;

namespace {

bool gizli = false;
bool gorunmez = false;
Politika form = Politika::normal;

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
            QTimer::singleShot(0, qApp, [kapanan] {
                if (!gorunurSayilanVar(kapanan)) menuyeCekil();
            });
        }
        return false;
    }
};

// Sizes each message box once Qt has sized it: Qt fixes the box's size in its own show handler, so
// the show event is handed to the box here first and the width corrected before the window maps. A
// box that sizes itself again later (its text changed while shown) is corrected after that.
class KutuBoyu : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* o, QEvent* e) override {
        if (icinde_ || (e->type() != QEvent::Show && e->type() != QEvent::Resize)) return false;
        auto* kutu = qobject_cast<QMessageBox*>(o);
        if (!kutu) return false;
        if (e->type() == QEvent::Resize) {
            if (kutu->isVisible() && kutu->width() < kutuGenisligi(*kutu)) {
                QPointer<QMessageBox> k = kutu;
                QTimer::singleShot(0, this, [this, k] {
                    if (k) boyutla(k);
                });
            }
            return false;
        }
        icinde_ = true;
        static_cast<QObject*>(kutu)->event(e);
        icinde_ = false;
        boyutla(kutu);
        return true;
    }

private:
    void boyutla(QMessageBox* kutu) {
        const int en = kutuGenisligi(*kutu);
        if (kutu->width() >= en) return;
        QLayout* l = kutu->layout();
        int boy = kutu->height();
        if (l) {
            l->activate();
            boy = l->hasHeightForWidth() ? l->totalHeightForWidth(en) : l->totalMinimumSize().height();
        }
        icinde_ = true;
        kutu->setFixedSize(en, boy);
        icinde_ = false;
    }

    bool icinde_ = false;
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
    QTimer::singleShot(500, qApp, [] {
        if (form == Politika::aksesuar) kapatGorunurleri();
    });
}

void goster() {
    dockaGetir();
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName().startsWith(QLatin1String("ana")) && sayilir(w)) {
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

QRect ortasi(const QSize& boy, const QWidget* uzerine) {
    const bool gorunur = uzerine && uzerine->isVisible() && !uzerine->isMinimized();
    QScreen* ekran = gorunur ? uzerine->screen() : QGuiApplication::primaryScreen();
    const QRect alan = ekran ? ekran->availableGeometry() : QRect(QPoint(0, 0), boy);
    QRect r(QPoint(0, 0), boy);
    r.moveCenter(gorunur ? uzerine->frameGeometry().center() : alan.center());
    // Kept on the screen; a window larger than the screen keeps its top left corner in view.
    r.moveLeft(std::max(alan.left(), std::min(r.left(), alan.right() + 1 - r.width())));
    r.moveTop(std::max(alan.top(), std::min(r.top(), alan.bottom() + 1 - r.height())));
    return r;
}

void uzerindeAc(QWidget* pencere, const QWidget* uzerine) {
    if (!pencere) return;
    // The frame is known once the window manager framed the window; before that, it is taken to be
    // the one around `uzerine`, so that the title bar too stays on the screen.
    QSize boy = pencere->frameGeometry().size();
    if (boy == pencere->size() && uzerine) boy += uzerine->frameGeometry().size() - uzerine->size();
    pencere->move(ortasi(boy, uzerine).topLeft());
}

int kutuGenisligi(const QMessageBox& kutu) {
    QFont f = QApplication::font("QMdiSubWindowTitleBar");
    f.setBold(true);
    const QFontMetrics olcu(f);
    // The window manager's icon and three buttons at each side of the title, about a line high each.
    const int baslik = olcu.horizontalAdvance(kutu.windowTitle()) + 6 * (olcu.height() + 8);
    const int taban = 45 * QFontMetrics(kutu.font()).averageCharWidth();
    int en = std::max({kutu.width(), baslik, taban});
    if (const QScreen* ekran = kutu.screen()) en = std::min(en, ekran->availableGeometry().width() - 40);
    return std::max(en, kutu.width());
}

void kutulariGenislet() {
    static KutuBoyu* boyu = nullptr;
    if (boyu) return;
    boyu = new KutuBoyu(qApp);
    qApp->installEventFilter(boyu);
}

void yenidenAc(const QStringList& argumanlar) {
    Deneme::yaz(QStringLiteral("reopen: gorunur=") + Deneme::dogru(gorunurSayilanVar(nullptr)));
    if (!argumanlar.contains(QStringLiteral("--gizli"))) goster();
}

} // namespace Gorunum
