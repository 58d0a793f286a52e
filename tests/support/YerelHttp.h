#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for the tests, on a thread of its own: it answers GET requests
// for the paths it was given, one connection at a time, and can be told to cut a body short. A
// second kind, SessizSunucu, accepts connections and never answers.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <atomic>
#include <mutex>
#include <thread>

class YerelHttp {
public:
    struct Yanit {
        QByteArray govde;
        int kod = 200;
        qint64 uzunluk = -1; // the Content-Length sent; above the body's size, the body is cut short
    };

    YerelHttp();
    ~YerelHttp();
    YerelHttp(const YerelHttp&) = delete;
    YerelHttp& operator=(const YerelHttp&) = delete;

    bool calisiyor() const { return fd_ >= 0; }
    quint16 port() const { return port_; }
    // "http://127.0.0.1:<port><yol>"
    QString adres(const QString& yol) const;
    void koy(const QString& yol, Yanit yanit);
    // How many requests asked for the path.
    int istekSayisi(const QString& yol);

private:
    void dongu();
    void cevapla(int baglanti);

    int fd_ = -1;
    quint16 port_ = 0;
    std::thread is_;
    std::mutex kilit_;
    QHash<QString, Yanit> yollar_;
    QHash<QString, int> sayilar_;
};

// Listens on 127.0.0.1 and never accepts: a client's connection is made by the kernel and then
// nothing ever comes.
class SessizSunucu {
public:
    SessizSunucu();
    ~SessizSunucu();
    SessizSunucu(const SessizSunucu&) = delete;
    SessizSunucu& operator=(const SessizSunucu&) = delete;
    bool calisiyor() const { return fd_ >= 0; }
    QString adres(const QString& yol) const;

private:
    int fd_ = -1;
    quint16 port_ = 0;
};
