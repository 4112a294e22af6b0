/*
 * Pins down the text form that pelmaro::encrypt() produces and decrypt() reads: three characters
 * for each byte, a 0 followed by two uppercase hex digits, with a key that repeats every nine
 * bytes. The slots work on strings alone and need no database. Some go through both directions,
 * others damage or shorten the encrypted text to fix how decrypt() treats it.
 */
#include "package/pelmaro.h"

#include <QtTest>

class TestScramble : public QObject {
    Q_OBJECT
private slots:
    void emptyText()
    {
        QCOMPARE(pelmaro::encrypt(QString()), QString());
        QCOMPARE(pelmaro::decrypt(QString()), QString());
    }

    void groupsOfThreeHexDigits_data()
    {
        QTest::addColumn<QString>("plain");
        QTest::addColumn<int>("length");
        QTest::newRow("one char") << "a" << 3;
        QTest::newRow("ten chars") << "abcdefghij" << 30;
        // Three characters of two bytes each make six groups, so 18; in the mixed row 1 + 2 + 1
        // bytes make 12.
        QTest::newRow("chinese counts two bytes") << QStringLiteral("管理员") << 18;
        QTest::newRow("mixed") << QStringLiteral("a中b") << 12;
    }
    void groupsOfThreeHexDigits()
    {
        QFETCH(QString, plain);
        QFETCH(int, length);
        const QString s = pelmaro::encrypt(plain);
        QCOMPARE(s.size(), length);
        for (int i = 0; i < s.size(); i += 3) {
            QCOMPARE(s[i], QLatin1Char('0'));
            for (int j = 1; j < 3; ++j)
                QVERIFY(QStringLiteral("0123456789ABCDEF").contains(s[i + j]));
        }
        QCOMPARE(pelmaro::decrypt(s), plain);
    }

    void keyRepeatsEveryNineBytes()
    {
        // The tenth character meets the same key byte as the first.
        const QString s = pelmaro::encrypt(QStringLiteral("xbcdefghix"));
        // Nine groups of three characters come before the tenth, which therefore starts at index
        // 27.
        QCOMPARE(s.mid(27, 3), s.mid(0, 3));
        QVERIFY(s.mid(24, 3) != s.mid(0, 3));
    }

    void decryptReadsWholeGroupsOnly_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("chars");
        QTest::newRow("2") << 2 << 0;
        QTest::newRow("4") << 4 << 1;
        // One whole group fits into five characters; the two left over are dropped without an
        // error.
        QTest::newRow("5") << 5 << 1;
        QTest::newRow("6") << 6 << 2;
    }
    void decryptReadsWholeGroupsOnly()
    {
        QFETCH(int, length);
        QFETCH(int, chars);
        const QString full = pelmaro::encrypt(QStringLiteral("pq"));
        const QString cut = (full + QStringLiteral("000")).left(length);
        QCOMPARE(pelmaro::decrypt(cut).size(), chars);
    }

    void decryptSkipsFirstCharacterOfGroup()
    {
        QString s = pelmaro::encrypt(QStringLiteral("k"));
        // Z is no hex digit, so decrypting would fail if this position were read.
        s[0] = QLatin1Char('Z');
        QCOMPARE(pelmaro::decrypt(s), QStringLiteral("k"));
    }

    void decryptRejectsNonHex()
    {
        // Without their first characters the groups "sec" and "ret" leave "ec", which is valid
        // hex, and "et", which is not; the second group causes the refusal.
        QVERIFY_THROWS_EXCEPTION(pelmaro::ConversionError, pelmaro::decrypt(QStringLiteral("secret")));
    }

    void otherKeyGivesOtherText()
    {
        const QByteArray key("\x01\x02\x03\x04\x05\x06\x07\x08\x09", 9);
        const QString a = pelmaro::encrypt(QStringLiteral("口令abc"), key);
        QVERIFY(a != pelmaro::encrypt(QStringLiteral("口令abc")));
        QCOMPARE(pelmaro::decrypt(a, key), QStringLiteral("口令abc"));
        // A is 0x41 and meets the first key byte 0x01, which gives 0x40, written as 040.
        QCOMPARE(pelmaro::encrypt(QStringLiteral("A"), key), QStringLiteral("040"));
    }
};

QTEST_GUILESS_MAIN(TestScramble)
#include "test_scramble.moc"
