/*
 * Builds the whole What's New dialog in its constructor: a header with icon, title and version, a
 * scrolling body, and an OK button that accepts the dialog. Yenilikler::satirlar splits the notes
 * into typed rows, and a switch turns each row into a widget stacked in the scroll area. The text
 * of those rows comes from one helper, so it wraps, can be selected and opens links in the same
 * way. Nothing is refreshed afterwards; other notes need a new dialog.
 */
#include "shell/YeniliklerSayfasi.h"

#include "app/lifecycle/Ikon.h"
#include "app/lifecycle/Yenilikler.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Headings ask for PlainText, so markup characters in them show literally, while bullets and plain
// rows ask for MarkdownText. The format is set before the text, so the text is never first read
// under Qt's automatic detection.
QLabel* satirEtiketi(const QString& metin, Qt::TextFormat bicim, QWidget* ust) {
    auto* l = new QLabel(ust);
    l->setTextFormat(bicim);
    l->setText(metin);
    l->setWordWrap(true);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse);
    l->setOpenExternalLinks(true);
    return l;
}

} // namespace

YeniliklerSayfasi::YeniliklerSayfasi(const QString& notlar, const QString& surumMetni, QWidget* ust)
    : QDialog(ust) {
    setObjectName(QStringLiteral("yenilikler"));
    setWindowTitle(tr("What's New in Dravik Ombrel"));
    setWindowModality(Qt::WindowModal);
    setFixedSize(560, 460);
    auto* dikey = new QVBoxLayout(this);
    dikey->setContentsMargins(24, 24, 24, 24);
    dikey->setSpacing(12);

    auto* baslik = new QHBoxLayout;
    baslik->setSpacing(12);
    auto* ikon = new QLabel(this);
    // Drawn at twice the shown size and scaled down smoothly, 96 to 48.
    ikon->setPixmap(
        QPixmap::fromImage(Ikon::ciz(96)).scaled(48, 48, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    baslik->addWidget(ikon, 0, Qt::AlignVCenter);
    auto* sutun = new QVBoxLayout;
    sutun->setSpacing(2);
    auto* b = new QLabel(tr("What's New in Dravik Ombrel"), this);
    QFont bf = b->font();
    bf.setPointSizeF(bf.pointSizeF() * 1.35);
    bf.setWeight(QFont::DemiBold);
    b->setFont(bf);
    auto* s = new QLabel(tr("Version %1").arg(surumMetni), this);
    s->setObjectName(QStringLiteral("yeniliklerSurum"));
    s->setStyleSheet(QStringLiteral("color: palette(placeholder-text);"));
    sutun->addWidget(b);
    sutun->addWidget(s);
    baslik->addLayout(sutun, 1);
    dikey->addLayout(baslik);

    auto* alan = new QScrollArea(this);
    alan->setObjectName(QStringLiteral("yeniliklerAlani"));
    alan->setWidgetResizable(true);
    // A permanent bar keeps the wrapping width constant whatever the length of the notes; wrapped
    // labels make a horizontal bar unnecessary.
    alan->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    alan->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Has no parent until setWidget hands it to the scroll area, which then owns it.
    auto* icerik = new QWidget;
    icerik->setObjectName(QStringLiteral("yeniliklerSatirlari"));
    auto* satirlar = new QVBoxLayout(icerik);
    satirlar->setSpacing(6);
    // The resizable content fills the viewport, so without this a few short rows would be spread
    // over its height.
    satirlar->setAlignment(Qt::AlignTop);
    for (const YenilikSatiri& r : Yenilikler::satirlar(notlar)) {
        switch (r.tur) {
        case YenilikSatiri::Tur::baslik: {
            auto* l = satirEtiketi(r.metin, Qt::PlainText, icerik);
            QFont f = l->font();
            f.setBold(true);
            l->setFont(f);
            l->setContentsMargins(0, 6, 0, 0);
            l->setProperty("tur", QStringLiteral("baslik"));
            satirlar->addWidget(l);
            break;
        }
        case YenilikSatiri::Tur::madde: {
            auto* satir = new QWidget(icerik);
            satir->setProperty("tur", QStringLiteral("madde"));
            auto* y = new QHBoxLayout(satir);
            y->setContentsMargins(0, 0, 0, 0);
            y->setSpacing(6);
            // The bullet is a label of its own, so wrapped lines of the item align with its text
            // and not under the bullet.
            y->addWidget(new QLabel(QStringLiteral("•"), satir), 0, Qt::AlignTop);
            y->addWidget(satirEtiketi(r.metin, Qt::MarkdownText, satir), 1);
            satirlar->addWidget(satir);
            break;
        }
        case YenilikSatiri::Tur::duz: {
            auto* l = satirEtiketi(r.metin, Qt::MarkdownText, icerik);
            l->setProperty("tur", QStringLiteral("duz"));
            satirlar->addWidget(l);
            break;
        }
        }
    }
    alan->setWidget(icerik);
    dikey->addWidget(alan, 1);

    auto* alt = new QHBoxLayout;
    alt->addStretch(1);
    auto* tamam = new QPushButton(tr("OK"), this);
    tamam->setObjectName(QStringLiteral("yeniliklerTamam"));
    tamam->setDefault(true);
    tamam->setAutoDefault(true);
    connect(tamam, &QPushButton::clicked, this, &QDialog::accept);
    alt->addWidget(tamam);
    dikey->addLayout(alt);
}
