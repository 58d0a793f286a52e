/*
 * Builds the main window and keeps it in step with the model. A stack holds a waiting page, a
 * permissions page and the content, which is a sidebar beside a detail pane. Sidebar clicks only
 * tell the model; its signals then come back to refresh the sidebar, the page, the stack or the
 * dialogs. Dialogs are not opened at the place where something happens: one method compares what
 * the model wants with what is open, and is run again after each relevant change. Pages and sheets
 * made elsewhere come in through the factories in `parcalar_`.
 */
#include "ui/main/AnaPencere.h"

#include "app/model/Model.h"
#include "ui/main/BolumBilgisi.h"
#include "ui/main/GunlukGorunumu.h"
#include "ui/main/Renk.h"
#include "ui/main/Simge.h"
#include "ui/main/Yazi.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

// Item data roles: the section as an int, and the badge count. Starting at Qt::UserRole keeps them
// clear of Qt's own roles.
constexpr int bolumRolu = Qt::UserRole;
constexpr int rozetRolu = Qt::UserRole + 1;

// Paints a row's badge, a count in a pill at the trailing edge; 0 shows nothing.
class RozetDelegesi : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* r, const QStyleOptionViewItem& secenek, const QModelIndex& i) const override {
        QStyledItemDelegate::paint(r, secenek, i);
        const int sayi = i.data(rozetRolu).toInt();
        // An item without badge data also ends here, since an invalid QVariant converts to 0.
        if (sayi <= 0) return;
        const QString metin = QString::number(sayi);
        QFont f = secenek.font;
        f.setPointSizeF(f.pointSizeF() * 0.85);
        const QFontMetrics fm(f);
        // The width never drops below the height, so a short number still gets a round pill. With
        // a font height of 14 and a text 8 wide, h is 16 and w is max(16, 20) = 20.
        const int h = fm.height() + 2, w = std::max(h, fm.horizontalAdvance(metin) + 12);
        const QRect kutu(secenek.rect.right() - w - 8, secenek.rect.center().y() - h / 2, w, h);
        // The view uses the same painter for other rows, so pen, brush, font and hint are put back
        // afterwards.
        r->save();
        r->setRenderHint(QPainter::Antialiasing);
        r->setPen(Qt::NoPen);
        QColor zemin = secenek.palette.color(QPalette::WindowText);
        zemin.setAlphaF(0.15f);
        r->setBrush(zemin);
        r->drawRoundedRect(kutu, h / 2.0, h / 2.0);
        r->setPen(secenek.palette.color(QPalette::WindowText));
        r->setFont(f);
        r->drawText(kutu, Qt::AlignCenter, metin);
        r->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& secenek, const QModelIndex& i) const override {
        QSize s = QStyledItemDelegate::sizeHint(secenek, i);
        s.setHeight(std::max(s.height(), secenek.fontMetrics.height() + 12));
        return s;
    }
};

// A plain page where another window's page is not given.
QWidget* yerTutucu(const QString& metin, QWidget* ust) {
    auto* w = new QWidget(ust);
    auto* d = new QVBoxLayout(w);
    auto* e = new QLabel(metin, w);
    e->setObjectName(QStringLiteral("yerTutucu"));
    e->setAlignment(Qt::AlignCenter);
    e->setWordWrap(true);
    e->setFont(Yazi::yazi(w->font(), Yazi::Stil::baslik3, true));
    d->addWidget(e);
    return w;
}

} // namespace

// Keeps the order of BolumBilgisi::hepsi() and leaves out the server's section until a server is
// set up.
QList<Bolum> AnaPencere::satirlar(bool sunucuTanimli) {
    QList<Bolum> l;
    for (const Bolum b : BolumBilgisi::hepsi())
        if (b != Bolum::sunucu || sunucuTanimli) l << b;
    return l;
}

// Counts a record only when it is in the state `duruyor` and has a `damgali` that is present and
// not empty. The presence test comes first because the next one dereferences it.
int AnaPencere::rozet(const QList<GeriYukleme>& kayitlar) {
    int n = 0;
    for (const GeriYukleme& k : kayitlar)
        if (k.durum == GeriYukleme::duruyor && k.damgali && !k.damgali->isEmpty()) ++n;
    return n;
}

// The order of the tests is the rule. A waiting question wins over everything, so (false, false,
// true) gives the content even before the permissions are measured. Unmeasured comes before
// incomplete, so the permissions page does not flash up while the answer is still unknown.
AnaPencere::Kok AnaPencere::kok(bool izinOlculdu, bool izinlerTamam, bool soruBekliyor) {
    if (soruBekliyor) return Kok::icerik;
    if (!izinOlculdu) return Kok::bekleme;
    if (!izinlerTamam) return Kok::izinler;
    return Kok::icerik;
}

// Widgets are built first, then the signals are connected, and the three updates at the end bring
// the window to the model's present state, since no signal has fired for it yet.
AnaPencere::AnaPencere(Model& m, Parcalar parcalar, QWidget* ust)
    : QWidget(ust), model_(m), parcalar_(std::move(parcalar)) {
    setObjectName(QStringLiteral("anaPencere"));
    auto* d = new QVBoxLayout(this);
    d->setContentsMargins(0, 0, 0, 0);
    yigin_ = new QStackedWidget(this);
    d->addWidget(yigin_);

    bekleme_ = new QWidget(yigin_);
    bekleme_->setObjectName(QStringLiteral("bekleme"));
    bekleme_->setMinimumSize(820, 560);
    {
        auto* bd = new QVBoxLayout(bekleme_);
        auto* donen = new QProgressBar(bekleme_);
        donen->setObjectName(QStringLiteral("izinBekleniyor"));
        // An empty range turns the bar into a busy indicator without a percentage.
        donen->setRange(0, 0);
        donen->setTextVisible(false);
        donen->setMaximumWidth(160);
        bd->addStretch(1);
        bd->addWidget(donen, 0, Qt::AlignHCenter);
        bd->addStretch(1);
    }
    yigin_->addWidget(bekleme_);

    // The factory is optional; without it a page with plain text takes the same place in the
    // stack.
    izin_ = parcalar_.izinEkrani ? parcalar_.izinEkrani(model_, yigin_)
                                 : yerTutucu(tr("Dravik Ombrel needs full disk access, notifications and its "
                                                "background agent."),
                                             yigin_);
    izin_->setMinimumSize(820, 560);
    yigin_->addWidget(izin_);

    bolunmus_ = new QSplitter(Qt::Horizontal, yigin_);
    bolunmus_->setObjectName(QStringLiteral("bolunmus"));
    bolunmus_->setChildrenCollapsible(false);
    kenar_ = new QListWidget(bolunmus_);
    kenar_->setObjectName(QStringLiteral("kenarCubugu"));
    // The list does not take ownership of a delegate, so it is given the list as its parent.
    kenar_->setItemDelegate(new RozetDelegesi(kenar_));
    kenar_->setMinimumWidth(230);
    kenar_->setFrameShape(QFrame::NoFrame);
    kenar_->setIconSize(QSize(18, 18));
    kenar_->setAccessibleName(tr("Sections"));
    {
        QPalette p = kenar_->palette();
        // Base is the colour behind the rows; taking the window's colour makes the sidebar blend
        // into the window.
        p.setColor(QPalette::Base, p.color(QPalette::Window));
        kenar_->setPalette(p);
    }
    detay_ = new QWidget(bolunmus_);
    detay_->setObjectName(QStringLiteral("detay"));
    auto* dd = new QVBoxLayout(detay_);
    dd->setContentsMargins(0, 0, 0, 0);
    bolunmus_->addWidget(kenar_);
    bolunmus_->addWidget(detay_);
    // Extra width goes to the detail pane; the sidebar keeps its size when the window grows.
    bolunmus_->setStretchFactor(0, 0);
    bolunmus_->setStretchFactor(1, 1);
    bolunmus_->setSizes({250, 850});
    yigin_->addWidget(bolunmus_);

    // Only the model is told. The page changes when bolumDegisti comes back, the same path as for
    // a section chosen elsewhere.
    connect(kenar_, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* secilen) {
        // A change to no row leaves the section as it is.
        if (!secilen) return;
        model_.bolumAta(Bolum(secilen->data(bolumRolu).toInt()));
    });

    connect(&model_, &Model::izinOlculduDegisti, this, &AnaPencere::kokGuncelle);
    connect(&model_, &Model::izinDegisti, this, &AnaPencere::kokGuncelle);
    // New settings can add or remove the server's row, and new records can change the badge;
    // kenarGuncelle handles both.
    connect(&model_, &Model::ayarlarDegisti, this, &AnaPencere::kenarGuncelle);
    connect(&model_, &Model::kayitlarDegisti, this, &AnaPencere::kenarGuncelle);
    connect(&model_, &Model::bolumDegisti, this, [this] {
        kenarGuncelle();
        sayfaGuncelle();
    });
    connect(&model_, &Model::soruAcikDegisti, this, &AnaPencere::kokGuncelle);
    for (auto sinyal : {&Model::yeniliklerAcikDegisti, &Model::mesajDegisti, &Model::acilisTeklifDegisti})
        connect(&model_, sinyal, this, &AnaPencere::modallariGuncelle);

    // kokGuncelle comes last because it goes on to the dialogs, which depend on the page the stack
    // shows.
    kenarGuncelle();
    sayfaGuncelle();
    kokGuncelle();
}

AnaPencere::~AnaPencere() {
    // The dialogs go with the window; their closing must not write back into the model.
    kapaniyor_ = true;
    // The list holds raw pointers taken before the first delete, so a child has to go before its
    // parent. The message box may be a child of the question or of What's New; deleted after them,
    // it would be freed twice. Deleting a null pointer does nothing.
    for (QWidget* w : {static_cast<QWidget*>(teklif_.data()), static_cast<QWidget*>(mesaj_.data()),
                       static_cast<QWidget*>(yenilikler_.data()), static_cast<QWidget*>(soru_.data())})
        delete w;
}

// Answers from the stack itself, so it tells what is on screen, not what the model asks for at the
// moment.
AnaPencere::Kok AnaPencere::gosterilen() const {
    if (yigin_->currentWidget() == bekleme_) return Kok::bekleme;
    if (yigin_->currentWidget() == izin_) return Kok::izinler;
    return Kok::icerik;
}

void AnaPencere::kokGuncelle() {
    const Kok k = kok(model_.izinOlculdu(), model_.izin().hepsi(), model_.soruAcik());
    // The page is switched before the dialogs are updated, because modallariGuncelle asks
    // gosterilen() whether the content is showing.
    yigin_->setCurrentWidget(k == Kok::bekleme ? bekleme_ : k == Kok::izinler ? izin_ : bolunmus_);
    modallariGuncelle();
}

// Rebuilds the rows only when the list of sections has changed; otherwise the items stay and just
// their badges and the selection are refreshed.
void AnaPencere::kenarGuncelle() {
    const QList<Bolum> bolumler = satirlar(model_.ayarlar().sunucu.tanimli());
    const int sayi = rozet(model_.kayitlar());
    // Clearing the list and setting the current row would emit currentItemChanged, and its handler
    // would write a section back into the model in the middle of the update.
    const QSignalBlocker engel(kenar_);
    // The counts are compared first, so item(i) exists for each index the loop reads.
    bool ayni = kenar_->count() == bolumler.size();
    for (int i = 0; ayni && i < bolumler.size(); ++i)
        ayni = kenar_->item(i)->data(bolumRolu).toInt() == int(bolumler[i]);
    if (!ayni) {
        kenar_->clear();
        const QColor renk = Renk::renk(Renk::Rol::vurgu, palette());
        const QColor secili = palette().color(QPalette::HighlightedText);
        for (const Bolum b : bolumler) {
            auto* oge = new QListWidgetItem(BolumBilgisi::baslik(b), kenar_);
            oge->setData(bolumRolu, int(b));
            // Two versions of the icon: the accent colour for a normal row, and the highlighted
            // text colour so that it stays readable on a selected one.
            QIcon simge;
            simge.addPixmap(Simge::resim(BolumBilgisi::simge(b), renk, 18, devicePixelRatioF()),
                            QIcon::Normal);
            simge.addPixmap(Simge::resim(BolumBilgisi::simge(b), secili, 18, devicePixelRatioF()),
                            QIcon::Selected);
            oge->setIcon(simge);
            oge->setData(Qt::AccessibleTextRole, BolumBilgisi::baslik(b));
        }
    }
    for (int i = 0; i < kenar_->count(); ++i) {
        QListWidgetItem* oge = kenar_->item(i);
        const bool kopyalar = Bolum(oge->data(bolumRolu).toInt()) == Bolum::kopyalar;
        // Writing 0 to the other rows, and to this one when nothing is left, removes an old badge.
        oge->setData(rozetRolu, kopyalar ? sayi : 0);
        if (Bolum(oge->data(bolumRolu).toInt()) == model_.bolum()) kenar_->setCurrentItem(oge);
    }
    // A section without a row (the server's while it is not set up) selects none.
    if (!bolumler.contains(model_.bolum())) {
        kenar_->setCurrentItem(nullptr);
        kenar_->clearSelection();
    }
}

// Replaces the page when the section changes. A call for the section already shown returns early,
// so that page keeps its state. The old page is deleted before the new one is built, so the detail
// pane holds one at a time.
void AnaPencere::sayfaGuncelle() {
    const Bolum b = model_.bolum();
    if (sayfa_ && b == sayfaBolumu_) return;
    delete sayfa_.data();
    sayfaBolumu_ = b;
    QWidget* s = nullptr;
    // A new Bolum value needs a case here, because `s` is dereferenced right after the switch.
    switch (b) {
    case Bolum::genel:
        s = new GenelBakis(model_, parcalar_.genel, detay_);
        break;
    case Bolum::gunluk:
        s = new GunlukGorunumu(model_, parcalar_.dosyaGoster, detay_);
        break;
    case Bolum::geriYukle:
    case Bolum::sunucu:
    case Bolum::kopyalar:
        s = parcalar_.sayfa ? parcalar_.sayfa(model_, b, detay_) : yerTutucu(BolumBilgisi::baslik(b), detay_);
        if (b == Bolum::kopyalar) s->setMinimumSize(560, 520);
        break;
    }
    s->setProperty("bolum", Bolumler::metin(b));
    detay_->layout()->addWidget(s);
    sayfa_ = s;
}

void AnaPencere::showEvent(QShowEvent* olay) {
    QWidget::showEvent(olay);
    // The filter goes on the top-level window, which may be a parent of this widget, since that is
    // what receives the state change. Installing it again on a later show does not make it run
    // twice.
    window()->installEventFilter(this);
    // Queued: the window is mapped first, so the sheet opens over it.
    QMetaObject::invokeMethod(this, &AnaPencere::modallariGuncelle, Qt::QueuedConnection);
}

bool AnaPencere::eventFilter(QObject* nesne, QEvent* olay) {
    // Minimizing or restoring changes whether What's New may be shown. The check is queued until
    // the event has been handled, and the event itself is passed on.
    if (nesne == window() && olay->type() == QEvent::WindowStateChange)
        QMetaObject::invokeMethod(this, &AnaPencere::modallariGuncelle, Qt::QueuedConnection);
    return QWidget::eventFilter(nesne, olay);
}

// Picks the parent for the message box, so that it opens over the sheet in front. Visibility is
// tested as well as existence, because What's New can exist while hidden.
QWidget* AnaPencere::enUstteki() {
    if (mesaj_ && mesaj_->isVisible()) return mesaj_;
    if (soru_ && soru_->isVisible()) return soru_;
    if (yenilikler_ && yenilikler_->isVisible()) return yenilikler_;
    return this;
}

// Compares what the model wants with the dialogs that exist, and opens, hides or closes to match.
// It can run at any time and repeatedly: a dialog that is already open is not created again.
void AnaPencere::modallariGuncelle() {
    if (kapaniyor_) return;
    const bool icerik = gosterilen() == Kok::icerik;

    // The question.
    const bool soruIste = icerik && model_.soruAcik();
    if (soruIste && !soru_ && parcalar_.soruSayfasi) {
        soru_ = parcalar_.soruSayfasi(model_, this);
        soru_->setObjectName(QStringLiteral("soruSayfasi"));
        soru_->setAttribute(Qt::WA_DeleteOnClose);
        soru_->setWindowModality(Qt::WindowModal);
        // The pointer is cleared before the model is told, because the model's signal leads back
        // into modallariGuncelle, which must no longer see the closed sheet.
        connect(soru_, &QDialog::finished, this, [this] {
            soru_ = nullptr;
            if (!kapaniyor_) model_.soruAcikAta(false);
        });
        soru_->open();
    } else if (!soruIste && soru_) {
        // Here the model no longer wants the question, so nothing should be reported back to it.
        // With the signals blocked the finished handler does not run, and the pointer is cleared
        // by hand.
        const QSignalBlocker engel(soru_.data());
        soru_->close();
        soru_ = nullptr;
    }

    // What's New waits for the question, and for the window to be on screen: a hidden start keeps
    // it until the window first shows.
    const bool gorunur = isVisible() && !window()->isMinimized();
    const bool yeniIste = icerik && gorunur && model_.yeniliklerAcik() && !model_.soruAcik();
    // Four cases. If a question arrives while What's New is open, yeniIste turns false but the
    // model's flag stays set, so the sheet is hidden. Once the question is answered, the same
    // sheet is opened again. hide() matters here: close() would delete it through
    // WA_DeleteOnClose.
    if (yeniIste && !yenilikler_ && parcalar_.yeniliklerSayfasi) {
        yenilikler_ = parcalar_.yeniliklerSayfasi(model_, this);
        yenilikler_->setObjectName(QStringLiteral("yeniliklerSayfasi"));
        yenilikler_->setAttribute(Qt::WA_DeleteOnClose);
        yenilikler_->setWindowModality(Qt::WindowModal);
        connect(yenilikler_, &QDialog::finished, this, [this] {
            yenilikler_ = nullptr;
            if (!kapaniyor_) model_.yeniliklerAcikAta(false);
        });
        yenilikler_->open();
    } else if (!yeniIste && yenilikler_ && model_.yeniliklerAcik()) {
        // Held back by the question or a window off screen: hidden, and shown again after.
        yenilikler_->hide();
    } else if (yeniIste && yenilikler_ && !yenilikler_->isVisible()) {
        yenilikler_->open();
    } else if (!model_.yeniliklerAcik() && yenilikler_) {
        // Blocked for the same reason as with the question: the model's flag is already off.
        const QSignalBlocker engel(yenilikler_.data());
        yenilikler_->close();
        yenilikler_ = nullptr;
    }

    // A message, over whatever is open. A newer message waits until the open one is read. The
    // permissions screen shows one too: its agent button reports a failed install this way, and
    // the screen stays until that is mended.
    const bool mesajYeri = icerik || gosterilen() == Kok::izinler;
    if (mesajYeri && model_.mesaj() && !mesaj_) {
        // Keeps a copy of the text shown, since the model's message may be replaced while the box
        // is open.
        gosterilenMesaj_ = *model_.mesaj();
        mesaj_ = new QMessageBox(enUstteki());
        mesaj_->setObjectName(QStringLiteral("mesajKutusu"));
        mesaj_->setAttribute(Qt::WA_DeleteOnClose);
        mesaj_->setWindowModality(Qt::WindowModal);
        mesaj_->setWindowTitle(QStringLiteral("Dravik Ombrel"));
        mesaj_->setText(QStringLiteral("Dravik Ombrel"));
        mesaj_->setTextFormat(Qt::PlainText);
        mesaj_->setInformativeText(gosterilenMesaj_);
        mesaj_->setStandardButtons(QMessageBox::Ok);
        // Say A is shown and B arrives: mesaj_ is set, so nothing opens. When A is closed, the
        // model holds B, which differs, so B is kept and shown by the queued run. A second message
        // with the same text as the first is cleared along with it.
        connect(mesaj_, &QMessageBox::finished, this, [this] {
            mesaj_ = nullptr;
            if (kapaniyor_) return;
            // Only the message that was read is cleared; one that came meanwhile shows next.
            if (model_.mesaj() == gosterilenMesaj_)
                model_.mesajAta(std::nullopt);
            else
                QMetaObject::invokeMethod(this, &AnaPencere::modallariGuncelle, Qt::QueuedConnection);
        });
        mesaj_->open();
    }

    // The offer to open at login, once nothing else wants the user.
    const bool teklifIste = icerik && model_.acilisTeklif() && !model_.soruAcik() &&
                            !model_.yeniliklerAcik() && !model_.mesaj() && !mesaj_;
    // The conditions matter only for opening. No branch here closes the offer once it is up, even
    // if a message arrives meanwhile.
    if (teklifIste && !teklif_) {
        teklif_ = new QMessageBox(this);
        teklif_->setObjectName(QStringLiteral("acilisTeklifi"));
        teklif_->setAttribute(Qt::WA_DeleteOnClose);
        teklif_->setWindowModality(Qt::WindowModal);
        teklif_->setWindowTitle(tr("Open Dravik Ombrel at login?"));
        teklif_->setText(tr("Open Dravik Ombrel at login?"));
        teklif_->setInformativeText(tr("Ombrel then starts hidden: no window and no task bar entry, only its "
                                       "icon in the system tray, so "
                                       "you always see whether your backups are up to date. Click the icon "
                                       "to open Ombrel. You can change "
                                       "this in Settings › General."));
        QPushButton* ac = teklif_->addButton(tr("Open at Login (Recommended)"), QMessageBox::AcceptRole);
        ac->setObjectName(QStringLiteral("giristeAc"));
        QPushButton* simdiDegil = teklif_->addButton(tr("Not Now"), QMessageBox::RejectRole);
        simdiDegil->setObjectName(QStringLiteral("simdiDegil"));
        // Enter accepts the offer, and Escape counts as Not Now.
        teklif_->setDefaultButton(ac);
        teklif_->setEscapeButton(simdiDegil);
        // Passes true only for the accepting button; Not Now passes false.
        connect(teklif_, &QMessageBox::buttonClicked, this, [this, ac](QAbstractButton* d) {
            if (!kapaniyor_) model_.acilisAyarla(d == ac);
        });
        // If the box was closed in a way that left the offer set in the model, it is withdrawn
        // here; otherwise the next update would open it again.
        connect(teklif_, &QMessageBox::finished, this, [this] {
            teklif_ = nullptr;
            if (!kapaniyor_ && model_.acilisTeklif()) model_.acilisTeklifAta(false);
        });
        teklif_->open();
    }
}
