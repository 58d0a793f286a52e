/*
 * Reads one file for preview apart from the widgets, then shows it on one of four stacked pages.
 * yolAta gives yukle a copy of the path and a target size; yukle decides between image, text and
 * information and returns the outcome in a Yukleme, from which the second callback fills a page
 * before it emits yuklendi. Clearing the path shows the empty page at once, with no load and no
 * signal.
 */
#include "ui/main/Onizleme.h"

#include "core/Bayt.h"
#include "platform/YolKodu.h"

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QFontDatabase>
#include <QIcon>
#include <QImageReader>
#include <QLabel>
#include <QLocale>
#include <QMimeDatabase>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What a load hands back: tur tells which of the other fields are filled. The picture is a QImage
// because a QPixmap belongs to the GUI thread.
struct Yukleme {
    Onizleme::Tur tur = Onizleme::Tur::bilgi;
    QImage resim;
    QString metin;
    QString simge;
    QString bilgi;
};

// Opens the file by its exact bytes; a closed file when it cannot be opened.
bool ac(QFile& dosya, const QString& yol) {
    // O_NOFOLLOW makes the open fail if the last part of the path is a symbolic link, so a link
    // put there after the lstat is not followed.
    const int fd = ::open(YolKodu::bayt(yol).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    // With AutoCloseHandle the QFile closes the descriptor, but only once this open has succeeded;
    // until then it has to be closed here.
    if (!dosya.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

Yukleme yukle(const QString& yol, const QSize& alan) {
    Yukleme y;
    const QString ad = yol.mid(yol.lastIndexOf(QLatin1Char('/')) + 1);
    QFile dosya;
    struct stat st {};
    const bool var = ::lstat(YolKodu::bayt(yol).constData(), &st) == 0;
    const QMimeDatabase mimeler;
    QMimeType tur = mimeler.mimeTypeForFile(ad, QMimeDatabase::MatchExtension);
    // Links, folders and devices are never opened; they go straight to the information page, as
    // does a file that cannot be opened.
    if (var && S_ISREG(st.st_mode) && ac(dosya, yol)) {
        // peek leaves the read position at the start, where the image reader and the text read
        // below expect it.
        const QByteArray bas = dosya.peek(4096);
        const QMimeType icerik = mimeler.mimeTypeForFileNameAndData(ad, bas);
        if (icerik.isValid()) tur = icerik;
        if (tur.name().startsWith(QLatin1String("image/"))) {
            QImageReader okuyucu(&dosya);
            okuyucu.setAutoTransform(true);
            const QSize boy = okuyucu.size();
            // Scaling is set before decoding and keeps the proportions: 4000x3000 into 720x440
            // gives 586x440. Without a known size the image is read at its full size.
            if (boy.isValid() && !alan.isEmpty())
                okuyucu.setScaledSize(boy.scaled(alan, Qt::KeepAspectRatio));
            const QImage resim = okuyucu.read();
            if (!resim.isNull()) {
                y.tur = Onizleme::Tur::resim;
                y.resim = resim;
                return y;
            }
            // A failed decode has moved the position. Starting over lets an image type that is
            // also text, such as SVG, be shown as text.
            dosya.seek(0);
        }
        if (tur.inherits(QStringLiteral("text/plain"))) {
            y.tur = Onizleme::Tur::metin;
            y.metin = QString::fromUtf8(dosya.read(Onizleme::metinSiniri));
            return y;
        }
    }
    y.tur = Onizleme::Tur::bilgi;
    y.simge = tur.iconName();
    QStringList satirlar{ad};
    if (var) {
        satirlar << tur.comment();
        satirlar << Bayt::metin(double(st.st_size));
        satirlar << QLocale().toString(QDateTime::fromSecsSinceEpoch(st.st_mtime), QLocale::ShortFormat);
    }
    y.bilgi = satirlar.join(QLatin1Char('\n'));
    return y;
}

} // namespace

Onizleme::Onizleme(QWidget* ust) : QStackedWidget(ust) {
    setObjectName(QStringLiteral("onizleme"));
    bos_ = new QWidget(this);
    bos_->setObjectName(QStringLiteral("onizlemeBos"));
    resim_ = new QLabel(this);
    resim_->setObjectName(QStringLiteral("onizlemeResim"));
    resim_->setAlignment(Qt::AlignCenter);
    metin_ = new QPlainTextEdit(this);
    metin_->setObjectName(QStringLiteral("onizlemeMetin"));
    metin_->setReadOnly(true);
    metin_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    auto* bilgi = new QWidget(this);
    bilgi->setObjectName(QStringLiteral("onizlemeBilgi"));
    auto* duzen = new QVBoxLayout(bilgi);
    bilgiSimge_ = new QLabel(bilgi);
    bilgiSimge_->setAlignment(Qt::AlignCenter);
    bilgiMetin_ = new QLabel(bilgi);
    bilgiMetin_->setObjectName(QStringLiteral("onizlemeBilgiMetni"));
    bilgiMetin_->setAlignment(Qt::AlignCenter);
    bilgiMetin_->setWordWrap(true);
    bilgiMetin_->setForegroundRole(QPalette::PlaceholderText);
    duzen->addStretch();
    duzen->addWidget(bilgiSimge_);
    duzen->addWidget(bilgiMetin_);
    duzen->addStretch();
    // The order gives the page numbers: empty 0, image 1, text 2, information 3. The first page
    // added is the current one, which matches the initial Tur::bos.
    addWidget(bos_);
    addWidget(resim_);
    addWidget(metin_);
    addWidget(bilgi);
}

void Onizleme::yolAta(const std::optional<QString>& yol) {
    // Setting the same path again neither reloads nor emits yuklendi.
    if (yol == yol_) return;
    yol_ = yol;
    // Stands before the early return so that it also runs when the path is cleared and no new load
    // follows.
    yukleme_.eskit();
    if (!yol) {
        tur_ = Tur::bos;
        yukleniyor_ = false;
        setCurrentWidget(bos_);
        return;
    }
    yukleniyor_ = true;
    const QSize alan = size().isEmpty() ? QSize(360, 220) : size();
    yukleme_.baslat(
        [yol = *yol, alan] { return yukle(yol, alan * 2); },
        [this](const Yukleme& y) {
            tur_ = y.tur;
            yukleniyor_ = false;
            switch (y.tur) {
            case Tur::resim: {
                QPixmap p = QPixmap::fromImage(y.resim);
                p.setDevicePixelRatio(2);
                resim_->setPixmap(p);
                setCurrentWidget(resim_);
                break;
            }
            case Tur::metin:
                metin_->setPlainText(y.metin);
                setCurrentWidget(metin_);
                break;
            default:
                bilgiSimge_->setPixmap(
                    QIcon::fromTheme(y.simge, QIcon::fromTheme(QStringLiteral("text-x-generic"))).pixmap(64));
                bilgiMetin_->setText(y.bilgi);
                // The information page has no member of its own, so it is reached by its position
                // in the stack.
                setCurrentIndex(3);
                break;
            }
            emit yuklendi();
        });
}
