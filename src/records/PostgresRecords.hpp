// The record on a PostgreSQL server, shared by the stations of a line: a serial's claim under a lock of the
// serial's own, a start sent as one message where no row can hold the serial, the station runs alive as long
// as their sessions hold their locks (or may be back after a restart of the server), every call bounded in
// time and made again on a new connection when the server went away and came back.
#pragma once

#include "records/SqlRecords.hpp"
#include "records/Watchdog.hpp"

#include <chrono>

namespace records {

class PostgresRecords final : public SqlRecords {
public:
    // A call waits at most `limit`, a server gone away `backWithin` to answer again, and `stopAsked` (Ctrl+C)
    // ends a wait at once.
    PostgresRecords(QSqlDatabase db, std::string shown, std::chrono::milliseconds limit,
                    std::chrono::seconds backWithin, std::function<bool()> stopAsked);
    ~PostgresRecords() override;
    PostgresRecords(const PostgresRecords&) = delete;
    PostgresRecords& operator=(const PostgresRecords&) = delete;

private:
    QString idColumn() const override;
    QString joinedColumn() const override;
    QStringList schemaLock() const override;
    bool beginWriting(std::optional<qlonglong> serverLock, text::Line& error) override;
    std::optional<bool> runAlive(int64_t id, text::Line& error) override;
    bool holdRun(int64_t id, text::Line& error) override;
    AtOnce startAtOnce(Row& row, const std::vector<Draw>& draws, Claim::Purpose purpose, std::vector<uint32_t>& drawn,
                       text::Line& error) override;
    QSqlQuery& holdersQuery(const Row& row) override;
    bool aliveInAnswer(const QSqlQuery& q) const override;
    bool holderAlive(const Row& holder, const std::vector<int64_t>& saidAlive) override;
    bool drawAndStart(Row& row, const std::vector<Draw>& draws, std::vector<uint32_t>& drawn,
                      text::Line& error) override;
    bool readRows(const QString& sql, const QVariantList& binds, RowReader& reader, text::Line& error) override;
    void call(text::Line& error, const std::function<void()>& body, Call how) override;
    void leaveAsStation() override;

    bool drawAndStartOnServer(Row& row, const std::vector<Draw>& draws, std::vector<uint32_t>& drawn,
                              text::Line& error);
    text::Line drawnAgainOnServer(const std::string& profile, const std::vector<Draw>& draws,
                                  const std::string& reason);
    bool readThroughCursor(const QString& sql, RowReader& reader, text::Line& error);
    void watched(text::Line& error, const std::function<void()>& body);
    bool reconnectBy(std::chrono::steady_clock::time_point deadline, text::Line& error);
    bool reconnect(text::Line& error, std::string& unanswered);
    bool connectionLost() const;
    bool stopAsked() const { return m_stopAsked && m_stopAsked(); }
    int socket() const;

    std::chrono::milliseconds m_limit;
    std::chrono::seconds m_backWithin;
    std::function<bool()> m_stopAsked;
    std::unique_ptr<server::Watchdog> m_watchdog;
    bool m_broken = false;
    server::Watchdog::Cut m_lastCut = server::Watchdog::Cut::None;
};

} // namespace records
