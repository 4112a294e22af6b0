/*
 * Turns text into a string of hex groups and back by XORing its GBK bytes with a repeating key.
 * Both directions resolve the key through the same fallback, so text comes back only under the key
 * that scrambled it.
 */
#include "pelmaro.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace pelmaro {

QByteArray defaultXorKey()
{
    static const unsigned char key[9] = {0x5A, 0x93, 0x2C, 0xE1, 0x47, 0xB8, 0x6D, 0x1F, 0xC4};
    // The length is explicit because the table has no terminating zero.
    return QByteArray(reinterpret_cast<const char *>(key), 9);
}

QByteArray toGbk(const QString &text)
{
    QStringEncoder enc("GBK");
    QByteArray out = enc.encode(text);
    return out;
}

QString fromGbk(const QByteArray &bytes)
{
    QStringDecoder dec("GBK");
    return dec.decode(bytes);
}

static QByteArray keyOrDefault(const QByteArray &key)
{
    // Also keeps the callers' modulo by the key size from dividing by zero.
    return key.isEmpty() ? defaultXorKey() : key;
}

QString encrypt(const QString &text, const QByteArray &key)
{
    const QByteArray k = keyOrDefault(key);
    const QByteArray bytes = toGbk(text);
    QString out;
    out.reserve(bytes.size() * 3);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        // The unsigned casts stop bytes above 0x7F from sign-extending, which would overflow the
        // three-digit group.
        const unsigned v = static_cast<unsigned char>(bytes[i]) ^ static_cast<unsigned char>(k[i % k.size()]);
        // A result of 0x1B becomes "01B".
        out += QStringLiteral("%1").arg(v, 3, 16, QLatin1Char('0')).toUpper();
    }
    return out;
}

static int hexDigit(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'a' && u <= 'f') return u - 'a' + 10;
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    return -1;
}

QString decrypt(const QString &text, const QByteArray &key)
{
    const QByteArray k = keyOrDefault(key);
    // Whole groups only: 8 characters give 2.
    const qsizetype n = text.size() / 3;
    QByteArray bytes;
    bytes.reserve(n);
    for (qsizetype g = 0; g < n; ++g) {
        // The first character of each group is skipped; the next two are the byte.
        const int hi = hexDigit(text[g * 3 + 1]);
        const int lo = hexDigit(text[g * 3 + 2]);
        if (hi < 0 || lo < 0)
            throw ConversionError("'" + text.mid(g * 3 + 1, 2).toStdString() + "' is not a valid hexadecimal value");
        bytes.append(static_cast<char>((hi * 16 + lo) ^ static_cast<unsigned char>(k[g % k.size()])));
    }
    // Decoded only once complete, since a two-byte GBK character spans two groups.
    return fromGbk(bytes);
}

} // namespace pelmaro
