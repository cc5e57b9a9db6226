// The columns and members of an exported row.
#include "records/RowText.hpp"
#include "common/Csv.hpp"
#include "engine/JsonText.hpp"
#include "provision/Plan.hpp"

#include <algorithm>
#include <cstdlib>

namespace records {

using provision::Row;

using nlohmann::json;

namespace {

// A field update's detail as the object it is; null on every other row.
json detailJson(const std::string& detail)
{
    if (detail.empty())
        return nullptr;
    const jsontext::Parsed parsed = jsontext::parse(detail);
    return parsed.value ? *parsed.value : json(detail);
}

} // namespace

json rowJson(const Row& r)
{
    json drawn = json::object();
    for (const auto& [sequence, number] : r.drawnNumbers)
        drawn[sequence] = number;
    json counters = json::array();
    for (const std::string& value : provision::listItems(r.counters))
        counters.push_back(std::strtoull(value.c_str(), nullptr, 10));
    json checks = json::object();
    for (const std::string& item : provision::listItems(r.checkValues)) {
        if (const size_t eq = item.find('='); eq != std::string::npos)
            checks[item.substr(0, eq)] = item.substr(eq + 1);
    }
    return {{"id", r.id},
            {"serial", r.serial},
            {"productId", r.productId},
            {"profile", r.profile},
            {"profileSha256", r.profileSha256},
            {"memorySha256", r.memorySha256},
            {"counters", counters},
            {"checkValues", checks},
            {"drawn", drawn},
            {"station", r.station},
            {"operator", r.operatorName},
            {"lot", r.lot},
            {"jobSha256", r.jobSha256},
            {"started", r.started},
            {"ended", r.ended},
            {"result", r.result},
            {"step", r.step},
            {"code", r.code},
            {"advice", r.advice},
            {"detail", detailJson(r.detail)}};
}

namespace {

// Every sequence any row drew from, sorted: a column each.
std::vector<std::string> sequencesOf(const std::vector<Row>& rows)
{
    std::vector<std::string> sequences;
    for (const Row& r : rows) {
        for (const auto& [sequence, number] : r.drawnNumbers)
            sequences.push_back(sequence);
    }
    sortSequences(sequences);
    return sequences;
}

// The number the row drew from the sequence, or "".
std::string drawnFrom(const Row& r, const std::string& sequence)
{
    for (const auto& [name, value] : r.drawnNumbers) {
        if (name == sequence)
            return std::to_string(value);
    }
    return {};
}

// One row's fields, in the columns' order; texts made safe for a spreadsheet.
std::vector<std::string> rowFields(const Row& r, const std::vector<std::string>& sequences)
{
    std::vector<std::string> fields = {std::to_string(r.id), std::to_string(r.serial), std::to_string(r.productId)};
    for (const std::string* t : {&r.profile, &r.result, &r.step})
        fields.push_back(csv::spreadsheetSafe(*t));
    fields.push_back(std::to_string(r.code));
    for (const std::string* t : {&r.station, &r.started, &r.ended})
        fields.push_back(csv::spreadsheetSafe(*t));
    for (const std::string& sequence : sequences)
        fields.push_back(drawnFrom(r, sequence));
    for (const std::string* t :
         {&r.checkValues, &r.memorySha256, &r.profileSha256, &r.operatorName, &r.advice, &r.lot, &r.jobSha256})
        fields.push_back(csv::spreadsheetSafe(*t));
    return fields;
}

} // namespace

void sortSequences(std::vector<std::string>& sequences)
{
    std::sort(sequences.begin(), sequences.end());
    sequences.erase(std::unique(sequences.begin(), sequences.end()), sequences.end());
}

std::string csvHeader(const std::vector<std::string>& sequences, bool withReason)
{
    std::string text = "id,serial,productId,profile,result,step,code,station,started,ended";
    for (const std::string& sequence : sequences)
        text += "," + csv::field(csv::spreadsheetSafe("drawn " + sequence));
    text += ",checkValues,memorySha256,profileSha256,operator,advice,lot,jobSha256"; // later columns come last: readers
                                                                                     // know the first
    return text + (withReason ? ",reason\n" : "\n");
}

std::string csvLine(const Row& r, const std::vector<std::string>& sequences, const std::string* reason)
{
    std::vector<std::string> fields = rowFields(r, sequences);
    if (reason)
        fields.push_back(csv::spreadsheetSafe(*reason));
    std::string text;
    for (size_t f = 0; f < fields.size(); ++f)
        text += (f ? "," : "") + csv::field(fields[f]);
    return text + "\n";
}

std::string rowsCsv(const std::vector<Row>& rows, const std::vector<std::string>& reasons)
{
    const std::vector<std::string> sequences = sequencesOf(rows);
    std::string text = csvHeader(sequences, !reasons.empty());
    const std::string none;
    for (size_t i = 0; i < rows.size(); ++i)
        text += csvLine(rows[i], sequences, reasons.empty() ? nullptr : i < reasons.size() ? &reasons[i] : &none);
    return text;
}

} // namespace records
