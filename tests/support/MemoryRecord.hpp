// A record of issued keys held in memory, for the provisioning library's tests: the same rules as the SQL
// record (one issued row a key and profile, each drawn number once), and a hook that runs inside every
// call, as if the record kept the station waiting there.
#pragma once

#include "provision/Record.hpp"

#include <QDateTime>

#include <chrono>
#include <functional>
#include <map>
#include <set>

class MemoryRecord final : public provision::Records {
public:
    std::vector<provision::Row> rows;
    std::map<std::string, uint64_t> next;                // profile/sequence → its next number
    std::set<std::string> drawnOnce;                     // profile/sequence/number
    std::function<void(const std::string& call)> during; // runs inside each call
    std::string failing;                                 // this call answers an error
    int64_t run = 0;                                     // the run that joined last, which starts the rows
    std::map<std::string, int64_t> liveRuns;             // a live run of each station name
    std::set<int64_t> reissues;                          // rows started to program their key again

    std::string where() const override { return "memory"; }

    provision::Join joinAsStation(const std::string& name, text::Line& error) override
    {
        if (!enter("joinAsStation", error))
            return provision::Join::Failed;
        if (liveRuns.count(name)) {
            error = text::Line(std::string("a station named " + name + " is running already"));
            return provision::Join::NameInUse;
        }
        run = static_cast<int64_t>(liveRuns.size()) + 1000;
        liveRuns[name] = run;
        return provision::Join::Joined;
    }
    // The run of `name` ends, as a station's process does when it crashes.
    void endRun(const std::string& name) { liveRuns.erase(name); }

    std::optional<bool> issued(const std::string& profile, uint32_t serial, text::Line& error) override
    {
        if (!enter("issued", error))
            return std::nullopt;
        for (const provision::Row& r : rows) {
            if (r.profile == profile && r.serial == serial && r.result == "issued")
                return true;
        }
        return false;
    }
    std::optional<std::vector<uint64_t>>
    nextNumbers(const std::string& profile, const std::vector<provision::Draw>& draws, text::Line& error) override
    {
        if (!enter("nextNumbers", error))
            return std::nullopt;
        std::vector<uint64_t> numbers;
        for (const provision::Draw& d : draws) {
            const auto it = next.find(profile + "/" + d.sequence);
            numbers.push_back(it == next.end() ? d.first : it->second);
        }
        return numbers;
    }
    std::optional<int64_t> start(provision::Row& row, const std::vector<provision::Draw>& draws,
                                 provision::Claim& claim, std::vector<uint32_t>& drawn, text::Line& error) override
    {
        if (!enter("start", error))
            return std::nullopt;
        claim.heldBy.reset();
        std::vector<provision::Row> same;
        for (const provision::Row& r : rows) {
            if (r.profile == row.profile && r.serial == row.serial)
                same.push_back(r);
        }
        const auto startedAt = [](const std::string& text, std::chrono::system_clock::time_point& at) {
            const QDateTime t = QDateTime::fromString(QString::fromStdString(text), Qt::ISODateWithMs);
            at = std::chrono::system_clock::time_point(std::chrono::milliseconds(t.toMSecsSinceEpoch()));
            return t.isValid();
        };
        row.instance = run;
        const auto alive = [this](const provision::Row& r) {
            for (const auto& [name, live] : liveRuns) {
                if (live == r.instance)
                    return true;
            }
            return false;
        };
        if (std::optional<provision::Row> holder =
                provision::holderOf(same, row, claim.purpose, std::chrono::system_clock::now(), alive, startedAt)) {
            claim.heldBy = holder;
            row.drawn.clear();
            row.drawnNumbers.clear();
            row.started = row.ended = stamp();
            row.result = "refused";
            row.step = provision::kClaimStep;
            row.id = static_cast<int64_t>(rows.size()) + 1;
            rows.push_back(row);
            error = provision::claimRefusal(row, *holder);

            return std::nullopt;
        }
        // All or nothing, as the SQL record's transaction: every number is checked before any is drawn.
        std::vector<uint64_t> numbers;
        for (const provision::Draw& d : draws) {
            const std::string name = row.profile + "/" + d.sequence;
            const uint64_t n = next.count(name) ? next[name] : d.first;
            if (n > 0xFFFFFFFFull) { // used up, as the SQL record says it
                error = text::Line(std::string("sequence " + d.sequence + " is used up: the next number " +
                                               std::to_string(n) + " does not fit a word"));
                return std::nullopt;
            }
            if (drawnOnce.count(name + "/" + std::to_string(n))) {
                error = text::Line(std::string("drawn before"));
                return std::nullopt;
            }
            numbers.push_back(n);
        }
        drawn.clear();
        row.drawn.clear();
        row.drawnNumbers.clear();
        for (size_t i = 0; i < draws.size(); ++i) {
            const std::string name = row.profile + "/" + draws[i].sequence;
            drawnOnce.insert(name + "/" + std::to_string(numbers[i]));
            next[name] = numbers[i] + 1;
            drawn.push_back(static_cast<uint32_t>(numbers[i]));
            row.drawn += (row.drawn.empty() ? "" : ",") + draws[i].sequence + "=" + std::to_string(numbers[i]);
            row.drawnNumbers.emplace_back(draws[i].sequence, static_cast<uint32_t>(numbers[i]));
        }
        row.result = "started";
        row.started = stamp();
        row.id = static_cast<int64_t>(rows.size()) + 1;
        rows.push_back(row);
        if (claim.purpose == provision::Claim::Purpose::Reissue)
            reissues.insert(row.id);
        return row.id;
    }
    using provision::Records::append;
    std::optional<int64_t> append(provision::Row& row, const std::optional<Kept>& keep, bool& taken,
                                  text::Line& error) override
    {
        taken = false;
        if (!enter("append", error))
            return std::nullopt;
        if (keep && !drawnOnce.insert(row.profile + "/" + keep->sequence + "/" + std::to_string(keep->number)).second) {
            taken = true;
            error = text::Line(std::string("drawn before"));
            return std::nullopt;
        }
        row.started = row.ended = stamp();
        row.id = static_cast<int64_t>(rows.size()) + 1;
        rows.push_back(row);
        return row.id;
    }
    bool finish(const provision::Row& row, text::Line& error) override
    {
        if (!enter("finish", error))
            return false;
        if (row.result == "issued" && !reissues.count(row.id)) {
            for (const provision::Row& r : rows) {
                if (r.id != row.id && r.profile == row.profile && r.serial == row.serial && r.result == "issued") {
                    error = text::Line(std::string("issued by another row"));
                    return false;
                }
            }
        }
        for (provision::Row& r : rows) {
            if (row.result == "issued" && r.id != row.id && r.profile == row.profile && r.serial == row.serial &&
                r.result == "issued")
                r.result = "reissued";
        }
        rows.at(static_cast<size_t>(row.id - 1)) = row;
        return true;
    }
    std::string lastCheckValues(const std::string& profile, text::Line& error) override
    {
        if (!enter("lastCheckValues", error))
            return {};
        for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
            if (it->profile == profile && (it->result == "issued" || it->result == "reissued"))
                return it->checkValues;
        }
        return {};
    }
    std::vector<provision::Row> list(std::optional<uint32_t> serial, text::Line&) override
    {
        std::vector<provision::Row> out;
        for (const provision::Row& r : rows) {
            if (!serial || r.serial == *serial)
                out.push_back(r);
        }
        return out;
    }

private:
    static std::string stamp() { return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toStdString(); }
    bool enter(const std::string& call, text::Line& error)
    {
        if (during)
            during(call);
        if (call == failing) {
            error = text::Line(std::string("the record failed in " + call));
            return false;
        }
        return true;
    }
};
