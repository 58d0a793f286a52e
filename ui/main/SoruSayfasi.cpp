/*
 * Asks whether to back up now and passes one answer to the model. kur builds the page from the
 * model's summary: a short one when nothing was deleted, otherwise one with a table and a
 * thumbnail grid. Both views share `silinenModeli_`, which belongs to the dialog and not to the
 * page, so marks outlive a rebuild. A changed mark comes back as secDegisti and refreshes the
 * bottom row. The buttons and an unanswered reject end in cevapla, which sends the choice and the
 * marks to the model before it closes the dialog.
 */
#include "ui/main/SoruSayfasi.h"

#include "app/model/Model.h"
#include "core/Bayt.h"
#include "ui/main/GeciciKopya.h"
#include "ui/main/Iz.h"
#include "ui/main/Kucukresim.h"
#include "ui/main/SilinenModeli.h"
#include "platform/Karsiliklar.h"

#include <QCloseEvent>
#include "platform/Masaustu.h"
#include <QHBoxLayout>
#include <QDate>
#include <QDateTime>
#include <QHeaderView>
#include <QLocale>
#include <QTime>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int hucreGenisligi = 130;
// The thumbnails in `buyuk_` are made with this size and the cells draw them at it, so the two
// have to change together.
constexpr int resimBoyu = 110;

// Shown as the tool tip of Not Now on both pages, and as text on the short one.
QString erteleNotu() {
    return SoruSayfasi::tr(
        "Not Now only postpones: I ask again in an hour, when you reconnect the disk or open "
        "Ombrel. Back Up Now works any time.");
}

QLabel* etiket(const QString& metin, const char* ad, QWidget* ust, double buyukluk = 1,
               bool ikincil = false) {
    auto* e = new QLabel(metin, ust);
    e->setObjectName(QLatin1String(ad));
    e->setWordWrap(true);
    e->setTextFormat(Qt::PlainText);
    // A factor on the font's own size, so the text follows the user's setting: 1.3 turns 10 points
    // into 13.
    if (buyukluk != 1) {
        QFont f = e->font();
        f.setPointSizeF(f.pointSizeF() * buyukluk);
        e->setFont(f);
    }
    // A role instead of a fixed colour, so the label follows a palette change.
    if (ikincil) e->setForegroundRole(QPalette::PlaceholderText);
    return e;
}

// One cell of the grid: the thumbnail with its mark at the top right, the name and the size; a
// tinted background when marked.
class IzgaraHucresi final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The same size for each cell, which setUniformItemSizes on the grid requires. Of the 52
    // pixels, 9 lie above the picture (a margin of 3 and a gap of 6), leaving 43 for the name, the
    // size and the lower margin.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        return {hucreGenisligi, resimBoyu + 52};
    }
    // Draws the whole cell itself without calling the base class, so nothing of the style's usual
    // item drawing appears. save and restore keep the pen, brush and font from reaching the next
    // cell.
    void paint(QPainter* p, const QStyleOptionViewItem& s, const QModelIndex& i) const override {
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        const bool isaretli = i.data(SilinenModeli::isaretRolu).toBool();
        const QRect r = s.rect.adjusted(3, 3, -3, -3);
        QColor vurgu = s.palette.color(QPalette::Highlight);
        if (isaretli) {
            // A copy gets the transparency; `vurgu` stays opaque for the mark's disc below.
            QColor zemin = vurgu;
            zemin.setAlphaF(0.12);
            p->setPen(Qt::NoPen);
            p->setBrush(zemin);
            p->drawRoundedRect(r, 8, 8);
        }
        // In a cell at 0,0 of 130 by 162, r spans 3 to 126 across with its centre at 64, so the
        // picture starts at 9 and ends at 118, and its top is at 9.
        const QRect resim(r.center().x() - resimBoyu / 2, r.top() + 6, resimBoyu, resimBoyu);
        i.data(Qt::UserRole).value<QIcon>().paint(p, resim);
        // For that same cell the disc spans 94 to 113 across and starts at 13, inside the
        // picture's top right corner.
        const QRect isaret(resim.right() - 24, resim.top() + 4, 20, 20);
        p->setPen(Qt::NoPen);
        // A disc in the window's colour goes under the mark in both states, so that the mark can
        // be told from any picture behind it.
        p->setBrush(s.palette.color(QPalette::Window));
        p->drawEllipse(isaret);
        if (isaretli) {
            p->setBrush(vurgu);
            p->drawEllipse(isaret.adjusted(2, 2, -2, -2));
            p->setPen(QPen(Qt::white, 2));
            // The tick is three points around the disc's centre: left, low, then high on the
            // right.
            const QPointF m = isaret.center();
            p->drawPolyline(QPolygonF({m + QPointF(-4, 0), m + QPointF(-1, 3), m + QPointF(4, -3)}));
        } else {
            p->setPen(QPen(s.palette.color(QPalette::PlaceholderText), 1.5));
            p->setBrush(Qt::NoBrush);
            p->drawEllipse(isaret.adjusted(2, 2, -2, -2));
        }
        const QString ad = i.data(Qt::AccessibleTextRole).toString();
        QFont f = s.font;
        f.setPointSizeF(f.pointSizeF() * 0.9);
        p->setFont(f);
        p->setPen(s.palette.color(QPalette::Text));
        // Measured with the name's font, and used for the place of the second line too.
        const QFontMetrics fm(f);
        const QRect adAlani(r.left() + 4, resim.bottom() + 6, r.width() - 8, fm.height());
        p->drawText(adAlani, Qt::AlignHCenter, fm.elidedText(ad, Qt::ElideMiddle, adAlani.width()));
        p->setPen(s.palette.color(QPalette::PlaceholderText));
        // Applied to the font already reduced, so the size text has 0.81 of the view's font size.
        f.setPointSizeF(f.pointSizeF() * 0.9);
        p->setFont(f);
        p->drawText(adAlani.translated(0, fm.height() + 2), Qt::AlignHCenter,
                    i.data(SilinenModeli::boyRolu).toString());
        p->restore();
    }
};

// The grid shows the file column alone. A change told on other columns only (the marks of every
// row, told on column 0) needs no more than a redraw of what shows: the view's own handling measures
// the rectangle of each changed row, a hundred thousand of them for one click.
class Izgara final : public QListView {
public:
    using QListView::QListView;

protected:
    void dataChanged(const QModelIndex& ust, const QModelIndex& alt, const QList<int>& roller) override {
        // Marks told on column 0 lie before the shown column 1, so they take the short way. A
        // range that includes column 1, such as 0 to 3, goes to the base class, as does an invalid
        // index.
        if (ust.isValid() && alt.isValid() &&
            (alt.column() < modelColumn() || ust.column() > modelColumn())) {
            viewport()->update();
            return;
        }
        QListView::dataChanged(ust, alt, roller);
    }
};

} // namespace

// Makes the parts that last as long as the dialog, then builds the first page. The model for the
// files and the layout have to exist before kur, which fills the one and adds to the other.
SoruSayfasi::SoruSayfasi(Model& model, QWidget* ust) : QDialog(ust), model_(model) {
    setObjectName(QStringLiteral("soruSayfasi"));
    setWindowTitle(tr("Back up now?"));
    setWindowModality(Qt::WindowModal);
    // Takes away the close button, since the question is to be left by an answer; closeEvent
    // covers other ways of closing.
    setWindowFlags((windowFlags() | Qt::CustomizeWindowHint) & ~Qt::WindowCloseButtonHint);
    // Kept as a replaceable function, so that how a copy is opened is separate from the choice of
    // files in kopyasiniAc.
    acici_ = [](const QString& yol) { return Masaustu::dosyaAc(yol); };
    // The variable's presence alone selects the grid at the start; its value is not read.
    izgara_ = qEnvironmentVariableIsSet("OMBREL_IZGARA");
    kucuk_ = new Kucukresim(32, this);
    buyuk_ = new Kucukresim(resimBoyu, this);
    silinenModeli_ = new SilinenModeli(*kucuk_, *buyuk_, this);
    connect(silinenModeli_, &SilinenModeli::secDegisti, this, &SoruSayfasi::altSatiriYenile);
    auto* duzen = new QVBoxLayout(this);
    duzen->setContentsMargins(0, 0, 0, 0);
    kur();
    // Both signals may come for changes that do not concern this page; kur compares first and
    // returns early.
    connect(&model_, &Model::ozetDegisti, this, &SoruSayfasi::kur);
    connect(&model_, &Model::aDegisti, this, &SoruSayfasi::kur);
}

QSet<qint64> SoruSayfasi::sec() const {
    return silinenModeli_->sec();
}

qsizetype SoruSayfasi::isaretAdet() const {
    return silinenModeli_->isaretAdet();
}

void SoruSayfasi::kur() {
    // Read in place: the summary may list a hundred thousand files.
    const Ozet bos;
    // Without a summary the empty one is used, which leads to the short page. `o` only refers to
    // one of the two, so `bos` has to live as long as it does.
    const Ozet& o = model_.ozet() ? *model_.ozet() : bos;
    // A redraw for another change of the snapshot keeps the page, its selection and its scrolling.
    // The summary's version tells a new one without comparing its lists.
    const bool yeniOzet = !icerik_ || kurulanSurum_ != model_.ozetSurumu();
    // The short page shows the time of the last backup, so a change of that text also rebuilds. In
    // that case the version is the same and the file model is not filled again.
    if (!yeniOzet && kurulanSon_ == model_.a().sonYedek) return;
    kurulanSurum_ = model_.ozetSurumu();
    kurulanSon_ = model_.a().sonYedek;
    silmeli_ = !o.silinen.empty();
    // Keeps the marks that still name a listed file.
    if (yeniOzet) silinenModeli_->ayarla(o.silinen, o.sonYedek, o.tabanlar);

    // Deleted later, not at once: kur may be running because of a click on one of this page's own
    // buttons.
    if (icerik_) icerik_->deleteLater();
    icerik_ = new QWidget(this);
    icerik_->setObjectName(silmeli_ ? QStringLiteral("silmeli") : QStringLiteral("sade"));
    layout()->addWidget(icerik_);
    auto* d = new QVBoxLayout(icerik_);
    d->setContentsMargins(24, 24, 24, 24);
    d->setSpacing(14);
    // These pointed into the old page. The short page does not set them again, and secili and
    // altSatiriYenile test for null.
    tablo_ = nullptr;
    izgaraGorunumu_ = nullptr;
    isaretle_ = onayla_ = nullptr;

    auto* ustSatir = new QHBoxLayout();
    ustSatir->setSpacing(14);
    auto* simge = new QLabel(icerik_);
    simge->setObjectName("soruSimgesi");
    ustSatir->addWidget(simge, 0, Qt::AlignTop);
    auto* yazilar = new QVBoxLayout();
    yazilar->setSpacing(4);
    ustSatir->addLayout(yazilar, 1);
    d->addLayout(ustSatir);
    // Made here because both pages have it, each placing it in its own bottom row.
    auto* simdiDegil = new QPushButton(tr("Not Now"), icerik_);
    simdiDegil->setObjectName(QStringLiteral("simdiDegil"));
    simdiDegil->setToolTip(erteleNotu());
    // Without this the button would answer Enter while it has the focus; now Enter goes to the
    // default button, which is the backup.
    simdiDegil->setAutoDefault(false);
    connect(simdiDegil, &QPushButton::clicked, this, [this] { cevapla(int(KararIslemi::iptal)); });

    if (!silmeli_) {
        sadeKur(o, d, yazilar, simge, simdiDegil);
        return;
    }

    setFixedWidth(780);
    setMinimumHeight(560);
    simge->setPixmap(
        QIcon::fromTheme(o.esik ? QStringLiteral("dialog-error") : QStringLiteral("user-trash-full"))
            .pixmap(40));
    auto* baslik = etiket(o.esik ? tr("Many files were deleted")
                                 : Karsiliklar::metin(tr("Files were deleted on this Mac")),
                          "soruBaslik", icerik_, 1.3);
    QFont f = baslik->font();
    f.setWeight(o.esik ? QFont::Bold : QFont::DemiBold);
    baslik->setFont(f);
    if (o.esik) {
        QPalette p = baslik->palette();
        p.setColor(QPalette::WindowText, QColor(255, 59, 48));
        baslik->setPalette(p);
    }
    yazilar->addWidget(baslik);
    yazilar->addWidget(etiket(tr("%1 files (%2) were deleted since the last backup. They stay in your older "
                                 "backups until those are thinned out; the new backup will not contain them.")
                                  .arg(o.silinen.size())
                                  .arg(Bayt::metin(o.silinenBayt)),
                              "silinenMetni", icerik_));
    if (!o.enCok.empty()) {
        QStringList parcalar;
        // At most the first three folders, in the summary's order, giving a text like "Photos
        // (12), Music (4)".
        for (size_t k = 0; k < o.enCok.size() && k < 3; ++k)
            parcalar << QStringLiteral("%1 (%2)").arg(o.enCok[k].klasor).arg(o.enCok[k].adet);
        yazilar->addWidget(etiket(tr("Mostly in: %1").arg(parcalar.join(QStringLiteral(", "))), "enCokMetni",
                                  icerik_, 0.95, true));
    }

    d->addLayout(kipKur());

    d->addWidget(gorunumKur(), 1);

    d->addLayout(altSatirKur(simdiDegil));
    // Last, because it switches the views and writes to the bottom row, which have to be there. It
    // also brings back the view chosen before a rebuild.
    izgaraAta(izgara_);
}

// Nothing deleted: the short question.
void SoruSayfasi::sadeKur(const Ozet& o, QVBoxLayout* d, QVBoxLayout* yazilar, QLabel* simge,
                          QPushButton* simdiDegil) {
    setFixedWidth(460);
    // Undoes the minimum of 560 that the page with files sets on the same dialog; otherwise
    // adjustSize at the end could not shrink it.
    setMinimumHeight(0);
    simge->setPixmap(QIcon::fromTheme(QStringLiteral("drive-harddisk")).pixmap(40));
    auto* baslik = etiket(tr("Back up now?"), "soruBaslik", icerik_, 1.3);
    QFont f = baslik->font();
    f.setWeight(QFont::DemiBold);
    baslik->setFont(f);
    yazilar->addWidget(baslik);
    const QString son = model_.a().sonYedek;
    // An empty text for the last backup means there has been none.
    yazilar->addWidget(
        etiket(son.isEmpty() ? tr("This will be the first backup.") : tr("Last backup: %1").arg(son),
               "sonYedek", icerik_, 1, true));
    d->addWidget(etiket(tr("%1 new and %2 changed files since the last backup. Nothing was deleted.")
                            .arg(o.yeni)
                            .arg(o.degisen),
                        "sayilar", icerik_));
    // The note holds only when the disk is ejected after the backup.
    if (model_.ayarlar().otomatikCikar)
        d->addWidget(etiket(tr("When the backup is done I eject the disk. Do not unplug it before you get "
                               "the notification."),
                            "cikarmaNotu", icerik_, 0.95, true));
    d->addWidget(etiket(erteleNotu(), "erteleNotu", icerik_, 0.85, true));
    auto* dugmeler = new QHBoxLayout();
    dugmeler->addWidget(simdiDegil);
    auto* cikar = new QPushButton(tr("Eject Disk"), icerik_);
    cikar->setObjectName(QStringLiteral("diskiCikar"));
    cikar->setAutoDefault(false);
    connect(cikar, &QPushButton::clicked, this, [this] { cevapla(int(KararIslemi::cikar)); });
    dugmeler->addWidget(cikar);
    dugmeler->addStretch();
    auto* yedekle = new QPushButton(tr("Back Up"), icerik_);
    yedekle->setObjectName(QStringLiteral("onayla"));
    yedekle->setDefault(true);
    connect(yedekle, &QPushButton::clicked, this, [this] { cevapla(int(KararIslemi::yedekle)); });
    dugmeler->addWidget(yedekle);
    d->addLayout(dugmeler);
    // Fits the height to the page just built, once all of it is in place.
    adjustSize();
}

// The list and thumbnail switches above the files.
QHBoxLayout* SoruSayfasi::kipKur() {
    auto* kip = new QHBoxLayout();
    kip->setSpacing(2);
    kip->addStretch();
    listeDugmesi_ = new QToolButton(icerik_);
    listeDugmesi_->setObjectName(QStringLiteral("listeDugmesi"));
    listeDugmesi_->setIcon(QIcon::fromTheme(QStringLiteral("view-list-symbolic")));
    listeDugmesi_->setText(tr("List"));
    listeDugmesi_->setToolTip(tr("List"));
    listeDugmesi_->setAccessibleName(tr("List"));
    listeDugmesi_->setCheckable(true);
    listeDugmesi_->setAutoRaise(true);
    izgaraDugmesi_ = new QToolButton(icerik_);
    izgaraDugmesi_->setObjectName(QStringLiteral("izgaraDugmesi"));
    izgaraDugmesi_->setIcon(QIcon::fromTheme(QStringLiteral("view-grid-symbolic")));
    izgaraDugmesi_->setText(tr("Thumbnails"));
    izgaraDugmesi_->setToolTip(tr("Thumbnails"));
    izgaraDugmesi_->setAccessibleName(tr("Thumbnails"));
    izgaraDugmesi_->setCheckable(true);
    izgaraDugmesi_->setAutoRaise(true);
    // No button group keeps the two apart: izgaraAta sets both states. A click on the active
    // button unchecks it first, and izgaraAta checks it again.
    connect(listeDugmesi_, &QToolButton::clicked, this, [this] { izgaraAta(false); });
    connect(izgaraDugmesi_, &QToolButton::clicked, this, [this] { izgaraAta(true); });
    kip->addWidget(listeDugmesi_);
    kip->addWidget(izgaraDugmesi_);
    return kip;
}

// The deleted files as a table and as thumbnails.
QStackedWidget* SoruSayfasi::gorunumKur() {
    gorunum_ = new QStackedWidget(icerik_);
    tablo_ = new QTableView(gorunum_);
    tablo_->setObjectName(QStringLiteral("silinenTablosu"));
    tablo_->setSelectionBehavior(QAbstractItemView::SelectRows);
    tablo_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tablo_->setIconSize(QSize(32, 32));
    // The rows' height is set before the rows come: set after, it resizes each of them.
    tablo_->verticalHeader()->hide();
    tablo_->verticalHeader()->setDefaultSectionSize(42);
    tablo_->setShowGrid(false);
    tablo_->setWordWrap(false);
    tablo_->setTextElideMode(Qt::ElideMiddle);
    tablo_->setModel(silinenModeli_);
    // Needs the model's columns, so it comes after setModel. The file column takes the width that
    // the fixed columns leave.
    tablo_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    tablo_->setColumnWidth(0, 84);
    tablo_->setColumnWidth(2, 80);
    // The width of one wide date in the rows' format, with the cell's margins: sizing the column to
    // its contents formats the dates of a thousand rows.
    const QString genis =
        QLocale().toString(QDateTime(QDate(2000, 12, 28), QTime(23, 58, 58)), QLocale::ShortFormat);
    // Two average characters and 8 pixels are added to the measured date for the margins and for
    // dates that run a little wider.
    tablo_->setColumnWidth(3, tablo_->fontMetrics().horizontalAdvance(genis) +
                                  2 * tablo_->fontMetrics().averageCharWidth() + 8);
    tablo_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tablo_, &QTableView::customContextMenuRequested, this, [this](const QPoint& nokta) {
        auto* menu = new QMenu(this);
        menu->setObjectName(QStringLiteral("silinenMenusu"));
        // popup returns at once, so the menu cannot live on the stack; it deletes itself when it
        // closes.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->addAction(tr("Open a Copy"), this, &SoruSayfasi::kopyasiniAc);
        // The menu acts on the table's selection, not on the row it was opened on.
        menu->addAction(tr("Mark to Restore"), this, [this] { silinenModeli_->isaretle(secili(), true); });
        menu->addAction(tr("Unmark"), this, [this] { silinenModeli_->isaretle(secili(), false); });
        menu->popup(tablo_->viewport()->mapToGlobal(nokta));
    });
    // Works on the selection like the menu, so with several rows selected a copy of each is
    // opened.
    connect(tablo_, &QTableView::doubleClicked, this, [this] { kopyasiniAc(); });
    gorunum_->addWidget(tablo_);
    izgaraGorunumu_ = new Izgara(gorunum_);
    izgaraGorunumu_->setObjectName(QStringLiteral("kucukResimler"));
    izgaraGorunumu_->setModel(silinenModeli_);
    // Izgara::dataChanged compares changed columns with this one.
    izgaraGorunumu_->setModelColumn(1);
    izgaraGorunumu_->setViewMode(QListView::IconMode);
    izgaraGorunumu_->setResizeMode(QListView::Adjust);
    // Icon mode by itself lets cells be dragged about; Static holds them in place.
    izgaraGorunumu_->setMovement(QListView::Static);
    izgaraGorunumu_->setUniformItemSizes(true);
    // Laid out a batch of cells per turn of the event loop: a hundred thousand at once stop the window.
    izgaraGorunumu_->setLayoutMode(QListView::Batched);
    izgaraGorunumu_->setBatchSize(2000);
    izgaraGorunumu_->setSpacing(6);
    // A click in the grid changes a mark and selects nothing; secili reads the table's selection.
    izgaraGorunumu_->setSelectionMode(QAbstractItemView::NoSelection);
    izgaraGorunumu_->setItemDelegate(new IzgaraHucresi(izgaraGorunumu_));
    connect(izgaraGorunumu_, &QListView::clicked, this, [this](const QModelIndex& i) {
        // Passes the file's index in the summary, which is what degistir expects; it may differ
        // from the row.
        silinenModeli_->degistir(i.data(SilinenModeli::iRolu).toLongLong());
    });
    gorunum_->addWidget(izgaraGorunumu_);
    return gorunum_;
}

// The bottom row: Not Now, mark all, the hint and the backup button.
QHBoxLayout* SoruSayfasi::altSatirKur(QPushButton* simdiDegil) {
    auto* alt = new QHBoxLayout();
    alt->addWidget(simdiDegil);
    // Has no text yet, like the backup button below: altSatiriYenile writes both, as they depend
    // on the marks.
    isaretle_ = new QPushButton(icerik_);
    isaretle_->setObjectName(QStringLiteral("hepsiniIsaretle"));
    isaretle_->setAutoDefault(false);
    connect(isaretle_, &QPushButton::clicked, this,
            [this] { silinenModeli_->hepsiniAta(!silinenModeli_->hepsiIsaretli()); });
    alt->addWidget(isaretle_);
    alt->addStretch();
    ipucu_ = etiket(QString(), "ipucu", icerik_, 0.85, true);
    // The hint stays on one line, so the row keeps its height when the text changes with the view.
    ipucu_->setWordWrap(false);
    alt->addWidget(ipucu_);
    onayla_ = new QPushButton(icerik_);
    onayla_->setObjectName(QStringLiteral("onayla"));
    onayla_->setDefault(true);
    connect(onayla_, &QPushButton::clicked, this, [this] { cevapla(int(KararIslemi::yedekle)); });
    alt->addWidget(onayla_);
    return alt;
}

void SoruSayfasi::izgaraAta(bool izgara) {
    // Remembered before the test below, so a choice made without files in view still holds for the
    // next page that lists some.
    izgara_ = izgara;
    if (!gorunum_ || !silmeli_) return;
    // The two views have different types, and the conditional needs one common pointer type.
    gorunum_->setCurrentWidget(izgara ? static_cast<QWidget*>(izgaraGorunumu_) : tablo_);
    listeDugmesi_->setChecked(!izgara);
    izgaraDugmesi_->setChecked(izgara);
    altSatiriYenile();
}

// Runs after each change of the marks or of the view. The short page has no such row, so it
// returns at once there.
void SoruSayfasi::altSatiriYenile() {
    if (!silmeli_ || !isaretle_) return;
    // The grid draws the marks of the file column, which the model tells only for one row.
    izgaraGorunumu_->viewport()->update();
    // The count is kept by the model, so no set of the marked files is built for each click.
    const qsizetype n = silinenModeli_->isaretAdet();
    isaretle_->setText(silinenModeli_->hepsiIsaretli() ? tr("Unmark All") : tr("Mark All"));
    ipucu_->setText(izgara_ ? tr("Click a picture to mark it for restoring.")
                            : tr("Double-click opens a copy from the backup."));
    // With 3 marks the button reads "Restore 3 and Back Up"; with none it is a plain backup.
    onayla_->setText(n > 0 ? tr("Restore %1 and Back Up").arg(n) : tr("Back Up"));
}

// Turns the table's selected rows into summary indexes, the form isaretle and yedekYolu take.
// Selected is not marked: a selection alone restores nothing.
QSet<qint64> SoruSayfasi::secili() const {
    QSet<qint64> r;
    if (!tablo_) return r;
    for (const QModelIndex& i : tablo_->selectionModel()->selectedRows())
        r.insert(i.data(SilinenModeli::iRolu).toLongLong());
    return r;
}

void SoruSayfasi::kopyasiniAc() {
    // A file without a path in the copy is passed over silently. The callback holds its own copy
    // of the path, since `yol` ends with its turn of the loop and the answer may come later.
    for (const qint64 i : secili())
        if (const auto yol = silinenModeli_->yedekYolu(i))
            GeciciKopya::ac(this, *yol, acici_, [this, kaynak = *yol](const QString&, bool acildi) {
                if (!acildi) model_.mesajAta(GeciciKopya::acilamadi(kaynak));
            });
}

void SoruSayfasi::cevapla(int islem) {
    // One answer per question: closing after the answer (the model closes the sheet) is no second one.
    if (cevaplandi_) return;
    // Set before the model is told: if that call closes the dialog, reject finds the question
    // answered and does not send a second answer.
    cevaplandi_ = true;
    const KararIslemi k = KararIslemi(islem);
    // Only the deleted-files view carries marks.
    const QSet<qint64> isaretli =
        k == KararIslemi::yedekle && silmeli_ ? silinenModeli_->sec() : QSet<qint64>();
    qCDebug(izUiMain) << "question answered:" << islem << "with" << isaretli.size() << "marked items";
    // Not Now and Eject Disk send an empty set, so marks made before them are dropped from the
    // answer.
    model_.karar(k, isaretli);
    // Ejecting ends as Rejected too; the dialog's result tells just whether a backup was chosen.
    done(k == KararIslemi::yedekle ? Accepted : Rejected);
}

// Escape arrives here. While the question is open and unanswered it counts as Not Now; afterwards
// it closes the dialog without an answer.
void SoruSayfasi::reject() {
    if (cevaplandi_ || !model_.soruAcik()) {
        QDialog::reject();
        return;
    }
    cevapla(int(KararIslemi::iptal));
}

// A close request from the window system is ignored while the model holds the question open, so
// unlike Escape it does not count as Not Now.
void SoruSayfasi::closeEvent(QCloseEvent* olay) {
    // Only an answer closes the page; once the model has closed the question, the window may too.
    if (model_.soruAcik())
        olay->ignore();
    else
        QDialog::closeEvent(olay);
}
