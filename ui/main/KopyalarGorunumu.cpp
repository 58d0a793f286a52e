/*
 * Lists the kept copies of replaced items and lets the user show, undo or trash them. Actions go
 * to the model, and its kayitlarDegisti signal brings the changed records back through yenile(),
 * which refills the table. The selection is held twice: by the table as rows, and in secim_ as
 * record ids, which outlive a reset of the rows. Buttons, menu and confirmation work on ids and
 * ask hepsiEtkin() whether a set may be undone or trashed.
 */
#include "ui/main/KopyalarGorunumu.h"

#include "app/model/Model.h"
#include "platform/Masaustu.h"
#include "ui/main/BosSayfa.h"
#include "ui/main/KayitModeli.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

KopyalarGorunumu::KopyalarGorunumu(Model& model, std::function<void(const QStringList&)> goster,
                                   std::function<double()> simdi, QWidget* ust)
    : QWidget(ust), model_(model), goster_(std::move(goster)) {
    setObjectName(QStringLiteral("kopyalarGorunumu"));
    if (!goster_)
        goster_ = [](const QStringList& yollar) {
            for (const QString& y : yollar)
                Masaustu::dosyayiGoster(y);
        };
    auto* duzen = new QVBoxLayout(this);
    duzen->setContentsMargins(0, 0, 0, 0);
    duzen->setSpacing(0);

    // Comes before the connections below, which need the buttons it creates.
    duzen->addWidget(araclarKur());

    sayfalar_ = new QStackedWidget(this);
    duzen->addWidget(sayfalar_, 1);
    auto* bos =
        new BosSayfa(QStringLiteral("kopyaYok"), QStringLiteral("edit-copy"), tr("No replaced items"),
                     tr("When you restore a version, the current file or folder is kept next to it with "
                        "“(replaced <date>)” in its name. Those copies are listed here so you can clean "
                        "them up."),
                     {56, 1.4, 520}, sayfalar_);
    bos->duzen()->addStretch();
    // The order of adding fixes the page numbers that yenile() uses: 0 for this page, 1 for the
    // table.
    sayfalar_->addWidget(bos);

    kayitModeli_ = new KayitModeli(std::move(simdi), this);
    tablo_ = new QTableView(sayfalar_);
    tablo_->setObjectName(QStringLiteral("degistirilenler"));
    tablo_->setModel(kayitModeli_);
    tablo_->setSelectionBehavior(QAbstractItemView::SelectRows);
    tablo_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tablo_->setSortingEnabled(false);
    tablo_->setShowGrid(false);
    tablo_->setWordWrap(false);
    tablo_->setTextElideMode(Qt::ElideMiddle);
    tablo_->setIconSize(QSize(18, 18));
    tablo_->verticalHeader()->hide();
    tablo_->verticalHeader()->setDefaultSectionSize(40);
    tablo_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    tablo_->horizontalHeader()->setMinimumSectionSize(60);
    tablo_->setColumnWidth(1, 130);
    tablo_->setColumnWidth(2, 140);
    tablo_->setColumnWidth(3, 80);
    tablo_->setColumnWidth(4, 110);
    tablo_->setContextMenuPolicy(Qt::CustomContextMenu);
    sayfalar_->addWidget(tablo_);

    // The selection model exists only once setModel() has run, and setting another model would
    // replace it and lose this connection. The handler turns the selected rows into ids.
    connect(tablo_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        secim_.clear();
        for (const QModelIndex& i : tablo_->selectionModel()->selectedRows())
            secim_.insert(i.data(KayitModeli::idRolu).toString());
        dugmeleriYenile();
    });
    connect(bitenler_, &QToolButton::toggled, this, [this](bool acik) {
        hepsi_ = acik;
        yenile();
    });
    connect(gosterDugmesi_, &QToolButton::clicked, this, [this] { gosterIdler(secim_); });
    connect(geriAl_, &QToolButton::clicked, this, [this] {
        // Tested again at the click, because the disk may have changed since the button was
        // enabled.
        if (hepsiEtkin(secim_)) model_.geriAl(secim_);
    });
    connect(copeAt_, &QToolButton::clicked, this, &KopyalarGorunumu::copeOnayla);
    connect(tablo_, &QTableView::customContextMenuRequested, this, &KopyalarGorunumu::menuAc);
    connect(&model_, &Model::kayitlarDegisti, this, &KopyalarGorunumu::yenile);
    yenile();
}

// The title row and its buttons.
QWidget* KopyalarGorunumu::araclarKur() {
    auto* araclar = new QWidget(this);
    araclar->setObjectName(QStringLiteral("kopyalarAraclar"));
    auto* ad = new QHBoxLayout(araclar);
    ad->setContentsMargins(12, 8, 12, 8);
    auto* baslik = new QLabel(tr("Replaced Items"), araclar);
    QFont bf = baslik->font();
    bf.setPointSizeF(bf.pointSizeF() * 1.25);
    bf.setBold(true);
    baslik->setFont(bf);
    ad->addWidget(baslik);
    ad->addStretch();
    auto dugme = [&](const char* ad_, const QString& metin, const QString& simge, const QString& ipucu) {
        auto* d = new QToolButton(araclar);
        d->setObjectName(QLatin1String(ad_));
        d->setText(metin);
        d->setAccessibleName(metin);
        d->setToolTip(ipucu.isEmpty() ? metin : ipucu);
        d->setIcon(QIcon::fromTheme(simge));
        d->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        ad->addWidget(d);
        return d;
    };
    bitenler_ = dugme("bitenleriGoster", tr("Show Finished"), QStringLiteral("view-filter"),
                      tr("Also show items you undid or moved to the Trash"));
    bitenler_->setCheckable(true);
    gosterDugmesi_ = dugme("dosyalardaGoster", tr("Show in Files"), QStringLiteral("folder"), QString());
    geriAl_ = dugme("geriAl", tr("Undo Restore"), QStringLiteral("edit-undo"),
                    tr("Put the kept copy back in place; the restored version goes to the Trash"));
    copeAt_ = dugme("copeAt", tr("Move to Trash"), QStringLiteral("user-trash"),
                    tr("Move the kept copies to the Trash"));
    return araclar;
}

// The context menu of the row at `nokta` (the selection when that row is in it).
void KopyalarGorunumu::menuAc(const QPoint& nokta) {
    const QSet<QString> kume = menuKumesi(tablo_->indexAt(nokta).row());
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("kopyalarMenusu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* g = menu->addAction(tr("Show in Files"), this, [this, kume] { gosterIdler(kume); });
    g->setEnabled(!kume.isEmpty());
    QAction* u = menu->addAction(tr("Undo Restore"), this, [this, kume] { model_.geriAl(kume); });
    u->setEnabled(hepsiEtkin(kume));
    QAction* c = menu->addAction(tr("Move Kept Copy to Trash"), this, [this, kume] {
        // copeOnayla() works on secim_, so the clicked row has to become the selection first; the
        // user also sees which items the question is about.
        secimAta(kume);
        copeOnayla();
    });
    c->setEnabled(hepsiEtkin(kume));
    // popup() returns at once, so the menu must outlive this function; it deletes itself on
    // closing.
    menu->popup(tablo_->viewport()->mapToGlobal(nokta));
}

// The ids are copied before the reset, which empties the table's selection, and are applied again
// at the end.
void KopyalarGorunumu::yenile() {
    const QSet<QString> onceki = secim_;
    kayitModeli_->ayarla(model_.kayitlar(), hepsi_);
    sayfalar_->setCurrentIndex(kayitModeli_->rowCount() == 0 ? 0 : 1);
    // "Version from" and "Status" keep their set widths unless a row's text needs more: the
    // locale's date of a copy carries its seconds, and a text is never cut to an ellipsis.
    for (const int sutun : {2, 4}) {
        // Starting from the present width means that a column only grows here, also when the user
        // has widened it. Example: 140 wide, a text of 150 and a margin of 2 give 150 + 4 + 8 =
        // 162.
        int gereken = tablo_->columnWidth(sutun);
        for (int r = 0; r < kayitModeli_->rowCount(); ++r)
            gereken = std::max(
                gereken,
                tablo_->fontMetrics().horizontalAdvance(kayitModeli_->index(r, sutun).data().toString()) +
                    2 * tablo_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 8);
        tablo_->setColumnWidth(sutun, gereken);
    }
    // The selection survives the reset, pruned to the rows on show.
    secimAta(onceki);
}

// Selects the rows whose ids are in the set and drops ids that have no row. The argument must not
// be secim_ itself, which is emptied on the way; callers pass a copy or another set.
void KopyalarGorunumu::secimAta(const QSet<QString>& secim) {
    QItemSelection s;
    for (int r = 0; r < kayitModeli_->rowCount(); ++r)
        if (secim.contains(kayitModeli_->satirlar()[r].id))
            s.select(kayitModeli_->index(r, 0), kayitModeli_->index(r, 4));
    tablo_->selectionModel()->select(s, QItemSelectionModel::ClearAndSelect);
    // Filled by hand as well, because selectionChanged stays silent when the table's selection
    // does not change: after a reset it is already empty, and selecting nothing would leave old
    // ids here.
    secim_.clear();
    for (int r = 0; r < kayitModeli_->rowCount(); ++r)
        if (secim.contains(kayitModeli_->satirlar()[r].id)) secim_.insert(kayitModeli_->satirlar()[r].id);
    dugmeleriYenile();
}

// One record that cannot be acted on rules out the whole set, and so does an empty set, which
// keeps the buttons off when nothing is selected.
bool KopyalarGorunumu::hepsiEtkin(const QSet<QString>& idler) const {
    if (idler.isEmpty()) return false;
    for (const QString& id : idler)
        if (!kayitModeli_->etkin(id)) return false;
    return true;
}

// Example: with rows A and B selected, a click on B gives both, while a click on C gives C alone
// and leaves the selection as it is.
QSet<QString> KopyalarGorunumu::menuKumesi(int satir) const {
    if (satir < 0 || satir >= kayitModeli_->rowCount()) return {};
    const QString id = kayitModeli_->satirlar()[satir].id;
    if (secim_.contains(id)) return secim_;
    return {id};
}

// Showing needs only a selection, as gosterIdler() has a path for finished records too; undo and
// trash need each selected record to pass etkin().
void KopyalarGorunumu::dugmeleriYenile() {
    gosterDugmesi_->setEnabled(!secim_.isEmpty());
    const bool etkin = hepsiEtkin(secim_);
    geriAl_->setEnabled(etkin);
    copeAt_->setEnabled(etkin);
}

// Takes the kept copy if it is still on the disk and the original's path otherwise. The paths
// follow the order of the records, not of the set, and nothing is opened for an empty list.
void KopyalarGorunumu::gosterIdler(const QSet<QString>& idler) {
    QStringList yollar;
    for (const GeriYukleme& g : kayitModeli_->kayitlar())
        if (idler.contains(g.id)) yollar << (g.damgali && KayitModeli::var(g.damgali) ? *g.damgali : g.hedef);
    if (!yollar.isEmpty()) goster_(yollar);
}

void KopyalarGorunumu::copeOnayla() {
    // The menu entry and the button both end here, so the set is tested once more before the
    // question is asked.
    if (!hepsiEtkin(secim_)) return;
    auto* kutu = new QMessageBox(QMessageBox::Warning, QStringLiteral("Dravik Ombrel"),
                                 tr("Move %1 kept copies to the Trash?").arg(secim_.size()),
                                 QMessageBox::Cancel, this);
    kutu->setInformativeText(tr("You can get them back from the Trash until you empty it."));
    kutu->setObjectName(QStringLiteral("copeOnay"));
    kutu->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton* evet = kutu->addButton(tr("Move to Trash"), QMessageBox::DestructiveRole);
    evet->setObjectName(QStringLiteral("copeEvet"));
    // secim_ is read at the click and not when the box opens, so a refresh in between has already
    // dropped the ids that left the table. It is cleared only after the model has received it.
    connect(evet, &QPushButton::clicked, this, [this] {
        model_.copeAt(secim_);
        secimAta({});
    });
    // open() does not block: the function returns while the question is on show, so the action has
    // to sit in the click handler.
    kutu->open();
}
