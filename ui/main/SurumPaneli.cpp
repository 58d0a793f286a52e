/*
 * Redraws the whole panel from a small shared state: the item, the browsed copy, the item's
 * versions and the version picked in the list. ayarla and a click in the list change that state
 * and then call yenile; secim derives the shown version from it, and the preview, the buttons and
 * the actions all ask secim instead of the list. Restoring runs in steps that return to the event
 * loop in between: onayla looks at the target place, soruAc asks the user, and the button's
 * handler calls the model. The later steps therefore check again that the item is still the same.
 */
#include "ui/main/SurumPaneli.h"

#include "app/model/Model.h"
#include "core/Bayt.h"
#include "core/Dugum.h"
#include "core/GeriYukle.h"
#include "core/Kopyalar.h"
#include "platform/YolKodu.h"
#include "ui/main/BosSayfa.h"
#include "ui/main/GeciciKopya.h"
#include "ui/main/IkiSatir.h"
#include "ui/main/Onizleme.h"
#include "ui/main/Renk.h"
#include "ui/main/Yazi.h"

#include <QApplication>
#include "platform/Masaustu.h"
#include <QStackedLayout>
#include <QDir>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <cerrno>
#include <sys/stat.h>

namespace {

QFrame* cizgi(QWidget* ust) {
    auto* c = new QFrame(ust);
    c->setFrameShape(QFrame::HLine);
    c->setFrameShadow(QFrame::Sunken);
    return c;
}

// The slash belongs to the test: with the home /home/u, /home/u/a becomes ~/a, while /home/u2/a
// shares the prefix but stays whole.
QString evKisalt(const QString& yol) {
    const QString ev = QDir::homePath();
    if (yol == ev) return QStringLiteral("~");
    if (yol.startsWith(ev + QLatin1Char('/'))) return QLatin1Char('~') + yol.mid(ev.size());
    return yol;
}

} // namespace

SurumPaneli::SurumPaneli(Model& model, QWidget* ust) : QWidget(ust), model_(model) {
    setObjectName(QStringLiteral("surumPaneli"));
    acici_ = [](const QString& yol) { return Masaustu::dosyaAc(yol); };
    auto* duzen = new QVBoxLayout(this);
    duzen->setContentsMargins(0, 0, 0, 0);
    sayfalar_ = new QStackedWidget(this);
    duzen->addWidget(sayfalar_);

    // Nothing selected.
    auto* bos = new BosSayfa(QStringLiteral("secimYok"), QStringLiteral("system-search"),
                             tr("Select a file or folder"),
                             tr("A preview and its versions appear here. On the timeline, the backups in "
                                "which it changed turn orange."),
                             {48, 1.3, 0}, sayfalar_);
    bos->duzen()->addStretch();
    // yenile switches pages by index, so this page must be added first (0) and the item's page
    // second (1).
    sayfalar_->addWidget(bos);

    // An item.
    auto* oge = new QWidget(sayfalar_);
    oge->setObjectName(QStringLiteral("ogeBilgisi"));
    auto* od = new QVBoxLayout(oge);
    od->setContentsMargins(0, 0, 0, 0);
    od->setSpacing(0);
    auto* onizlemeKutusu = new QWidget(oge);
    onizlemeKutusu->setFixedHeight(220);
    auto* ok = new QStackedLayout(onizlemeKutusu);
    // Both widgets fill the same box and can be visible together; the default mode would show only
    // the current one.
    ok->setStackingMode(QStackedLayout::StackAll);
    onizleme_ = new Onizleme(onizlemeKutusu);
    klasorSimgesi_ = new QLabel(onizlemeKutusu);
    klasorSimgesi_->setObjectName(QStringLiteral("klasorSimgesi"));
    klasorSimgesi_->setPixmap(QIcon::fromTheme(QStringLiteral("folder")).pixmap(64));
    klasorSimgesi_->setAlignment(Qt::AlignCenter);
    // The icon is added first, which makes it the layout's current widget and puts it on top;
    // without this it would take the mouse events meant for the preview.
    klasorSimgesi_->setAttribute(Qt::WA_TransparentForMouseEvents);
    ok->addWidget(klasorSimgesi_);
    ok->addWidget(onizleme_);
    od->addWidget(onizlemeKutusu);
    od->addWidget(cizgi(oge));
    od->addWidget(aciklamaKur(oge));
    liste_ = new QListWidget(oge);
    liste_->setObjectName(QStringLiteral("surumListesi"));
    liste_->setSelectionMode(QAbstractItemView::SingleSelection);
    liste_->setSpacing(1);
    // The delegate needs the list as its parent, because setItemDelegate takes no ownership.
    liste_->setItemDelegate(new IkiSatir(0, Qt::ElideRight, liste_));
    od->addWidget(liste_, 1);
    od->addWidget(cizgi(oge));
    auto* dugmeler = new QHBoxLayout();
    dugmeler->setContentsMargins(8, 8, 8, 8);
    ac_ = new QPushButton(tr("Open a Copy"), oge);
    ac_->setObjectName(QStringLiteral("kopyaAc"));
    kaydet_ = new QPushButton(tr("Save As…"), oge);
    kaydet_->setObjectName(QStringLiteral("farkliKaydet"));
    geriYukle_ = new QPushButton(tr("Restore…"), oge);
    geriYukle_->setObjectName(QStringLiteral("geriYukle"));
    geriYukle_->setDefault(true);
    dugmeler->addWidget(ac_);
    dugmeler->addWidget(kaydet_);
    dugmeler->addStretch();
    dugmeler->addWidget(geriYukle_);
    od->addLayout(dugmeler);
    sayfalar_->addWidget(oge);

    connect(liste_, &QListWidget::itemSelectionChanged, this, &SurumPaneli::surumSecildi);
    connect(ac_, &QPushButton::clicked, this, [this] {
        if (const auto s = secim(); s && rel_) kopyasiniAc(s->kopya, *rel_);
    });
    connect(kaydet_, &QPushButton::clicked, this, [this] {
        if (const auto s = secim(); s && rel_) model_.farkliKaydet(s->kopya, *rel_);
    });
    connect(geriYukle_, &QPushButton::clicked, this, &SurumPaneli::onayla);
    // The item's place on this computer is worked out from the settings, so a change there can
    // alter both the place shown and whether Restore is enabled.
    connect(&model_, &Model::ayarlarDegisti, this, &SurumPaneli::yenile);
    yenile();
}

// The item's name, its place and the number of its versions, under the preview.
QWidget* SurumPaneli::aciklamaKur(QWidget* oge) {
    auto* aciklama = new QWidget(oge);
    auto* ad = new QVBoxLayout(aciklama);
    ad->setSpacing(4);
    ad_ = new QLabel(aciklama);
    ad_->setObjectName(QStringLiteral("ogeAdi"));
    QFont af = ad_->font();
    af.setPointSizeF(af.pointSizeF() * 1.2);
    af.setWeight(QFont::DemiBold);
    ad_->setFont(af);
    ad_->setWordWrap(true);
    // File names are shown literally; with the label's automatic format a name containing tags
    // could be rendered as markup.
    ad_->setTextFormat(Qt::PlainText);
    yer_ = new QLabel(aciklama);
    yer_->setObjectName(QStringLiteral("ogeYeri"));
    yer_->setForegroundRole(QPalette::PlaceholderText);
    yer_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    yer_->setTextFormat(Qt::PlainText);
    yer_->setWordWrap(true);
    yer_->setFont(Yazi::yazi(yer_->font(), Yazi::Stil::altyazi));
    sayi_ = new QLabel(aciklama);
    sayi_->setObjectName(QStringLiteral("surumSayisi"));
    sayi_->setFont(Yazi::yazi(sayi_->font(), Yazi::Stil::altyazi));
    QPalette sp = sayi_->palette();
    sp.setColor(QPalette::WindowText, Renk::renk(Renk::Rol::turuncu, sp));
    sayi_->setPalette(sp);
    ad->addWidget(ad_);
    ad->addWidget(yer_);
    ad->addWidget(sayi_);
    return aciklama;
}

// A version chosen in the list.
void SurumPaneli::surumSecildi() {
    const auto secilen = liste_->selectedItems();
    // An emptied selection keeps the earlier choice.
    if (secilen.isEmpty()) return;
    const QString id = secilen.front()->data(Qt::UserRole).toString();
    if (id == secili_) return;
    // Stored before the model is told, so that if the move to another copy leads back into ayarla,
    // the new choice already stands.
    secili_ = id;
    for (const Surum& v : surumler_) {
        if (v.kopya != id) continue;
        // A version the browsed copy does not hold moves the browser to its first copy.
        if (kopya_ < v.kopya || v.sonKopya < kopya_) model_.seciliKopyaAta(v.kopya);
        // If the call above leads back into ayarla, surumler_ has been replaced, so the loop must
        // not go on.
        break;
    }
    yenile();
}

void SurumPaneli::ayarla(const std::optional<QString>& rel, const QString& kopya,
                         const QList<Surum>& surumler) {
    // A choice made for another item never carries over to this one.
    if (rel != rel_) secili_.reset();
    // Assigned only after the comparison above, which needs the previous item. For the same item
    // the choice stays, so a version picked in the list still wins when another copy is browsed.
    rel_ = rel;
    kopya_ = kopya;
    surumler_ = surumler;
    yenile();
}

std::optional<Surum> SurumPaneli::secim() const {
    if (surumler_.isEmpty()) return std::nullopt;
    // A chosen version that is no longer in the list is passed over, and the browsed copy decides
    // below.
    if (secili_)
        for (const Surum& v : surumler_)
            if (v.kopya == *secili_) return v;
    // A version covers the copies from kopya to sonKopya, both included: one running from B to D
    // is shown while C is browsed. The names are compared as text, so their text order must be
    // their date order.
    for (const Surum& v : surumler_)
        if (v.kopya <= kopya_ && kopya_ <= v.sonKopya) return v;
    // The browsed copy lies outside every version's range; yenile then disables all three buttons
    // and highlights no row.
    return std::nullopt;
}

void SurumPaneli::yenile() {
    if (!rel_) {
        sayfalar_->setCurrentIndex(0);
        onizleme_->yolAta(std::nullopt);
        return;
    }
    sayfalar_->setCurrentIndex(1);
    // Taken once, so that the preview, the highlighted row and the buttons below agree.
    const std::optional<Surum> s = secim();
    const bool dosya = s && !s->klasor;
    onizleme_->yolAta(dosya ? GeriYukle::kopyaYolu(s->kopya, *rel_) : std::nullopt);
    klasorSimgesi_->setVisible(s && s->klasor);
    // For a/b.txt this takes b.txt; without a slash lastIndexOf gives -1, so mid starts at 0 and
    // keeps the whole name.
    ad_->setText(Dugum::gorunenAd(rel_->mid(rel_->lastIndexOf(QLatin1Char('/')) + 1)));
    const auto macYolu = GeriYukle::macYolu(*rel_, model_.ayarlar());
    // An item without a known place on this computer shows its path inside the copy instead, and
    // Restore is disabled below.
    yer_->setText(Dugum::gorunenAd(macYolu ? evKisalt(*macYolu) : *rel_));
    sayi_->setVisible(dosya && !surumler_.isEmpty());
    sayi_->setText(surumler_.size() == 1 ? tr("1 version") : tr("%1 versions").arg(surumler_.size()));

    {
        // Clearing and selecting would emit itemSelectionChanged, and surumSecildi would then take
        // the automatic highlight for the user's choice.
        const QSignalBlocker durdur(liste_);
        liste_->clear();
        const QLocale yerel;
        for (const Surum& v : surumler_) {
            // A version found in a single copy shows one date, otherwise the first and last copy
            // that hold it.
            const QString ilk = v.kopya == v.sonKopya ? Kopyalar::goster(v.kopya)
                                                      : tr("%1 – %2").arg(Kopyalar::goster(v.kopya),
                                                                          Kopyalar::goster(v.sonKopya));
            const QString ikinci =
                v.klasor
                    ? tr("Folder")
                    : tr("%1 · modified %2")
                          .arg(Bayt::metin(v.boy),
                               yerel.toString(QDateTime::fromSecsSinceEpoch(qint64(v.zaman)),
                                              yerel.dateFormat(QLocale::ShortFormat) + QStringLiteral(", ") +
                                                  yerel.timeFormat(QLocale::ShortFormat)));
            // Constructing the item with the list as its parent also appends it.
            auto* satir = new QListWidgetItem(ilk, liste_);
            satir->setData(IkiSatir::altRolu, ikinci);
            // surumSecildi identifies the version by this value, not by the row's text.
            satir->setData(Qt::UserRole, v.kopya);
            // The row of the version shown is the highlighted one, chosen or not: the preview, the
            // buttons and the list always speak of the same version.
            if (s && v.kopya == s->kopya) {
                satir->setSelected(true);
                liste_->setCurrentItem(satir);
            }
        }
    }
    // Opening needs a file, saving takes a folder too, and restoring also needs a known place to
    // put the item.
    ac_->setEnabled(dosya);
    kaydet_->setEnabled(s.has_value());
    geriYukle_->setEnabled(s && macYolu);
}

void SurumPaneli::onayla() {
    const auto s = secim();
    if (!s || !rel_) return;
    const auto macYolu = GeriYukle::macYolu(*rel_, model_.ayarlar());
    if (!macYolu) return;
    // The place may lie on a slow or sleeping disk: asked off this thread. Only a name that is
    // surely absent counts as none; any other answer keeps the question that a current item stays.
    simdiki_.yerineBaslat(
        [yol = YolKodu::bayt(*macYolu)] {
            struct stat st {};
            // lstat looks at the name itself, so a symbolic link whose target is gone still counts
            // as an item. A refusal such as EACCES also counts as present.
            return ::lstat(yol.constData(), &st) == 0 || (errno != ENOENT && errno != ENOTDIR);
        },
        [this, rel = *rel_](bool var) {
            // Another item may have been selected while the disk was asked; the answer is then
            // dropped and no question appears.
            if (rel_ == rel) soruAc(var);
        });
}

void SurumPaneli::soruAc(bool simdikiVar) {
    // Asked again, as the version shown may have changed since onayla ran.
    const auto s = secim();
    if (!s || !rel_) return;
    auto* kutu = new QMessageBox(QMessageBox::Question, QStringLiteral("Dravik Ombrel"),
                                 tr("Restore this version?"), QMessageBox::Cancel, this);
    // Four texts from two facts: whether something stands at the place now, and whether the
    // version is a folder.
    const QString metin =
        !simdikiVar
            ? (s->klasor ? tr("There is no folder at its place now, so nothing is replaced and no copy is "
                              "kept in Replaced Items.")
                         : tr("There is no file at its place now, so nothing is replaced and no copy is "
                              "kept in Replaced Items."))
        : s->klasor
            ? tr("The current folder is kept next to it with “(replaced <date>)” added to its name. "
                 "Files added to the folder later are copied into the restored folder too.")
            : tr("The current file is kept next to it with “(replaced <date>)” added to its name. You "
                 "can undo this in Replaced Items.");
    kutu->setInformativeText(metin);
    kutu->setObjectName(QStringLiteral("geriYukleOnay"));
    kutu->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton* evet = kutu->addButton(tr("Restore"), QMessageBox::AcceptRole);
    evet->setObjectName(QStringLiteral("geriYukleEvet"));
    kutu->setDefaultButton(evet);
    // A copy for the handler, since rel_ may change while the question is open.
    const QString rel = *rel_;
    connect(evet, &QPushButton::clicked, this, [this, rel] {
        // The version still shown when the answer comes.
        if (const auto simdi = secim(); simdi && rel_ == rel) model_.yerineKoy(simdi->kopya, rel);
    });
    // open returns at once, so the restore happens only in the handler above; Cancel just closes
    // the box, which then deletes itself.
    kutu->open();
}

void SurumPaneli::kopyasiniAc(const QString& kopya, const QString& rel) {
    const auto kaynak = GeriYukle::kopyaYolu(kopya, rel);
    // Without a source path in the copy nothing is opened and no signal is sent.
    if (!kaynak) return;
    GeciciKopya::ac(this, *kaynak, acici_, [this, kaynak = *kaynak](const QString& hedef, bool acildi) {
        if (!acildi) model_.mesajAta(GeciciKopya::acilamadi(kaynak));
        // Sent even when no program took the file; the failure is reported only through the
        // model's message.
        emit kopyaAcildi(hedef);
    });
}
