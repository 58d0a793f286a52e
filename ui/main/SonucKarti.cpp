/*
 * Builds the whole card once, in the constructor, from a copy of the result it is given. The
 * static functions decide what is shown, such as colour, symbol, and how much of the lists and
 * texts, and the constructor lays out what they return. The details part is made only when there
 * are skipped items or technical text; it starts hidden, and its button's toggled signal shows and
 * hides it. The button's checked state is the sole record of whether the card is open.
 */
#include "ui/main/SonucKarti.h"

#include "ui/main/Bicim.h"
#include "ui/main/Simge.h"
#include "ui/main/SimgeliEtiket.h"
#include "ui/main/Yazi.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QTextBoundaryFinder>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// One line of a path, shortened in the middle to the width it gets; the whole path is its tool tip.
class OrtaKisaltan : public QLabel {
public:
    OrtaKisaltan(const QString& metin, QWidget* ust) : QLabel(ust), tam_(metin) {
        setToolTip(metin);
        setTextFormat(Qt::PlainText);
        setTextInteractionFlags(Qt::TextSelectableByMouse);
        // Ignored makes the layout disregard the text's own width, so a long path cannot widen the
        // card; the width given is then what resizeEvent shortens to.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setText(metin);
    }
    QString tam() const { return tam_; }

protected:
    void resizeEvent(QResizeEvent* olay) override {
        QLabel::resizeEvent(olay);
        // Shortens from the full path, not from the text now shown, so letters come back when the
        // card grows. The qMax covers widths below 2.
        setText(fontMetrics().elidedText(tam_, Qt::ElideMiddle, qMax(0, width() - 2)));
    }

private:
    QString tam_;
};

// Plain text, so that a "<" in a message or a file name is shown as it is and not taken for
// markup.
QLabel* etiket(const QString& metin, const QString& ad, QWidget* ust) {
    auto* e = new QLabel(metin, ust);
    e->setObjectName(ad);
    e->setTextFormat(Qt::PlainText);
    e->setWordWrap(true);
    e->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return e;
}

// Both text roles are set on the widget's own palette. The colour is worked out at this moment and
// does not follow a later palette change.
void renkVer(QWidget* w, Renk::Rol rol) {
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, Renk::renk(rol, w->palette()));
    p.setColor(QPalette::Text, Renk::renk(rol, w->palette()));
    w->setPalette(p);
}

} // namespace

// The switch has no default: `sorun` leaves it by its break, and a value outside the enum ends in
// the same red.
Renk::Rol SonucKarti::renk(SonucTuru tur) {
    switch (tur) {
    case SonucTuru::tamam:
        return Renk::Rol::yesil;
    case SonucTuru::bilgi:
        return Renk::Rol::ikincil;
    case SonucTuru::dikkat:
        return Renk::Rol::turuncu;
    case SonucTuru::sorun:
        break;
    }
    return Renk::Rol::kirmizi;
}

QString SonucKarti::simge(SonucTuru tur) {
    switch (tur) {
    case SonucTuru::tamam:
    case SonucTuru::bilgi:
        return QStringLiteral("checkmark.circle.fill");
    case SonucTuru::dikkat:
        return QStringLiteral("exclamationmark.circle.fill");
    case SonucTuru::sorun:
        break;
    }
    return QStringLiteral("xmark.octagon.fill");
}

Renk::Rol SonucKarti::oneriRengi(SonucTuru tur) {
    const Renk::Rol r = renk(tur);
    // Of the four outcomes this concerns `bilgi`: its advice is drawn in the primary colour, so it
    // stands out from the explanation, which is secondary.
    return r == Renk::Rol::ikincil ? Renk::Rol::birincil : r;
}

QStringList SonucKarti::listelenen(const QStringList& atlanan) {
    // mid takes what there is, so a shorter or empty list comes back whole.
    return atlanan.mid(0, 50);
}

QString SonucKarti::teknikSonu(const QString& teknik) {
    // Counted in UTF-16 units, as QString does, not in visible characters.
    constexpr qsizetype sinir = 3000;
    if (teknik.size() <= sinir) return teknik;
    QTextBoundaryFinder sinirlar(QTextBoundaryFinder::Grapheme, teknik);
    // With 3500 units the cut falls at 500. When that is inside a character, it moves forward to
    // the next boundary, say 501, and 2999 units remain: the result may be shorter than the limit,
    // never longer.
    sinirlar.setPosition(int(teknik.size() - sinir));
    if (!sinirlar.isAtBoundary()) sinirlar.toNextBoundary();
    // The finder's position is -1 when it has no further boundary; the plain cut is used then.
    const qsizetype bas = sinirlar.position() < 0 ? teknik.size() - sinir : sinirlar.position();
    return teknik.mid(bas);
}

SonucKarti::SonucKarti(const YedekSonucu& s, QWidget* ust) : QWidget(ust), s_(s) {
    setObjectName(QStringLiteral("sonucKarti"));
    auto* d = new QVBoxLayout(this);
    d->setContentsMargins(0, 4, 0, 4);
    d->setSpacing(8);

    auto* ust_ = new QHBoxLayout;
    ust_->setSpacing(10);
    auto* simgeE = new QLabel(this);
    simgeE->setObjectName(QStringLiteral("sonucSimgesi"));
    const QFont baslikYazisi = Yazi::yazi(font(), Yazi::Stil::baslik3, true);
    // The symbol is as tall as a line of the title, which it stands beside.
    Simge::goster(simgeE, simge(s.tur), Renk::renk(renk(s.tur), palette()),
                  QFontMetrics(baslikYazisi).height());
    ust_->addWidget(simgeE, 0, Qt::AlignTop);

    auto* metinler = new QVBoxLayout;
    metinler->setSpacing(4);
    auto* baslik = etiket(s.baslik, QStringLiteral("sonucBasligi"), this);
    baslik->setFont(baslikYazisi);
    metinler->addWidget(baslik);
    auto* aciklama = etiket(s.aciklama, QStringLiteral("sonucAciklamasi"), this);
    renkVer(aciklama, Renk::Rol::ikincil);
    metinler->addWidget(aciklama);
    if (s.oneri) {
        auto* oneri = new SimgeliEtiket(this, Yazi::Stil::aciklama);
        oneri->setObjectName(QStringLiteral("sonucOnerisi"));
        oneri->ayarla(*s.oneri, QStringLiteral("lightbulb"), oneriRengi(s.tur));
        metinler->addWidget(oneri);
    }
    auto* zaman = etiket(Bicim::tarihSaat(s.zaman), QStringLiteral("sonucZamani"), this);
    zaman->setFont(Yazi::yazi(font(), Yazi::Stil::altyazi));
    renkVer(zaman, Renk::Rol::ucuncul);
    metinler->addWidget(zaman);
    ust_->addLayout(metinler, 1);
    d->addLayout(ust_);

    // A result without details ends here, with `ayrinti_` and `icerik_` still null; acik relies on
    // that.
    if (s.atlanan.isEmpty() && s.teknik.isEmpty()) return;

    ayrinti_ = new QToolButton(this);
    ayrinti_->setObjectName(QStringLiteral("ayrintilar"));
    ayrinti_->setText(tr("Details"));
    ayrinti_->setCheckable(true);
    ayrinti_->setChecked(false);
    ayrinti_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    ayrinti_->setArrowType(Qt::RightArrow);
    ayrinti_->setAutoRaise(true);
    ayrinti_->setFont(Yazi::yazi(font(), Yazi::Stil::aciklama));
    auto* ayrintiSatiri = new QHBoxLayout;
    ayrintiSatiri->setContentsMargins(30, 0, 0, 0);
    ayrintiSatiri->addWidget(ayrinti_);
    ayrintiSatiri->addStretch(1);
    d->addLayout(ayrintiSatiri);

    icerik_ = new QWidget(this);
    icerik_->setObjectName(QStringLiteral("ayrintiIcerigi"));
    auto* id = new QVBoxLayout(icerik_);
    id->setContentsMargins(30, 0, 0, 0);
    id->setSpacing(6);
    const QFont altyazi = Yazi::yazi(font(), Yazi::Stil::altyazi);
    const QFont altBaslik = Yazi::yazi(font(), Yazi::Stil::altyazi, true);
    if (!s.atlanan.isEmpty()) {
        auto* h = etiket(tr("Files"), QStringLiteral("dosyalarBasligi"), icerik_);
        h->setFont(altBaslik);
        id->addWidget(h);
        auto* liste = new QWidget(icerik_);
        liste->setObjectName(QStringLiteral("atlananlar"));
        auto* ld = new QVBoxLayout(liste);
        ld->setContentsMargins(0, 0, 0, 0);
        ld->setSpacing(1);
        // One widget is made per path, which the limit in listelenen keeps to 50 at most.
        for (const QString& yol : listelenen(s.atlanan)) {
            auto* satir = new OrtaKisaltan(Bicim::evli(yol), liste);
            satir->setFont(altyazi);
            renkVer(satir, Renk::Rol::ikincil);
            ld->addWidget(satir);
        }
        id->addWidget(liste);
    }
    if (!s.teknik.isEmpty()) {
        auto* h = etiket(tr("Technical details"), QStringLiteral("teknikBasligi"), icerik_);
        h->setFont(altBaslik);
        h->setContentsMargins(0, 4, 0, 0);
        id->addWidget(h);
        QString son = teknikSonu(s.teknik);
        // Line ends at the close of the text would show as blank lines under the card. The loop
        // also stops on an empty text, which ends with nothing.
        while (son.endsWith(QLatin1Char('\n')))
            son.chop(1);
        auto* metin = etiket(son, QStringLiteral("teknikMetin"), icerik_);
        metin->setFont(Yazi::sabit(font(), Yazi::Stil::altyazi));
        // The page's width decides, not the longest line's.
        metin->setMinimumWidth(1);
        renkVer(metin, Renk::Rol::ikincil);
        id->addWidget(metin);
    }
    // Hidden explicitly, so that it stays hidden when the card itself is shown. The signal below
    // is connected after the button's first state is set, so both start closed.
    icerik_->setVisible(false);
    d->addWidget(icerik_);
    connect(ayrinti_, &QToolButton::toggled, this, [this](bool acik) {
        ayrinti_->setArrowType(acik ? Qt::DownArrow : Qt::RightArrow);
        icerik_->setVisible(acik);
    });
}

bool SonucKarti::acik() const {
    // A card without details has no button and counts as closed.
    return ayrinti_ && ayrinti_->isChecked();
}
