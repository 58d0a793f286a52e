/*
 * Builds the recovery page in four sections and keeps them in step with the model's settings. An
 * edit changes a copy of the settings, which goes to ayarlarAta and is then saved with kaydet;
 * ayarlarDegisti leads back to yenile, which redraws the lists and file rows. The program section
 * also needs a search: the first showing of the tab starts it, bulunan_ keeps its result, and
 * until then a busy row stands in for the list. The sections must be built before the constructor
 * calls yenile, which uses their widgets.
 */
#include "ui/settings/KurtarmaAyarlari.h"

#include "app/model/Model.h"
#include "ui/settings/CubukluListe.h"
#include "ui/settings/Form.h"
#include "ui/settings/KisaltilmisEtiket.h"
#include "platform/Karsiliklar.h"

#include <QFileIconProvider>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The row icon of a program: its file's icon, or the generic program icon without a path.
QIcon ikon(const std::optional<QString>& yol) {
    // One provider serves every call; being local, it is created at first use and not at program
    // start, before the application object exists.
    static QFileIconProvider saglayici;
    if (yol) {
        const QIcon i = saglayici.icon(QFileInfo(*yol));
        if (!i.isNull()) return i;
    }
    return Form::simge(QStringLiteral("program"));
}

// A path lies in a backed-up folder: it is one, or begins with one followed by "/".
bool yedeklenenIcinde(const QString& yol, const QStringList& kaynaklar) {
    // The slash keeps siblings out: with “/home/a/Docs” backed up, “/home/a/Docs/Work” passes and
    // “/home/a/Docs2” does not. The paths are compared as given, neither cleaned nor resolved.
    for (const QString& k : kaynaklar)
        if (yol == k || yol.startsWith(k + QLatin1Char('/'))) return true;
    return false;
}

} // namespace

KurtarmaAyarlari::KurtarmaAyarlari(Model& m, AyarlarOrtami o, QWidget* ust)
    : QWidget(ust), model_(m), ortam_(std::move(o)) {
    setObjectName(QStringLiteral("kurtarmaAyarlari"));
    auto* dis = new QVBoxLayout(this);
    dis->setContentsMargins(0, 0, 0, 0);
    QVBoxLayout* sutun = nullptr;
    dis->addWidget(Form::sayfa(this, QStringLiteral("kurtarmaSayfasi"), &sutun));

    // The sections: restore first, programs, the note, advanced.
    oncelikBolumuKur(sutun);
    programBolumuKur(sutun);
    notBolumuKur(sutun);
    gelismisBolumuKur(sutun);
    sutun->addStretch();

    connect(&model_, &Model::ayarlarDegisti, this, &KurtarmaAyarlari::yenile);
    yenile();
}

// The folders that come back first.
void KurtarmaAyarlari::oncelikBolumuKur(QVBoxLayout* sutun) {
    Form::Kisim b1 = Form::kisim(
        sutun, QStringLiteral("oncelikBolumu"), tr("Restore First"),
        Karsiliklar::metin(tr("On a new Mac these folders come back first, so you can start working "
                              "before everything is restored; "
                              "the rest follows. Only folders inside the backed-up folders. If you are "
                              "not sure, leave it empty.")));
    oncelik_ = new CubukluListe;
    oncelik_->setObjectName(QStringLiteral("oncelikListesi"));
    oncelik_->setFixedHeight(90);
    b1.dikey->addWidget(oncelik_);
    auto* d1 = new QHBoxLayout;
    auto* oncelikEkle =
        Form::simgeDugmesi(QStringLiteral("plus"), tr("Add a folder"), QStringLiteral("oncelikEkle"));
    oncelikCikar_ = Form::simgeDugmesi(QStringLiteral("minus"), tr("Remove from the list"),
                                       QStringLiteral("oncelikCikar"));
    d1->addWidget(oncelikEkle);
    d1->addWidget(oncelikCikar_);
    d1->addStretch();
    b1.dikey->addLayout(d1);
    Form::bitir(b1);
    connect(oncelikEkle, &QToolButton::clicked, this, &KurtarmaAyarlari::oncelikEkle);
    connect(oncelikCikar_, &QToolButton::clicked, this, &KurtarmaAyarlari::oncelikCikar);
    // The signal carries the row asked for, or nothing. It is kept in oncelikSecim_ and handed
    // back with secimAta, so yenile can apply the same selection again after it replaces the rows.
    connect(oncelik_, &CubukluListe::secimIstegi, this, [this](const std::optional<QString>& s) {
        oncelikSecim_ = s;
        oncelik_->secimAta(s);
        oncelikCikar_->setEnabled(s.has_value());
    });
}

// The programs written into every backup.
void KurtarmaAyarlari::programBolumuKur(QVBoxLayout* sutun) {
    Form::Kisim b2 = Form::kisim(
        sutun, QStringLiteral("programlarBolumu"), tr("Programs"),
        Karsiliklar::metin(tr("Ombrel finds the programs on this Mac by itself and writes the list "
                              "into every backup. Nothing is "
                              "installed now: on a new Mac you decide whether to install all, some or "
                              "none of them. If you are not "
                              "sure, leave the list as it is.")));
    programBolumu_ = b2.kutu;
    araniyorSatiri_ = new QWidget;
    araniyorSatiri_->setObjectName(QStringLiteral("programAraniyor"));
    auto* ay = new QHBoxLayout(araniyorSatiri_);
    ay->setContentsMargins(0, 0, 0, 0);
    auto* donen = new QProgressBar;
    // An empty range turns the bar into a busy indicator, as the length of the search is not
    // known.
    donen->setRange(0, 0);
    donen->setFixedSize(60, 10);
    donen->setTextVisible(false);
    ay->addWidget(donen);
    ay->addWidget(Form::ikincil(tr("Looking for programs…")));
    ay->addStretch();
    b2.dikey->addWidget(araniyorSatiri_);
    programAlani_ = new QWidget;
    auto* pa = new QVBoxLayout(programAlani_);
    pa->setContentsMargins(0, 0, 0, 0);
    programListesi_ = new CubukluListe;
    programListesi_->setObjectName(QStringLiteral("programListesi"));
    programListesi_->setFixedHeight(190);
    pa->addWidget(programListesi_);
    auto* d2 = new QHBoxLayout;
    auto* programEkle =
        Form::simgeDugmesi(QStringLiteral("plus"), tr("Add a program"), QStringLiteral("programEkle"));
    programCikar_ = Form::simgeDugmesi(QStringLiteral("minus"), tr("Remove from the list"),
                                       QStringLiteral("programCikar"));
    geriGetir_ = new QPushButton;
    geriGetir_->setObjectName(QStringLiteral("geriGetir"));
    geriGetir_->setFlat(true);
    d2->addWidget(programEkle);
    d2->addWidget(programCikar_);
    d2->addStretch();
    d2->addWidget(geriGetir_);
    pa->addLayout(d2);
    b2.dikey->addWidget(programAlani_);
    Form::bitir(b2);
    connect(programEkle, &QToolButton::clicked, this, &KurtarmaAyarlari::programEkle);
    connect(programCikar_, &QToolButton::clicked, this, &KurtarmaAyarlari::programCikar);
    connect(programListesi_, &CubukluListe::secimIstegi, this, [this](const std::optional<QString>& s) {
        programSecim_ = s;
        programListesi_->secimAta(s);
        programCikar_->setEnabled(s.has_value());
    });
    // Empties only the list of removed programs, so they all return at once; those added by hand,
    // in programEk, stay as they are.
    connect(geriGetir_, &QPushButton::clicked, this, [this] {
        Ayarlar a = model_.ayarlar();
        a.programCikar.clear();
        model_.ayarlarAta(a);
        model_.kaydet();
    });
}

// The note added to the recovery instructions.
void KurtarmaAyarlari::notBolumuKur(QVBoxLayout* sutun) {
    Form::Kisim b3 =
        Form::kisim(sutun, QStringLiteral("notBolumu"), tr("Note to Yourself"),
                    tr("Added to the end of the recovery instructions on the backup disk. Do not write "
                       "passwords here: that file is not encrypted. If you are not sure, leave it empty."));
    not_ = new QPlainTextEdit;
    not_->setObjectName(QStringLiteral("notMetni"));
    not_->setAccessibleName(tr("Note to Yourself"));
    not_->setMinimumHeight(60);
    not_->setPlaceholderText(tr("For example: The emergency card is in the desk drawer."));
    b3.dikey->addWidget(not_);
    Form::bitir(b3);
    // The text is stored as typed, on each change. The comparison prevents a save when the text
    // already equals the stored note.
    connect(not_, &QPlainTextEdit::textChanged, this, [this] {
        const QString metin = not_->toPlainText();
        if (metin == model_.ayarlar().notMetni) return;
        Ayarlar a = model_.ayarlar();
        a.notMetni = metin;
        model_.ayarlarAta(a);
        model_.kaydet();
    });
}

// The advanced files, folded away.
void KurtarmaAyarlari::gelismisBolumuKur(QVBoxLayout* sutun) {
    Form::Kisim b4 = Form::kisim(
        sutun, QStringLiteral("gelismisBolumu"), QString(),
        Karsiliklar::metin(
            tr("After every backup the disk gets the Ombrel installer and recovery instructions next to the "
               "encrypted "
               "image, so a new Mac can be restored without the internet. They contain no passwords.")));
    auto* ac = new QToolButton;
    ac->setObjectName(QStringLiteral("gelismis"));
    ac->setText(tr("Advanced"));
    ac->setCheckable(true);
    ac->setAutoRaise(true);
    ac->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    ac->setArrowType(Qt::RightArrow);
    b4.dikey->addWidget(ac);
    auto* icerik = new QWidget;
    icerik->setObjectName(QStringLiteral("gelismisIcerik"));
    auto* iv = new QVBoxLayout(icerik);
    iv->setContentsMargins(16, 0, 0, 0);
    // satir takes a pointer to the settings field, so one builder serves both files and yenile can
    // read either without knowing which it is.
    iv->addWidget(
        satir(QStringLiteral("oncelikListesi"), tr("Priority list file"),
              tr("A text file: one path per line, “== name” starts a group, “@file” includes a list next "
                 "to it. Added after the folders above."),
              &Ayarlar::oncelikListesi));
    iv->addWidget(
        satir(QStringLiteral("kurulumBetigi"), tr("Setup script"),
              Karsiliklar::metin(
                  tr("A script run on a new Mac after the files are back. Ombrel asks before running it.")),
              &Ayarlar::kurulumBetigi));
    icerik->setVisible(false);
    b4.dikey->addWidget(icerik);
    Form::bitir(b4);
    connect(ac, &QToolButton::toggled, this, [ac, icerik](bool acik) {
        ac->setArrowType(acik ? Qt::DownArrow : Qt::RightArrow);
        icerik->setVisible(acik);
    });
}

// Builds one file row and wires its buttons to the field alan points to. alan names a member, not
// an address in a certain object, so each click can apply it to a fresh copy of the settings.
QWidget* KurtarmaAyarlari::satir(const QString& ad, const QString& etiket, const QString& yardim,
                                 std::optional<QString> Ayarlar::*alan) {
    auto* kutu = new QWidget;
    kutu->setObjectName(QStringLiteral("satir_") + ad);
    auto* dikey = new QVBoxLayout(kutu);
    dikey->setContentsMargins(0, 0, 0, 0);
    dikey->setSpacing(4);
    auto* yatay = new QHBoxLayout;
    yatay->addWidget(new QLabel(etiket));
    auto* deger = new KisaltilmisEtiket;
    deger->setObjectName(QStringLiteral("deger_") + ad);
    deger->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* sec = new QPushButton(tr("Choose…"));
    sec->setObjectName(QStringLiteral("sec_") + ad);
    auto* kaldir = new QPushButton(tr("Remove"));
    kaldir->setObjectName(QStringLiteral("kaldir_") + ad);
    yatay->addWidget(deger, 1);
    yatay->addWidget(sec);
    yatay->addWidget(kaldir);
    dikey->addLayout(yatay);
    auto* yardimEtiketi = Form::ikincil(yardim, true, true);
    dikey->addWidget(yardimEtiketi);
    // The explicit this-> is needed: the local button named sec hides the method of that name.
    connect(sec, &QPushButton::clicked, this, [this, alan] { this->sec(alan); });
    connect(kaldir, &QPushButton::clicked, this, [this, alan] {
        Ayarlar a = model_.ayarlar();
        (a.*alan).reset();
        model_.ayarlarAta(a);
        model_.kaydet();
    });
    // Registers the row for yenile, which fills in the value and hides “Remove” while there is
    // none; a row left out would stay blank.
    gelismis_.push_back({alan, deger, kaldir});
    return kutu;
}

void KurtarmaAyarlari::showEvent(QShowEvent* olay) {
    QWidget::showEvent(olay);
    {
        // Loading the stored note writes nothing: the texts are then equal.
        const QSignalBlocker engel(not_);
        // Replaces the text only when it differs, since setPlainText would reset the cursor and
        // the undo history.
        if (not_->toPlainText() != model_.ayarlar().notMetni) not_->setPlainText(model_.ayarlar().notMetni);
    }
    // The search starts at the first showing and not in the constructor; once bulunan_ holds a
    // result, even an empty one, later showings reuse it.
    if (!bulunan_) aramayiBaslat();
}

void KurtarmaAyarlari::aramayiBaslat() {
    // Hiding and showing the tab during a search would otherwise start a second one, as bulunan_
    // is still unset.
    if (aramada_) return;
    aramada_ = true;
    // The callback clears the flag and stores the result before yenile, which chooses between busy
    // row and list by bulunan_.
    programAramasi_.baslat(ortam_.programBul, [this](std::vector<Program> sonuc) {
        aramada_ = false;
        bulunan_ = std::move(sonuc);
        yenile();
    });
}

// Empty until the search has ended. After that programSecili forms the list from the settings and
// the found programs; it is worked out anew on each call, so it follows every edit.
std::vector<Program> KurtarmaAyarlari::programlar() const {
    if (!bulunan_) return {};
    return ortam_.programSecili(model_.ayarlar(), bulunan_);
}

void KurtarmaAyarlari::sec(std::optional<QString> Ayarlar::*alan) {
    PanelIstegi p;
    p.klasor = false;
    const auto secilen = ortam_.panel(p);
    if (!secilen || secilen->isEmpty()) return;
    Ayarlar a = model_.ayarlar();
    a.*alan = secilen->first();
    model_.ayarlarAta(a);
    model_.kaydet();
}

void KurtarmaAyarlari::oncelikEkle() {
    PanelIstegi p;
    p.klasor = true;
    p.coklu = true;
    p.dugme = tr("Restore First");
    // The panel is pointed at the first backed-up folder because only folders inside the backed-up
    // ones are accepted.
    if (!model_.ayarlar().kaynaklar.isEmpty()) p.baslangic = model_.ayarlar().kaynaklar.first();
    const auto secilen = ortam_.panel(p);
    if (!secilen) return;
    Ayarlar a = model_.ayarlar();
    for (const QString& yol : *secilen) {
        if (a.oncelikKlasorler.contains(yol)) continue;
        // Each folder is judged alone. With “/home/a/Docs” backed up, choosing “/home/a/Docs/Work”
        // and “/home/a/Music” adds the first and shows a message for the second.
        if (yedeklenenIcinde(yol, a.kaynaklar)) {
            a.oncelikKlasorler << yol;
            continue;
        }
        UyariIstegi u;
        u.mesaj = tr("“%1” is not in a backed-up folder.").arg(QFileInfo(yol).fileName());
        u.bilgi = tr("Only folders that are backed up can come back first. Add it under Folders first.");
        u.dugmeler = {tr("OK")};
        ortam_.uyari(u);
    }
    model_.ayarlarAta(a);
    model_.kaydet();
}

void KurtarmaAyarlari::oncelikCikar() {
    if (!oncelikSecim_) return;
    Ayarlar a = model_.ayarlar();
    // The selection is dropped before the settings are stored, so a yenile run by the change
    // cannot select the removed path again; the list and the button follow below.
    a.oncelikKlasorler.removeAll(*oncelikSecim_);
    oncelikSecim_.reset();
    model_.ayarlarAta(a);
    model_.kaydet();
    oncelik_->secimAta(std::nullopt);
    oncelikCikar_->setEnabled(false);
}

void KurtarmaAyarlari::programEkle() {
    PanelIstegi p;
    p.klasor = false;
    p.coklu = true;
    p.baslangic = QStringLiteral("/usr/share/applications");
    p.filtreler = {tr("Applications (*.desktop)")};
    const auto secilen = ortam_.panel(p);
    if (!secilen) return;
    Ayarlar a = model_.ayarlar();
    const std::vector<Program> bulunan = bulunan_.value_or(std::vector<Program>{});
    for (const QString& yol : *secilen) {
        // An id is “app:” before the path, so “/usr/share/applications/x.desktop” becomes
        // “app:/usr/share/applications/x.desktop”. programCikar holds ids, while programEk holds
        // bare paths.
        const QString kimlik = QStringLiteral("app:") + yol;
        // Choosing a program removed earlier only cancels the removal. It needs no entry in
        // programEk, since programCikar records here only programs that were not added by hand.
        if (a.programCikar.contains(kimlik)) {
            a.programCikar.removeAll(kimlik);
            continue;
        }
        if (std::any_of(bulunan.begin(), bulunan.end(), [&](const Program& p) { return p.id == kimlik; }))
            continue;
        if (a.programEk.contains(yol)) continue;
        a.programEk << yol;
    }
    model_.ayarlarAta(a);
    model_.kaydet();
}

void KurtarmaAyarlari::programCikar() {
    if (!programSecim_) return;
    // Looks the selection up in the current list, because the id alone does not tell whether the
    // program was added by hand.
    const std::vector<Program> liste = programlar();
    const auto p =
        std::find_if(liste.begin(), liste.end(), [&](const Program& x) { return x.id == *programSecim_; });
    if (p == liste.end()) return;
    Ayarlar a = model_.ayarlar();
    // A program added by hand disappears with its path in programEk. A found one would still be in
    // the search result, so its id is remembered in programCikar instead, from where “Bring Back
    // Removed” can clear it.
    if (p->elle) {
        if (p->yol) a.programEk.removeAll(*p->yol);
    } else {
        a.programCikar << p->id;
    }
    model_.ayarlarAta(a);
    model_.kaydet();
    programSecim_.reset();
    programListesi_->secimAta(std::nullopt);
    programCikar_->setEnabled(false);
}

void KurtarmaAyarlari::yenile() {
    const Ayarlar& a = model_.ayarlar();
    // Rebuilds the rows when the folders changed or the widget's row count disagrees with them;
    // otherwise a save elsewhere, such as a keystroke in the note, leaves the rows alone.
    if (cizilenOncelik_ != a.oncelikKlasorler || oncelik_->satirSayisi() != a.oncelikKlasorler.size()) {
        cizilenOncelik_ = a.oncelikKlasorler;
        std::vector<CubukluListe::Oge> ogeler;
        for (const QString& yol : a.oncelikKlasorler)
            ogeler.push_back({yol, Form::dosyaSatiri(yol)});
        oncelik_->ogelerAta(std::move(ogeler));
    }
    oncelik_->secimAta(oncelikSecim_);
    oncelikCikar_->setEnabled(oncelikSecim_.has_value());
    programlariCiz();
    for (const GelismisSatir& s : gelismis_) {
        // Reads the field through the member pointer stored by satir; an unset field shows “None”
        // in the secondary style and has no “Remove”.
        const std::optional<QString>& deger = a.*s.alan;
        s.deger->metinAta(deger ? Form::evKisalt(*deger) : tr("None"));
        if (deger)
            Form::birincilYap(s.deger);
        else
            Form::ikincilYap(s.deger);
        s.kaldir->setVisible(deger.has_value());
    }
}

void KurtarmaAyarlari::programlariCiz() {
    const Ayarlar& a = model_.ayarlar();
    araniyorSatiri_->setVisible(!bulunan_);
    programAlani_->setVisible(bulunan_.has_value());
    // Without a result there is no number to show, and programlar would give an empty list, so the
    // title stays plain and the rows are not touched.
    if (!bulunan_) {
        programBolumu_->setTitle(tr("Programs"));
        return;
    }
    const std::vector<Program> liste = programlar();
    programBolumu_->setTitle(tr("Programs (%1)").arg(liste.size()));
    if (liste != cizilenProgramlar_ || programListesi_->satirSayisi() != static_cast<int>(liste.size())) {
        cizilenProgramlar_ = liste;
        std::vector<CubukluListe::Oge> ogeler;
        for (const Program& p : liste)
            ogeler.push_back({p.id, Form::ikonluSatir(ikon(p.yol), p.ad, p.kaynakAdi())});
        programListesi_->ogelerAta(std::move(ogeler));
    }
    programListesi_->secimAta(programSecim_);
    programCikar_->setEnabled(programSecim_.has_value());
    // Offered only while something has been removed: two ids in programCikar give “Bring Back
    // Removed (2)”, and none hides the button.
    geriGetir_->setVisible(!a.programCikar.isEmpty());
    geriGetir_->setText(tr("Bring Back Removed (%1)").arg(a.programCikar.size()));
}
