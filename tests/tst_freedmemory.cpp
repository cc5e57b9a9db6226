// Key words never stay behind in freed heap memory: this program's own operator new and delete look into
// every block as it is freed (support/FreedMemoryScan), and a profile of three slots is loaded (its key list
// grows twice), copied and dropped.
#include "engine/KeyFile.hpp"
#include "provision/Station.hpp"
#include "support/FreedMemoryScan.hpp"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>

class TestFreedMemory : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aLoadedProfileLeavesNoKeyWordInFreedMemory()
    {
        QTemporaryDir dir;
        uint32_t words[3][4];
        QByteArray slotList;
        for (uint32_t k = 0; k < 3; ++k) {
            const engine::Key key = {0xC0DE0000 + k, 0x5EC2E700 + k, 0x0B5C0100 + k, 0xF00DBA00 + k};
            std::memcpy(words[k], key.data(), sizeof words[k]);
            const std::string file = dir.filePath(QString("slot%1.key").arg(k + 1)).toStdString();
            QVERIFY(keyfile::writeNewFile(file, key).empty());
            slotList += QByteArray(k ? ", " : "") + "{\"slot\": " + QByteArray::number(k + 1) + ", \"keyFile\": \"" +
                        QByteArray::fromStdString(file) + "\"}";
        }
        const QByteArray profile =
            "{\"format\": \"keravon-profile\", \"version\": 1, \"name\": \"P\", \"productId\": 1, \"slots\": [" +
            slotList + "]}";
        QFile file(dir.filePath("profile.json"));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(profile) == profile.size());
        file.close();

        freedmemory::start(words, 3);
        {
            provision::Job job;
            const std::string error = provision::loadJob(dir.filePath("profile.json").toStdString(), job);
            QVERIFY2(error.empty(), error.c_str());
            QCOMPARE(job.keys.size(), size_t{3});
            const provision::Job copy = job; // as a run keeps one
            QCOMPARE(copy.keys[2][0], 0xC0DE0002u);
            processguard::wipe(job.keys);
        }
        QCOMPARE(freedmemory::stop(), 0);
    }
};

QTEST_APPLESS_MAIN(TestFreedMemory)
#include "tst_freedmemory.moc"
