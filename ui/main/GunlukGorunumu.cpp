/*
 * Shows one of the model's two line lists, the log or the error output, in a read-only text box,
 * or a short message when there is nothing to show. yenile is the centre of it: the constructor
 * connects the toggles and the model's change signal to it and calls it once at the end. It asks
 * gosterilen for the rows, compares them with the rows shown last, and when they differ has doldur
 * rewrite the text and then places the scroll bar. gosterilen and doldur are static and work only
 * from their arguments.
 */
#include "ui/main/GunlukGorunumu.h"

#include "app/model/Model.h"
#include "core/ArkaIs.h"
#include "core/Gunluk.h"
#include "core/Yol.h"
#include "platform/Masaustu.h"
#include "ui/main/Renk.h"
#include "ui/main/Simge.h"
#include "ui/main/SayfaBasligi.h"
#include "ui/main/Yazi.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QToolButton>
#include <QVBoxLayout>

bool GunlukGorunumu::teknik(const QString& satir) {
    return Gunluk::teknik(satir);
}

// The error output is passed on as it stands, each row secondary, and teknikGoster plays no part
// in it. Log lines are filtered first, then decoded.
QList<GunlukGorunumu::Satir> GunlukGorunumu::gosterilen(const QStringList& gunluk, const QStringList& hatalar,
                                                        bool teknikGoster, bool hatalarAcik) {
    QList<Satir> l;
    if (hatalarAcik) {
        for (const QString& s : hatalar)
            l.push_back({s, true});
        return l;
    }
    for (const QString& s : gunluk) {
        // The test runs on the line as stored, before coz decodes it, and its result also becomes
        // the row's secondary flag.
        const bool t = teknik(s);
        if (t && !teknikGoster) continue;
        // One entry stays one line: a line break it carried shows as a mark.
        QString metin = Gunluk::coz(s);
        // doldur matches row i to text block i, so a break left inside an entry would shift the
        // colours of the rows after it. An entry decoded to "a", a line feed and "b" becomes the
        // single row "a⏎b".
        metin.replace(QLatin1Char('\n'), QStringLiteral("⏎")).replace(QLatin1Char('\r'), QStringLiteral("⏎"));
        l.push_back({metin, t});
    }
    return l;
}

void GunlukGorunumu::doldur(QPlainTextEdit* metin, const QList<Satir>& satirlar, const QPalette& palet) {
    // One text set at once is many times faster than a block inserted per line; only the
    // secondary lines are coloured afterwards.
    QStringList metinler;
    metinler.reserve(satirlar.size());
    for (const Satir& s : satirlar)
        metinler << s.metin;
    // The primary colour goes into the widget's palette, so rows that are not secondary need no
    // character format of their own.
    QPalette p = metin->palette();
    p.setColor(QPalette::Text, Renk::renk(Renk::Rol::birincil, palet));
    metin->setPalette(p);
    metin->setPlainText(metinler.join(QLatin1Char('\n')));
    QTextCharFormat ikincil;
    ikincil.setForeground(Renk::renk(Renk::Rol::ikincil, palet));
    // Rows and blocks advance together. An empty list still leaves one empty block in the
    // document, but the loop ends at once because it is bounded by the row count too.
    QTextBlock blok = metin->document()->firstBlock();
    for (int i = 0; i < satirlar.size() && blok.isValid(); ++i, blok = blok.next()) {
        if (!satirlar[i].ikincil) continue;
        QTextCursor imlec(blok);
        // A new cursor stands at the start of its block; keeping the anchor there selects the
        // block's text, which is what the format is applied to.
        imlec.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        imlec.setCharFormat(ikincil);
    }
}

GunlukGorunumu::GunlukGorunumu(Model& m, std::function<void(const QString&)> goster, QWidget* ust)
    : QWidget(ust), model_(m), goster_(std::move(goster)) {
    setObjectName(QStringLiteral("gunlukGorunumu"));
    setMinimumSize(560, 520);
    // An empty function would throw when called, so the desktop's file manager takes its place
    // before the button is connected.
    if (!goster_) goster_ = [](const QString& yol) { Masaustu::dosyayiGoster(yol); };
    auto* d = new QVBoxLayout(this);
    d->setContentsMargins(0, 0, 0, 0);
    d->setSpacing(0);

    auto* ustSatir = new QWidget(this);
    auto* us = SayfaBasligi::kur(ustSatir, tr("Log"));
    us->setSpacing(8);

    // The two sources, as one segmented control.
    auto* grup = new QButtonGroup(this);
    auto parca = [&](const char* ad, const QString& metin) {
        auto* b = new QToolButton(ustSatir);
        b->setObjectName(QLatin1String(ad));
        b->setText(metin);
        b->setCheckable(true);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        grup->addButton(b);
        us->addWidget(b);
        return b;
    };
    gunlukSec_ = parca("gunlukSec", tr("Log"));
    hatalarSec_ = parca("hatalarSec", tr("Technical details"));
    // Checked before the signals are connected: yenile uses metin_ and bos_, which are not created
    // yet at this point.
    gunlukSec_->setChecked(true);
    us->addStretch(1);

    teknikGoster_ = new QToolButton(ustSatir);
    teknikGoster_->setObjectName(QStringLiteral("teknikGoster"));
    teknikGoster_->setText(tr("Show technical lines"));
    teknikGoster_->setIcon(Simge::ikon(QStringLiteral("chevron.left.forwardslash.chevron.right"), palette()));
    teknikGoster_->setToolTip(tr("Also show the technical lines (rsync and internal messages) in the log"));
    teknikGoster_->setCheckable(true);
    teknikGoster_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    us->addWidget(teknikGoster_);
    dosyaGoster_ = new QToolButton(ustSatir);
    dosyaGoster_->setObjectName(QStringLiteral("dosyaGoster"));
    dosyaGoster_->setText(tr("Show in Files"));
    dosyaGoster_->setIcon(Simge::ikon(QStringLiteral("folder"), palette()));
    dosyaGoster_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    us->addWidget(dosyaGoster_);
    d->addWidget(ustSatir);

    metin_ = new QPlainTextEdit(this);
    metin_->setObjectName(QStringLiteral("gunlukMetni"));
    metin_->setReadOnly(true);
    metin_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    metin_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    metin_->setFont(Yazi::sabit(font(), Yazi::Stil::aciklama));
    metin_->setFrameShape(QFrame::NoFrame);
    metin_->document()->setDocumentMargin(12);
    // The text box and the message label take the same stretch, and yenile makes just one of them
    // visible, so whichever is shown fills the page.
    d->addWidget(metin_, 1);
    bos_ = new QLabel(this);
    bos_->setObjectName(QStringLiteral("gunlukBos"));
    bos_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    bos_->setContentsMargins(16, 12, 16, 12);
    d->addWidget(bos_, 1);

    // The group is exclusive, so one switch toggles both buttons and calls yenile twice; the
    // second call finds the same rows and returns early.
    connect(grup, &QButtonGroup::buttonToggled, this, [this] { yenile(); });
    connect(teknikGoster_, &QToolButton::toggled, this, [this] { yenile(); });
    // The function and the path are copied into the job, so the worker does not reach back into
    // this widget, which may be gone by the time it runs.
    connect(dosyaGoster_, &QToolButton::clicked, this, [this] {
        // The file manager is asked over the session bus, which may take its time; nothing comes back.
        ArkaIs::cevapsizCalistir([goster = goster_, yol = Yol::gunluk()] { goster(yol); });
    });
    connect(&model_, &Model::aDegisti, this, &GunlukGorunumu::yenile);
    yenile();
}

void GunlukGorunumu::yenile() {
    const bool hatalar = hatalarSec_->isChecked();
    // The button keeps its checked state while disabled, so the user's choice applies again on
    // return to the log.
    teknikGoster_->setEnabled(!hatalar);
    const QList<Satir> yeni =
        gosterilen(model_.a().gunluk, model_.a().hatalar, teknikGoster_->isChecked(), hatalar);

    // The message is set before the early return below because both sources may be empty: the rows
    // are then equal, yet the wording has to change with the source.
    bos_->setText(hatalar ? tr("Nothing to show.") : tr("The log is empty."));
    QPalette bp = bos_->palette();
    bp.setColor(QPalette::WindowText, Renk::renk(Renk::Rol::ikincil, palette()));
    bos_->setPalette(bp);
    bos_->setVisible(yeni.isEmpty());
    metin_->setVisible(!yeni.isEmpty());
    // A model change that leaves the rows alone ends here, which keeps the reader's selection and
    // scroll position. ilk_ lets the first call through even when its rows equal the initially
    // empty satirlar_.
    if (yeni == satirlar_ && !ilk_) return;

    // The scroll state has to be read before doldur, since setting the whole text resets it. A
    // text that fits without scrolling counts as being at the end.
    QScrollBar* cubuk = metin_->verticalScrollBar();
    const bool sondaydi = cubuk->value() >= cubuk->maximum();
    const int konum = cubuk->value();
    const bool sayiDegisti = yeni.size() != satirlar_.size();
    // The end is followed when the number of lines changes, when the page opens, and when a new
    // line arrives at a log that already holds its 500 while the reader was at the end.
    const bool sonaGit = ilk_ || sayiDegisti || sondaydi;
    satirlar_ = yeni;
    ilk_ = false;

    doldur(metin_, satirlar_, palette());
    // With 500 rows before and after and the reader scrolled up, the old position is restored. It
    // is a position, not a line of text: when the oldest row drops out, the text moves up beneath
    // it.
    if (sonaGit)
        cubuk->setValue(cubuk->maximum());
    else
        cubuk->setValue(konum);
}
