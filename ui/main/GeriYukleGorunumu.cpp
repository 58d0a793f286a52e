/*
 * Shows one of three pages, locked, no backups or browsing, and lets the user walk through a dated
 * copy by timeline, tree or search. The selected item's id in `secim_` is the centre: tree and
 * result list both report to secimAta(), which loads the item's versions and calls yenile() to
 * pass them to the timeline and the version panel. The copy itself is kept by the model, and
 * yenile() notices when it differs from the one the tree holds. Listings, searches and version
 * lists can arrive late, so searches carry a number and older jobs are marked stale before new
 * ones start.
 */
#include "ui/main/GeriYukleGorunumu.h"

#include "app/model/Model.h"
#include "core/Arama.h"
#include "core/GeriYukle.h"
#include "core/Kopyalar.h"
#include "ui/main/BosSayfa.h"
#include "ui/main/DenemeStresi.h"
#include "ui/main/DugumModeli.h"
#include "ui/main/IkiSatir.h"
#include "ui/main/SurumPaneli.h"
#include "ui/main/ZamanCizelgesi.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// Spaces and tabs at both ends go; line breaks stay.
QString kirp(const QString& t) {
    // Works with two positions moving towards each other: " \tfoto " gives "foto". For a text of
    // blanks alone the first loop runs to the end, the second does not start, and the result is
    // empty.
    qsizetype bas = 0, son = t.size();
    while (bas < son && (t[bas] == QLatin1Char(' ') || t[bas] == QLatin1Char('\t')))
        ++bas;
    while (son > bas && (t[son - 1] == QLatin1Char(' ') || t[son - 1] == QLatin1Char('\t')))
        --son;
    return t.mid(bas, son - bas);
}

} // namespace

GeriYukleGorunumu::GeriYukleGorunumu(Model& model, QWidget* ust) : QWidget(ust), model_(model) {
    setObjectName(QStringLiteral("geriYukleGorunumu"));
    auto* duzen = new QVBoxLayout(this);
    duzen->setContentsMargins(0, 0, 0, 0);
    duzen->setSpacing(0);

    duzen->addWidget(ustSatirKur());

    // The pages are addressed by number in yenile(): 0 locked, 1 no backups, 2 browsing. The order
    // of the addWidget() calls defines these numbers.
    durum_ = new QStackedWidget(this);
    durum_->setObjectName(QStringLiteral("geriYukleDurumu"));
    duzen->addWidget(durum_, 1);

    // Locked.
    auto* kilitli = new BosSayfa(QStringLiteral("kilitli"), QStringLiteral("changes-prevent"),
                                 tr("Your backups are locked"), QString(), {}, durum_);
    kilitli->setMinimumSize(560, 520);
    kilitAciklama_ = kilitli->aciklama();
    auto* ac = new QPushButton(tr("Unlock with your password"), kilitli);
    ac->setObjectName(QStringLiteral("kilidiAc"));
    ac->setDefault(true);
    connect(ac, &QPushButton::clicked, this, [this] { model_.kilidiAc(); });
    kilidiAc_ = ac;
    QVBoxLayout* kd = kilitli->duzen();
    kd->addWidget(ac, 0, Qt::AlignHCenter);
    // While the unlock attaches the image (seconds on a slow disk): what happens, with a busy bar,
    // where the button stood.
    aciliyor_ = new QWidget(kilitli);
    aciliyor_->setObjectName(QStringLiteral("aciliyor"));
    auto* ad = new QVBoxLayout(aciliyor_);
    ad->setContentsMargins(0, 0, 0, 0);
    auto* am = new QLabel(tr("Opening your backups…"), aciliyor_);
    am->setObjectName(QStringLiteral("aciliyorMetni"));
    am->setAlignment(Qt::AlignCenter);
    auto* ac2 = new QProgressBar(aciliyor_);
    // A range from 0 to 0 makes the bar show activity without a percentage, as there is no measure
    // of how far the opening has come.
    ac2->setRange(0, 0);
    ac2->setTextVisible(false);
    ac2->setFixedWidth(200);
    ad->addWidget(am);
    ad->addWidget(ac2, 0, Qt::AlignHCenter);
    aciliyor_->hide();
    kd->addWidget(aciliyor_, 0, Qt::AlignHCenter);
    kd->addStretch();
    durum_->addWidget(kilitli);

    // No copy yet.
    auto* bos =
        new BosSayfa(QStringLiteral("kopyaYok"), QStringLiteral("appointment-soon"), tr("No backups yet"),
                     tr("The first backup appears here when it is complete."), {}, durum_);
    bos->setMinimumSize(560, 520);
    bos->duzen()->addStretch();
    durum_->addWidget(bos);

    // Creates the timeline, tree, result list and panel, so it has to precede the connections
    // below. The tree's selection model in particular comes with its data model: giving the tree
    // another model later would lose the connection made here.
    durum_->addWidget(gozatmaKur());

    gecikme_ = new QTimer(this);
    gecikme_->setSingleShot(true);
    // Typing is gathered for 300 ms before a search starts. The timer fires once per start, and
    // ara() starts it anew at each change.
    gecikme_->setInterval(300);

    connect(cizelge_, &ZamanCizelgesi::secildi, this,
            [this](const QString& ad) { model_.seciliKopyaAta(ad); });
    connect(agac_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& i) {
                // Clearing the tree's selection reports an invalid index. Ignoring it keeps an
                // item selected that the tree does not list at the moment, such as a search result
                // in a folder never opened.
                if (i.isValid()) secimAta(i.data(DugumModeli::idRolu).toString());
            });
    connect(sonucListesi_, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* s) {
        if (s) secimAta(s->data(Qt::UserRole).toString());
    });
    connect(arama_, &QLineEdit::textChanged, this, &GeriYukleGorunumu::ara);
    for (auto sinyal : {&Model::aDegisti, &Model::kopyalarDegisti, &Model::bilgilerDegisti,
                        &Model::seciliKopyaDegisti, &Model::olcekDegisti, &Model::mesgulDegisti})
        connect(&model_, sinyal, this, &GeriYukleGorunumu::yenile);
    // Comes after yenile() for this same signal, as slots run in the order of connection. The
    // versions are spread over the copies, so a changed list of copies makes them stale.
    connect(&model_, &Model::kopyalarDegisti, this, &GeriYukleGorunumu::surumleriYukle);

    // The test and screenshot presets.
    if (qEnvironmentVariableIsSet("OMBREL_SECIM")) secim_ = qEnvironmentVariable("OMBREL_SECIM");
    yenile();
    surumleriYukle();
    if (qEnvironmentVariableIsSet("OMBREL_ARAMA")) arama_->setText(qEnvironmentVariable("OMBREL_ARAMA"));
}

// The header row: title and copy, the scale, older/newer, lock, the search field.
QWidget* GeriYukleGorunumu::ustSatirKur() {
    auto* ustSatir = new QWidget(this);
    ustSatir->setObjectName(QStringLiteral("geriYukleAraclar"));
    auto* us = new QHBoxLayout(ustSatir);
    us->setContentsMargins(12, 8, 12, 8);
    auto* basliklar = new QVBoxLayout();
    basliklar->setSpacing(0);
    auto* baslik = new QLabel(tr("Restore"), ustSatir);
    QFont bf = baslik->font();
    bf.setPointSizeF(bf.pointSizeF() * 1.25);
    bf.setBold(true);
    baslik->setFont(bf);
    altBaslik_ = new QLabel(ustSatir);
    altBaslik_->setObjectName(QStringLiteral("altBaslik"));
    altBaslik_->setForegroundRole(QPalette::PlaceholderText);
    // Its whole date where there is room; in a narrow window it gives way down to the title's width.
    altBaslik_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    altBaslik_->setMinimumWidth(baslik->sizeHint().width());
    basliklar->addWidget(baslik);
    basliklar->addWidget(altBaslik_);
    us->addLayout(basliklar);
    us->addSpacing(12);
    olcekler_ = new QWidget(ustSatir);
    olcekler_->setObjectName(QStringLiteral("olcekler"));
    olcekler_->setToolTip(tr("Timeline zoom; you can also pinch on the trackpad"));
    olcekler_->setAccessibleName(tr("Zoom"));
    auto* od = new QHBoxLayout(olcekler_);
    od->setContentsMargins(0, 0, 0, 0);
    od->setSpacing(0);
    // The group is exclusive, so checking one button releases the other. A button's id is the
    // number of its scale, which is how yenile() finds the button to check.
    olcekGrubu_ = new QButtonGroup(this);
    const std::pair<Olcek, QString> olcekler[] = {{Olcek::gun, tr("Day")},
                                                  {Olcek::hafta, tr("Week")},
                                                  {Olcek::ay, tr("Month")},
                                                  {Olcek::yil, tr("Year")},
                                                  {Olcek::tumu, tr("All")}};
    for (const auto& [o, ad] : olcekler) {
        auto* d = new QToolButton(olcekler_);
        d->setObjectName(QStringLiteral("olcek_") + Bolumler::metin(o));
        d->setText(ad);
        d->setCheckable(true);
        od->addWidget(d);
        olcekGrubu_->addButton(d, int(o));
    }
    // idClicked comes from a click and not from setChecked(), so yenile() can check a button
    // without setting the model's scale again.
    connect(olcekGrubu_, &QButtonGroup::idClicked, this, [this](int id) { model_.olcekAta(Olcek(id)); });
    us->addWidget(olcekler_);
    us->addStretch();
    // Makes an icon button whose text, tool tip and accessible name are the same, and adds it at
    // the row's current end, so the calls below set the order.
    auto dugme = [&](const char* ad, const QString& metin, const QString& simge) {
        auto* d = new QToolButton(ustSatir);
        d->setObjectName(QLatin1String(ad));
        d->setText(metin);
        d->setToolTip(metin);
        d->setAccessibleName(metin);
        d->setIcon(QIcon::fromTheme(simge));
        d->setToolButtonStyle(Qt::ToolButtonIconOnly);
        us->addWidget(d);
        return d;
    };
    eski_ = dugme("eskiKopya", tr("Older Backup"), QStringLiteral("go-previous-symbolic"));
    yeni_ = dugme("yeniKopya", tr("Newer Backup"), QStringLiteral("go-next-symbolic"));
    kilitle_ = dugme("kilitle", tr("Lock"), QStringLiteral("changes-prevent-symbolic"));
    kilitle_->setToolTip(tr("Close the backup"));
    connect(eski_, &QToolButton::clicked, this, [this] { kaydir(-1); });
    connect(yeni_, &QToolButton::clicked, this, [this] { kaydir(1); });
    connect(kilitle_, &QToolButton::clicked, this, [this] { model_.kilitle(); });
    // The shortcuts do not depend on the buttons' enabled state. At the oldest or newest copy
    // kaydir() clamps the step, so a further press stays there.
    auto* eskiKisayol = new QAction(this);
    eskiKisayol->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Left));
    connect(eskiKisayol, &QAction::triggered, this, [this] { kaydir(-1); });
    auto* yeniKisayol = new QAction(this);
    yeniKisayol->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Right));
    connect(yeniKisayol, &QAction::triggered, this, [this] { kaydir(1); });
    // A shortcut becomes active only once its action belongs to a widget.
    addAction(eskiKisayol);
    addAction(yeniKisayol);
    arama_ = new QLineEdit(ustSatir);
    arama_->setObjectName(QStringLiteral("aramaAlani"));
    arama_->setPlaceholderText(tr("Search this backup"));
    arama_->setAccessibleName(tr("Search this backup"));
    arama_->setClearButtonEnabled(true);
    // Narrow enough, with the copy's date that may be cut, for the window's smallest width.
    arama_->setMinimumWidth(120);
    us->addWidget(arama_);
    return ustSatir;
}

// Browsing: timeline and tree (or results) beside the version panel.
QWidget* GeriYukleGorunumu::gozatmaKur() {
    auto* bolme = new QSplitter(Qt::Horizontal, durum_);
    bolme->setObjectName(QStringLiteral("gozatma"));
    bolme->setChildrenCollapsible(false);
    auto* sol = new QWidget(bolme);
    sol->setMinimumHeight(520);
    auto* sd = new QVBoxLayout(sol);
    sd->setContentsMargins(0, 0, 0, 0);
    sd->setSpacing(0);
    auto* cizelgeKutusu = new QWidget(sol);
    auto* ck = new QVBoxLayout(cizelgeKutusu);
    ck->setContentsMargins(16, 10, 16, 10);
    cizelge_ = new ZamanCizelgesi(false, 120, cizelgeKutusu);
    ck->addWidget(cizelge_);
    sd->addWidget(cizelgeKutusu);
    auto* ayrac = new QFrame(sol);
    ayrac->setFrameShape(QFrame::HLine);
    ayrac->setFrameShadow(QFrame::Sunken);
    sd->addWidget(ayrac);
    // Page 0 is the tree and page 1 the results; sonuclariGoster() switches between them and
    // addresses the results by that number.
    gorunum_ = new QStackedWidget(sol);
    agac_ = new QTreeView(gorunum_);
    agac_->setObjectName(QStringLiteral("agac"));
    agac_->setHeaderHidden(true);
    agac_->setUniformRowHeights(true);
    agac_->setSelectionMode(QAbstractItemView::SingleSelection);
    dugumModeli_ = new DugumModeli(this);
    // Each finished listing is reported with the folder's id, which is the moment to reopen its
    // subfolders and to find the selected item again.
    connect(dugumModeli_, &DugumModeli::listelendi, this, &GeriYukleGorunumu::acikKalsin);
    agac_->setModel(dugumModeli_);
    gorunum_->addWidget(agac_);
    auto* sonucSayfasi = new QWidget(gorunum_);
    auto* ss = new QVBoxLayout(sonucSayfasi);
    ss->setContentsMargins(0, 0, 0, 0);
    sonucListesi_ = new QListWidget(sonucSayfasi);
    sonucListesi_->setObjectName(QStringLiteral("sonuclar"));
    sonucListesi_->setTextElideMode(Qt::ElideMiddle);
    // The parent folder under the name: caption style, secondary colour, one line elided in the
    // middle, indented past the icon.
    sonucListesi_->setItemDelegate(new IkiSatir(26, Qt::ElideMiddle, sonucListesi_));
    ss->addWidget(sonucListesi_);
    // A child of the list and in no layout, so that it lies over the empty rows. Its size has to
    // be set by hand, which sonuclariGoster() does.
    sonucYok_ = new QLabel(sonucListesi_);
    sonucYok_->setObjectName(QStringLiteral("sonucYok"));
    sonucYok_->setAlignment(Qt::AlignCenter);
    sonucYok_->setWordWrap(true);
    sonucYok_->setForegroundRole(QPalette::PlaceholderText);
    suruyor_ = new QLabel(tr("Searching…"), sonucSayfasi);
    suruyor_->setObjectName(QStringLiteral("aramaSuruyor"));
    suruyor_->setAlignment(Qt::AlignCenter);
    ss->addWidget(suruyor_);
    gorunum_->addWidget(sonucSayfasi);
    sd->addWidget(gorunum_, 1);
    panel_ = new SurumPaneli(model_, bolme);
    panel_->setMinimumWidth(300);
    panel_->setMaximumWidth(560);
    bolme->addWidget(sol);
    bolme->addWidget(panel_);
    // Extra window width goes to the left side, while the panel stays between its limits of 300
    // and 560.
    bolme->setStretchFactor(0, 1);
    bolme->setSizes({600, 360});
    return bolme;
}

// Without an explicit selection the last copy of the list is browsed. An empty string means that
// there is no copy, and callers test for that.
QString GeriYukleGorunumu::kopya() const {
    if (model_.seciliKopya()) return *model_.seciliKopya();
    return model_.kopyalar().isEmpty() ? QString() : model_.kopyalar().back();
}

void GeriYukleGorunumu::secimAta(const std::optional<QString>& secim) {
    // This test also ends a loop: moving the tree's current row below reports back here with the
    // same id. For that to work `secim_` must be assigned before the tree is touched.
    if (secim == secim_) return;
    secim_ = secim;
    // The tree highlights the selected item where it is listed, and nothing else.
    const QModelIndex i = secim_ ? dugumModeli_->bul(*secim_) : QModelIndex();
    if (i.isValid())
        agac_->selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect);
    else
        agac_->selectionModel()->clear();
    surumleriYukle();
    yenile();
}

void GeriYukleGorunumu::kaydir(int adim) {
    const QStringList& k = model_.kopyalar();
    const qsizetype i = k.indexOf(kopya());
    // Leaves when the copy is not in the list, which covers an empty list too: the clamp below
    // needs an upper bound of at least 0. With five copies, a step of 1 from index 4 is held at 4.
    if (i < 0) return;
    model_.seciliKopyaAta(k[std::clamp<qsizetype>(i + adim, 0, k.size() - 1)]);
}

// Brings the header up to date first, then picks the page and returns early for the first two. The
// timeline and the panel are filled only while browsing is possible.
void GeriYukleGorunumu::yenile() {
    const Anlik& a = model_.a();
    const bool acik = a.imaj != Disk::Baglanti::yok;
    const bool kopyaVar = !model_.kopyalar().isEmpty();
    const QString k = kopya();
    altBaslik_->setText(acik && !k.isEmpty() ? Kopyalar::goster(k) : QString());
    altBaslik_->setToolTip(altBaslik_->text());
    for (QWidget* w : {olcekler_, static_cast<QWidget*>(eski_), static_cast<QWidget*>(yeni_),
                       static_cast<QWidget*>(kilitle_)})
        w->setVisible(acik && kopyaVar);
    if (auto* d = olcekGrubu_->button(int(model_.olcek()))) d->setChecked(true);
    // The list runs from the oldest copy to the newest, so its ends decide whether a step is
    // possible. `kopyaVar` is tested first because front() and back() need a list that is not
    // empty.
    eski_->setEnabled(kopyaVar && k != model_.kopyalar().front());
    yeni_->setEnabled(kopyaVar && k != model_.kopyalar().back());
    kilitle_->setEnabled(!a.calisiyor);

    if (!acik) {
        kilitAciklama_->setText(a.diskBagli ? tr("Unlock them with your password to browse every backup and "
                                                 "restore files or folders.")
                                            : tr("Connect the backup disk to browse your backups."));
        kilidiAc_->setEnabled(a.diskBagli && a.imajVar && !model_.mesgul());
        // The button and the busy bar exchange places: one of them is visible while this page is
        // shown.
        kilidiAc_->setVisible(!model_.aciliyor());
        aciliyor_->setVisible(model_.aciliyor());
        durum_->setCurrentIndex(0);
        // What the tree read belongs to the attachment that ended (one of the engine's, perhaps read
        // while it was detaching): the next opening reads the copy again, from the store it opens.
        ilk_ = true;
        return;
    }
    if (!kopyaVar) {
        durum_->setCurrentIndex(1);
        return;
    }
    durum_->setCurrentIndex(2);
    // Reloads the tree when the copy's name differs, or when the same copy is opened again after a
    // locked period. A refresh for another reason leaves the tree alone.
    if (k != gosterilenKopya_ || ilk_) kopyaDegisti();
    QSet<QString> vurgulu;
    // Copies that hold a version of the selected item are highlighted on the timeline, but
    // versions that are folders are left out. The set reduces several versions in one copy to a
    // single mark.
    for (const Surum& v : surumler_)
        if (!v.klasor) vurgulu.insert(v.kopya);
    cizelge_->ayarla(model_.bilgiler(), k, vurgulu, model_.olcek());
    panel_->ayarla(secim_, k, surumler_);
}

void GeriYukleGorunumu::kopyaDegisti() {
    ilk_ = false;
    // Another copy keeps the tree as the user opened it (what is still to be opened, too) and the
    // selected item, wherever the new copy has them.
    acilacak_ += acikKlasorler();
    gosterilenKopya_ = kopya();
    dugumModeli_->kopyaAta(gosterilenKopya_);
    // Results belong to one copy, so a search still in the field is run again for the new one,
    // after the usual delay.
    if (!kirp(arama_->text()).isEmpty()) ara();
    // The test harness's stress run follows the browsed copy (nothing outside its mode).
    delete stres_;
    stres_ = DenemeStresi::stres(
        gosterilenKopya_, [this](const std::optional<QString>& s) { secimAta(s); }, this);
}

// Goes down only into open folders: with "A" and "A/B" both open the result holds both, but when
// "A" is closed, an open "A/B" beneath it is not reported. An invalid `ust` stands for the top
// level.
QSet<QString> GeriYukleGorunumu::acikKlasorler(const QModelIndex& ust) const {
    QSet<QString> r;
    for (int i = 0; i < dugumModeli_->rowCount(ust); ++i) {
        const QModelIndex c = dugumModeli_->index(i, 0, ust);
        if (!agac_->isExpanded(c)) continue;
        r.insert(c.data(DugumModeli::idRolu).toString());
        r += acikKlasorler(c);
    }
    return r;
}

// Handles the folder that was just listed; an empty id is the top level. A listing for a folder
// that the tree does not have is ignored.
void GeriYukleGorunumu::acikKalsin(const QString& id) {
    const QModelIndex ust = id.isEmpty() ? QModelIndex() : dugumModeli_->bul(id);
    if (!id.isEmpty() && !ust.isValid()) return;
    for (int i = 0; i < dugumModeli_->rowCount(ust); ++i) {
        const QModelIndex c = dugumModeli_->index(i, 0, ust);
        const QString cid = c.data(DugumModeli::idRolu).toString();
        // Expanding lists the folder, whose listing comes back here in turn.
        if (acilacak_.remove(cid)) agac_->expand(c);
        // The selected item gets its highlight back as soon as its row appears. secimAta() is
        // reached by this but returns at once, since the id is unchanged.
        if (secim_ && cid == *secim_ && agac_->currentIndex() != c)
            agac_->selectionModel()->setCurrentIndex(c, QItemSelectionModel::ClearAndSelect);
    }
    // What this copy does not have in the folder is not opened later in another.
    acilacak_.removeIf([&](const QString& a) { return a.section(QLatin1Char('/'), 0, -2) == id; });
}

// Runs at each change of the field and when the copy changes. The search itself waits for the
// timer; until then the page already shows that one is on its way.
void GeriYukleGorunumu::ara() {
    const QString t = kirp(arama_->text());
    if (t.isEmpty()) {
        // Taking a new number makes earlier searches invalid, so one that is still running cannot
        // bring the results page back after the field was emptied.
        Arama::yeniArama();
        gecikme_->stop();
        sonuclar_.reset();
        ariyor_ = false;
        sonuclariGoster();
        return;
    }
    ariyor_ = true;
    // An engaged but empty list is what switches to the results page. If results of an earlier
    // text exist they stay visible until the new ones replace them.
    if (!sonuclar_) sonuclar_.emplace();
    const quint64 no = Arama::yeniArama();
    aramaIsi_.eskit();
    const QString k = kopya();
    // The previous text's handler must go first, otherwise one timeout would run a handler for
    // every change so far. Typing "a", "ab", "abc" with less than 300 ms between them thus leads
    // to one search, for "abc".
    gecikme_->disconnect();
    connect(gecikme_, &QTimer::timeout, this, [this, no, k, t] {
        if (!Arama::gecerli(no)) return;
        ++aramaSayisi_;
        // The search gets its own copies of the copy's name and the text, and a test that turns
        // true once a newer search has taken a number, so that it can give up early.
        aramaIsi_.baslat([no, k, t] { return Arama::ara(k, t, [no] { return !Arama::gecerli(no); }); },
                         [this, no](const std::vector<Dugum::Ptr>& r) {
                             // Only the newest search shows its results and ends the waiting.
                             if (!Arama::gecerli(no)) return;
                             sonuclar_ = r;
                             ariyor_ = false;
                             sonuclariGoster();
                             // A selection the new results do not hold is dropped: the version panel never
                             // previews an item that no row shows.
                             if (secim_ && std::none_of(r.begin(), r.end(), [&](const Dugum::Ptr& d) {
                                     return d->id == *secim_;
                                 }))
                                 secimAta(std::nullopt);
                             // Emitted last, when the list is filled and the selection is settled.
                             emit aramaBitti();
                         });
    });
    // Starting a running timer begins its 300 ms again.
    gecikme_->start();
    sonuclariGoster();
}

void GeriYukleGorunumu::sonuclariGoster() {
    // No list at all means no search, so the tree is shown; an empty list is a search without
    // results so far.
    if (!sonuclar_) {
        gorunum_->setCurrentWidget(agac_);
        return;
    }
    gorunum_->setCurrentIndex(1);
    // Clearing and refilling changes the list's current row. With its signals blocked none of
    // these steps looks like a choice by the user; the block ends with the function.
    const QSignalBlocker durdur(sonucListesi_);
    sonucListesi_->clear();
    for (const Dugum::Ptr& d : *sonuclar_) {
        // "Foto/2023/a.jpg" has its last slash at 9, which gives "Foto/2023". A name without a
        // slash yields -1, and left(-1) would return the whole text, so the value is raised to 0
        // and the parent is empty.
        const QString ust = d->id.left(std::max<qsizetype>(0, d->id.lastIndexOf(QLatin1Char('/'))));
        auto* s = new QListWidgetItem(
            QIcon::fromTheme(d->klasor ? QStringLiteral("folder") : QStringLiteral("text-x-generic")),
            Dugum::gorunenAd(d->ad), sonucListesi_);
        s->setData(IkiSatir::altRolu, Dugum::gorunenAd(ust));
        // The full id travels with the row: the handler for a changed row reads it from this role
        // and passes it to secimAta().
        s->setData(Qt::UserRole, d->id);
        s->setToolTip(d->id);
        if (d->id == secim_) {
            s->setSelected(true);
            sonucListesi_->setCurrentItem(s);
        }
    }
    sonucYok_->setText(tr("No Results for “%1”").arg(kirp(arama_->text())));
    // "No Results" has to wait until the search is over; while it runs an empty list says nothing
    // yet.
    sonucYok_->setVisible(sonuclar_->empty() && !ariyor_);
    // Fits the label to the visible area as it is now, since no layout does this for it.
    sonucYok_->resize(sonucListesi_->viewport()->size());
    suruyor_->setVisible(ariyor_);
}

void GeriYukleGorunumu::surumleriYukle() {
    // A late answer for an earlier selection or list of copies is dropped.
    surumIsi_.eskit();
    // With nothing selected there is nothing to load: the list is emptied and shown at once,
    // without a job. surumlerGeldi is not emitted in this case.
    if (!secim_) {
        surumler_.clear();
        yenile();
        return;
    }
    // The job takes its own copy of the id, so a selection made meanwhile cannot change what it
    // looks for.
    surumIsi_.baslat([rel = *secim_] { return GeriYukle::surumler(rel); },
                     [this](const QList<Surum>& r) {
                         surumler_ = r;
                         yenile();
                         // Comes after yenile(), so a listener finds the timeline and the panel
                         // already showing the new versions.
                         emit surumlerGeldi();
                     });
}
