// Our XTEA against Crypto++'s, an implementation no one here wrote.
#include "common/Xtea.hpp"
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
            const xtea::Key key{rng.generate(), rng.generate(), rng.generate(), rng.generate()};
            const xtea::Block block{rng.generate(), rng.generate()};
            const xtea::Block encrypted = xtea::encrypt(block, key);
            QCOMPARE(encrypted, reference::xtea(key, block));
            QCOMPARE(xtea::decrypt(block, key), reference::xtea(key, block, false));
            QCOMPARE(xtea::decrypt(encrypted, key), block);
        }
    }

    void zeroKeyAndBlock()
    {
        const xtea::Key key{0, 0, 0, 0};
        const xtea::Block zero{0, 0};
        QCOMPARE(xtea::encrypt(zero, key), reference::xtea(key, zero));
        QVERIFY(xtea::encrypt(zero, key) != zero);
    }
};

QTEST_APPLESS_MAIN(TestXtea)
#include "tst_xtea.moc"
