/*
 * Turns a symbol name into a coloured picture in a chain: temaAdi gives the theme's icon name,
 * ikon loads that icon, and resim paints its shape in one colour. The two ends for callers are
 * goster, which puts the picture on a label, and the palette form of ikon, which packs several
 * sizes and states into one icon. The first icon lookup also prepares the theme search, once for
 * the whole process. A label carries what was last drawn on it as properties, and goster compares
 * with these to skip needless drawing.
 */
#include "ui/main/Simge.h"

#include <QHash>
#include <QLabel>
#include <QPainter>

namespace Simge {

QString temaAdi(const QString& simge) {
    // Built on the first call and kept. Several symbols may share one icon, as "eject" and
    // "eject.fill" both give "media-eject-symbolic", so a symbol cannot be found back from its
    // icon name.
    static const QHash<QString, QString> tablo{
        {QStringLiteral("externaldrive.fill.badge.timemachine"), QStringLiteral("drive-harddisk-symbolic")},
        {QStringLiteral("externaldrive.fill.badge.checkmark"), QStringLiteral("drive-harddisk-usb-symbolic")},
        {QStringLiteral("externaldrive.badge.checkmark"), QStringLiteral("drive-harddisk-usb-symbolic")},
        {QStringLiteral("externaldrive.badge.xmark"), QStringLiteral("drive-removable-media-symbolic")},
        {QStringLiteral("externaldrive.badge.plus"), QStringLiteral("drive-harddisk-symbolic")},
        {QStringLiteral("externaldrive"), QStringLiteral("drive-harddisk-symbolic")},
        {QStringLiteral("clock.arrow.circlepath"), QStringLiteral("document-open-recent-symbolic")},
        {QStringLiteral("clock.badge.checkmark"), QStringLiteral("document-open-recent-symbolic")},
        {QStringLiteral("server.rack"), QStringLiteral("network-server-symbolic")},
        {QStringLiteral("doc.on.doc"), QStringLiteral("edit-copy-symbolic")},
        {QStringLiteral("list.bullet.rectangle"), QStringLiteral("view-list-symbolic")},
        {QStringLiteral("square.stack.3d.up"), QStringLiteral("view-list-symbolic")},
        {QStringLiteral("play.fill"), QStringLiteral("media-playback-start-symbolic")},
        {QStringLiteral("pause.fill"), QStringLiteral("media-playback-pause-symbolic")},
        {QStringLiteral("playpause.fill"), QStringLiteral("media-playback-start-symbolic")},
        {QStringLiteral("stop.fill"), QStringLiteral("media-playback-stop-symbolic")},
        {QStringLiteral("eject.fill"), QStringLiteral("media-eject-symbolic")},
        {QStringLiteral("eject"), QStringLiteral("media-eject-symbolic")},
        {QStringLiteral("arrow.clockwise"), QStringLiteral("view-refresh-symbolic")},
        {QStringLiteral("exclamationmark.triangle.fill"), QStringLiteral("dialog-warning-symbolic")},
        {QStringLiteral("exclamationmark.circle.fill"), QStringLiteral("dialog-warning-symbolic")},
        {QStringLiteral("xmark.octagon.fill"), QStringLiteral("dialog-error-symbolic")},
        {QStringLiteral("checkmark.circle.fill"), QStringLiteral("emblem-ok-symbolic")},
        {QStringLiteral("checkmark.shield.fill"), QStringLiteral("security-high-symbolic")},
        {QStringLiteral("cable.connector.slash"), QStringLiteral("network-wired-disconnected-symbolic")},
        {QStringLiteral("tortoise.fill"), QStringLiteral("dialog-warning-symbolic")},
        {QStringLiteral("bolt.horizontal.fill"), QStringLiteral("network-wired-symbolic")},
        {QStringLiteral("pause.circle.fill"), QStringLiteral("media-playback-pause-symbolic")},
        {QStringLiteral("arrow.triangle.2.circlepath.circle.fill"),
         QStringLiteral("emblem-synchronizing-symbolic")},
        {QStringLiteral("hourglass.circle.fill"), QStringLiteral("content-loading-symbolic")},
        {QStringLiteral("circle.dashed"), QStringLiteral("content-loading-symbolic")},
        {QStringLiteral("lightbulb"), QStringLiteral("dialog-information-symbolic")},
        {QStringLiteral("folder"), QStringLiteral("folder-symbolic")},
        {QStringLiteral("folder.fill"), QStringLiteral("folder-symbolic")},
        {QStringLiteral("chevron.left.forwardslash.chevron.right"),
         QStringLiteral("utilities-terminal-symbolic")},
    };
    // The second argument is the default, so a name that is already a theme's icon name, such as
    // "view-list-symbolic", passes through unchanged.
    return tablo.value(simge, simge);
}

namespace {

// Platforms without a desktop theme of their own (offscreen, a bare X server) search only Qt's
// resources: the icon folders of the XDG data folders are added once, and Adwaita, which setup
// installs, stands behind whatever theme the desktop names.
void temaHazirla() {
    // A static local runs its initialiser once, on the first call; a later change of the
    // environment or of the desktop's theme name is not looked at again here.
    static const bool hazir = [] {
        QStringList yollar = QIcon::themeSearchPaths();
        QString veri = qEnvironmentVariable("XDG_DATA_DIRS");
        // The default that the XDG base directory rules give for an unset or empty variable.
        if (veri.isEmpty()) veri = QStringLiteral("/usr/local/share:/usr/share");
        // Folders are appended, so the paths Qt already knows are searched first, and one already
        // listed is not added twice. "/usr/local/share:/usr/share" adds "/usr/local/share/icons"
        // and "/usr/share/icons".
        for (const QString& k : veri.split(QLatin1Char(':'), Qt::SkipEmptyParts))
            if (!yollar.contains(k + QStringLiteral("/icons"))) yollar << k + QStringLiteral("/icons");
        QIcon::setThemeSearchPaths(yollar);
        // "hicolor" counts as no choice here, like an empty name; any other fallback that is
        // already set stays.
        if (QIcon::fallbackThemeName().isEmpty() || QIcon::fallbackThemeName() == QLatin1String("hicolor"))
            QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
        // The same test for the theme itself: a desktop that names a real theme keeps it.
        if (QIcon::themeName().isEmpty() || QIcon::themeName() == QLatin1String("hicolor"))
            QIcon::setThemeName(QStringLiteral("Adwaita"));
        return true;
    }();
    // The variable exists for its initialiser alone; this keeps the compiler from warning about
    // it.
    Q_UNUSED(hazir);
}

} // namespace

// The theme setup has to come before fromTheme, which searches the paths and themes set at that
// time. The icon may hold no picture when no theme has the name; resim handles that case.
QIcon ikon(const QString& simge) {
    temaHazirla();
    return QIcon::fromTheme(temaAdi(simge));
}

// The colours are painted into the pixmaps, so the icon does not follow a later palette change:
// the caller has to ask for a new one. The three sizes are drawn at scale 1, and QIcon picks among
// them for the size it is asked for.
QIcon ikon(const QString& simge, const QPalette& palet) {
    QIcon i;
    for (const int boy : {16, 24, 32}) {
        i.addPixmap(resim(simge, palet.color(QPalette::Active, QPalette::ButtonText), boy), QIcon::Normal);
        i.addPixmap(resim(simge, palet.color(QPalette::Disabled, QPalette::ButtonText), boy),
                    QIcon::Disabled);
    }
    return i;
}

// Works in real pixels until the end and declares the scale last: `boy` 16 at `olcek` 1.5 gives a
// 24 by 24 image that is shown 16 wide. The qMax keeps a zero or tiny size from giving an empty
// pixmap, on which a painter cannot start.
QPixmap resim(const QString& simge, const QColor& renk, int boy, qreal olcek) {
    const int piksel = qMax(1, qRound(boy * olcek));
    QPixmap kaynak = ikon(simge).pixmap(QSize(piksel, piksel));
    QPixmap p(piksel, piksel);
    p.fill(Qt::transparent);
    QPainter r(&p);
    if (!kaynak.isNull()) {
        // Drawn into the whole square, so a theme picture of another size is scaled to fill it.
        r.drawPixmap(p.rect(), kaynak);
        // SourceIn takes the colour from the fill and the opacity from what is already there, so
        // the shape and its soft edges stay and the empty part stays clear. This needs the
        // transparent fill above.
        r.setCompositionMode(QPainter::CompositionMode_SourceIn);
        r.fillRect(p.rect(), renk);
    } else {
        // No icon in reach: a filled circle keeps the place and the colour.
        r.setRenderHint(QPainter::Antialiasing);
        r.setPen(Qt::NoPen);
        r.setBrush(renk);
        // Leaves 15 percent free on each side: at 20 pixels the inset is 3 and the circle 14 wide.
        r.drawEllipse(
            QRectF(p.rect()).adjusted(piksel * 0.15, piksel * 0.15, -piksel * 0.15, -piksel * 0.15));
    }
    r.end();
    // Set after the drawing: with the ratio set earlier, the painter would work in scaled
    // coordinates while p.rect() counts real pixels.
    p.setDevicePixelRatio(olcek);
    return p;
}

void goster(QLabel* etiket, const QString& simge, const QColor& renk, int boy) {
    const QString renkAdi = renk.name();
    // The size counts as well as the symbol and the colour, so a new font height draws again.
    // Emptying one of the properties forces the next call to draw, which SimgeliEtiket::yenidenCiz
    // uses.
    if (etiket->property("simge").toString() == simge && etiket->property("renk").toString() == renkAdi &&
        etiket->property("boy").toInt() == boy)
        return;
    etiket->setProperty("simge", simge);
    etiket->setProperty("renk", renkAdi);
    etiket->setProperty("boy", boy);
    // Drawn at the label's own pixel ratio to stay sharp: 20 units at ratio 2 become a 40 pixel
    // image.
    etiket->setPixmap(resim(simge, renk, boy, etiket->devicePixelRatioF()));
    etiket->setAccessibleName(simge);
}

} // namespace Simge
