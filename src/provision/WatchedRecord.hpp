// A record whose calls are timed as they run: another thread (the station's window) asks how long the call
// in progress has been waiting, to say "waiting for the record (server not answering, 12 s)" while a server
// keeps the station waiting, rather than a silent progress line.
#pragma once

#include "provision/Record.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>

namespace provision {

class WatchedRecord final : public provision::Records {
public:
    // The record watched from now on (none: every call fails); set while no call runs.
    void watch(provision::Records* record) { m_record = record; }

    // How long the call in progress has been running; zero when none is. Safe from any thread.
    std::chrono::milliseconds waiting() const
    {
        const int64_t since = m_since.load();
        if (since == 0)
            return std::chrono::milliseconds{0};
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()) -
               std::chrono::milliseconds{since};
    }

    std::string where() const override { return m_record ? m_record->where() : std::string(); }
    provision::Join joinAsStation(const std::string& name, text::Line& error) override
    {
        return m_record ? timed([&] { return m_record->joinAsStation(name, error); }) : provision::Join::Failed;
    }
    std::optional<std::vector<std::string>> damage(bool thorough, text::Line& error) override
    {
        return timed([&] { return m_record->damage(thorough, error); });
    }
    std::optional<bool> issued(const std::string& profile, uint32_t serial, text::Line& error) override
    {
        return timed([&] { return m_record->issued(profile, serial, error); });
    }
    std::optional<std::vector<uint64_t>>
    nextNumbers(const std::string& profile, const std::vector<provision::Draw>& draws, text::Line& error) override
    {
        return timed([&] { return m_record->nextNumbers(profile, draws, error); });
    }
    std::optional<int64_t> start(provision::Row& row, const std::vector<provision::Draw>& draws,
                                 provision::Claim& claim, std::vector<uint32_t>& drawn, text::Line& error) override
    {
        return timed([&] { return m_record->start(row, draws, claim, drawn, error); });
    }
    using provision::Records::append;
    std::optional<int64_t> append(provision::Row& row, const std::optional<Kept>& keep, bool& taken,
                                  text::Line& error) override
    {
        return timed([&] { return m_record->append(row, keep, taken, error); });
    }
    bool finish(const provision::Row& row, text::Line& error) override
    {
        return timed([&] { return m_record->finish(row, error); });
    }
    std::string lastCheckValues(const std::string& profile, text::Line& error) override
    {
        return timed([&] { return m_record->lastCheckValues(profile, error); });
    }
    std::optional<provision::Before> before(const std::string& profile, uint32_t serial,
                                            const std::vector<provision::Draw>& draws, text::Line& error) override
    {
        return timed([&] { return m_record->before(profile, serial, draws, error); });
    }
    bool each(std::optional<uint32_t> serial, const std::function<bool(const provision::Row&)>& take, text::Line& error,
              Parts parts) override
    {
        return timed([&] { return m_record->each(serial, take, error, parts); });
    }
    std::optional<std::vector<std::string>> sequences(std::optional<uint32_t> serial, text::Line& error) override
    {
        return timed([&] { return m_record->sequences(serial, error); });
    }
    std::vector<provision::Row> list(std::optional<uint32_t> serial, text::Line& error) override
    {
        return timed([&] { return m_record->list(serial, error); });
    }
    std::vector<provision::Row> unfinished(const std::string& station, text::Line& error) override
    {
        return timed([&] { return m_record->unfinished(station, error); });
    }

private:
    using Clock = std::chrono::steady_clock;

    template <class F>
    auto timed(F&& call) -> decltype(call())
    {
        if (!m_record)
            return decltype(call()){};
        m_since.store(std::max<int64_t>(
            1, std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count()));
        struct Done {
            std::atomic<int64_t>& since;
            ~Done() { since.store(0); }
        } done{m_since};
        return call();
    }

    provision::Records* m_record = nullptr;
    std::atomic<int64_t> m_since{0}; // when the call in progress began (steady clock, ms), 0 when none runs
};

} // namespace provision
