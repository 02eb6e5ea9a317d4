// Records of CSV text, shared by the readers of spreadsheet files and of group-address exports.
// Fields may be quoted; a quoted field holds the separator, doubled quotes and line breaks. The
// parsing is libcsv's; this piece adds the separator detection and the line each record starts on.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/util/result.h"

namespace orv {

struct CsvRecord {
  std::vector<std::string> fields;
  int line = 0;  // the line (1-based) the record starts on
};

struct CsvRecordOptions {
  // A quote inside an unquoted field, text after a closing quote or an unclosed quote at the end
  // is an error; else they are taken as they stand.
  bool strict = false;
  // Blanks (and other control characters but line breaks) around an unquoted field and around
  // the quotes of a quoted one are dropped; else they belong to the field. The separator is never
  // a blank.
  bool trim_blanks = false;
};

// Of the `candidates`, the one found most often outside quotes on the first line of `text`; a tie
// goes to the candidate named first; `fallback` when none is there.
char detect_csv_separator(std::string_view text, std::string_view candidates, char fallback);

// Every record of `text` that holds at least one field; lines that are empty (or, trimming,
// blank) give no record. The error names the parser's complaint.
Result<std::vector<CsvRecord>> read_csv_records(std::string_view text, char separator,
                                                CsvRecordOptions options);

}  // namespace orv
