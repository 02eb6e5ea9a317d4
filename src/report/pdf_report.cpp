/*
 * Turns a report Document into PDF bytes by running the same layout twice over a QPdfWriter that
 * writes into memory. The first pass has no painter: it only advances the vertical position,
 * counts pages and measures each table's column layout. The second pass paints, reusing those
 * layouts and the page total, so every foot can read "Page n of m". Both passes must make
 * identical layout decisions, because the second trusts the page count and the stored table
 * layouts from the first. write_pdf hands the finished bytes to an atomic file write, and
 * default_page_size picks the paper from the system locale.
 */
#include "report/pdf_report.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QLocale>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QString>
#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <string_view>

#include "core/util/atomic_write.h"

namespace orv::report {
namespace {

// Resolution of the writer and of every pixel measure in the layout: at 300 dpi one point is 300 /
// 72 ≈ 4.17 device pixels.
constexpr int kDpi = 300;
constexpr double kMarginMm = 15.0;
// Bytes per line of the data-area map, so one map line covers 32 × 8 = 256 bits.
constexpr int kMapBytesPerLine = 32;

// Passes the length explicitly, so the whole std::string is converted as UTF-8, embedded NUL bytes
// included.
QString q(const std::string& s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// Points to device pixels.
constexpr double px(double points) {
  // For example, a 12.5-point heading becomes 12.5 × 300 / 72 ≈ 52 pixels.
  return points * kDpi / 72.0;
}

// Measuring and painting both build their fonts here, so the sizes measured on the first pass are
// the ones painted on the second.
QFont font(double points, bool bold = false) {
  QFont f(QStringLiteral("DejaVu Sans"));
  f.setStyleHint(QFont::SansSerif);
  f.setPointSizeF(points);
  f.setBold(bold);
  return f;
}

QColor row_colour(int row) {
  // The hue steps by the golden-ratio fraction, so consecutive row numbers get well-separated
  // colours: row 0 has hue 0.11, row 1 about 0.728, and row 2 about 0.346.
  const double hue = std::fmod(0.11 + row * 0.618033988749895, 1.0);
  return QColor::fromHsvF(static_cast<float>(hue), 0.45f, 0.95f);
}

// One pass over the document: the first counts the pages, the second paints them.
class Pages {
 public:
  // The fonts and column widths of one table, as chosen by measure on the first pass; row_h and
  // pad are in device pixels.
  struct TableLayout {
    QFont plain;
    QFont bold;
    std::vector<double> widths;
    double row_h = 0;
    double pad = 0;
  };

  // `layouts`: the tables' layouts, measured by the first pass and reused by the second.
  Pages(QPdfWriter& writer, const Document& doc, QPainter* painter, int total,
        std::vector<TableLayout>& layouts)
      : writer_(writer), doc_(doc), p_(painter), total_(total), layouts_(layouts) {
    // The paint rectangle is the page inside the 15 mm margins at kDpi. body_ starts at the
    // painter's origin and leaves px(22), about 92 pixels, at the bottom for the foot.
    const QRect page = writer.pageLayout().paintRectPixels(kDpi);
    body_ = QRectF(0, 0, page.width(), page.height() - px(22));
    y_ = body_.top();
  }

  // Lays out the title, every block in order, and the last page's foot, then returns the number of
  // pages used. Without a painter it only moves y_ and counts.
  int run() {
    title();
    for (const Block& b : doc_.blocks) {
      switch (b.kind) {
        case Block::Kind::Heading:
          heading(b.text, 12.5, px(14));
          break;
        case Block::Kind::Subheading:
          heading(b.text, 10, px(8));
          break;
        case Block::Kind::Pairs:
          pairs(b.pairs);
          break;
        case Block::Kind::Table:
          table(b.table);
          break;
        case Block::Kind::Map:
          map(b.map);
          break;
        case Block::Kind::Lines:
          lines(b.lines);
          break;
      }
    }
    // The last page gets its foot here, because new_page only draws the foot of the page it
    // leaves.
    foot();
    return page_;
  }

 private:
  // The foot is drawn on the page being left, before the next page starts. The writer only gets a
  // new page while painting; the counting pass just increments page_.
  void new_page() {
    foot();
    if (p_ != nullptr) writer_.newPage();
    ++page_;
    y_ = body_.top();
  }

  // Room for `h` more pixels on this page, else a new one.
  void need(double h) {
    // A block is only moved to a new page when the current page already holds something. At the
    // top of a page, a block taller than the body is placed anyway, so no empty page is ever
    // produced.
    if (y_ + h > body_.bottom() && y_ > body_.top()) new_page();
  }

  void foot() {
    // Nothing is drawn on the counting pass, whose total_ is still 0.
    if (p_ == nullptr) return;
    const QFont f = font(7);
    p_->setFont(f);
    p_->setPen(QColor(90, 90, 90));
    const QFontMetricsF fm(f, &writer_);
    // The foot starts 8 points below the body, with a rule 3 points above it. The page number is
    // right-aligned on the first line, and foot_middle sits on a second line.
    const double top = body_.bottom() + px(8);
    p_->drawLine(QPointF(body_.left(), top - px(3)), QPointF(body_.right(), top - px(3)));
    const QRectF r(body_.left(), top, body_.width(), fm.height() * 1.2);
    p_->drawText(r, Qt::AlignLeft | Qt::AlignTop, q(doc_.foot_left));
    p_->drawText(
        r, Qt::AlignRight | Qt::AlignTop,
        q(doc_.page_word) + QString::number(page_) + q(doc_.of_word) + QString::number(total_));
    const QRectF r2(body_.left(), top + fm.height() * 1.2, body_.width(), fm.height() * 1.2);
    p_->drawText(r2, Qt::AlignLeft | Qt::AlignTop, q(doc_.foot_middle));
    p_->setPen(Qt::black);
  }

  void title() {
    const QFont big = font(18, true);
    const QFontMetricsF fm(big, &writer_);
    if (p_ != nullptr) {
      p_->setFont(big);
      p_->drawText(QPointF(body_.left(), y_ + fm.ascent()), q(doc_.title));
    }
    // y_ advances on both passes, painter or not, so the counting pass breaks pages exactly where
    // the painting pass does.
    y_ += fm.height() * 1.1;
    const QFont sub = font(12);
    const QFontMetricsF fs(sub, &writer_);
    if (p_ != nullptr) {
      p_->setFont(sub);
      p_->drawText(QPointF(body_.left(), y_ + fs.ascent()), q(doc_.subtitle));
    }
    y_ += fs.height() + px(10);
  }

  void heading(const std::string& text, double points, double space_before) {
    const QFont f = font(points, true);
    const QFontMetricsF fm(f, &writer_);
    // A heading never stands alone at the foot of a page.
    need(space_before + fm.height() * 3);
    // The space before a heading is dropped at the top of a page, so a heading there starts at the
    // body's top.
    if (y_ > body_.top()) y_ += space_before;
    if (p_ != nullptr) {
      p_->setFont(f);
      p_->drawText(QPointF(body_.left(), y_ + fm.ascent()), q(text));
    }
    y_ += fm.height() * 1.25;
  }

  void pairs(const std::vector<Pair>& list) {
    const QFont bold = font(9, true);
    const QFont plain = font(9);
    const QFontMetricsF fb(bold, &writer_);
    const QFontMetricsF fp(plain, &writer_);
    // All values start in one column: the width of the widest bold label plus 12 points.
    double label_w = 0;
    for (const Pair& pr : list)
      label_w = std::max(label_w, fb.horizontalAdvance(q(pr.label)));
    label_w += px(12);
    const double line = fp.height() * 1.3;
    for (const Pair& pr : list) {
      need(line);
      if (p_ != nullptr) {
        p_->setFont(bold);
        p_->drawText(QPointF(body_.left(), y_ + fb.ascent()), q(pr.label));
        p_->setFont(plain);
        // A value that would run past the right edge is cut with an ellipsis rather than wrapped,
        // so every pair takes exactly one line.
        const QString value = fp.elidedText(q(pr.value), Qt::ElideRight, body_.width() - label_w);
        p_->drawText(QPointF(body_.left() + label_w, y_ + fp.ascent()), value);
      }
      y_ += line;
    }
  }

  void lines(const std::vector<std::string>& list) {
    const QFont f = font(8.5);
    const QFontMetricsF fm(f, &writer_);
    for (const std::string& text : list) {
      const QString s = q(text);
      // Measuring in a rectangle as wide as the body and practically unbounded in height gives the
      // wrapped height of the paragraph. Each paragraph is kept whole on one page.
      const QRectF need_rect =
          fm.boundingRect(QRectF(0, 0, body_.width(), 1e6), Qt::TextWordWrap, s);
      need(need_rect.height());
      if (p_ != nullptr) {
        p_->setFont(f);
        p_->drawText(QRectF(body_.left(), y_, body_.width(), need_rect.height() + 2),
                     Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, s);
      }
      // Paragraphs are separated by a fifth of a line.
      y_ += need_rect.height() + fm.height() * 0.2;
    }
  }

  // ---- tables
  // ------------------------------------------------------------------------------------

  TableLayout measure(const Table& t) const {
    // Tries font sizes from 7.5 points downward in steps of 0.5 until the table fits the body
    // width. It stops at 5.5 points whatever the fit, so there are at most five tries: 7.5, 7,
    // 6.5, 6 and 5.5.
    const std::size_t n = t.headers.size();
    double points = 7.5;
    for (;;) {
      TableLayout l;
      l.plain = font(points);
      l.bold = font(points, true);
      const QFontMetricsF fp(l.plain, &writer_);
      const QFontMetricsF fb(l.bold, &writer_);
      // At 7.5 points the padding is px(3.375), about 14 pixels on each side of a cell.
      l.pad = px(points * 0.45);
      l.row_h = fp.height() * 1.35;
      l.widths.assign(n, 0.0);
      // Each column starts as wide as its bold header. Cells beyond the header count are ignored,
      // and the stretch column's cells are not measured, because that column is sized from the
      // space left.
      for (std::size_t c = 0; c < n; ++c)
        l.widths[c] = fb.horizontalAdvance(q(t.headers[c]));
      for (const auto& row : t.rows) {
        for (std::size_t c = 0; c < n && c < row.size(); ++c) {
          if (static_cast<int>(c) == t.stretch_column) continue;
          l.widths[c] = std::max(l.widths[c], fp.horizontalAdvance(q(row[c])));
        }
      }
      double sum = 0;
      for (double& w : l.widths) {
        w += 2 * l.pad;
        sum += w;
      }
      // The stretch column takes what is left, at least its header.
      if (t.stretch_column >= 0 && static_cast<std::size_t>(t.stretch_column) < n) {
        const auto s = static_cast<std::size_t>(t.stretch_column);
        const double others = sum - l.widths[s];
        const double left = body_.width() - others;
        // The stretch column takes the space left when that is at least its header's width. For
        // example, with a 2000-pixel body and other columns totalling 1400, it gets 600. Otherwise
        // the font shrinks, unless 5.5 points has been reached; at that size the layout is
        // returned even if it overflows.
        if (left >= l.widths[s] || points <= 5.5) {
          l.widths[s] = std::max(left, l.widths[s]);
          if (others + l.widths[s] <= body_.width() + 0.5 || points <= 5.5) return l;
        }
      } else if (sum <= body_.width() || points <= 5.5) {
        return l;
      }
      points -= 0.5;
    }
  }

  void table_header(const Table& t, const TableLayout& l) {
    if (p_ != nullptr) {
      p_->setFont(l.bold);
      const QFontMetricsF fb(l.bold, &writer_);
      double x = body_.left();
      // The header row is shaded across the whole body width, and each header text is cut to its
      // column width less the padding.
      p_->fillRect(QRectF(x, y_, body_.width(), l.row_h), QColor(225, 228, 235));
      for (std::size_t c = 0; c < t.headers.size(); ++c) {
        p_->drawText(QPointF(x + l.pad, y_ + (l.row_h - fb.height()) / 2 + fb.ascent()),
                     fb.elidedText(q(t.headers[c]), Qt::ElideRight, l.widths[c] - 2 * l.pad));
        x += l.widths[c];
      }
    }
    y_ += l.row_h;
  }

  void table(const Table& t) {
    // A table without headers draws nothing and takes no layout slot on either pass, so the
    // indices into layouts_ stay aligned.
    if (t.headers.empty()) return;
    // The first pass appends one layout per table, in order. The second pass finds layouts_
    // already full and reads the layouts back by the same running index, so measure runs once per
    // table.
    if (table_index_ == layouts_.size()) layouts_.push_back(measure(t));
    const TableLayout& l = layouts_[table_index_++];
    const QFontMetricsF fp(l.plain, &writer_);
    // Leaves room for the header and two rows, so a header is never left alone at the foot of a
    // page.
    need(l.row_h * 3);
    table_header(t, l);
    for (std::size_t r = 0; r < t.rows.size(); ++r) {
      // Rows break one at a time rather than through need(), and the header is drawn again at the
      // top of each continuation page.
      if (y_ + l.row_h > body_.bottom()) {
        new_page();
        table_header(t, l);
      }
      if (p_ != nullptr) {
        // Odd rows get a light stripe.
        if (r % 2 == 1)
          p_->fillRect(QRectF(body_.left(), y_, body_.width(), l.row_h), QColor(245, 246, 248));
        // Rows without an entry in marks are unmarked. A Pass mark tints the last column's cell
        // green, and any other mark tints it red.
        const Mark mark = r < t.marks.size() ? t.marks[r] : Mark::None;
        if (mark != Mark::None) {
          const double w = l.widths.back();
          p_->fillRect(QRectF(body_.left() + body_.width() - w, y_, w, l.row_h),
                       mark == Mark::Pass ? QColor(200, 235, 200) : QColor(245, 195, 195));
        }
        p_->setFont(l.plain);
        double x = body_.left();
        const double base = y_ + (l.row_h - fp.height()) / 2 + fp.ascent();
        const auto& row = t.rows[r];
        for (std::size_t c = 0; c < t.headers.size() && c < row.size(); ++c) {
          if (!row[c].empty()) {
            QString s = q(row[c]);
            // The other columns are as wide as their widest cell; only the stretch column may
            // have to cut its text.
            if (static_cast<int>(c) == t.stretch_column) {
              const double room = l.widths[c] - 2 * l.pad;
              if (fp.horizontalAdvance(s) > room) s = fp.elidedText(s, Qt::ElideRight, room);
            }
            p_->drawText(QPointF(x + l.pad, base), s);
          }
          x += l.widths[c];
        }
      }
      y_ += l.row_h;
    }
    y_ += px(4);
  }

  // ---- the data-area map
  // -----------------------------------------------------------------------------

  void map(const AreaMap& m) {
    // A map with no bytes draws nothing.
    if (m.bytes <= 0) return;
    const QFont f = font(6.5);
    const QFontMetricsF fm(f, &writer_);
    // The label column is as wide as five digits plus 6 points; the rest of the body is split into
    // 32 byte cells.
    const double label_w = fm.horizontalAdvance(QStringLiteral("00000")) + px(6);
    const double cell_w = (body_.width() - label_w) / kMapBytesPerLine;
    const double line_h = px(11);
    // When positive, shown_bytes limits how much of the area is drawn, never beyond bytes. For
    // example, 100 shown bytes give (100 + 31) / 32 = 4 lines, the last holding 4 bytes.
    const int shown = m.shown_bytes > 0 ? std::min(m.shown_bytes, m.bytes) : m.bytes;
    const int line_count = (shown + kMapBytesPerLine - 1) / kMapBytesPerLine;
    const auto segments = [&](const MapRange& r,
                              const std::function<void(int, double, double)>& fn) {
      // Splits a range of bits into its pieces on each line: (line, x from, x to).
      const int64_t bits_per_line = int64_t{kMapBytesPerLine} * 8;
      for (int64_t first = r.first_bit; first <= r.last_bit;) {
        const int line = static_cast<int>(first / bits_per_line);
        const int64_t line_end = (int64_t{line} + 1) * bits_per_line - 1;
        const int64_t last = std::min(r.last_bit, line_end);
        const double x0 = label_w + static_cast<double>(first % bits_per_line) / 8.0 * cell_w;
        const double x1 = label_w + static_cast<double>(last % bits_per_line + 1) / 8.0 * cell_w;
        fn(line, x0, x1);
        first = last + 1;
      }
    };
    // By line: what each line holds, so that a page break can fall between two lines.
    std::vector<std::vector<std::pair<const MapRange*, std::pair<double, double>>>> fills(
        static_cast<std::size_t>(line_count));
    std::vector<std::vector<std::pair<double, double>>> hatches(
        static_cast<std::size_t>(line_count));
    for (const MapRange& r : m.ranges) {
      segments(r, [&](int line, double x0, double x1) {
        // Pieces on lines beyond the shown bytes are dropped.
        if (line < line_count) fills[static_cast<std::size_t>(line)].push_back({&r, {x0, x1}});
      });
    }
    for (const MapRange& r : m.warned) {
      segments(r, [&](int line, double x0, double x1) {
        if (line < line_count) hatches[static_cast<std::size_t>(line)].push_back({x0, x1});
      });
    }
    // At least four map lines must fit before the map starts. After that each line checks its own
    // room, so the map can run on over several pages.
    need(line_h * 4);
    for (int line = 0; line < line_count; ++line) {
      need(line_h);
      if (p_ != nullptr) {
        const double top = y_;
        const int bytes_here = std::min(kMapBytesPerLine, shown - line * kMapBytesPerLine);
        p_->setFont(f);
        p_->setPen(QColor(90, 90, 90));
        p_->drawText(QRectF(body_.left(), top, label_w - px(4), line_h),
                     Qt::AlignRight | Qt::AlignVCenter, QString::number(line * kMapBytesPerLine));
        // Only the bytes this line holds get the pale background, so a short last line ends where
        // the area ends.
        const QRectF free(body_.left() + label_w, top + px(1), bytes_here * cell_w, line_h - px(2));
        p_->fillRect(free, QColor(250, 250, 250));
        for (const auto& [r, x] : fills[static_cast<std::size_t>(line)]) {
          const QRectF rect(body_.left() + x.first, top + px(1), x.second - x.first,
                            line_h - px(2));
          // Ranges are coloured by their row number. The number itself is written inside the range
          // only when it fits with 2 points to spare.
          p_->fillRect(rect, row_colour(r->row));
          p_->setPen(QColor(60, 60, 60));
          p_->drawRect(rect);
          const QString label = QString::number(r->row);
          if (fm.horizontalAdvance(label) + px(2) < rect.width()) {
            p_->drawText(rect, Qt::AlignCenter, label);
          }
        }
        for (const auto& x : hatches[static_cast<std::size_t>(line)]) {
          const QRectF rect(body_.left() + x.first, top + px(1), x.second - x.first,
                            line_h - px(2));
          // Warned ranges are hatched in red and drawn after the fills, so they stay visible on
          // top of them.
          p_->fillRect(rect, QBrush(QColor(200, 0, 0), Qt::BDiagPattern));
          p_->setPen(QPen(QColor(200, 0, 0), px(0.8)));
          p_->drawRect(rect);
        }
        // Byte boundaries.
        p_->setPen(QPen(QColor(205, 205, 205), px(0.3)));
        // bytes_here + 1 lines mark both edges of every byte cell.
        for (int b = 0; b <= bytes_here; ++b) {
          const double x = body_.left() + label_w + b * cell_w;
          p_->drawLine(QPointF(x, top + px(1)), QPointF(x, top + line_h - px(1)));
        }
        p_->setPen(Qt::black);
      }
      y_ += line_h;
    }
    // A free_note, when present, takes one more line under the map.
    if (!m.free_note.empty()) {
      need(line_h);
      if (p_ != nullptr) {
        p_->setFont(f);
        p_->setPen(QColor(90, 90, 90));
        p_->drawText(QRectF(body_.left() + label_w, y_, body_.width() - label_w, line_h),
                     Qt::AlignLeft | Qt::AlignVCenter, q(m.free_note));
        p_->setPen(Qt::black);
      }
      y_ += line_h;
    }
    y_ += px(6);
  }

  QPdfWriter& writer_;
  const Document& doc_;
  QPainter* p_;
  int total_;
  std::vector<TableLayout>& layouts_;
  std::size_t table_index_ = 0;
  QRectF body_;
  double y_ = 0;
  // Pages are numbered from 1.
  int page_ = 1;
};

}  // namespace

QByteArray render_pdf(const Document& document) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QPdfWriter writer(&buffer);
  writer.setResolution(kDpi);
  writer.setPageSize(document.page == PageSize::Letter ? QPageSize(QPageSize::Letter)
                                                       : QPageSize(QPageSize::A4));
  writer.setPageMargins(QMarginsF(kMarginMm, kMarginMm, kMarginMm, kMarginMm),
                        QPageLayout::Millimeter);
  writer.setTitle(q(document.title + " " + document.subtitle));
  writer.setCreator(QStringLiteral("Orvendal"));
  // The counting pass fills layouts, with no painter and a total of 0. Its page count becomes the
  // total for the painting pass, which reuses the same layouts.
  std::vector<Pages::TableLayout> layouts;
  const int pages = Pages(writer, document, nullptr, 0, layouts).run();
  QPainter painter(&writer);
  Pages(writer, document, &painter, pages, layouts).run();
  // Ending the painter finishes the PDF in the buffer before the bytes are returned.
  painter.end();
  buffer.close();
  return bytes;
}

Status write_pdf(const Document& document, const std::filesystem::path& file) {
  // The whole document is rendered in memory first; write_file_atomic's Status is then returned
  // unchanged.
  const QByteArray bytes = render_pdf(document);
  return write_file_atomic(
      file, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

PageSize default_page_size() {
  // Letter for the listed territories; every other territory, including an unknown one, gets A4.
  switch (QLocale::system().territory()) {
    case QLocale::UnitedStates:
    case QLocale::Canada:
    case QLocale::Mexico:
    case QLocale::Chile:
    case QLocale::Colombia:
    case QLocale::CostaRica:
    case QLocale::Philippines:
    case QLocale::Venezuela:
      return PageSize::Letter;
    default:
      return PageSize::A4;
  }
}

}  // namespace orv::report
