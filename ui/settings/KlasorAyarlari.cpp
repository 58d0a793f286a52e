/*
 * Turns the model's settings into three editable sections and writes each edit back. An edit
 * copies the settings, changes one field, hands the copy to ayarlarAta and then calls kaydet. The
 * model's ayarlarDegisti signal leads to yenile, which redraws the folder list, the note and the
 * script row. The exclusion editor stands outside that loop: it is filled when the tab is shown,
 * and haricDegisti parses and stores its text on each change. secim_ ties the list to cikar, and
 * gosterilen_ records which folders the list was last built from.
 */
#include "ui/settings/KlasorAyarlari.h"

#include "app/model/Model.h"
#include "ui/settings/Form.h"
#include "ui/settings/KisaltilmisEtiket.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLabel>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Both paths are compared as cleaned text, without resolving links. The added slash keeps siblings
// apart: “/home/a2” is not inside “/home/a”, while “/home/a” and “/home/a/x” are. A root of “/”
// already ends in a slash, so none is added, and an empty outer path contains nothing.
bool icinde(const QString& alt, const QString& ust) {
    const QString a = QDir::cleanPath(alt), u = QDir::cleanPath(ust);
    return !u.isEmpty() && (a == u || a.startsWith(u.endsWith(QLatin1Char('/')) ? u : u + QLatin1Char('/')));
}

// Why a folder cannot be a source: the state folder holds the image's own mount point, so backing
// it up (or a folder inside it) would copy the backup into itself. A folder that holds the state
// folder (the home folder) can: the run leaves the state folder out of its copy. None when it can.
std::optional<QString> kaynakReddi(const QString& yol, const QString& durum) {
    if (auto sorun = Ayarlar::kaynakSorunu(yol)) return sorun;
    if (icinde(yol, durum))
        return QCoreApplication::translate("KlasorAyarlari",
                                           "It holds Ombrel’s own data, where the backup itself is opened.");
    return std::nullopt;
}

} // namespace

KlasorAyarlari::KlasorAyarlari(Model& m, AyarlarOrtami o, QWidget* ust)
    : QWidget(ust), model_(m), ortam_(std::move(o)) {
    setObjectName(QStringLiteral("klasorAyarlari"));
    auto* dis = new QVBoxLayout(this);
    dis->setContentsMargins(0, 0, 0, 0);
    QVBoxLayout* sutun = nullptr;
    dis->addWidget(Form::sayfa(this, QStringLiteral("klasorSayfasi"), &sutun));

    Form::Kisim b1 = Form::kisim(sutun, QStringLiteral("kaynakBolumu"), tr("Folders to Back Up"),
                                 tr("Each folder appears in the backup under its own name."));
    liste_ = new QListWidget;
    liste_->setObjectName(QStringLiteral("kaynakListesi"));
    liste_->setMinimumHeight(120);
    liste_->setSelectionMode(QAbstractItemView::SingleSelection);
    liste_->setAccessibleName(tr("Folders to Back Up"));
    b1.dikey->addWidget(liste_);
    durumNotu_ = Form::ikincil(QString(), true, true);
    durumNotu_->setObjectName(QStringLiteral("durumNotu"));
    durumNotu_->setVisible(false);
    b1.dikey->addWidget(durumNotu_);
    auto* dugmeler = new QHBoxLayout;
    auto* ekle = Form::simgeDugmesi(QStringLiteral("plus"), tr("Add a folder"), QStringLiteral("kaynakEkle"));
    cikar_ = Form::simgeDugmesi(QStringLiteral("minus"),
                                tr("Remove the folder from the backup (older backups keep it)"),
                                QStringLiteral("kaynakCikar"));
    dugmeler->addWidget(ekle);
    dugmeler->addWidget(cikar_);
    dugmeler->addStretch();
    b1.dikey->addLayout(dugmeler);
    Form::bitir(b1);
    connect(ekle, &QToolButton::clicked, this, &KlasorAyarlari::ekle);
    connect(cikar_, &QToolButton::clicked, this, &KlasorAyarlari::cikar);
    // Keeps the path rather than the item, because yenile destroys and remakes the items. cikar
    // and yenile work from this value.
    connect(liste_, &QListWidget::itemSelectionChanged, this, [this] {
        const auto secilen = liste_->selectedItems();
        secim_ = secilen.isEmpty() ? std::nullopt
                                   : std::optional<QString>(secilen.first()->data(Qt::UserRole).toString());
        cikar_->setEnabled(secim_.has_value());
    });

    Form::Kisim b2 =
        Form::kisim(sutun, QStringLiteral("haricBolumu"), tr("Exclude"),
                    tr("One pattern per line (rsync syntax). A trailing “/” matches folders, for "
                       "example node_modules/."));
    haric_ = new QPlainTextEdit;
    haric_->setObjectName(QStringLiteral("haricMetni"));
    haric_->setAccessibleName(tr("Exclude"));
    haric_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    haric_->setMinimumHeight(110);
    haric_->setLineWrapMode(QPlainTextEdit::NoWrap);
    b2.dikey->addWidget(haric_);
    auto* varsayilan = new QPushButton(tr("Restore Defaults"));
    varsayilan->setObjectName(QStringLiteral("haricVarsayilan"));
    auto* satir2 = new QHBoxLayout;
    satir2->addWidget(varsayilan);
    satir2->addStretch();
    b2.dikey->addLayout(satir2);
    Form::bitir(b2);
    connect(haric_, &QPlainTextEdit::textChanged, this, &KlasorAyarlari::haricDegisti);
    // Setting the text fires textChanged, so haricDegisti stores the defaults; nothing needs
    // saving here.
    connect(varsayilan, &QPushButton::clicked, this,
            [this] { haric_->setPlainText(Ayarlar::varsayilanHaric().join(QLatin1Char('\n'))); });

    Form::Kisim b3 = Form::kisim(
        sutun, QStringLiteral("onceBolumu"), tr("Before Each Backup"),
        tr("A script that runs by itself before every backup, to the disk and to the server; for example one "
           "that copies settings into a backed-up folder. It may take up to 10 minutes. If it fails, the "
           "backup "
           "is made anyway and you get a warning. If you are not sure, leave it empty."));
    auto* onceSatiri = new QWidget;
    auto* yatay = new QHBoxLayout(onceSatiri);
    yatay->setContentsMargins(0, 0, 0, 0);
    onceYolu_ = new KisaltilmisEtiket;
    onceYolu_->setObjectName(QStringLiteral("onceKomutYolu"));
    auto* sec = new QPushButton(tr("Choose…"));
    sec->setObjectName(QStringLiteral("onceKomutSec"));
    onceKaldir_ = new QPushButton(tr("Remove"));
    onceKaldir_->setObjectName(QStringLiteral("onceKomutKaldir"));
    yatay->addWidget(onceYolu_, 1);
    yatay->addWidget(sec);
    yatay->addWidget(onceKaldir_);
    b3.satirlar->addRow(tr("Run first"), onceSatiri);
    Form::bitir(b3);
    connect(sec, &QPushButton::clicked, this, &KlasorAyarlari::onceSec);
    connect(onceKaldir_, &QPushButton::clicked, this, [this] {
        Ayarlar a = model_.ayarlar();
        a.onceKomut.reset();
        model_.ayarlarAta(a);
        model_.kaydet();
    });
    sutun->addStretch();

    connect(&model_, &Model::ayarlarDegisti, this, &KlasorAyarlari::yenile);
    // The signal reports only later changes, so the first drawing is asked for here.
    yenile();
}

QStringList KlasorAyarlari::haricListesi(const QString& metin) {
    QStringList liste;
    // "\r" counts as a line break too: a pasted Windows text must not leave it on a pattern, where
    // rsync would never match it.
    for (const QString& parca :
         metin.split(QRegularExpression(QStringLiteral("[\r\n]")), Qt::SkipEmptyParts)) {
        const QString temiz = parca.trimmed();
        // SkipEmptyParts drops the empty piece inside “\r\n”, but a line of blanks survives it and
        // is dropped here. “*.tmp \r\n  \r\nbuild/” gives “*.tmp” and “build/”.
        if (!temiz.isEmpty()) liste << temiz;
    }
    return liste;
}

void KlasorAyarlari::editoruDoldur() {
    // The rule of haricDegisti runs for this text too, so a stored list in need of cleaning is
    // cleaned and saved now.
    haric_->setPlainText(model_.ayarlar().haric.join(QLatin1Char('\n')));
}

void KlasorAyarlari::showEvent(QShowEvent* olay) {
    QWidget::showEvent(olay);
    editoruDoldur();
}

void KlasorAyarlari::haricDegisti() {
    const QStringList liste = haricListesi(haric_->toPlainText());
    // Compares parsed lists, not texts. With “a” stored, typing a new line gives “a\n”, which
    // still parses to “a”, so nothing is saved. The same test ends the call that editoruDoldur
    // causes when the stored list is already tidy.
    if (liste == model_.ayarlar().haric) return;
    Ayarlar a = model_.ayarlar();
    a.haric = liste;
    model_.ayarlarAta(a);
    model_.kaydet();
}

void KlasorAyarlari::ekle() {
    PanelIstegi p;
    p.klasor = true;
    p.coklu = true;
    p.dugme = tr("Back Up This Folder");
    const auto secilen = ortam_.panel(p);
    if (!secilen) return;
    Ayarlar a = model_.ayarlar();
    const QString durum = ortam_.durumKlasoru();
    for (const QString& yol : *secilen) {
        // An exact match is skipped without a message. The copy grows as the loop runs, so a path
        // given twice in one choice is also added once.
        if (a.kaynaklar.contains(yol)) continue;
        // A refusal concerns this folder alone: after its message the loop goes on, and the other
        // chosen folders can still be added.
        if (auto red = kaynakReddi(yol, durum)) {
            UyariIstegi u;
            u.mesaj = tr("“%1” cannot be backed up.").arg(QFileInfo(yol).fileName());
            u.bilgi = *red;
            u.dugmeler = {tr("OK")};
            ortam_.uyari(u);
            continue;
        }
        a.kaynaklar << yol;
    }
    model_.ayarlarAta(a);
    model_.kaydet();
}

void KlasorAyarlari::cikar() {
    if (!secim_) return;
    Ayarlar a = model_.ayarlar();
    // Drops every entry equal to the selected path. The selection is forgotten before the settings
    // are stored, so that a yenile run by the change finds nothing to select again.
    a.kaynaklar.removeAll(*secim_);
    secim_.reset();
    model_.ayarlarAta(a);
    model_.kaydet();
    liste_->clearSelection();
    cikar_->setEnabled(false);
}

void KlasorAyarlari::onceSec() {
    PanelIstegi p;
    p.klasor = false;
    p.coklu = false;
    const auto secilen = ortam_.panel(p);
    if (!secilen || secilen->isEmpty()) return;
    const QString yol = secilen->first();
    UyariIstegi u;
    u.mesaj = tr("Run “%1” before every backup?").arg(QFileInfo(yol).fileName());
    u.bilgi =
        tr("It runs without asking, with the same access to your files as Ombrel. Choose only a script you "
           "wrote yourself or trust.") +
        QStringLiteral("\n\n") + Form::evKisalt(yol);
    u.dugmeler = {tr("Run Before Every Backup"), tr("Cancel")};
    // Index 1 is “Cancel” in the list above. Only answer 0, the approving button, gets past the
    // test below, so the script is stored and logged after approval alone.
    u.iptal = 1;
    if (ortam_.uyari(u) != 0) return;
    Ayarlar a = model_.ayarlar();
    a.onceKomut = yol;
    model_.ayarlarAta(a);
    model_.kaydet();
    ortam_.gunluk(QStringLiteral("Before-backup command approved: ") + yol);
}

// Draws everything but the exclusion editor. Refilling that here would rewrite the text from the
// tidied list after a keystroke, removing a line break just typed and moving the cursor.
void KlasorAyarlari::yenile() {
    const Ayarlar& a = model_.ayarlar();
    // Rebuilds the rows only when the folders differ from those last drawn, so saving a pattern or
    // a script leaves the list and its scroll position alone.
    if (gosterilen_ != a.kaynaklar) {
        gosterilen_ = a.kaynaklar;
        // Clearing the list and selecting a row would run the selection handler, which would
        // overwrite secim_ before the loop can compare it with each path.
        const QSignalBlocker engel(liste_);
        liste_->clear();
        for (const QString& yol : a.kaynaklar) {
            auto* oge = new QListWidgetItem(liste_);
            oge->setData(Qt::UserRole, yol);
            oge->setData(Qt::AccessibleTextRole, yol);
            QWidget* satir = Form::dosyaSatiri(yol);
            satir->setContentsMargins(6, 3, 6, 3);
            oge->setSizeHint(satir->sizeHint());
            liste_->setItemWidget(oge, satir);
            if (secim_ && *secim_ == yol) oge->setSelected(true);
        }
        if (secim_ && !a.kaynaklar.contains(*secim_)) secim_.reset();
    }
    // The blocked signals did not reach the handler that normally sets this button, so it is set
    // here.
    cikar_->setEnabled(secim_.has_value());
    const QString durum = ortam_.durumKlasoru();
    // The arguments are the other way round from kaynakReddi: here the state folder is the inner
    // path. With sources “/home/a/Docs” and “/home/a” and the state folder “/home/a/state”, the
    // second matches and the note names “a”. If several match, the first in the list is named.
    const auto tutan = std::find_if(a.kaynaklar.begin(), a.kaynaklar.end(),
                                    [&](const QString& k) { return icinde(durum, k); });
    if (tutan != a.kaynaklar.end())
        durumNotu_->setText(tr("Ombrel’s own folder in “%1”, %2, is left out of the backup, as the patterns "
                               "under Exclude are.")
                                .arg(QFileInfo(QDir::cleanPath(*tutan)).fileName(), Form::evKisalt(durum)));
    durumNotu_->setVisible(tutan != a.kaynaklar.end());
    if (a.onceKomut) {
        onceYolu_->metinAta(Form::evKisalt(*a.onceKomut));
        Form::birincilYap(onceYolu_);
    } else {
        onceYolu_->metinAta(tr("None"));
        Form::ikincilYap(onceYolu_);
    }
    onceKaldir_->setVisible(a.onceKomut.has_value());
}
