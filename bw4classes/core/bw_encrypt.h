#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The system's message cipher: a byte substitution over the base64 text of the
// plain bytes, driven by the installed table and two cycling keys. Each owner
// keeps its own object; the table file is read once per process and shared
// read-only between objects.
class bw_encrypt
{
public:
    QByteArray default_key1;       // column key, 558 bytes once initialised
    QList<QByteArray> table;       // 256 rows of 256 entries once initialised
    bool not_initialized = true;
    QByteArray default_key2;       // row key, 599 bytes once initialised

    bw_encrypt();

    void initialize();

    QByteArray encrypt(QByteArray input, QByteArray key1, QByteArray key2);
    QByteArray encrypt(QByteArray input);
    QString encrypt_text(QString text);

    QByteArray decrypt(QByteArray input, QByteArray key1, QByteArray key2);
    QByteArray decrypt(QByteArray input);
    // Strict forms: *ok is false when the inner layer is not base64 exactly as
    // encrypt writes it (a wrong key or damaged text) or the object is not
    // initialised. The outer layer is read as leniently as the toolkit's
    // base64 decoder reads it: characters outside the alphabet are skipped.
    QByteArray decrypt(QByteArray input, QByteArray key1, QByteArray key2, bool* ok);
    QByteArray decrypt(QByteArray input, bool* ok);
    QString decrypt_text(QByteArray input);
    QString decrypt_text(QByteArray input, bool* ok);

    QByteArray key_from_hex(QByteArray input);
};
