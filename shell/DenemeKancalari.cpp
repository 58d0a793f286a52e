/*
 * Turns environment variables into test hooks: baslat runs at launch and arms a timer, an event
 * filter, a detached thread or a screenshot for the ones it finds. A screenshot picks a builder
 * from the table of views by name, lets it build on a private model inside a transparent window,
 * and after a wait grabs the picture, optionally prints the widget tree and quits. The column
 * watch is independent of that: a repeating timer walks the widget trees and compares splitters
 * with a process-wide list, which has no lock and therefore belongs to the GUI thread.
 */
#include "shell/DenemeKancalari.h"

#include "app/model/Bolum.h"
#include "app/model/Model.h"
#include "app/lifecycle/Yenilikler.h"
#include "shell/GovdedeKomut.h"
#include "shell/Hakkinda.h"
#include "shell/IzinEkrani.h"
#include "shell/Uygulama.h"
#include "core/Ayarlar.h"
#include "core/Deneme.h"
#include "core/Disk.h"
#include "core/DiskImaj.h"
#include "core/Komut.h"
#include "ui/main/AnaPencere.h"
#include "ui/main/MenuIcerigi.h"
#include "ui/server/SunucuAyarlari.h"
#include "ui/server/SunucuGeriYukle.h"
#include "ui/server/SunucuKarti.h"
#include "ui/settings/AyarlarOrtami.h"
#include "ui/settings/KlasorAyarlari.h"
#include "ui/settings/KurtarmaAyarlari.h"
#include "ui/settings/SaklamaAyarlari.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QEvent>
#include <QGroupBox>
#include <QHash>
#include <QMessageBox>
#include <QPointer>
#include <QScrollBar>
#include <QSplitter>
#include <QTextBrowser>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>
#include <cstdio>
#include <thread>

namespace DenemeKancalari {

namespace {

std::optional<double> sayi(const QString& ad) {
    auto d = Deneme::ayar(ad);
    if (!d) return std::nullopt;
    bool tamam = false;
    const double v = d->trimmed().toDouble(&tamam);
    if (!tamam || !std::isfinite(v)) return std::nullopt;
    return v;
}

// Makes every window fully transparent and deaf to the mouse as it appears.
class Gorunmez : public QObject {
public:
    using QObject::QObject;
    // Installed on the application object, so it sees the events of the GUI thread's widgets
    // before they do. A window whose opacity is already 0 is left alone.
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Show && o->isWidgetType()) {
            auto* w = static_cast<QWidget*>(o);
            if (w->isWindow() && w->windowOpacity() != 0) {
                w->setWindowOpacity(0);
                w->setAttribute(Qt::WA_TransparentForMouseEvents);
            }
        }
        // Returning true would swallow the Show event; the window must still receive it.
        return false;
    }
};

// A splitter already logged, with its number and its columns' last minimum widths.
struct Izlenen {
    // Becomes null when the splitter is destroyed, so an entry may outlive its widget and is then
    // skipped.
    QPointer<QSplitter> s;
    int no = 0;
    std::vector<int> enAz;
};
// Entries are appended and not removed, so a splitter's number, taken from the list's size, is not
// given out twice.
std::vector<Izlenen>& izlenenler() {
    static std::vector<Izlenen> l;
    return l;
}

// The depth test decides only whether a line is written. The recursion goes on below a widget that
// was left out, so a scroll bar at level 15 under plain containers still appears, indented by 15
// spaces.
void agacYaz(QWidget* w, int derinlik, QString& cikti) {
    const bool kaydirma = qobject_cast<QAbstractScrollArea*>(w) != nullptr;
    const bool cubuk = qobject_cast<QScrollBar*>(w) != nullptr;
    if (kaydirma || cubuk || derinlik < 12) {
        QString s = QString(derinlik, QLatin1Char(' '));
        s += QString::fromLatin1(w->metaObject()->className());
        // Relative to the window's top left corner, so that lines of different depths can be
        // compared directly.
        const QRect r(w->mapTo(w->window(), QPoint(0, 0)), w->size());
        s += QStringLiteral(" %1 %2").arg(r.y()).arg(r.height());
        if (auto* a = qobject_cast<QAbstractScrollArea*>(w)) {
            // Both flags are read from the policy, not from what is on screen: ScrollBarAsNeeded
            // sets both, ScrollBarAlwaysOff neither, ScrollBarAlwaysOn only "dik".
            s += QStringLiteral(" stil=%1 gizle=%2 dik=%3")
                     .arg(static_cast<int>(a->verticalScrollBarPolicy()))
                     .arg(Deneme::dogru(a->verticalScrollBarPolicy() == Qt::ScrollBarAsNeeded))
                     .arg(Deneme::dogru(a->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff));
        }
        if (auto* c = qobject_cast<QScrollBar*>(w)) {
            // The range plus one page is the length of the whole content, and the handle's share
            // is the page over that: 0 to 300 with a page of 100 gives 100/400 = 0.25. An empty
            // range counts as a full handle, which also avoids dividing by zero.
            const int aralik = c->maximum() - c->minimum() + c->pageStep();
            const double topuz = aralik > 0 ? static_cast<double>(c->pageStep()) / aralik : 1.0;
            s += QStringLiteral(" gizli=%1 alfa=%2 en=%3 topuz=%4 etkin=%5")
                     .arg(Deneme::dogru(c->isHidden()), Deneme::ondalik(c->windowOpacity()))
                     .arg(c->width())
                     .arg(QString::asprintf("%.2f", topuz), Deneme::dogru(c->isEnabled()));
        }
        cikti += s + QLatin1Char('\n');
    }
    for (QObject* o : w->children())
        if (o->isWidgetType()) agacYaz(static_cast<QWidget*>(o), derinlik + 1, cikti);
}

} // namespace

// Built on the first call and unchanged afterwards, so references to its entries stay valid until
// exit. The builders run only when a view is chosen; each returns a widget without a parent that
// the caller has to adopt.
const std::vector<Sekme>& sekmeler() {
    static const std::vector<Sekme> l = [] {
        std::vector<Sekme> l = {
            {QStringLiteral("izinler"),
             [](Model&) {
                 auto* e = new IzinEkrani({});
                 // An explicit minimum size would reach the window through its layout and could
                 // make the picture larger than asked.
                 e->setMinimumSize(0, 0);
                 return static_cast<QWidget*>(e);
             }},
            {QStringLiteral("menu"),
             [](Model&) {
                 auto* w = new QWidget;
                 auto* l = new QVBoxLayout(w);
                 auto* m = new MenuIcerigi({});
                 m->setWindowFlags(Qt::Widget);
                 l->addWidget(m);
                 // The stretch takes the spare height, so the panel keeps its own size at the top.
                 l->addStretch(1);
                 return w;
             }},
            {QStringLiteral("hakkinda"),
             [](Model&) {
                 auto* t = new QTextBrowser;
                 t->setHtml(Hakkinda::html(Hakkinda::krediler(Hakkinda::varsayilan())));
                 return static_cast<QWidget*>(t);
             }},
            {QStringLiteral("genel"), [](Model& m) { return static_cast<QWidget*>(new GovdedeKomut(m)); }},
            {QStringLiteral("klasorler"),
             [](Model& m) { return static_cast<QWidget*>(new KlasorAyarlari(m, sistemAyarlarOrtami())); }},
            {QStringLiteral("saklama"),
             [](Model& m) { return static_cast<QWidget*>(new SaklamaAyarlari(m)); }},
            {QStringLiteral("sunucu"), [](Model& m) { return static_cast<QWidget*>(new SunucuAyarlari(m)); }},
            {QStringLiteral("kart"),
             [](Model& m) {
                 // A grouped form of one section without header or footer, holding the card.
                 auto* w = new QWidget;
                 auto* l = new QVBoxLayout(w);
                 auto* kutu = new QGroupBox(w);
                 auto* kl = new QVBoxLayout(kutu);
                 kl->addWidget(new SunucuKarti(m, {}, kutu));
                 l->addWidget(kutu);
                 l->addStretch(1);
                 return w;
             }},
            {QStringLiteral("sunucuGeri"),
             [](Model& m) { return static_cast<QWidget*>(new SunucuGeriYukle(m)); }},
        };
        // `b` is captured by value because the builder runs long after the loop has ended. These
        // entries are 1100 wide instead of the default 560.
        for (const Bolum b : {Bolum::genel, Bolum::geriYukle, Bolum::sunucu, Bolum::kopyalar, Bolum::gunluk})
            l.push_back({QStringLiteral("ana-") + Bolumler::metin(b),
                         [b](Model& m) {
                             // The section is set before the window is built, so the window finds
                             // it in the model from the start.
                             m.bolumAta(b);
                             return static_cast<QWidget*>(new AnaPencere(m, Uygulama::anaParcalari({})));
                         },
                         1100});
        // Must stay the last entry: sekme falls back to the end of the table for an unknown name.
        l.push_back({QStringLiteral("kurtarma"), [](Model& m) {
                         return static_cast<QWidget*>(new KurtarmaAyarlari(m, sistemAyarlarOrtami()));
                     }});
        return l;
    }();
    return l;
}

// The match is exact and case-sensitive; an empty name matches nothing and so takes the fallback
// too.
const Sekme& sekme(const QString& ad) {
    for (const Sekme& s : sekmeler())
        if (s.ad == ad) return s;
    return sekmeler().back();
}

// Returns once the timers are armed; the picture is taken later, from the event loop. The window
// has no parent and owns the model, the view and the flip timer.
void ekranGoruntusu(const QString& yol, const std::function<void()>& kapat) {
    const double stres = std::max(0.0, sayi(QStringLiteral("OMBREL_EKRAN_STRES_SN")).value_or(0));
    const int boy = static_cast<int>(sayi(QStringLiteral("OMBREL_EKRAN_BOY")).value_or(980));
    const QString ad = Deneme::ayar(QStringLiteral("OMBREL_EKRAN_SEKME")).value_or(QString());
    auto* pencere = new QWidget(nullptr, Qt::FramelessWindowHint);
    pencere->setObjectName(QStringLiteral("ekranGoruntusu"));
    pencere->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* l = new QVBoxLayout(pencere);
    l->setContentsMargins(0, 0, 0, 0);
    const Sekme& secilen = sekme(ad);
    // The view gets a model of its own, which lives with the window: its busy flag flips below
    // without touching the application's.
    auto* m = new Model({}, pencere);
    QWidget* icerik = secilen.yap(*m);
    l->addWidget(icerik);
    pencere->setAutoFillBackground(true);
    // The view's minimum width wins over the table's: 560 with a hint of 620 gives 620. A height
    // of 0 or less becomes 1.
    pencere->resize(std::max(secilen.en, icerik->minimumSizeHint().width()), std::max(1, boy));
    pencere->move(stres > 0 ? QPoint(0, 0) : QPoint(-30000, -30000));
    // Opacity concerns the window on screen, not what grab renders, so the picture still comes out
    // opaque.
    pencere->setWindowOpacity(0);
    pencere->show();
    pencere->lower();
    if (stres > 0) {
        // The model's busy flag flipping every 2 ms; the views redraw on each change.
        auto* zamanlayici = new QTimer(pencere);
        QObject::connect(zamanlayici, &QTimer::timeout, m, [m] { m->mesgulAta(!m->mesgul()); });
        zamanlayici->start(2);
    }
    // A stress time of 1.5 s gives (4.0 + 1.5) * 1000 = 5500 ms; without one the wait is 4000 ms.
    const int bekle = static_cast<int>(std::lround((4.0 + stres) * 1000));
    // `yol` and `kapat` are copied, since the references are gone when this fires. `kapat` is
    // called even when the grab or the save failed, so a run does not hang on a missing picture.
    QTimer::singleShot(bekle, pencere, [pencere, yol, kapat] {
        const QPixmap resim = pencere->grab();
        if (!resim.isNull()) resim.save(yol, "PNG");
        if (Deneme::e().contains(QStringLiteral("OMBREL_EKRAN_AGAC"))) {
            const QByteArray metin = agac(pencere).toUtf8();
            std::fwrite(metin.constData(), 1, static_cast<std::size_t>(metin.size()), stdout);
            std::fflush(stdout);
        }
        kapat();
    });
}

QString agac(QWidget* kok) {
    QString cikti;
    agacYaz(kok, 0, cikti);
    return cikti;
}

// Known splitters are compared first and new ones added second, so a splitter is not compared in
// the round that records it.
void sutunlariIzle() {
    auto& l = izlenenler();
    for (Izlenen& i : l) {
        if (!i.s) continue;
        // Bounded by both counts: a column added later is not watched, and a removed one is not
        // read.
        for (int k = 0; k < i.s->count() && k < static_cast<int>(i.enAz.size()); ++k) {
            const int yeni = i.s->widget(k)->minimumWidth();
            if (yeni != i.enAz[static_cast<std::size_t>(k)]) {
                Deneme::yaz(
                    QStringLiteral("minimumThickness %1/%2 %3 → %4")
                        .arg(i.no)
                        .arg(k)
                        .arg(Deneme::ondalik(i.enAz[static_cast<std::size_t>(k)]), Deneme::ondalik(yeni)));
                // Storing the new value makes a change from 200 to 240 one log line rather than
                // one per round.
                i.enAz[static_cast<std::size_t>(k)] = yeni;
            }
        }
    }
    for (QWidget* pencere : QApplication::topLevelWidgets()) {
        std::vector<QWidget*> yigin{pencere};
        while (!yigin.empty()) {
            QWidget* w = yigin.back();
            yigin.pop_back();
            if (auto* s = qobject_cast<QSplitter*>(w)) {
                // A dialog with a parent is reached twice, as a top-level widget and as a child;
                // this test keeps its splitters from being logged again. A new splitter at a
                // destroyed one's address still counts as new, because the old pointer reads null.
                const bool goruldu =
                    std::any_of(l.begin(), l.end(), [s](const Izlenen& i) { return i.s.data() == s; });
                if (!goruldu) {
                    Izlenen yeni{s, static_cast<int>(l.size()) + 1, {}};
                    for (int k = 0; k < s->count(); ++k) {
                        QWidget* c = s->widget(k);
                        yeni.enAz.push_back(c->minimumWidth());
                        Deneme::yaz(QStringLiteral("sutun %1/%2 %3 çerçeve=(%4, %5) min=%6 kısıt=0")
                                        .arg(yeni.no)
                                        .arg(k)
                                        .arg(QString::fromLatin1(c->metaObject()->className()),
                                             Deneme::ondalik(c->width()), Deneme::ondalik(c->height()),
                                             Deneme::ondalik(c->minimumWidth())));
                    }
                    l.push_back(std::move(yeni));
                }
            }
            for (QObject* o : w->children())
                if (o->isWidgetType()) yigin.push_back(static_cast<QWidget*>(o));
        }
    }
}

// Needs the application object to exist already, as timers and the event filter are attached to
// it.
void baslat(const std::function<void()>& kapat) {
    if (!Deneme::etkin()) return;
    QObject* uygulama = QCoreApplication::instance();
    if (auto sn = Deneme::ayar(QStringLiteral("OMBREL_KAPAT_SN"))) {
        bool tamam = false;
        const double s = sn->trimmed().toDouble(&tamam);
        if (tamam && std::isfinite(s)) {
            // Negative values become 0, and the upper bound of 2e9 ms stays below the largest int:
            // "2.5" gives 2500 ms.
            QTimer::singleShot(static_cast<int>(std::clamp(s * 1000, 0.0, 2e9)), uygulama, [kapat] {
                Deneme::yaz(QStringLiteral("kapanis"));
                kapat();
            });
        }
    }
    if (Deneme::e().contains(QStringLiteral("OMBREL_GORUNMEZ")))
        uygulama->installEventFilter(new Gorunmez(uygulama));
    if (auto yol = Deneme::ayar(QStringLiteral("OMBREL_EKRAN"))) ekranGoruntusu(*yol, kapat);
    if (Deneme::e().contains(QStringLiteral("OMBREL_SALT_AC"))) {
        // Off the GUI thread, so a slow mount does not freeze the windows. Nothing joins the
        // thread, so a quit does not wait for it.
        std::thread([] {
            const Ayarlar ayarlar = Ayarlar::yukle();
            const auto birim = Disk::birim(ayarlar.diskUUID);
            if (!ayarlar.diskUUID || !birim) {
                Deneme::yaz(QStringLiteral("salt-ac: disk yok"));
                return;
            }
            const auto hata = Disk::imajiBagla(*birim + QLatin1Char('/') + ayarlar.imajAdi, ayarlar, true);
            Deneme::yaz(QStringLiteral("salt-ac: ") + hata.value_or(QStringLiteral("tamam")));
        }).detach();
    }
    if (auto arguman = Deneme::ayar(QStringLiteral("OMBREL_UZUN_KOMUT"))) {
        const QString a = *arguman;
        std::thread([a] {
            Deneme::yaz(QStringLiteral("uzun komut"));
            komut(QStringLiteral("/bin/sleep"), {a});
        }).detach();
    }
    // A missing variable compares unequal, so it needs no test of its own.
    if (Deneme::ayar(QStringLiteral("OMBREL_MODAL")) == QStringLiteral("uyari")) {
        QTimer::singleShot(1000, uygulama, [] {
            QMessageBox kutu;
            kutu.setObjectName(QStringLiteral("denemeUyarisi"));
            kutu.setText(QStringLiteral("Ombrel deneme"));
            Deneme::yaz(QStringLiteral("modal acik"));
            // Runs a nested event loop: the other timers, the delayed quit among them, keep firing
            // while the box is open.
            kutu.exec();
            Deneme::yaz(QStringLiteral("modal kapandi"));
        });
    }
    if (Deneme::e().contains(QStringLiteral("OMBREL_DUZEN_GUNLUGU"))) {
        auto* t = new QTimer(uygulama);
        QObject::connect(t, &QTimer::timeout, uygulama, [] { sutunlariIzle(); });
        // A width that changes and returns between two ticks goes unnoticed.
        t->start(200);
    }
}

} // namespace DenemeKancalari
