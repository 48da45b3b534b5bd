#pragma once
// The calculation report: one SpreadsheetML worksheet saved as ".xls".
// The text is built from the model without any window; only the export command asks
// for a file name, through the prompts.

#include <cstdint>
#include <string>
#include <vector>

class CMySlide;
class CPrompts;

// Rows the worksheet declares at least; a longer report declares the rows it writes.
inline constexpr int kReportMinRowCount = 300;

// The three blocks of the report as UTF-8 text, each line ended by a line feed alone.
// `now` (seconds since 1970-01-01 UTC) is shown as local time; `rowCount` is the
// number of rows the worksheet declares.
void WriteReportHeader(std::string& out, std::int64_t now, int rowCount = kReportMinRowCount);
// Writes the body rows from the model; returns the number of rows written. Reads the
// result fields under the model's result lock.
int WriteReportBody(std::string& out, const CMySlide& slide);
void WriteReportFooter(std::string& out);

// The whole report as UTF-8 text.
std::string ReportText(const CMySlide& slide, std::int64_t now);
// The file's bytes: the text in UTF-8, as its XML declaration says, without a byte-order
// mark (spreadsheet programs detect this form; they do not detect UTF-16).
std::vector<std::uint8_t> ReportBytes(const CMySlide& slide, std::int64_t now);

// Writes the report to `path` as a whole: into a new file beside it that replaces the
// target only when complete. On failure the target is left as it was, nothing else
// remains, and the application's message box of `prompts` reports it. True on success.
bool ExportReport(const CMySlide& slide, const std::string& path, CPrompts& prompts, std::int64_t now);
// The same with the process-wide prompts and the current time.
bool ExportReport(const CMySlide& slide, const std::string& path);

// The report-export command of the drawing view: only after a finished calculation;
// asks for the file name, starting in the folder of the project file at `projectPath` (empty
// for a new project: the folder last used), and writes the report. True when a report was
// written. `chosen`, when given, receives the path the user chose (empty when cancelled).
bool OnQueryDataOut(const CMySlide& slide, CPrompts& prompts, const std::string& projectPath,
                    std::string* chosen = nullptr);
