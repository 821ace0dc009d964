// Deciphering and key conversion of outside text (server replies, stored
// files, session keys), with the table the build installs.
#include "bw_encrypt.h"
#include "bw_tag_record.h"

#include <cstdint>
#include <cstdlib>

namespace
{
// The decipher step written out with the toolkit's own base64, from the
// object's public table and keys: what decrypt must agree with.
QByteArray reference_inner(const bw_encrypt& c, const QByteArray& input)
{
    const QByteArray b = QByteArray::fromBase64(input);
    QByteArray inner(b.size(), Qt::Uninitialized);
    const int l1 = c.default_key1.size();
    const int l2 = c.default_key2.size();
    for (int j = 0; j < b.size(); ++j)
    {
        const uchar row = static_cast<uchar>(c.default_key2.at(j % l2));
        const uchar column = static_cast<uchar>(c.default_key1.at(j % l1));
        inner[j] = static_cast<char>(static_cast<uchar>(b.at(j)) - static_cast<uchar>(c.table.at(row).at(column)));
    }
    return inner;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bw_encrypt cipher = [] {
        bw_encrypt c;
        c.initialize();
        return c;
    }();
    if (cipher.not_initialized)
        std::abort();

    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<int>(size));
    bool ok = false;
    const QByteArray strict = cipher.decrypt(input, &ok);
    const QByteArray lenient = cipher.decrypt(input);
    cipher.decrypt_text(input);

    const QByteArray inner = reference_inner(cipher, input);
    if (lenient != QByteArray::fromBase64(inner))
        std::abort();
    // The outer layer is read as the toolkit reads base64; only the inner one
    // decides.
    const bool inner_canonical = QByteArray::fromBase64(inner).toBase64() == inner;
    if (ok != inner_canonical || (ok && strict != lenient) || (!ok && !strict.isEmpty()))
        std::abort();

    // Whatever the strict form accepts enciphers back to the same text (in
    // its canonical base64 form).
    if (ok && cipher.encrypt(strict) != QByteArray::fromBase64(input).toBase64())
        std::abort();

    // The input read as text survives enciphering whole: NULs and a leading
    // byte-order mark included.
    const QString text = bw_tag_record::utf8_text(input);
    if (cipher.decrypt_text(cipher.encrypt_text(text).toLatin1()) != text)
        std::abort();

    // The input as a session key, then used as both keys.
    const QByteArray key = cipher.key_from_hex(input);
    if (key.size() >= 2000)
        std::abort();
    const QByteArray plain = input.left(64);
    const QByteArray enciphered = cipher.encrypt(plain, key, key);
    if (cipher.decrypt(enciphered, key, key, &ok) != plain || !ok)
        std::abort();
    return 0;
}
