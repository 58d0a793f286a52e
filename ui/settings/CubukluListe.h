#pragma once
// A single-selection list whose vertical scroll bar is always shown and takes its own width. The
// rows are the caller's widgets; the selection belongs to the caller: a click asks for the new
// selection through `secimIstegi` (the row's identifier, or none when the row was selected), and
// the caller answers with secimAta. Rows are matched by position when the elements change. The
// caller gives the height; the document is as wide as the visible area and as tall as its rows.

#include <QScrollArea>
#include <QString>
#include <optional>
#include <vector>

class QVBoxLayout;

class CubukluListe final : public QScrollArea {
    Q_OBJECT
public:
    struct Oge {
        QString kimlik;
        QWidget* satir; // taken over by the list
    };

    explicit CubukluListe(QWidget* ust = nullptr);

    // Replaces the rows (n rows, n − 1 dividers inset 36 px on the leading side) and sets the
    // always-visible scroll bar again.
    void ogelerAta(std::vector<Oge> ogeler);
    // The caller's selection; rows whose identifier equals it are highlighted.
    void secimAta(const std::optional<QString>& secim);
    const std::optional<QString>& secim() const { return secim_; }
    int satirSayisi() const { return static_cast<int>(kimlikler_.size()); }
    // The row frame at a position (its whole padded area takes the clicks), or null.
    QWidget* satir(int i) const;

signals:
    void secimIstegi(const std::optional<QString>& yeni);

protected:
    void showEvent(QShowEvent* olay) override;

private:
    void belgeBoyu();
    void tiklandi(int i);
    void boya();

    QWidget* belge_;
    QVBoxLayout* dikey_;
    std::vector<QString> kimlikler_;
    std::vector<QWidget*> cerceveler_;
    std::optional<QString> secim_;
};
