/*
 * Builds the restore page and keeps it in step with istekler_, which does the reading and
 * restoring. Choosing a snapshot asks for the folder of its first path, choosing an item decides
 * which buttons work, and answers come back as signals that redraw one column. The page's own
 * state is the chosen snapshot's id and the chosen item's path; lists, errors and the running flag
 * are read from istekler_ at each redraw. Both column redraws end in durumGuncelle(), which sets
 * everything that depends on more than one of these. The widgets have to exist before baglan()
 * runs, as it draws the first state.
 */
#include "ui/server/SunucuGeriYukle.h"

#include "app/model/Model.h"
#include "ui/main/SayfaBasligi.h"
#include "ui/server/Iz.h"
#include "ui/server/SunucuBicim.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A centred busy bar, with a text beside it when `metin` is given. The range 0 to 0 is what makes
// a QProgressBar run without a value. `ad` becomes the object name and is read as Latin-1.
QWidget* bekleme(const QString& metin, const char* ad) {
    auto* w = new QWidget;
    w->setObjectName(QString::fromLatin1(ad));
    auto* l = new QHBoxLayout(w);
    auto* donen = new QProgressBar;
    donen->setRange(0, 0);
    donen->setTextVisible(false);
    donen->setFixedWidth(metin.isEmpty() ? 120 : 40);
    l->addStretch();
    l->addWidget(donen);
    if (!metin.isEmpty()) {
        auto* y = new QLabel(metin);
        y->setForegroundRole(QPalette::PlaceholderText);
        l->addWidget(y);
    }
    l->addStretch();
    return w;
}

// The path above `yol` as the platform deletes a last path component ("/a/b" -> "/a", "/a" -> "/").
QString ustKlasor(const QString& yol) {
    // Trailing slashes go first, so that "/a/b/" gives "/a" and not "/a/b". The size check keeps
    // the root "/" from being emptied.
    QString y = yol;
    while (y.size() > 1 && y.endsWith(QLatin1Char('/')))
        y.chop(1);
    const qsizetype i = y.lastIndexOf(QLatin1Char('/'));
    if (i < 0) return QString();
    // Cutting at index 0 would leave an empty string, so the root is returned by name.
    if (i == 0) return QStringLiteral("/");
    return y.left(i);
}

// The deepest folder that holds every path of a snapshot ("/" for paths on different branches, the
// path itself for one path): restic keeps the folders above the backed-up paths, so listing it
// offers each of them.
QString ortakUst(const QStringList& yollar) {
    // An empty result tells ust() that there is no folder to go up to.
    if (yollar.isEmpty()) return QString();
    // Whole components are compared, not characters: "/srv/a" and "/srv/ab" share "/srv" and not
    // "/srv/a". For "/srv/a/x" and "/srv/a/y" the parts srv, a, x shrink to srv, a, and the result
    // is "/srv/a".
    QStringList ortak = yollar.first().split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& y : yollar) {
        const QStringList p = y.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        qsizetype n = 0;
        while (n < ortak.size() && n < p.size() && ortak[n] == p[n])
            ++n;
        // The common part can only get shorter from path to path; once it is empty the result
        // stays "/".
        ortak = ortak.mid(0, n);
    }
    return QLatin1Char('/') + ortak.join(QLatin1Char('/'));
}

// The hidden "yazan:" and "makine:" tags say which program and which computer wrote a snapshot;
// the rest are the user's.
QString snapshotAltSatiri(const Snapshot& s) {
    return SunucuBicim::etiketler(s.tags.value_or(QStringList()), false).join(QStringLiteral(", ")) +
           QStringLiteral(" · ") + s.hostname;
}

} // namespace

// The desktop functions pass through tamamla() here, so klasorSec and goster can be called later
// without a check for an empty function.
SunucuGeriYukle::SunucuGeriYukle(Model& m, SunucuIslemleri islemler, QWidget* ust)
    : QWidget(ust), model_(m), islemler_(SunucuIslemleri::tamamla(std::move(islemler))), istekler_(m) {
    setObjectName(QStringLiteral("sunucuGeriYukle"));
    setWindowTitle(tr("Restore from Server"));
    setMinimumSize(640, 520);
    auto* dis = new QVBoxLayout(this);
    dis->setContentsMargins(0, 0, 0, 0);
    dis->setSpacing(0);
    // The page's title as every page of the main window draws it: a window title on an embedded
    // page shows nowhere.
    auto* baslikSatiri = new QWidget(this);
    SayfaBasligi::kur(baslikSatiri, windowTitle());
    baslikSatiri->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    dis->addWidget(baslikSatiri);
    auto* bolucu = new QSplitter(Qt::Horizontal, this);
    bolucu->setChildrenCollapsible(false);
    dis->addWidget(bolucu, 1);

    bolucu->addWidget(listeKur());
    sag_ = new QStackedWidget;
    sag_->setMinimumWidth(380);
    // The order of these two pages matters: durumGuncelle() shows index 0 without a chosen
    // snapshot and index 1 with one.
    sag_->addWidget(secimYokKur());
    sag_->addWidget(snapshotAcikKur());
    bolucu->addWidget(sag_);
    bolucu->setStretchFactor(1, 1);
    bolucu->setSizes({240, 520});
    // A list that could not be read is asked again while the page is shown, as its text promises.
    yenidenDene_ = new QTimer(this);
    yenidenDene_->setObjectName(QStringLiteral("yenidenDene"));
    // Single shot, so one failure leads to one more try; durumGuncelle() starts the timer again if
    // that try fails too.
    yenidenDene_->setSingleShot(true);
    yenidenDene_->setInterval(30'000);
    connect(yenidenDene_, &QTimer::timeout, this, [this] {
        // On a hidden page the timeout passes without a request.
        if (isVisible()) yukle();
    });
    // Comes last because it ends in the first redraw, which uses the widgets of both columns and
    // the timer made above.
    baglan();
}

// The left column: the snapshot list, with its one loading row while it reads.
QWidget* SunucuGeriYukle::listeKur() {
    // Page 0 is the loading row and page 1 the list; listeGoster() switches between them by index.
    sol_ = new QStackedWidget;
    sol_->setMinimumWidth(220);
    sol_->setMaximumWidth(320);
    // The list's only row while it loads, at its top.
    auto* okunuyor = new QWidget;
    auto* ol = new QVBoxLayout(okunuyor);
    ol->setContentsMargins(0, 0, 0, 0);
    ol->addWidget(bekleme(tr("Reading the server…"), "snapshotlarOkunuyor"));
    ol->addStretch();
    sol_->addWidget(okunuyor);
    snapshotlar_ = new QListWidget;
    snapshotlar_->setObjectName(QStringLiteral("snapshotListesi"));
    snapshotlar_->setAccessibleName(tr("Backups on the server"));
    snapshotlar_->setSelectionMode(QAbstractItemView::SingleSelection);
    snapshotlar_->setWordWrap(true);
    sol_->addWidget(snapshotlar_);
    return sol_;
}

// The right column when no snapshot is chosen.
QWidget* SunucuGeriYukle::secimYokKur() {
    auto* bos = new QWidget;
    bos->setObjectName(QStringLiteral("secimYok"));
    auto* bl = new QVBoxLayout(bos);
    bl->addStretch();
    auto* bosSimge = new QLabel;
    bosSimge->setAlignment(Qt::AlignCenter);
    bosSimge->setPixmap(SunucuBicim::simge(QStringLiteral("server.rack"), bosSimge).pixmap(48, 48));
    auto* bosBaslik = new QLabel(tr("Choose a Backup"));
    bosBaslik->setObjectName(QStringLiteral("secimYokBaslik"));
    bosBaslik->setAlignment(Qt::AlignCenter);
    QFont bf = bosBaslik->font();
    bf.setPointSizeF(bf.pointSizeF() * 1.4);
    bf.setBold(true);
    bosBaslik->setFont(bf);
    // Left empty here: durumGuncelle() fills it with the usual hint, the reason of a failed list
    // or the note that there are no backups.
    bosAciklama_ = new QLabel;
    bosAciklama_->setObjectName(QStringLiteral("secimYokAciklama"));
    bosAciklama_->setAlignment(Qt::AlignCenter);
    bosAciklama_->setWordWrap(true);
    bosAciklama_->setForegroundRole(QPalette::PlaceholderText);
    bl->addWidget(bosSimge);
    bl->addWidget(bosBaslik);
    bl->addWidget(bosAciklama_);
    bl->addStretch();
    return bos;
}

// The right column of a chosen snapshot: the folder's path and list, the error line and the buttons.
QWidget* SunucuGeriYukle::snapshotAcikKur() {
    auto* acik = new QWidget;
    acik->setObjectName(QStringLiteral("snapshotAcik"));
    auto* al = new QVBoxLayout(acik);
    al->setSpacing(8);
    al->setContentsMargins(12, 12, 12, 12);
    auto* baslik = new QHBoxLayout;
    yukari_ = new QToolButton;
    yukari_->setObjectName(QStringLiteral("yukari"));
    yukari_->setIcon(SunucuBicim::simge(QStringLiteral("chevron.left"), yukari_));
    // A tool button with an arrow type draws the arrow in place of its icon, so the look does not
    // depend on the icon theme. The icon lookup above still leaves the symbol's name on the
    // button.
    yukari_->setArrowType(Qt::LeftArrow);
    yukari_->setAccessibleName(tr("Up one folder"));
    klasorYolu_ = new QLabel;
    klasorYolu_->setObjectName(QStringLiteral("klasorYolu"));
    klasorYolu_->setForegroundRole(QPalette::PlaceholderText);
    // A label otherwise asks for at least the width of its text, and a long path would then keep
    // the column from being made narrower.
    klasorYolu_->setMinimumWidth(1);
    baslik->addWidget(yukari_);
    baslik->addWidget(klasorYolu_, 1);
    al->addLayout(baslik);
    klasorYigini_ = new QStackedWidget;
    // Page 0 while a folder is being read, page 1 for its items; icerikGoster() relies on this
    // order.
    klasorYigini_->addWidget(bekleme(QString(), "klasorOkunuyor"));
    ogeler_ = new QListWidget;
    ogeler_->setObjectName(QStringLiteral("klasorListesi"));
    ogeler_->setAccessibleName(tr("Items of the folder"));
    ogeler_->setSelectionMode(QAbstractItemView::SingleSelection);
    klasorYigini_->addWidget(ogeler_);
    al->addWidget(klasorYigini_, 1);
    hataEtiketi_ = new QLabel;
    hataEtiketi_->setObjectName(QStringLiteral("geriYukleHatasi"));
    hataEtiketi_->setWordWrap(true);
    hataEtiketi_->setStyleSheet(QStringLiteral("color: #d73027;"));
    al->addWidget(hataEtiketi_);
    auto* alt = new QHBoxLayout;
    donen_ = new QProgressBar;
    donen_->setObjectName(QStringLiteral("geriYukleCalisiyor"));
    donen_->setRange(0, 0);
    donen_->setTextVisible(false);
    donen_->setFixedWidth(40);
    farkliKaydet_ = new QPushButton(tr("Save As…"));
    farkliKaydet_->setObjectName(QStringLiteral("farkliKaydet"));
    yerineKoy_ = new QPushButton(tr("Replace"));
    yerineKoy_->setObjectName(QStringLiteral("yerineKoy"));
    yerineKoy_->setDefault(true);
    alt->addStretch();
    alt->addWidget(donen_);
    alt->addWidget(farkliKaydet_);
    alt->addWidget(yerineKoy_);
    al->addLayout(alt);
    return acik;
}

// Ties the widgets to the page's methods and the signals of istekler_ to the redraws. Called once,
// from the constructor.
void SunucuGeriYukle::baglan() {
    connect(snapshotlar_, &QListWidget::itemSelectionChanged, this, &SunucuGeriYukle::secildi);
    connect(ogeler_, &QListWidget::itemSelectionChanged, this, [this] {
        const auto secilen = ogeler_->selectedItems();
        // The path is kept and not the row, since icerikGoster() deletes and rebuilds the rows.
        // Clearing the selection clears oge_ and so turns both restore buttons off.
        oge_ = secilen.isEmpty() ? std::nullopt
                                 : std::optional<QString>(secilen.first()->data(Qt::UserRole).toString());
        durumGuncelle();
    });
    connect(ogeler_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* o) {
        const Snapshot* s = snapshot();
        // The second role says whether the row is a folder; a double click on a file does nothing.
        if (!s || !o->data(Qt::UserRole + 1).toBool()) return;
        ac(*s, o->data(Qt::UserRole).toString());
    });
    connect(yukari_, &QToolButton::clicked, this, [this] {
        const Snapshot* s = snapshot();
        // ust() decides both whether there is a way up and where it leads, the same answer that
        // enables the button in durumGuncelle().
        if (const auto u = this->ust(); s && u) ac(*s, *u);
    });
    connect(yerineKoy_, &QPushButton::clicked, this, &SunucuGeriYukle::yerineKoy);
    connect(farkliKaydet_, &QPushButton::clicked, this, &SunucuGeriYukle::farkliKaydet);
    connect(&istekler_, &SunucuIstekleri::listeDegisti, this, &SunucuGeriYukle::listeGoster);
    connect(&istekler_, &SunucuIstekleri::icerikDegisti, this, &SunucuGeriYukle::icerikGoster);
    for (auto degisti : {&SunucuIstekleri::hataDegisti, &SunucuIstekleri::calismaDegisti})
        connect(&istekler_, degisti, this, &SunucuGeriYukle::durumGuncelle);
    // A copy that has been saved is shown to the user through the desktop function, with the path
    // the signal carries.
    connect(&istekler_, &SunucuIstekleri::kaydedildi, this,
            [this](const QString& yol) { islemler_.goster(yol); });
    connect(&istekler_, &SunucuIstekleri::cevapGeldi, this, &SunucuGeriYukle::isBitti);
    // The signals tell of changes only, so the state istekler_ has at the start is drawn by hand.
    listeGoster();
    durumGuncelle();
}

// The retry timer does nothing on a hidden page, so this read is also what picks up an earlier
// failed list once the page is back.
void SunucuGeriYukle::showEvent(QShowEvent* olay) {
    QWidget::showEvent(olay);
    yukle();
}

// Finds the chosen snapshot by its id in the list held now. Null when nothing is chosen, no list
// has been read, or a newer list no longer has that id. The pointer leads into the list of
// istekler_ and must not be kept past a point where that list can be replaced.
const Snapshot* SunucuGeriYukle::snapshot() const {
    const std::optional<QList<Snapshot>>& liste = istekler_.liste();
    if (!secili_ || !liste) return nullptr;
    for (const Snapshot& s : *liste)
        if (s.id == *secili_) return &s;
    return nullptr;
}

// With a source named "Docs" at "/srv/a", "/srv/a/x/y" becomes "Docs/x/y": the prefix has 6
// characters and mid(7) skips the slash as well. The added slash keeps "/srv/ab/z" from matching.
// Where one source lies inside another, the order of kaynakAdlari() decides.
std::optional<QString> SunucuGeriYukle::rel(const QString& yol) const {
    for (const KaynakAdi& k : model_.ayarlar().kaynakAdlari())
        if (yol.startsWith(k.yol + QLatin1Char('/')))
            return k.ad + QLatin1Char('/') + yol.mid(k.yol.size() + 1);
    return std::nullopt;
}

std::optional<QString> SunucuGeriYukle::ust() const {
    const Snapshot* s = snapshot();
    if (!s) return std::nullopt;
    // Above the first path as far as the folder that holds every path, so that each backed-up
    // folder can be reached, not the first one alone.
    const QString tepe = ortakUst(s->paths);
    // For the paths "/srv/a" and "/srv/b" the top is "/srv": from "/srv/a/x" the button leads to
    // "/srv/a", then to "/srv", and there it ends. A folder that does not begin with the top, an
    // empty one included, has no way up.
    if (tepe.isEmpty() || klasor() == tepe || !klasor().startsWith(tepe)) return std::nullopt;
    return ustKlasor(klasor());
}

// Only asks; the list arrives through listeDegisti, which leads to listeGoster().
void SunucuGeriYukle::yukle() {
    istekler_.snapshotlariOku();
}

void SunucuGeriYukle::listeGoster() {
    const std::optional<QList<Snapshot>>& liste = istekler_.liste();
    // No list is different from an empty one: without a list the loading row shows, while an empty
    // list shows as a list without rows.
    sol_->setCurrentIndex(liste ? 1 : 0);
    {
        // Clearing and selecting rows would otherwise call secildi(), which would drop secili_ and
        // ask for the folder again at every reload. The block ends before durumGuncelle().
        const QSignalBlocker b(snapshotlar_);
        // The walk below goes from the last entry of the list to the first, so the rows read
        // newest first when the list comes oldest first.
        snapshotlar_->clear();
        if (liste)
            for (auto it = liste->crbegin(); it != liste->crend(); ++it) {
                // The row widget draws the two lines in two styles; the item carries them for
                // accessibility.
                auto* o = new QListWidgetItem;
                o->setData(Qt::AccessibleTextRole, SunucuBicim::snapshotZamani(it->time) + QLatin1Char('\n') +
                                                       snapshotAltSatiri(*it));
                // secildi() reads the id back from this role.
                o->setData(Qt::UserRole, it->id);
                o->setToolTip(it->paths.join(QLatin1Char('\n')));
                snapshotlar_->addItem(o);
                auto* w = new QWidget;
                auto* l = new QVBoxLayout(w);
                l->setContentsMargins(6, 4, 6, 4);
                l->setSpacing(1);
                auto* ust = new QLabel(SunucuBicim::snapshotZamani(it->time));
                auto* alt = new QLabel(snapshotAltSatiri(*it));
                alt->setForegroundRole(QPalette::PlaceholderText);
                QFont f = alt->font();
                f.setPointSizeF(f.pointSizeF() * 0.85);
                alt->setFont(f);
                l->addWidget(ust);
                l->addWidget(alt);
                // The view does not measure a row's widget, so the item has to carry the height.
                // It is taken after both labels are in the layout, or it would be too small.
                o->setSizeHint(w->sizeHint());
                snapshotlar_->setItemWidget(o, w);
                // Brings the highlight back after a reload. If the chosen id is gone no row
                // matches, snapshot() gives null and the right column returns to its placeholder.
                if (secili_ == it->id) o->setSelected(true);
            }
    }
    durumGuncelle();
}

// Runs when the user changes the selection. A snapshot opens at its first path, or with an empty
// folder path if it lists none; without a selection only the right column is brought up to date.
void SunucuGeriYukle::secildi() {
    const auto secilen = snapshotlar_->selectedItems();
    secili_ = secilen.isEmpty() ? std::nullopt
                                : std::optional<QString>(secilen.first()->data(Qt::UserRole).toString());
    if (const Snapshot* s = snapshot())
        ac(*s, s->paths.isEmpty() ? QString() : s->paths.first());
    else
        durumGuncelle();
}

void SunucuGeriYukle::ac(const Snapshot& snapshot, const QString& klasor) {
    // The item belonged to the folder being left. Kept, it would let a restore act on something
    // the new list does not show.
    oge_.reset();
    qCDebug(izUiServer) << "folder listing asked:" << snapshot.id << klasor;
    istekler_.klasoruOku(snapshot, klasor);
}

// Redraws the folder's path and rows from istekler_, both when the folder has been read and while
// its content is still absent.
void SunucuGeriYukle::icerikGoster() {
    const QString& klasor = istekler_.klasor();
    const std::optional<QList<SunucuOge>>& icerik = istekler_.icerik();
    // Cut from the left, because the end of the path names the open folder; the tooltip keeps the
    // whole path. The limit of 420 is in pixels of the label's font.
    klasorYolu_->setText(klasorYolu_->fontMetrics().elidedText(klasor, Qt::ElideLeft, 420));
    klasorYolu_->setToolTip(klasor);
    klasorYigini_->setCurrentIndex(icerik ? 1 : 0);
    {
        // With the signal held back, rebuilding the rows does not touch oge_; ac() has already
        // cleared it when another folder was asked for.
        const QSignalBlocker b(ogeler_);
        ogeler_->clear();
        if (icerik)
            for (const SunucuOge& o : *icerik) {
                const QString simge = o.klasor() ? QStringLiteral("folder") : QStringLiteral("doc");
                auto* satir = new QListWidgetItem(SunucuBicim::simge(simge), o.name);
                // The path is what becomes oge_ or the next folder, and the flag after it tells
                // the double click whether the row can be opened.
                satir->setData(Qt::UserRole, o.path);
                satir->setData(Qt::UserRole + 1, o.klasor());
                satir->setData(Qt::UserRole + 2, simge);
                ogeler_->addItem(satir);
            }
    }
    durumGuncelle();
}

// Works out the right column and its buttons from the current state alone, so it can follow a
// change of any kind, in any order, and be repeated without harm.
void SunucuGeriYukle::durumGuncelle() {
    const bool acik = snapshot() != nullptr;
    sag_->setCurrentIndex(acik ? 1 : 0);
    // The reason of a failed list shows in the placeholder, where the user looks when nothing is listed.
    const std::optional<QString>& listeHatasi = istekler_.listeHatasi();
    const std::optional<QString>& hata = istekler_.hata();
    const bool calisiyor = istekler_.calisiyor();
    // A failed list outranks an empty one, and both outrank this hint.
    QString aciklama = tr("Backups on the server, newest first. Double-click a folder to open it.");
    if (listeHatasi)
        aciklama = *listeHatasi;
    else if (liste() && liste()->isEmpty())
        aciklama = tr("There are no backups on the server yet.");
    bosAciklama_->setText(aciklama);
    // Started only when it is not already running: start() on an active timer begins the 30
    // seconds anew, and frequent redraws would keep putting the next try off. The wait begins
    // after the request has ended, and stops recurring once listeHatasi() is empty.
    if (listeHatasi && !istekler_.calisiyor() && isVisible() && !yenidenDene_->isActive())
        yenidenDene_->start();
    // The empty style sheet takes the red away again and lets the placeholder colour through.
    bosAciklama_->setStyleSheet(listeHatasi ? QStringLiteral("color: #d73027;") : QString());
    yukari_->setEnabled(ust().has_value());
    hataEtiketi_->setVisible(hata.has_value());
    hataEtiketi_->setText(hata.value_or(QString()));
    donen_->setVisible(calisiyor);
    farkliKaydet_->setEnabled(oge_ && !calisiyor);
    // Replacing also needs a source that holds the item, because the target is given relative to
    // it. A source folder itself has no such path, so the button stays off for it.
    yerineKoy_->setEnabled(oge_ && rel(*oge_) && !calisiyor);
}

// Checks the conditions of its button again, since it is public and can be called without it.
void SunucuGeriYukle::yerineKoy() {
    const Snapshot* sn = snapshot();
    if (!sn || !oge_ || calisiyor()) return;
    if (const auto r = rel(*oge_)) {
        qCDebug(izUiServer) << "restore in place asked:" << sn->id << *r;
        istekler_.yerineKoy(*sn, *r);
    }
}

void SunucuGeriYukle::farkliKaydet() {
    const Snapshot* sn = snapshot();
    if (!sn || !oge_ || calisiyor()) return;
    const auto r = rel(*oge_);
    if (!r) return;
    // The picker is modal and runs its own event loop, in which a new list may arrive and leave
    // `sn` pointing at nothing. The snapshot is therefore copied and the relative path worked out
    // before it opens.
    const Snapshot snapshot = *sn;
    const std::optional<QString> klasor = islemler_.klasorSec(this);
    // A cancelled picker ends here, before anything has been asked of the server.
    if (!klasor || klasor->isEmpty()) return;
    qCDebug(izUiServer) << "save a copy asked:" << snapshot.id << *r << "to" << *klasor;
    istekler_.farkliKaydet(snapshot, *r, *klasor);
}
