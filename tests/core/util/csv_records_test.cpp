// CSV records: the separator a file uses, quoted fields, blanks, strictness and the line each
// record starts on.
#include "core/util/csv_records.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

namespace orv {
namespace {

// The separator is the candidate seen most often outside double quotes on the first line; for
// example, "\"a;b;c\",d,e" counts no ';' inside the quotes and two ','. A tie goes to the earlier
// candidate, and a line with none gives the fallback.
TEST(CsvSeparator, MostFrequentOutsideQuotesOnTheFirstLine) {
  struct Case {
    const char* text;
    const char* candidates;
    char fallback;
    char expected;
  };
  for (const Case& c : std::vector<Case>{
           {"a;b;c,d", "\t;,", ';', ';'},
           {"\"a;b;c\",d,e", "\t;,", ';', ','},
           {"a\tb\tc;d", "\t;,", ';', '\t'},
           {"a\tb;c", "\t;,", ';', '\t'},  // a tie goes to the first candidate
           {"a,b;c", ",;", ',', ','},
           {"abc\nd;e;f", "\t;,", ';', ';'},  // only the first line counts
           {"abc\nd,e,f", ",;", ',', ','},
           {"abc", "\t;,", ';', ';'},
           {"", ",;", ',', ','},
       }) {
    EXPECT_EQ(detect_csv_separator(c.text, c.candidates, c.fallback), c.expected) << c.text;
  }
}

struct RecordCase {
  const char* name;
  std::string text;
  char separator;
  CsvRecordOptions options;
  // Each record as "line:field|field|...".
  std::vector<std::string> records;
};

// Joining each record as "line:field|field" lets one vector comparison check the fields and the
// starting lines together.
std::vector<std::string> render(const std::vector<CsvRecord>& records) {
  std::vector<std::string> out;
  for (const CsvRecord& r : records) {
    std::string s = std::to_string(r.line) + ":";
    for (std::size_t i = 0; i < r.fields.size(); ++i)
      s += (i > 0 ? "|" : "") + r.fields[i];
    out.push_back(s);
  }
  return out;
}

const std::vector<RecordCase> kRecordCases = {
    {"quoted separators, doubled quotes and line breaks",
     "\"a;b\";\"say \"\"hi\"\"\";\"one\r\ntwo\"\r\nnext;x\r\n",
     ';',
     {},
     {"1:a;b|say \"hi\"|one\r\ntwo", "3:next|x"}},
    {"blanks kept without trimming", " a ; b \n", ';', {}, {"1: a | b "}},
    {"blanks trimmed around unquoted and quoted fields",
     " a ; \" b \" ;c\t\n",
     ';',
     {.trim_blanks = true},
     {"1:a| b |c"}},
    {"a tab separator is no blank when trimming",
     "a\t \t\"c\"\n \t\tz\n",
     '\t',
     {.trim_blanks = true},
     {"1:a||c", "2:||z"}},
    {"empty and blank lines give no record; lines still count",
     "\r\n a\r\n\r\n   \r\nb\r\n",
     ',',
     {.trim_blanks = true},
     {"2:a", "5:b"}},
    {"a record after a multi-line field starts on its own line",
     "\"x\ny\nz\",1\n\n2,3",
     ',',
     {},
     {"1:x\ny\nz|1", "5:2|3"}},
    {"carriage returns alone end lines", "a\rb\r", ',', {}, {"1:a", "2:b"}},
    {"text after a closing quote is kept when not strict", "\"ab\"c\n", ',', {}, {"1:ab\"c\n"}},
    {"an unclosed quote runs to the end when not strict", "a,\"b\n", ',', {}, {"1:a|b\n"}},
};

class CsvRecords : public ::testing::TestWithParam<RecordCase> {};

TEST_P(CsvRecords, FieldsAndLines) {
  const RecordCase& c = GetParam();
  const auto r = read_csv_records(c.text, c.separator, c.options);
  // The assert stops the test before a failed result is dereferenced.
  ASSERT_TRUE(r.ok()) << r.error().message;
  EXPECT_EQ(render(*r), c.records);
}

// Test names may hold only letters, digits and underscores, so every other character of the case
// name becomes '_'.
std::string case_name(const ::testing::TestParamInfo<RecordCase>& info) {
  std::string n;
  for (const char* p = info.param.name; *p != 0; ++p)
    n += std::isalnum(static_cast<unsigned char>(*p)) != 0 ? *p : '_';
  return n;
}

INSTANTIATE_TEST_SUITE_P(Texts, CsvRecords, ::testing::ValuesIn(kRecordCases), case_name);

// Each text has a quote that strict mode refuses, namely text after a closing quote, an unclosed
// quote and a quote inside an unquoted field, while the default options read all three.
TEST(CsvRecordsStrict, StrayQuotesAreErrors) {
  for (const char* text : {"\"ab\"c,d\n", "a,\"b\n", "ab\"c\",d\n"}) {
    EXPECT_FALSE(read_csv_records(text, ',', {.strict = true}).ok()) << text;
    EXPECT_TRUE(read_csv_records(text, ',', {}).ok()) << text;
  }
}

}  // namespace
}  // namespace orv
