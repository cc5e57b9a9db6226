// Our XTEA against Crypto++'s, an implementation no one here wrote.
#include "keysim/Xtea.hpp"
#include "support/ReferenceXtea.hpp"

#include <QRandomGenerator>
#include <QtTest>

class TestXtea : public QObject {
    Q_OBJECT

private slots:
    void matchesCryptoPP_data()
    {
        QTest::addColumn<quint64>("seed");
        for (quint64 seed : {1ull, 2ull, 3ull, 0xDEADBEEFull})
            QTest::newRow(QByteArray::number(seed).constData()) << seed;
    }

    void matchesCryptoPP()
    {
        QFETCH(quint64, seed);
        QRandomGenerator rng(seed);
        for (int i = 0; i < 500; ++i) {
            const keysim::Key128 key{rng.generate(), rng.generate(), rng.generate(), rng.generate()};
            const keysim::Block block{rng.generate(), rng.generate()};
            const keysim::Block encrypted = keysim::xteaEncrypt(block, key);
            QCOMPARE(encrypted, reference::xtea(key, block));
            QCOMPARE(keysim::xteaDecrypt(block, key), reference::xtea(key, block, false));
            QCOMPARE(keysim::xteaDecrypt(encrypted, key), block);
        }
    }

    void zeroKeyAndBlock()
    {
        const keysim::Key128 key{0, 0, 0, 0};
        const keysim::Block zero{0, 0};
        QCOMPARE(keysim::xteaEncrypt(zero, key), reference::xtea(key, zero));
        QVERIFY(keysim::xteaEncrypt(zero, key) != zero);
    }
};

QTEST_APPLESS_MAIN(TestXtea)
#include "tst_xtea.moc"
