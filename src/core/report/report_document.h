// A commissioning report as plain data: a title, a sequence of blocks (headings, label-value
// lists, tables, the data-area map, lines of text) and what every page's foot carries. The core
// builds it, in the user's language, from a configuration folder and its logs; a renderer that
// knows nothing of gateways lays it out on pages (src/report, Qt's PDF writer).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orv::report {

enum class PageSize { A4, Letter };

struct Pair {
  std::string label;
  std::string value;
};

// How a table row is marked.
enum class Mark { None, Pass, Fail };

struct Table {
  std::vector<std::string> headers;
  std::vector<std::vector<std::string>> rows;  // each as many cells as headers
  std::vector<Mark> marks;                     // empty, or one per row
  int stretch_column = -1;                     // the column that takes the width left (-1: none)
};

// One range of the data-area map, in bits from bit 0 of byte 0 (both ends included).
struct MapRange {
  int64_t first_bit = 0;
  int64_t last_bit = 0;
  int row = 0;  // the row it belongs to (its colour), from 1
  bool bit_mode = false;
};

struct AreaMap {
  std::string name;  // "KNX", "Modbus Read", ...
  int bytes = 0;
  std::vector<MapRange> ranges;
  std::vector<MapRange> warned;  // drawn hatched over the ranges
  // The bytes drawn (the used lines and one more); the free rest is named in `free_note`.
  int shown_bytes = 0;
  std::string free_note;  // "Free 96 to 1438", empty when every byte is drawn
};

struct Block {
  enum class Kind { Heading, Subheading, Pairs, Table, Map, Lines };
  Kind kind = Kind::Lines;
  std::string text;                // Heading, Subheading
  std::vector<Pair> pairs;         // Pairs
  Table table;                     // Table
  AreaMap map;                     // Map
  std::vector<std::string> lines;  // Lines
};

struct Document {
  std::string title;     // on the first page, large
  std::string subtitle;  // under it
  std::vector<Block> blocks;
  // Every page's foot: left the date and the configuration, middle the fingerprint, right
  // page_word + n + of_word + count ("Page 3 of 12").
  std::string foot_left;
  std::string foot_middle;
  std::string page_word;
  std::string of_word;
  PageSize page = PageSize::A4;
  std::string language;  // the text table's language, for the PDF's metadata
};

}  // namespace orv::report
