#include "core/util/csv_records.h"

#include <csv.h>

#include <algorithm>

namespace orv {

namespace {

struct Sink {
  std::vector<CsvRecord> records;
  CsvRecord current;
  bool in_record = false;
  // The lines that hold something the parser does not skip, and the line being parsed.
  const std::vector<bool>* holds_data = nullptr;
  int line = 1;
  int last_end = 0;  // the line the last record ended on

  void start_record() {
    if (in_record) return;
    in_record = true;
    int l = last_end + 1;
    while (l < static_cast<int>(holds_data->size()) && !(*holds_data)[static_cast<std::size_t>(l)])
      ++l;
    current.line = l;
  }
};

void on_field(void* data, std::size_t size, void* p) {
  auto* sink = static_cast<Sink*>(p);
  sink->start_record();
  sink->current.fields.emplace_back(static_cast<const char*>(data), size);
}

void on_record(int, void* p) {
  auto* sink = static_cast<Sink*>(p);
  sink->start_record();
  sink->records.push_back(std::move(sink->current));
  sink->current = CsvRecord{};
  sink->in_record = false;
  sink->last_end = sink->line;
}

bool line_break(unsigned char c) {
  return c == '\r' || c == '\n';
}

// What the parser takes for a blank before or after a field. It checks the separator before
// asking, so a tab separator stays a separator.
int blank(unsigned char c) {
  return c <= 0x20 && !line_break(c) ? 1 : 0;
}

int no_blank(unsigned char) {
  return 0;
}

}  // namespace

char detect_csv_separator(std::string_view text, std::string_view candidates, char fallback) {
  std::vector<int> counts(candidates.size(), 0);
  bool quoted = false;
  for (char c : text) {
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    if (line_break(static_cast<unsigned char>(c))) break;
    const std::size_t k = candidates.find(c);
    if (k != std::string_view::npos) ++counts[k];
  }
  const auto best = std::max_element(counts.begin(), counts.end());
  if (best == counts.end() || *best == 0) return fallback;
  return candidates[static_cast<std::size_t>(best - counts.begin())];
}

Result<std::vector<CsvRecord>> read_csv_records(std::string_view text, char separator,
                                                CsvRecordOptions options) {
  csv_parser parser{};
  const unsigned char flags = options.strict ? CSV_STRICT | CSV_STRICT_FINI : 0;
  if (csv_init(&parser, flags) != 0) return make_error("out of memory");
  csv_set_delim(&parser, static_cast<unsigned char>(separator));
  csv_set_space_func(&parser, options.trim_blanks ? blank : no_blank);

  // The text line by line (a line ends after LF, after CR LF, or after a CR alone), so that each
  // record knows its first line: the first line after the previous record's end that holds
  // anything but blanks.
  std::vector<std::size_t> ends;
  std::vector<bool> holds_data{false};  // index 0 unused: lines count from 1
  {
    bool data = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
      const auto c = static_cast<unsigned char>(text[i]);
      if (!line_break(c)) {
        if (c == static_cast<unsigned char>(separator) || !options.trim_blanks || !blank(c))
          data = true;
        continue;
      }
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
      ends.push_back(i + 1);
      holds_data.push_back(data);
      data = false;
    }
    if (ends.empty() || ends.back() != text.size()) {
      ends.push_back(text.size());
      holds_data.push_back(data);
    }
  }

  Sink sink;
  sink.holds_data = &holds_data;
  int status = 0;
  std::size_t from = 0;
  for (std::size_t k = 0; k < ends.size() && status == 0; ++k) {
    sink.line = static_cast<int>(k) + 1;
    const std::size_t size = ends[k] - from;
    if (csv_parse(&parser, text.data() + from, size, on_field, on_record, &sink) != size)
      status = csv_error(&parser);
    from = ends[k];
  }
  if (status == 0 && csv_fini(&parser, on_field, on_record, &sink) != 0)
    status = csv_error(&parser);
  csv_free(&parser);
  if (status != 0) return make_error(csv_strerror(status));
  return std::move(sink.records);
}

}  // namespace orv
