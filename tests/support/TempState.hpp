// A simulated key in a temporary folder: points KRV_SIM_STATE at a fresh state file for one test.
#pragma once

#include "keysim/StateFile.hpp"

#include <QTemporaryDir>
#include <QtGlobal>

#include <string>

class TempState {
public:
    TempState() : m_path(m_dir.filePath(QStringLiteral("key.json")).toStdString())
    {
        qputenv("KRV_SIM_STATE", QByteArray::fromStdString(m_path));
    }
    explicit TempState(const keysim::KeyState& state) : TempState() { save(state); }
    ~TempState() { qunsetenv("KRV_SIM_STATE"); }

    const std::string& path() const { return m_path; }
    QString dir() const { return m_dir.path(); }
    void save(const keysim::KeyState& state) const { keysim::saveState(m_path, state); }
    keysim::KeyState load() const { return *keysim::loadState(m_path).state; }

private:
    QTemporaryDir m_dir;
    std::string m_path;
};
