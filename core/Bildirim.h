#pragma once
// One short message to the user as a desktop notification, with a log line as the fallback.

#include <QString>

class Bildirici;

// Shows the message through the system's notification service, waiting at most 3 s for its answer;
// outside an install prefix, or when the service fails or stays silent, logs it as a "NOTE: " line.
// OMBREL_BILDIRIM_YOK in the environment (any value) silences it completely.
void bildir(const QString& mesaj);
void bildir(const QString& mesaj, Bildirici& bildirici, bool paketten);
