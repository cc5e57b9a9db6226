// Licences: Ed25519 signatures from libgcrypt, checked against RFC 8032's test vectors 1 to 3 through the
// library's own signing and verifying, and round trips that a changed byte of the message, of the signature
// or another key refuses.
#include "common/IsoTime.hpp"
#include "engine/Ed25519.hpp"
#include "engine/Licence.hpp"
#include "engine/Profile.hpp"

#include <QtTest>

class TestLicence : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void rfc8032Vectors_data()
    {
        QTest::addColumn<QString>("secret");
        QTest::addColumn<QString>("publicKey");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("signature");
        QTest::newRow("test 1") << "9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60"
                                << "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a"
                                << ""
                                << "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e06522490155"
                                   "5fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe24655141438e7a100b";
        QTest::newRow("test 2") << "4ccd089b28ff96da9db6c346ec114e0f5b8a319f35aba624da8cf6ed4fb8a6fb"
                                << "3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c"
                                << "72"
                                << "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da"
                                   "085ac1e43e15996e458f3613d0f11d8c387b2eaeb4302aeeb00d291612bb0c00";
        QTest::newRow("test 3") << "c5aa8df43f9f837bedb7442f31dcb7b166d38535076f094b85ce3a2e0b4458f7"
                                << "fc51cd8e6218a1a38da47ed00230f0580816ed13ba3303ac5deb911548908025"
                                << "af82"
                                << "6291d657deec24024827e69c3abe01a30ce548a284743a445e3680d7db5ac3ac"
                                   "18ff9b538d16f290ae67f760984dc6594a7c15e9716ed28dc027beceea1ec40a";
    }

    void rfc8032Vectors()
    {
        QFETCH(QString, secret);
        QFETCH(QString, publicKey);
        QFETCH(QString, message);
        QFETCH(QString, signature);
        const auto seed = ed25519::fromHex<32>(secret.toStdString());
        QVERIFY(seed);
        const QByteArray bytes = QByteArray::fromHex(message.toLatin1());
        const std::string_view text(bytes.constData(), static_cast<size_t>(bytes.size()));
        std::string error;
        const auto key = ed25519::publicKeyOf(*seed, error);
        QVERIFY2(key, error.c_str());
        QCOMPARE(QString::fromStdString(ed25519::hex(*key)), publicKey);
        const auto signed_ = ed25519::sign(*seed, text, error);
        QVERIFY2(signed_, error.c_str());
        QCOMPARE(QString::fromStdString(ed25519::hex(*signed_)), signature);
        QVERIFY(ed25519::verify(*key, text, *signed_));
        // A byte changed anywhere is refused: in the message, in the signature, in the key.
        ed25519::Signature changed = *signed_;
        changed[63] ^= 0x01;
        QVERIFY(!ed25519::verify(*key, text, changed));
        QVERIFY(!ed25519::verify(*key, std::string(text) + "x", *signed_));
        ed25519::PublicKey other = *key;
        other[0] ^= 0x80;
        QVERIFY(!ed25519::verify(other, text, *signed_));
    }

    // A new key signs what its own public key verifies, and another new key's does not.
    void aNewKeySignsForItsOwnPublicKeyAlone()
    {
        std::string error;
        const auto a = ed25519::newSeed(error);
        const auto b = ed25519::newSeed(error);
        QVERIFY2(a && b, error.c_str());
        QVERIFY(*a != *b);
        const std::string message = "keravon-licence 1 \x01\x02";
        const auto signature = ed25519::sign(*a, message, error);
        QVERIFY2(signature, error.c_str());
        QVERIFY(ed25519::verify(*ed25519::publicKeyOf(*a, error), message, *signature));
        QVERIFY(!ed25519::verify(*ed25519::publicKeyOf(*b, error), message, *signature));
        QVERIFY(!ed25519::fromHex<32>("zz"));
        QVERIFY(!ed25519::fromHex<2>("0g00"));
        QCOMPARE(ed25519::fromHex<2>("0aFf")->at(1), 0xff);
    }

    // A licence block in a key's memory verifies for its key alone: each way a holder of another key of the
    // product could make one is refused for what it is — a word changed, the block copied to another key, a
    // block signed with another private key, a product ID changed on the key, the day past its end — and a
    // block cut short or with a wrong length is damaged, never read past.
    void aLicenceVerifiesForItsKeyAlone_data()
    {
        QTest::addColumn<QString>("attack");
        QTest::addColumn<int>("verdict");
        QTest::newRow("as issued") << "" << int(licence::Verdict::Valid);
        QTest::newRow("the seats changed") << "seats" << int(licence::Verdict::Signature);
        QTest::newRow("the end day changed") << "expires" << int(licence::Verdict::Signature);
        QTest::newRow("a word of the signature changed") << "signature" << int(licence::Verdict::Signature);
        QTest::newRow("copied to another key") << "serial" << int(licence::Verdict::OtherSerial);
        QTest::newRow("the key given another product ID") << "product" << int(licence::Verdict::OtherProduct);
        QTest::newRow("signed with another private key") << "other issuer" << int(licence::Verdict::Signature);
        QTest::newRow("past its end") << "late" << int(licence::Verdict::Expired);
        QTest::newRow("its last day") << "last day" << int(licence::Verdict::Valid);
        QTest::newRow("cut short by the memory's end") << "cut" << int(licence::Verdict::Damaged);
        QTest::newRow("a length that is not its own") << "length" << int(licence::Verdict::Damaged);
        QTest::newRow("no block") << "none" << int(licence::Verdict::NoLicence);
        QTest::newRow("a word like the format before it") << "look-alike" << int(licence::Verdict::Valid);
    }

    void aLicenceVerifiesForItsKeyAlone()
    {
        QFETCH(QString, attack);
        QFETCH(int, verdict);
        std::string error;
        const auto issuer = ed25519::newSeed(error);
        const auto stranger = ed25519::newSeed(error);
        QVERIFY2(issuer && stranger, error.c_str());
        licence::Licence l;
        l.serial = 501;
        l.productId = 4661;
        l.expiresDay = *licence::dayOf("2027-12-31");
        l.features = 5;
        l.seats = 3;
        l.words = {7, 8};
        const auto block = licence::signedBlock(l, attack == "other issuer" ? *stranger : *issuer, error);
        QVERIFY2(block, error.c_str());
        QCOMPARE(block->size(), size_t{8 + 2 + 16});
        std::vector<uint32_t> memory(64, 0);
        std::copy(block->begin(), block->end(), memory.begin() + 10);
        uint32_t serial = 501, productId = 4661, day = *licence::dayOf("2027-06-01");
        if (attack == "seats")
            memory[10 + 6] = 300;
        if (attack == "expires")
            memory[10 + 4] += 365;
        if (attack == "signature")
            memory[10 + 8 + 2 + 15] ^= 1;
        if (attack == "serial")
            serial = 502;
        if (attack == "product")
            productId = 4662;
        if (attack == "late")
            day = *licence::dayOf("2028-01-01");
        if (attack == "last day")
            day = *licence::dayOf("2027-12-31");
        if (attack == "cut")
            memory.resize(10 + 20);
        if (attack == "length")
            memory[10 + 1] = 1000;
        if (attack == "none")
            memory[10] = 0;
        if (attack == "look-alike")
            memory[3] = licence::kFormat; // an image word that happens to be the format's: no block begins there
        const licence::Found found =
            licence::find(memory, ed25519::publicKeyOf(*issuer, error), serial, productId, day);
        QCOMPARE(int(found.verdict), verdict);
        // Where the block is known (as provisioning knows it), it is checked there alone.
        const licence::Found at =
            licence::checkAt(memory, 10, ed25519::publicKeyOf(*issuer, error), serial, productId, day);
        QCOMPARE(int(at.verdict), attack == "none" ? int(licence::Verdict::NoLicence) : verdict);
        if (verdict == int(licence::Verdict::Valid)) {
            QCOMPARE(found.address, 10u);
            QCOMPARE(found.licence->seats, 3u);
            QCOMPARE(found.licence->words, (std::vector<uint32_t>{7, 8}));
            QCOMPARE(QString::fromStdString(isotime::dayText(found.licence->expiresDay)), QStringLiteral("2027-12-31"));
        }
    }

    // A profile's licence is checked as the rest of it: its members, its end day, its own words, a field
    // inside its block, and a block past the key's memory.
    void aProfilesLicenceIsChecked_data()
    {
        QTest::addColumn<QString>("licence");
        QTest::addColumn<QString>("error"); // "" when it is taken
        QTest::newRow("the least") << R"({"address": 32, "signingKey": "l.key"})"
                                   << "";
        QTest::newRow("every member") << R"({"address": 32, "signingKey": "l.key", "expires": "2027-12-31",
            "features": 5, "seats": 3, "words": [1, 2]})"
                                      << "";
        QTest::newRow("no signing key") << R"({"address": 32})"
                                        << "licence needs an address and a signingKey file";
        QTest::newRow("a misspelt member") << R"({"address": 32, "signingKey": "l.key", "seat": 3})"
                                           << "'seat' is not a member of licence";
        QTest::newRow("no such day") << R"({"address": 32, "signingKey": "l.key", "expires": "2027-02-30"})"
                                     << "licence.expires is not a day (YYYY-MM-DD)";
        QTest::newRow("a field inside its block") << R"({"address": 0, "signingKey": "l.key"})"
                                                  << "the field at word 0 is inside the licence's block";
    }

    void aProfilesLicenceIsChecked()
    {
        QFETCH(QString, licence);
        QFETCH(QString, error);
        const std::string text = R"({"format": "keravon-profile", "version": 1, "name": "L", "productId": 1,
            "fields": [{"address": 0, "kind": "serial"}], "licence": )" +
                                 licence.toStdString() + "}";
        const profile::Loaded loaded = profile::parseText(text, "/p/profile.json");
        QCOMPARE(QString::fromStdString(loaded.error).section(": ", 1), error);
        if (!loaded.profile)
            return;
        QCOMPARE(loaded.profile->licence->signingKey, std::string("/p/l.key"));
        KeyConfig config{};
        config.MemorySize = 48; // the block at 32 ends at 57: past it
        QCOMPARE(QString::fromStdString(profile::checkAgainst(*loaded.profile, config).english()).left(30),
                 QStringLiteral("the licence's block (words 32 "));
        config.MemorySize = 64;
        QVERIFY(profile::checkAgainst(*loaded.profile, config).empty());
    }

    void daysAreTheCalendars_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("day"); // -1: not a day
        QTest::newRow("the epoch") << "1970-01-01" << 0;
        QTest::newRow("a leap day") << "2028-02-29" << 21243;
        QTest::newRow("no such leap day") << "2027-02-29" << -1;
        QTest::newRow("month 13") << "2027-13-01" << -1;
        QTest::newRow("trailing text") << "2027-12-31x" << -1;
        QTest::newRow("before the epoch") << "1969-12-31" << -1;
        QTest::newRow("short") << "2027-1-1" << -1;
        QTest::newRow("the 31st of a month of 30 days") << "2027-04-31" << -1;
        QTest::newRow("a century's turn that is no leap year") << "2100-02-29" << -1;
        QTest::newRow("one that is") << "2000-02-29" << 11016;
        QTest::newRow("a sign in the year") << "+027-01-01" << -1;
        QTest::newRow("blanks for digits") << "2027-01- 1" << -1;
    }

    void daysAreTheCalendars()
    {
        QFETCH(QString, text);
        QFETCH(int, day);
        const std::optional<uint32_t> got = licence::dayOf(text.toStdString());
        QCOMPARE(got ? int(*got) : -1, day);
        if (got)
            QCOMPARE(QString::fromStdString(isotime::dayText(*got)), text);
    }
};

QTEST_APPLESS_MAIN(TestLicence)
#include "tst_licence.moc"
