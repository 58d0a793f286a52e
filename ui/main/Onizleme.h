#pragma once
// The preview of one file of a dated copy: an image scaled to the view, the first 256 KB of a text
// file read-only, or else the file type's icon with its size and date. The file is read and the
// image scaled on a worker thread; only a change of path loads again.

#include "core/ArkaIs.h"

#include <QStackedWidget>
#include <optional>

class QLabel;
class QPlainTextEdit;

class Onizleme final : public QStackedWidget {
    Q_OBJECT
public:
    enum class Tur { bos, resim, metin, bilgi };
    static constexpr qint64 metinSiniri = 256 * 1024;

    explicit Onizleme(QWidget* ust = nullptr);

    // The file to preview (byte-exact text of its path), none for nothing.
    void yolAta(const std::optional<QString>& yol);
    const std::optional<QString>& yol() const { return yol_; }
    // What shows now, and whether a load is still running.
    Tur tur() const { return tur_; }
    bool yukleniyor() const { return yukleniyor_; }

signals:
    void yuklendi();

private:
    std::optional<QString> yol_;
    Tur tur_ = Tur::bos;
    bool yukleniyor_ = false;
    ArkaIs yukleme_; // the load of the path shown
    QWidget* bos_ = nullptr;
    QLabel* resim_ = nullptr;
    QPlainTextEdit* metin_ = nullptr;
    QLabel* bilgiSimge_ = nullptr;
    QLabel* bilgiMetin_ = nullptr;
};
