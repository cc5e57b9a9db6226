// Our XTEA against Crypto++'s, an implementation no one here wrote. Crypto++ reads the key and the block as
// big-endian words, so the words are laid out that way for it.
#include "keysim/Xtea.hpp"

#include <cryptopp/tea.h>

#include <QRandomGenerator>
#include <QtTest>

namespace {

void putBigEndian(uint32_t word, CryptoPP::byte* out)
{
    out[0] = static_cast<CryptoPP::byte>(word >> 24);
    out[1] = static_cast<CryptoPP::byte>(word >> 16);
    out[2] = static_cast<CryptoPP::byte>(word >> 8);
    out[3] = static_cast<CryptoPP::byte>(word);
}

uint32_t getBigEndian(const CryptoPP::byte* in)
{
    return (uint32_t{in[0]} << 24) | (uint32_t{in[1]} << 16) | (uint32_t{in[2]} << 8) | uint32_t{in[3]};
}

keysim::Block reference(const keysim::Block& block, const keysim::Key128& key, bool encrypt)
{
    CryptoPP::byte k[16], in[8], out[8];
    for (int i = 0; i < 4; ++i)
        putBigEndian(key[static_cast<size_t>(i)], k + 4 * i);
    putBigEndian(block[0], in);
    putBigEndian(block[1], in + 4);
    if (encrypt)
        CryptoPP::XTEA::Encryption(k, sizeof k).ProcessBlock(in, out);
    else
        CryptoPP::XTEA::Decryption(k, sizeof k).ProcessBlock(in, out);
    return {getBigEndian(out), getBigEndian(out + 4)};
}

} // namespace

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
            QCOMPARE(encrypted, reference(block, key, true));
            QCOMPARE(keysim::xteaDecrypt(block, key), reference(block, key, false));
            QCOMPARE(keysim::xteaDecrypt(encrypted, key), block);
        }
    }

    void zeroKeyAndBlock()
    {
        const keysim::Key128 key{0, 0, 0, 0};
        const keysim::Block zero{0, 0};
        QCOMPARE(keysim::xteaEncrypt(zero, key), reference(zero, key, true));
        QVERIFY(keysim::xteaEncrypt(zero, key) != zero);
    }
};

QTEST_APPLESS_MAIN(TestXtea)
#include "tst_xtea.moc"
