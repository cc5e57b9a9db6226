// Binding the device library: which file is chosen, what a failure says, and the version shown, taken from
// the name of the file that was bound.
#include "device/DeviceLibrary.hpp"
#include "device/FileVersion.hpp"

#include <QtTest>

#include <QFile>
#include <QTemporaryDir>

class TestFileVersion : public QObject {
    Q_OBJECT

private slots:
    void fromFileName_data()
    {
        // The cases one to a line, as written.
        // clang-format off
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("version");
        QTest::newRow("versioned") << "/usr/lib/libKrvW32.so.1.15" << "1.15";
        QTest::newRow("other version") << "libKrvW32.so.2.17" << "2.17";
        QTest::newRow("three parts") << "/x/libKrvW32.so.1.2.3" << "1.2.3";
        QTest::newRow("no version") << "/usr/lib/libKrvW32.so" << "0.00";
        QTest::newRow("not a number") << "/usr/lib/libKrvW32.so.beta" << "0.00";
        QTest::newRow("trailing dot") << "/usr/lib/libKrvW32.so.1." << "0.00";
        QTest::newRow(".so. in a folder only") << "/opt/a.so.1/libKrvW32.so" << "0.00";
        // clang-format on
    }

    void fromFileName()
    {
        QFETCH(QString, path);
        QFETCH(QString, version);
        QCOMPARE(QString::fromStdString(versionFromFileName(path.toStdString())), version);
    }

    // The version of the file actually bound, whatever its name: copies of the simulated key's library under
    // the names a device library may have, bound by path or through a soname link.
    void ofTheBoundFile_data()
    {
        // The cases one to a line, as written.
        // clang-format off
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("link"); // bound through this link to `name`, when not empty
        QTest::addColumn<QString>("version");
        QTest::newRow("libKrvW32.so.1.15") << "libKrvW32.so.1.15" << "" << "1.15";
        QTest::newRow("libKrvW32.so.2.17") << "libKrvW32.so.2.17" << "" << "2.17";
        QTest::newRow("libKrvW32.so.1") << "libKrvW32.so.1" << "" << "1";
        QTest::newRow("no version") << "libKrvW32.so" << "" << "0.00";
        QTest::newRow("through the soname link") << "libKrvW32.so.2.17" << "libKrvW32.so.2" << "2.17";
        // clang-format on
    }

    void ofTheBoundFile()
    {
        QFETCH(QString, name);
        QFETCH(QString, link);
        QFETCH(QString, version);
        QTemporaryDir dir;
        const QString file = dir.filePath(name);
        QVERIFY(QFile::copy(QString::fromStdString(simulatedLibraryPath()), file));
        QString bound = file;
        if (!link.isEmpty()) {
            bound = dir.filePath(link);
            QVERIFY(QFile::link(name, bound));
        }
        std::string error;
        const auto library = DeviceLibrary::bind(bound.toStdString(), error);
        QVERIFY2(library, error.c_str());
        QCOMPARE(QString::fromStdString(library->fileVersion()), version);
        QVERIFY(library->simulated());
    }

    void failuresNameTheFileAndTheFunction_data()
    {
        // The cases one to a line, as written.
        // clang-format off
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("message");
        QTest::newRow("no such file") << "/nonexistent/libKrvW32.so.1"
                                      << "The device library /nonexistent/libKrvW32.so.1 cannot be loaded: ";
        QTest::newRow("not a library") << "/etc/hostname" << "The device library /etc/hostname cannot be loaded: ";
        QTest::newRow("a function missing") << VERSIONED_PROBE
                                            << QStringLiteral("The device library %1 has no function KrvReadProductId.")
                                                   .arg(VERSIONED_PROBE);
        // clang-format on
    }

    void failuresNameTheFileAndTheFunction()
    {
        QFETCH(QString, file);
        QFETCH(QString, message);
        std::string error;
        QVERIFY(!DeviceLibrary::bind(file.toStdString(), error));
        QVERIFY2(QString::fromStdString(error).startsWith(message), error.c_str());
        // A library that cannot be loaded: the message says how to choose one.
        if (message.endsWith("cannot be loaded: ")) {
            for (const char* way : {"--library PATH", "KRV_LIBRARY", "--simulated"})
                QVERIFY2(error.find(way) != std::string::npos, error.c_str());
        }
    }

    void whichLibraryIsChosen_data()
    {
        // The cases one to a line, as written.
        // clang-format off
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("environment");
        QTest::addColumn<bool>("simulated");
        QTest::addColumn<QString>("chosen"); // "sim" for the simulated key's library
        QTest::newRow("by name") << "" << "" << false << "libKrvW32.so.1";
        QTest::newRow("simulated when asked") << "" << "" << true << "sim";
        QTest::newRow("KRV_LIBRARY") << "" << "/opt/a/libKrvW32.so.3" << true << "/opt/a/libKrvW32.so.3";
        QTest::newRow("--library first") << "/opt/b/libKrvW32.so.1" << "/opt/a/libKrvW32.so.3" << true
                                         << "/opt/b/libKrvW32.so.1";
        // clang-format on
    }

    void whichLibraryIsChosen()
    {
        QFETCH(QString, option);
        QFETCH(QString, environment);
        QFETCH(bool, simulated);
        QFETCH(QString, chosen);
        if (environment.isEmpty())
            qunsetenv("KRV_LIBRARY");
        else
            qputenv("KRV_LIBRARY", environment.toLocal8Bit());
        std::string error;
        const auto file = chooseLibrary(option.toStdString(), simulated, error);
        qunsetenv("KRV_LIBRARY");
        QVERIFY(file);
        QCOMPARE(QString::fromStdString(*file),
                 chosen == "sim" ? QString::fromStdString(simulatedLibraryPath()) : chosen);
    }
};

QTEST_APPLESS_MAIN(TestFileVersion)
#include "tst_fileversion.moc"
