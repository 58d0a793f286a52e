/*
 * Looks a text up in its translation context and, where asked, passes the translated result
 * through the system's word table.
 */
#include "core/Ceviri.h"

#include "platform/Karsiliklar.h"

#include <QCoreApplication>

QString Ceviri::operator()(const char* metin) const {
    return sozcuk == Sozcuk::buSistemin ? buSistemde(metin) : QCoreApplication::translate(baglam, metin);
}

QString Ceviri::buSistemde(const char* metin) const {
    return Karsiliklar::metin(QCoreApplication::translate(baglam, metin));
}
