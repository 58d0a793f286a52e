/*
 * Builds the settings page section by section and keeps its rows in step with two sources: the
 * model's settings and permissions, which yenile draws straight from memory, and slower questions
 * about volumes and the agent, which run on workers and whose answers are drawn when they arrive.
 * A user's action goes to the model or to a function in ortam_. The volume listing and the agent
 * query each keep a pair of flags, one for a run under way and one for a repeat asked for
 * meanwhile, so requests merge instead of piling up. The widgets must exist before any of these
 * paths runs.
 */
#include "ui/settings/GenelAyarlar.h"

#include "app/model/Model.h"
#include "core/Bayt.h"
#include "core/UygulamaBilgisi.h"
#include "platform/Karsiliklar.h"
#include "ui/settings/Form.h"
#include "ui/settings/ImajOlustur.h"

#include <QCoreApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <tuple>
#include <utility>

namespace {

// A row's content that is one of several widgets, only the current one shown.
QWidget* yigin(std::initializer_list<QWidget*> parcalar, const QString& ad) {
    // Made without a parent: the form row it is added to takes it over, and the layout below does
    // the same for the parts. Their visibility is set later, by yenile and ajanCiz.
    auto* kutu = new QWidget;
    kutu->setObjectName(ad);
    auto* yatay = new QHBoxLayout(kutu);
    yatay->setContentsMargins(0, 0, 0, 0);
    for (QWidget* p : parcalar)
        yatay->addWidget(p);
    // The stretch takes the spare width, so whichever part is shown stays at the leading edge at
    // its own size.
    yatay->addStretch();
    return kutu;
}

QPushButton* dugme(const QString& metin, const QString& ad) {
    auto* d = new QPushButton(metin);
    d->setObjectName(ad);
    return d;
}

} // namespace

GenelAyarlar::GenelAyarlar(Model& m, AyarlarOrtami o, QWidget* ust)
    : QWidget(ust), model_(m), ortam_(std::move(o)) {
    setObjectName(QStringLiteral("genelAyarlar"));
    auto* dis = new QVBoxLayout(this);
    dis->setContentsMargins(0, 0, 0, 0);
    // Set by Form::sayfa through its last argument; the sections below append to it, so their
    // order of building is their order on the page.
    QVBoxLayout* sutun = nullptr;
    dis->addWidget(Form::sayfa(this, QStringLiteral("genelSayfasi"), &sutun));

    // The sections: the backup disk, ejecting, permissions, about this copy.
    diskBolumuKur(sutun);
    cikarBolumuKur(sutun);
    izinBolumuKur(sutun);
    hakkindaBolumuKur(sutun);
    sutun->addStretch();

    // Each of these changes is drawn from the model's values by the same full redraw. The agent's
    // state is not among those values, so a permission change also asks for it separately through
    // ajanCiz.
    connect(&model_, &Model::ayarlarDegisti, this, &GenelAyarlar::yenile);
    connect(&model_, &Model::izinDegisti, this, &GenelAyarlar::yenile);
    connect(&model_, &Model::acilisDegisti, this, &GenelAyarlar::yenile);
    connect(&model_, &Model::acilisIzinliDegisti, this, &GenelAyarlar::yenile);
    connect(&model_, &Model::izinDegisti, this, &GenelAyarlar::ajanCiz);
    // The watcher's callback checks this pointer, so a mount change reported after the tab is
    // destroyed does nothing.
    QPointer<GenelAyarlar> bu(this);
    ortam_.baglamaIzle(this, [bu] {
        if (bu) bu->birimleriYenile();
    });
    // The first drawing of the settings comes with the listing's answer, which calls yenile; the
    // constructor does not call it directly.
    birimleriYenile();
    ajanCiz();
}

// The backup disk and its encrypted backup.
void GenelAyarlar::diskBolumuKur(QVBoxLayout* sutun) {
    Form::Kisim b1 =
        Form::kisim(sutun, QStringLiteral("diskBolumu"), tr("Backup Disk"),
                    tr("Only an encrypted folder is created on the disk; the disk itself is not erased or "
                       "reformatted. Other files on it (for example a Ventoy boot disk) stay as they are."));
    disk_ = new QComboBox;
    disk_->setObjectName(QStringLiteral("diskSecici"));
    disk_->setAccessibleName(tr("Backup disk"));
    // Together with the minimum of 20 characters this sizes the box independently of its entries,
    // so a long volume name does not widen the form.
    disk_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    disk_->setMinimumContentsLength(20);
    b1.satirlar->addRow(tr("Backup disk"), disk_);
    imajIpucu_ = Form::ikincil(tr("Connect and choose a disk"));
    imajIpucu_->setObjectName(QStringLiteral("imajIpucu"));
    imajBulundu_ =
        Form::yesil(tr("Found on this disk"), QStringLiteral("lock.fill"), QStringLiteral("imajBulundu"));
    imajDugmesi_ = dugme(tr("Create Encrypted Backup…"), QStringLiteral("imajOlusturDugmesi"));
    b1.satirlar->addRow(tr("Encrypted backup"),
                        yigin({imajIpucu_, imajBulundu_, imajDugmesi_}, QStringLiteral("imajSatiri")));
    Form::bitir(b1);
    // The activated signal comes from a user's choice, not from setCurrentIndex, so the redraw in
    // yenile does not save the settings again.
    connect(disk_, &QComboBox::activated, this, &GenelAyarlar::diskSecildi);
    connect(imajDugmesi_, &QPushButton::clicked, this, &GenelAyarlar::sayfayiAc);
}

// Ejecting after the backup.
void GenelAyarlar::cikarBolumuKur(QVBoxLayout* sutun) {
    Form::Kisim b2 = Form::kisim(sutun, QStringLiteral("cikarBolumu"), QString(), QString());
    cikar_ = new QCheckBox(tr("Eject the disk when the backup is done"));
    cikar_->setObjectName(QStringLiteral("otomatikCikar"));
    b2.satirlar->addRow(cikar_);
    Form::bitir(b2);
    connect(cikar_, &QCheckBox::clicked, this, [this](bool acik) {
        // A copy of the current settings is changed in one field and handed back whole, so the
        // other settings keep their values; it is assigned before kaydet so that the new value is
        // what gets saved.
        Ayarlar a = model_.ayarlar();
        a.otomatikCikar = acik;
        model_.ayarlarAta(a);
        model_.kaydet();
    });
}

// The permissions, the background agent and the login item.
void GenelAyarlar::izinBolumuKur(QVBoxLayout* sutun) {
    Form::Kisim b3 =
        Form::kisim(sutun, QStringLiteral("izinBolumu"), tr("Permissions"),
                    tr("At login Ombrel starts hidden: no window and no task bar entry, only its icon "
                       "in the tray. Click the icon to open Ombrel; when you close the window, it goes "
                       "back to the tray."));
    tamDiskAcik_ =
        Form::yesil(tr("On"), QStringLiteral("checkmark.circle.fill"), QStringLiteral("tamDiskAcik"));
    tamDiskDugmesi_ = dugme(tr("Open Settings"), QStringLiteral("tamDiskDugmesi"));
    b3.satirlar->addRow(tr("Full Disk Access"),
                        yigin({tamDiskAcik_, tamDiskDugmesi_}, QStringLiteral("tamDiskSatiri")));
    bildirimAcik_ =
        Form::yesil(tr("On"), QStringLiteral("checkmark.circle.fill"), QStringLiteral("bildirimAcik"));
    bildirimDugmesi_ = dugme(tr("Allow"), QStringLiteral("bildirimDugmesi"));
    bildirimYok_ = Form::ikincil(
        tr("No notification service is running: Ombrel shows its messages in its window"), false, true);
    bildirimYok_->setObjectName(QStringLiteral("bildirimYok"));
    // Wide enough for the sentence in two lines: a wrapping label asks only for a narrow column.
    bildirimYok_->setMinimumWidth(bildirimYok_->fontMetrics().horizontalAdvance(bildirimYok_->text()) / 2 +
                                  24);
    b3.satirlar->addRow(tr("Notifications"), yigin({bildirimAcik_, bildirimDugmesi_, bildirimYok_},
                                                   QStringLiteral("bildirimSatiri")));
    // Worded by what starts the runs here once the service manager has answered (ajanCiz).
    ajanAktif_ = Form::yesil(tr("Active: asks each time the disk is mounted"),
                             QStringLiteral("checkmark.circle.fill"), QStringLiteral("ajanAktif"));
    ajanOnay_ = dugme(tr("Allow in Startup Applications…"), QStringLiteral("ajanOnayDugmesi"));
    ajanEtkinlestir_ = dugme(tr("Activate"), QStringLiteral("ajanEtkinlestir"));
    // Shown once the service manager has answered.
    for (QWidget* w : {ajanAktif_, static_cast<QWidget*>(ajanOnay_), static_cast<QWidget*>(ajanEtkinlestir_)})
        w->setVisible(false);
    b3.satirlar->addRow(tr("Background agent"),
                        yigin({ajanAktif_, ajanOnay_, ajanEtkinlestir_}, QStringLiteral("ajanSatiri")));
    acilis_ = new QCheckBox(tr("Open at login (recommended)"));
    acilis_->setObjectName(QStringLiteral("acilis"));
    b3.satirlar->addRow(acilis_);
    acilisOnayEtiketi_ = new QLabel(tr("Turned off in Startup Applications"));
    acilisOnayEtiketi_->setObjectName(QStringLiteral("acilisOnayEtiketi"));
    acilisOnay_ = dugme(tr("Allow in Startup Applications…"), QStringLiteral("acilisOnayDugmesi"));
    // The label is kept as a member because the row has two separate widgets: yenile shows and
    // hides both, or one would remain without the other.
    b3.satirlar->addRow(acilisOnayEtiketi_, acilisOnay_);
    Form::bitir(b3);
    connect(tamDiskDugmesi_, &QPushButton::clicked, this, [this] { ortam_.tamDiskAyari(); });
    connect(bildirimDugmesi_, &QPushButton::clicked, this, [this] {
        // The answer to the permission request may come after this tab is gone, so the callback
        // captures the application pointer and a copy of the function, and nothing of the tab.
        QPointer<QObject> uygulama(QCoreApplication::instance());
        auto ayar = ortam_.bildirimAyari;
        ortam_.bildirimIste([uygulama, ayar](bool verildi) {
            // Granted: the row turns to "On" at the model's next measurement.
            if (verildi || !uygulama) return;
            // Queued on the application object, the settings open from its event loop rather than
            // inside the callback, and on its thread whichever thread the answer came on.
            QMetaObject::invokeMethod(
                uygulama, [ayar] { ayar(); }, Qt::QueuedConnection);
        });
    });
    connect(ajanOnay_, &QPushButton::clicked, this, [this] { ortam_.arkaPlanAyari(); });
    connect(ajanEtkinlestir_, &QPushButton::clicked, this, [this] {
        // Disabled until the answer arrives, so a second click cannot start another installation.
        // Success and failure both enable it again and ask for the agent's real state, instead of
        // assuming that the installation worked.
        ajanEtkinlestir_->setEnabled(false);
        arka_.baslat(ortam_.ajaniKur, [this](const std::optional<QString>& hata) {
            if (hata) model_.mesajAta(*hata);
            ajanEtkinlestir_->setEnabled(true);
            ajanCiz();
        });
    });
    connect(acilis_, &QCheckBox::clicked, this, [this](bool acik) { model_.acilisAyarla(acik); });
    connect(acilisOnay_, &QPushButton::clicked, this, [this] { ortam_.arkaPlanAyari(); });
}

// About this copy: its version, its data, the uninstall.
void GenelAyarlar::hakkindaBolumuKur(QVBoxLayout* sutun) {
    Form::Kisim b4 = Form::kisim(sutun, QStringLiteral("hakkindaBolumu"), QString(),
                                 tr("Uninstalling keeps your backups on the disk."));
    auto* surum = new QLabel(UygulamaBilgisi::tam());
    surum->setObjectName(QStringLiteral("surum"));
    surum->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    b4.satirlar->addRow(tr("Version"), surum);
    veri_ = dugme(Form::evKisalt(ortam_.durumKlasoru()), QStringLiteral("veriDugmesi"));
    // Flat and styled as a link, it still is a push button, so it keeps the keyboard focus and the
    // clicked signal.
    veri_->setFlat(true);
    veri_->setCursor(Qt::PointingHandCursor);
    veri_->setStyleSheet(QStringLiteral("QPushButton { color: palette(link); text-decoration: underline; "
                                        "border: none; text-align: left; padding: 0; }"));
    b4.satirlar->addRow(tr("Data"), veri_);
    kaldir_ = dugme(tr("Uninstall Dravik Ombrel…"), QStringLiteral("kaldirDugmesi"));
    b4.satirlar->addRow(tr("Uninstall"), yigin({kaldir_}, QStringLiteral("kaldirSatiri")));
    Form::bitir(b4);
    // The folder is asked for again at the click, since the button's text is a shortened form for
    // display and not a path to open.
    connect(veri_, &QPushButton::clicked, this, [this] { ortam_.klasorAc(ortam_.durumKlasoru()); });
    connect(kaldir_, &QPushButton::clicked, this, &GenelAyarlar::kaldirmayiSor);
}

QString GenelAyarlar::birimMetni(const Birim& b) {
    // The three values go into one arg call, which replaces all the markers in a single pass: a
    // volume named "Disk %2" keeps its name, where chained calls would put the free space into it.
    return tr("%1 (%2 free of %3)").arg(b.ad, Bayt::metin(b.bos), Bayt::metin(b.kapasite));
}

// Volumes can change, and login items or the agent can be switched elsewhere, while the tab is
// hidden, so each showing measures all three again. Requests that meet a run still going from the
// constructor are merged by the flags.
void GenelAyarlar::showEvent(QShowEvent* olay) {
    QWidget::showEvent(olay);
    birimleriYenile();
    model_.acilisOlc();
    ajanCiz();
}

void GenelAyarlar::birimleriYenile() {
    // Listing runs blkid and asks each volume for its free space, which can take seconds on a
    // busy machine: never on the window's thread.
    if (birimlerOkunuyor_) {
        // A flag, not a count: three mount changes during one listing lead to one further listing,
        // which sees the result of all three.
        birimTekrar_ = true;
        return;
    }
    birimlerOkunuyor_ = true;
    struct Okunan {
        std::vector<Birim> birimler;
        QSet<QString> imajli;
        QString imajAdi;
    };
    // The worker gets copies of the two functions and of the image name, so it reads neither the
    // model nor this widget while the window's thread may be changing them.
    birimIsi_.baslat(
        [birimler = ortam_.birimler, varMi = ortam_.varMi, imajAdi = model_.ayarlar().imajAdi] {
            // The name travels back with the result, because the setting may change during the
            // listing; yenile compares the two to tell whether imajli_ still applies.
            Okunan o{birimler(), {}, imajAdi};
            for (const Birim& b : o.birimler)
                if (varMi(b.yol + QLatin1Char('/') + imajAdi)) o.imajli.insert(b.id);
            return o;
        },
        [this](const Okunan& o) {
            // Cleared before yenile is called, which starts a new listing for a changed image name
            // only when none is marked as running.
            birimlerOkunuyor_ = false;
            birimler_ = o.birimler;
            imajli_ = o.imajli;
            okunanAd_ = o.imajAdi;
            yenile();
            // The flag is reset before the new call, so that call can set it again: if yenile has
            // just started a listing, the repeat waits for that one to end.
            if (std::exchange(birimTekrar_, false)) birimleriYenile();
        });
}

// Returns a copy, so the caller's volume stays valid when a later listing replaces birimler_. It
// is empty both when no disk is chosen and when the chosen one is not among the listed volumes.
std::optional<Birim> GenelAyarlar::secili() const {
    const auto& uuid = model_.ayarlar().diskUUID;
    if (!uuid) return std::nullopt;
    for (const Birim& b : birimler_)
        if (b.id == *uuid) return b;
    return std::nullopt;
}

void GenelAyarlar::diskSecildi(int sira) {
    // The row's data decides, not its position: "None" carries an empty string, which becomes no
    // disk, and "Not connected" carries the stored identifier, so choosing it leaves the disk and
    // its serial number as they were.
    const QString etiket = disk_->itemData(sira).toString();
    Ayarlar a = model_.ayarlar();
    const std::optional<QString> yeni = etiket.isEmpty() ? std::nullopt : std::optional<QString>(etiket);
    // The USB serial number belongs to the disk it was read from: another disk has its own.
    if (yeni != a.diskUUID) a.diskSeri.reset();
    // Assigned after the comparison above, which needs the previous disk.
    a.diskUUID = yeni;
    model_.ayarlarAta(a);
    model_.kaydet();
}

void GenelAyarlar::sayfayiAc() {
    const auto birim = secili();
    // Without a listed disk there is nothing to create on, and an open sheet is not opened twice.
    if (!birim || sayfa_) return;
    sayfa_ = new ImajOlustur(model_, *birim, ortam_, this);
    sayfa_->setAttribute(Qt::WA_DeleteOnClose);
    // The sheet deletes itself after closing, so the pointer is dropped here; otherwise sayfa_
    // would point to a deleted dialog and block the next opening. The new listing then finds an
    // image the sheet may have made.
    connect(sayfa_, &QDialog::finished, this, [this] {
        sayfa_ = nullptr;
        birimleriYenile();
    });
    sayfa_->open();
}

void GenelAyarlar::kaldirmayiSor() {
    UyariIstegi u;
    u.mesaj = tr("Uninstall Dravik Ombrel?");
    u.bilgi = Karsiliklar::metin(tr(
        "The background agent, opening at login, and Ombrel's settings and log are removed, and the app is "
        "moved to the Trash. Your backups on the disk stay. The backup password stays in the Keychain "
        "(“Dravik Ombrel”) so you can still open your backups."));
    u.dugmeler = {tr("Uninstall"), tr("Cancel")};
    // These are positions in dugmeler: 0 is "Uninstall", the destructive one, and 1 is "Cancel".
    // The answer is compared with the same numbering, so reordering the buttons means changing all
    // three places.
    u.yikici = 0;
    u.iptal = 1;
    if (ortam_.uyari(u) != 0) return;
    kaldir_->setEnabled(false);
    arka_.baslat(ortam_.kaldir, [this](const std::optional<QString>& hata) {
        kaldir_->setEnabled(true);
        if (hata) {
            model_.mesajAta(*hata);
            return;
        }
        // Reached only when the removal reported no error; after a failure the application stays
        // open with the message and the button can be pressed again.
        ortam_.cik();
    });
}

void GenelAyarlar::yenile() {
    const Ayarlar& a = model_.ayarlar();
    {
        // Clearing and refilling moves the current index several times; the blocker keeps these
        // steps from being signalled as changes.
        const QSignalBlocker engel(disk_);
        disk_->clear();
        disk_->addItem(tr("None"), QString());
        bool listede = false;
        for (const Birim& b : birimler_) {
            disk_->addItem(birimMetni(b), b.id);
            listede = listede || (a.diskUUID && b.id == *a.diskUUID);
        }
        // A chosen disk that is unplugged keeps a row of its own, so the setting stays visible.
        // With no volumes listed, the rows are "None" at 0 and "Not connected" at 1, and 1 is
        // selected.
        if (a.diskUUID && !listede) disk_->addItem(tr("Not connected"), *a.diskUUID);
        // With no disk chosen the search is for the empty string, which "None" carries at 0. qMax
        // turns a failed search, -1, into that row too.
        disk_->setCurrentIndex(qMax(0, disk_->findData(a.diskUUID.value_or(QString()))));
    }
    const auto birim = secili();
    // Another image name than the list was read for: the volumes are asked again.
    if (a.imajAdi != okunanAd_ && !birimlerOkunuyor_) birimleriYenile();
    // The set counts only for the name it was read for. After a name change the row offers
    // creation until the new listing answers, rather than reporting an image of the old name.
    const bool imajVar = birim && a.imajAdi == okunanAd_ && imajli_.contains(birim->id);
    // Exactly one of the three shows: the hint without a listed disk, the found mark with an
    // image, the button without one.
    imajIpucu_->setVisible(!birim);
    imajBulundu_->setVisible(birim && imajVar);
    imajDugmesi_->setVisible(birim && !imajVar);

    {
        const QSignalBlocker engel(cikar_);
        cikar_->setChecked(a.otomatikCikar);
    }
    const IzinDurumu& izin = model_.izin();
    tamDiskAcik_->setVisible(izin.tamDisk);
    tamDiskDugmesi_->setVisible(!izin.tamDisk);
    // A granted permission wins: the row then says "On" even if no service is reported. Only when
    // both are false does the sentence replace the "Allow" button.
    const bool servisYok = !izin.bildirim && !izin.bildirimServisi;
    bildirimAcik_->setVisible(izin.bildirim);
    bildirimDugmesi_->setVisible(!izin.bildirim && !servisYok);
    bildirimYok_->setVisible(servisYok);
    {
        const QSignalBlocker engel(acilis_);
        acilis_->setChecked(model_.acilis());
    }
    // Opening at login is switched on but not permitted by the system; only then does the row
    // leading to the startup settings appear.
    const bool onayBekliyor = model_.acilis() && !model_.acilisIzinli();
    acilisOnayEtiketi_->setVisible(onayBekliyor);
    acilisOnay_->setVisible(onayBekliyor);
}

void GenelAyarlar::ajanCiz() {
    // One question to the service manager at a time; a request meanwhile asks once more after it.
    if (ajanSoruluyor_) {
        ajanTekrar_ = true;
        return;
    }
    ajanSoruluyor_ = true;
    // Copied out for the worker, which therefore does not touch the widget's members.
    auto kurulu = ortam_.ajanKurulu;
    auto durum = ortam_.ajanDurumu;
    auto dogrudan = ortam_.ajanDogrudan;
    arka_.baslat(
        [kurulu, durum, dogrudan] {
            const bool k = kurulu();
            // The state is asked only of an installed agent, so the second value implies the
            // first. The third function may be unset, which counts as false.
            return std::tuple{k, k && durum() == AjanDurumu::onayBekliyor, dogrudan && dogrudan()};
        },
        [this](const std::tuple<bool, bool, bool>& c) {
            ajanSoruluyor_ = false;
            const auto [k, onay, yalnizPencere] = c;
            // Without a service manager only this application, while it runs, starts the agent.
            if (auto* metin = ajanAktif_->findChild<QLabel*>(QStringLiteral("ajanAktifMetni")))
                metin->setText(yalnizPencere ? tr("Asks at each mount, while Ombrel is open")
                                             : tr("Active: asks each time the disk is mounted"));
            // One part shows in each case: not installed gives "Activate", installed but awaiting
            // approval gives the startup button, and installed without that gives the active mark.
            ajanAktif_->setVisible(k && !onay);
            ajanOnay_->setVisible(onay);
            ajanEtkinlestir_->setVisible(!k);
            if (ajanTekrar_) {
                // Reset before asking again, so that a request made during the new query is noted
                // afresh and a single one does not repeat without end.
                ajanTekrar_ = false;
                ajanCiz();
            }
        });
}
