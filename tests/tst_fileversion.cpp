// The device library's version as the Properties page shows it: from the name of the file the loader bound.
#include "FileVersion.hpp"

#include <QtTest>

#include <dlfcn.h>

class TestFileVersion : public QObject {
    Q_OBJECT

private slots:
    void fromFileName_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("version");
        QTest::newRow("versioned") << "/usr/lib/libKrvW32.so.1.15" << "1.15";
        QTest::newRow("other version") << "libKrvW32.so.2.17" << "2.17";
        QTest::newRow("three parts") << "/x/libKrvW32.so.1.2.3" << "1.2.3";
        QTest::newRow("no version") << "/usr/lib/libKrvW32.so" << "0.00";
        QTest::newRow("not a number") << "/usr/lib/libKrvW32.so.beta" << "0.00";
        QTest::newRow("trailing dot") << "/usr/lib/libKrvW32.so.1." << "0.00";
        QTest::newRow(".so. in a folder only") << "/opt/a.so.1/libKrvW32.so" << "0.00";
    }

    void fromFileName()
    {
        QFETCH(QString, path);
        QFETCH(QString, version);
        QCOMPARE(QString::fromStdString(versionFromFileName(path.toStdString())), version);
    }

    void fromTheFileTheLoaderBound_data()
    {
        QTest::addColumn<QString>("library");
        QTest::addColumn<QString>("version");
        QTest::newRow("through the soname link") << VERSIONED_PROBE << "2.17";
        QTest::newRow("no version in the name") << PLAIN_PROBE << "0.00";
    }

    void fromTheFileTheLoaderBound()
    {
        QFETCH(QString, library);
        QFETCH(QString, version);
        void* handle = dlopen(library.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
        QVERIFY2(handle, dlerror());
        const void* symbol = dlsym(handle, "krv_version_probe");
        QVERIFY(symbol);
        QCOMPARE(QString::fromStdString(fileVersionOfLoadedSymbol(symbol)), version);
        dlclose(handle);
    }

    void linkedDeviceLibrary()
    {
        QCOMPARE(QString::fromStdString(deviceLibraryVersion()), QStringLiteral("1.15"));
    }
};

QTEST_APPLESS_MAIN(TestFileVersion)
#include "tst_fileversion.moc"
