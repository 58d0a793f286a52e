/*
 * Shows the state of the server backup as a card and starts a run from its button. Signals of the
 * model and of istekler_ lead to yenile(), which reads everything anew and shows either the
 * progress of a run or the result of earlier ones, never both. The card itself remembers that a
 * stop was asked, until the run has ended. Whether the button works depends on a stored password,
 * which parolaSor() asks about and bilgiDegisti reports.
 */
#include "ui/server/SunucuKarti.h"

#include "app/model/Model.h"
#include "core/Bayt.h"
#include "ui/server/Iz.h"
#include "ui/server/SunucuBicim.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// The switch has no default, so a compiler can point out a new state without a colour. The
// secondary one leaves the switch and takes its colour from the palette, which follows the theme.
QColor renkDegeri(SunucuKarti::Renk r, const QPalette& p) {
    switch (r) {
    case SunucuKarti::Renk::kirmizi:
        return QColor(0xd7, 0x30, 0x27);
    case SunucuKarti::Renk::turuncu:
        return QColor(0xe6, 0x7e, 0x00);
    case SunucuKarti::Renk::yesil:
        return QColor(0x2e, 0x9d, 0x44);
    case SunucuKarti::Renk::ikincil:
        break;
    }
    return p.color(QPalette::PlaceholderText);
}

// `boyFarki` is added to the font's size in points, so -1 makes the text one point smaller; 0
// leaves the label's font unset.
QLabel* etiket(QWidget* ust, const char* ad, bool ikincil = false, int boyFarki = 0) {
    auto* l = new QLabel(ust);
    l->setObjectName(QString::fromLatin1(ad));
    l->setWordWrap(true);
    if (boyFarki != 0) {
        QFont f = l->font();
        f.setPointSizeF(f.pointSizeF() + boyFarki);
        l->setFont(f);
    }
    if (ikincil) l->setForegroundRole(QPalette::PlaceholderText);
    return l;
}

// Works on a copy of the label's own font, so a size set by etiket() is kept.
void kalin(QLabel* l) {
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
}

} // namespace

// `simdi` is the clock behind the colour and the relative times; a caller can pass a fixed one,
// and an empty function means the real time.
SunucuKarti::SunucuKarti(Model& m, std::function<double()> simdi, QWidget* ust)
    : QFrame(ust), model_(m), simdi_(simdi ? std::move(simdi) : [] { return SunucuIlerleme::simdi(); }),
      istekler_(m) {
    setObjectName(QStringLiteral("sunucuKarti"));
    setFrameShape(QFrame::StyledPanel);
    auto* satir = new QHBoxLayout(this);
    satir->setSpacing(14);
    satir->setAlignment(Qt::AlignTop);

    ikon_ = new QLabel(this);
    ikon_->setObjectName(QStringLiteral("sunucuKartiIkon"));
    ikon_->setFixedWidth(36);
    ikon_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    satir->addWidget(ikon_, 0, Qt::AlignTop);

    auto* sutun = new QVBoxLayout;
    sutun->setSpacing(4);
    ilerleme_ = new QWidget(this);
    ilerleme_->setObjectName(QStringLiteral("sunucuIlerleme"));
    auto* il = new QVBoxLayout(ilerleme_);
    il->setContentsMargins(0, 0, 0, 0);
    il->setSpacing(4);
    asama_ = etiket(ilerleme_, "sunucuAsama");
    kalin(asama_);
    cubuk_ = new QProgressBar(ilerleme_);
    cubuk_->setObjectName(QStringLiteral("sunucuCubuk"));
    cubuk_->setTextVisible(false);
    cubuk_->setAccessibleName(tr("Server backup progress"));
    baytlar_ = etiket(ilerleme_, "sunucuBaytlar", true, -1);
    // Digits of equal width keep the line from shifting while the numbers run. The style hint lets
    // Qt choose another fixed-width font where none has this name.
    baytlar_->setFont([&] {
        QFont f = baytlar_->font();
        f.setStyleHint(QFont::Monospace);
        f.setFamily(QStringLiteral("monospace"));
        return f;
    }());
    il->addWidget(asama_);
    il->addWidget(cubuk_);
    il->addWidget(baytlar_);
    sutun->addWidget(ilerleme_);

    durum_ = new QWidget(this);
    durum_->setObjectName(QStringLiteral("sunucuDurumu"));
    auto* dl = new QVBoxLayout(durum_);
    dl->setContentsMargins(0, 0, 0, 0);
    dl->setSpacing(4);
    baslik_ = etiket(durum_, "sunucuBaslik");
    kalin(baslik_);
    aciklama_ = etiket(durum_, "sunucuAciklama");
    auto* bilgiler = new QHBoxLayout;
    bilgiler->setSpacing(12);
    depo_ = etiket(durum_, "sunucuDepo", true, -1);
    bos_ = etiket(durum_, "sunucuBos", true, -1);
    denetim_ = etiket(durum_, "sunucuDenetim", true, -1);
    // These three stand side by side in one row, where wrapping would squeeze them into narrow
    // columns.
    for (QLabel* l : {depo_, bos_, denetim_}) {
        l->setWordWrap(false);
        bilgiler->addWidget(l);
    }
    bilgiler->addStretch();
    kapali_ = etiket(durum_, "sunucuKapali", false, -1);
    // The text never changes; yenile() only shows or hides it.
    kapali_->setText(tr("Automatic server backup is off."));
    kapali_->setStyleSheet(QStringLiteral("color: #e67e00;"));
    dl->addWidget(baslik_);
    dl->addWidget(aciklama_);
    dl->addLayout(bilgiler);
    dl->addWidget(kapali_);
    sutun->addWidget(durum_);
    sutun->addStretch();
    satir->addLayout(sutun, 1);

    auto* dugmeler = new QVBoxLayout;
    yedekle_ = new QPushButton(tr("Back Up to Server Now"), this);
    yedekle_->setObjectName(QStringLiteral("sunucuyaYedekle"));
    dugmeler->addWidget(yedekle_);
    dugmeler->addStretch();
    satir->addLayout(dugmeler);

    connect(yedekle_, &QPushButton::clicked, this, [this] {
        qCDebug(izUiServer) << "server backup asked from the card";
        model_.sunucuyaYedekle();
    });
    for (auto sinyal : {&Model::sunucuDurumDegisti, &Model::sunucuIlerlemeDegisti, &Model::aDegisti})
        connect(&model_, sinyal, this, &SunucuKarti::yenile);
    connect(&model_, &Model::ayarlarDegisti, this, [this] {
        // Asked again while none is stored too: a repository made or joined in the settings stores its
        // password and saves the settings, and the button follows at once.
        const QString depo = model_.ayarlar().sunucu.depo();
        // The question is skipped only when the last one was about this same repository and the
        // answer was yes. No answer yet counts as no.
        if (istekler_.parolaSorulan() != depo || !istekler_.parolaVar(depo).value_or(false))
            istekler_.parolaSor();
        yenile();
    });
    // A run that just ended may have been the first with a password stored meanwhile.
    connect(&model_, &Model::sunucuDurumDegisti, &istekler_, &SunucuIstekleri::parolaSor);
    connect(&istekler_, &SunucuIstekleri::bilgiDegisti, this, &SunucuKarti::yenile);
    // restic takes a few seconds to end cleanly (it removes its lock): the card says so meanwhile.
    connect(&model_, &Model::durdurmaIstendi, this, [this] {
        // Stays false when no server run is in progress, so a stop asked at that moment does not
        // mark a later run as stopping.
        durduruluyor_ = model_.sunucuIlerleme().has_value();
        yenile();
    });
    // The first drawing does not wait for the password: the button stays off until a yes is known,
    // and bilgiDegisti then draws the card again.
    yenile();
    istekler_.parolaSor();
}

// The connecting stage leaves the switch and shares the last line with any value the cases do not
// name.
QString SunucuKarti::asamaAdi(SunucuAsamasi asama) {
    switch (asama) {
    case SunucuAsamasi::once:
        return tr("Running the command before the backup…");
    case SunucuAsamasi::calisma:
        return tr("Uploading the priority folders…");
    case SunucuAsamasi::tam:
        return tr("Uploading to the server…");
    case SunucuAsamasi::saklama:
        return tr("Removing old server backups…");
    case SunucuAsamasi::dogrulama:
        return tr("Checking the server backup…");
    case SunucuAsamasi::baglaniyor:
        break;
    }
    return tr("Connecting to the server…");
}

// The order decides: without any success the card stays neutral even after a failure, and a
// failure outranks a late backup. With 24 warning hours the limit is 86400 seconds, so a success
// exactly that old is still green and one second more is orange. Values below 1 count as one hour.
SunucuKarti::Renk SunucuKarti::renk(const SunucuDurum& d, qint64 uyariSaat, double simdi) {
    if (!d.sonBasari) return Renk::ikincil;
    if (d.tur == SonucTuru::sorun) return Renk::kirmizi;
    if (simdi - *d.sonBasari > double(std::max<qint64>(uyariSaat, 1)) * 3600) return Renk::turuncu;
    return Renk::yesil;
}

// Fixed, untranslated names, which yenile() stores in the icon's property "renk" because the
// colour cannot be read back easily from the picture.
QString SunucuKarti::renkAdi(Renk r) {
    switch (r) {
    case Renk::kirmizi:
        return QStringLiteral("kirmizi");
    case Renk::turuncu:
        return QStringLiteral("turuncu");
    case Renk::yesil:
        return QStringLiteral("yesil");
    case Renk::ikincil:
        break;
    }
    return QStringLiteral("ikincil");
}

// A password may have been stored while the card was hidden, so each appearance asks again.
void SunucuKarti::showEvent(QShowEvent* olay) {
    QFrame::showEvent(olay);
    istekler_.parolaSor();
}

// Draws the whole card from the current state. Each branch sets the range, width and visibility it
// needs, because the previous drawing may have left those of another branch.
void SunucuKarti::yenile() {
    const SunucuDurum& d = model_.sunucuDurum();
    const SunucuAyari& s = model_.ayarlar().sunucu;
    const double simdi = simdi_();

    const Renk r = renk(d, s.uyariSaat, simdi);
    ikon_->setProperty("renk", renkAdi(r));
    QPixmap resim = SunucuBicim::simge(QStringLiteral("server.rack"), ikon_).pixmap(28, 28);
    // An icon theme without the symbol gives a null pixmap, so a simple rack is drawn: three bars
    // 7 high at 2, 11 and 20, the last ending at 27 of 28. Black serves only as the shape, since
    // the tint below replaces it.
    if (resim.isNull()) {
        resim = QPixmap(28, 28);
        resim.fill(Qt::transparent);
        QPainter p(&resim);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        for (int i = 0; i < 3; ++i)
            p.drawRoundedRect(QRectF(2, 2 + i * 9, 24, 7), 2, 2);
    }
    {
        // The symbol in the state's colour, as a hierarchical symbol takes one tint.
        QPainter p(&resim);
        // SourceIn keeps the transparency of the picture and replaces its colour, so the fill
        // lands on the symbol and not on the whole square.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(resim.rect(), renkDegeri(r, palette()));
    }
    ikon_->setPixmap(resim);

    const std::optional<SunucuIlerleme>& il = model_.sunucuIlerleme();
    ilerleme_->setVisible(il.has_value());
    durum_->setVisible(!il.has_value());
    // Cleared as soon as the run is gone, so that the next one begins with its stage and not with
    // the stopping text.
    if (!il) durduruluyor_ = false;
    if (il && durduruluyor_) {
        asama_->setText(tr("Stopping the server backup…"));
        cubuk_->setRange(0, 0);
        cubuk_->setMaximumWidth(60);
        baytlar_->hide();
    } else if (il) {
        asama_->setText(asamaAdi(il->asama));
        // restic counts what it has read, which runs ahead of what reached the server (the packs
        // wait in line for the upload, the more so with an upload limit): once everything is read,
        // a full bar and its time left would say done while the upload goes on.
        const bool okundu = il->toplam > 0 && il->yuzde >= 1;
        if (okundu) {
            cubuk_->setRange(0, 0);
            cubuk_->setMaximumWidth(60);
            baytlar_->setText(
                tr("All %1 read; the upload to the server goes on…").arg(Bayt::metin(il->toplam)));
            baytlar_->show();
        } else if (il->toplam > 0) {
            // A thousand steps move the bar in tenths of a percent: 0.4567 becomes 456. The clamp
            // keeps a share outside 0 to 1 from leaving the range.
            cubuk_->setRange(0, 1000);
            cubuk_->setValue(int(std::clamp(il->yuzde, 0.0, 1.0) * 1000));
            // Lifts the limit of 60 that the busy bar of another stage may have left.
            cubuk_->setMaximumWidth(QWIDGETSIZE_MAX);
            QString t = Bayt::metin(il->bayt) + QStringLiteral(" / ") + Bayt::metin(il->toplam);
            if (il->kalanSn) t += QStringLiteral(" · ") + tr("%1 left").arg(SunucuBicim::sure(*il->kalanSn));
            baytlar_->setText(t);
            baytlar_->show();
        } else {
            // No total is known yet, so neither a share nor byte counts can be shown.
            cubuk_->setRange(0, 0);
            cubuk_->setMaximumWidth(60);
            baytlar_->hide();
        }
    } else {
        baslik_->setText(d.sonBasari
                             ? tr("Server: last backup %1").arg(SunucuBicim::goreli(*d.sonBasari, simdi))
                             : tr("Server: no backup yet"));
        aciklama_->setVisible(!d.baslik.isEmpty());
        aciklama_->setText(d.aciklama);
        aciklama_->setStyleSheet(d.tur == SonucTuru::sorun ? QStringLiteral("color: #d73027;") : QString());
        aciklama_->setForegroundRole(d.tur == SonucTuru::sorun ? QPalette::WindowText
                                                               : QPalette::PlaceholderText);
        depo_->setVisible(d.depoBoyutu.has_value());
        if (d.depoBoyutu) depo_->setText(tr("Repository %1").arg(Bayt::metin(*d.depoBoyutu)));
        // Both numbers are needed for the text, and a total of zero would say nothing; the text
        // below reads them only after this check.
        const bool bosVar = d.sunucuBos && d.sunucuToplam && *d.sunucuToplam > 0;
        bos_->setVisible(bosVar);
        if (bosVar)
            bos_->setText(tr("%1 free of %2").arg(Bayt::metin(*d.sunucuBos), Bayt::metin(*d.sunucuToplam)));
        denetim_->setVisible(d.sonCheck.has_value());
        if (d.sonCheck) {
            // sonCheck counts seconds, with a possible fraction, while Qt wants milliseconds.
            const QString gun = SunucuBicim::gun(QDateTime::fromMSecsSinceEpoch(qint64(*d.sonCheck * 1000)));
            // The second character of the sign asks for its plain text form in place of the
            // coloured emoji.
            denetim_->setText((d.checkTamam == false ? QStringLiteral("\u26A0\uFE0E ") : QString()) +
                              tr("Checked %1").arg(gun));
        }
        // Part of the state area, so this reminder is not seen during a run.
        kapali_->setVisible(!s.etkin);
    }
    // An unanswered password question keeps the button off just as a no does. It is also off
    // during a server run and whenever a().calisiyor is set.
    yedekle_->setEnabled(!model_.a().calisiyor && !il && istekler_.parolaVar(s.depo()).value_or(false));
}
