/*
 * Builds one scrollable page of boxed sections and keeps it in step with the model. The
 * constructor makes every section once; after that yenile() alone decides what is visible, enabled
 * and filled, reading the model's current state anew on each run. The eight model signals
 * connected in the constructor lead there, so no handler patches a single widget by itself. User
 * actions go the other way: buttons and timeline clicks call the model, and the page changes when
 * the model signals back. The static helpers take the present time as an argument, in seconds
 * since the epoch, so their results depend on their arguments alone.
 */
#include "ui/main/GenelBakis.h"

#include "app/model/Model.h"
#include "ui/main/Bicim.h"
#include "ui/main/DurumKartlari.h"
#include "ui/main/DurumSatiri.h"
#include "ui/main/HizGrafigi.h"
#include "ui/main/IlerlemeGorunumu.h"
#include "ui/main/KaynakBoyutlari.h"
#include "ui/main/Renk.h"
#include "ui/main/Simge.h"
#include "ui/main/SimgeliEtiket.h"
#include "ui/main/SayfaBasligi.h"
#include "ui/main/Yazi.h"
#include "ui/main/ZamanYeri.h"

#include <QAction>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QToolBar>
#include <QVBoxLayout>
#include <csignal>

namespace {

// Seconds since the epoch with the milliseconds kept as a fraction, the unit in which the
// postponement and the age limits below are compared.
double simdiSaniye() {
    return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

// The box of one section of the grouped page, drawn in the palette's base colour.
class Kutu : public QWidget {
public:
    // The vertical layout is made here because callers fill a box through layout() without
    // creating one. kurulumIstemiKur() also casts it to QVBoxLayout, so another layout type here
    // would break that cast.
    explicit Kutu(QWidget* ust) : QWidget(ust) {
        auto* d = new QVBoxLayout(this);
        d->setContentsMargins(12, 10, 12, 10);
        d->setSpacing(10);
    }

protected:
    // The inset of half a pixel puts the middle of the one-pixel pen on pixel centres: a box 100
    // wide is outlined from 0.5 to 99.5, which stays inside the widget and gives sharp straight
    // edges. The colours are read at each paint, so a changed palette shows at the next one.
    void paintEvent(QPaintEvent*) override {
        QPainter r(this);
        r.setRenderHint(QPainter::Antialiasing);
        QColor kenar = palette().color(QPalette::WindowText);
        kenar.setAlphaF(0.12f);
        r.setPen(QPen(kenar, 1));
        r.setBrush(palette().color(QPalette::Base));
        r.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    }
};

// The font and the colour are worked out once, from the parent's font and palette at the time of
// the call, and stored in the label.
QLabel* ikincilEtiket(const QString& metin, QWidget* ust, Yazi::Stil stil) {
    auto* e = new QLabel(metin, ust);
    e->setWordWrap(true);
    e->setFont(Yazi::yazi(ust->font(), stil));
    QPalette p = e->palette();
    p.setColor(QPalette::WindowText, Renk::renk(Renk::Rol::ikincil, ust->palette()));
    e->setPalette(p);
    return e;
}

// One section: an optional header above the box, an optional footer below; the box's layout
// through `kutu`.
QWidget* bolme(QWidget* ust, const QString& ad, const QString& baslik, const QString& dipnot,
               QWidget** kutu) {
    // The section is a child of `ust` but is in no layout yet: the caller has to add it. The
    // object names of header and footer derive from `ad`, so "zamanBolmesi" yields
    // "zamanBolmesiBasligi" and "zamanBolmesiDipnotu". An empty text creates no label at all.
    auto* b = new QWidget(ust);
    b->setObjectName(ad);
    auto* d = new QVBoxLayout(b);
    d->setContentsMargins(0, 0, 0, 0);
    d->setSpacing(4);
    if (!baslik.isEmpty()) {
        auto* e = ikincilEtiket(baslik, b, Yazi::Stil::aciklama);
        e->setObjectName(ad + QStringLiteral("Basligi"));
        e->setFont(Yazi::yazi(b->font(), Yazi::Stil::aciklama, true));
        e->setContentsMargins(6, 0, 0, 0);
        d->addWidget(e);
    }
    auto* k = new Kutu(b);
    d->addWidget(k);
    if (!dipnot.isEmpty()) {
        auto* e = ikincilEtiket(dipnot, b, Yazi::Stil::altyazi);
        e->setObjectName(ad + QStringLiteral("Dipnotu"));
        e->setContentsMargins(6, 0, 0, 0);
        d->addWidget(e);
    }
    *kutu = k;
    return b;
}

} // namespace

// The limit is 31 × 86400 = 2678400 seconds and the comparison is strict: a copy 30.5 days old
// stays, one exactly 31 days old goes. The copy's date is in milliseconds and is divided to match
// `simdi`.
std::vector<KopyaBilgisi> GenelBakis::sonOtuzGun(const std::vector<KopyaBilgisi>& gecmis, double simdi) {
    std::vector<KopyaBilgisi> l;
    for (const KopyaBilgisi& k : gecmis)
        if (simdi - double(k.tarih().toMSecsSinceEpoch()) / 1000.0 < 2678400.0) l.push_back(k);
    return l;
}

// The limit is 30 × 86400 = 2592000 seconds, and an item exactly that old is not counted yet. The
// optional `damgali` is tested before it is read, and an empty one counts as no item.
int GenelBakis::eskiKopyalar(const QList<GeriYukleme>& kayitlar, double simdi) {
    int n = 0;
    for (const GeriYukleme& k : kayitlar)
        if (k.durum == GeriYukleme::duruyor && k.damgali && !k.damgali->isEmpty() &&
            simdi - k.zaman > 2592000.0)
            ++n;
    return n;
}

// Calendar days in local time are compared, not a span of 24 hours: a postponement at 23:50 looked
// at from 00:10 already gets its date, while one at 00:10 seen at 23:50 shows the time alone.
QString GenelBakis::ertelemeMetni(double erteleme, double simdi) {
    const auto gun = [](double t) { return QDateTime::fromMSecsSinceEpoch(qint64(t * 1000)).date(); };
    const QString an = gun(erteleme) == gun(simdi) ? Bicim::saat(erteleme) : Bicim::tarihSaat(erteleme);
    return tr("Backup postponed at %1. I will ask again in an hour, or back up now.").arg(an);
}

// `parcalar_` has to be in place before kuruluIcerikKur() runs, as that calls its factories. The
// widgets are made before the first yenile(), which uses them without a null check except for the
// server section.
GenelBakis::GenelBakis(Model& m, Parcalar parcalar, QWidget* ust)
    : QWidget(ust), model_(m), parcalar_(std::move(parcalar)) {
    setObjectName(QStringLiteral("genelBakis"));
    setMinimumSize(560, 520);
    auto* d = new QVBoxLayout(this);
    d->setContentsMargins(0, 0, 0, 0);
    d->setSpacing(0);

    d->addWidget(ustSatirKur());
    // The sections.
    auto* kaydirma = new QScrollArea(this);
    kaydirma->setObjectName(QStringLiteral("genelKaydirma"));
    kaydirma->setWidgetResizable(true);
    kaydirma->setFrameShape(QFrame::NoFrame);
    kaydirma->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* sayfa = new QWidget(kaydirma);
    auto* sd = new QVBoxLayout(sayfa);
    sd->setContentsMargins(16, 8, 16, 16);
    sd->setSpacing(16);
    // One variable receives the box of each section in turn. Every call of bolme() overwrites it,
    // so a section's content must be added before the next section is made.
    QWidget* kutu = nullptr;

    sd->addWidget(bolme(sayfa, QStringLiteral("durumBolmesi"), {}, {}, &kutu));
    kutu->layout()->addWidget(new DurumSatiri(model_, kutu));

    ertelemeBolmesi_ = bolme(sayfa, QStringLiteral("ertelemeBolmesi"), {}, {}, &kutu);
    auto* es = new QWidget(kutu);
    auto* esd = new QHBoxLayout(es);
    esd->setContentsMargins(0, 0, 0, 0);
    esd->setSpacing(12);
    erteleme_ = new SimgeliEtiket(es);
    erteleme_->setObjectName(QStringLiteral("ertelemeSatiri"));
    ertelemeYedekle_ = new QPushButton(tr("Back Up Now"), es);
    ertelemeYedekle_->setObjectName(QStringLiteral("ertelemeYedekle"));
    ertelemeYedekle_->setDefault(true);
    connect(ertelemeYedekle_, &QPushButton::clicked, this, [this] { model_.simdiYedekle(); });
    esd->addWidget(erteleme_, 1);
    esd->addWidget(ertelemeYedekle_, 0, Qt::AlignVCenter);
    kutu->layout()->addWidget(es);
    sd->addWidget(ertelemeBolmesi_);

    kurulumBolmesi_ = bolme(sayfa, QStringLiteral("kurulumBolmesi"), {}, {}, &kutu);
    kurulumIstemiKur(kutu);
    sd->addWidget(kurulumBolmesi_);

    sd->addWidget(kuruluIcerikKur(sayfa));
    // Takes the height left over, so that the sections stay at the top of a tall window instead of
    // being spread over it.
    sd->addStretch(1);
    kaydirma->setWidget(sayfa);
    d->addWidget(kaydirma, 1);

    // The braced list needs one common type, so a signal added here must have the same signature
    // as the others. Whatever changed, the whole page is recomputed.
    for (auto sinyal : {&Model::aDegisti, &Model::ayarlarDegisti, &Model::hizGecmisiDegisti,
                        &Model::gecmisDegisti, &Model::seciliKopyaDegisti, &Model::kayitlarDegisti,
                        &Model::mesgulDegisti, &Model::sunucuIlerlemeDegisti})
        connect(&model_, sinyal, this, &GenelBakis::yenile);
    // No signal has arrived yet, so this first run gives the new widgets their texts and
    // visibility.
    yenile();
}

// The title and the toolbar.
QWidget* GenelBakis::ustSatirKur() {
    auto* ustSatir = new QWidget(this);
    auto* us = SayfaBasligi::kur(ustSatir, tr("Overview"));
    araclar_ = new QToolBar(ustSatir);
    araclar_->setObjectName(QStringLiteral("genelAraclar"));
    araclar_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    araclar_->setIconSize(QSize(16, 16));
    // Makes an action with its icon, object name and tool tip. The order of the calls below is the
    // order of the buttons in the toolbar.
    auto eylem = [this](const char* ad, const QString& metin, const char* simge, const QString& ipucu) {
        QAction* a = araclar_->addAction(Simge::ikon(QLatin1String(simge), palette()), metin);
        a->setObjectName(QLatin1String(ad));
        a->setToolTip(ipucu);
        return a;
    };
    yedekle_ = eylem("simdiYedekle", tr("Back Up Now"), "play.fill",
                     tr("Back up now (deleted files are still shown for review)"));
    duraklat_ = eylem("duraklat", tr("Pause"), "pause.fill",
                      tr("Pause the backup (do not unplug the disk meanwhile)"));
    devam_ = eylem("devamEt", tr("Resume"), "playpause.fill", QString());
    durdur_ = eylem("durdur", tr("Stop"), "stop.fill",
                    tr("Stop the backup; the next backup continues where it stopped"));
    cikar_ = eylem("diskiCikar", tr("Eject Disk"), "eject.fill",
                   tr("Close the backup and eject the disk safely. Unplug the cable only after this."));
    // No tool tip for Resume: the button's own text is the one it shows.
    devam_->setToolTip(QString());
    connect(yedekle_, &QAction::triggered, this, [this] { model_.simdiYedekle(); });
    // SIGSTOP suspends a process without ending it and SIGCONT lets it go on where it was.
    // yenile() shows one of the two buttons at a time, depending on whether the backup is paused.
    connect(duraklat_, &QAction::triggered, this, [this] { model_.sinyal(SIGSTOP); });
    connect(devam_, &QAction::triggered, this, [this] { model_.sinyal(SIGCONT); });
    // Stop does not signal directly: it opens the confirmation, and the signal is sent from there.
    connect(durdur_, &QAction::triggered, this, &GenelBakis::durdurSor);
    // False here, as this button ejects without a request to stop; the confirmation's "Stop and
    // Eject Disk" passes true.
    connect(cikar_, &QAction::triggered, this, [this] { model_.diskiCikar(false); });
    us->addWidget(araclar_);
    return ustSatir;
}

// Not set up: the prompt alone, in the section's box `kutu`.
void GenelBakis::kurulumIstemiKur(QWidget* kutu) {
    // The cast relies on the layout that Kutu creates. The box layout's own type is needed for
    // adding widgets with an alignment below.
    auto* kd = static_cast<QVBoxLayout*>(kutu->layout());
    kd->setContentsMargins(24, 32, 24, 32);
    auto* simge = new QLabel(kutu);
    Simge::goster(simge, QStringLiteral("externaldrive.badge.plus"),
                  Renk::renk(Renk::Rol::ikincil, palette()), 48);
    auto* b = new QLabel(tr("Set Up Ombrel"), kutu);
    b->setObjectName(QStringLiteral("kurulumBasligi"));
    b->setFont(Yazi::yazi(font(), Yazi::Stil::baslik2, true));
    auto* a = ikincilEtiket(tr("Choose a backup disk and the folders to back up. Ombrel then asks every "
                               "time you connect the disk."),
                            kutu, Yazi::Stil::govde);
    a->setObjectName(QStringLiteral("kurulumAciklamasi"));
    a->setAlignment(Qt::AlignCenter);
    auto* ayarlar = new QPushButton(tr("Open Settings…"), kutu);
    ayarlar->setObjectName(QStringLiteral("ayarlariAc"));
    ayarlar->setDefault(true);
    connect(ayarlar, &QPushButton::clicked, this, [this] {
        // The callback is optional, and calling an empty std::function throws, so without one the
        // button does nothing.
        if (parcalar_.ayarlariAc) parcalar_.ayarlariAc();
    });
    kd->addWidget(simge, 0, Qt::AlignHCenter);
    kd->addWidget(b, 0, Qt::AlignHCenter);
    kd->addWidget(a);
    kd->addWidget(ayarlar, 0, Qt::AlignHCenter);
}

// Set up: everything else.
QWidget* GenelBakis::kuruluIcerikKur(QWidget* sayfa) {
    QWidget* kutu = nullptr;
    // Gathers these sections under one parent, so that yenile() can show or hide them together.
    kuruluIcerik_ = new QWidget(sayfa);
    kuruluIcerik_->setObjectName(QStringLiteral("kuruluIcerik"));
    auto* kid = new QVBoxLayout(kuruluIcerik_);
    kid->setContentsMargins(0, 0, 0, 0);
    kid->setSpacing(16);
    kid->addWidget(bolme(kuruluIcerik_, QStringLiteral("kartlarBolmesi"), {}, {}, &kutu));
    kutu->layout()->addWidget(new DurumKartlari(model_, kutu));
    // Without a factory there is no server section: `sunucuBolmesi_` stays null and yenile() skips
    // it. It is added as the second entry, right after the cards, and yenile() puts it back at
    // that same index 1.
    if (parcalar_.sunucuKarti) {
        sunucuBolmesi_ = bolme(kuruluIcerik_, QStringLiteral("sunucuBolmesi"), {}, {}, &kutu);
        kutu->layout()->addWidget(parcalar_.sunucuKarti(model_, kutu));
        kid->addWidget(sunucuBolmesi_);
    }
    kid->addWidget(bolme(kuruluIcerik_, QStringLiteral("ilerlemeBolmesi"), tr("Progress"), {}, &kutu));
    kutu->layout()->addWidget(new IlerlemeGorunumu(model_, kutu));
    // The chart shares the box of the progress view, without a header of its own, and is hidden by
    // yenile() while there is too little to draw.
    hizGrafigi_ = new HizGrafigi(kutu);
    kutu->layout()->addWidget(hizGrafigi_);

    zamanBolmesi_ = bolme(kuruluIcerik_, QStringLiteral("zamanBolmesi"), tr("Last 30 days"),
                          tr("Click a backup to open it in Restore."), &kutu);
    // The page can stand alone: when no timeline is supplied, a basic one takes its place behind
    // the same interface.
    zaman_ = parcalar_.zamanCizelgesi ? parcalar_.zamanCizelgesi(kutu) : ZamanYeri::basit(kutu);
    // The copy is selected before the section changes, so that the Restore section is entered with
    // the clicked backup already chosen.
    connect(zaman_, &ZamanYeri::secildi, this, [this](const QString& ad) {
        model_.seciliKopyaAta(ad);
        model_.bolumAta(Bolum::geriYukle);
    });
    kutu->layout()->addWidget(zaman_);
    kid->addWidget(zamanBolmesi_);

    kaynakBolmesi_ =
        bolme(kuruluIcerik_, QStringLiteral("kaynakBolmesi"), tr("Backed-up folders"), {}, &kutu);
    kaynaklar_ = new KaynakBoyutlari(kutu);
    kutu->layout()->addWidget(kaynaklar_);
    kid->addWidget(kaynakBolmesi_);

    // This hint is a bare label without a box. The left margin of 6 lines it up with the section
    // headers and footers.
    eskiKopyalar_ = new SimgeliEtiket(kuruluIcerik_);
    eskiKopyalar_->setObjectName(QStringLiteral("eskiKopyalar"));
    eskiKopyalar_->setContentsMargins(6, 0, 0, 0);
    kid->addWidget(eskiKopyalar_);
    return kuruluIcerik_;
}

// Safe to call at any time and in any number, since it derives everything from the model. The
// toolbar comes first because it is updated whether or not a setup exists.
void GenelBakis::yenile() {
    const Anlik& a = model_.a();
    const double simdi = simdiSaniye();
    const bool kurulu = model_.kurulu();

    yedekle_->setEnabled(a.imajVar && !a.calisiyor);
    duraklat_->setVisible(!a.duraklatildi);
    // Pausing is offered in the copying stage alone; in another stage the button is visible but
    // disabled. Resume needs no such condition, as it is shown only during a pause.
    duraklat_->setEnabled(a.asama == Yedekleme::Asama::esitleme);
    devam_->setVisible(a.duraklatildi);
    devam_->setEnabled(true);
    durdur_->setEnabled(a.calisiyor);
    // A server backup leaves the disk alone: it can be ejected meanwhile.
    const bool sunucu = model_.sunucuIlerleme().has_value();
    // A disk backup blocks ejecting while it runs, a server backup does not, and a busy model
    // blocks it in both cases.
    cikar_->setEnabled(a.diskBagli && (!a.calisiyor || sunucu) && !model_.mesgul());

    ertelemeBolmesi_->setVisible(a.erteleme && kurulu);
    // The test is for a present value, not for a time other than zero. The text is kept current
    // even while the row is hidden for lack of a setup.
    if (a.erteleme) {
        erteleme_->ayarla(ertelemeMetni(*a.erteleme, simdi), QStringLiteral("clock.arrow.circlepath"),
                          Renk::Rol::birincil);
        ertelemeYedekle_->setEnabled(!a.calisiyor && a.imajVar);
    }
    kurulumBolmesi_->setVisible(!kurulu);
    kuruluIcerik_->setVisible(kurulu);
    if (sunucuBolmesi_) {
        // A setup with a server and no disk still has its server card and its button: above the
        // disk's setup prompt, as the disk's content is not shown.
        auto* sayfaDuzeni = static_cast<QVBoxLayout*>(kurulumBolmesi_->parentWidget()->layout());
        auto* icerikDuzeni = static_cast<QVBoxLayout*>(kuruluIcerik_->layout());
        // The parent tells where the section is now, so it moves only when the state has changed.
        // Inserting into a layout also gives the widget that layout's parent. Without a setup the
        // page holds status, postponement and prompt at 0, 1 and 2: the card takes index 2 and the
        // prompt slides to 3.
        if (kurulu && sunucuBolmesi_->parentWidget() != kuruluIcerik_)
            icerikDuzeni->insertWidget(1, sunucuBolmesi_);
        else if (!kurulu && sunucuBolmesi_->parentWidget() == kuruluIcerik_)
            sayfaDuzeni->insertWidget(sayfaDuzeni->indexOf(kurulumBolmesi_), sunucuBolmesi_);
        // Set after the move, because Qt hides a widget that gets a new parent.
        sunucuBolmesi_->setVisible(model_.ayarlar().sunucu.tanimli());
    }
    // The sections below are hidden now, so they are not filled. The run that finds a setup again
    // fills them from scratch.
    if (!kurulu) return;

    // A chart needs at least three measurements, and it disappears as soon as the copying stage is
    // over.
    const bool grafik = a.asama == Yedekleme::Asama::esitleme && model_.hizGecmisi().size() >= 3;
    hizGrafigi_->setVisible(grafik);
    if (grafik) hizGrafigi_->ata(model_.hizGecmisi());

    const auto& gecmis = model_.gecmis();
    zamanBolmesi_->setVisible(!gecmis.empty());
    // The argument of value_or() is evaluated even when a copy is selected, so back() needs the
    // check for an empty history here. The filtered list can still be empty when every copy is too
    // old; the section then stays visible.
    if (!gecmis.empty())
        zaman_->ata(sonOtuzGun(gecmis, simdi), model_.seciliKopya().value_or(gecmis.back().ad));

    // The sizes come from the last entry of the history. The order of the tests matters: the entry
    // must exist, then its optional list, and then the list must hold something.
    const bool kaynakVar = !gecmis.empty() && gecmis.back().kaynaklar && !gecmis.back().kaynaklar->empty();
    kaynakBolmesi_->setVisible(kaynakVar);
    if (kaynakVar) kaynaklar_->ata(*gecmis.back().kaynaklar);

    const int eski = eskiKopyalar(model_.kayitlar(), simdi);
    eskiKopyalar_->setVisible(eski > 0);
    if (eski > 0)
        eskiKopyalar_->ayarla(
            tr("%1 replaced items are older than 30 days. Review them in Replaced Items.").arg(eski),
            QStringLiteral("doc.on.doc"), Renk::Rol::ikincil);
}

void GenelBakis::durdurSor() {
    // One confirmation at a time. The box deletes itself when closed, which turns the QPointer
    // null and lets the next click open a new one.
    if (onay_) return;
    onay_ = new QMessageBox(this);
    onay_->setObjectName(QStringLiteral("durdurmaOnayi"));
    onay_->setAttribute(Qt::WA_DeleteOnClose);
    onay_->setWindowModality(Qt::WindowModal);
    onay_->setIcon(QMessageBox::Warning);
    // Which question is asked is settled at this moment, and the open box keeps its text and
    // buttons if the model changes meanwhile.
    if (model_.sunucuIlerleme()) {
        // The server backup uses no disk: nothing to eject, nothing to keep plugged in.
        onay_->setWindowTitle(tr("Stop the server backup?"));
        onay_->setText(tr("Stop the server backup?"));
        onay_->setInformativeText(
            tr("Earlier server backups are unchanged. What this run had uploaded is sent "
               "again next time."));
        QPushButton* durdur = onay_->addButton(tr("Stop"), QMessageBox::AcceptRole);
        durdur->setObjectName(QStringLiteral("yalnizDurdur"));
        QPushButton* vazgec = onay_->addButton(QMessageBox::Cancel);
        vazgec->setObjectName(QStringLiteral("vazgec"));
        // Both Enter and Escape lead to Cancel, so a hasty key press leaves the backup running.
        onay_->setDefaultButton(vazgec);
        onay_->setEscapeButton(vazgec);
        connect(onay_, &QMessageBox::buttonClicked, this, [this, durdur](QAbstractButton* d) {
            if (d == durdur) model_.sinyal(SIGTERM);
        });
        // open() returns at once instead of waiting for an answer. The choice arrives later
        // through buttonClicked, and the page keeps updating behind the box.
        onay_->open();
        return;
    }
    onay_->setWindowTitle(tr("Stop the backup?"));
    onay_->setText(tr("Stop the backup?"));
    onay_->setInformativeText(tr("Files copied so far stay in the backup; the next backup continues where it "
                                 "stopped. Do not unplug the disk before it is ejected."));
    QPushButton* cikarak = onay_->addButton(tr("Stop and Eject Disk"), QMessageBox::DestructiveRole);
    cikarak->setObjectName(QStringLiteral("durdurVeCikar"));
    QPushButton* yalniz = onay_->addButton(tr("Stop Only"), QMessageBox::AcceptRole);
    yalniz->setObjectName(QStringLiteral("yalnizDurdur"));
    QPushButton* vazgec = onay_->addButton(QMessageBox::Cancel);
    vazgec->setObjectName(QStringLiteral("vazgec"));
    onay_->setDefaultButton(vazgec);
    onay_->setEscapeButton(vazgec);
    // Cancel matches neither test and so does nothing. For "Stop and Eject Disk" no signal is sent
    // from here: the true argument leaves the stopping to the model's eject call.
    connect(onay_, &QMessageBox::buttonClicked, this, [this, cikarak, yalniz](QAbstractButton* d) {
        if (d == cikarak) model_.diskiCikar(true);
        if (d == yalniz) model_.sinyal(SIGTERM);
    });
    onay_->open();
}
