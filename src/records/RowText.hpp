// The record's rows as every export writes them: `keravon records export` and the station window's Export…
// share the columns (CSV) and the members (JSON), so that a spreadsheet or a script reads both alike.
#pragma once

#include "provision/Record.hpp"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace records {

// A row in the vocabulary every output shares: drawn numbers and check values as objects, counters as a list.
nlohmann::json rowJson(const provision::Row& r);

// The rows as CSV: a header, then one line a row; a column for each sequence any row drew from ("drawn
// licence"), so that no name can be taken for another. With `reasons` (one a row), a last column "reason".
// Every text is quoted as needed and defused for spreadsheets.
std::string rowsCsv(const std::vector<provision::Row>& rows, const std::vector<std::string>& reasons = {});

// The same a line at a time, for rows read one by one: the header for the sequences `sequences` (in the order
// sortSequences puts them), then a line for each row (with `reason` when the header has the column).
std::string csvHeader(const std::vector<std::string>& sequences, bool withReason);
std::string csvLine(const provision::Row& r, const std::vector<std::string>& sequences,
                    const std::string* reason = nullptr);
void sortSequences(std::vector<std::string>& sequences);

} // namespace records
