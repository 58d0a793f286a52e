/*
 * Makes the common widgets of the settings pages and gives them their look. A page is built in
 * order: sayfa gives a column, kisim appends a section to it, the caller fills the section, and
 * bitir places the footer last. Symbols go through one lookup that readies the icon theme on first
 * use and then maps the name to a theme icon. Most helpers return widgets without a parent, which
 * the caller must put into a layout or give a parent. The wheel filter is installed at the end,
 * over controls that already exist.
 */
#include "ui/settings/Form.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHash>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace Form {

namespace {

// Lets a wheel over an unfocused control pass on to its parents (the tab's scroll area): a filter
// that consumes the event unaccepted ends the control's part and the event goes up.
class TekerlekSuzgeci final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* nesne, QEvent* olay) override {
        if (olay->type() != QEvent::Wheel) return false;
        auto* w = qobject_cast<QWidget*>(nesne);
        if (!w || w->hasFocus()) return false;
        // An ignored event travels on to the parent widget; consumed but still accepted, it would
        // stop here and the page would not scroll.
        olay->ignore();
        return true;
    }
};

// The Parts' symbol names and the freedesktop icon names that stand for them.
const QHash<QString, QString>& simgeTablosu() {
    static const QHash<QString, QString> tablo{
        {QStringLiteral("gearshape"), QStringLiteral("preferences-system")},
        {QStringLiteral("folder"), QStringLiteral("folder")},
        {QStringLiteral("clock.arrow.circlepath"), QStringLiteral("document-open-recent")},
        {QStringLiteral("server.rack"), QStringLiteral("network-server")},
        {QStringLiteral("lifepreserver"), QStringLiteral("help-browser")},
        {QStringLiteral("checkmark.circle.fill"), QStringLiteral("emblem-ok-symbolic")},
        {QStringLiteral("lock.fill"), QStringLiteral("changes-prevent")},
        {QStringLiteral("lock.shield"), QStringLiteral("security-high")},
        {QStringLiteral("exclamationmark.triangle"), QStringLiteral("dialog-warning")},
        {QStringLiteral("plus"), QStringLiteral("list-add")},
        {QStringLiteral("minus"), QStringLiteral("list-remove")},
        {QStringLiteral("program"), QStringLiteral("application-x-executable")},
    };
    return tablo;
}

QColor ikincilRenk(const QWidget* w) {
    QColor renk = w->palette().color(QPalette::WindowText);
    // Sets the opacity rather than multiplying it, so styling a widget twice gives the same
    // colour.
    renk.setAlphaF(0.6);
    return renk;
}

// The desktop's icon folders ($XDG_DATA_DIRS/icons), which platforms without a theme of their own
// (offscreen, a bare X server) leave out, and Adwaita as the theme where none is set.
void temaHazirla() {
    // Runs once per process, at the first symbol drawn; later changes to the environment variable
    // are not seen.
    static bool hazir = false;
    if (hazir) return;
    hazir = true;
    QStringList yollar = QIcon::themeSearchPaths();
    const QString xdg = qEnvironmentVariable("XDG_DATA_DIRS", QStringLiteral("/usr/local/share:/usr/share"));
    // With "/usr/local/share:/usr/share" the candidates are "/usr/local/share/icons" and
    // "/usr/share/icons". Each is appended only if it is a folder not yet listed, so the paths Qt
    // already had are searched first.
    for (const QString& kok : xdg.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        const QString yol = kok + QStringLiteral("/icons");
        if (!yollar.contains(yol) && QFileInfo(yol).isDir()) yollar << yol;
    }
    QIcon::setThemeSearchPaths(yollar);
    // "hicolor" counts as no theme, since it is the base that other icon themes fall back on.
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == QLatin1String("hicolor"))
        QIcon::setThemeName(QStringLiteral("Adwaita"));
    if (QIcon::fallbackThemeName().isEmpty()) QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
}

} // namespace

QIcon simge(const QString& simgeAdi) {
    temaHazirla();
    // A name that is not in the table is tried as a theme name itself.
    const QString tema = simgeTablosu().value(simgeAdi, simgeAdi);
    QIcon ikon = QIcon::fromTheme(tema);
    // Symbolic names drop their suffix where the theme draws only the full-colour icon.
    if (ikon.isNull() && tema.endsWith(QLatin1String("-symbolic"))) ikon = QIcon::fromTheme(tema.chopped(9));
    return ikon;
}

void simgeAdiKoy(QWidget* w, const QString& simgeAdi) {
    w->setProperty("simge", simgeAdi);
}

// The column is handed back through `sutun`, which must not be null. Horizontal scrolling is off,
// so the content has to fit the width of the page.
QWidget* sayfa(QWidget* ust, const QString& ad, QVBoxLayout** sutun) {
    auto* alan = new QScrollArea(ust);
    alan->setObjectName(ad);
    alan->setWidgetResizable(true);
    alan->setFrameShape(QFrame::NoFrame);
    alan->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* icerik = new QWidget(alan);
    auto* dikey = new QVBoxLayout(icerik);
    dikey->setContentsMargins(16, 12, 16, 12);
    dikey->setSpacing(14);
    alan->setWidget(icerik);
    *sutun = dikey;
    return alan;
}

Kisim kisim(QVBoxLayout* sutun, const QString& ad, const QString& baslik, const QString& altYazi) {
    Kisim b;
    b.kutu = new QGroupBox(baslik);
    b.kutu->setObjectName(ad);
    b.dikey = new QVBoxLayout(b.kutu);
    b.dikey->setSpacing(8);
    b.satirlar = new QFormLayout;
    b.satirlar->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    b.satirlar->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    b.satirlar->setRowWrapPolicy(QFormLayout::DontWrapRows);
    b.dikey->addLayout(b.satirlar);
    if (!altYazi.isEmpty()) {
        // Made here but not yet placed: widgets the caller adds to `dikey` afterwards must come
        // above it. Until bitir it has no parent.
        b.altYazi = ikincil(altYazi, true, true);
        b.altYazi->setObjectName(ad + QStringLiteral("AltYazi"));
    }
    sutun->addWidget(b.kutu);
    return b;
}

// Call it once, after the last widget was added to the section. If it is left out, a section with
// a footer never shows it; without a footer it does nothing.
void bitir(Kisim& b) {
    if (b.altYazi) b.dikey->addWidget(b.altYazi);
}

// The colour derives from the widget's own text colour, so it follows light and dark palettes as
// they are at the time of the call. With `kucuk` the font shrinks from its present size, 10 pt to
// 8.5 pt, and a second call would shrink it again.
void ikincilYap(QWidget* w, bool kucuk) {
    // Active and inactive only: a disabled row keeps the style's grey.
    QPalette p = w->palette();
    for (const auto grup : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(grup, QPalette::WindowText, ikincilRenk(w));
        p.setColor(grup, QPalette::Text, ikincilRenk(w));
    }
    w->setPalette(p);
    w->setProperty("ikincil", true);
    if (kucuk) {
        QFont f = w->font();
        f.setPointSizeF(f.pointSizeF() * 0.85);
        w->setFont(f);
    }
}

// An empty palette drops the widget's own colours, so it inherits them again. The font is not
// restored: text made small by ikincilYap stays small.
void birincilYap(QWidget* w) {
    w->setPalette(QPalette());
    w->setProperty("ikincil", false);
}

QLabel* ikincil(const QString& metin, bool kucuk, bool sar) {
    auto* etiket = new QLabel(metin);
    ikincilYap(etiket, kucuk);
    etiket->setWordWrap(sar);
    return etiket;
}

QWidget* yesil(const QString& metin, const QString& simgeAdi, const QString& ad) {
    auto* kutu = new QWidget;
    kutu->setObjectName(ad);
    auto* yatay = new QHBoxLayout(kutu);
    yatay->setContentsMargins(0, 0, 0, 0);
    yatay->setSpacing(4);
    const QColor yesilRenk(0x1e, 0x8e, 0x3e);
    auto* ikon = new QLabel;
    // The symbol takes the label's colour, as a symbol image does.
    QPixmap resim = simge(simgeAdi).pixmap(16, 16);
    // The theme may have no such icon, and a painter cannot work on a null pixmap; the label then
    // shows the text alone.
    if (!resim.isNull()) {
        QPainter boya(&resim);
        // SourceIn keeps the transparency of the icon and replaces its colour, so the fill colours
        // the shape and not the whole square.
        boya.setCompositionMode(QPainter::CompositionMode_SourceIn);
        boya.fillRect(resim.rect(), yesilRenk);
    }
    ikon->setPixmap(resim);
    simgeAdiKoy(ikon, simgeAdi);
    auto* yazi = new QLabel(metin);
    // Without a name the text label stays unnamed too, instead of being called just "Metni".
    yazi->setObjectName(ad.isEmpty() ? QString() : ad + QStringLiteral("Metni"));
    QPalette p = yazi->palette();
    p.setColor(QPalette::WindowText, yesilRenk);
    yazi->setPalette(p);
    yatay->addWidget(ikon);
    yatay->addWidget(yazi);
    yatay->addStretch();
    kutu->setAccessibleName(metin);
    return kutu;
}

QToolButton* simgeDugmesi(const QString& simgeAdi, const QString& ipucu, const QString& ad) {
    auto* d = new QToolButton;
    d->setObjectName(ad);
    d->setAutoRaise(true);
    d->setIcon(simge(simgeAdi));
    // Where the theme has no icon the button would be blank, so it gets a text: "+" for "plus" and
    // the minus sign for any other name.
    if (d->icon().isNull())
        d->setText(simgeAdi == QLatin1String("plus") ? QStringLiteral("+") : QStringLiteral("−"));
    d->setToolTip(ipucu);
    d->setAccessibleName(ipucu);
    simgeAdiKoy(d, simgeAdi);
    return d;
}

QString evKisalt(const QString& yol) {
    const QString ev = QDir::homePath();
    // With the root folder as home nothing is shortened; otherwise "/" itself would be shown as
    // "~".
    if (ev.isEmpty() || ev == QLatin1String("/")) return yol;
    if (yol == ev) return QStringLiteral("~");
    // The slash is part of the comparison: with the home "/home/u", "/home/u/a" becomes "~/a",
    // while "/home/u2" stays whole. The cut leaves the slash in place after the "~".
    if (yol.startsWith(ev + QLatin1Char('/'))) return QLatin1Char('~') + yol.mid(ev.size());
    return yol;
}

QWidget* ikonluSatir(const QIcon& ikon, const QString& baslik, const QString& altBaslik) {
    auto* satir = new QWidget;
    auto* yatay = new QHBoxLayout(satir);
    yatay->setContentsMargins(0, 0, 0, 0);
    yatay->setSpacing(8);
    auto* resim = new QLabel;
    resim->setObjectName(QStringLiteral("ikon"));
    resim->setPixmap(ikon.pixmap(20, 20));
    // The fixed size keeps the titles of all rows aligned even when an icon is missing or smaller.
    resim->setFixedSize(20, 20);
    yatay->addWidget(resim, 0, Qt::AlignVCenter);
    auto* dikey = new QVBoxLayout;
    dikey->setSpacing(0);
    auto* ust = new QLabel(baslik);
    ust->setObjectName(QStringLiteral("baslik"));
    auto* alt = ikincil(altBaslik, true);
    alt->setObjectName(QStringLiteral("altBaslik"));
    dikey->addWidget(ust);
    dikey->addWidget(alt);
    yatay->addLayout(dikey, 1);
    satir->setAccessibleName(baslik);
    return satir;
}

QWidget* dosyaSatiri(const QString& yol) {
    // One provider serves all rows; it is made at the first call, when the application object must
    // already exist.
    static QFileIconProvider saglayici;
    const QFileInfo bilgi(yol);
    QIcon ikon = saglayici.icon(bilgi);
    if (ikon.isNull()) ikon = simge(QStringLiteral("folder"));
    QString ad = bilgi.fileName();
    // A path that ends in a slash, such as "/", has no last component, so the whole path becomes
    // the title.
    if (ad.isEmpty()) ad = yol;
    return ikonluSatir(ikon, ad, evKisalt(yol));
}

void tekerlegiOdagaBagla(QWidget* kok) {
    // The filter is a child of `kok`, so it lives as long as the controls it watches there.
    auto* suzgec = new TekerlekSuzgeci(kok);
    for (QWidget* w : kok->findChildren<QWidget*>()) {
        if (!qobject_cast<QAbstractSpinBox*>(w) && !qobject_cast<QComboBox*>(w) &&
            !qobject_cast<QAbstractSlider*>(w))
            continue;
        // A scroll bar is the wheel's own place.
        if (w->inherits("QScrollBar")) continue;
        // With WheelFocus, the wheel itself would give the control the focus, and the filter would
        // then let the event change its value. StrongFocus still takes the focus by Tab and by
        // click.
        if (w->focusPolicy() == Qt::WheelFocus) w->setFocusPolicy(Qt::StrongFocus);
        w->installEventFilter(suzgec);
    }
}

} // namespace Form
