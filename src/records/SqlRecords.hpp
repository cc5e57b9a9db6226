// The record of issued keys over a Qt SQL connection: the rules every back end keeps the same way (the
// tables, the claim of a serial, the draw of numbers, the rows and their completion, the station runs), with
// what an SQLite file (SqliteRecords) and a PostgreSQL server (PostgresRecords) do each in their own way left
// to them.
#pragma once

#include "provision/Record.hpp"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class QSqlError;

namespace records {

// The record's rows and its interface, as the provisioning station declares them.
using provision::Before;
using provision::Claim;
using provision::claimRefusal;
using provision::Draw;
using provision::holderOf;
using provision::Join;
using provision::kClaimStep;
using provision::Records;
using provision::Row;

QString qs(const std::string& s);

// A name for a new connection that no other connection of this program has, from any thread.
QString newConnectionName();

// Makes rows out of a query's records, a row's drawn numbers following it in records of the same ID, and
// hands each on once it is whole.
class RowReader {
public:
    explicit RowReader(const std::function<bool(const Row&)>& take) : m_take(take) {}
    // False once `take` asked to stop.
    bool add(const QSqlQuery& q);
    void end();

private:
    void read(const QSqlQuery& q, int64_t id);
    const std::function<bool(const Row&)>& m_take;
    Row m_row;
    bool m_has = false;
};

class SqlRecords : public Records {
public:
    SqlRecords(QSqlDatabase db, std::string shown);
    ~SqlRecords() override;

    std::string where() const override { return m_shown; }
    Join joinAsStation(const std::string& name, text::Line& error) override;

    bool hasRecord() const;
    // Creates what is missing of the tables and indexes; a record made before drawn numbers had a table of
    // their own gets it, filled from its rows, and the indexes (run once by the record's owner).
    bool createSchema(text::Line& error);

    std::optional<bool> issued(const std::string& profile, uint32_t serial, text::Line& error) override;
    std::optional<std::vector<uint64_t>> nextNumbers(const std::string& profile, const std::vector<Draw>& draws,
                                                     text::Line& error) override;
    std::optional<int64_t> start(Row& row, const std::vector<Draw>& draws, Claim& claim, std::vector<uint32_t>& drawn,
                                 text::Line& error) override;
    using Records::append;
    std::optional<int64_t> append(Row& row, const std::optional<Kept>& keep, bool& taken, text::Line& error) override;
    bool finish(const Row& row, text::Line& error) override;
    std::string lastCheckValues(const std::string& profile, text::Line& error) override;
    std::optional<Before> before(const std::string& profile, uint32_t serial, const std::vector<Draw>& draws,
                                 text::Line& error) override;
    bool each(std::optional<uint32_t> serial, const std::function<bool(const Row&)>& take, text::Line& error,
              Parts parts) override;
    std::optional<std::vector<std::string>> sequences(std::optional<uint32_t> serial, text::Line& error) override;
    std::vector<Row> list(std::optional<uint32_t> serial, text::Line& error) override;
    std::optional<std::vector<std::string>> damage(bool thorough, text::Line& error) override;
    std::vector<Row> unfinished(const std::string& station, text::Line& error) override;

protected:
    // The statements a key runs, prepared once for the whole run rather than once a key.
    enum Statement {
        DrawNumber,
        InsertRow,
        KeepNumber,
        Demote,
        Complete,
        CompleteAlone,
        ClaimLock,
        Holders,
        AppendRow,
        StatementCount
    };
    // How a call of the record may be made again on a new connection (see call()).
    enum class Call { Reads, Repeats, Writes };
    // What a start sent as one message came to: the row started, a claim that must be decided row by row
    // (nothing was written), or a failure.
    enum class AtOnce { Started, NotClear, Failed };

    // --- What each back end does its own way.
    // The tables' ID column, and the type of a station run's `joined` column.
    virtual QString idColumn() const = 0;
    virtual QString joinedColumn() const = 0;
    // Settings the connection takes before the tables are looked at.
    virtual bool prepareConnection(text::Line&) { return true; }
    // Statements that keep two owners from creating the tables at once, within the creating transaction.
    virtual QStringList schemaLock() const { return {}; }
    // Begins a transaction that writes, with `serverLock`, a lock that ends with the transaction, where the back
    // end takes such locks.
    virtual bool beginWriting(std::optional<qlonglong> serverLock, text::Line& error) = 0;
    // What a station run needs before it joins.
    virtual bool readyToJoin(text::Line&) { return true; }
    // Whether the run `id` is alive; nullopt with `error` when that cannot be asked.
    virtual std::optional<bool> runAlive(int64_t id, text::Line& error) = 0;
    // Takes the lock that says the run `id` is alive, for as long as this handle lasts.
    virtual bool holdRun(int64_t id, text::Line& error) = 0;
    // A start in one message, where the back end can send one (NotClear where it cannot).
    virtual AtOnce startAtOnce(Row&, const std::vector<Draw>&, Claim::Purpose, std::vector<uint32_t>&, text::Line&)
    {
        return AtOnce::NotClear;
    }
    // The query of the rows that may hold the row's serial: those of issued_keys AS k's columns id, station,
    // started, ended, result, instance, then what aliveInAnswer reads.
    virtual QSqlQuery& holdersQuery(const Row& row) = 0;
    // Whether the holders' answer at its current record says the row's run is alive.
    virtual bool aliveInAnswer(const QSqlQuery&) const { return false; }
    // Whether the run of a holder row is alive, `saidAlive` the IDs of the rows aliveInAnswer found alive.
    virtual bool holderAlive(const Row& holder, const std::vector<int64_t>& saidAlive) = 0;
    // Draws the numbers, inserts the started row with them and keeps each number drawn, within the transaction;
    // a failure rolls the transaction back.
    virtual bool drawAndStart(Row& row, const std::vector<Draw>& draws, std::vector<uint32_t>& drawn, text::Line& error)
    {
        return drawAndStartByStatements(row, draws, drawn, error);
    }
    // Hands on the rows of `sql` (with `binds` for its places) to `reader`.
    virtual bool readRows(const QString& sql, const QVariantList& binds, RowReader& reader, text::Line& error);
    // The back end's own check of the file ("" lines when none), before the record's rules are checked.
    virtual std::optional<std::vector<std::string>> fileDamage(bool, text::Line&) { return std::vector<std::string>{}; }
    // Whether an error says that the file is damaged.
    virtual bool damagedFile(const QSqlError&) const { return false; }
    // Runs `body`, one call of the record, as the back end guards it.
    virtual void call(text::Line& error, const std::function<void()>& body, Call how) = 0;
    // A run that ends cleanly says so; one that does not is found gone by its lock.
    virtual void leaveAsStation();

    // --- The rules kept once.
    template <class F>
    auto guarded(text::Line& error, F&& f, Call how = Call::Writes) -> decltype(f())
    {
        decltype(f()) result{};
        call(
            error, [&] { result = f(); }, how);
        return result;
    }
    // Ends the run and closes the connection; a back end's destructor calls it before it lets go of what the
    // run's liveness rests on.
    void close();
    void forgetStatements();

    bool drawAndStartByStatements(Row& row, const std::vector<Draw>& draws, std::vector<uint32_t>& drawn,
                                  text::Line& error);
    std::optional<std::vector<uint64_t>> nextNumbersNow(const std::string& profile, const std::vector<Draw>& draws,
                                                        text::Line& error);
    bool endRun(int64_t id, text::Line& error);

    // "licence=1000,batch=7": each sequence with the number drawn from it, as a row holds them.
    static std::string drawnText(const std::vector<Draw>& draws, const std::vector<uint32_t>& drawn);
    // Whether a number drawn fits a word; when not, the transaction is rolled back and `error` says so.
    bool fitsAWord(const std::string& sequence, qlonglong value, text::Line& error);
    static text::Line drawnAgain(const std::string& sequence, uint64_t number, const std::string& reason);
    // Why a sequence can draw no more.
    static text::Line usedUp(const std::string& sequence, uint64_t next);
    // The lock of a serial's claim: one key of its own for each serial.
    static qlonglong serialLock(uint32_t serial) { return (qlonglong{728375} << 32) + qlonglong{serial}; }
    static QString now();

    // Runs a kept statement with these values; its error, if any, is the query's.
    QSqlQuery& run(Statement s, std::initializer_list<QVariant> values);
    // Runs the statement kept in `q`, prepared from `sql` the first time, with these values.
    template <class Values>
    QSqlQuery& runText(std::unique_ptr<QSqlQuery>& q, const QString& sql, const Values& values)
    {
        if (!q) {
            q = std::make_unique<QSqlQuery>(m_db);
            if (!q->prepare(sql)) {
                std::unique_ptr<QSqlQuery> failed = std::move(q);
                m_failedPrepare = std::move(failed);
                return *m_failedPrepare;
            }
        }
        int i = 0;
        for (const QVariant& v : values)
            q->bindValue(i++, v);
        q->exec();
        return *q;
    }
    // The statement of this text, prepared once, run with these values.
    QSqlQuery& runBuilt(const QString& sql, const QVariantList& values) { return runText(m_built[sql], sql, values); }

    bool failWith(const QSqlError& e, text::Line& error) const;
    bool fail(const QSqlQuery& q, text::Line& error) const;
    bool failDb(text::Line& error) const;
    // Commits the transaction; when the database refuses, rolls it back and says why.
    bool commit(text::Line& error);
    bool rollback(const QSqlQuery& q, text::Line& error);
    // A check that could not be made: a finding when its error says the file is damaged, else nullopt.
    std::optional<std::vector<std::string>> failedCheck(const QSqlQuery& q, text::Line& error);

    QSqlDatabase m_db;
    std::string m_shown;
    bool m_committing = false; // the call in progress has asked for its commit
    int64_t m_instance = 0;    // this handle's run, once it joined as a station

private:
    static constexpr qlonglong kJoinLock = 728377;

    static const char* statementText(Statement s);
    bool hasColumn(const char* name) const;
    bool execAll(const QStringList& statements, text::Line& error);
    bool rollbackOnly();
    bool backfillDrawnNumbers(text::Line& error);
    Join joinNow(const std::string& name, text::Line& error);
    Join failedJoin(const QSqlQuery& q, text::Line& error);
    Join failedJoin();
    std::optional<std::vector<std::string>> damageNow(bool thorough, text::Line& error);
    std::optional<Before> beforeNow(const std::string& profile, uint32_t serial, const std::vector<Draw>& draws,
                                    text::Line& error);
    std::optional<int64_t> startNow(Row& row, const std::vector<Draw>& draws, Claim& claim,
                                    std::vector<uint32_t>& drawn, text::Line& error);
    std::optional<std::vector<Row>> holdersOf(const Row& row, std::vector<int64_t>& alive, text::Line& error);
    bool insertRow(Row& row, text::Line& error);
    std::optional<int64_t> refuseClaim(Row& row, const Row& holder, text::Line& error);
    std::optional<int64_t> appendNow(Row& row, const std::optional<Kept>& keep, bool& taken, text::Line& error);
    bool appendRow(Row& row, text::Line& error);
    bool finishNow(const Row& row, text::Line& error);
    std::vector<Row> rowsWhere(const QString& where, const QVariantList& binds, text::Line& error);
    bool eachWhere(const QString& where, const QVariantList& binds, const std::function<bool(const Row&)>& take,
                   text::Line& error, Parts parts = Parts::Whole);
    QSqlQuery& complete(const Row& row, Statement s = Complete);
    std::optional<int64_t> rollbackId(const QSqlQuery& q, text::Line& error);

    std::array<std::unique_ptr<QSqlQuery>, StatementCount> m_prepared;
    // The statements made for a number of sequences, prepared once each, by their text.
    std::map<QString, std::unique_ptr<QSqlQuery>> m_built;
    std::unique_ptr<QSqlQuery> m_failedPrepare;
    std::set<int64_t> m_reissues; // rows started to program their key again, until completed
    bool m_closed = false;
};

} // namespace records
