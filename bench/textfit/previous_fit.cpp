// The previous renderer's fitting, as it stood before lines were measured with kerning and filled as
// written: kept only as the benchmark's yardstick for the list of long names (the fitting of today
// must be no slower). Not used by the product.
#include "previous_fit.h"

#include <QFontMetricsF>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <cmath>
#include <limits>

using kv::report::CellFit;
using kv::report::CellKind;

namespace kvbench::previous {

namespace {

// Sizes a text goes down to: breaking where lines may end, then between any characters; below the
// second it is cut. Figures are never cut.
constexpr double kWordFloorPt = 6.0;
constexpr double kCharFloorPt = 5.5;

// How good a place is to end a line before a character, best first: where the text itself lets a
// line end, after a blank or between wide (Chinese) and other script first, else between ideographs
// or after a dash or slash before a letter; beside a symbol or between a letter and a digit; inside
// a word; inside a number (read as another number). Kept: the line-breaking rules keep the two
// characters together (closing punctuation after, an opening bracket before); only a cut text that
// has no other place on its line breaks there. Never: inside a character or a run of blanks.
enum Rank { Blank, Opportunity, BesideSymbol, InsideWord, InsideNumber, Kept, Never };

bool partOfNumber(const QString &t, int i)
{
    if (i < 0 || i >= t.size()) return false;
    if (t[i].isDigit()) return true;
    // A decimal point or a thousands comma between digits.
    return (t[i] == QLatin1Char('.') || t[i] == QLatin1Char(',')) && i > 0 && i + 1 < t.size() && t[i - 1].isDigit() && t[i + 1].isDigit();
}

// Ideographs, kana and their full-width punctuation: the characters set in the square of Chinese text.
bool isWide(QChar c)
{
    const QChar::Script s = c.script();
    const ushort u = c.unicode();
    return s == QChar::Script_Han || s == QChar::Script_Hiragana || s == QChar::Script_Katakana || (u >= 0x3000 && u <= 0x303f)
           || (u >= 0xff00 && u <= 0xffef);
}

// What the line-breaking rules never let start a line: closing brackets and quotes, the stops and
// commas, the slash, signs that follow a number.
bool keptWithPrevious(QChar c)
{
    if (c.category() == QChar::Punctuation_Close || c.category() == QChar::Punctuation_FinalQuote)
        return true;
    static const QString kept = QStringLiteral("，。、；：！？．,.;:!?/%‰℃°…‥・");
    return kept.contains(c);
}

// What never ends a line: opening brackets and quotes.
bool keptWithNext(QChar c)
{
    return c.category() == QChar::Punctuation_Open || c.category() == QChar::Punctuation_InitialQuote;
}

// The unit or measure word that starts at `at` ("mm", "GB", "英寸", "瓶"); its length, or 0.
int unitAt(const QString &t, int at)
{
    static const QStringList latin = {
        QStringLiteral("mm"), QStringLiteral("cm"), QStringLiteral("dm"), QStringLiteral("km"), QStringLiteral("m"), QStringLiteral("um"),
        QStringLiteral("μm"), QStringLiteral("nm"), QStringLiteral("ml"), QStringLiteral("mL"), QStringLiteral("l"), QStringLiteral("L"),
        QStringLiteral("g"), QStringLiteral("kg"), QStringLiteral("mg"), QStringLiteral("t"), QStringLiteral("lb"), QStringLiteral("oz"),
        QStringLiteral("in"), QStringLiteral("inch"), QStringLiteral("ft"), QStringLiteral("KB"), QStringLiteral("MB"), QStringLiteral("GB"),
        QStringLiteral("TB"), QStringLiteral("G"), QStringLiteral("T"), QStringLiteral("K"), QStringLiteral("P"), QStringLiteral("W"),
        QStringLiteral("kW"), QStringLiteral("V"), QStringLiteral("A"), QStringLiteral("mA"), QStringLiteral("mAh"), QStringLiteral("Ah"),
        QStringLiteral("Hz"), QStringLiteral("kHz"), QStringLiteral("MHz"), QStringLiteral("GHz"), QStringLiteral("dB"), QStringLiteral("cc"),
        QStringLiteral("pcs"), QStringLiteral("pc")};
    // Longer words before the ones they start with.
    static const QStringList chinese = {
        QStringLiteral("毫米"), QStringLiteral("厘米"), QStringLiteral("分米"), QStringLiteral("千米"), QStringLiteral("公里"), QStringLiteral("英寸"),
        QStringLiteral("英尺"), QStringLiteral("毫升"), QStringLiteral("千克"), QStringLiteral("公斤"), QStringLiteral("千瓦"), QStringLiteral("毫安"),
        QStringLiteral("平方米"), QStringLiteral("立方米"), QStringLiteral("小时"), QStringLiteral("分钟"), QStringLiteral("米"), QStringLiteral("寸"),
        QStringLiteral("尺"), QStringLiteral("升"), QStringLiteral("克"), QStringLiteral("斤"), QStringLiteral("两"), QStringLiteral("吨"),
        QStringLiteral("磅"), QStringLiteral("瓦"), QStringLiteral("伏"), QStringLiteral("安"), QStringLiteral("度"), QStringLiteral("个"),
        QStringLiteral("只"), QStringLiteral("件"), QStringLiteral("包"), QStringLiteral("箱"), QStringLiteral("瓶"), QStringLiteral("罐"),
        QStringLiteral("袋"), QStringLiteral("盒"), QStringLiteral("支"), QStringLiteral("条"), QStringLiteral("张"), QStringLiteral("片"),
        QStringLiteral("粒"), QStringLiteral("台"), QStringLiteral("套"), QStringLiteral("层"), QStringLiteral("抽"), QStringLiteral("号"),
        QStringLiteral("码"), QStringLiteral("匹"), QStringLiteral("卷"), QStringLiteral("桶"), QStringLiteral("提"), QStringLiteral("双"),
        QStringLiteral("对"), QStringLiteral("本"), QStringLiteral("册"), QStringLiteral("块"), QStringLiteral("根"), QStringLiteral("枚"),
        QStringLiteral("颗"), QStringLiteral("节"), QStringLiteral("页"), QStringLiteral("份"), QStringLiteral("组"), QStringLiteral("排"),
        QStringLiteral("串"), QStringLiteral("捆"), QStringLiteral("扎"), QStringLiteral("听"), QStringLiteral("杯"), QStringLiteral("束"),
        QStringLiteral("辆"), QStringLiteral("把"), QStringLiteral("副"), QStringLiteral("头"), QStringLiteral("口"), QStringLiteral("扇"),
        QStringLiteral("幢"), QStringLiteral("栋"), QStringLiteral("间"), QStringLiteral("色"), QStringLiteral("年"), QStringLiteral("月"),
        QStringLiteral("日"), QStringLiteral("天"), QStringLiteral("周"), QStringLiteral("秒"), QStringLiteral("元"), QStringLiteral("角"),
        QStringLiteral("倍"), QStringLiteral("人"), QStringLiteral("次"), QStringLiteral("门"), QStringLiteral("核"), QStringLiteral("位")};
    if (at < 0 || at >= t.size())
        return 0;
    if (t[at].isLetter() && !isWide(t[at])) {
        int end = at;
        while (end < t.size() && t[end].isLetter() && !isWide(t[end])) ++end;
        return latin.contains(t.mid(at, end - at)) ? end - at : 0;
    }
    for (const QString &w : chinese)
        if (QStringView(t).mid(at).startsWith(w)) return int(w.size());
    return 0;
}

QFont sized(const QFont &font, double pt)
{
    QFont f(font);
    f.setPointSizeF(pt);
    return f;
}

// One layout of a text: where its lines start, and the size they are set in.
struct Layout {
    QList<int> starts;
    double pt = 0;
    bool cut = false;
    int end = -1;  // a cut text: where its last line ends before "…"; -1 where no place leaves room
};

// What a layout costs, compared in this order: the places its lines end at (the worse the place
// the more), lines of a lone unit or character, numbers parted from their units, then how uneven
// its lines are; the fewer lines last.
struct Cost {
    qint64 places = 0;
    int lone = 0, units = 0;
    double uneven = 0;
    int lines = 0;
    bool operator<(const Cost &o) const
    {
        if (places != o.places) return places < o.places;
        if (lone != o.lone) return lone < o.lone;
        if (units != o.units) return units < o.units;
        if (uneven != o.uneven) return uneven < o.uneven;
        return lines < o.lines;
    }
    Cost operator+(const Cost &o) const { return {places + o.places, lone + o.lone, units + o.units, uneven + o.uneven, lines + o.lines}; }
};

// A text's places to end a line, ranked, and how far every position stands from its start: measured
// once, character by character, in the font's own size; at any other size the font is scaled by its
// em, so each size costs one look at the font.
class Measured {
public:
    Measured(const QString &text, const QFont &font, QPaintDevice *device)
        : m_text(text), m_n(int(text.size())), m_font(font), m_device(device), m_rank(m_n + 1, Never), m_unit(m_n + 1, false),
          m_x(m_n + 1, 0), m_ink(m_n + 1, 0)
    {
        const QFontMetricsF fm(font, device);
        m_em = emOf(fm);
        m_ellipsis = fm.horizontalAdvance(QChar(0x2026));
        QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
        QTextBoundaryFinder lines(QTextBoundaryFinder::Line, text);
        for (int a = 0; a < m_n;) {
            graphemes.setPosition(a);
            const int b = std::max(a + 1, int(graphemes.toNextBoundary()));
            const double w = b - a == 1 ? fm.horizontalAdvance(text[a]) : fm.horizontalAdvance(text.mid(a, b - a));
            for (int k = a + 1; k <= b; ++k) m_x[k] = m_x[a] + (k == b ? w : 0);
            if (b < m_n) m_rank[b] = rankAt(b, lines);
            a = b;
        }
        for (int k = 1; k <= m_n; ++k) {
            m_ink[k] = m_text[k - 1].isSpace() ? m_ink[k - 1] : k;
            m_unit[k] = k < m_n && m_text[k - 1].isDigit() && unitAt(m_text, k) > 0;
        }
    }

    // A size: the box's width in this measure, and the lines the box holds.
    struct Size {
        double pt = 0, limit = 0;
        int capacity = 1;
    };
    Size at(double pt, double width, double height, double slack) const
    {
        const QFontMetricsF fm(sized(m_font, pt), m_device);
        return {pt, width / (emOf(fm) / m_em) / slack, std::max(1, int(std::floor(height / fm.height() + 1e-9)))};
    }

    int size() const { return m_n; }
    QString line(int from, int to) const { return m_text.mid(from, m_ink[to] - from); }
    double width(int from, int to) const { return m_x[m_ink[to]] - m_x[from]; }
    bool endsLine(int k, int worst) const { return k == m_n || m_rank[k] <= worst; }
    bool oneLine(double limit) const { return width(0, m_n) <= limit; }

    // The fewest lines the text takes ending them at places of rank `worst` or better, each line as
    // long as it can be; more than `room` when a piece is wider than a line or it takes more.
    int fewestLines(double limit, int worst, int room) const
    {
        int lines = 0;
        for (int i = 0; i < m_n;) {
            if (++lines > room) return lines;
            int next = -1;
            for (int k = i + 1; k <= m_n && width(i, k) <= limit; ++k)
                if (endsLine(k, worst)) next = k;
            if (next < 0) return room + 1;
            i = next;
        }
        return lines;
    }

    // Lines, no more than `room`, that end at the best places (Cost): the text breaks where it reads
    // best and no more often than it must ("DN50-PN16-304" over "不锈钢", not "DN50-PN16-304不锈" over
    // "钢"), a number keeps its unit, and among equal places the lines are as even as they can be
    // ("库存" over "单位", not "库存单" over "位"). Each line start looks only as far as a line reaches.
    QList<int> placed(double limit, int worst, int room) const
    {
        Solution s = solve(limit, worst, 0, 0);
        if (s.lines <= room) return s.starts;
        if (room <= 4) return solve(limit, worst, 0, room).starts;
        // A long text in a box it nearly fills: each line costs the more until the text fits.
        for (qint64 perLine = 1; perLine <= (qint64(1) << 40); perLine *= 4) {
            s = solve(limit, worst, perLine, 0);
            if (s.lines <= room) return s.starts;
        }
        return {};
    }

    // The lines of a text too long for its box: each ends at the best place its line reaches, the
    // farthest of those, and the last one there too with "…" after it ("钢管" over "Φ20×…", not
    // "Φ20×2.5m…", which reads as metres).
    Layout cut(double limit, int room) const
    {
        Layout l{{0}};
        for (int i = 0; int(l.starts.size()) < room && width(i, m_n) > limit;) {
            const int next = bestEnd(i, limit);
            if (next < 0) break;
            l.starts << next;
            i = next;
        }
        if (width(l.starts.last(), m_n) > limit)
            l.end = bestEnd(l.starts.last(), limit - m_ellipsis);
        l.cut = true;
        return l;
    }

private:
    // The best place a line starting at `from` reaches, the farthest of its rank; a number's unit
    // stays with it where a place as good allows. -1 when none does.
    int bestEnd(int from, double limit) const
    {
        int next = -1, best = std::numeric_limits<int>::max();
        for (int k = from + 1; k < m_n && width(from, k) <= limit; ++k) {
            const int r = m_rank[k] * 2 + (m_unit[k] ? 1 : 0);
            if (m_rank[k] < Never && r <= best) {
                best = r;
                next = k;
            }
        }
        return next;
    }

    static double emOf(const QFontMetricsF &fm) { return fm.horizontalAdvance(QChar(0x56fd)); }

    int rankAt(int k, QTextBoundaryFinder &lines) const
    {
        const QChar a = m_text[k - 1], b = m_text[k];
        if (b.isSpace() || b.isLowSurrogate())
            return Never;  // a blank ends the line before it only after its run
        int before = k - 1;
        while (before > 0 && m_text[before].isSpace()) --before;
        if (keptWithPrevious(b) || keptWithNext(m_text[before]))
            return Kept;
        lines.setPosition(k);
        if (a.isSpace() || (lines.isAtBoundary() && isWide(a) != isWide(b)))
            return Blank;
        if (lines.isAtBoundary())
            return Opportunity;
        if (partOfNumber(m_text, k - 1) && partOfNumber(m_text, k))
            return InsideNumber;
        if (!a.isLetterOrNumber() || !b.isLetterOrNumber() || a.isLetter() != b.isLetter())
            return BesideSymbol;
        return InsideWord;
    }

    bool lone(int from, int to) const
    {
        const int length = m_ink[to] - from;
        if (length > 4)
            return false;  // longer than any unit
        return length == 1 || (length == 2 && m_text[from].isHighSurrogate()) || unitAt(m_text, from) == length;
    }

    struct Solution {
        QList<int> starts;
        int lines = 0;
    };
    // The cheapest lines with `perLine` added to each line's cost; with `layers`, no more lines than
    // that, else as many as are cheapest.
    Solution solve(double limit, int worst, qint64 perLine, int layers) const
    {
        static constexpr int kCost[] = {1, 2, 4, 16, 64};  // by Rank
        const int n = m_n;
        // How far a line starting at each position reaches: never less for a later start.
        QList<int> far(n, 0);
        for (int i = 0, k = 0; i < n; ++i) {
            k = std::max(k, i);
            while (k < n && width(i, k + 1) <= limit) ++k;
            far[i] = k;
        }
        const int rows = layers > 0 ? layers + 1 : 1;
        const Cost unset{std::numeric_limits<qint64>::max()};
        QList<QList<Cost>> best(rows, QList<Cost>(n + 1, unset));
        QList<QList<int>> next(rows, QList<int>(n + 1, n));
        for (int l = 0; l < rows; ++l) best[l][n] = Cost{};
        for (int l = layers > 0 ? 1 : 0; l < rows; ++l) {
            const QList<Cost> &after = best[layers > 0 ? l - 1 : l];
            for (int i = n - 1; i >= 0; --i) {
                if (i > 0 && m_rank[i] > worst) continue;
                for (int j = i + 1; j <= far[i]; ++j) {
                    if (!endsLine(j, worst) || after[j].places == unset.places) continue;
                    const double w = width(i, j) / limit;
                    const Cost step{j < n ? kCost[m_rank[j]] + perLine : 0, (i > 0 || j < n) && lone(i, j) ? 1 : 0,
                                    j < n && m_unit[j] ? 1 : 0, w * w, 1};
                    const Cost c = step + after[j];
                    if (c < best[l][i]) {
                        best[l][i] = c;
                        next[l][i] = j;
                    }
                }
            }
        }
        Solution s;
        const int top = rows - 1;
        if (best[top][0].places == unset.places) {
            s.lines = std::numeric_limits<int>::max();
            return s;
        }
        s.lines = best[top][0].lines;
        for (int i = 0, l = top; i < n; i = next[l][i], l = layers > 0 ? l - 1 : l)
            s.starts << i;
        return s;
    }

    const QString &m_text;
    int m_n;
    QFont m_font;
    QPaintDevice *m_device;
    double m_em = 1, m_ellipsis = 0;
    QList<int> m_rank;
    QList<bool> m_unit;  // a number's unit follows
    QList<double> m_x;
    QList<int> m_ink;  // each position less the blanks before it
};

// Where a text's lines go in a box: at the largest size down to 6 pt at which it breaks only where
// lines may end; else between characters at 6 pt or more, the better places before the larger
// size; else below 6 pt down to 5.5, the better places before the larger size again, the text's
// own first; else cut at 5.5 pt.
// `slack` narrows the box for a text measured too wide.
Layout chooseLayout(const Measured &m, double width, double height, double pt, double wordFloor, double charFloor, double slack)
{
    auto fitsAt = [&](double s, int worst) {
        const Measured::Size z = m.at(s, width, height, slack);
        return m.fewestLines(z.limit, worst, z.capacity) <= z.capacity;
    };
    // The largest size in [lo, hi] at which the lines fit; 0 when none does. To a twentieth of a point.
    auto largest = [&](double lo, double hi, int worst) {
        if (fitsAt(hi, worst)) return hi;
        if (lo >= hi || !fitsAt(lo, worst)) return 0.0;
        while (hi - lo > 0.05) {
            const double mid = (lo + hi) / 2;
            (fitsAt(mid, worst) ? lo : hi) = mid;
        }
        return lo;
    };
    auto laid = [&](double s, int worst) {
        const Measured::Size z = m.at(s, width, height, slack);
        return Layout{m.placed(z.limit, worst, z.capacity), s, false};
    };
    if (const double s = largest(wordFloor, pt, Opportunity))
        return laid(s, Opportunity);
    // Else between characters too. Not down to 6 pt does it break inside a word or a number where
    // beside a symbol or between a letter and a digit fits, nor inside a number where inside a word
    // fits: "2.5m" over "m" reads as 2.5 metres.
    if (const double any = largest(wordFloor, pt, InsideNumber)) {
        for (const int worst : {int(BesideSymbol), int(InsideWord)})
            if (const double s = largest(wordFloor, any, worst))
                return laid(s, worst);
        // Parting a number is the last resort: lines at better places down to 5.5 pt win over it
        // ("三星（Samsung）" over "27英寸…", not "…）2" over "7英寸…", read as 7 inches). A single
        // smaller line does not: a code of digits alone stays on its lines at 6 pt or more.
        if (const double s = largest(charFloor, wordFloor, Opportunity); s && !m.oneLine(m.at(s, width, height, slack).limit))
            return laid(s, Opportunity);
        return laid(any, InsideNumber);
    }
    // Nothing fits at 6 pt: down to 5.5 pt the better places still come before the larger size,
    // the text's own places first ("S24" over "Ultra" at 5.63 pt, not "S2" over "4 Ultra" at 5.85).
    for (const int worst : {int(Opportunity), int(BesideSymbol), int(InsideWord), int(InsideNumber)})
        if (const double s = largest(charFloor, wordFloor, worst))
            return laid(s, worst);
    const Measured::Size z = m.at(charFloor, width, height, slack);
    Layout cut = m.cut(z.limit, z.capacity);
    cut.pt = charFloor;
    return cut;
}

} // namespace

CellFit fitCell(const QString &raw, const QFont &font, QPaintDevice *device, double width, double height, CellKind kind, double zoom)
{
    const QString text = raw.trimmed();
    const double pt = font.pointSizeF();
    const QFontMetricsF fm(font, device);
    if (fm.horizontalAdvance(text) <= width)
        return {{text}, pt, false};
    if (kind == CellKind::Figure) {
        // A figure read as another number is worse than a small one: it shrinks until it fits.
        double s = pt * width / fm.horizontalAdvance(text);
        while (s > 0.5 && QFontMetricsF(sized(font, s), device).horizontalAdvance(text) > width)
            s *= 0.98;
        return {{text}, s, false};
    }
    const Measured m(text, font, device);
    const double wordFloor = std::min(pt, kWordFloorPt * zoom), charFloor = std::min(pt, kCharFloorPt * zoom);
    // The widths were summed character by character in one size; the lines chosen are measured
    // whole in theirs, and a text found wider than summed is laid out again in a narrower box.
    double slack = 1;
    for (int attempt = 0;; ++attempt) {
        const Layout l = chooseLayout(m, width, height, pt, wordFloor, charFloor, slack);
        const QFontMetricsF set(sized(font, l.pt), device);
        QStringList lines;
        double over = 1;
        for (int i = 0; i < l.starts.size(); ++i) {
            const bool last = i + 1 == l.starts.size();
            lines << m.line(l.starts[i], last ? m.size() : l.starts[i + 1]);
            if (last && l.cut)
                lines.last() = l.end < 0 ? set.elidedText(lines.last(), Qt::ElideRight, width) : m.line(l.starts[i], l.end) + QChar(0x2026);
            over = std::max(over, set.horizontalAdvance(lines.last()) / width);
        }
        if (over <= 1 || attempt == 3)
            return {lines, l.pt, l.cut};
        slack *= over * 1.001;
    }
}

} // namespace kvbench::previous
