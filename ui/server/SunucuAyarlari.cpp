/*
 * Builds the server settings form and keeps it in step with the model. The constructor runs the
 * builders first and then yenile, which dereferences the widgets they made, so that order must
 * stay. An edit goes through degistir, which changes a copy of the settings, hands it to the model
 * and saves it; the model's change signal then brings yenile back to redraw. yenile derives what
 * it shows from the model's settings, the answers held by istekler_ and the key file on disk. The
 * plain Qt inputs use signals that fire on user input alone, or are blocked during a redraw, so
 * that drawing does not save.
 */
#include "ui/server/SunucuAyarlari.h"

#include "app/model/Model.h"
#include "ui/server/SunucuBicim.h"
#include "ui/server/SunucuSayfasiGorunumu.h"
#include "ui/settings/Adimlayici.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <tuple>

namespace {

// A path with the home folder written as "~".
QString kisaYol(const QString& yol) {
    // The slash in the prefix test keeps a neighbour folder apart: with the home /home/ali,
    // /home/ali/.ssh/id becomes ~/.ssh/id, while /home/alina/id stays as it is.
    const QString ev = QDir::homePath();
    if (yol == ev) return QStringLiteral("~");
    if (yol.startsWith(ev + QLatin1Char('/'))) return QStringLiteral("~") + yol.mid(ev.size());
    return yol;
}

// Writes the text only where it differs, because setText moves the cursor to the end. Each typed
// letter comes back here through the model and yenile, so an unconditional write would throw the
// cursor out of the middle of a word being edited.
void metinAta(QLineEdit* alan, const QString& metin) {
    if (alan->text() != metin) alan->setText(metin);
}

// The label is made without a parent; the caller must put it in a layout of a widget, which then
// owns it. The font is scaled from the label's own, so 10 pt becomes 9 pt.
QLabel* altyazi(const QString& metin) {
    auto* l = new QLabel(metin);
    l->setWordWrap(true);
    l->setForegroundRole(QPalette::PlaceholderText);
    QFont f = l->font();
    f.setPointSizeF(f.pointSizeF() * 0.9);
    l->setFont(f);
    return l;
}

// A titled section of the form with its footer below it.
QFormLayout* bolum(QVBoxLayout* ana, const char* ad, const QString& baslik, const QString& dipnot) {
    // The box and the footnote get their owner when they are added to the outer layout, which
    // already sits on a widget. The footnote's object name is derived from the box's:
    // "yedekBolumu" gives "yedekBolumuDipnot".
    auto* kutu = new QGroupBox(baslik);
    kutu->setObjectName(QString::fromLatin1(ad));
    auto* form = new QFormLayout(kutu);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    ana->addWidget(kutu);
    QLabel* dip = altyazi(dipnot);
    dip->setObjectName(QString::fromLatin1(ad) + QStringLiteral("Dipnot"));
    dip->setContentsMargins(8, 0, 8, 6);
    ana->addWidget(dip);
    return form;
}

// The upload limit as the stepper shows it: whole MB/s of the stored KiB/s.
int sinirAdimi(qint64 kib) {
    // The division drops the fraction: 1536 KiB/s counts as 1. A click up from there writes 2 *
    // 1024 = 2048, so an uneven stored value survives until its stepper is clicked.
    return int(kib / 1024);
}

} // namespace

SunucuAyarlari::SunucuAyarlari(Model& m, SunucuIslemleri islemler, QWidget* ust)
    : QWidget(ust), model_(m), islemler_(SunucuIslemleri::tamamla(std::move(islemler))), istekler_(m) {
    setObjectName(QStringLiteral("sunucuAyarlari"));
    auto* dis = new QVBoxLayout(this);
    dis->setContentsMargins(0, 0, 0, 0);
    auto* kaydirma = new QScrollArea(this);
    kaydirma->setWidgetResizable(true);
    kaydirma->setFrameShape(QFrame::NoFrame);
    dis->addWidget(kaydirma);
    // It has no parent here because the scroll area takes ownership in setWidget. The layout is
    // set on it before that call: a layout added afterwards would leave the content invisible.
    auto* icerik = new QWidget;
    auto* ana = new QVBoxLayout(icerik);
    ana->setSpacing(4);
    kaydirma->setWidget(icerik);

    sunucuBolumuKur(ana);
    baglantiBolumuKur(ana);
    yedekBolumuKur(ana);
    // The first call makes the folded box and returns its empty form, the second fills that form.
    // It comes last because the box's builder closes the outer layout with a stretch.
    gelismisSatirlariKur(gelismisBolumuKur(ana));
    for (auto degisti : {&SunucuIstekleri::bilgiDegisti, &SunucuIstekleri::durumDegisti,
                         &SunucuIstekleri::calismaDegisti, &SunucuIstekleri::kimlikDegistiDegisti})
        connect(&istekler_, degisti, this, &SunucuAyarlari::yenile);
    // Passes the requests' answer on as the tab's own signal, so that a listener needs no access
    // to istekler_.
    connect(&istekler_, &SunucuIstekleri::cevapGeldi, this, &SunucuAyarlari::isBitti);
    connect(&model_, &Model::ayarlarDegisti, this, &SunucuAyarlari::yenile);
    // The ticks: the key file and the known-hosts file may change outside the tab.
    connect(&model_, &Model::aDegisti, this, &SunucuAyarlari::yenile);
    // Fills the controls for the first time. It must follow the four sections, as it uses widgets
    // from each of them and the stepper rows collected in satirlar_.
    yenile();
}

// The server's address, port and folder.
void SunucuAyarlari::sunucuBolumuKur(QVBoxLayout* ana) {
    QFormLayout* f = bolum(ana, "sunucuBolumu", tr("Server"),
                           tr("A second copy outside the house, encrypted before it leaves this computer. "
                              "For a Hetzner Storage Box "
                              "the port is 23. The folder is in your home folder on the server unless it "
                              "starts with “/”. If you "
                              "have no server, leave this empty: backups to the disk work as before."));
    // The text fields report through textEdited, which setText does not emit. So yenile can write
    // into them without starting another save.
    adres_ = new QLineEdit;
    adres_->setObjectName(QStringLiteral("adres"));
    adres_->setPlaceholderText(QStringLiteral("u123456@u123456.your-storagebox.de"));
    port_ = new QSpinBox;
    port_->setObjectName(QStringLiteral("port"));
    // A port outside 1..65535 names nothing that ssh can reach.
    port_->setRange(1, 65535);
    port_->setGroupSeparatorShown(false);
    port_->setButtonSymbols(QAbstractSpinBox::NoButtons);
    depoYolu_ = new QLineEdit;
    depoYolu_->setObjectName(QStringLiteral("depoYolu"));
    depoYolu_->setPlaceholderText(QStringLiteral("ombrel"));
    f->addRow(tr("Address"), adres_);
    f->addRow(tr("Port"), port_);
    f->addRow(tr("Folder on the server"), depoYolu_);
    connect(adres_, &QLineEdit::textEdited, this,
            [this](const QString& t) { degistir([&](SunucuAyari& s) { s.adres = t; }); });
    // Unlike textEdited, valueChanged also fires when code sets the value, which is why yenile
    // blocks this box while it writes. It fires during typing too: entering 23 into an empty box
    // stores 2 and then 23.
    connect(port_, &QSpinBox::valueChanged, this,
            [this](int v) { degistir([&](SunucuAyari& s) { s.port = v; }); });
    connect(depoYolu_, &QLineEdit::textEdited, this,
            [this](const QString& t) { degistir([&](SunucuAyari& s) { s.depoYolu = t; }); });
}

// The key, the server's identity and the key's upload.
void SunucuAyarlari::baglantiBolumuKur(QVBoxLayout* ana) {
    QFormLayout* f = bolum(
        ana, "baglantiBolumu", tr("Connection"),
        tr("Ombrel logs in with its own key, or with a key you already use for this server (Choose…). The "
           "server password is asked once to upload the key and is not stored."));
    // The path label takes the stretch, so the buttons keep their natural width. yenile decides
    // which of the buttons are visible, and a hidden one leaves no gap in the row.
    auto* anahtarSatiri = new QWidget;
    auto* as = new QHBoxLayout(anahtarSatiri);
    as->setContentsMargins(0, 0, 0, 0);
    anahtarMetni_ = new QLabel;
    anahtarMetni_->setObjectName(QStringLiteral("anahtarMetni"));
    anahtarMetni_->setForegroundRole(QPalette::PlaceholderText);
    anahtarOlustur_ = new QPushButton(tr("Create Key"));
    anahtarOlustur_->setObjectName(QStringLiteral("anahtarOlustur"));
    anahtarSecDugmesi_ = new QPushButton(tr("Choose…"));
    anahtarSecDugmesi_->setObjectName(QStringLiteral("anahtarSec"));
    anahtarSecDugmesi_->setToolTip(tr("Use a key you already use for this server"));
    kendiAnahtari_ = new QPushButton(tr("Use Ombrel’s Key"));
    kendiAnahtari_->setObjectName(QStringLiteral("kendiAnahtari"));
    as->addWidget(anahtarMetni_, 1);
    as->addWidget(anahtarOlustur_);
    as->addWidget(anahtarSecDugmesi_);
    as->addWidget(kendiAnahtari_);
    f->addRow(tr("Key"), anahtarSatiri);

    auto* kimlikSatiri = new QWidget;
    auto* ks = new QHBoxLayout(kimlikSatiri);
    ks->setContentsMargins(0, 0, 0, 0);
    onayli_ = new QLabel;
    onayli_->setObjectName(QStringLiteral("onayli"));
    // The label's text is HTML for the sake of the colour, so the translated word is escaped: a
    // "<" or "&" in a translation would otherwise be read as markup.
    onayli_->setText(
        QStringLiteral("<span style=\"color:#2e9d44\">✔ %1</span>").arg(tr("Confirmed").toHtmlEscaped()));
    onayli_->setProperty("simge", QStringLiteral("checkmark.seal.fill"));
    kimlikDegisti_ = new QLabel;
    kimlikDegisti_->setObjectName(QStringLiteral("kimlikDegisti"));
    kimlikDegisti_->setText(QStringLiteral("<span style=\"color:#d73027\">⚠ %1</span>")
                                .arg(tr("Changed: check it before trusting it").toHtmlEscaped()));
    denetle_ = new QPushButton(tr("Check Server…"));
    denetle_->setObjectName(QStringLiteral("sunucuyuDenetle"));
    ks->addWidget(onayli_);
    ks->addWidget(kimlikDegisti_);
    ks->addWidget(denetle_);
    ks->addStretch();
    f->addRow(tr("Server identity"), kimlikSatiri);

    anahtarYukle_ = new QPushButton(tr("Upload Key to Server…"));
    anahtarYukle_->setObjectName(QStringLiteral("anahtarYukle"));
    auto* yukleSatiri = new QHBoxLayout;
    yukleSatiri->addWidget(anahtarYukle_);
    yukleSatiri->addStretch();
    f->addRow(tr("Upload key"), yukleSatiri);

    // Connected straight to the requests object, not to a method of the tab. The outcome shows up
    // through the signals that the constructor ties to yenile.
    connect(anahtarOlustur_, &QPushButton::clicked, &istekler_, &SunucuIstekleri::anahtarOlustur);
    connect(anahtarSecDugmesi_, &QPushButton::clicked, this, &SunucuAyarlari::anahtarSec);
    connect(kendiAnahtari_, &QPushButton::clicked, this, [this] {
        // Clears the chosen path, after which the settings count as having no key of the user's
        // own. The result line is emptied as well, since it may tell of a test made with the key
        // that was just dropped.
        degistir([](SunucuAyari& s) { s.anahtar.reset(); });
        istekler_.durumAta(std::nullopt);
    });
    connect(denetle_, &QPushButton::clicked, this, [this] { sayfaAc(SunucuSayfasi::kimlik); });
    connect(anahtarYukle_, &QPushButton::clicked, this, [this] { sayfaAc(SunucuSayfasi::anahtar); });
}

// The repository's buttons, the status line and the schedule.
void SunucuAyarlari::yedekBolumuKur(QVBoxLayout* ana) {
    // The form is kept in a member because yenile needs it later to show or hide the time row as a
    // whole.
    yedekFormu_ =
        bolum(ana, "yedekBolumu", tr("Backup"),
              tr("If the computer is asleep or off at that time, the backup runs at the next chance. "
                 "Only on power by default."));
    yedekSatiri_ = new QWidget;
    yedekSatiri_->setObjectName(QStringLiteral("yedekSatiri"));
    auto* ys = new QHBoxLayout(yedekSatiri_);
    ys->setContentsMargins(0, 0, 0, 0);
    yeniDepo_ = new QPushButton(tr("Create New Repository…"));
    yeniDepo_->setObjectName(QStringLiteral("yeniDepo"));
    mevcutDepo_ = new QPushButton(tr("Connect to Existing…"));
    mevcutDepo_->setObjectName(QStringLiteral("mevcutDepo"));
    donen_ = new QProgressBar;
    donen_->setObjectName(QStringLiteral("denemeCalisiyor"));
    // An equal minimum and maximum of 0 turns the bar into a busy indicator without a percentage,
    // as the length of a test is not known.
    donen_->setRange(0, 0);
    donen_->setTextVisible(false);
    donen_->setFixedWidth(40);
    deneDugmesi_ = new QPushButton(tr("Test"));
    deneDugmesi_->setObjectName(QStringLiteral("dene"));
    ys->addWidget(yeniDepo_);
    ys->addWidget(mevcutDepo_);
    ys->addStretch();
    ys->addWidget(donen_);
    ys->addWidget(deneDugmesi_);
    yedekFormu_->addRow(yedekSatiri_);
    durumSatiri_ = new QLabel;
    durumSatiri_->setObjectName(QStringLiteral("durumSatiri"));
    durumSatiri_->setWordWrap(true);
    durumSatiri_->setForegroundRole(QPalette::PlaceholderText);
    durumSatiri_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    yedekFormu_->addRow(durumSatiri_);
    etkin_ = new QCheckBox(tr("Back up to the server automatically"));
    etkin_->setObjectName(QStringLiteral("etkin"));
    yedekFormu_->addRow(etkin_);
    zamanlama_ = new QComboBox;
    zamanlama_->setObjectName(QStringLiteral("zamanlama"));
    // Each item carries its enum value as data. Reading and selecting go through that data, so the
    // items can be reordered or translated without changing what is stored.
    zamanlama_->addItem(tr("Every hour"), int(SunucuAyari::Zamanlama::saatlik));
    zamanlama_->addItem(tr("Every day"), int(SunucuAyari::Zamanlama::gunluk));
    zamanlama_->addItem(tr("Only when I click"), int(SunucuAyari::Zamanlama::elle));
    yedekFormu_->addRow(tr("When"), zamanlama_);
    saat_ = new QTimeEdit;
    saat_->setObjectName(QStringLiteral("saat"));
    saat_->setDisplayFormat(QStringLiteral("HH:mm"));
    yedekFormu_->addRow(tr("At"), saat_);
    connect(yeniDepo_, &QPushButton::clicked, this, [this] { sayfaAc(SunucuSayfasi::yeni); });
    connect(mevcutDepo_, &QPushButton::clicked, this, [this] { sayfaAc(SunucuSayfasi::bagla); });
    connect(deneDugmesi_, &QPushButton::clicked, this, &SunucuAyarlari::dene);
    // clicked, not toggled: setChecked in yenile emits toggled, which would turn a redraw into a
    // save. The check boxes of the Advanced box follow the same rule.
    connect(etkin_, &QCheckBox::clicked, this,
            [this](bool a) { degistir([&](SunucuAyari& s) { s.etkin = a; }); });
    // activated comes from the user's choice alone; currentIndexChanged would also answer the
    // setCurrentIndex in yenile.
    connect(zamanlama_, &QComboBox::activated, this, [this](int i) {
        const auto z = SunucuAyari::Zamanlama(zamanlama_->itemData(i).toInt());
        degistir([&](SunucuAyari& s) { s.zamanlama = z; });
    });
    // timeChanged also fires on setTime, so yenile holds a blocker on this field while it writes.
    connect(saat_, &QTimeEdit::timeChanged, this, [this](QTime t) {
        // Two fields, one save.
        degistir([&](SunucuAyari& s) {
            // hour() and minute() give -1 for an invalid time. The fallback stores 02:30 as a pair
            // instead, and both conditions test the same t, so the two halves cannot be mixed.
            s.saat = t.isValid() ? t.hour() : 2;
            s.dakika = t.isValid() ? t.minute() : 30;
        });
    });
}

// The folded Advanced box and its footnote; returns the box's form.
QFormLayout* SunucuAyarlari::gelismisBolumuKur(QVBoxLayout* ana) {
    // Folding is a matter of the view and is not stored in the settings: the box starts closed in
    // each new tab.
    auto* gelismisBolumu = new QGroupBox;
    gelismisBolumu->setObjectName(QStringLiteral("gelismisBolumu"));
    auto* gb = new QVBoxLayout(gelismisBolumu);
    gelismis_ = new QToolButton;
    gelismis_->setObjectName(QStringLiteral("gelismis"));
    gelismis_->setText(tr("Advanced"));
    gelismis_->setCheckable(true);
    gelismis_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // This arrow, the unchecked button and the hide() below describe one state, closed. They are
    // set by hand because toggled fires on a change and not for the starting state; altering one
    // of them means altering all three.
    gelismis_->setArrowType(Qt::RightArrow);
    gelismis_->setAutoRaise(true);
    gb->addWidget(gelismis_);
    gelismisKutusu_ = new QWidget;
    gelismisKutusu_->setObjectName(QStringLiteral("gelismisKutusu"));
    auto* gf = new QFormLayout(gelismisKutusu_);
    gf->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    gb->addWidget(gelismisKutusu_);
    gelismisKutusu_->hide();
    ana->addWidget(gelismisBolumu);
    QLabel* dip = altyazi(tr("If you are not sure, leave these as they are."));
    dip->setObjectName(QStringLiteral("gelismisBolumuDipnot"));
    dip->setContentsMargins(8, 0, 8, 6);
    ana->addWidget(dip);
    // The stretch takes the spare height and so keeps the sections together at the top. A section
    // added to this layout later would land below it, at the bottom of the tab.
    ana->addStretch();
    connect(gelismis_, &QToolButton::toggled, this, [this](bool acik) {
        gelismis_->setArrowType(acik ? Qt::DownArrow : Qt::RightArrow);
        gelismisKutusu_->setVisible(acik);
    });

    return gf;
}

// The rows of the Advanced box: run conditions, upload limits, retention, name and heartbeat.
void SunucuAyarlari::gelismisSatirlariKur(QFormLayout* gf) {
    pildeDe_ = new QCheckBox(tr("Also on battery (above 50%)"));
    pildeDe_->setObjectName(QStringLiteral("pildeDe"));
    // NetworkManager's "metered" mark is what this system has of a connection that costs by volume.
    olculuBekle_ =
        new QCheckBox(tr("Wait on a metered connection (hotspot, mobile data, or set as metered)"));
    olculuBekle_->setObjectName(QStringLiteral("olculuBekle"));
    gf->addRow(pildeDe_);
    gf->addRow(olculuBekle_);
    connect(pildeDe_, &QCheckBox::clicked, this,
            [this](bool a) { degistir([&](SunucuAyari& s) { s.pildeDe = a; }); });
    connect(olculuBekle_, &QCheckBox::clicked, this,
            [this](bool a) { degistir([&](SunucuAyari& s) { s.olculuBekle = a; }); });

    // The label reads the stored value: 1000 KiB/s written by another route shows "0 MB/s", not
    // "no limit".
    for (auto [alan, ad, baslik] :
         {std::tuple{&SunucuAyari::gunduzSiniri, "gunduzSiniri", tr("Upload limit 08–22")},
          std::tuple{&SunucuAyari::geceSiniri, "geceSiniri", tr("Upload limit at night")}})
        gf->addRow(baslik, adimSatiri(
                               ad, 0, 100, 1, [alan](const SunucuAyari& s) { return sinirAdimi(s.*alan); },
                               [alan](SunucuAyari& s, int v) { s.*alan = v < 1 ? 0 : qint64(v) * 1024; },
                               [alan](const SunucuAyari& s) {
                                   // The test is on the stored number, the text on the whole
                                   // steps. 5120 KiB/s reads "5 MB/s"; a click down to step 0
                                   // stores a plain 0 and so reads "no limit".
                                   return s.*alan == 0 ? tr("no limit")
                                                       : QStringLiteral("%1 MB/s").arg(sinirAdimi(s.*alan));
                               }));

    // One retention row: the settings field it edits, the object name of the row, the label with
    // its %1, and the highest count. The member pointer lets a single loop serve the four fields.
    struct Saklama {
        qint64 SunucuAyari::*alan;
        const char* ad;
        const char* bicim;
        int enCok;
    };
    const Saklama saklamalar[] = {{&SunucuAyari::gunluk, "gunluk", "Keep %1 daily", 365},
                                  {&SunucuAyari::haftalik, "haftalik", "Keep %1 weekly", 520},
                                  {&SunucuAyari::aylik, "aylik", "Keep %1 monthly", 240},
                                  {&SunucuAyari::yillik, "yillik", "Keep %1 yearly", 100}};
    // The lambdas copy the member pointer and the text pointer out of k. They live on in satirlar_
    // and in the click connection, long after the local array is gone, so capturing k by reference
    // would leave them dangling. The copied text pointer stays valid because it points to a string
    // literal.
    for (const Saklama& k : saklamalar)
        gf->addRow(adimSatiri(
            k.ad, 0, k.enCok, 1, [alan = k.alan](const SunucuAyari& s) { return int(s.*alan); },
            [alan = k.alan](SunucuAyari& s, int v) { s.*alan = v; },
            [alan = k.alan, b = k.bicim](const SunucuAyari& s) { return tr(b).arg(s.*alan); }));

    // This field stays empty when no name is stored; yenile then puts the name in use into the
    // placeholder.
    host_ = new QLineEdit;
    host_->setObjectName(QStringLiteral("host"));
    heartbeat_ = new QLineEdit;
    heartbeat_->setObjectName(QStringLiteral("heartbeat"));
    heartbeat_->setPlaceholderText(QStringLiteral("https://…"));
    gf->addRow(tr("Name in the repository"), host_);
    gf->addRow(tr("Heartbeat address"), heartbeat_);
    connect(host_, &QLineEdit::textEdited, this,
            [this](const QString& t) { degistir([&](SunucuAyari& s) { s.host = t; }); });
    connect(heartbeat_, &QLineEdit::textEdited, this, [this](const QString& t) {
        degistir([&](SunucuAyari& s) {
            // An emptied field becomes "no value" and not an empty string, so the settings have
            // one form for no heartbeat. yenile shows that form as empty text again, which equals
            // what the user left in the field.
            if (t.isEmpty())
                s.heartbeat.reset();
            else
                s.heartbeat = t;
        });
    });
    // Half-day steps up to 720 hours, which is 30 days. From 48 a click leads to 60 or 36; from
    // 715 upward the range cuts 727 to 720.
    gf->addRow(adimSatiri(
        "uyariSaat", 0, 720, 12, [](const SunucuAyari& s) { return int(s.uyariSaat); },
        [](SunucuAyari& s, int v) { s.uyariSaat = v; },
        [](const SunucuAyari& s) {
            return tr("Warn after %1 hours without a server backup").arg(s.uyariSaat);
        }));
}

// Nothing about the settings is kept in the row itself: deger and metin read them and yaz writes
// them, so one builder serves plain counts as well as limits whose stored unit differs from the
// shown one.
QWidget* SunucuAyarlari::adimSatiri(const char* ad, int enAz, int enCok, int adim,
                                    std::function<int(const SunucuAyari&)> deger,
                                    std::function<void(SunucuAyari&, int)> yaz,
                                    std::function<QString(const SunucuAyari&)> metin) {
    auto* satir = new QWidget;
    satir->setObjectName(QString::fromLatin1(ad));
    auto* l = new QHBoxLayout(satir);
    l->setContentsMargins(0, 0, 0, 0);
    auto* etiket = new QLabel;
    etiket->setObjectName(QStringLiteral("etiket"));
    auto* a = new Adimlayici(enAz, enCok);
    a->setObjectName(QStringLiteral("adim"));
    // The range is stored on the stepper as properties, from which yenile reads it to switch off a
    // button at the end of the range.
    a->setProperty("enAz", enAz);
    a->setProperty("enCok", enCok);
    a->azalt()->setObjectName(QStringLiteral("eksi"));
    a->arttir()->setObjectName(QStringLiteral("arti"));
    l->addWidget(etiket, 1);
    l->addWidget(a);
    // The stepper moves by one; a larger step is taken from its direction.
    connect(a, &Adimlayici::degisti, this, [this, enAz, enCok, adim, deger, yaz](int yeni) {
        // The current value is read from the model at click time, and the stepper's new number
        // serves for the direction alone. With 48 stored and a step of 12, a click up announces
        // 49; 49 > 48 gives 48 + 12 = 60, and the redraw then moves the stepper to 60 too. With 5
        // stored, a click down gives -7, which the clamp raises to 0.
        const int simdi = deger(model_.ayarlar().sunucu);
        const int hedef = std::clamp(simdi + (yeni > simdi ? adim : -adim), enAz, enCok);
        degistir([&](SunucuAyari& s) { yaz(s, hedef); });
    });
    // The move has to come after the connection above, which copies deger into its lambda; moved
    // earlier, the click would call an empty function. etiket and a are plain pointers, owned by
    // the row widget, and are valid as long as that row is.
    satirlar_.push_back({etiket, a, std::move(deger), std::move(metin)});
    return satir;
}

void SunucuAyarlari::showEvent(QShowEvent* olay) {
    QWidget::showEvent(olay);
    // Asked again at each show, because keys and passwords can change while the tab is hidden. The
    // identity check below needs a server, so it is skipped while none is set up.
    istekler_.bilgiSor();
    // A changed identity is seen here, where it is checked, and not only in a failed backup.
    if (model_.ayarlar().sunucu.tanimli()) istekler_.kimlikDenetle();
}

// The copy is taken fresh for each edit and holds the whole settings, so fields outside the server
// part go back unchanged. duzenle is called before this returns, which is why callers may capture
// locals by reference. A text field calls this for each typed letter.
void SunucuAyarlari::degistir(const std::function<void(SunucuAyari&)>& duzenle) {
    Ayarlar a = model_.ayarlar();
    duzenle(a.sunucu);
    model_.ayarlarAta(a);
    model_.kaydet();
}

void SunucuAyarlari::yenile() {
    // A copy, so that the whole redraw works from one state of the settings.
    const SunucuAyari s = model_.ayarlar().sunucu;
    // A cached answer of other inputs is asked again; the controls wait for it disabled.
    istekler_.bilgiTazele();
    // Empty until an answer has come. The conditions below therefore test bilgi before they look
    // into it, and an unanswered question counts as "no".
    const std::optional<SunucuBilgisi>& bilgi = istekler_.bilgi();
    const std::optional<QString>& durum = istekler_.durum();
    const bool calisiyor = istekler_.deneniyor();
    const bool onayli = SunucuIstekleri::sunucuOnayli();
    const bool anahtarDosyasi = QFileInfo::exists(s.anahtarYolu());

    {
        // These two inputs signal changes made by code as well. Unblocked, the writes below would
        // run degistir and from there this method again. The blockers end with the braces, so the
        // user's next edit is heard.
        const QSignalBlocker b1(port_), b2(saat_);
        metinAta(adres_, s.adres);
        // The box clamps what it is given: a stored port of 0 shows as 1. As the signal is
        // blocked, the settings keep 0 until the user edits the port.
        if (port_->value() != s.port) port_->setValue(int(s.port));
        metinAta(depoYolu_, s.depoYolu);
        saat_->setTime(QTime(int(s.saat), int(s.dakika)));
    }
    const QString anahtar = anahtarDosyasi ? kisaYol(s.anahtarYolu()) : tr("None");
    // The label is cut to 260 pixels in the middle, keeping the start of the path and the file
    // name. The tooltip gives the full path, and is empty when there is no file.
    anahtarMetni_->setToolTip(anahtarDosyasi ? s.anahtarYolu() : QString());
    anahtarMetni_->setText(anahtarMetni_->fontMetrics().elidedText(anahtar, Qt::ElideMiddle, 260));
    // Creating is offered when no key was chosen and no file is there. If a chosen key's file has
    // gone, the label says "None" but this button stays hidden; the way back is the button for
    // Ombrel's own key, visible as long as a choice is stored.
    anahtarOlustur_->setVisible(!s.anahtar && !anahtarDosyasi);
    anahtarOlustur_->setEnabled(!istekler_.anahtarYapiliyor());
    kendiAnahtari_->setVisible(s.anahtar.has_value());

    // The identity can always be checked again: after a change of address the stored one no longer
    // names this server, and only a new check lets backups run.
    onayli_->setVisible(onayli && !istekler_.kimlikDegisti());
    // The two marks exclude each other: a changed identity hides the tick even if a confirmation
    // is on record. With neither a confirmation nor a change, both are hidden and the check button
    // stands alone.
    kimlikDegisti_->setVisible(istekler_.kimlikDegisti());
    denetle_->setEnabled(s.tanimli());
    // Uploading needs an address, a confirmed identity and a public key to send. While the answer
    // about the key is pending, the button stays off.
    anahtarYukle_->setEnabled(s.tanimli() && onayli && bilgi && bilgi->acikAnahtarVar);

    // Disabling the row covers both repository buttons and the test button at once, so none of
    // them can be clicked while a test runs.
    yedekSatiri_->setEnabled(s.tanimli() && onayli && !calisiyor);
    donen_->setVisible(calisiyor);
    // No result hides the line altogether, so it leaves no empty row between the buttons and the
    // check box.
    durumSatiri_->setVisible(durum.has_value());
    durumSatiri_->setText(durum.value_or(QString()));
    etkin_->setChecked(s.etkin);
    // Without a stored repository password the box cannot be clicked, but it still shows the
    // stored choice; drawing does not clear it.
    etkin_->setEnabled(bilgi && bilgi->parolaVar);
    // findData gives -1 for a value without an item, and the combo box then shows no selection
    // instead of a wrong one.
    zamanlama_->setCurrentIndex(zamanlama_->findData(int(s.zamanlama)));
    // The time matters for the daily schedule alone. Hiding the row takes its label "At" along,
    // and the stored time is kept for a later return to daily.
    yedekFormu_->setRowVisible(saat_, s.zamanlama == SunucuAyari::Zamanlama::gunluk);

    pildeDe_->setChecked(s.pildeDe);
    olculuBekle_->setChecked(s.olculuBekle);
    // The value and the label both come from the same copy s, so a row cannot show a number from
    // one state and a text from another.
    for (const AdimSatiri& a : satirlar_) {
        const int v = a.deger(s);
        a.adim->degerAta(v);
        const QString metin = a.metin(s);
        if (a.etiket->text() != metin) a.etiket->setText(metin);
        // The limits are tested against the stored value, not the stepper's. With 900 hours stored
        // and an end of 720, 900 < 720 fails and + is off, while − still works and leads to 888,
        // clamped to 720.
        a.adim->azalt()->setEnabled(v > a.adim->property("enAz").toInt());
        a.adim->arttir()->setEnabled(v < a.adim->property("enCok").toInt());
    }
    metinAta(host_, s.host);
    host_->setPlaceholderText(s.hostAdi());
    metinAta(heartbeat_, s.heartbeat.value_or(QString()));
}

void SunucuAyarlari::sayfaAc(SunucuSayfasi sayfa) {
    // One sheet at a time: a second request is ignored while the first is open. sayfa_ is a
    // QPointer, so it becomes null by itself when the closed sheet is deleted, and nothing has to
    // reset it.
    if (sayfa_) return;
    auto* g = new SunucuSayfasiGorunumu(istekler_, sayfa, islemler_, this);
    g->setAttribute(Qt::WA_DeleteOnClose);
    sayfa_ = g;
    // finished is emitted however the dialog ends, accepted or rejected, so a sheet that stored
    // something and was then cancelled is covered too. The sheet still exists at this moment, so
    // sayfaAc called from here would be ignored.
    connect(g, &QDialog::finished, this, [this] {
        // The sheet may have stored a password or a key: ask again.
        istekler_.bilgiSor();
        yenile();
    });
    g->open();
}

void SunucuAyarlari::dene() {
    // The test is given the date function to use in its text, so dates in the result line read as
    // elsewhere in these windows. The line itself appears through durumDegisti and yenile.
    istekler_.dene(SunucuBicim::tarih);
}

void SunucuAyarlari::anahtarSec() {
    // No path, or an empty one, means that nothing was chosen, and the settings stay as they are.
    // Otherwise the path goes to the requests object and not through degistir.
    const std::optional<QString> yol = islemler_.anahtarSec(this);
    if (!yol || yol->isEmpty()) return;
    istekler_.anahtarSec(*yol);
}
