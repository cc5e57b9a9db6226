// The record in an SQLite file: one writer at a time, taken from the start of its transaction; the station
// runs alive as long as their processes hold their bytes of a file beside the record; the file checked by
// SQLite's own check, and watched for being moved or replaced while it is open.
#pragma once

#include "platform/Platform.hpp"
#include "records/SqlRecords.hpp"

namespace records {

class SqliteRecords final : public SqlRecords {
public:
    using SqlRecords::SqlRecords;
    ~SqliteRecords() override;
    SqliteRecords(const SqliteRecords&) = delete;
    SqliteRecords& operator=(const SqliteRecords&) = delete;

    // The record is the file (and its write-ahead log) that was opened, found by its path: what it is now is
    // remembered, to be compared before every call.
    void rememberPlace(const QString& path);

private:
    QString idColumn() const override;
    QString joinedColumn() const override;
    bool prepareConnection(text::Line& error) override;
    bool beginWriting(std::optional<qlonglong> serverLock, text::Line& error) override;
    bool readyToJoin(text::Line& error) override;
    std::optional<bool> runAlive(int64_t id, text::Line& error) override;
    bool holdRun(int64_t id, text::Line& error) override;
    QSqlQuery& holdersQuery(const Row& row) override;
    bool holderAlive(const Row& holder, const std::vector<int64_t>& saidAlive) override;
    std::optional<std::vector<std::string>> fileDamage(bool thorough, text::Line& error) override;
    bool damagedFile(const QSqlError& e) const override;
    void call(text::Line& error, const std::function<void()>& body, Call how) override;

    // The file beside the record whose bytes say which runs are alive, opened once.
    bool stationsFile(std::string& error);
    bool stillAtItsPlace(text::Line& error);

    std::string m_path; // the record's file, as opened
    platform::FileIdentity m_file;
    platform::FileIdentity m_wal;
    int m_stations = -1; // the file of the runs' locks beside the record
};

} // namespace records
