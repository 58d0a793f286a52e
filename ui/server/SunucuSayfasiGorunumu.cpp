/*
 * Builds one setup sheet and keeps it in step with a request object that outlives it. The
 * constructor runs the builder of the chosen page, puts the error line and the buttons below, then
 * connects the signals. The main button runs tamam(), which starts a request; the answers return
 * as signals that fill in the error, the fingerprint or the found backups, and sayfaBitti closes
 * the dialog. durumGuncelle() derives the button's label, its enabled state and the busy bar from
 * the current state. Widgets of one page stay null on the others, so the signal handlers test for
 * them first.
 */
#include "ui/server/SunucuSayfasiGorunumu.h"

#include "app/model/Model.h"
#include "app/model/SunucuIstekleri.h"
#include "ui/server/SunucuBicim.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Wrapping is on because the sheet has a fixed width: long text has to make it taller, not wider.
// The generated password's label switches it off again.
QLabel* metin(QWidget* ust, const QString& yazi, const char* ad) {
    auto* l = new QLabel(yazi, ust);
    l->setObjectName(QString::fromLatin1(ad));
    l->setWordWrap(true);
    return l;
}

// The colour comes from a palette role, not a fixed value, so it follows light and dark themes.
QLabel* ikincil(QWidget* ust, const QString& yazi, const char* ad) {
    QLabel* l = metin(ust, yazi, ad);
    l->setForegroundRole(QPalette::PlaceholderText);
    return l;
}

// Puts a secret on the clipboard marked as one: clipboard managers keep no history of it.
void gizliKopyala(const QString& gizli) {
    auto* veri = new QMimeData;
    veri->setText(gizli);
    veri->setData(QStringLiteral("x-kde-passwordManagerHint"), QByteArrayLiteral("secret"));
    // The clipboard takes ownership of the mime data, so it is not deleted here.
    QApplication::clipboard()->setMimeData(veri);
}

} // namespace

SunucuSayfasiGorunumu::SunucuSayfasiGorunumu(SunucuIstekleri& istekler, SunucuSayfasi sayfa,
                                             SunucuIslemleri islemler, QWidget* ust)
    : QDialog(ust), istekler_(istekler), model_(istekler.model()), sayfa_(sayfa),
      islemler_(SunucuIslemleri::tamamla(std::move(islemler))) {
    setObjectName(QStringLiteral("sunucuSayfasi_") + SunucuSayfalari::metin(sayfa));
    setWindowModality(Qt::WindowModal);
    setFixedWidth(520);
    const SunucuAyari s = model_.ayarlar().sunucu;

    auto* dikey = new QVBoxLayout(this);
    dikey->setSpacing(14);
    dikey->setContentsMargins(24, 24, 24, 24);
    // The page builders append only to this inner layout. The error line and the button row go
    // into the outer one afterwards and so stay below the page, even when rows are added to it
    // later.
    blok_ = new QVBoxLayout;
    blok_->setSpacing(14);
    dikey->addLayout(blok_);

    baslikKur(sayfa);

    // A page builder runs before the error line and the buttons exist, so nothing in it may
    // trigger durumGuncelle(), which uses tamam_ and donen_ without testing them.
    switch (sayfa) {
    case SunucuSayfasi::kimlik:
        kimlikKur(s);
        break;
    case SunucuSayfasi::anahtar:
        blok_->addWidget(
            metin(this, tr("The password of %1 is used once and not stored.").arg(s.adres), "sayfaMetni"));
        parolaAlaniKur(tr("Server password"));
        acikAnahtarKur();
        break;
    case SunucuSayfasi::yeni:
        yeniKur();
        break;
    case SunucuSayfasi::bagla:
        baglaKur();
        break;
    }

    hataEtiketi_ = metin(this, QString(), "sayfaHatasi");
    hataEtiketi_->setStyleSheet(QStringLiteral("color: #d73027;"));
    hataEtiketi_->hide();
    dikey->addWidget(hataEtiketi_);

    dugmelerKur(dikey);
    // QDialog answers Escape with reject(), which closes the sheet.
    connect(iptal_, &QPushButton::clicked, this, &QDialog::reject);
    // The click ends in the same tamam() that other code can call directly, which is why the
    // conditions are tested there again.
    connect(tamam_, &QPushButton::clicked, this, &SunucuSayfasiGorunumu::tamam);
    // The requests are started anew before this sheet listens to them, so signals sent during the
    // reset do not reach it.
    istekler_.sayfaBasla();
    connect(&istekler_, &SunucuIstekleri::calismaDegisti, this, &SunucuSayfasiGorunumu::durumGuncelle);
    connect(&istekler_, &SunucuIstekleri::hataDegisti, this, &SunucuSayfasiGorunumu::hataGoster);
    connect(&istekler_, &SunucuIstekleri::sunucuAnahtariDegisti, this, &SunucuSayfasiGorunumu::anahtarGoster);
    connect(&istekler_, &SunucuIstekleri::bulunanDegisti, this, &SunucuSayfasiGorunumu::bulunanGoster);
    // Success arrives here as accept(), while Cancel and Escape end in reject(), so the dialog's
    // result tells the two apart.
    connect(&istekler_, &SunucuIstekleri::sayfaBitti, this, &QDialog::accept);
    // The main button has no text until this first call. It also sets the initial enabled state:
    // an empty password field, for example, leaves Upload disabled.
    durumGuncelle();

    // Asked last, once the signals are connected and the buttons exist, so the answer finds a
    // sheet ready to show it.
    if (sayfa == SunucuSayfasi::kimlik) istekler_.sunucuAnahtariSor();
}

// The sheet's icon and title.
void SunucuSayfasiGorunumu::baslikKur(SunucuSayfasi sayfa) {
    struct Baslik {
        const char* metin;
        const char* simge;
    };
    // The rows are indexed by the value of the enum, so they must keep the order of SunucuSayfasi:
    // yeni is 2 and picks "Create New Repository". A sheet added or moved there needs the same
    // change here.
    const Baslik basliklar[] = {{"Check the Server", "checkmark.seal"},
                                {"Upload Key to Server", "key"},
                                {"Create New Repository", "externaldrive.badge.plus"},
                                {"Connect to Existing Repository", "link"}};
    const Baslik& b = basliklar[int(sayfa)];
    auto* baslikSatiri = new QHBoxLayout;
    auto* simge = new QLabel(this);
    simge->setObjectName(QStringLiteral("sayfaSimgesi"));
    simge->setPixmap(SunucuBicim::simge(QString::fromLatin1(b.simge), simge).pixmap(24, 24));
    QLabel* baslik = metin(this, tr(b.metin), "sayfaBasligi");
    QFont bf = baslik->font();
    bf.setPointSizeF(bf.pointSizeF() * 1.5);
    bf.setWeight(QFont::DemiBold);
    baslik->setFont(bf);
    baslikSatiri->addWidget(simge);
    baslikSatiri->addWidget(baslik, 1);
    blok_->addLayout(baslikSatiri);
}

// A labelled password field in the page block; its edits update the buttons.
void SunucuSayfasiGorunumu::parolaAlaniKur(const QString& etiket) {
    auto* satir = new QHBoxLayout;
    auto* l = new QLabel(etiket, this);
    parola_ = new QLineEdit(this);
    parola_->setObjectName(QStringLiteral("parolaAlani"));
    parola_->setEchoMode(QLineEdit::Password);
    parola_->setAccessibleName(etiket);
    l->setBuddy(parola_);
    satir->addWidget(l);
    satir->addWidget(parola_, 1);
    blok_->addLayout(satir);
    // The main button depends on whether this field is empty, so each edit has to re-evaluate it.
    // The upload and the connect page share this one field pointer, which is null on the other
    // two.
    connect(parola_, &QLineEdit::textChanged, this, &SunucuSayfasiGorunumu::durumGuncelle);
}

// The server's identity: what is remembered, and the fingerprint once read.
void SunucuSayfasiGorunumu::kimlikKur(const SunucuAyari& s) {
    const QFont sabit = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    blok_->addWidget(
        metin(this,
              tr("Ombrel remembers the server's identity. If it ever changes, backups stop until "
                 "you check it again."),
              "sayfaMetni"));
    // Filled by anahtarGoster() once the server has answered. Until then it stays hidden, and the
    // main button stays disabled because there is no key to trust.
    bilgiEtiketi_ = metin(this, QString(), "parmakIzi");
    bilgiEtiketi_->setFont(sabit);
    bilgiEtiketi_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    bilgiEtiketi_->hide();
    // A changed identity: what was trusted, what the server shows now, and why that matters. Trusting
    // it takes a tick of its own; Return only cancels.
    degisiklikKutusu_ = new QWidget(this);
    degisiklikKutusu_->setObjectName(QStringLiteral("kimlikDegisti"));
    auto* dk = new QVBoxLayout(degisiklikKutusu_);
    dk->setContentsMargins(0, 0, 0, 0);
    dk->setSpacing(6);
    QLabel* uyari = metin(degisiklikKutusu_, tr("The server's identity has changed since you trusted it."),
                          "kimlikDegistiBaslik");
    uyari->setStyleSheet(QStringLiteral("color: #d73027; font-weight: 600;"));
    dk->addWidget(uyari);
    dk->addWidget(metin(degisiklikKutusu_,
                        tr("An unexpected change may mean that someone is between this computer and the "
                           "server, reading or changing what it sends. Do not trust the new identity unless "
                           "you know why it changed."),
                        "kimlikUyarisi"));
    dk->addWidget(ikincil(degisiklikKutusu_, tr("Trusted until now:"), "oncekiBaslik"));
    oncekiIz_ = metin(degisiklikKutusu_, QString(), "oncekiParmakIzi");
    oncekiIz_->setFont(sabit);
    oncekiIz_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    dk->addWidget(oncekiIz_);
    dk->addWidget(ikincil(degisiklikKutusu_, tr("The server shows now:"), "yeniBaslik"));
    blok_->addWidget(degisiklikKutusu_);
    degisiklikKutusu_->hide();
    // Placed after the box so that, for a changed identity, the new fingerprint stands directly
    // under "The server shows now:". On a first contact the box is hidden and the fingerprint
    // appears alone.
    blok_->addWidget(bilgiEtiketi_);
    degisiklikOnayi_ = new QCheckBox(tr("I checked the new fingerprint and trust it"), this);
    degisiklikOnayi_->setObjectName(QStringLiteral("degisiklikOnayi"));
    degisiklikOnayi_->hide();
    blok_->addWidget(degisiklikOnayi_);
    // The tick is part of the rule in tamamKapali(), so toggling it must refresh the main button.
    connect(degisiklikOnayi_, &QCheckBox::toggled, this, &SunucuSayfasiGorunumu::durumGuncelle);
    if (s.storageBox())
        blok_->addWidget(ikincil(
            this, tr("For a Hetzner Storage Box the fingerprints are listed in the Hetzner documentation."),
            "storageBoxNotu"));
}

// The public key itself, for an account that takes no key this way (SFTP only, no password): the
// user can copy it into the provider's settings or the account's ~/.ssh/authorized_keys.
void SunucuSayfasiGorunumu::acikAnahtarKur() {
    blok_->addWidget(ikincil(this,
                             tr("If the upload is refused, add this public key to the account's "
                                "~/.ssh/authorized_keys another way:"),
                             "acikAnahtarAciklama"));
    auto* satir = new QHBoxLayout;
    // A key line has no blank to break at: a read-only text box wraps it anywhere, and what is
    // selected in it copies as it stands.
    auto* anahtar = new QPlainTextEdit(this);
    anahtar->setObjectName(QStringLiteral("acikAnahtar"));
    anahtar->setReadOnly(true);
    anahtar->setWordWrapMode(QTextOption::WrapAnywhere);
    anahtar->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Room for three lines of the fixed font plus 12 pixels for frame and margins: a line spacing
    // of 17 gives 63. Longer keys scroll inside the box.
    anahtar->setFixedHeight(anahtar->fontMetrics().lineSpacing() * 3 + 12);
    anahtar->setAccessibleName(tr("Public key"));
    auto* kopyala = new QPushButton(tr("Copy"), this);
    kopyala->setObjectName(QStringLiteral("acikAnahtariKopyala"));
    // Without this, a focused Copy button in a dialog would become the default one and Return
    // would copy instead of running the main button.
    kopyala->setAutoDefault(false);
    kopyala->setEnabled(false);
    connect(kopyala, &QPushButton::clicked, this, [this] {
        // The key is read at the time of the click and may be absent. It is public, so it is
        // copied as plain text without the secret's mark.
        if (const auto& a = istekler_.acikAnahtar()) QApplication::clipboard()->setText(*a);
    });
    satir->addWidget(anahtar, 1);
    satir->addWidget(kopyala, 0, Qt::AlignTop);
    blok_->addLayout(satir);
    // Runs on each change of the key, including its loss: without a value the box is emptied and
    // Copy is disabled again.
    connect(&istekler_, &SunucuIstekleri::acikAnahtarDegisti, this, [this, anahtar, kopyala] {
        const auto& a = istekler_.acikAnahtar();
        anahtar->setPlainText(a.value_or(QString()));
        kopyala->setEnabled(a.has_value());
        boyutla();
    });
    // Requested only after the connection above, so that an answer cannot be missed.
    istekler_.acikAnahtarSor();
}

// A new repository: its generated password, copied only through gizliKopyala.
void SunucuSayfasiGorunumu::yeniKur() {
    const QFont sabit = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    blok_->addWidget(metin(this,
                           tr("The backup on the server is encrypted with this password. Write it down or "
                              "keep it in a password manager: if this computer is lost, only this password "
                              "opens the backup."),
                           "sayfaMetni"));
    // Generated once for the sheet and kept in uretilen_. The label, both ways of copying and the
    // request in tamam() use this same value, so what the user writes down is what the repository
    // is created with.
    uretilen_ = SunucuIstekleri::yeniParola();
    auto* satir = new QHBoxLayout;
    QLabel* p = metin(this, uretilen_, "uretilenParola");
    // The password must stay on one line: a break inside it could be misread as a character when
    // it is written down.
    p->setWordWrap(false);
    QFont pf = sabit;
    pf.setPointSizeF(pf.pointSizeF() * 1.2);
    p->setFont(pf);
    // A selectable label copies its text (and, on X11, its selection) without the secret's
    // mark; every copy of the password goes through gizliKopyala instead: the button, the
    // label's menu and the copy keys.
    p->setTextInteractionFlags(Qt::NoTextInteraction);
    // With this policy the label's menu consists of the actions added to it, here the one Copy
    // action.
    p->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* kopyalaEylemi = new QAction(tr("Copy"), p);
    kopyalaEylemi->setObjectName(QStringLiteral("parolayiKopyala"));
    kopyalaEylemi->setShortcut(QKeySequence::Copy);
    kopyalaEylemi->setShortcutContext(Qt::WindowShortcut);
    p->addAction(kopyalaEylemi);
    // The action is added to the dialog as well, so that the copy keys work wherever the focus is
    // in the window, not only on the label, which takes none.
    addAction(kopyalaEylemi);
    connect(kopyalaEylemi, &QAction::triggered, this, [this] { gizliKopyala(uretilen_); });
    auto* kopyala = new QPushButton(tr("Copy"), this);
    kopyala->setObjectName(QStringLiteral("kopyala"));
    kopyala->setAutoDefault(false);
    connect(kopyala, &QPushButton::clicked, this, [this] { gizliKopyala(uretilen_); });
    satir->addWidget(p);
    satir->addStretch();
    satir->addWidget(kopyala);
    blok_->addLayout(satir);
}

// An existing repository: its password, then what was found in it and under which name to go on.
void SunucuSayfasiGorunumu::baglaKur() {
    blok_->addWidget(metin(this,
                           tr("Use a repository that another computer or another program already backs up "
                              "to. Data that is already there is not uploaded again."),
                           "sayfaMetni"));
    parolaAlaniKur(tr("Repository password"));
    bulunanKutusu_ = new QWidget(this);
    bulunanKutusu_->setObjectName(QStringLiteral("bulunan"));
    auto* bk = new QVBoxLayout(bulunanKutusu_);
    bk->setContentsMargins(0, 0, 0, 0);
    bk->setSpacing(6);
    bulunanSayisi_ = metin(bulunanKutusu_, QString(), "bulunanSayisi");
    QFont kf = bulunanSayisi_->font();
    kf.setBold(true);
    bulunanSayisi_->setFont(kf);
    bk->addWidget(bulunanSayisi_);
    bulunanSatirlari_ = new QVBoxLayout;
    bulunanSatirlari_->setSpacing(2);
    bk->addLayout(bulunanSatirlari_);
    // Both radio buttons have the same parent, which makes them exclusive: checking one unchecks
    // the other.
    kendiAdi_ = new QRadioButton(bulunanKutusu_);
    kendiAdi_->setObjectName(QStringLiteral("hostKendi"));
    baskaAdi_ = new QRadioButton(bulunanKutusu_);
    baskaAdi_->setObjectName(QStringLiteral("hostBaska"));
    // Keeping the own name is the default. It is set before the connection below because toggled
    // would otherwise call durumGuncelle() while the buttons it uses do not exist yet.
    kendiAdi_->setChecked(true);
    bk->addWidget(kendiAdi_);
    bk->addWidget(baskaAdi_);
    devam_ = metin(bulunanKutusu_, QString(), "devamSatiri");
    bk->addWidget(devam_);
    // One connection is enough for the pair: choosing either button toggles this one too, and the
    // line naming the host is then rewritten.
    connect(kendiAdi_, &QRadioButton::toggled, this, &SunucuSayfasiGorunumu::durumGuncelle);
    bulunanKutusu_->hide();
    blok_->addWidget(bulunanKutusu_);
}

// Cancel, the busy bar and the main button.
void SunucuSayfasiGorunumu::dugmelerKur(QVBoxLayout* dikey) {
    auto* dugmeler = new QHBoxLayout;
    iptal_ = new QPushButton(tr("Cancel"), this);
    iptal_->setObjectName(QStringLiteral("iptal"));
    iptal_->setAutoDefault(false);
    donen_ = new QProgressBar(this);
    donen_->setObjectName(QStringLiteral("sayfaCalisiyor"));
    // A range from 0 to 0 makes the bar a moving busy indicator without a percentage.
    donen_->setRange(0, 0);
    donen_->setTextVisible(false);
    donen_->setFixedWidth(48);
    donen_->hide();
    tamam_ = new QPushButton(this);
    tamam_->setObjectName(QStringLiteral("tamam"));
    // Return runs the main button on a new sheet; anahtarGoster() moves this role to Cancel when
    // the server's identity has changed.
    tamam_->setDefault(true);
    dugmeler->addWidget(iptal_);
    dugmeler->addStretch();
    dugmeler->addWidget(donen_);
    dugmeler->addWidget(tamam_);
    dikey->addLayout(dugmeler);
}

SunucuSayfasiGorunumu::~SunucuSayfasiGorunumu() {
    // The typed password does not outlive the sheet in its widget.
    if (parola_) parola_->clear();
}

// Depends on the state of the requests as well as on the page, so it has to be read again after
// each answer. The connect page goes from "Connect" to "Use This Repository" once backups were
// looked up, even if the list is empty.
QString SunucuSayfasiGorunumu::tamamAdi() const {
    switch (sayfa_) {
    case SunucuSayfasi::kimlik:
        return istekler_.oncekiAnahtar() ? tr("Trust the New Identity") : tr("Trust This Server");
    case SunucuSayfasi::anahtar:
        return tr("Upload");
    case SunucuSayfasi::yeni:
        return tr("Create");
    case SunucuSayfasi::bagla:
        break;
    }
    return istekler_.bulunan() ? tr("Use This Repository") : tr("Connect");
}

// Covers only the page's own condition; a running request is tested separately by the callers. The
// new-repository page has nothing to fill in and is never held back.
bool SunucuSayfasiGorunumu::tamamKapali() const {
    switch (sayfa_) {
    case SunucuSayfasi::kimlik:
        // Without a key there is nothing to trust. A key alone is enough on first contact; if an
        // earlier key exists too, the tick is required, and a missing checkbox counts as not
        // ticked.
        return !istekler_.sunucuAnahtari() ||
               (istekler_.oncekiAnahtar() && !(degisiklikOnayi_ && degisiklikOnayi_->isChecked()));
    case SunucuSayfasi::yeni:
        return false;
    case SunucuSayfasi::anahtar:
    case SunucuSayfasi::bagla:
        break;
    }
    // Only the upload and the connect page get here, and both have created parola_. On the others
    // it is null.
    return parola_->text().isEmpty();
}

// Also called when the error is withdrawn: the text is then emptied and the line hidden, so an old
// failure does not stay visible.
void SunucuSayfasiGorunumu::hataGoster() {
    const std::optional<QString>& hata = istekler_.hata();
    hataEtiketi_->setText(hata.value_or(QString()));
    hataEtiketi_->setVisible(hata.has_value());
    boyutla();
}

void SunucuSayfasiGorunumu::anahtarGoster() {
    // The signal is connected on all four pages, but only the identity page has this label.
    if (!bilgiEtiketi_) return;
    const auto& k = istekler_.sunucuAnahtari();
    bilgiEtiketi_->setText(k ? k->parmakIzi : QString());
    bilgiEtiketi_->setVisible(k.has_value());
    const auto& onceki = istekler_.oncekiAnahtar();
    if (degisiklikKutusu_) {
        oncekiIz_->setText(onceki ? onceki->parmakIzi : QString());
        degisiklikKutusu_->setVisible(onceki.has_value());
        degisiklikOnayi_->setVisible(onceki.has_value());
        // The tick applied to the fingerprint shown before. Clearing it on each new answer means
        // that a different key needs its own consent.
        degisiklikOnayi_->setChecked(false);
        // Return cancels; the new identity is trusted only by its own click after the tick.
        tamam_->setDefault(!onceki);
        // The automatic default is switched along with the default. Otherwise the main button
        // would become the default again as soon as it got the focus, and Return would trust the
        // changed identity.
        tamam_->setAutoDefault(!onceki);
        iptal_->setDefault(onceki.has_value());
        iptal_->setAutoDefault(onceki.has_value());
    }
    durumGuncelle();
}

void SunucuSayfasiGorunumu::boyutla() {
    // The width stays 520; the height follows what the sheet shows now, once the layout has
    // taken in the change.
    QMetaObject::invokeMethod(
        this,
        [this] {
            const int h = heightForWidth(520);
            // heightForWidth() gives -1 when the layout's height does not depend on its width; the
            // size hint is used then.
            resize(520, h > 0 ? h : sizeHint().height());
        },
        Qt::QueuedConnection);
}

void SunucuSayfasiGorunumu::durumGuncelle() {
    boyutla();
    tamam_->setText(tamamAdi());
    // Disabled while a request runs, so that a second click cannot start another one; the busy bar
    // shows over the same period.
    tamam_->setEnabled(!istekler_.calisiyor() && !tamamKapali());
    donen_->setVisible(istekler_.calisiyor());
    if (devam_)
        devam_->setText(
            tr("Ombrel continues as “%1”. If another program also writes to this repository, turn it off.")
                .arg(devamAdi()));
}

// The text under the radio buttons uses this name, and tamam() applies the same condition when it
// passes the host on, so the two must change together.
QString SunucuSayfasiGorunumu::devamAdi() const {
    if (baskaHost_ && baskaAdi_->isChecked()) return *baskaHost_;
    return model_.ayarlar().sunucu.hostAdi();
}

void SunucuSayfasiGorunumu::bulunanGoster() {
    if (!istekler_.bulunan() || !bulunanKutusu_) return;
    const QList<Snapshot>& liste = *istekler_.bulunan();
    bulunanSayisi_->setText(tr("%1 backups found.").arg(liste.size()));
    // The last four entries are shown, starting from the end of the list: of 10 backups the
    // indices 9 to 6. With 2 backups the start would be -2, so it is held at 0 and both appear.
    const qsizetype ilk = std::max<qsizetype>(0, liste.size() - 4);
    for (qsizetype i = liste.size() - 1; i >= ilk; --i) {
        const Snapshot& sn = liste[i];
        QLabel* l = ikincil(
            bulunanKutusu_,
            SunucuBicim::snapshotZamani(sn.time) + QStringLiteral(" · ") + sn.hostname +
                QStringLiteral(" · ") +
                SunucuBicim::etiketler(sn.tags.value_or(QStringList()), true).join(QStringLiteral(", ")),
            "bulunanSatiri");
        bulunanSatirlari_->addWidget(l);
    }
    // Connecting never takes another computer's name unasked: the user chooses.
    const QString bizim = model_.ayarlar().sunucu.hostAdi();
    baskaHost_ = SunucuIstekleri::digerHost(liste, bizim);
    // Without another host there is nothing to choose: both buttons are hidden, the own name stays
    // checked, and tamam() passes no host.
    kendiAdi_->setVisible(baskaHost_.has_value());
    baskaAdi_->setVisible(baskaHost_.has_value());
    if (baskaHost_) {
        kendiAdi_->setText(tr("Back up as “%1”, beside the backups of “%2”").arg(bizim, *baskaHost_));
        baskaAdi_->setText(tr("Continue the backups of “%1”: this computer replaces it").arg(*baskaHost_));
    }
    bulunanKutusu_->show();
    // The found list belongs to the password of the first step; it is not checked again.
    parola_->setReadOnly(true);
    durumGuncelle();
}

void SunucuSayfasiGorunumu::tamam() {
    // The same test as for the enabled state, repeated because this method is public and can be
    // called without the button.
    if (istekler_.calisiyor() || tamamKapali()) return;
    switch (sayfa_) {
    case SunucuSayfasi::kimlik:
        istekler_.sunucuyuOnayla();
        return;
    case SunucuSayfasi::anahtar:
        istekler_.anahtarYukle(parola_->text(), islemler_.anahtarYukle);
        return;
    case SunucuSayfasi::yeni:
        istekler_.depoOlustur(uretilen_);
        return;
    case SunucuSayfasi::bagla:
        break;
    }
    // The connect page uses the button twice: the first click looks for backups with the typed
    // password, the second takes the repository. The second passes a host only if the user chose
    // to continue another computer's backups; no host means keeping the own name.
    if (!istekler_.bulunan())
        istekler_.depoBul(parola_->text());
    else
        istekler_.depoyuKullan(baskaHost_ && baskaAdi_->isChecked() ? baskaHost_ : std::nullopt);
}
